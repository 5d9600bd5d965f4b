// Tools: activation with the kept settings container, the active tool and its settings panel.
#include "host.h"
#include "host_tool.h"

namespace host {
namespace {

// Keeps one active tool for the whole process, as an id and a data pointer that are set and
// cleared together. Activation finds the id among the registered plugins, asks the tool whether it
// is enabled for the document, then initialises it with its kept settings. Readers go through
// activeTool, which checks the registration again before handing out the pointer.
LONG activeId = 0;
ToolData* activeData = nullptr;

ToolData* registeredTool(LONG id) {
  RegisteredPlugin* p = findPlugin(id);
  return p && p->kind == PluginKind::Tool ? static_cast<ToolData*>(p->data) : nullptr;
}

}  // namespace

ToolActivation activateTool(LONG id, BaseDocument* doc) {
  ToolActivation r;
  ToolData* tool = registeredTool(id);
  if (!tool) return r;
  r.found = true;
  if (!doc) return r;
  asAction([&] {
    r.enabled = (tool->GetState(doc) & CMD_ENABLED) != 0;
    if (!r.enabled) return;
    // Set before InitTool runs, so the tool already counts as active while it initialises, and
    // stays so whatever InitTool returns.
    activeId = id;
    activeData = tool;
    r.result = tool->InitTool(doc, findPlugin(id)->toolSettings, nullptr);
  });
  return r;
}

ToolData* activeTool() {
  // A tool unloaded since its activation is no longer active.
  if (activeData && registeredTool(activeId) != activeData) deactivateTool();
  return activeData;
}

LONG activeToolId() { return activeTool() ? activeId : 0; }

void deactivateTool() {
  activeId = 0;
  activeData = nullptr;
}

BaseContainer* toolSettings(LONG id) {
  RegisteredPlugin* p = findPlugin(id);
  return p && p->kind == PluginKind::Tool ? &p->toolSettings : nullptr;
}

std::unique_ptr<SubDialog> openToolPanel(LONG id) {
  ToolData* tool = registeredTool(id);
  if (!tool) return nullptr;
  BaseContainer* settings = toolSettings(id);
  std::unique_ptr<SubDialog> panel;
  asAction([&] { panel.reset(tool->AllocSubDialog(settings)); });
  return panel;
}

}  // namespace host
