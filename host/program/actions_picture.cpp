// Script actions for the editor view: its camera, a drawing pass, what the pass drew, and
// pictures of the view saved as PNG.
#include <cstdio>
#include <string>

#include "host_picture.h"
#include "host_view.h"
#include "script.h"

// Mesa's off-screen renderer keeps a few allocations until the process ends; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa\nleak:libLLVM\nleak:libgallium\n"; }

namespace {

using script::Args;
using script::Context;
using script::Error;

// Keeps six significant digits, so 1234567 prints as 1.23457e+06. Only messages use this text; the
// checks compare the full doubles, so a failure can show two numbers that look alike.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
std::string vec(const LVector& v) { return "(" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ")"; }

// The last picture saved, for `expect view-pixel`.
host::Canvas& lastPicture() {
  // Stays empty until viewSave first assigns it and then lives on between script actions;
  // expectViewPixel takes a width of 0 to mean that nothing was saved.
  static host::Canvas picture;
  return picture;
}

// The pass must have run before this is called: the tool and tag results come from r, but the
// number of calls and the size are read from the active view.
void reportPass(const host::DrawPassResult& r) {
  const auto& log = host::activeView().log();
  std::string what = std::to_string(log.size()) + " calls";
  what += r.toolDrawn ? "; the tool answered " + std::to_string(r.toolResult) : "; no active tool";
  what += "; " + std::to_string(r.tagsDrawn) + " tag(s) drew";
  std::printf("view drawn (%dx%d): %s\n", int(host::activeView().width), int(host::activeView().height), what.c_str());
}

void viewDraw(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  reportPass(host::drawPass(ctx.doc));
}

long side(const Args& a, size_t i) {
  // Both ends of the range are accepted, and the check comes before viewSave narrows the value to
  // LONG.
  const long v = a.integer(i);
  if (v < 1 || v > host::kMaxPictureSide)
    throw Error("a picture side is 1 to " + std::to_string(host::kMaxPictureSide) + " pixels, not " + std::to_string(v));
  return v;
}

void viewSave(Context& ctx, const Args& a) {
  // A width without a height is refused: the count is either one word or three.
  if (a.size() != 1 && a.size() != 3) throw script::ArgsError("give a file and optionally a width and a height");
  const std::string& name = a.word(0);
  // The length test comes first because size() - 4 would wrap around for a shorter name. The
  // comparison is case-sensitive, so view.PNG is refused.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
    throw Error("a picture's file name must end in .png: '" + name + "'");
  const bool sized = a.size() == 3;
  const long width = sized ? side(a, 1) : 0, height = sized ? side(a, 2) : 0;
  // Asked before the view is resized or drawn, so a host without a renderer fails here with the
  // view's size and log unchanged.
  if (!host::pictureRendererAvailable()) throw Error("this host was built without a picture renderer (OSMesa)");
  host::View& view = host::activeView();
  // The size is stored in the active view and outlasts this action; a later 'view save' without a
  // size starts from it.
  if (sized) {
    view.width = LONG(width);
    view.height = LONG(height);
  }
  // Runs after the resize so that the pass works at the new size. It also renews the log that the
  // drawing expectations read, even if rendering then fails.
  reportPass(host::drawPass(ctx.doc, view));
  host::Canvas picture;
  std::string error;
  if (!host::renderPicture(view, ctx.doc, picture, error)) throw Error("cannot render the view: " + error);
  const std::string path = script::writeOutput(ctx, name, [&](std::FILE* file) {
    std::string reason;
    if (!host::writePng(file, picture, reason) && !reason.empty()) throw Error("cannot save the picture: " + reason);
  });
  // Reached only when neither the rendering nor the writing threw, so a failed save leaves the
  // earlier picture in place for 'expect view-pixel'.
  lastPicture() = picture;
  std::printf("saved the view (%dx%d) to %s\n", picture.width(), picture.height(), path.c_str());
}

void viewCamera(Context&, const Args& a) {
  // Words 0-2 are the eye, 3-5 the target and 6, if given, the field of view.
  if (a.size() != 6 && a.size() != 7) throw script::ArgsError("give the eye, the target and optionally the field of view");
  const LVector eye(a.vector(0)), target(a.vector(3));
  const double fov = a.size() == 7 ? a.number(6) : 60;
  // Written as a negated range test so that a NaN, for which both comparisons are false, is
  // refused too.
  if (!(fov > 0 && fov < 180)) throw Error("a field of view lies between 0 and 180 degrees, not " + num(fov));
  const LVector forward = (target - eye).GetNormalized();
  // Normalizing a zero difference yields the zero vector, which gives no direction to build the
  // axes from.
  if (forward == LVector()) throw Error("the eye and the target are the same point");
  // Up is +Y, unless the camera looks straight along it.
  LVector right = Cross(LVector(0, 1, 0), forward);
  // The length is the sine of the angle between the view direction and +Y, so it vanishes when
  // they are parallel. Crossing with +Z instead makes +Z the up direction: for forward (0, -1, 0),
  // right becomes (1, 0, 0) and up (0, 0, 1).
  if (right.GetLength() < 1e-9) right = Cross(LVector(0, 0, 1), forward);
  // The cross product is shorter than 1 unless the view is level; at 30 degrees from vertical its
  // length is 0.5.
  right = right.GetNormalized();
  host::Camera& cam = host::activeView().camera;
  // Position first, then the X, Y and Z axes. The operand order matters: forward (0, 0, 1) gives
  // right (1, 0, 0) and up (0, 1, 0), while swapped operands would mirror the view.
  cam.frame = LMatrix(eye, right, Cross(forward, right), forward);
  cam.perspective = true;
  cam.fovDegrees = fov;
  std::printf("camera at %s looking at %s, %s degrees\n", vec(eye).c_str(), vec(target).c_str(), num(fov).c_str());
}

// The INDEX-th call of kind KIND (words 0 and 1) and its corner (word 2), for the expectations.
struct CallCorner {
  const host::DrawCall* call;
  int corner;
};
// Throws on an unknown call or corner, so callers can use the result unchecked. The pointer leads
// into the active view's log and must be used before that log changes.
CallCorner callCorner(const Args& a) {
  const host::DrawOp op = script::drawOpWord(a.word(0));
  std::vector<const host::DrawCall*> calls;
  for (const host::DrawCall& c : host::activeView().log())
    if (c.op == op) calls.push_back(&c);
  const long index = a.integer(1);
  // The index counts calls of this kind alone: if the log holds a polygon, another kind and a
  // polygon, polygon 1 is the third entry. The sign is tested before the cast, which would turn -1
  // into a huge number.
  if (index < 0 || size_t(index) >= calls.size())
    throw Error("the drawing has no " + a.word(0) + " call " + std::to_string(index) + " (it holds " +
                std::to_string(calls.size()) + ")");
  const host::DrawCall& c = *calls[size_t(index)];
  const std::string& cw = a.word(2);
  int corner = -1;
  // A letter and a digit name the same corner: 'c' and '2' both give 2.
  for (int k = 0; k < 4; ++k)
    if (cw == std::string(1, char('a' + k)) || cw == std::to_string(k)) corner = k;
  if (corner < 0) throw Error("'" + cw + "' is not a corner (a, b, c, d or 0-3)");
  // A call may use fewer than four points; with a count of 2, corner 'c' is refused rather than
  // read from an unused slot.
  if (corner >= c.count)
    throw Error(a.word(0) + " call " + std::to_string(index) + " has " + std::to_string(c.count) + " point(s)");
  return {&c, corner};
}

// Words 3 to 5 against got, within the tolerance of word 6; what names the value in the message.
void expectTriple(const Args& a, const LVector& got, const std::string& what) {
  const LVector want(a.vector(3));
  const double tol = script::tolerance(a, 6);
  // Each component is compared by itself, so one that is out of tolerance fails the whole triple.
  if (!script::near(got.x, want.x, tol) || !script::near(got.y, want.y, tol) || !script::near(got.z, want.z, tol))
    throw Error("expected " + what + " of " + a.word(0) + " call " + a.word(1) + " to be " + vec(want) + ", found " +
                vec(got) + " (tolerance " + num(tol) + ")");
}

void expectDrawingPoint(Context&, const Args& a) {
  const CallCorner c = callCorner(a);
  expectTriple(a, c.call->world[c.corner], "point " + a.word(2));
}

void expectDrawingColor(Context&, const Args& a) {
  const CallCorner c = callCorner(a);
  // Only polygons are checked per corner. Other kinds compare the one pen colour, though the
  // corner word must still be valid for the call.
  expectTriple(a, c.call->op == host::DrawOp::Polygon ? c.call->colors[c.corner] : c.call->pen,
               "the colour of corner " + a.word(2));
}

void expectViewPixel(Context&, const Args& a) {
  const host::Canvas& p = lastPicture();
  if (p.width() == 0) throw Error("no picture of the view has been saved yet");
  const long x = a.integer(0), y = a.integer(1);
  // Coordinates start at 0, so a picture 640 wide ends at x = 639.
  if (x < 0 || y < 0 || x >= p.width() || y >= p.height())
    throw Error("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                std::to_string(p.width()) + "x" + std::to_string(p.height()) + " picture");
  const long want[3] = {a.integer(2), a.integer(3), a.integer(4)};
  long tol = 0;
  // Without a sixth word the match must be exact. Words beyond it are refused here.
  if (a.size() > 5) {
    a.expectAtMost(6);
    tol = a.integer(5);
    if (tol < 0) throw Error("a tolerance can't be negative");
  }
  const host::Canvas::Pixel px = p.pixel(int(x), int(y));
  const long got[3] = {px.r, px.g, px.b};
  for (int k = 0; k < 3; ++k)
    if (std::labs(got[k] - want[k]) > tol)
      throw Error("expected the view's pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") to be " +
                  std::to_string(want[0]) + " " + std::to_string(want[1]) + " " + std::to_string(want[2]) +
                  " within " + std::to_string(tol) + ", it is " + std::to_string(got[0]) + " " +
                  std::to_string(got[1]) + " " + std::to_string(got[2]));
}

}  // namespace

TESSARY_SCRIPT_ACTION("view look-at", "view look-at EX EY EZ TX TY TZ [FOV]",
                      "Places the view's perspective camera at the eye, looking at the target, +Y up, with a "
                      "horizontal field of view of FOV degrees (default 60).",
                      viewCamera);
TESSARY_SCRIPT_ACTION("view draw", "view draw",
                      "Runs a drawing pass of the view: every drawable tag's Draw, then the active tool's.", viewDraw);
TESSARY_SCRIPT_ACTION("view save", "view save FILE.png [W H]",
                      "Sets the view to W x H pixels (default: as it is), runs a drawing pass and saves a picture "
                      "of the view as PNG.",
                      viewSave);
TESSARY_SCRIPT_ACTION("expect drawing-point", "expect drawing-point KIND INDEX CORNER X Y Z [TOLERANCE]",
                      "Fails unless point CORNER of the INDEX-th call of that kind (from 0) of the last drawing "
                      "pass lies at X Y Z in world space.",
                      expectDrawingPoint);
TESSARY_SCRIPT_ACTION("expect drawing-color", "expect drawing-color KIND INDEX CORNER R G B [TOLERANCE]",
                      "Fails unless corner CORNER of the INDEX-th call of that kind (from 0) of the last drawing "
                      "pass has that colour (a polygon's corner colour, else the pen).",
                      expectDrawingColor);
TESSARY_SCRIPT_ACTION("expect view-pixel", "expect view-pixel X Y R G B [TOLERANCE]",
                      "Fails unless pixel (X, Y) of the last saved picture of the view has that colour (0..255), "
                      "each channel within TOLERANCE (default 0).",
                      expectViewPixel);
