// The UV map tool's drawing pass: its results, the gizmo, the four shapes and their markers.
#include "../projection/tool_fixture.h"
#include "draw_fixture.h"

namespace {

#ifdef API_R12
const LONG kNothingDrawn = 0;
#else
const LONG kNothingDrawn = 1;
#endif

class ToolDraw : public ToolTest {
 protected:
  // Activates the tool on a box about the origin, so the gizmo's frame is the world's.
  void activateOn(const Vector& half, LONG type = PROJECTION_FLAT, LONG axis = 0) {
    box = addMapped(doc, makeBox("Box", half));
    ASSERT_TRUE(activate());
    settings().SetLong(UVMAPTOOL_PROJECTION, type);
    settings().SetLong(UVMAPTOOL_AXIS, axis);
    settings().SetBool(UVMAPTOOL_SHOW_MENU, false);
  }
  host::DrawPassResult pass() { return host::drawPass(doc, view); }
  std::vector<host::DrawCall> calls(host::DrawOp op) const { return callsOf(view, op); }

  PolygonObject* box = nullptr;
  FlatView view;
};

struct GizmoCase {
  Real length;  // half size of the box along X: the gizmo size
  double b;     // the handle unit, size / 33
  double arrow; // size / 2
};

TEST_F(ToolDraw, GizmoHandlesSitAtTheirPositionsForEverySize) {
  const GizmoCase cases[] = {{20, 0, 10}, {33, 1, 16}, {99, 3, 49}, {100, 3, 50}, {101, 3, 50}};
  for (const GizmoCase& c : cases) {
    SCOPED_TRACE(c.length);
    activateOn(Vector(c.length, 0, 0));
    const host::DrawPassResult r = pass();
    EXPECT_TRUE(r.toolDrawn);
    EXPECT_EQ(r.toolResult, 0);
    const double a = c.length, b = c.b;
    EXPECT_EQ(tool->size, LONG(a));

    const auto lines2d = calls(host::DrawOp::Line2D);
    ASSERT_EQ(lines2d.size(), 6u);  // three axes, then the arrow
    expectLines({lines2d[0], lines2d[1]}, {{LVector(400, 300, 0), LVector(400 + a + 3 * b, 300, 0)},
                                           {LVector(400, 300, 0), LVector(400, 300 - a - 3 * b, 0)}});
    expectLines({lines2d[3]}, {{LVector(400 + c.arrow, 300, 0), LVector(400 - c.arrow, 300, 0)}});

    const auto handles = calls(host::DrawOp::Handle2D);
    ASSERT_EQ(handles.size(), 9u);
    const double at[3] = {a + 2 * b, a - b, a - 4 * b};
    for (int j = 0; j < 3; ++j) {
      expectWorld(handles[j].world[0], LVector(400 + at[j], 300, 0), "X handle");
      expectWorld(handles[3 + j].world[0], LVector(400, 300 - at[j], 0), "Y handle");
      EXPECT_EQ(handles[j].value, DRAWHANDLE_BIG);
    }

    // The X axis's wire glyphs: the pyramid's tip at A + 3B, the cube's first corner, the sphere.
    const auto lines3d = calls(host::DrawOp::Line3D);
    ASSERT_GE(lines3d.size(), 60u);
    expectWorld(lines3d[0].world[1], LVector(a + 3 * b, 0, 0), "pyramid tip");
    expectWorld(lines3d[8].world[0], LVector(a - b + 0.8 * b, 0.8 * b, 0.8 * b), "cube corner");
    const auto circles = calls(host::DrawOp::Circle3D);
    ASSERT_GE(circles.size(), 9u);
    expectWorld(circles[0].world[0], LVector(a - 4 * b, 0, 0), "sphere centre");
    expectWorld(circles[0].world[1], LVector(a - 3 * b, 0, 0), "sphere radius");
  }
}

TEST_F(ToolDraw, HoverHighlightsOnlyItsHostHandleGlyph) {
  activateOn(Vector(100, 0, 0));
  tool->hover = 4;  // the Y axis's scale handle
  pass();
  const auto handles = calls(host::DrawOp::Handle2D);
  ASSERT_EQ(handles.size(), 9u);
  for (size_t i = 0; i < handles.size(); ++i)
    EXPECT_EQ(handles[i].pen, LVector(i == 4 ? selectColor : handleColor)) << "handle " << i;
  // The Y axis's wire cube (after the X axis's 20 lines and the Y pyramid's 8) keeps its axis pen.
  const auto lines3d = calls(host::DrawOp::Line3D);
  EXPECT_EQ(lines3d[28].pen, LVector(Vector(Real(0.3), Real(1.0), Real(0.3))));

  for (LONG id : {-1, 100, 401}) {
    tool->hover = id;
    pass();
    for (const host::DrawCall& h : calls(host::DrawOp::Handle2D)) EXPECT_EQ(h.pen, LVector(handleColor)) << id;
  }
}

TEST_F(ToolDraw, CylinderAndItsMarkersUseWholeNumbers) {
  activateOn(Vector(Real(37.0), Real(53.9), Real(71.0)), PROJECTION_CYLINDRICAL, 2);
  EXPECT_NEAR(tool->cylRad.y, 80.06, 0.01);
  pass();
  // orient[2] takes local (x, y, z) to world (-y, x, z).
  const auto circles = calls(host::DrawOp::Circle3D);
  ASSERT_EQ(circles.size(), 9u + 2u);
  expectWorld(circles[9].world[0], LVector(0, 53, 0), "top centre");
  expectWorld(circles[9].world[1], LVector(-80, 53, 0), "radius");
  expectWorld(circles[10].world[0], LVector(0, -53, 0), "bottom centre");
  const auto lines = calls(host::DrawOp::Line3D);
  ASSERT_EQ(lines.size(), 60u + 8u + 8u);
  const std::vector<host::DrawCall> markers(lines.end() - 8, lines.end());
  expectLines(markers, {{LVector(-80, 53, 0), LVector(-80, 58, 5)},
                        {LVector(-80, 53, 0), LVector(-80, 48, 5)},
                        {LVector(-80, -53, 0), LVector(-80, -48, 5)},
                        {LVector(-80, -53, 0), LVector(-80, -58, 5)},
                        {LVector(-80, 53, 0), LVector(-85, 53, 5)},
                        {LVector(-80, 53, 0), LVector(-75, 53, 5)},
                        {LVector(-80, -53, 0), LVector(-85, -53, 5)},
                        {LVector(-80, -53, 0), LVector(-75, -53, 5)}});
  for (const host::DrawCall& m : markers) EXPECT_EQ(m.pen, LVector(mapColor));
}

TEST_F(ToolDraw, SphereAndItsMarkers) {
  activateOn(Vector(25, 0, 0), PROJECTION_SPHERICAL, 4);
  pass();
  const auto circles = calls(host::DrawOp::Circle3D);
  ASSERT_EQ(circles.size(), 12u);
  expectWorld(circles[9].world[1], LVector(25, 0, 0), "sphere along the frame's own x");
  // Markers along +Z: orient[4] takes local (x, y, z) to world (-z, y, x); S = 25, d = 2.
  const auto lines = calls(host::DrawOp::Line3D);
  ASSERT_EQ(lines.size(), 64u);
  expectLines({lines.end() - 4, lines.end()}, {{LVector(0, 25, 0), LVector(-2, 25, 2)},
                                               {LVector(0, 25, 0), LVector(-2, 25, -2)},
                                               {LVector(0, 25, 0), LVector(-2, 27, 0)},
                                               {LVector(0, 25, 0), LVector(-2, 23, 0)}});
}

TEST_F(ToolDraw, ShapeCountsByProjectionType) {
  struct Case {
    LONG type;
    size_t lines3d, circles3d;  // beyond the gizmo's 60 and 9
  };
  const Case cases[] = {{PROJECTION_FLAT, 4, 0}, {PROJECTION_CUBIC, 12, 0}, {PROJECTION_SPHERICAL, 4, 3},
                        {PROJECTION_CYLINDRICAL, 16, 2}, {4, 0, 0}, {-1, 0, 0}};
  activateOn(Vector(40, 30, 20));
  for (const Case& c : cases) {
    settings().SetLong(UVMAPTOOL_PROJECTION, c.type);
    EXPECT_EQ(pass().toolResult, 0) << c.type;
    EXPECT_EQ(calls(host::DrawOp::Line3D).size(), 60 + c.lines3d) << c.type;
    EXPECT_EQ(calls(host::DrawOp::Circle3D).size(), 9 + c.circles3d) << c.type;
    EXPECT_EQ(calls(host::DrawOp::Handle2D).size(), 9u) << c.type;
  }
}

TEST_F(ToolDraw, AZeroLengthFrameAxisCollapsesItsGizmoAxis) {
  activateOn(Vector(100, 0, 0));
  box->SetMg(Matrix(zero, zero, axisY, axisZ));
  pass();
  EXPECT_EQ(tool->axisMatrix.v1, zero);
  EXPECT_EQ(tool->axisMatrix.v2, axisY);
  const auto lines2d = calls(host::DrawOp::Line2D);
  expectLines({lines2d[0], lines2d[1]}, {{LVector(400, 300, 0), LVector(400, 300, 0)},
                                         {LVector(400, 300, 0), LVector(400, 191, 0)}});
  for (int j = 0; j < 3; ++j) expectWorld(calls(host::DrawOp::Handle2D)[j].world[0], LVector(400, 300, 0));
}

// The calls from the gizmo's first pen on: what the menu does not draw.
std::vector<host::DrawCall> gizmoAndShape(const host::View& v) {
  const auto& log = v.log();
  size_t first = 0;
  while (first < log.size() && !(log[first].op == host::DrawOp::Pen &&
                                 log[first].colors[0] == LVector(Vector(1, Real(0.3), Real(0.3)))))
    ++first;
  // At level 12 the gizmo sets its drawing matrix just before its first pen.
  if (first > 0 && first < log.size() && log[first - 1].op == host::DrawOp::Matrix) --first;
  return {log.begin() + std::ptrdiff_t(std::min(first, log.size())), log.end()};
}

void expectSameCalls(const std::vector<host::DrawCall>& a, const std::vector<host::DrawCall>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].op, b[i].op) << i;
    // The pen in force at the gizmo's matrix call is whatever the menu left.
    if (a[i].op != host::DrawOp::Matrix) {
      EXPECT_EQ(a[i].pen, b[i].pen) << i;
    }
    for (int k = 0; k < a[i].count; ++k) EXPECT_EQ(a[i].world[k], b[i].world[k]) << i;
  }
}

TEST_F(ToolDraw, TheMenuOptionLeavesGizmoAndShapeAsTheyAre) {
  activateOn(Vector(40, 30, 20), PROJECTION_CUBIC, 3);
  pass();
  const auto without = gizmoAndShape(view);
  EXPECT_EQ(without.size(), view.log().size());  // nothing before the gizmo
  settings().SetBool(UVMAPTOOL_SHOW_MENU, true);
  pass();
  expectSameCalls(gizmoAndShape(view), without);
}

// An axis outside 0 to 5 draws as axis 0 (the stored value is left as it is).
TEST_F(ToolDraw, AnAxisOutsideTheTableDrawsAsAxisZero) {
  activateOn(Vector(40, 30, 20), PROJECTION_CYLINDRICAL, 0);
  pass();
  const auto asZero = gizmoAndShape(view);
  for (LONG axis : {6, -1, 1 << 30}) {
    settings().SetLong(UVMAPTOOL_AXIS, axis);
    pass();
    expectSameCalls(gizmoAndShape(view), asZero);
    EXPECT_EQ(settings().GetLong(UVMAPTOOL_AXIS), axis);
  }
}

// Sizes beyond 32 bits are clamped and the integer sums cannot overflow.
TEST_F(ToolDraw, HugeBoundsClampTheWholeNumbers) {
  activateOn(Vector(Real(1e12), Real(1e12), Real(1e12)), PROJECTION_CYLINDRICAL, 0);
  pass();
  EXPECT_EQ(tool->size, 2147483647);
  const auto lines = calls(host::DrawOp::Line3D);
  ASSERT_EQ(lines.size(), 76u);
  const double o = 2147483647.0, w = 214748364.0;
  expectWorld(lines[68].world[1], LVector(o + w, Real(o), w));
}

TEST_F(ToolDraw, EarlyExitsDrawNothingAndKeepTheGizmoFrame) {
  activateOn(Vector(100, 0, 0));
  pass();
  const Matrix kept = tool->axisMatrix;

  view.beginPass();
  EXPECT_EQ(tool->Draw(doc, settings(), &view, nullptr, nullptr, TOOLDRAWFLAGS(1)), kNothingDrawn);
  EXPECT_TRUE(view.log().empty());

  box->SetMg(Matrix(Vector(5, 0, 0), axisX, axisY, axisZ));
  doc->SetActiveObject(nullptr);
  const host::DrawPassResult r = pass();
  EXPECT_TRUE(r.toolDrawn);
  EXPECT_EQ(r.toolResult, kNothingDrawn);
  EXPECT_TRUE(view.log().empty());
  EXPECT_EQ(tool->axisMatrix, kept);
}

}  // namespace
