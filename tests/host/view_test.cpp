// The editor view: its camera projection, pick range and the log of drawing calls.
#include <gtest/gtest.h>

#include <cmath>

#include "host_view.h"

namespace {

// Checks the host view's projection, its pick test and its log of drawing calls against values
// worked out by hand. World points go through the camera to pixels plus a depth, and PointInRange
// compares such pixels with a mouse position. Drawing calls are made through BaseDraw and read
// back from the log, where entries keep the state in force when they were made, so the order of
// the calls matters.
struct ProjectionCase {
  const char* name;
  bool perspective;
  LVector world;
  LVector screen;  // expected x, y, depth
};

// Camera at (0, 0, -500) looking along +Z, 800 x 600; a 90 degree field of view puts the focal
// length at 400 pixels.
TEST(View, ProjectsThroughTheCamera) {
  // Screen y runs downwards. At depth 500, (100, 50) lands at x = 400 + 100 * 400 / 500 = 480 and
  // y = 300 - 50 * 400 / 500 = 260; doubling the depth halves both offsets. Without perspective
  // the zoom of 2 alone scales: 400 + 200 and 300 - 100.
  const ProjectionCase cases[] = {
      {"centre", true, LVector(0, 0, 0), LVector(400, 300, 500)},
      {"right and up", true, LVector(100, 50, 0), LVector(480, 260, 500)},
      {"twice as far", true, LVector(100, 50, 500), LVector(440, 280, 1000)},
      {"orthographic ignores depth", false, LVector(100, 50, 500), LVector(600, 200, 1000)},
  };
  for (const ProjectionCase& c : cases) {
    host::View v;
    v.camera.perspective = c.perspective;
    v.camera.fovDegrees = 90;
    // Set for the perspective cases too, whose expected values show that zoom has no effect there.
    v.camera.zoom = 2;
    LVector s = v.project(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-9) << c.name;
    EXPECT_NEAR(s.y, c.screen.y, 1e-9) << c.name;
    EXPECT_NEAR(s.z, c.screen.z, 1e-9) << c.name;
  }
}

TEST(View, PickRangeIsASquareAndNeverHoldsAPointOnTheCameraPlane) {
  host::View v;
  v.camera.fovDegrees = 90;
  BaseDraw* bd = &v;
  // The origin projects to (400, 300). A corner 10 pixels off in both directions is about 14 away,
  // so a circle of radius 10 would miss it.
  EXPECT_TRUE(bd->PointInRange(Vector(0, 0, 0), 410, 290));
  EXPECT_FALSE(bd->PointInRange(Vector(0, 0, 0), 411, 300));
  EXPECT_FALSE(bd->PointInRange(Vector(0, 0, -500), 400, 300));  // the eye itself
  EXPECT_FALSE(std::isfinite(bd->WS(Vector(10, 0, -500)).x));
}

TEST(View, LogsCallsWithThePenAndMatrixInForce) {
  host::View v;
  v.beginPass();
  BaseDraw* bd = &v;
  bd->SetPen(Vector(1, 0, 0));
  bd->DrawLine2D(Vector(1, 2, 7), Vector(3, 4, 0));
#ifdef API_R12
  bd->SetMatrix_Matrix(nullptr, Matrix(Vector(10, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
#endif
  bd->DrawLine(Vector(1, 0, 0), Vector(0, 1, 0), 0);
  bd->SetTransparency(300);
  Vector pts[4] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)};
  Vector cols[4] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1), Vector(1, 1, 1)};
  bd->DrawPolygon(pts, cols, false);

  const auto& log = v.log();
  // Guards the indexing below. Later entries are found from the end, because the matrix call
  // exists in one build only and may shift positions from the front.
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0].op, host::DrawOp::Pen);
  EXPECT_EQ(log[1].op, host::DrawOp::Line2D);
  EXPECT_EQ(log[1].pen, LVector(1, 0, 0));
  EXPECT_EQ(log[1].world[0], LVector(1, 2, 0));  // z of a view position is ignored
  const host::DrawCall& line = log[log.size() - 3];
  EXPECT_EQ(line.op, host::DrawOp::Line3D);
#ifdef API_R12
  // The matrix doubles x and then shifts by 10: 10 + 2 * 1 = 12.
  EXPECT_EQ(line.world[0], LVector(12, 0, 0));
  EXPECT_EQ(line.world[1], LVector(10, 1, 0));
#else
  EXPECT_EQ(line.world[0], LVector(1, 0, 0));
#endif
  const host::DrawCall& poly = log.back();
  EXPECT_EQ(poly.op, host::DrawOp::Polygon);
  // Passing false draws a triangle, so the fourth point is left out.
  EXPECT_EQ(poly.count, 3);
  // The 300 set above is capped at 255.
  EXPECT_EQ(poly.transparency, 255);
  EXPECT_EQ(poly.colors[2], LVector(0, 0, 1));
}

}  // namespace
