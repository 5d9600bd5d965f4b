// Dialogs: the base callbacks, the layout builders, the gadget values and the modal run that
// plays the user's scripted actions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "c4d.h"
#include "host_dialog.h"

namespace host {

struct DialogAccess {
  // Each opening builds a fresh window.
  static void reset(GeDialog& dlg) {
    delete dlg.state_;
    dlg.state_ = nullptr;
  }
  static DialogState& state(GeDialog& dlg) { return dlg.state(); }
};

namespace {

std::vector<DialogAction>& pendingActions() {
  static std::vector<DialogAction> actions;
  return actions;
}

std::vector<DialogRun>& runs() {
  static std::vector<DialogRun> r;
  return r;
}

bool isNumberField(GadgetKind kind) { return kind == GadgetKind::EditNumberArrows; }

DialogNode* findKind(DialogState* st, LONG id, bool (*accepts)(GadgetKind)) {
  if (!st) return nullptr;
  DialogNode* n = st->root.find(id);
  return n && accepts(n->kind) ? n : nullptr;
}

bool isCheckbox(GadgetKind k) { return k == GadgetKind::Checkbox; }
bool isColorField(GadgetKind k) { return k == GadgetKind::ColorField; }

LReal clamp01(LReal v) { return std::isnan(v) ? 0 : std::min<LReal>(std::max<LReal>(v, 0), 1); }

// The number a field shows: within its range, whole for integer fields.
LReal fieldValue(const DialogNode& n, LReal v) {
  v = std::min(std::max(v, n.min), n.max);
  return n.format == FORMAT_LONG ? std::round(v) : v;
}

DialogNode& addNode(DialogState& st, GadgetKind kind, LONG id, LONG flags, LONG w, LONG h) {
  std::vector<DialogNode>& into = st.building.empty() ? st.root.children : st.building.back()->children;
  into.emplace_back();
  DialogNode& n = into.back();
  n.kind = kind;
  n.id = id;
  n.flags = flags;
  n.width = w;
  n.height = h;
  return n;
}

bool hasButton(const DialogNode& n, LONG button) {
  if (n.kind == GadgetKind::DlgGroup && (n.buttons & button)) return true;
  for (const DialogNode& c : n.children)
    if (hasButton(c, button)) return true;
  return false;
}

BaseContainer actionMessage(LONG id, const GeData& value) {
  BaseContainer msg(BFM_ACTION);
  msg.SetLong(BFM_ACTION_ID, id);
  msg.SetData(BFM_ACTION_VALUE, value);
  return msg;
}

}  // namespace

const char* gadgetKindName(GadgetKind kind) {
  switch (kind) {
    case GadgetKind::Dialog: return "dialog";
    case GadgetKind::Group: return "group";
    case GadgetKind::StaticText: return "static text";
    case GadgetKind::EditNumberArrows: return "number field";
    case GadgetKind::Checkbox: return "checkbox";
    case GadgetKind::ColorField: return "colour field";
    case GadgetKind::Button: return "button";
    case GadgetKind::Separator: return "separator";
    case GadgetKind::DlgGroup: return "OK/Cancel group";
  }
  return "?";
}

const DialogNode* DialogNode::find(LONG wanted) const {
  if (id == wanted) return this;
  for (const DialogNode& c : children)
    if (const DialogNode* n = c.find(wanted)) return n;
  return nullptr;
}

DialogNode* DialogNode::find(LONG wanted) {
  return const_cast<DialogNode*>(static_cast<const DialogNode*>(this)->find(wanted));
}

DialogAction DialogAction::type(LONG id, LReal value) {
  DialogAction a;
  a.kind = Kind::Number;
  a.id = id;
  a.number = value;
  return a;
}
DialogAction DialogAction::check(LONG id, bool on) {
  DialogAction a;
  a.kind = Kind::Check;
  a.id = id;
  a.on = on;
  return a;
}
DialogAction DialogAction::pick(LONG id, const LVector& color, LReal brightness) {
  DialogAction a;
  a.kind = Kind::Color;
  a.id = id;
  a.color = color;
  a.brightness = brightness;
  return a;
}
DialogAction DialogAction::press(LONG id) {
  DialogAction a;
  a.kind = Kind::Press;
  a.id = id;
  return a;
}
DialogAction DialogAction::ok() {
  DialogAction a;
  a.kind = Kind::Ok;
  return a;
}
DialogAction DialogAction::cancel() {
  DialogAction a;
  a.kind = Kind::Cancel;
  return a;
}
DialogAction DialogAction::close() {
  DialogAction a;
  a.kind = Kind::Close;
  return a;
}

std::string describe(const DialogAction& a) {
  char buf[160];
  switch (a.kind) {
    case DialogAction::Kind::Number: std::snprintf(buf, sizeof buf, "type %g into %d", a.number, int(a.id)); break;
    case DialogAction::Kind::Check: std::snprintf(buf, sizeof buf, "%s %d", a.on ? "tick" : "clear", int(a.id)); break;
    case DialogAction::Kind::Color:
      std::snprintf(buf, sizeof buf, "pick colour (%g, %g, %g) in %d", a.color.x, a.color.y, a.color.z, int(a.id));
      break;
    case DialogAction::Kind::Press: std::snprintf(buf, sizeof buf, "press %d", int(a.id)); break;
    case DialogAction::Kind::Ok: return "OK";
    case DialogAction::Kind::Cancel: return "Cancel";
    case DialogAction::Kind::Close: return "close box";
  }
  return buf;
}

void scriptDialog(std::vector<DialogAction> actions) { pendingActions() = std::move(actions); }

const char* endingName(DialogRun::Ending ending) {
  switch (ending) {
    case DialogRun::Ending::Ok: return "OK";
    case DialogRun::Ending::Cancel: return "Cancel";
    case DialogRun::Ending::CloseBox: return "close box";
    case DialogRun::Ending::LayoutFailed: return "layout failed";
  }
  return "?";
}

const std::vector<DialogRun>& dialogRuns() { return runs(); }
void clearDialogRuns() { runs().clear(); }

}  // namespace host

using host::DialogNode;
using host::GadgetKind;

// ---- Base callbacks ---------------------------------------------------------------------------

GeDialog::GeDialog() : state_(nullptr) {}
GeDialog::~GeDialog() { delete state_; }
Bool GeDialog::CreateLayout() { return true; }
Bool GeDialog::InitValues() { return true; }
Bool GeDialog::CoreMessage(LONG, const BaseContainer&) { return true; }
Bool GeDialog::Command(LONG, const BaseContainer&) { return true; }
Bool GeDialog::AskClose() { return false; }
void GeDialog::Timer(const BaseContainer&) {}
void GeDialog::DestroyWindow() {}
LONG GeDialog::Message(const BaseContainer&, BaseContainer&) { return 0; }

host::DialogState& GeDialog::state() {
  if (!state_) state_ = new host::DialogState;
  return *state_;
}

// ---- Builders ---------------------------------------------------------------------------------

Bool GeDialog::SetTitle(const String& title) {
  state().title = title.str();
  return true;
}

Bool GeDialog::GroupBegin(LONG id, LONG flags, LONG cols, LONG rows, const String& title, LONG groupflags) {
  host::DialogState& st = state();
  DialogNode& n = host::addNode(st, GadgetKind::Group, id, flags, 0, 0);
  n.columns = cols;
  n.rows = rows;
  n.text = title.str();
  n.groupFlags = groupflags;
  st.building.push_back(&n);
  return true;
}

Bool GeDialog::GroupEnd() {
  host::DialogState& st = state();
  if (st.building.empty()) {
    st.layoutErrors.push_back("GroupEnd without an open group");
    return false;
  }
  st.building.pop_back();
  return true;
}

Bool GeDialog::AddStaticText(LONG id, LONG flags, LONG initw, LONG inith, const String& name, LONG borderstyle) {
  DialogNode& n = host::addNode(state(), GadgetKind::StaticText, id, flags, initw, inith);
  n.text = name.str();
  n.borderStyle = borderstyle;
  return true;
}

Bool GeDialog::AddEditNumberArrows(LONG id, LONG flags, LONG initw, LONG inith) {
  host::addNode(state(), GadgetKind::EditNumberArrows, id, flags, initw, inith);
  return true;
}

Bool GeDialog::AddCheckbox(LONG id, LONG flags, LONG initw, LONG inith, const String& name) {
  host::addNode(state(), GadgetKind::Checkbox, id, flags, initw, inith).text = name.str();
  return true;
}

Bool GeDialog::AddColorField(LONG id, LONG flags, LONG initw, LONG inith, LONG colorflags) {
  host::addNode(state(), GadgetKind::ColorField, id, flags, initw, inith).colorFlags = colorflags;
  return true;
}

Bool GeDialog::AddButton(LONG id, LONG flags, LONG initw, LONG inith, const String& name) {
  host::addNode(state(), GadgetKind::Button, id, flags, initw, inith).text = name.str();
  return true;
}

Bool GeDialog::AddSeparatorH(LONG initw, LONG flags) {
  host::addNode(state(), GadgetKind::Separator, -1, flags, initw, 0);
  return true;
}

Bool GeDialog::AddDlgGroup(LONG type) {
  if ((type & (DLG_OK | DLG_CANCEL)) == 0) return false;
  host::addNode(state(), GadgetKind::DlgGroup, -1, BFH_FIT, 0, 0).buttons = type & (DLG_OK | DLG_CANCEL);
  return true;
}

// ---- Values -----------------------------------------------------------------------------------

Bool GeDialog::SetLong(LONG id, LONG value, LONG min, LONG max, LONG step, LONG flags) {
  (void)flags;
  DialogNode* n = host::findKind(state_, id, host::isNumberField);
  if (!n || min > max) return false;
  n->min = min;
  n->max = max;
  n->step = step;
  n->format = FORMAT_LONG;
  n->number = host::fieldValue(*n, value);
  return true;
}

Bool GeDialog::GetLong(LONG id, LONG& value) const {
  const DialogNode* n = host::findKind(state_, id, host::isNumberField);
  if (!n) return false;
  LReal v = std::round(n->number);
  value = v <= MINLONGl ? MINLONGl : (v >= MAXLONGl ? MAXLONGl : LONG(v));
  return true;
}

Bool GeDialog::SetBool(LONG id, Bool value) {
  DialogNode* n = host::findKind(state_, id, host::isCheckbox);
  if (!n) return false;
  n->on = value;
  return true;
}

Bool GeDialog::GetBool(LONG id, Bool& value) const {
  const DialogNode* n = host::findKind(state_, id, host::isCheckbox);
  if (!n) return false;
  value = n->on;
  return true;
}

Bool GeDialog::SetColorField(LONG id, const Vector& color, Real brightness, Real maxbrightness, LONG flags) {
  DialogNode* n = host::findKind(state_, id, host::isColorField);
  if (!n || !(maxbrightness >= 0)) return false;
  n->color = LVector(host::clamp01(color.x), host::clamp01(color.y), host::clamp01(color.z));
  n->maxBrightness = maxbrightness;
  n->brightness = std::isnan(brightness) ? 0 : std::min<LReal>(std::max<LReal>(brightness, 0), maxbrightness);
  n->colorFieldFlags = flags;
  return true;
}

Bool GeDialog::GetColorField(LONG id, Vector& color, Real& brightness) const {
  const DialogNode* n = host::findKind(state_, id, host::isColorField);
  if (!n) return false;
  color = Vector(n->color);
  brightness = Real(n->brightness);
  return true;
}

// ---- The modal run ----------------------------------------------------------------------------

namespace {

using host::DialogAction;
using host::DialogRun;

// Plays one action in the open dialog; "" when played, else why it was refused.
std::string play(GeModalDialog& dlg, host::DialogState& st, const DialogAction& a, DialogRun& run, bool& ended) {
  auto command = [&](LONG id, const GeData& value) {
    run.commands.push_back(id);
    dlg.Command(id, host::actionMessage(id, value));
  };
  DialogNode* n = nullptr;
  if (a.kind == DialogAction::Kind::Number || a.kind == DialogAction::Kind::Check ||
      a.kind == DialogAction::Kind::Color || a.kind == DialogAction::Kind::Press) {
    n = st.root.find(a.id);
    if (!n || n->kind == GadgetKind::Dialog) return "the dialog has no gadget " + std::to_string(a.id);
    if (!n->enabled) return std::string(host::gadgetKindName(n->kind)) + " " + std::to_string(a.id) + " is disabled";
  }
  auto wrongKind = [&](GadgetKind wanted) {
    return "gadget " + std::to_string(a.id) + " is a " + host::gadgetKindName(n->kind) + ", not a " +
           host::gadgetKindName(wanted);
  };
  switch (a.kind) {
    case DialogAction::Kind::Number:
      if (!host::isNumberField(n->kind)) return wrongKind(GadgetKind::EditNumberArrows);
      if (std::isnan(a.number)) return "not a number";
      n->number = host::fieldValue(*n, a.number);
      command(a.id, n->format == FORMAT_LONG ? GeData(LONG(n->number)) : GeData(n->number));
      return "";
    case DialogAction::Kind::Check:
      if (n->kind != GadgetKind::Checkbox) return wrongKind(GadgetKind::Checkbox);
      n->on = a.on;
      command(a.id, GeData(Bool(n->on)));
      return "";
    case DialogAction::Kind::Color:
      if (n->kind != GadgetKind::ColorField) return wrongKind(GadgetKind::ColorField);
      n->color = LVector(host::clamp01(a.color.x), host::clamp01(a.color.y), host::clamp01(a.color.z));
      n->brightness = std::isnan(a.brightness) ? 0 : std::min(std::max<LReal>(a.brightness, 0), n->maxBrightness);
      command(a.id, GeData(n->color));
      return "";
    case DialogAction::Kind::Press:
      if (n->kind != GadgetKind::Button) return wrongKind(GadgetKind::Button);
      command(a.id, GeData());
      return "";
    case DialogAction::Kind::Ok:
      if (!host::hasButton(st.root, DLG_OK)) return "the dialog has no OK button";
      command(IDC_OK, GeData());
      ++run.askCloseCalls;
      if (!dlg.AskClose()) {
        run.ending = DialogRun::Ending::Ok;
        ended = true;
      }
      return "";
    case DialogAction::Kind::Cancel:
      if (!host::hasButton(st.root, DLG_CANCEL)) return "the dialog has no Cancel button";
      command(IDC_CANCEL, GeData());
      run.ending = DialogRun::Ending::Cancel;
      ended = true;
      return "";
    case DialogAction::Kind::Close:
      run.ending = DialogRun::Ending::CloseBox;
      ended = true;
      return "";
  }
  return "unknown action";
}

}  // namespace

Bool GeModalDialog::Open(LONG xpos, LONG ypos, LONG defaultw, LONG defaulth, LONG flags) {
  std::vector<DialogAction> actions;
  actions.swap(host::pendingActions());
  DialogRun run;
  run.xpos = xpos;
  run.ypos = ypos;
  run.width = defaultw;
  run.height = defaulth;
  run.flags = flags;

  host::DialogAccess::reset(*this);
  host::DialogState& st = host::DialogAccess::state(*this);
  if (!CreateLayout()) {
    run.ending = DialogRun::Ending::LayoutFailed;
    run.unplayed = actions.size();
    host::runs().push_back(std::move(run));
    return false;
  }
  if (!st.building.empty()) {
    st.layoutErrors.push_back(std::to_string(st.building.size()) + " group(s) left open");
    st.building.clear();
  }
  InitValues();

  bool ended = false;
  size_t i = 0;
  for (; i < actions.size() && !ended; ++i) {
    std::string why = play(*this, st, actions[i], run, ended);
    if (!why.empty()) run.refused.push_back("action " + std::to_string(i + 1) + " (" + host::describe(actions[i]) + "): " + why);
  }
  run.unplayed = actions.size() - i;
  if (!ended) {
    run.implicitEnd = true;
    DialogAction last = host::hasButton(st.root, DLG_CANCEL) ? DialogAction::cancel() : DialogAction::close();
    play(*this, st, last, run, ended);
  }
  DestroyWindow();
  const bool ok = run.ending == DialogRun::Ending::Ok;
  host::runs().push_back(std::move(run));
  return ok;
}
