// The stand-in host's tool handling: activating a registered tool with the settings container
// the host keeps for it, and the settings panel it asks the tool for.
#pragma once

#include <memory>

#include "c4d.h"

namespace host {

struct ToolActivation {
  bool found = false;    // a registered tool of that ID
  bool enabled = false;  // its GetState allowed activation
  bool result = false;   // what its InitTool answered
};
// Activates a tool as the host's palette does, as one host action: GetState, then, when
// enabled, InitTool with the tool's kept settings container. An enabled tool stays the active
// one even when InitTool answers false.
ToolActivation activateTool(LONG id, BaseDocument* doc);
// The active tool (null when none, or when it has been unregistered since) and its ID (0).
ToolData* activeTool();
LONG activeToolId();
void deactivateTool();
// The settings container the host keeps for a registered tool; null when there is no such tool.
BaseContainer* toolSettings(LONG id);

// Asks a tool for its settings panel, as the host does when it shows the tool's attributes. The
// caller owns the panel and destroys it (before the tool is unregistered) to close it.
std::unique_ptr<SubDialog> openToolPanel(LONG id);

}  // namespace host
