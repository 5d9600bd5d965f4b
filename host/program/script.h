// The host program's script language: one user action per line. Each feature adds its actions in
// a file of its own (actions_<feature>.cpp) with TESSARY_SCRIPT_ACTION; the interpreter finds them
// by name.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "c4d.h"

namespace script {

// An error in a script line; the interpreter adds the file and line.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& what) : std::runtime_error(what) {}
};

// The words of one line after the action's name (quoted words may hold spaces).
class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}
  size_t size() const { return words_.size(); }
  const std::string& word(size_t i) const;      // throws Error when missing
  long integer(size_t i) const;                  // throws Error when missing or not an integer
  double number(size_t i) const;                 // throws Error when missing or not a number
  bool flag(size_t i) const;                     // on/off, true/false, 1/0
  Vector vector(size_t i) const;                 // three numbers from word i on
  void expectAtMost(size_t n) const;             // throws Error on extra words
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
};

struct Context {
  BaseDocument* doc = nullptr;
  std::string scriptPath;   // the running script ("" for the built-in demo)
  std::string baseDir;      // relative paths in the script are taken from here
  std::vector<std::string> outputs;  // files written, reported at the end
  // Resolves a path of the script against baseDir.
  std::string path(const std::string& p) const;
};

using Action = std::function<void(Context&, const Args&)>;
struct ActionInfo {
  std::string name;   // the word that starts the line
  std::string usage;  // e.g. "select OBJECT points|edges|polygons INDEX..."
  std::string help;   // one sentence
  Action run;
};
bool registerAction(const ActionInfo& info);
const ActionInfo* findAction(const std::string& name);
std::vector<const ActionInfo*> allActions();

// Lookups shared by the actions; each throws Error with a clear reason.
BaseObject* findObject(Context& ctx, const std::string& name);
PolygonObject* findPolygonObject(Context& ctx, const std::string& name);
// A tag of an object by its name, or by type and number: "uvw", "uvw:1", "uvwobject", "texture:0",
// "polyselection:2", "pointselection", or a plug-in ID.
BaseTag* findTag(Context& ctx, BaseObject* op, const std::string& spec);

// Runs a script file; false (after printing "file:line: reason" to stderr) on the first error.
bool runFile(const std::string& path, Context& ctx);
// Runs script text, with name standing for the file in messages.
bool runText(const std::string& text, const std::string& name, Context& ctx);

}  // namespace script

#define TESSARY_SCRIPT_CONCAT2(a, b) a##b
#define TESSARY_SCRIPT_CONCAT(a, b) TESSARY_SCRIPT_CONCAT2(a, b)
// Registers an action at program start: TESSARY_SCRIPT_ACTION("name", "usage", "help", fn)
#define TESSARY_SCRIPT_ACTION(name, usage, help, fn) \
  static const bool TESSARY_SCRIPT_CONCAT(registered_action_, __LINE__) = script::registerAction({name, usage, help, fn})
