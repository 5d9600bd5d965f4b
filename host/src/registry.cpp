// The host's plug-in registry: what PluginStart registered, owned by the host until unload.
#include <algorithm>
#include <cstdio>
#include <set>

#include "files.h"
#include "host.h"
#include "host_resource.h"

namespace host {
namespace {

// Keeps the plug-ins that were registered, the ids to be refused and the diagnostic lines, each in
// a static local that is created on first use. A Register call first checks its arguments and the
// id, then builds the common fields with entry, adds what its kind needs and hands the result to
// add, which fills in the icon and stores it. From then on the registry owns a command's or tool's
// data object, until unregisterAll deletes it.
std::vector<RegisteredPlugin>& registry() {
  static std::vector<RegisteredPlugin> plugins;
  return plugins;
}
std::set<LONG>& refused() {
  static std::set<LONG> ids;
  return ids;
}
std::vector<std::string>& diagnosticLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Keeps ids unique across all kinds: a tag can't take the id of a registered command.
bool accept(LONG id) { return refused().count(id) == 0 && findPlugin(id) == nullptr; }

// Only the file name and size are kept, not the bitmap, so the caller may free the icon
// afterwards.
void describeIcon(RegisteredPlugin& p, BaseBitmap* icon) {
  if (!icon) return;
  p.icon = fileNameOf(icon->SourceFile().str());
  p.iconWidth = icon->GetBw();
  p.iconHeight = icon->GetBh();
}

#ifdef API_R12
void setIcon(RegisteredPlugin& p, BaseBitmap* icon) { describeIcon(p, icon); }
#else
// This level hands over the icon's file name; the host loads it from the plug-in's res/ folder.
void setIcon(RegisteredPlugin& p, const String& file) {
  BaseBitmap* bmp = LoadBitmapFile(String(pluginIconFile(file.str())));
  describeIcon(p, bmp);
  // The name is kept even when the image can't be loaded, so the entry still shows which icon was
  // asked for.
  if (!bmp) p.icon = file.str();
  BaseBitmap::Free(bmp);
}
#endif

}  // namespace

const std::vector<RegisteredPlugin>& registeredPlugins() { return registry(); }

// The pointer leads into the vector: use it at once, since the next registration may move the
// entries and unregisterAll removes them.
RegisteredPlugin* findPlugin(LONG id) {
  for (RegisteredPlugin& p : registry())
    if (p.id == id) return &p;
  return nullptr;
}

const char* kindName(PluginKind kind) {
  switch (kind) {
    case PluginKind::Command: return "command";
    case PluginKind::Tool: return "tool";
    case PluginKind::Tag: return "tag";
  }
  return "?";
}

// Affects later registrations only; an id that is already registered stays.
void refuseRegistration(LONG pluginId) { refused().insert(pluginId); }
void clearRefusals() { refused().clear(); }

void unregisterAll() {
  std::vector<RegisteredPlugin>& plugins = registry();
  // Deletes in reverse order, so what was registered last goes first. Refusals and diagnostics are
  // kept.
  for (auto it = plugins.rbegin(); it != plugins.rend(); ++it) delete it->data;
  plugins.clear();
}

const std::vector<std::string>& diagnostics() { return diagnosticLines(); }
// Kept for diagnostics() and also printed at once to stderr, apart from the plug-in's console
// lines on stdout.
void diagnose(const std::string& text) {
  diagnosticLines().push_back(text);
  std::fprintf(stderr, "host: %s\n", text.c_str());
}

}  // namespace host

using host::PluginKind;
using host::RegisteredPlugin;

namespace {

// The file a registration's texts come from, for messages.
std::string stringsFile() {
  // Resources may not be loaded at this point, hence the general wording as a fallback.
  const host::PluginResources* res = host::startedResources();
  return res ? host::joinPath(res->folder, "strings_us/c4d_strings.str") : "the plug-in's string table";
}

// A new registration of the common fields; the caller adds what its kind needs.
RegisteredPlugin entry(PluginKind kind, LONG id, const String& name, LONG info, const String& help) {
  // A missing name is reported but doesn't stop the registration.
  if (name.str().empty())
    host::diagnose(stringsFile() + ": no name for the " + std::string(host::kindName(kind)) + " plug-in " +
                   std::to_string(id) + " (empty string); it is registered without one");
  RegisteredPlugin p;
  p.kind = kind;
  p.id = id;
  p.name = name.str();
  p.help = help.str();
  p.info = info;
  return p;
}

void add(RegisteredPlugin p, IconArg icon) {
  host::setIcon(p, icon);
  host::registry().push_back(std::move(p));
}

}  // namespace

Bool RegisterCommandPlugin(LONG id, const String& name, LONG info, IconArg icon, const String& help,
                           CommandData* dat) {
  // Nothing is stored before this check, so after false the registry holds no pointer to dat and
  // won't delete it.
  if (!dat || !host::accept(id)) return false;
  RegisteredPlugin p = entry(PluginKind::Command, id, name, info, help);
  p.data = dat;
  add(std::move(p), icon);
  return true;
}

Bool RegisterToolPlugin(LONG id, const String& name, LONG info, IconArg icon, const String& help, ToolData* dat) {
  if (!dat || !host::accept(id)) return false;
  RegisteredPlugin p = entry(PluginKind::Tool, id, name, info, help);
  p.data = dat;
  add(std::move(p), icon);
  return true;
}

Bool RegisterTagPlugin(LONG id, const String& name, LONG info, DataAllocator* g, const String& description,
                       IconArg icon, LONG disklevel) {
  if (!g || !host::accept(id)) return false;
  RegisteredPlugin p = entry(PluginKind::Tag, id, name, info, String());
  // A tag registers a function instead of an object: BaseTag::Alloc calls it for a new instance
  // per tag.
  p.allocator = g;
  p.description = description.str();
  const host::PluginResources* res = host::startedResources();
  // A missing description is only reported. Without loaded resources or with an empty description
  // name there is nothing to check.
  if (res && !p.description.empty() && !res->findDescription(p.description))
    host::diagnose(host::joinPath(res->folder, "description/" + p.description + ".res") + ": not found; the tag plug-in " +
                   std::to_string(id) + " is registered without its description");
  p.diskLevel = disklevel;
  add(std::move(p), icon);
  return true;
}
