// Dialogs: the base callbacks, the layout builders, the gadget values and the modal run that
// plays the user's scripted actions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "c4d.h"
#include "host.h"
#include "host_dialog.h"
#include "host_resource.h"

namespace host {

// Gives the functions of this file a way to the dialog's state_. After reset the old gadget tree
// is gone, and the next state() call creates an empty one, so pointers into the earlier tree must
// not be kept across it.
struct DialogAccess {
  // Each opening builds a fresh window.
  static void reset(GeDialog& dlg) {
    delete dlg.state_;
    dlg.state_ = nullptr;
  }
  static DialogState& state(GeDialog& dlg) { return dlg.state(); }
};

namespace {

// The script waits here between scriptDialog and the next modal Open, which swaps it out and
// leaves the list empty.
std::vector<DialogAction>& pendingActions() {
  static std::vector<DialogAction> actions;
  return actions;
}

std::vector<DialogRun>& runs() {
  static std::vector<DialogRun> r;
  return r;
}

bool isNumberField(GadgetKind kind) { return kind == GadgetKind::EditNumberArrows || kind == GadgetKind::EditNumber; }
bool isNumberOrChoice(GadgetKind kind) { return isNumberField(kind) || kind == GadgetKind::ComboBox; }

// Looks at the first node with this id and tests its kind. If that node is of another kind the
// result is null, even when a later node with the same id would fit. A null state, meaning nothing
// was built yet, also gives null.
DialogNode* findKind(DialogState* st, LONG id, bool (*accepts)(GadgetKind)) {
  if (!st) return nullptr;
  DialogNode* n = st->root.find(id);
  return n && accepts(n->kind) ? n : nullptr;
}

bool isCheckbox(GadgetKind k) { return k == GadgetKind::Checkbox; }
bool isColorField(GadgetKind k) { return k == GadgetKind::ColorField; }

// NaN needs its own test because comparisons with it are false, so std::max and std::min would
// pass it through unchanged.
LReal clamp01(LReal v) { return std::isnan(v) ? 0 : std::min<LReal>(std::max<LReal>(v, 0), 1); }

// The number a field holds: within its range (NaN counts as 0), whole for integer fields.
LReal fieldValue(const DialogNode& n, LReal v) {
  if (std::isnan(v)) v = 0;
  // Expects min <= max, which the setters check before they store a range. With a range of 0 to
  // 10, 12.6 becomes 10, and 3.6 stays 3.6 or becomes 4 in a FORMAT_LONG field.
  v = std::min(std::max(v, n.min), n.max);
  return n.format == FORMAT_LONG ? std::round(v) : v;
}

// Appends to the innermost open group, or to the root when no group is open. The returned
// reference points into a vector, so it holds until the next sibling is added to the same parent.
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

// Searches the whole tree below n, since the OK/Cancel group may sit inside nested groups. The
// button argument is a bit mask, tested against the bits AddDlgGroup stored.
bool hasButton(const DialogNode& n, LONG button) {
  if (n.kind == GadgetKind::DlgGroup && (n.buttons & button)) return true;
  for (const DialogNode& c : n.children)
    if (hasButton(c, button)) return true;
  return false;
}

// Packs the gadget id and its new value the way Command handlers receive them, so scripted actions
// and the OK and Cancel buttons share one message form.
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
    case GadgetKind::EditNumber: return "number field without arrows";
    case GadgetKind::ComboBox: return "choice";
  }
  // Reached for a value outside the enumeration; the switch has no default.
  return "?";
}

// Depth first, a node before its children, so with duplicate ids the first one in layout order
// wins. Separators and OK/Cancel groups carry the id -1, which is why callers that take any kind
// of gadget reject negative ids first.
const DialogNode* DialogNode::find(LONG wanted) const {
  if (id == wanted) return this;
  for (const DialogNode& c : children)
    if (const DialogNode* n = c.find(wanted)) return n;
  return nullptr;
}

DialogNode* DialogNode::find(LONG wanted) {
  // Reuses the const search. This object was reached through a non-const pointer, so the cast
  // gives back no more access than the caller already had.
  return const_cast<DialogNode*>(static_cast<const DialogNode*>(this)->find(wanted));
}

namespace {
DialogAction makeAction(DialogAction::Kind kind, LONG id) {
  DialogAction a;
  a.kind = kind;
  a.id = id;
  return a;
}
}  // namespace

// The value is in the units the user sees, not the stored ones: 50 typed into a percent field is
// stored as 0.5 when the action is played.
DialogAction DialogAction::type(LONG id, LReal value) {
  DialogAction a = makeAction(Kind::Number, id);
  a.number = value;
  return a;
}
DialogAction DialogAction::check(LONG id, bool on) {
  DialogAction a = makeAction(Kind::Check, id);
  a.on = on;
  return a;
}
// Keeps the colour and brightness as given; they are clamped when the action is played, against
// the limits of the field at that moment.
DialogAction DialogAction::pick(LONG id, const LVector& color, LReal brightness) {
  DialogAction a = makeAction(Kind::Color, id);
  a.color = color;
  a.brightness = brightness;
  return a;
}
DialogAction DialogAction::press(LONG id) { return makeAction(Kind::Press, id); }
// The value is the number of a combo box entry, not its position in the list. Playing it is
// refused when no entry has that number.
DialogAction DialogAction::choose(LONG id, LONG value) {
  DialogAction a = makeAction(Kind::Choose, id);
  a.number = value;
  return a;
}
// A signed count of clicks: 3 moves the field up by three steps, -2 down by two. The step comes
// from the field when the action is played.
DialogAction DialogAction::arrows(LONG id, LONG clicks) {
  DialogAction a = makeAction(Kind::Arrows, id);
  a.number = clicks;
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

// Builds the wording used in the refusal messages of a run. snprintf cuts text that would overrun
// the buffer, and the three actions without a gadget return their fixed text directly.
std::string describe(const DialogAction& a) {
  char buf[160];
  switch (a.kind) {
    case DialogAction::Kind::Number: std::snprintf(buf, sizeof buf, "type %g into %d", a.number, int(a.id)); break;
    case DialogAction::Kind::Check: std::snprintf(buf, sizeof buf, "%s %d", a.on ? "tick" : "clear", int(a.id)); break;
    case DialogAction::Kind::Color:
      std::snprintf(buf, sizeof buf, "pick colour (%g, %g, %g) in %d", a.color.x, a.color.y, a.color.z, int(a.id));
      break;
    case DialogAction::Kind::Press: std::snprintf(buf, sizeof buf, "press %d", int(a.id)); break;
    case DialogAction::Kind::Choose: std::snprintf(buf, sizeof buf, "choose %g in %d", a.number, int(a.id)); break;
    case DialogAction::Kind::Arrows: std::snprintf(buf, sizeof buf, "arrows %+g on %d", a.number, int(a.id)); break;
    case DialogAction::Kind::Ok: return "OK";
    case DialogAction::Kind::Cancel: return "Cancel";
    case DialogAction::Kind::Close: return "close box";
  }
  return buf;
}

// Replaces whatever was still waiting, so two calls before one Open leave just the second script.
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

// Factor from the stored number to the shown one. Percent fields store fractions (0.25 is shown as
// 25) and degree fields store radians. Typing divides by this factor and display multiplies by it,
// so both must keep using the same one.
LReal shownScale(LONG format) {
  if (format == FORMAT_PERCENT) return 100;
  if (format == FORMAT_DEGREE) return 180 / 3.14159265358979323846;
  return 1;
}

std::string shownText(const DialogNode& n) {
  char buf[64];
  switch (n.kind) {
    case GadgetKind::EditNumber:
    case GadgetKind::EditNumberArrows: {
      LReal v = n.number * shownScale(n.format);
      if (v == 0) v = 0;  // no "-0"
      const char* unit = n.format == FORMAT_METER ? " m" : n.format == FORMAT_DEGREE ? "\xC2\xB0" : n.format == FORMAT_PERCENT ? " %" : "";
      // Whole numbers get %.0f because %.6g would turn 1234567 into 1.23457e+06. A percent field
      // holding 0.25 reads "25 %".
      std::snprintf(buf, sizeof buf, n.format == FORMAT_LONG ? "%.0f%s" : "%.6g%s", v, unit);
      return buf;
    }
    case GadgetKind::ComboBox:
      // Shows the label of the entry whose number matches the stored one. SetLong can store a
      // number no entry has, and then the number itself is shown, for example "#7".
      for (const auto& e : n.entries)
        if (e.first == n.number) return e.second;
      std::snprintf(buf, sizeof buf, "#%.0f", n.number);
      return buf;
    case GadgetKind::Checkbox: return n.on ? "on" : "off";
    case GadgetKind::ColorField:
      std::snprintf(buf, sizeof buf, "%g %g %g", n.color.x, n.color.y, n.color.z);
      return buf;
    default: return n.text;
  }
}

// A reference to the live log, not a copy: later openings append to it and clearDialogRuns empties
// it, so references to single runs don't outlast either.
const std::vector<DialogRun>& dialogRuns() { return runs(); }
void clearDialogRuns() { runs().clear(); }

}  // namespace host

using host::DialogNode;
using host::GadgetKind;

// ---- Base callbacks ---------------------------------------------------------------------------

GeDialog::GeDialog() : state_(nullptr) {}
// The dialog owns its state, and the gadget tree goes with it.
GeDialog::~GeDialog() { delete state_; }
Bool GeDialog::CreateLayout() { return true; }
Bool GeDialog::InitValues() { return true; }
Bool GeDialog::CoreMessage(LONG, const BaseContainer&) { return true; }
Bool GeDialog::Command(LONG, const BaseContainer&) { return true; }
// False lets the dialog close. An override that returns true keeps it open after OK; Cancel and
// the close box don't ask.
Bool GeDialog::AskClose() { return false; }
void GeDialog::Timer(const BaseContainer&) {}
void GeDialog::DestroyWindow() {}
LONG GeDialog::Message(const BaseContainer&, BaseContainer&) { return 0; }

host::DialogState& GeDialog::state() {
  // Created on first use, so the builders work without any set-up. The value methods read state_
  // directly instead and return false while it is null.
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
  // The pointer stays valid while the group is open: new nodes go into this group's own children,
  // so the vector that holds the group itself doesn't grow. Keep to that rule when adding nodes by
  // another route.
  st.building.push_back(&n);
  return true;
}

Bool GeDialog::GroupEnd() {
  host::DialogState& st = state();
  if (st.building.empty()) {
    // A surplus GroupEnd is recorded as a layout error and reported by the result, and the tree
    // stays as it was. The opposite mistake, a group left open, is noticed in Open.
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
  // Separators have no id of their own; -1 keeps them out of reach of Enable and of scripted
  // actions, which both require an id of 0 or more.
  host::addNode(state(), GadgetKind::Separator, -1, flags, initw, 0);
  return true;
}

Bool GeDialog::AddDlgGroup(LONG type) {
  // Refuses a type that asks for neither button. Other bits are masked off below, so the stored
  // buttons hold just OK and Cancel.
  if ((type & (DLG_OK | DLG_CANCEL)) == 0) return false;
  host::addNode(state(), GadgetKind::DlgGroup, -1, BFH_FIT, 0, 0).buttons = type & (DLG_OK | DLG_CANCEL);
  return true;
}

namespace host {
namespace {

// Layout flags written as resource properties.
LONG layoutFlags(const ResourceProps& props) {
  static const std::pair<const char*, LONG> names[] = {
      {"ALIGN_LEFT", BFH_LEFT}, {"ALIGN_RIGHT", BFH_RIGHT}, {"FIT_H", BFH_FIT},   {"SCALE_H", BFH_SCALE},
      {"ALIGN_TOP", BFV_TOP},   {"ALIGN_BOTTOM", BFV_BOTTOM}, {"FIT_V", BFV_FIT}, {"SCALE_V", BFV_SCALE}};
  LONG flags = 0;
  for (const auto& [name, bits] : names)
    if (props.count(name)) flags |= bits;
  return flags;
}

// Value number i of a property, counted from 0: for SIZE, 0 is the width and 1 the height. A
// missing property, a missing value or text without a leading number gives 0.
LONG intProp(const ResourceProps& props, const char* key, size_t i) {
  auto it = props.find(key);
  return it != props.end() && i < it->second.size() ? LONG(std::atol(it->second[i].c_str())) : 0;
}

// Sliders are treated as number fields with arrows, so they accept both typed numbers and arrow
// clicks.
GadgetKind kindOf(const std::string& kind) {
  static const std::pair<const char*, GadgetKind> kinds[] = {
      {"GROUP", GadgetKind::Group},        {"STATICTEXT", GadgetKind::StaticText},
      {"EDITNUMBER", GadgetKind::EditNumber}, {"EDITNUMBERARROWS", GadgetKind::EditNumberArrows},
      {"EDITSLIDER", GadgetKind::EditNumberArrows}, {"CHECKBOX", GadgetKind::Checkbox},
      {"BUTTON", GadgetKind::Button},      {"COMBOBOX", GadgetKind::ComboBox},
      {"SEPARATOR", GadgetKind::Separator}, {"COLORFIELD", GadgetKind::ColorField}};
  for (const auto& [name, k] : kinds)
    if (kind == name) return k;
  return GadgetKind::StaticText;  // the resource reader knows no other kinds
}

// Converts one resource item and, for a group, everything below it. Children of items that are not
// groups are left out.
void addItem(DialogState& st, const DialogItem& item) {
  DialogNode& n = addNode(st, kindOf(item.kind), item.id, layoutFlags(item.props), intProp(item.props, "SIZE", 0),
                          intProp(item.props, "SIZE", 1));
  n.symbol = item.symbol;
  n.text = item.text;
  for (const auto& [value, label] : item.childs) n.entries.emplace_back(LONG(value), label);
  if (n.kind != GadgetKind::Group) return;
  n.columns = intProp(item.props, "COLUMNS", 0);
  n.rows = intProp(item.props, "ROWS", 0);
  // Opening the group makes the recursive addNode calls land inside it. The pop after the loop
  // must match this push, or the following siblings would end up in this group.
  st.building.push_back(&n);
  for (const DialogItem& child : item.children) addItem(st, child);
  st.building.pop_back();
}

}  // namespace
}  // namespace host

Bool GeDialog::loadDialog(LONG id, const GeResource* lr, LONG flags) {
  (void)flags;
  // Adds to the current state without clearing it: the items go into the group open at the time,
  // or into the root.
  host::DialogState& st = state();
  const host::PluginResources* res = lr ? lr->Data() : nullptr;
  // A null resource, one without data and an unknown id all end in the same recorded error, before
  // any gadget is added.
  const host::DialogResource* d = res ? res->findDialog(id) : nullptr;
  if (!d) {
    st.layoutErrors.push_back("no dialog resource " + std::to_string(id));
    return false;
  }
  // A title set before loading takes precedence over the one in the resource.
  if (st.title.empty()) st.title = d->root.text;
  for (const host::DialogItem& item : d->root.children) host::addItem(st, item);
  return true;
}

// ---- Values -----------------------------------------------------------------------------------

Bool GeDialog::SetLong(LONG id, LONG value, LONG min, LONG max, LONG step, LONG flags) {
  (void)flags;
  DialogNode* n = host::findKind(state_, id, host::isNumberOrChoice);
  // Checked before anything is written, so a refused call leaves the field as it was.
  if (!n || min > max) return false;
  n->min = min;
  n->max = max;
  n->step = step;
  // The format must be set before fieldValue runs, since that decides whether the value is
  // rounded. For a combo box the number is limited to the range but not checked against the
  // entries.
  n->format = FORMAT_LONG;
  n->number = host::fieldValue(*n, value);
  return true;
}

Bool GeDialog::GetLong(LONG id, LONG& value) const {
  const DialogNode* n = host::findKind(state_, id, host::isNumberOrChoice);
  if (!n) return false;
  // Rounds first, so a real field holding 2.6 reads as 3. The limits are then applied before the
  // cast, because converting a floating-point number outside the range of LONG is undefined.
  LReal v = std::round(n->number);
  value = v <= MINLONGl ? MINLONGl : (v >= MAXLONGl ? MAXLONGl : LONG(v));
  return true;
}

Bool GeDialog::SetReal(LONG id, Real value, Real min, Real max, Real step, LONG format) {
  DialogNode* n = host::findKind(state_, id, host::isNumberField);
  // Written as a negated comparison so that a NaN limit is refused too; min > max would be false
  // for NaN and let it in.
  if (!n || !(min <= max)) return false;
  n->min = min;
  n->max = max;
  n->step = step;
  n->format = format;
  n->number = host::fieldValue(*n, value);
  return true;
}

Bool GeDialog::GetReal(LONG id, Real& value) const {
  const DialogNode* n = host::findKind(state_, id, host::isNumberField);
  if (!n) return false;
  value = Real(n->number);
  return true;
}

// The range and step are given in percent, but the value is a fraction. With value 0.5, range 0 to
// 100 and step 1, the field stores 0.5 in a range of 0 to 1 with step 0.01, and shows "50 %".
// Passing 50 as the value would be limited to 1.
Bool GeDialog::SetPercent(LONG id, Real value, Real min, Real max, Real step) {
  DialogNode* n = host::findKind(state_, id, host::isNumberField);
  if (!n || !(min <= max)) return false;
  n->min = LReal(min) / 100;
  n->max = LReal(max) / 100;
  n->step = LReal(step) / 100;
  n->format = FORMAT_PERCENT;
  n->number = host::fieldValue(*n, value);
  return true;
}

Bool GeDialog::Enable(LONG id, Bool enabled) {
  // Negative ids are turned away because separators and OK/Cancel groups share -1. The kind test
  // below keeps the dialog's root from being disabled.
  DialogNode* n = state_ && id >= 0 ? state_->root.find(id) : nullptr;
  if (!n || n->kind == GadgetKind::Dialog) return false;
  // Changes this node's own flag. Disabling a group doesn't touch its children, and playGadget
  // tests just the flag of the gadget it acts on.
  n->enabled = enabled;
  return true;
}

// Stores the value in the container under the gadget's own id. On failure the container keeps what
// it had, so an earlier entry for that id survives. The GetLong and GetBool versions work the same
// way.
Bool GeDialog::GetReal(BaseContainer* bc, LONG id) const {
  Real value = 0;
  if (!bc || !GetReal(id, value)) return false;
  bc->SetReal(id, value);
  return true;
}

Bool GeDialog::GetLong(BaseContainer* bc, LONG id) const {
  LONG value = 0;
  if (!bc || !GetLong(id, value)) return false;
  bc->SetLong(id, value);
  return true;
}

Bool GeDialog::GetBool(BaseContainer* bc, LONG id) const {
  Bool value = false;
  if (!bc || !GetBool(id, value)) return false;
  bc->SetBool(id, value);
  return true;
}

Bool GeDialog::GetVector(BaseContainer* bc, LONG id) const {
  const DialogNode* f[3];
  // The three components come from fields with consecutive ids: id 100 reads 100, 101 and 102.
  // They are checked before the container is written, so there is no partly filled vector.
  for (LONG k = 0; k < 3; ++k)
    if (!(f[k] = host::findKind(state_, id + k, host::isNumberField))) return false;
  if (!bc) return false;
  bc->SetVector(id, Vector(Real(f[0]->number), Real(f[1]->number), Real(f[2]->number)));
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
  // Refuses a negative or NaN maximum, which the brightness limits below need as their upper end.
  if (!n || !(maxbrightness >= 0)) return false;
  n->color = LVector(host::clamp01(color.x), host::clamp01(color.y), host::clamp01(color.z));
  n->maxBrightness = maxbrightness;
  n->brightness = std::isnan(brightness) ? 0 : std::min<LReal>(std::max<LReal>(brightness, 0), maxbrightness);
  n->colorFieldFlags = flags;
  return true;
}

// When it returns false, color and brightness keep the caller's values.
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

// Plays a gadget action on the open dialog; "" when played, else why it was refused. Each
// Command call is reported to `called` first.
std::string playGadget(GeDialog& dlg, host::DialogState& st, const DialogAction& a,
                       const std::function<void(LONG)>& called) {
  // The value is stored in the node before this is called, so a Command handler that reads the
  // gadget back gets the new value.
  auto command = [&](LONG id, const GeData& value) {
    if (called) called(id);
    dlg.Command(id, host::actionMessage(id, value));
  };
  if (a.kind == DialogAction::Kind::Ok || a.kind == DialogAction::Kind::Cancel || a.kind == DialogAction::Kind::Close)
    return "not an action on a gadget";
  DialogNode* n = a.id >= 0 ? st.root.find(a.id) : nullptr;
  if (!n || n->kind == GadgetKind::Dialog) return "the dialog has no gadget " + std::to_string(a.id);
  if (!n->enabled) return std::string(host::gadgetKindName(n->kind)) + " " + std::to_string(a.id) + " is disabled";
  auto wrongKind = [&](GadgetKind wanted) {
    return "gadget " + std::to_string(a.id) + " is a " + host::gadgetKindName(n->kind) + ", not a " +
           host::gadgetKindName(wanted);
  };
  auto numberChanged = [&] {
    // The message carries the type that fits the field: a LONG for integer fields, a real in
    // stored units otherwise, so a degree field reports radians.
    command(a.id, n->format == FORMAT_LONG ? GeData(LONG(n->number)) : GeData(n->number));
  };
  switch (a.kind) {
    case DialogAction::Kind::Number:
      if (!host::isNumberField(n->kind)) return wrongKind(GadgetKind::EditNumberArrows);
      if (std::isnan(a.number)) return "not a number";
      // From shown to stored units first, then into the range, because the limits are in stored
      // units. Typing 45 into a degree field stores about 0.7854; typing 150 into a percent field
      // with a maximum of 1 stores 1.
      n->number = host::fieldValue(*n, a.number / host::shownScale(n->format));
      numberChanged();
      return "";
    case DialogAction::Kind::Arrows:
      // Stricter than typing: a number field without arrows accepts a typed number but refuses
      // this action.
      if (n->kind != GadgetKind::EditNumberArrows) return wrongKind(GadgetKind::EditNumberArrows);
      // Works in stored units, where the step is kept. In a percent field with step 0.01, three
      // clicks take 0.5 to 0.53. The range is applied once to the total, not after each click.
      n->number = host::fieldValue(*n, n->number + a.number * n->step);
      numberChanged();
      return "";
    case DialogAction::Kind::Choose: {
      if (n->kind != GadgetKind::ComboBox) return wrongKind(GadgetKind::ComboBox);
      bool offered = false;
      // Entries are compared with the unrounded number, so 1.5 matches none of them.
      for (const auto& e : n->entries) offered = offered || e.first == a.number;
      if (!offered) return "choice " + std::to_string(a.id) + " offers no entry " + std::to_string(LLONG(a.number));
      n->number = a.number;
      command(a.id, GeData(LONG(n->number)));
      return "";
    }
    case DialogAction::Kind::Check:
      if (n->kind != GadgetKind::Checkbox) return wrongKind(GadgetKind::Checkbox);
      n->on = a.on;
      command(a.id, GeData(Bool(n->on)));
      return "";
    case DialogAction::Kind::Color:
      if (n->kind != GadgetKind::ColorField) return wrongKind(GadgetKind::ColorField);
      n->color = LVector(host::clamp01(a.color.x), host::clamp01(a.color.y), host::clamp01(a.color.z));
      // Brightness is limited by the maximum from SetColorField, while the colour parts are held
      // to 0 to 1.
      n->brightness = std::isnan(a.brightness) ? 0 : std::min(std::max<LReal>(a.brightness, 0), n->maxBrightness);
      command(a.id, GeData(n->color));
      return "";
    case DialogAction::Kind::Press:
      if (n->kind != GadgetKind::Button) return wrongKind(GadgetKind::Button);
      command(a.id, GeData());
      return "";
    default: return "not an action on a gadget";
  }
}

// Plays one action in the open modal dialog; "" when played, else why it was refused.
std::string play(GeModalDialog& dlg, host::DialogState& st, const DialogAction& a, DialogRun& run, bool& ended) {
  auto command = [&](LONG id, const GeData& value) {
    run.commands.push_back(id);
    dlg.Command(id, host::actionMessage(id, value));
  };
  switch (a.kind) {
    case DialogAction::Kind::Ok:
      if (!host::hasButton(st.root, DLG_OK)) return "the dialog has no OK button";
      // Command comes before AskClose, so a handler can take over values or do its checks before
      // the dialog decides whether it may close.
      command(IDC_OK, GeData());
      ++run.askCloseCalls;
      // When AskClose returns true the dialog stays open, yet the action counts as played and the
      // script goes on with the next one.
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
    // The close box needs no button and ends the dialog without calling Command or AskClose.
    case DialogAction::Kind::Close:
      run.ending = DialogRun::Ending::CloseBox;
      ended = true;
      return "";
    default:
      return playGadget(dlg, st, a, [&](LONG id) { run.commands.push_back(id); });
  }
}

}  // namespace

Bool GeModalDialog::Open(LONG xpos, LONG ypos, LONG defaultw, LONG defaulth, LONG flags) {
  std::vector<DialogAction> actions;
  // Taken out before any callback runs, so a dialog opened from inside a callback doesn't play
  // this script, and a failed layout doesn't leave it for the next opening.
  actions.swap(host::pendingActions());
  DialogRun run;
  run.xpos = xpos;
  run.ypos = ypos;
  run.width = defaultw;
  run.height = defaulth;
  run.flags = flags;

  // Must come before CreateLayout, or a second opening would add its gadgets to those of the
  // first. The new state is kept after Open returns, so the final values can still be read.
  host::DialogAccess::reset(*this);
  host::DialogState& st = host::DialogAccess::state(*this);
  // A failed layout is still logged as a run, with the whole script unplayed. InitValues and
  // DestroyWindow are not called in that case.
  if (!CreateLayout()) {
    run.ending = DialogRun::Ending::LayoutFailed;
    run.unplayed = actions.size();
    host::runs().push_back(std::move(run));
    return false;
  }
  if (!st.building.empty()) {
    st.layoutErrors.push_back(std::to_string(st.building.size()) + " group(s) left open");
    // Drops the pointers to open groups so later nodes would go to the root; the groups and their
    // gadgets stay in the tree.
    st.building.clear();
  }
  InitValues();

  bool ended = false;
  size_t i = 0;
  // i also advances past the action that ends the dialog, so afterwards it is the number of
  // actions tried. If the third of five ends it, i is 3 and two are unplayed. A refused action is
  // noted, counted from 1, and doesn't stop the loop.
  for (; i < actions.size() && !ended; ++i) {
    std::string why = play(*this, st, actions[i], run, ended);
    if (!why.empty()) run.refused.push_back("action " + std::to_string(i + 1) + " (" + host::describe(actions[i]) + "): " + why);
  }
  run.unplayed = actions.size() - i;
  // A script that runs out must still end the modal dialog. Cancel is chosen when there is such a
  // button, else the close box; both end the run without asking AskClose.
  if (!ended) {
    run.implicitEnd = true;
    DialogAction last = host::hasButton(st.root, DLG_CANCEL) ? DialogAction::cancel() : DialogAction::close();
    play(*this, st, last, run, ended);
  }
  DestroyWindow();
  // Read before the run is moved into the log, since a moved-from object shouldn't be relied on.
  const bool ok = run.ending == DialogRun::Ending::Ok;
  host::runs().push_back(std::move(run));
  return ok;
}

// Plays one gadget action outside a modal run. No callback is passed, so the Command call isn't
// logged in a DialogRun, and OK, Cancel and close are refused as not being gadget actions.
std::string host::actNow(GeDialog& dlg, const DialogAction& a) {
  host::DialogState* st = dlg.HostState();
  if (!st) return "the dialog has no layout";
  std::string why;
  host::asAction([&] { why = playGadget(dlg, *st, a, nullptr); });
  return why;
}
