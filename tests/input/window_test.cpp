// The view's window: its drag loop delivers the scripted steps and tells how the drag ended.
#include <gtest/gtest.h>

#include "host_input.h"

namespace {

// Arms a window with steps, then drives the drag through the EditorWindow interface as a tool
// would: start, repeated MouseDrag calls, end. Both endings, finished and escape, run on a fresh
// window, whose record is checked last.
TEST(Window, DeliversEachStepThenTellsHowTheDragEnded) {
  for (bool escape : {false, true}) {
    host::Window w;
    w.arm({{2, -1}, {0, 0}, {-3, 5}}, escape);
    EditorWindow* win = &w;
    ASSERT_TRUE(win->MouseDragStart(KEY_MRIGHT, 10, 20, MOUSEDRAGFLAGS_DONTHIDEMOUSE));
    BaseContainer channels;
    // Nonzero, so the later check for 0 proves that the closing call wrote dx.
    Real dx = 9, dy = 9;
    const Real want[3][2] = {{2, -1}, {0, 0}, {-3, 5}};
    for (const auto& step : want) {
      // The {0, 0} step also returns CONTINUE: a zero move does not end the drag.
      ASSERT_EQ(win->MouseDrag(&dx, &dy, &channels), MOUSEDRAGRESULT_CONTINUE);
      EXPECT_EQ(dx, step[0]);
      EXPECT_EQ(dy, step[1]);
      EXPECT_EQ(channels.GetLong(BFM_INPUT_CHANNEL), BFM_INPUT_MOUSERIGHT);
    }
    // The position is the start plus the steps: 10 + 2 + 0 - 3 = 9, and 20 - 1 + 0 + 5 = 24.
    EXPECT_EQ(channels.GetReal(BFM_INPUT_X), Real(9));
    EXPECT_EQ(channels.GetReal(BFM_INPUT_Y), Real(24));
    const LONG end = escape ? MOUSEDRAGRESULT_ESCAPE : MOUSEDRAGRESULT_FINISHED;
    EXPECT_EQ(win->MouseDrag(&dx, &dy, &channels), end);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(win->MouseDragEnd(), end);
    const host::DragRecord& r = w.record();
    EXPECT_EQ(r.button, KEY_MRIGHT);
    EXPECT_EQ(r.startX, 10);
    EXPECT_EQ(r.flags, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    EXPECT_EQ(r.stepsDelivered, 3u);
    EXPECT_EQ(r.escaped, escape);
  }
}

TEST(Window, GivesNoStepsToADragThatWasNotStarted) {
  host::Window w;
  w.arm({{1, 1}}, true);
  EditorWindow* win = &w;
  Real dx = 0, dy = 0;
  // Escape was armed, yet without MouseDragStart the result is FINISHED.
  EXPECT_EQ(win->MouseDrag(&dx, &dy, nullptr), MOUSEDRAGRESULT_FINISHED);
  EXPECT_EQ(win->MouseDragEnd(), MOUSEDRAGRESULT_FINISHED);
  EXPECT_EQ(w.record().stepsDelivered, 0u);
}

}  // namespace
