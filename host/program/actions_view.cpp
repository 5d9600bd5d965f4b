// Script actions for the editor view: its camera and size, the mouse over it (moves, clicks and
// drags, which the active tool answers through its cursor and input callbacks), and the calls
// of its drawing passes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host_input.h"
#include "host_tool.h"
#include "host_view.h"
#include "script.h"

namespace {

using script::Args;
using script::Context;
using script::Error;

// uvMapHover compares the active tool's ID with this before it reads a string number as a hover
// id.
const LONG kUVMapTool = 1019890;
// A view position or a drag step lies within this many pixels.
const double kFarthest = 1e7;

// Six significant digits for messages: 0.1234567 gives 0.123457 and 1234567 gives 1.23457e+06.
std::string num(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The limit itself passes. Args::number has already refused NaN and infinities, so comparing the
// magnitude is enough.
double pixels(const Args& a, size_t i) {
  const double v = a.number(i);
  if (std::fabs(v) > kFarthest) throw Error("'" + a.word(i) + "' is beyond any view (at most 1e7 pixels)");
  return v;
}

// The range is checked before the cast, so where long has 64 bits a larger number is refused
// rather than cut down to some other channel.
LONG channelWord(const Args& a, size_t i) {
  const long v = a.integer(i);
  if (v < 0 || v > 2147483647L) throw Error("an input channel is a number from 0");
  return LONG(v);
}

// ---- The camera and the size -----------------------------------------------------------------

void setCamera(Context&, const Args& a) {
  a.expectAtMost(8);
  // All changes go into this copy, which is stored only after every word has been accepted. A
  // script line with a bad lens thus leaves the view's camera as it was.
  host::Camera cam = host::activeView().camera;
  const double deg = 3.14159265358979323846 / 180;
  const LVector pos(a.number(0), a.number(1), a.number(2));
  // The words are degrees and HPBToMatrix gets radians: 90 * deg is about 1.5708.
  const LMatrix turn = HPBToMatrix(LVector(a.number(3) * deg, a.number(4) * deg, a.number(5) * deg));
  // Only the three axes of the rotation are used; the offset is the position given in the words.
  cam.frame = LMatrix(pos, turn.v1, turn.v2, turn.v3);
  if (a.size() > 6) {
    // Seven words name a lens without its value. This test comes before number(7) so that the
    // message says what is missing, not just that a word is.
    if (a.size() < 8) throw script::ArgsError("missing word 8: the field of view or the zoom");
    const double value = a.number(7);
    if (a.word(6) == "perspective") {
      // Both ends are excluded: 0 and 180 are refused, 179.9 is accepted.
      if (!(value > 0 && value < 180)) throw Error("a field of view lies between 0 and 180 degrees");
      // The lens not chosen keeps its old value, so the zoom survives a change to perspective, and
      // the field of view a change to orthographic.
      cam.perspective = true;
      cam.fovDegrees = value;
    } else if (a.word(6) == "orthographic") {
      if (!(value > 0)) throw Error("an orthographic zoom is more than 0 pixels per unit");
      cam.perspective = false;
      cam.zoom = value;
    } else {
      throw script::ArgsError("'" + a.word(6) + "' is not perspective or orthographic");
    }
  }
  host::activeView().camera = cam;
  // The strings built in this call live until printf returns, so their c_str() pointers stay
  // valid. Moving one into a variable declared as const char* beforehand would leave it dangling.
  std::printf("view camera at (%s, %s, %s), %s\n", num(pos.x).c_str(), num(pos.y).c_str(), num(pos.z).c_str(),
              cam.perspective ? ("perspective " + num(cam.fovDegrees) + " degrees").c_str()
                              : ("orthographic " + num(cam.zoom) + " pixels per unit").c_str());
}

void setSize(Context&, const Args& a) {
  a.expectAtMost(2);
  const long w = a.integer(0), h = a.integer(1);
  // Both sides are checked before either is stored, so a refused size changes nothing. 16384
  // itself is accepted.
  if (w < 1 || h < 1 || w > 16384 || h > 16384) throw Error("a view is 1 to 16384 pixels wide and high");
  host::activeView().width = LONG(w);
  host::activeView().height = LONG(h);
  std::printf("view size %ld x %ld\n", w, h);
}

void printView(Context&, const Args& a) {
  a.expectAtMost(0);
  const host::View& v = host::activeView();
  const LMatrix& f = v.camera.frame;
  // Position and axes are printed with num, so they carry six significant digits and not the full
  // stored values.
  auto vec = [](const LVector& p) { return "(" + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + ")"; };
  std::printf("view %d x %d, camera at %s, right %s, up %s, looking %s, %s\n", int(v.width), int(v.height),
              vec(f.off).c_str(), vec(f.v1).c_str(), vec(f.v2).c_str(), vec(f.v3).c_str(),
              v.camera.perspective ? ("perspective " + num(v.camera.fovDegrees) + " degrees").c_str()
                                   : ("orthographic " + num(v.camera.zoom) + " pixels per unit").c_str());
}

// ---- Drawing passes --------------------------------------------------------------------------

const host::DrawOp kOps[] = {host::DrawOp::Pen,    host::DrawOp::Line2D, host::DrawOp::Point2D,
                             host::DrawOp::Circle2D, host::DrawOp::Handle2D, host::DrawOp::Matrix,
                             host::DrawOp::Line3D, host::DrawOp::Circle3D, host::DrawOp::Polygon,
                             host::DrawOp::Transparency};


// The numbers that describe a call: a pen's colour; 2D positions in view pixels (a circle with
// its radius, a handle with its type); 3D points in world space; a transparency's value.
std::vector<double> numbersOf(const host::DrawCall& c) {
  // The order of these numbers is a contract: callText prints them in it and expectCall compares a
  // script's words with them one by one. Changing it changes what existing scripts must say.
  std::vector<double> n;
  // A flat point adds x and y, another one x, y and z. A Line2D call with a count of 2 thus gives
  // four numbers: x and y of the first end, then of the second.
  auto add = [&](const LVector& p, bool flat) {
    n.push_back(p.x);
    n.push_back(p.y);
    if (!flat) n.push_back(p.z);
  };
  switch (c.op) {
    case host::DrawOp::Pen: add(c.colors[0], false); break;
    case host::DrawOp::Line2D:
    case host::DrawOp::Point2D:
      for (int i = 0; i < c.count; ++i) add(c.p[i], true);
      break;
    case host::DrawOp::Circle2D: add(c.p[0], true); n.push_back(c.radius); break;
    case host::DrawOp::Handle2D: add(c.p[0], true); n.push_back(c.value); break;
    // A matrix call has no numbers, so an expectation that lists any for it fails on the count
    // alone.
    case host::DrawOp::Matrix: break;
    case host::DrawOp::Line3D:
    case host::DrawOp::Circle3D:
    case host::DrawOp::Polygon:
      // The 3D kinds read world and not p, which holds the positions that the 2D kinds report.
      for (int i = 0; i < c.count; ++i) add(c.world[i], false);
      break;
    case host::DrawOp::Transparency: n.push_back(c.value); break;
  }
  return n;
}

// expectCall cuts the two leading blanks and the index off this text by their length, so a change
// to the start of the line must be made there too.
std::string callText(size_t index, const host::DrawCall& c) {
  std::string s = "  " + std::to_string(index) + " " + host::drawOpName(c.op);
  for (double v : numbersOf(c)) s += " " + num(v);
  // A pen call already has its colour among its numbers. The other kinds show the pen recorded
  // with the call.
  if (c.op != host::DrawOp::Pen)
    s += "   (pen " + num(c.pen.x) + " " + num(c.pen.y) + " " + num(c.pen.z) + ")";
  return s;
}

// Goes through the log once per kind, so the kinds appear in the order of kOps and not in the
// order they were drawn. Kinds without a call are left out, and an empty log reads "nothing".
std::string countsText() {
  std::string s;
  for (host::DrawOp op : kOps) {
    size_t n = 0;
    for (const host::DrawCall& c : host::activeView().log()) n += c.op == op;
    if (n) s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + host::drawOpName(op);
  }
  return s.empty() ? "nothing" : s;
}

void printCalls(Context&, const Args& a) {
  a.expectAtMost(2);
  const auto& log = host::activeView().log();
  // On an empty log, size() - 1 would wrap round to a huge index, hence the separate 0; the loop
  // below then prints nothing.
  size_t from = 0, to = log.empty() ? 0 : log.size() - 1;
  // Negative words count as 0, as the cast to size_t would turn them into huge indices.
  if (a.size() > 0) from = size_t(std::max(0L, a.integer(0)));
  if (a.size() > 1) to = size_t(std::max(0L, a.integer(1)));
  std::printf("the last drawing pass made %zu calls (%s)\n", log.size(), countsText().c_str());
  // TO is included, and indices past the end are ignored: with 4 calls, "2 9" prints calls 2 and
  // 3. A FROM beyond TO prints none.
  for (size_t i = from; i <= to && i < log.size(); ++i) std::printf("%s\n", callText(i, log[i]).c_str());
}

void expectCount(Context&, const Args& a) {
  a.expectAtMost(2);
  bool all = false;
  // For "all" the returned kind is a mere placeholder; the loop below looks at the flag first and
  // then ignores the kind.
  const host::DrawOp op = script::drawOpWord(a.word(0), &all);
  const long want = a.integer(1);
  long got = 0;
  for (const host::DrawCall& c : host::activeView().log()) got += all || c.op == op;
  if (got != want)
    throw Error("expected " + std::to_string(want) + " " + a.word(0) + " calls in the last drawing pass, it made " +
                std::to_string(got) + " (" + countsText() + ")");
}

void expectCall(Context&, const Args& a) {
  const auto& log = host::activeView().log();
  const long index = a.integer(0);
  const host::DrawOp op = script::drawOpWord(a.word(1));
  // The negative case is tested first because size_t(index) would make it a large positive number.
  // Past this point the index is valid for the log.
  if (index < 0 || size_t(index) >= log.size())
    throw Error("the last drawing pass made " + std::to_string(log.size()) + " calls: there is no call " +
                a.word(0));
  const host::DrawCall& c = log[size_t(index)];
  const std::vector<double> got = numbersOf(c);
  // With two words only the kind is compared. Otherwise the script must give every number of the
  // call, since a shorter or longer list fails. word(1) has already thrown if there were fewer
  // than two words, so size() - 2 can't wrap.
  bool ok = c.op == op && (a.size() == 2 || a.size() - 2 == got.size());
  // The loop runs only while ok holds, and so only when both lists have the same length; that
  // keeps got[i - 2] in range.
  for (size_t i = 2; ok && i < a.size(); ++i) {
    const double want = a.number(i);
    // The tolerance is relative above 1 and absolute below: 2e-4 for a wanted 200, 1e-6 for a
    // wanted 0.5.
    ok = std::fabs(got[i - 2] - want) <= 1e-6 * std::max(1.0, std::fabs(want));
  }
  // For index 3 the cut is 1 + 1 + 1 = 3 characters: the two blanks and the digit go, and the
  // blank before the kind's name stays to follow "found".
  if (!ok) throw Error("expected call " + a.word(0) + " to be " + a.word(1) + " with the given numbers, found" +
                       callText(size_t(index), c).substr(1 + a.word(0).size() + 1));
}

// ---- The mouse ---------------------------------------------------------------------------------

// The last cursor answer, for the expectations.
host::CursorAnswer& lastCursor() {
  static host::CursorAnswer a;
  return a;
}

// The UV map tool's hover id from the string its bubble help was loaded from (its strings 20000
// to 20024 follow the hover ids in order).
bool uvMapHover(LONG string, LONG& hover) {
  // The tool is the one active now, not the one that gave the answer, so a hover expectation must
  // run before another tool is activated. On false, hover is left untouched.
  if (host::activeToolId() != kUVMapTool || string < 20000 || string > 20024) return false;
  const LONG k = string - 20000;
  // The ids come in groups: 20000 gives -1, 20001 to 20009 give 0 to 8, 20010 to 20013 give 100 to
  // 103, 20014 to 20019 give 200 to 205, 20020 to 20022 give 300 to 302, and 20023 and 20024 give
  // 400 and 401.
  hover = k == 0 ? -1 : k <= 9 ? k - 1 : k <= 13 ? 100 + k - 10 : k <= 19 ? 200 + k - 14 : k <= 22 ? 300 + k - 20 : 400 + k - 23;
  return true;
}

std::string cursorText(const host::CursorAnswer& c) {
  // These two cases come first because the other fields describe an answer only when a tool has
  // handled the position.
  if (!c.tool) return "no tool is active";
  if (!c.handled) return "the tool does not handle this position";
  std::string s = c.hasCursor ? "cursor " + std::to_string(c.cursor) + " (" + host::cursorName(c.cursor) + ")"
                              : "no cursor";
  LONG hover = 0;
  if (uvMapHover(c.bubbleString, hover)) s += ", hover " + std::to_string(hover);
  if (c.hasBubble) s += ", bubble help " + std::to_string(c.bubbleString) + " " + quoted(c.bubble);
  if (c.redraws) s += ", redrawn";
  return s;
}

void needTool() {
  if (!host::activeTool()) throw Error("no tool is active; activate one first ('uvmap activate')");
}

void mouseAction(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  // Checked before the words are read, so without a tool that is the error shown, even if the
  // coordinates are bad too. Clicks and drags read their words first and meet this check in press.
  needTool();
  const double x = pixels(a, 0), y = pixels(a, 1);
  lastCursor() = host::moveMouse(ctx.doc, x, y);
  std::printf("mouse at (%s, %s): %s\n", num(x).c_str(), num(y).c_str(), cursorText(lastCursor()).c_str());
}

void press(Context& ctx, double x, double y, LONG channel, std::vector<host::DragStep> steps, bool escape) {
  needTool();
  // Counted before the press, as the summary reports the difference: 4 steps before and 5 after
  // print as 1 added.
  const size_t undoBefore = host::undoSteps(ctx.doc).size();
  // The steps are moved away here; the later text takes its count from the answer.
  const host::PressAnswer p = host::pressMouse(ctx.doc, x, y, channel, std::move(steps), escape);
  // Stored so that the hover and cursor expectations also work after a click or a drag.
  lastCursor() = p.cursor;
  std::printf("mouse at (%s, %s): %s\n", num(x).c_str(), num(y).c_str(), cursorText(p.cursor).c_str());
  std::string drag;
  // Whether a drag took place is for the answer to say. If none started, the summary mentions no
  // drag, even when the script gave steps.
  if (p.drag.started) {
    char button[16];
    std::snprintf(button, sizeof button, "0x%X", unsigned(p.drag.button));
    drag = std::string(", dragged with button ") + button + ": " + std::to_string(p.drag.stepsDelivered) +
           " step(s)" + (p.drag.escaped ? ", ended with escape" : "");
  }
  std::printf("pressed channel %d: the tool answered %s%s; %zu redraw(s), %zu undo step(s) added\n", int(channel),
              p.result ? "true" : "false", drag.c_str(), p.redraws, host::undoSteps(ctx.doc).size() - undoBefore);
}

void clickAction(Context& ctx, const Args& a) {
  a.expectAtMost(3);
  // Without a third word the click uses channel 1. The empty step list is what makes it a click.
  press(ctx, pixels(a, 0), pixels(a, 1), a.size() > 2 ? channelWord(a, 2) : 1, {}, false);
}

void dragAction(Context& ctx, const Args& a) {
  // Only the last word can be "escape". It is taken off the count, so that the checks below see
  // just the position, the channel and the steps.
  const bool escape = a.size() > 0 && a.words().back() == "escape";
  const size_t words = a.size() - (escape ? 1 : 0);
  // This has to come before the parity check: with fewer than 3 words, words - 3 would wrap round.
  if (words < 5) throw script::ArgsError("a drag needs a position, a channel and at least one step DX DY");
  // Seven words leave four after the channel, which make two steps; six leave three and are
  // refused.
  if ((words - 3) % 2) throw script::ArgsError("a step needs both DX and DY");
  std::vector<host::DragStep> steps;
  for (size_t i = 3; i < words; i += 2) steps.push_back(host::DragStep{pixels(a, i), pixels(a, i + 1)});
  press(ctx, pixels(a, 0), pixels(a, 1), channelWord(a, 2), std::move(steps), escape);
}

void expectHover(Context&, const Args& a) {
  a.expectAtMost(1);
  const long want = a.integer(0);
  LONG hover = 0;
  // Fails as well when the last answer had a bubble string outside the UV map tool's range.
  if (!uvMapHover(lastCursor().bubbleString, hover))
    throw Error("the last mouse position showed no bubble help of the UV map tool (" + cursorText(lastCursor()) + ")");
  if (hover != want) throw Error("expected hover " + a.word(0) + ", found " + cursorText(lastCursor()));
}

void expectCursor(Context&, const Args& a) {
  a.expectAtMost(1);
  const std::string& w = a.word(0);
  // A word that is none of the three names must be a cursor number; anything else fails in
  // integer() with the usage text.
  long want = 0;
  if (w == "normal") want = MOUSE_NORMAL;
  else if (w == "forbidden") want = MOUSE_FORBIDDEN;
  else if (w == "pointing-hand") want = MOUSE_POINT_HAND;
  else want = a.integer(0);
  const host::CursorAnswer& c = lastCursor();
  // The number counts only if the tool handled the position and set a cursor; otherwise an unset
  // field could match by chance.
  if (!c.handled || !c.hasCursor || c.cursor != want)
    throw Error("expected cursor " + w + ", found " + cursorText(c));
}

}  // namespace

// A kind of call by name; `all` (when allowed) gives true in *all.
host::DrawOp script::drawOpWord(const std::string& w, bool* all) {
  // A caller that passes no flag, such as expectCall, doesn't allow "all": the word is then looked
  // up as a kind and refused like any unknown name. *all is written only when it is true, so
  // callers start it at false.
  if (all && w == "all") {
    *all = true;
    return host::DrawOp::Pen;
  }
  std::vector<std::string> names;
  for (host::DrawOp op : kOps) {
    if (w == host::drawOpName(op)) return op;
    names.push_back(host::drawOpName(op));
  }
  std::string near = script::closest(w, names);
  throw Error("no drawing call is named " + quoted(w) + (near.empty() ? "" : "; closest: " + near));
}

TESSARY_SCRIPT_ACTION("view camera", "view camera X Y Z H P B [perspective FOV|orthographic ZOOM]",
                      "Places the view's camera at (X, Y, Z), turned by heading, pitch and bank in degrees, with a "
                      "perspective lens of FOV degrees or an orthographic one of ZOOM pixels per unit.",
                      setCamera);
TESSARY_SCRIPT_ACTION("view size", "view size WIDTH HEIGHT", "Sets the view's size in pixels.", setSize);
TESSARY_SCRIPT_ACTION("print view", "print view", "Prints the view's size and camera.", printView);
TESSARY_SCRIPT_ACTION("print draw-calls", "print draw-calls [FROM [TO]]",
                      "Prints the calls of the last drawing pass (or those from FROM to TO) with their numbers and "
                      "pens.",
                      printCalls);
// All expectations share the first word "expect", by which unknownAction groups them when the
// second word is mistyped.
TESSARY_SCRIPT_ACTION("expect draw-count", "expect draw-count KIND|all COUNT",
                      "Fails unless the last drawing pass made COUNT calls of that kind (or in all).", expectCount);
TESSARY_SCRIPT_ACTION("expect draw-call", "expect draw-call INDEX KIND [NUMBER...]",
                      "Fails unless call INDEX of the last drawing pass is of that kind, with those numbers.",
                      expectCall);
// A name of one word is tried second: for "mouse 10 20", runText looks for "mouse 10" before it
// settles on "mouse".
TESSARY_SCRIPT_ACTION("mouse", "mouse X Y",
                      "Moves the mouse to a view position; the active tool shows its cursor and bubble help.",
                      mouseAction);
TESSARY_SCRIPT_ACTION("click", "click X Y [CHANNEL]",
                      "Moves the mouse to a view position and clicks there with an input channel (1 left, 2 right).",
                      clickAction);
TESSARY_SCRIPT_ACTION("drag", "drag X Y CHANNEL DX DY [DX DY]... [escape]",
                      "Presses at a view position and drags by the steps, optionally ending with escape.", dragAction);
TESSARY_SCRIPT_ACTION("expect hover", "expect hover ID",
                      "Fails unless the UV map tool's bubble help at the last mouse position was that of hover ID.",
                      expectHover);
TESSARY_SCRIPT_ACTION("expect cursor", "expect cursor normal|forbidden|pointing-hand|NUMBER",
                      "Fails unless the last mouse position showed that cursor.", expectCursor);
