// Script actions for the UV Draw Menu command: answering its dialog in one line, and saving or
// checking what the picture viewer shows.
#include <cstdio>
#include <string>
#include <vector>

#include "host_canvas.h"
#include "host_dialog.h"
#include "host_viewer.h"
#include "script.h"

namespace {

using host::DialogAction;
using script::Args;
using script::Context;
using script::Error;

// Passed to host::runCommand, which reports through found whether such a command is registered.
const LONG kUVDrawMenu = 1019891;
// The dialog's gadgets; polygon selection tag k owns kSelColor + 2k and kSel + 2k.
enum {
  kWidth = 100,
  kHeight = 101,
  kFilled = 102,
  kRestColor = 110,
  kRest = 111,
  // The first selection tag, k = 0, has colour 200 and checkbox 201; the third, k = 2, has 204 and
  // 205.
  kSelColor = 200,
  kSel = 201
};

// Ties a script word to the id of the dialog button it presses; uvdraw looks the word up after its
// own keywords.
struct Button {
  const char* word;
  LONG id;
};
const Button kButtons[] = {{"all", 120},   {"none", 121},  {"with-material", 122}, {"without-material", 123},
                           {"black", 130}, {"palette", 131}};

// The object the command will draw, resolved as the command does.
BaseObject* targetObject(Context& ctx) {
  BaseTag* tag = ctx.doc->GetActiveTag();
  // An active UVW tag takes precedence: if it sits on object A while B is the active object, the
  // result is A. The result may be null, which selectionNumber checks.
  if (tag && tag->IsInstanceOf(Tuvw)) return tag->GetObject();
  return ctx.doc->GetActiveObject();
}

// The dialog's number of a polygon selection tag: its place among the object's selection tags.
LONG selectionNumber(Context& ctx, const std::string& spec) {
  BaseObject* op = targetObject(ctx);
  if (!op) throw Error("no active object: activate the object to draw first");
  BaseTag* tag = script::findTag(ctx, op, spec);
  if (!tag->IsInstanceOf(Tpolygonselection))
    throw Error("tag '" + tag->GetName().str() + "' is not a polygon selection tag");
  LONG k = 0;
  // Counts the selection tags ahead of the wanted one and skips other types in between, so the
  // third selection tag gives 2 wherever it stands in the full list.
  for (BaseTag* t = op->GetTag(Tpolygonselection); t && t != tag; t = t->GetNext())
    if (t->IsInstanceOf(Tpolygonselection)) ++k;
  return k;
}

// Lets the parser look ahead without consuming anything; a word that isn't a number, or the end of
// the line, simply means no colour follows.
bool isNumber(const Args& a, size_t i) {
  if (i >= a.size()) return false;
  try {
    a.number(i);
    return true;
  } catch (const Error&) {
    return false;
  }
}

// A checkbox answer with an optional colour after it: on|off [R G B].
void boxAndColour(const Args& a, size_t& i, LONG box, LONG colour, std::vector<DialogAction>& out) {
  // The index is shared with the caller and moves past what was read: one word for 'on', four for
  // 'on 1 0 0'. A first number commits to a full colour of three.
  out.push_back(DialogAction::check(box, a.flag(i++)));
  if (isNumber(a, i)) {
    Vector c = a.vector(i);
    i += 3;
    out.push_back(DialogAction::pick(colour, LVector(c)));
  }
}

// Works in two stages: the whole line is turned into dialog actions first, so a bad word fails
// before the command runs; then the command runs against those answers and the outcome is
// reported.
void uvdraw(Context& ctx, const Args& a) {
  std::vector<DialogAction> actions;
  bool ended = false;
  // The loop has no step of its own because answers differ in length. For 'size 512 256 ok', i
  // goes from 0 to 3 and then to 4.
  for (size_t i = 0; i < a.size();) {
    if (ended) throw Error("'" + a.word(i) + "' after the dialog's end");
    const std::string& w = a.word(i++);
    if (w == "size") {
      actions.push_back(DialogAction::type(kWidth, a.number(i)));
      actions.push_back(DialogAction::type(kHeight, a.number(i + 1)));
      i += 2;
    } else if (w == "filled") {
      actions.push_back(DialogAction::check(kFilled, a.flag(i++)));
    } else if (w == "rest") {
      boxAndColour(a, i, kRest, kRestColor, actions);
    } else if (w == "tag") {
      LONG k = selectionNumber(ctx, a.word(i++));
      boxAndColour(a, i, kSel + 2 * k, kSelColor + 2 * k, actions);
    } else if (w == "ok" || w == "cancel" || w == "close") {
      // These three words end the dialog, so any word after them is refused at the top of the
      // loop.
      actions.push_back(w == "ok" ? DialogAction::ok() : (w == "cancel" ? DialogAction::cancel() : DialogAction::close()));
      ended = true;
    } else {
      const Button* b = nullptr;
      for (const Button& c : kButtons)
        if (w == c.word) b = &c;
      if (!b)
        throw Error("unknown answer '" + w +
                    "' (size, filled, rest, tag, all, none, with-material, without-material, black, palette, ok, "
                    "cancel, close)");
      actions.push_back(DialogAction::press(b->id));
    }
  }
  // Checked before the command starts, so the dialog is not run with answers that never end it.
  if (!ended) throw Error("the answers must end with ok, cancel or close");

  // Both counts are taken before the run, so that a dialog or picture left from an earlier command
  // isn't reported as this one's.
  const size_t shownBefore = host::shownPictureCount();
  const size_t runsBefore = host::dialogRuns().size();
  // The answers must be queued before the command starts, since its dialog opens and ends within
  // runCommand.
  host::scriptDialog(actions);
  host::CommandResult r = host::runCommand(kUVDrawMenu, ctx.doc);
  // Clears the queue before any of the checks below can throw, so that unused answers don't reach
  // a later dialog.
  host::scriptDialog({});
  // Stored ahead of the checks, so the context holds this result even when the action then fails.
  ctx.lastCommand = r;
  ctx.ranCommand = true;
  if (!r.found) throw Error("the UV Draw Menu command is not registered");
  if (!r.enabled) {
    std::printf("uv draw: disabled, not executed\n");
    return;
  }
  // The command can run without opening a dialog; an unchanged count shows this and keeps back()
  // from returning an older run.
  if (host::dialogRuns().size() == runsBefore) {
    std::printf("uv draw: executed, returned %s, no dialog opened\n", r.result ? "true" : "false");
    return;
  }
  const host::DialogRun& run = host::dialogRuns().back();
  if (!run.refused.empty()) {
    std::string why;
    for (const std::string& s : run.refused) why += (why.empty() ? "" : "; ") + s;
    throw Error("the dialog refused: " + why);
  }
  std::string report = std::string("uv draw: dialog ended with ") + host::endingName(run.ending);
  // A dialog that ended with OK had one close request accepted, which is taken off. Three requests
  // ending in OK therefore report that it stayed open 2 times.
  const int refusedOk = run.askCloseCalls - (run.ending == host::DialogRun::Ending::Ok ? 1 : 0);
  if (refusedOk > 0) report += " (the dialog stayed open after OK " + std::to_string(refusedOk) + " time(s))";
  const host::Canvas* p = host::lastShownPicture();
  // A picture may still be there from before, so only a changed count makes it this command's
  // result.
  if (host::shownPictureCount() != shownBefore && p)
    report += "; shows " + std::to_string(p->width()) + "x" + std::to_string(p->height()) + " at " +
              std::to_string(p->bitsPerPixel()) + " bits";
  else
    report += "; nothing shown";
  std::printf("%s\n", report.c_str());
}

// Turns an empty viewer into a script error, so the three actions below needn't test for null.
const host::Canvas& shownPicture() {
  const host::Canvas* p = host::lastShownPicture();
  if (!p) throw Error("the picture viewer shows nothing");
  return *p;
}

void savePicture(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  const host::Canvas& p = shownPicture();
  // The PNG is written through the file that writeOutput hands to the callback; the path it
  // returns is the one reported.
  std::string path = script::writeOutput(ctx, a.word(0), [&](std::FILE* file) {
    std::string reason;
    if (!host::writePng(file, p, reason) && !reason.empty()) throw Error("cannot save the picture: " + reason);
  });
  std::printf("saved the shown picture (%dx%d) to %s\n", p.width(), p.height(), path.c_str());
}

void expectPicture(Context&, const Args& a) {
  a.expectAtMost(2);
  const host::Canvas& p = shownPicture();
  long w = a.integer(0), h = a.integer(1);
  if (p.width() != w || p.height() != h)
    throw Error("expected a " + std::to_string(w) + "x" + std::to_string(h) + " picture, the viewer shows " +
                std::to_string(p.width()) + "x" + std::to_string(p.height()));
}

void expectPixel(Context&, const Args& a) {
  a.expectAtMost(5);
  const host::Canvas& p = shownPicture();
  long x = a.integer(0), y = a.integer(1);
  if (x < 0 || y < 0 || x >= p.width() || y >= p.height())
    throw Error("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the " +
                std::to_string(p.width()) + "x" + std::to_string(p.height()) + " picture");
  host::Canvas::Pixel px = p.pixel(int(x), int(y));
  long r = a.integer(2), g = a.integer(3), b = a.integer(4);
  // All three channels must match exactly, as this check takes no tolerance.
  if (px.r != r || px.g != g || px.b != b)
    throw Error("expected pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") to be " + std::to_string(r) +
                " " + std::to_string(g) + " " + std::to_string(b) + ", it is " + std::to_string(px.r) + " " +
                std::to_string(px.g) + " " + std::to_string(px.b));
}

}  // namespace

TESSARY_SCRIPT_ACTION("uvdraw",
                      "uvdraw [size W H] [filled on|off] [rest on|off [R G B]] [tag TAG on|off [R G B]]... "
                      "[all|none|with-material|without-material|black|palette]... ok|cancel|close",
                      "Runs the UV Draw Menu command on the active object and answers its dialog in the order "
                      "given: the bitmap size, filling, the rest's and each polygon selection tag's checkbox and "
                      "colour (0..1), the quick buttons, then OK, Cancel or the close box.",
                      uvdraw);
TESSARY_SCRIPT_ACTION("save-picture", "save-picture FILE",
                      "Saves what the picture viewer shows as a PNG file.", savePicture);
TESSARY_SCRIPT_ACTION("expect picture", "expect picture WIDTH HEIGHT",
                      "Fails unless the picture viewer shows a picture of that size.", expectPicture);
TESSARY_SCRIPT_ACTION("expect pixel", "expect pixel X Y R G B",
                      "Fails unless the shown picture's pixel (X, Y) has that colour (0..255).", expectPixel);
