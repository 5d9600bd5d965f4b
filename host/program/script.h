// The host program's script language: one user action per line. Each feature adds its actions in
// a file of its own (actions_<feature>.cpp) with TESSARY_SCRIPT_ACTION; the interpreter finds them
// by name. docs/scripts.md describes every action: a test checks that each usage string appears
// there verbatim, in backquotes. Example scripts and their conventions: docs/scripts.md.
#pragma once

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "host_resource.h"

namespace host { enum class DrawOp; }

namespace script {

// An error in a script line; the interpreter adds the file and line.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& what) : std::runtime_error(what) {}
};

// A word of a line that is missing, malformed or extra; the interpreter adds the action's usage.
class ArgsError : public Error {
 public:
  using Error::Error;
};

// The words of one line after the action's name (quoted words may hold spaces).
class Args {
 public:
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {}
  size_t size() const { return words_.size(); }
  // Each throws ArgsError when the word is missing or malformed.
  const std::string& word(size_t i) const;
  long integer(size_t i) const;
  long long integer64(size_t i) const;           // for sizes that may pass 32 bits
  double number(size_t i) const;
  bool flag(size_t i) const;                     // on/off, true/false, 1/0
  Vector vector(size_t i) const;                 // three numbers from word i on
  void expectAtMost(size_t n) const;             // throws ArgsError on extra words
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

  std::string outputDir;  // relative output names are taken from here (made on first write)
  const host::PluginResources* resources = nullptr;  // the loaded plug-in's res/ (descriptions)
  bool ranCommand = false;
  host::CommandResult lastCommand;  // of the last `command` line
  // Resolves an output name against outputDir.
  std::string outputPath(const std::string& name) const;
  // When set, every path of the script stays below baseDir or outputDir: path() and outputPath()
  // refuse an absolute path and one with a '..' part. For scripts that are not trusted (fuzzing).
  bool confined = false;
};

// Writes an output file without leaving half a file behind: write(file) writes the whole file
// into a temporary beside the target (host::writeFileAtomically) and throws Error on failure,
// with a reason that names no path; a failing write of the file itself (a full disk) is seen
// here, with the system's reason. The file then takes the target's place and is recorded in
// ctx.outputs. On failure the temporary and any folder made for the target are removed and the
// Error reads "cannot write TARGET: reason". Returns the final path.
std::string writeOutput(Context& ctx, const std::string& name, const std::function<void(std::FILE* file)>& write);

// Element indices from word `first` of args on: N, A-B (inclusive), "all" or "none"; each must
// lie in 0..count-1 (what names the elements in messages, e.g. "point"). Ascending, unique.
std::vector<LONG> indexList(const Args& args, size_t first, LONG count, const std::string& what);
// One element index, word i of args: a plain integer in 0..count-1 (not a range, all or none).
LONG singleIndex(const Args& args, size_t i, LONG count, const std::string& what);

using Action = std::function<void(Context&, const Args&)>;
struct ActionInfo {
  // The word that starts the line, or two words ("print tree", "expect points"): the
  // interpreter tries a line's first two words as a name before its first word alone.
  std::string name;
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
// Otherwise spec is the tag's name.
BaseTag* findTag(Context& ctx, BaseObject* op, const std::string& spec);
// The kind word of a tag as findTag takes it ("uvw", "uvwobject", ...), else its type ID.
std::string tagKind(const BaseTag* tag);
// Every object of the document, depth first in tree order.
std::vector<BaseObject*> documentObjects(const Context& ctx);

// Comparisons of expectations: |got - want| within tol times max(1, |want|); NaN never is.
bool near(double got, double want, double tol = 1e-6);
// The optional TOLERANCE word i of an expectation (the last word; default 1e-6, never negative).
double tolerance(const Args& a, size_t i);

// A kind of drawing call by its name (host::drawOpName); with all given, `all` is accepted too
// and sets *all.
host::DrawOp drawOpWord(const std::string& word, bool* all = nullptr);

// Up to `count` of the candidates closest to word (edit distance), comma-separated; "" if none
// is near.
std::string closest(const std::string& word, const std::vector<std::string>& candidates, size_t count = 3);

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
