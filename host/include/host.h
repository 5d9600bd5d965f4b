// The stand-in host's own control interface: what the host program and the tests use to drive
// the plug-in and to see what it did. Plug-ins never include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "c4d.h"

namespace host {

// ---- Records of what the plug-in did -------------------------------------------------------
struct MessageRecord {
  uint64_t node;      // serial of the node that received it
  std::string name;   // its name at the time
  LONG type;          // message type
};
struct UndoEntryRecord {
  LONG type;
  uint64_t node;
  std::string name;
  bool inDocument;  // the element was in the document when the entry was added
};
// One undo step: the entries of one StartUndo/EndUndo bracket, or of one host action.
struct UndoStepRecord {
  std::vector<UndoEntryRecord> entries;
  bool bracket;       // opened by StartUndo
};

const std::vector<std::string>& consoleLines();
const std::vector<MessageRecord>& messages();
const std::vector<LONG>& drawViewsCalls();     // the flags of each DrawViews call
LONG undoBracketCount();                       // StartUndo calls so far
const std::vector<LONG>& stringLoads();        // the string numbers the plug-in loaded, in order
void clearRecords();                           // console, messages, redraws, strings and brackets
// Messages of one node and type.
int countMessages(const GeListNode* node, LONG type);
// When set, GePrint lines are also written to this stream as they come.
void echoConsole(bool on);

// ---- Faults tests can inject ---------------------------------------------------------------
// After `skip` further successful allocations through GeAlloc (and the host's Alloc calls), the
// next `count` allocations fail. count 0 switches the fault off.
void failAllocations(long skip, long count);
long allocationCount();
// Registrations of these plug-in IDs are refused.
void refuseRegistration(LONG pluginId);
void clearRefusals();

// ---- Registered plug-ins -------------------------------------------------------------------
enum class PluginKind { Command, Tool, Tag };
struct RegisteredPlugin {
  PluginKind kind;
  LONG id;
  std::string name, help, description;
  LONG info;
  std::string icon;          // icon file name, or "" when none was given
  int iconWidth = 0, iconHeight = 0;
  BaseData* data = nullptr;  // command or tool object, owned by the host
  DataAllocator* allocator = nullptr;  // tags
  LONG diskLevel = 0;
  BaseContainer toolSettings;  // a tool's settings container, kept for the tool's life
};
const std::vector<RegisteredPlugin>& registeredPlugins();
RegisteredPlugin* findPlugin(LONG id);
const char* kindName(PluginKind kind);
// Destroys every registered object and forgets the registrations (plug-in unload).
void unregisterAll();

// ---- Loading a plug-in ---------------------------------------------------------------------
class LoadedPlugin {
 public:
  LoadedPlugin() = default;
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  // Load the library (dlopen, LoadLibrary), find c4d_main and run the initialisation with the given interface version.
  bool load(const std::string& libraryPath, const std::string& pluginFolder, std::string& error,
            LONG interfaceVersion = TESSARY_API * 1000 / (TESSARY_API > 100 ? 10 : 1));
  LONG call(LONG action, void* p1 = nullptr, void* p2 = nullptr, void* p3 = nullptr);
  bool start();     // action 2
  void unload();    // action 3, destroy the registered objects, dlclose
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
  LONG (*main_)(LONG, void*, void*, void*) = nullptr;
  C4D_HostTable table_{};
  std::string folder_;
};

// ---- Acting as the user --------------------------------------------------------------------
void setActiveDocument(BaseDocument* doc);
// Runs a command as the host's menu does: GetState, then Execute when enabled. Each host action
// groups the undo entries that the plug-in adds outside its own brackets into one step.
struct CommandResult {
  bool found = false, enabled = false, executed = false, result = false;
};
CommandResult runCommand(LONG pluginId, BaseDocument* doc);
// The document's evaluation: every plug-in expression tag's Execute, objects in tree order.
void evaluate(BaseDocument* doc);
// Presses a button of a tag's attribute panel (message 18 with a description command).
bool pressButton(BaseList2D* node, LONG buttonId);
// Asks the node's plug-in whether a parameter is enabled in the attribute panel.
bool isParameterEnabled(BaseList2D* node, LONG paramId);
// Runs fn as one host action: undo entries outside brackets form one step.
void asAction(const std::function<void()>& fn);

// Undo history of a document, oldest first.
std::vector<UndoStepRecord> undoSteps(const BaseDocument* doc);
size_t undoStepCount(const BaseDocument* doc);
// The newest step; false when the log is empty.
bool lastUndoStep(const BaseDocument* doc, UndoStepRecord& step);
// Steps recorded in the document so far, those dropped or undone since included: the difference
// of two readings is what happened in between, whatever the limits dropped.
uint64_t undoStepsMade(const BaseDocument* doc);
// Steps dropped by the limits so far.
uint64_t undoStepsDropped(const BaseDocument* doc);
// Memory the log holds, in bytes.
size_t undoBytes(const BaseDocument* doc);

// The undo log's limits, as a host's preferences hold them: the oldest steps are dropped when
// there are more steps than `steps`, or they hold more than `bytes`. The newest step and the
// step being made (an open bracket, the entries of the running host action) always stay.
struct UndoLimits {
  long steps = 30;
  size_t bytes = size_t(512) << 20;
};
UndoLimits undoLimits(const BaseDocument* doc);
// Applies at once: steps beyond the new limits are dropped. steps below 1 act as 1.
void setUndoLimits(BaseDocument* doc, const UndoLimits& limits);

// An undo entry (type 40) for a change of a point object's points alone, as the host's own point
// tools add it: it keeps the listed points (every point when the list is empty or covers them
// all), and undoing it puts back just those. False when op is null or an index is out of range.
bool addPointUndo(BaseDocument* doc, PointObject* op, const std::vector<LONG>& indices);

}  // namespace host

namespace host {
// Diagnostics of the host itself (resource parse errors and the like), apart from the plug-in's
// console. Also written to stderr as they come.
const std::vector<std::string>& diagnostics();
void diagnose(const std::string& text);
// The folder of the plug-in being loaded or run; icons given by file name are read from its res/.
const std::string& currentPluginFolder();
// Set by LoadedPlugin around its calls; a host that runs a plug-in in-process sets it itself.
void setCurrentPluginFolder(const std::string& folder);
// An icon's file, given by name: in the res/ folder of the plug-in being run.
std::string pluginIconFile(const std::string& name);
}  // namespace host

namespace host {
// World preferences: back to an empty container, and kept in a text file between runs (links
// are not saved). Saving replaces the file atomically; a broken file leaves the world container
// unchanged and the error reads "path:line: reason".
void resetWorldContainer();
bool saveWorldContainer(const std::string& path, std::string& error);
bool loadWorldContainer(const std::string& path, std::string& error);
}  // namespace host
