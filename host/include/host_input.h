// The stand-in host's mouse: the window of the editor view, whose drag loop delivers scripted
// steps, and the active tool's cursor and input callbacks driven as the host drives them.
#pragma once

#include <string>
#include <vector>

#include "c4d.h"

namespace host {

// One step of a mouse drag: the mouse movement since the last step, in view pixels.
struct DragStep {
  double dx = 0, dy = 0;
};

// What a tool did with the window's drag loop.
struct DragRecord {
  bool started = false;     // MouseDragStart was called
  LONG button = 0;          // its button code (KEY_MLEFT, KEY_MRIGHT)
  double startX = 0, startY = 0;
  LONG flags = 0;
  size_t stepsDelivered = 0;  // MouseDrag answers that continued the drag
  bool ended = false;         // MouseDragEnd was called
  bool escaped = false;       // and it answered that the user pressed escape
};

// The window of the editor view. The next drag runs the steps given to arm(): MouseDrag
// delivers one step per call with MOUSEDRAGRESULT_CONTINUE, then answers
// MOUSEDRAGRESULT_ESCAPE (when the drag is to end with escape) or MOUSEDRAGRESULT_FINISHED;
// MouseDragEnd answers the same. A drag ends after its steps, so a press without steps is a
// click. The window fills the channel container of each step with the dragging channel and the
// mouse position.
class Window : public EditorWindow {
 public:
  Window() = default;
  void arm(std::vector<DragStep> steps, bool escape);
  const DragRecord& record() const { return record_; }
  bool escapeArmed() const { return escape_; }

  // Used by EditorWindow's operations.
  void start(LONG button, double x, double y, LONG flags);
  bool next(DragStep& step, BaseContainer* channels);
  bool end();

 private:
  std::vector<DragStep> steps_;
  size_t next_ = 0;
  bool escape_ = false;
  double x_ = 0, y_ = 0;
  DragRecord record_;
};

// The window of the host's one editor view (activeView()).
Window& activeWindow();

// What the active tool's GetCursorInfo answered for a mouse position over the active view.
struct CursorAnswer {
  bool tool = false;      // a tool was active
  bool handled = false;   // GetCursorInfo's answer
  bool hasCursor = false;
  LONG cursor = 0;
  bool hasBubble = false;
  std::string bubble;
  LONG bubbleString = 0;  // the plug-in string the bubble help was loaded from, 0 if none
  size_t redraws = 0;     // DrawViews calls the callback made
};
// The mouse moves to view position (x, y): GetCursorInfo with an empty result container, as one
// host action. A redraw the tool asked for is served right after with a drawing pass.
CursorAnswer moveMouse(BaseDocument* doc, double x, double y);

// What a press of the mouse did.
struct PressAnswer {
  CursorAnswer cursor;  // of the move to the press position
  bool tool = false;
  bool result = false;  // MouseInput's answer
  DragRecord drag;
  size_t redraws = 0;   // DrawViews calls MouseInput made
};
// The mouse moves to (x, y) (moveMouse) and a button of input channel `channel` is pressed
// there: MouseInput with the position and the channel in its input message, and the active
// window, armed with the drag's steps, as one host action. A redraw is served after it.
PressAnswer pressMouse(BaseDocument* doc, double x, double y, LONG channel, std::vector<DragStep> steps,
                       bool escape);

// Names of the host cursors (MOUSE_*), "cursor N" for others.
std::string cursorName(LONG cursor);

}  // namespace host
