// The stand-in host's dialogs: the layout tree a dialog's builders make, the values its gadgets
// hold, and the user's actions a modal dialog plays. Plug-ins never include this.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "c4d.h"

namespace host {

enum class GadgetKind {
  Dialog,            // the root
  Group,
  StaticText,
  EditNumberArrows,  // integer or real field with arrows
  Checkbox,
  ColorField,
  Button,
  Separator,
  DlgGroup,          // the standard OK / Cancel buttons
  EditNumber,        // number field without arrows
  ComboBox           // choice of a list of entries
};
const char* gadgetKindName(GadgetKind kind);

// One element of the layout, with the value it holds when it is a gadget.
struct DialogNode {
  GadgetKind kind = GadgetKind::Dialog;
  LONG id = -1;
  std::string symbol;         // the ID's symbol in the dialog resource, "" when built by code
  std::string text;           // label of texts, checkboxes and buttons; title of groups
  LONG flags = 0;             // BFH_ / BFV_ layout flags
  LONG width = 0, height = 0;
  LONG columns = 0, rows = 0, groupFlags = 0;  // groups
  LONG borderStyle = 0;       // static texts
  LONG colorFlags = 0;        // colour fields as added
  LONG buttons = 0;           // DlgGroup: DLG_OK | DLG_CANCEL
  bool enabled = true;

  // Number fields and choices: number lies within [min, max]; all four are the stored value (radians
  // for FORMAT_DEGREE, a fraction for FORMAT_PERCENT), shown times shownScale(format).
  LReal number = 0, min = MINLONGl, max = MAXLONGl, step = 1;
  LONG format = FORMAT_LONG;
  std::vector<std::pair<LONG, std::string>> entries;  // choices: value and label
  bool on = false;            // checkboxes
  LVector color;              // colour fields, components 0..1
  LReal brightness = 1, maxBrightness = 1;
  LONG colorFieldFlags = 0;   // as last set by SetColorField

  std::vector<DialogNode> children;

  // This node or the first descendant with the ID, depth first; null when none.
  const DialogNode* find(LONG id) const;
  DialogNode* find(LONG id);
};

// What a stored number is multiplied by to be shown: 100 for percent, 180/pi for degrees, else 1.
LReal shownScale(LONG format);
// What a gadget shows: "12.5 m", "90°", "50 %", "3", the chosen entry's label ("#7" when the
// value is none of them), "on" / "off", a button's label.
std::string shownText(const DialogNode& node);

struct DialogState {
  std::string title;
  DialogNode root;
  std::vector<DialogNode*> building;  // groups begun and not yet ended, innermost last
  // Set when a builder was misused (a GroupEnd too many, a group left open).
  std::vector<std::string> layoutErrors;
};

// ---- Acting as the user in the next modal dialog ------------------------------------------------
struct DialogAction {
  enum class Kind { Number, Check, Color, Press, Ok, Cancel, Close, Choose, Arrows };
  Kind kind = Kind::Cancel;
  LONG id = 0;
  // Typed into a number field in what it shows (degrees, percent): kept within its range, rounded
  // for integers. Choose: the entry's value. Arrows: clicks, up when positive.
  LReal number = 0;
  bool on = false;          // a checkbox ticked (true) or cleared
  LVector color;            // picked in a colour field, components kept within 0..1
  LReal brightness = 1;

  static DialogAction type(LONG id, LReal value);
  static DialogAction check(LONG id, bool on);
  static DialogAction pick(LONG id, const LVector& color, LReal brightness = 1);
  static DialogAction press(LONG id);
  static DialogAction choose(LONG id, LONG value);   // one of a choice's entries
  static DialogAction arrows(LONG id, LONG clicks);  // a number field's arrows, each one step
  static DialogAction ok();
  static DialogAction cancel();
  static DialogAction close();  // the window's close box
};
std::string describe(const DialogAction& action);

// Plays a gadget action (Number, Check, Color, Press, Choose, Arrows) at once on a dialog that is
// open and not modal, such as a tool's panel, as one host action: the gadget changes and Command
// is called with its ID. "" when played, else why it was refused (no such gadget, disabled,
// another kind, a value that is none of a choice's entries).
std::string actNow(GeDialog& dlg, const DialogAction& action);

// The next GeModalDialog::Open takes these and plays them in order after InitValues. Every action
// on a gadget changes it and calls Command with its ID; OK calls Command(IDC_OK) and then
// AskClose, ending the dialog when that answers false; Cancel calls Command(IDC_CANCEL) and ends;
// the close box ends without a call. When the actions run out with the dialog still open, the
// user presses Cancel (or the close box when there is no Cancel button).
void scriptDialog(std::vector<DialogAction> actions);

// What happened in one modal dialog.
struct DialogRun {
  enum class Ending { Ok, Cancel, CloseBox, LayoutFailed };
  Ending ending = Ending::LayoutFailed;
  LONG xpos = 0, ypos = 0, width = 0, height = 0, flags = 0;  // as given to Open
  std::vector<LONG> commands;        // the IDs Command was called with, in order
  int askCloseCalls = 0;
  bool implicitEnd = false;          // the actions ran out and the host ended the dialog
  size_t unplayed = 0;               // actions left when the dialog ended
  std::vector<std::string> refused;  // actions that could not be played, with the reason
};
const char* endingName(DialogRun::Ending ending);
// Every modal dialog run since the last clear, oldest first.
const std::vector<DialogRun>& dialogRuns();
void clearDialogRuns();

}  // namespace host
