// Script actions for the UV map tool: activating it, changing its settings, pressing its
// panel's apply and fit buttons, and showing what it resolved.
//
// The host reaches a tool only through its callbacks: GetState and InitTool when it activates
// it, the settings container it keeps for it, and the settings panel the tool allocates, whose
// buttons the user presses (the panel the host shows, as 'panel open' opens it).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host_dialog.h"
#include "host_panel.h"
#include "host_tool.h"
#include "script.h"

namespace {

using script::Args;
using script::Context;
using script::Error;

const LONG kToolId = 1019890;
const LONG kUVWObjectLink = 12000;

enum class Kind { Link, Vector, Long, Real, Bool, Button };

struct Setting {
  LONG id;
  const char* symbol;
  Kind kind;
};

const Setting kSettings[] = {
    {12000, "UVMAPTOOL_UVWOBJECT", Kind::Link},     {12001, "UVMAPTOOL_POSITION", Kind::Vector},
    {12004, "UVMAPTOOL_SIZE", Kind::Vector},        {12007, "UVMAPTOOL_ROTATION", Kind::Vector},
    {12010, "UVMAPTOOL_RESET", Kind::Button},       {12011, "UVMAPTOOL_PROJECTION", Kind::Long},
    {12012, "UVMAPTOOL_AXIS", Kind::Long},          {12013, "UVMAPTOOL_LAYOUT", Kind::Long},
    {12014, "UVMAPTOOL_PARAM1", Kind::Real},        {12015, "UVMAPTOOL_PARAM2", Kind::Real},
    {12016, "UVMAPTOOL_PARAM3", Kind::Real},        {12017, "UVMAPTOOL_REGION", Kind::Long},
    {12018, "UVMAPTOOL_BORDER", Kind::Real},        {12019, "UVMAPTOOL_ORIENTATION", Kind::Long},
    {12020, "UVMAPTOOL_REALTIME", Kind::Bool},      {12021, "UVMAPTOOL_SELECTED", Kind::Bool},
    {12022, "UVMAPTOOL_FIT_ALIGNED", Kind::Button}, {12023, "UVMAPTOOL_LIVE_DIALOG", Kind::Bool},
    {12024, "UVMAPTOOL_SHOW_MENU", Kind::Bool},     {12025, "UVMAPTOOL_TILES_U", Kind::Long},
    {12026, "UVMAPTOOL_TILES_V", Kind::Long},       {12027, "UVMAPTOOL_TILE", Kind::Long},
    {12028, "UVMAPTOOL_RECT_U", Kind::Real},        {12029, "UVMAPTOOL_RECT_V", Kind::Real},
    {12030, "UVMAPTOOL_RECT_WIDTH", Kind::Real},    {12031, "UVMAPTOOL_RECT_HEIGHT", Kind::Real},
    {12032, "UVMAPTOOL_APPLY", Kind::Button},       {12033, "UVMAPTOOL_REFRESH", Kind::Button},
    {12034, "UVMAPTOOL_FIT", Kind::Button},
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }
std::string nameOf(const BaseList2D* node) { return node ? quoted(node->GetName().str()) : "nothing"; }

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

const Setting& findSetting(const std::string& word) {
  std::vector<std::string> symbols;
  for (const Setting& s : kSettings) {
    if (word == s.symbol || word == std::to_string(s.id)) return s;
    symbols.push_back(s.symbol);
  }
  std::string near = script::closest(word, symbols);
  throw Error("the UV map tool has no setting " + quoted(word) + (near.empty() ? "" : "; closest: " + near));
}

// What the tool resolved, as the host saw it after the last action here that ran the tool's
// callbacks: its activation, and every press of apply or fit, which re-validate the target. The
// tool leaves its target as the document's active object (in UVW object mode it activates the
// UVW object's source) and the UVW object in link 12000; after a press, the panel redraws the
// views exactly when the tool still has a target. The panel's own actions ('panel ...') also
// run the callbacks but do not refresh this record, so it is reported as of the last of these.
struct Resolution {
  bool activated = false;
  bool resolved = false;
  uint64_t target = 0;     // serial of the object projected
  uint64_t uvwObject = 0;  // serial of the UVW object written, 0 in tag mode
};
Resolution& lastResolution() {
  static Resolution r;
  return r;
}
const char* const kAsOf = "as of the last 'uvmap activate', 'uvmap apply' or 'uvmap fit'";

BaseContainer& settings() {
  if (!lastResolution().activated || host::activeToolId() != kToolId)
    throw Error("the UV map tool is not active; 'uvmap activate' first");
  BaseContainer* bc = host::toolSettings(kToolId);
  if (!bc) throw Error("the UV map tool is not registered");
  return *bc;
}

std::string valueText(const BaseContainer& bc, const Setting& s, BaseDocument* doc) {
  if (!bc.GetDataPointer(s.id)) return "(absent)";
  switch (s.kind) {
    case Kind::Link: return nameOf(bc.GetLink(s.id, doc));
    case Kind::Vector: {
      const Vector v = bc.GetVector(s.id);
      return "(" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ")";
    }
    case Kind::Long: return std::to_string(bc.GetLong(s.id));
    case Kind::Real: return num(bc.GetReal(s.id));
    case Kind::Bool: return bc.GetBool(s.id) ? "on" : "off";
    case Kind::Button: break;
  }
  return "";
}

BaseObject* objectWithSerial(Context& ctx, uint64_t serial) {
  for (BaseObject* op : script::documentObjects(ctx))
    if (op->GetSerial() == serial) return op;
  return nullptr;
}

// Takes the resolution from what the tool left after its callbacks ran.
void recordResolution(Context& ctx, bool resolved) {
  Resolution& r = lastResolution();
  BaseObject* active = ctx.doc->GetActiveObject();
  r.resolved = resolved && active;
  r.target = r.resolved ? active->GetSerial() : 0;
  BaseContainer* bc = host::toolSettings(kToolId);
  BaseList2D* uvw = r.resolved && bc ? bc->GetLink(kUVWObjectLink, ctx.doc) : nullptr;
  r.uvwObject = uvw ? uvw->GetSerial() : 0;
}

// The recorded mode; objects deleted since are named so.
std::string modeText(Context& ctx) {
  const Resolution& r = lastResolution();
  if (!r.resolved) return "unresolved";
  auto name = [&](uint64_t serial) {
    BaseObject* op = objectWithSerial(ctx, serial);
    return op ? nameOf(op) : std::string("a deleted object");
  };
  if (r.uvwObject) return "UVW object mode: projects " + name(r.target) + " into the points of " + name(r.uvwObject);
  return "tag mode on " + name(r.target);
}

void activateTool(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  // A panel shown for an earlier activation goes; the host builds a new one for this one.
  if (host::openedPanelTool() == kToolId) host::closePanel();
  host::ToolActivation r = host::activateTool(kToolId, ctx.doc);
  if (!r.found) throw Error("the UV map tool is not registered");
  Resolution& res = lastResolution();
  if (!r.enabled) {
    std::printf("the UV map tool is disabled for %s (it needs a polygon object with a UVW tag)\n",
                nameOf(ctx.doc->GetActiveObject()).c_str());
    return;
  }
  res.activated = true;
  recordResolution(ctx, r.result);
  std::printf("UV map tool active: %s\n", modeText(ctx).c_str());
}

void setValue(Context& ctx, const Args& a) {
  BaseContainer& bc = settings();
  const Setting& s = findSetting(a.word(0));
  switch (s.kind) {
    case Kind::Vector: a.expectAtMost(4); bc.SetVector(s.id, a.vector(1)); break;
    case Kind::Long: {
      a.expectAtMost(2);
      const long v = a.integer(1);
      if (v < -2147483647L - 1 || v > 2147483647L) throw Error("the value does not fit 32 bits");
      bc.SetLong(s.id, LONG(v));
      break;
    }
    case Kind::Real: a.expectAtMost(2); bc.SetReal(s.id, Real(a.number(1))); break;
    case Kind::Bool: a.expectAtMost(2); bc.SetBool(s.id, a.flag(1)); break;
    case Kind::Link: throw Error(std::string(s.symbol) + " is set by the tool itself");
    case Kind::Button: throw Error(std::string(s.symbol) + " is a button of the panel: 'uvmap apply' or 'uvmap fit'");
  }
  std::printf("UV map tool: %s = %s\n", s.symbol, valueText(bc, s, ctx.doc).c_str());
}

// Presses a button of the tool's settings panel as the user does: in the panel the host shows
// (shown now when it is not), as one host action.
void pressButton(Context& ctx, LONG button, const char* what) {
  settings();
  SubDialog* panel = host::openedPanelTool() == kToolId ? host::openedPanel() : nullptr;
  if (!panel) {
    std::string why;
    panel = host::openPanel(kToolId, why);
    if (!panel) throw Error("the UV map tool's settings panel can't be shown: " + why);
  }
  const uint64_t stepsBefore = host::undoStepsMade(ctx.doc);
  const size_t redrawsBefore = host::drawViewsCalls().size();
  const std::string refused = host::actNow(*panel, host::DialogAction::press(button));
  if (!refused.empty()) throw Error(std::string("can't press ") + what + ": " + refused);
  const size_t steps = size_t(host::undoStepsMade(ctx.doc) - stepsBefore);
  recordResolution(ctx, host::drawViewsCalls().size() > redrawsBefore);
  std::printf("UV map tool: pressed %s; %zu undo step(s) added; %s\n", what, steps, modeText(ctx).c_str());
}

void apply(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  pressButton(ctx, 12032, "apply");
}

void fit(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  bool aligned = false;
  if (a.size() == 1) {
    if (a.word(0) != "aligned") throw Error("'uvmap fit' takes only the word 'aligned'");
    aligned = true;
  }
  pressButton(ctx, aligned ? 12022 : 12034, aligned ? "fit aligned" : "fit");
}

void printTool(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  BaseContainer& bc = settings();
  std::printf("UV map tool (%s): %s\n", kAsOf, modeText(ctx).c_str());
  for (const Setting& s : kSettings)
    if (s.kind != Kind::Button) std::printf("  %5d %-22s %s\n", s.id, s.symbol, valueText(bc, s, ctx.doc).c_str());
}

void expectMode(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  const std::string& want = a.word(0);
  if (want != "tag" && want != "uvw-object" && want != "unresolved")
    throw Error("the mode is tag, uvw-object or unresolved, not " + quoted(want));
  const Resolution& r = lastResolution();
  settings();
  const std::string got = !r.resolved ? "unresolved" : r.uvwObject ? "uvw-object" : "tag";
  const std::string found = modeText(ctx) + " (" + kAsOf + ")";
  if (got != want) throw Error("expected the UV map tool in " + want + " mode, found " + found);
  if (a.size() > 1) {
    BaseObject* target = script::findObject(ctx, a.word(1));
    if (target->GetSerial() != r.target) throw Error("expected the target " + nameOf(target) + ", found " + found);
  }
}

void expectSetting(Context& ctx, const Args& a) {
  BaseContainer& bc = settings();
  const Setting& s = findSetting(a.word(0));
  const std::string got = valueText(bc, s, ctx.doc);
  auto near = [](double x, double want) { return std::fabs(x - want) <= 1e-6 * std::max(1.0, std::fabs(want)); };
  bool ok = false;
  switch (s.kind) {
    case Kind::Vector: {
      a.expectAtMost(4);
      const Vector want = a.vector(1), v = bc.GetVector(s.id);
      ok = bc.GetDataPointer(s.id) && near(v.x, want.x) && near(v.y, want.y) && near(v.z, want.z);
      break;
    }
    case Kind::Long: a.expectAtMost(2); ok = bc.GetDataPointer(s.id) && bc.GetLong(s.id) == a.integer(1); break;
    case Kind::Real: a.expectAtMost(2); ok = bc.GetDataPointer(s.id) && near(bc.GetReal(s.id), a.number(1)); break;
    case Kind::Bool: a.expectAtMost(2); ok = bc.GetDataPointer(s.id) && bc.GetBool(s.id) == a.flag(1); break;
    case Kind::Link: {
      a.expectAtMost(2);
      BaseList2D* want = a.word(1) == "none" ? nullptr : script::findObject(ctx, a.word(1));
      ok = bc.GetLink(s.id, ctx.doc) == want;
      break;
    }
    case Kind::Button: throw Error(std::string(s.symbol) + " is a button, not a setting");
  }
  if (!ok) throw Error(std::string("expected ") + s.symbol + " to hold the given value, found " + got);
}

}  // namespace

TESSARY_SCRIPT_ACTION("uvmap activate", "uvmap activate",
                      "Activates the UV map tool on the active object as the host's palette does and reports what "
                      "it resolved.",
                      activateTool);
TESSARY_SCRIPT_ACTION("uvmap set", "uvmap set SETTING VALUE...",
                      "Sets one of the UV map tool's settings (ID or UVMAPTOOL_ symbol) in its settings container.",
                      setValue);
TESSARY_SCRIPT_ACTION("uvmap apply", "uvmap apply", "Presses the apply button of the UV map tool's settings panel.",
                      apply);
TESSARY_SCRIPT_ACTION("uvmap fit", "uvmap fit [aligned]",
                      "Presses the fit (or fit aligned) button of the UV map tool's settings panel.", fit);
TESSARY_SCRIPT_ACTION("print uvmap", "print uvmap",
                      "Prints the UV map tool's mode and target (as of the last uvmap activate, apply or fit) and "
                      "its settings.",
                      printTool);
TESSARY_SCRIPT_ACTION("expect uvmap", "expect uvmap tag|uvw-object|unresolved [OBJECT]",
                      "Fails unless the UV map tool resolved in that mode (and on that target) at the last uvmap "
                      "activate, apply or fit.",
                      expectMode);
TESSARY_SCRIPT_ACTION("expect uvmap-setting", "expect uvmap-setting SETTING VALUE...",
                      "Fails unless the UV map tool's setting holds the value.", expectSetting);
