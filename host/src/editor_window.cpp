// The editor view's window and its scripted drag loop, and the active tool's cursor and input
// callbacks as the host calls them when the mouse moves and a button goes down.
#include <utility>

#include "host.h"
#include "host_input.h"
#include "host_tool.h"
#include "host_view.h"

namespace host {

// Loads the script for the next drag and clears the old record. Nothing is delivered until start()
// runs, since next() refuses while started is false.
void Window::arm(std::vector<DragStep> steps, bool escape) {
  steps_ = std::move(steps);
  next_ = 0;
  escape_ = escape;
  record_ = DragRecord();
}

void Window::start(LONG button, double x, double y, LONG flags) {
  record_.started = true;
  record_.button = button;
  record_.startX = x_ = x;
  record_.startY = y_ = y;
  record_.flags = flags;
  next_ = 0;
}

bool Window::next(DragStep& step, BaseContainer* channels) {
  // Reset before the early return, because MouseDrag copies the deltas out even when no step is
  // left.
  step = DragStep();
  if (!record_.started || record_.ended || next_ >= steps_.size()) return false;
  step = steps_[next_++];
  ++record_.stepsDelivered;
  // Steps are relative but the channels carry the summed position: from x = 10, steps of 3 and 2
  // put 13 and then 15 in BFM_INPUT_X, while MouseDrag reports 3 and 2.
  x_ += step.dx;
  y_ += step.dy;
  if (channels) {
    channels->SetLong(BFM_INPUT_CHANNEL, record_.button == KEY_MRIGHT ? BFM_INPUT_MOUSERIGHT : BFM_INPUT_MOUSELEFT);
    channels->SetReal(BFM_INPUT_X, Real(x_));
    channels->SetReal(BFM_INPUT_Y, Real(y_));
  }
  return true;
}

bool Window::end() {
  // Worked out before ended is set below; in the other order an escape could never be reported.
  const bool escaped = record_.started && !record_.ended && escape_;
  record_.ended = true;
  record_.escaped = escaped;
  return escaped;
}

Window& activeWindow() {
  // One window for the whole process, so its record lasts until the next arm().
  static Window window;
  return window;
}

std::string cursorName(LONG cursor) {
  switch (cursor) {
    case MOUSE_NORMAL: return "normal";
    case MOUSE_FORBIDDEN: return "forbidden";
    case MOUSE_POINT_HAND: return "pointing hand";
    default: return "cursor " + std::to_string(cursor);
  }
}

namespace {

// Runs one tool callback as a host action and serves the redraw it asked for afterwards, as the
// host's event loop does; answers the number of DrawViews calls it made.
size_t callTool(BaseDocument* doc, const std::function<void()>& callback) {
  // The call log is only compared by size, so several DrawViews calls in one callback still lead
  // to a single draw pass.
  const size_t before = drawViewsCalls().size();
  asAction(callback);
  const size_t redraws = drawViewsCalls().size() - before;
  if (redraws) drawPass(doc);
  return redraws;
}

}  // namespace

CursorAnswer moveMouse(BaseDocument* doc, double x, double y) {
  CursorAnswer a;
  ToolData* tool = activeTool();
  if (!tool || !doc) return a;
  a.tool = true;
  BaseContainer bc;
  const size_t loaded = stringLoads().size();
  a.redraws = callTool(doc, [&] {
    a.handled = tool->GetCursorInfo(doc, *toolSettings(activeToolId()), &activeView(), Real(x), Real(y), bc);
  });
  // The pointer tests tell an entry the tool never set from one it set to zero or to empty text.
  a.hasCursor = bc.GetDataPointer(RESULT_CURSOR) != nullptr;
  a.cursor = bc.GetLong(RESULT_CURSOR);
  a.hasBubble = bc.GetDataPointer(RESULT_BUBBLEHELP) != nullptr;
  a.bubble = bc.GetString(RESULT_BUBBLEHELP).str();
  if (a.hasBubble && stringLoads().size() > loaded) a.bubbleString = stringLoads().back();
  return a;
}

PressAnswer pressMouse(BaseDocument* doc, double x, double y, LONG channel, std::vector<DragStep> steps,
                       bool escape) {
  PressAnswer a;
  a.cursor = moveMouse(doc, x, y);
  ToolData* tool = activeTool();
  if (!tool || !doc) return a;
  a.tool = true;
  BaseContainer msg;
  msg.SetReal(BFM_INPUT_X, Real(x));
  msg.SetReal(BFM_INPUT_Y, Real(y));
  msg.SetLong(BFM_INPUT_CHANNEL, channel);
  Window& win = activeWindow();
  // Armed before the callback, as the tool runs its drag loop inside MouseInput. A tool that
  // starts no drag leaves a record with started false.
  win.arm(std::move(steps), escape);
  a.redraws = callTool(doc, [&] {
    a.result = tool->MouseInput(doc, *toolSettings(activeToolId()), &activeView(), &win, msg);
  });
  a.drag = win.record();
  return a;
}

}  // namespace host

namespace {
// The cast is unchecked: each EditorWindow that reaches these methods must be a host::Window.
host::Window& window(EditorWindow* w) { return *static_cast<host::Window*>(w); }
}  // namespace

Bool EditorWindow::MouseDragStart(LONG button, Real mx, Real my, MOUSEDRAGFLAGS flags) {
  window(this).start(button, mx, my, LONG(flags));
  return true;
}

MOUSEDRAGRESULT EditorWindow::MouseDrag(Real* dx, Real* dy, BaseContainer* channels) {
  host::DragStep step;
  const bool more = window(this).next(step, channels);
  if (dx) *dx = Real(step.dx);
  if (dy) *dy = Real(step.dy);
  if (more) return MOUSEDRAGRESULT_CONTINUE;
  // Reached once the steps run out: a started drag with two steps answers CONTINUE twice, then
  // ESCAPE if armed for it, otherwise FINISHED.
  return window(this).record().started && window(this).escapeArmed() ? MOUSEDRAGRESULT_ESCAPE
                                                                     : MOUSEDRAGRESULT_FINISHED;
}

MOUSEDRAGRESULT EditorWindow::MouseDragEnd() {
  return window(this).end() ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED;
}
