// The stand-in host's attribute panel for tools: it shows a tool's settings panel (a SubDialog)
// the way the host does. The user's actions on its gadgets are host::actNow (host_dialog.h).
#pragma once

#include <memory>
#include <string>

#include "c4d.h"

namespace host {

// Shows a registered tool's settings panel: AllocSubDialog, then CreateLayout and InitValues, as
// one host action. Null, with the reason in `why`, when there is no such tool, the tool has no
// panel or its layout fails (the panel is destroyed then). The caller owns the panel and
// destroys it, before the tool is unregistered, to close it.
std::unique_ptr<SubDialog> showToolPanel(LONG toolId, std::string& why);

// The one panel the host program shows: opening one closes the panel shown before. Close it
// before the plug-in is unloaded.
SubDialog* openPanel(LONG toolId, std::string& why);
SubDialog* openedPanel();    // null when none
LONG openedPanelTool();      // its tool's ID, 0 when none
void closePanel();

}  // namespace host
