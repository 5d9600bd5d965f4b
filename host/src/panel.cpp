// Tools' settings panels: created by the tool, laid out and filled by the host.
#include "host_panel.h"

#include "host.h"
#include "host_dialog.h"
#include "host_tool.h"

namespace host {
namespace {

// The host owns this panel: openPanel releases its unique_ptr into it and closePanel deletes it,
// so a pointer from openPanel or openedPanel dies at the next call of openPanel or closePanel.
SubDialog* opened = nullptr;
LONG openedTool = 0;

}  // namespace

std::unique_ptr<SubDialog> showToolPanel(LONG toolId, std::string& why) {
  if (!toolSettings(toolId)) {
    why = "no tool with ID " + std::to_string(toolId) + " is registered";
    return nullptr;
  }
  std::unique_ptr<SubDialog> panel = openToolPanel(toolId);
  if (!panel) {
    why = "tool " + std::to_string(toolId) + " gives no settings panel";
    return nullptr;
  }
  // Stays false unless CreateLayout succeeds; only then does InitValues run, because it fills what
  // the layout made.
  bool built = false;
  asAction([&] {
    built = panel->CreateLayout();
    // Groups still open are recorded and cleared; that alone does not fail the panel, and the text
    // reaches why only when CreateLayout returned false.
    if (DialogState* st = panel->HostState(); st && !st->building.empty()) {
      st->layoutErrors.push_back(std::to_string(st->building.size()) + " group(s) left open");
      st->building.clear();
    }
    if (built) panel->InitValues();
  });
  if (!built) {
    why = "the settings panel of tool " + std::to_string(toolId) + " could not be laid out";
    if (const DialogState* st = panel->HostState())
      for (const std::string& e : st->layoutErrors) why += "; " + e;
    return nullptr;
  }
  return panel;
}

SubDialog* openPanel(LONG toolId, std::string& why) {
  // Closing comes first, so a failed open leaves no panel open.
  closePanel();
  std::unique_ptr<SubDialog> panel = showToolPanel(toolId, why);
  if (!panel) return nullptr;
  opened = panel.release();
  openedTool = toolId;
  return opened;
}

SubDialog* openedPanel() { return opened; }
LONG openedPanelTool() { return opened ? openedTool : 0; }

void closePanel() {
  delete opened;
  opened = nullptr;
  openedTool = 0;
}

}  // namespace host
