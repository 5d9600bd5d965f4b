// Presses in the view: menu choices, the realtime toggle and apply, and drags of the gizmo's
// handles and of the empty view, with escape.
#include <gtest/gtest.h>

#include <cmath>

#include "host_panel.h"
#include "input_fixture.h"

namespace {

using host::DragStep;

size_t undoCount(BaseDocument* doc) { return host::undoSteps(doc).size(); }

struct ClickCase {
  const char* name;
  LONG x, y;
  LONG setting, before, after;
  Bool realtime;
  size_t redraws;
  LONG channel;  // a menu choice takes any button
};

TEST_F(InputTest, MenuClicksChooseAndRecomputeOnlyInRealtime) {
  const ClickCase cases[] = {
      {"projection already cubic", 32, 24, UVMAPTOOL_PROJECTION, 1, 1, true, 0, 2},
      {"projection cylindrical", 64, 24, UVMAPTOOL_PROJECTION, 1, 3, true, 1, 1},
      {"projection cylindrical, no realtime", 64, 24, UVMAPTOOL_PROJECTION, 1, 3, false, 1, 2},
      {"axis -Z", 96, 40, UVMAPTOOL_AXIS, 0, 5, true, 1, 3},
      {"layout 2", 48, 56, UVMAPTOOL_LAYOUT, 0, 2, true, 1, 2},
  };
  start();
  const Matrix coord = tool->coord;
  for (const ClickCase& c : cases) {
    settings().SetBool(UVMAPTOOL_REALTIME, c.realtime);
    settings().SetLong(c.setting, c.before);
    // A transform set behind the tool's back: a menu choice does not rebuild the matrix from it.
    settings().SetVector(UVMAPTOOL_POSITION, Vector(7, 0, 0));
    const std::vector<UVWStruct> old = entries();
    const size_t steps = undoCount(doc);
    const host::PressAnswer a = host::pressMouse(doc, c.x, c.y, c.channel, {}, false);
    EXPECT_TRUE(a.result) << c.name;
    EXPECT_EQ(settings().GetLong(c.setting), c.after) << c.name;
    EXPECT_EQ(a.redraws, c.redraws) << c.name;
    EXPECT_FALSE(a.drag.started) << c.name;
    EXPECT_EQ(undoCount(doc), steps) << c.name;
    EXPECT_EQ(tagHolds(old), !(c.realtime && c.redraws)) << c.name;
    EXPECT_EQ(tool->coord, coord) << c.name;
  }
}

TEST_F(InputTest, ChangesInTheViewReloadTheLivePanelOnly) {
  start();
  std::string why;
  std::unique_ptr<SubDialog> panel = host::showToolPanel(ID_UVMAPTOOL, why);
  ASSERT_TRUE(panel) << why;
  LONG shown = -1;
  host::pressMouse(doc, 64, 24, 1, {}, false);
  ASSERT_TRUE(panel->GetLong(UVMAPTOOL_PROJECTION, shown));
  EXPECT_EQ(shown, 3);
  // The realtime toggle, every drag step and the restore after escape reload it too.
  Bool ticked = false;
  host::pressMouse(doc, 16, 72, 1, {}, false);
  ASSERT_TRUE(panel->GetBool(UVMAPTOOL_REALTIME, ticked));
  EXPECT_TRUE(ticked);
  Real field = 0;
  host::pressMouse(doc, 700, 550, 1, {{10, 0}}, false);
  ASSERT_TRUE(panel->GetReal(UVMAPTOOL_SIZE + 1, field));
  EXPECT_NEAR(field, Real(1.1), kTol);
  host::pressMouse(doc, 700, 550, 1, {{10, 0}}, true);
  ASSERT_TRUE(panel->GetReal(UVMAPTOOL_SIZE + 1, field));
  EXPECT_NEAR(field, Real(1.1), kTol);
  // Apply reloads nothing.
  host::pressMouse(doc, 16, 72, 1, {}, false);
  settings().SetVector(UVMAPTOOL_SIZE, Vector(3, 3, 3));
  host::pressMouse(doc, 32, 72, 1, {}, false);
  ASSERT_TRUE(panel->GetReal(UVMAPTOOL_SIZE + 1, field));
  EXPECT_NEAR(field, Real(1.1), kTol);

  settings().SetBool(UVMAPTOOL_LIVE_DIALOG, false);
  host::pressMouse(doc, 48, 24, 1, {}, false);
  ASSERT_TRUE(panel->GetLong(UVMAPTOOL_PROJECTION, shown));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(settings().GetLong(UVMAPTOOL_PROJECTION), 2);
  host::pressMouse(doc, 700, 550, 1, {{10, 0}}, false);
  ASSERT_TRUE(panel->GetReal(UVMAPTOOL_SIZE + 1, field));
  EXPECT_NEAR(field, Real(1.1), kTol);
}

TEST_F(InputTest, RealtimeToggleRecordsOneStepWhenSwitchedOn) {
  start();
  const std::vector<UVWStruct> old = entries();
  const size_t steps = undoCount(doc);
  host::PressAnswer on = host::pressMouse(doc, 16, 72, 1, {}, false);
  EXPECT_TRUE(on.result);
  EXPECT_TRUE(settings().GetBool(UVMAPTOOL_REALTIME));
  EXPECT_EQ(undoCount(doc), steps + 1);
  EXPECT_FALSE(tagHolds(old));
  EXPECT_EQ(on.redraws, 1u);

  const std::vector<UVWStruct> computed = entries();
  host::PressAnswer off = host::pressMouse(doc, 16, 72, 1, {}, false);
  EXPECT_FALSE(settings().GetBool(UVMAPTOOL_REALTIME));
  EXPECT_EQ(undoCount(doc), steps + 1);
  EXPECT_TRUE(tagHolds(computed));
  EXPECT_EQ(off.redraws, 1u);

  // When the undo step can't be recorded the flag still turns on and the view redraws, but
  // nothing is computed.
  setUVWEntry(tag, 0, UVWStruct());
  const std::vector<UVWStruct> edited = entries();
  host::setActiveDocument(nullptr);
  host::PressAnswer refused = host::pressMouse(doc, 16, 72, 1, {}, false);
  host::setActiveDocument(doc);
  EXPECT_TRUE(refused.result);
  EXPECT_TRUE(settings().GetBool(UVMAPTOOL_REALTIME));
  EXPECT_EQ(undoCount(doc), steps + 1);
  EXPECT_TRUE(tagHolds(edited));
  EXPECT_EQ(refused.redraws, 1u);
}

TEST_F(InputTest, ApplyRecordsAStepAndComputesUnlessTheStepIsRefused) {
  start();
  const std::vector<UVWStruct> old = entries();
  const size_t steps = undoCount(doc);
  host::setActiveDocument(nullptr);
  host::PressAnswer refused = host::pressMouse(doc, 32, 72, 1, {}, false);
  host::setActiveDocument(doc);
  EXPECT_FALSE(refused.result);
  EXPECT_EQ(refused.redraws, 0u);
  EXPECT_TRUE(tagHolds(old));
  EXPECT_EQ(undoCount(doc), steps);

  host::PressAnswer applied = host::pressMouse(doc, 32, 72, 1, {}, false);
  EXPECT_TRUE(applied.result);
  EXPECT_EQ(applied.redraws, 1u);
  EXPECT_FALSE(tagHolds(old));
  EXPECT_EQ(undoCount(doc), steps + 1);
}

struct DragCase {
  const char* name;
  LONG hover;
  std::vector<DragStep> steps;
  LONG setting;
  Vector expected;
  Bool realtime = true;
};

TEST_F(InputTest, DragsChangeTheSettingOfTheirHandle) {
  const Real degree = Real(0.017453292519943295);
  const DragCase cases[] = {
      {"X move right", 0, {{10, 0}}, UVMAPTOOL_POSITION, Vector(10, 0, 0)},
      {"X move left", 0, {{-10, 0}}, UVMAPTOOL_POSITION, Vector(-10, 0, 0)},
      {"X move askew counts along the axis", 0, {{3, 4}}, UVMAPTOOL_POSITION, Vector(3, 0, 0)},
      {"Y move up, in two steps", 1, {{0, -5}, {0, 0}, {0, -5}}, UVMAPTOOL_POSITION, Vector(0, 10, 0)},
      {"Z move runs down the screen", 2, {{0, 10}}, UVMAPTOOL_POSITION, Vector(0, 0, 10)},
      {"Y scale", 4, {{0, -50}}, UVMAPTOOL_SIZE, Vector(1, Real(1.5), 1)},
      {"X scale far back stops at 0.01", 3, {{-1000, 0}}, UVMAPTOOL_SIZE, Vector(Real(0.01), 1, 1)},
      {"view right", -1, {{10, 0}}, UVMAPTOOL_SIZE, Vector(Real(1.1), Real(1.1), Real(1.1))},
      {"view down", -1, {{0, 10}}, UVMAPTOOL_SIZE, Vector(Real(0.9), Real(0.9), Real(0.9))},
      {"view far back stops at 0.01", -1, {{-300, 200}}, UVMAPTOOL_SIZE, Vector(Real(0.01), Real(0.01), Real(0.01))},
      {"Y rotate turns heading only", 7, {{10, 0}}, UVMAPTOOL_ROTATION, Vector(degree, 0, 0)},
      {"X rotate turns pitch only", 6, {{0, -10}}, UVMAPTOOL_ROTATION, Vector(0, degree, 0)},
      {"Z rotate turns bank only", 8, {{-10, 0}}, UVMAPTOOL_ROTATION, Vector(0, 0, -degree)},
      {"X move, realtime off", 0, {{10, 0}}, UVMAPTOOL_POSITION, Vector(10, 0, 0), false},
      {"view right, realtime off", -1, {{10, 0}}, UVMAPTOOL_SIZE, Vector(Real(1.1), Real(1.1), Real(1.1)), false},
  };
  start(true);
  for (const DragCase& c : cases) {
    settings().SetBool(UVMAPTOOL_REALTIME, c.realtime);
    settings().SetVector(UVMAPTOOL_POSITION, zero);
    settings().SetVector(UVMAPTOOL_SIZE, one);
    settings().SetVector(UVMAPTOOL_ROTATION, zero);
    tool->updateCoord();
    const size_t steps = undoCount(doc);
    const std::vector<UVWStruct> before = entries();
    const Vector at = c.hover < 0 ? Vector(700, 550, 0) : handlePixel(c.hover);
    const host::PressAnswer a = host::pressMouse(doc, at.x, at.y, 1, c.steps, false);
    EXPECT_EQ(a.cursor.bubbleString, toolinput::bubbleHelpString(c.hover)) << c.name;
    EXPECT_TRUE(a.result) << c.name;
    const Vector got = settings().GetVector(c.setting);
    expectNear(got, c.expected, Real(1e-5));
    if (c.setting == UVMAPTOOL_ROTATION) {
      // The components the handle doesn't turn stay exactly 0.
      for (int k = 0; k < 3; ++k)
        if (c.expected[k] == 0) {
          EXPECT_EQ(got[k], 0) << c.name << ", component " << k;
        }
    }
    // Every step with movement refreshes; steps without none; no undo step.
    size_t moving = 0;
    for (const DragStep& s : c.steps) moving += s.dx != 0 || s.dy != 0;
    EXPECT_EQ(a.redraws, moving) << c.name;
    EXPECT_EQ(undoCount(doc), steps) << c.name;
    // Realtime: the tag holds the projection of the new settings; else it is left as it was.
    const std::vector<UVWStruct> after = entries();
    if (c.realtime) {
      tool->updateUVW(false);
      EXPECT_TRUE(tagHolds(after)) << c.name;
    } else {
      EXPECT_TRUE(tagHolds(before)) << c.name;
    }
    // The drag ran in the host's loop with the left button, from the press position.
    EXPECT_EQ(a.drag.button, KEY_MLEFT);
    EXPECT_EQ(a.drag.flags, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
    EXPECT_EQ(a.drag.startX, at.x);
    EXPECT_EQ(a.drag.stepsDelivered, c.steps.size());
    EXPECT_TRUE(a.drag.ended);
  }
}

TEST_F(InputTest, EscapeRestoresTheStartValueEvenAfterAClamp) {
  start(true);
  settings().SetVector(UVMAPTOOL_SIZE, Vector(2, 3, 4));
  settings().SetVector(UVMAPTOOL_POSITION, Vector(5, 0, 0));
  tool->updateCoord();
  const Matrix before = tool->coord;
  host::PressAnswer a = dragHandle(5, {{0, -900}, {0, -10}}, true);
  EXPECT_TRUE(a.drag.escaped);
  EXPECT_EQ(settings().GetVector(UVMAPTOOL_SIZE), Vector(2, 3, 4));
  // The settings the drag doesn't change are left alone.
  EXPECT_EQ(settings().GetVector(UVMAPTOOL_POSITION), Vector(5, 0, 0));
  EXPECT_EQ(settings().GetVector(UVMAPTOOL_ROTATION), zero);
  EXPECT_EQ(tool->coord, before);
  EXPECT_EQ(a.redraws, 3u);  // two steps and the restore
  // The tag was recomputed from the restored value.
  const std::vector<UVWStruct> restored = entries();
  tool->updateUVW(false);
  EXPECT_TRUE(tagHolds(restored));
}

TEST_F(InputTest, AnAxisPointingAtTheViewerMovesByTheWholeStepForward) {
  start();
  view.camera = host::Camera();  // looks along +Z: the Z axis points away from the viewer
  view.camera.perspective = false;
  const DragStep steps[] = {{3, 4}, {-3, -4}, {-10, 0}, {0, 7}};
  Real z = 0;
  for (const DragStep& s : steps) {
    host::PressAnswer a = host::pressMouse(doc, 400, 300, 1, {s}, false);
    ASSERT_EQ(a.cursor.bubbleString, 20003);  // Z move
    z += Real(std::ceil(std::hypot(s.dx, s.dy)));
    expectNear(settings().GetVector(UVMAPTOOL_POSITION), Vector(0, 0, z));
  }
}

TEST_F(InputTest, OtherChannelsStartNoDragAndNoTargetDoesNothing) {
  start();
  host::PressAnswer third = host::pressMouse(doc, 700, 550, 3, {{10, 0}}, false);
  EXPECT_TRUE(third.result);
  EXPECT_FALSE(third.drag.started);
  EXPECT_EQ(settings().GetVector(UVMAPTOOL_SIZE), one);

  host::PressAnswer onHandle = dragHandle(0, {{10, 0}});
  ASSERT_EQ(onHandle.cursor.bubbleString, 20001);
  const Vector at = handlePixel(0);
  host::PressAnswer thirdOnHandle = host::pressMouse(doc, at.x, at.y, 3, {{10, 0}}, false);
  EXPECT_TRUE(thirdOnHandle.result);
  EXPECT_FALSE(thirdOnHandle.drag.started);
  EXPECT_EQ(settings().GetVector(UVMAPTOOL_POSITION), Vector(10, 0, 0));

  host::PressAnswer right = host::pressMouse(doc, 700, 550, 2, {{10, 0}}, false);
  EXPECT_EQ(right.drag.button, KEY_MRIGHT);

  doc->SetActiveObject(nullptr);
  const Vector size = settings().GetVector(UVMAPTOOL_SIZE);
  host::PressAnswer none = host::pressMouse(doc, 700, 550, 1, {{10, 0}}, false);
  EXPECT_TRUE(none.result);
  EXPECT_FALSE(none.drag.started);
  EXPECT_EQ(none.redraws, 0u);
  EXPECT_EQ(settings().GetVector(UVMAPTOOL_SIZE), size);
}

// The active object changed since the mouse last moved: the press finds the new target, whose
// hover is the empty view, and drags the size rather than the handle the mouse was over.
TEST_F(InputTest, APressRightAfterTheActiveObjectChangedDragsTheSize) {
  start();
  host::moveMouse(doc, handlePixel(0).x, handlePixel(0).y);
  ASSERT_EQ(tool->hover, 0);
  PolygonObject* other = makeBox("Other", Vector(0, 0, 0), 30);
  other->InsertTag(makeUVWTag(other->GetPolygonCount()));
  doc->InsertObject(other, nullptr, nullptr);
  doc->SetActiveObject(other);
  host::Window& win = host::activeWindow();
  win.arm({{10, 0}}, false);
  BaseContainer msg;
  msg.SetLong(BFM_INPUT_CHANNEL, 1);
  EXPECT_TRUE(tool->MouseInput(doc, settings(), &view, &win, msg));
  EXPECT_EQ(tool->target, other);
  EXPECT_EQ(tool->hover, HANDLE_NONE);
  expectNear(settings().GetVector(UVMAPTOOL_SIZE), Vector(Real(1.1), Real(1.1), Real(1.1)));
  EXPECT_EQ(settings().GetVector(UVMAPTOOL_POSITION), zero);
}

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A perspective view whose camera plane holds the gizmo's origin or the tip of its axis: those
// have no finite screen position, and a drag counts the whole step, as for an axis of no length.
TEST_F(InputTest, NonFiniteProjectionNeverReachesTheSettingsOrTheTag) {
  struct Case {
    const char* name;
    Vector centre;
    LONG hover;
    Vector expected;
  } cases[] = {
      {"origin on the camera plane", Vector(0, 0, -500), 0, Vector(5, 0, 0)},
      {"axis tip on the camera plane", Vector(0, 0, -501), 2, Vector(0, 0, 5)},
      {"scale handle, origin on the plane", Vector(0, 0, -500), 3, Vector(Real(1.05), 1, 1)},
  };
  for (const Case& c : cases) {
    ActiveDocument scene;
    doc = scene.doc;
    start(true, c.centre);
    view.camera = host::Camera();
    host::Window& win = host::activeWindow();
    win.arm({{3, 4}}, false);
    tool->hover = c.hover;
    BaseContainer msg;
    msg.SetLong(BFM_INPUT_CHANNEL, 1);
    EXPECT_TRUE(tool->MouseInput(doc, settings(), &view, &win, msg)) << c.name;
    const LONG f = toolinput::dragMapping(c.hover).setting;
    expectNear(settings().GetVector(f), c.expected);
    for (LONG id : {UVMAPTOOL_POSITION, UVMAPTOOL_SIZE, UVMAPTOOL_ROTATION})
      EXPECT_TRUE(finite(settings().GetVector(id))) << c.name;
    for (const UVWStruct& e : entries())
      EXPECT_TRUE(finite(e.a) && finite(e.b) && finite(e.c) && finite(e.d)) << c.name;
    host::deactivateTool();
  }
}

TEST(StepAlongAxis, CountsTheStepAlongTheScreenAxisRoundedUp) {
  const LReal inf = HUGE_VAL, nan = std::nan("");
  struct Case {
    LReal sx, sy, dx, dy;
    Real g;
  } cases[] = {
      {50, 0, 10, 0, 10},  {50, 0, -10, 0, -10}, {50, 0, 3, 4, 3},   {0, -2, 3, 4, -4},
      {2, 2, 1, 0, 1},     {0, 0, -3, -4, 5},    {inf, 0, -3, 4, 5}, {nan, 1, -1, 0, 1},
      {inf, -inf, 6, 8, 10}, {1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(toolinput::stepAlongAxis(c.sx, c.sy, c.dx, c.dy), c.g) << c.sx << " " << c.dx;
}

// A rotate step turns about the gizmo's own axis after the old rotation, the shortest way from
// the old angles; a component is kept exactly only where its handle's rule freezes it.
TEST(RotationAfterStep, TurnsAboutTheGizmoAxisAndFreezesByTheRules) {
  struct Case {
    const char* name;
    Vector old;
    LONG component;  // 0 heading (Y handle), 1 pitch (X handle), 2 bank (Z handle)
    bool frozen[3];  // components that must stay exactly as they were
    bool moves[3];   // components besides the turned one that must change
  } cases[] = {
      {"Y handle, unturned", Vector(0, 0, 0), 0, {false, true, true}, {false, false, false}},
      {"Y handle after a pitch", Vector(0, Real(0.3), 0), 0, {false, false, false}, {false, true, true}},
      {"Y handle past pi, unwrapped", Vector(Real(3.1), 0, 0), 0, {false, true, true}, {false, false, false}},
      {"X handle without bank", Vector(Real(0.5), 0, 0), 1, {true, false, true}, {false, false, false}},
      {"X handle after a bank", Vector(0, 0, Real(0.3)), 1, {false, false, false}, {true, false, true}},
      {"Z handle, always", Vector(Real(0.5), Real(0.3), Real(0.2)), 2, {true, true, false}, {false, false, false}},
  };
  const Real g = 100;  // 10 degrees
  const Real tol = sizeof(Real) == 4 ? Real(1e-5) : Real(1e-12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector got = toolinput::rotationAfterStep(c.old, c.component, g);
    Vector turn = zero;
    turn[int(c.component)] = g * Real(0.1) * Real(0.017453292519943295);
    const Matrix want = HPBToMatrix(c.old, ROTATIONORDER_HPB) * HPBToMatrix(turn, ROTATIONORDER_HPB);
    const Matrix is = HPBToMatrix(got, ROTATIONORDER_HPB);
    expectNear(is.v1, want.v1, tol);
    expectNear(is.v2, want.v2, tol);
    expectNear(is.v3, want.v3, tol);
    // The shortest way: no component jumps by a turn around (the heading past pi goes on).
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(got[k] - c.old[k]), Real(1)) << "component " << k;
    for (int k = 0; k < 3; ++k) {
      if (c.frozen[k]) {
        EXPECT_EQ(got[k], c.old[k]) << "component " << k;
      }
      if (c.moves[k]) {
        EXPECT_GT(std::fabs(got[k] - c.old[k]), Real(1e-3)) << "component " << k;
      }
    }
  }
}

}  // namespace
