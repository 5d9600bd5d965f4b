// LocalDraw: every figure's lines and circles in their order, in world space at both levels.
#include "draw_fixture.h"

namespace {

// A LocalDraw into a fresh pass of v with mg as its frame, set up as the callers do.
LocalDraw localDraw(host::View& v, const Matrix& mg, LONG axis) {
  // Starting a pass empties the view's log. The frame and cube test relies on this: it calls
  // localDraw twice on one view and then expects just the cube's twelve lines.
  v.beginPass();
#ifdef API_R12
  // At level 12 the view applies mg itself, so it must be set before a figure is drawn. At level
  // 11.5 the LMatrix in the returned LocalDraw does that work.
  v.SetMatrix_Matrix(nullptr, mg);
#endif
  return LocalDraw{LMatrix(mg), axis, &v};
}

// A pure shift with unit axes, so an expected world point is the local point plus (10, 20, 30).
const Matrix kShifted(Vector(10, 20, 30), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1));

// The tip lies s along x from the centre and the base lies s the other way. For s = 7 the tip is
// at x = 11 + 7 = 18 and the base at x = 4; for s = -7 the two swap. k carries the sign of s, so
// the base corners are mirrored as well and the order of the lines still holds.
TEST(LocalDraw, PyramidPointsAlongItsSignedSize) {
  struct Case {
    Real s;
    double k;  // half-side of the base
  };
  for (const Case& c : {Case{7, 4}, Case{-7, -4}}) {
    FlatView v;
    localDraw(v, kShifted, 0).pyramid(LVector(1, 0, 0), c.s);
    const LVector p(11, 20, 30), tip = p + LVector(c.s, 0, 0);
    const double s = c.s, k = c.k;
    const LVector b[4] = {p + LVector(-s, k, -k), p + LVector(-s, k, k), p + LVector(-s, -k, k), p + LVector(-s, -k, -k)};
    // Each corner draws its edge to the tip first, then the base edge to the corner before it;
    // b[0] to b[3] closes the base.
    expectLines(callsOf(v, host::DrawOp::Line3D), {{b[0], tip}, {b[0], b[3]}, {b[1], tip}, {b[1], b[0]},
                                                    {b[2], tip}, {b[2], b[1]}, {b[3], tip}, {b[3], b[2]}});
  }
}

TEST(LocalDraw, FrameIgnoresTheDepthOfItsHalfSizeAndTheCubeShiftsItsFaces) {
  FlatView v;
  LocalDraw ld = localDraw(v, kShifted, 0);
  ld.frame(LVector(0, 0, 1), LVector(2, 3, 99));
  const LVector o(10, 20, 31);
  const LVector pp = o + LVector(2, 3, 0), pm = o + LVector(2, -3, 0), mm = o + LVector(-2, -3, 0),
                mp = o + LVector(-2, 3, 0);
  // The loop runs pp, pm, mm, mp and back at z = 31; the 99 appears in none of the points.
  expectLines(callsOf(v, host::DrawOp::Line3D), {{pp, pm}, {pm, mm}, {mm, mp}, {mp, pp}});

  ld = localDraw(v, kShifted, 0);
  ld.cube(LVector(0, 0, 1), LVector(2, 3, 4));
  const LVector up(0, 0, 4);
  // The two faces lie at z = 31 + 4 = 35 and 31 - 4 = 27, each in the frame's order. The four
  // joining edges follow in another order, with mp before mm.
  expectLines(callsOf(v, host::DrawOp::Line3D),
              {{pp + up, pm + up}, {pm + up, mm + up}, {mm + up, mp + up}, {mp + up, pp + up},
               {pp - up, pm - up}, {pm - up, mm - up}, {mm - up, mp - up}, {mp - up, pp - up},
               {pp + up, pp - up}, {pm + up, pm - up}, {mp + up, mp - up}, {mm + up, mm - up}});
}

// The three half sizes differ, so a swapped component or a wrong sign shows up in the first line's
// ends.
TEST(LocalDraw, PlaneMapsItsHalfSizeWithThePositiveEntryAndPlacesWithItsOwn) {
  struct Case {
    LONG axis;
    LVector first[2];  // world ends of the first line, mg the identity
  };
  // axis 0: local (0, 2, 4) -> (0, -2, 4). axis 1 maps h with entry 0 too, but places the points
  // with entry 1 (x and z negated). axis 2: h' = (-2, 1, 4), local (0, 1, 4) -> (0, -1, 4), which
  // entry 2 takes to world (-1, 0, 4) -> (1, 0, 4).
  const Case cases[] = {
      {0, {LVector(0, 2, 4), LVector(0, -2, 4)}},
      {1, {LVector(0, 2, -4), LVector(0, -2, -4)}},
      {2, {LVector(-1, 0, 4), LVector(1, 0, 4)}},
  };
  for (const Case& c : cases) {
    FlatView v;
    localDraw(v, Matrix(), c.axis).plane(LVector(), LVector(1, 2, 4));
    const auto lines = callsOf(v, host::DrawOp::Line3D);
    ASSERT_EQ(lines.size(), 4u) << "axis " << c.axis;
    expectWorld(lines[0].world[0], c.first[0], "from");
    expectWorld(lines[0].world[1], c.first[1], "to");
    // The fourth line has to end where the first began, which shows that the outline is closed.
    expectWorld(lines[3].world[1], c.first[0], "closed");
  }
}

TEST(LocalDraw, CylinderDrawsItsEndsRimAndOptionalCaps) {
  for (bool caps : {false, true}) {
    FlatView v;
    // 5 is the half length along local x and 2 the radius, so the end circles are centred at x = 5
    // and x = -5.
    localDraw(v, Matrix(), 0).cylinder(LVector(), 5, 2, caps);
    const auto circles = callsOf(v, host::DrawOp::Circle3D);
    ASSERT_EQ(circles.size(), 2u);
    expectWorld(circles[0].world[0], LVector(5, 0, 0));
    expectWorld(circles[0].world[1], LVector(5, 2, 0));
    expectWorld(circles[0].world[2], LVector(5, 0, 2));
    expectWorld(circles[1].world[0], LVector(-5, 0, 0));
    // The rim lines join the ends at +y, +z, -y and -z, in that order.
    std::vector<Segment> want = {{LVector(5, 2, 0), LVector(-5, 2, 0)},
                                 {LVector(5, 0, 2), LVector(-5, 0, 2)},
                                 {LVector(5, -2, 0), LVector(-5, -2, 0)},
                                 {LVector(5, 0, -2), LVector(-5, 0, -2)}};
    // Caps add two crossed diameters per end after the rim lines, which makes eight lines instead
    // of four.
    if (caps)
      want.insert(want.end(), {{LVector(5, 2, 0), LVector(5, -2, 0)},
                               {LVector(5, 0, 2), LVector(5, 0, -2)},
                               {LVector(-5, 2, 0), LVector(-5, -2, 0)},
                               {LVector(-5, 0, 2), LVector(-5, 0, -2)}});
    expectLines(callsOf(v, host::DrawOp::Line3D), want);
  }
}

TEST(LocalDraw, SphereDrawsThreeGreatCircles) {
  FlatView v;
  localDraw(v, kShifted, 0).sphere(LVector(), 3);
  const auto circles = callsOf(v, host::DrawOp::Circle3D);
  ASSERT_EQ(circles.size(), 3u);
  const LVector c(10, 20, 30);
  // The radius tips of each circle, relative to the centre: the circles lie in the XY, ZY and ZX
  // planes.
  const LVector axes[3][2] = {{LVector(3, 0, 0), LVector(0, 3, 0)},
                              {LVector(0, 0, 3), LVector(0, 3, 0)},
                              {LVector(0, 0, 3), LVector(3, 0, 0)}};
  for (int i = 0; i < 3; ++i) {
    expectWorld(circles[i].world[0], c);
    expectWorld(circles[i].world[1], c + axes[i][0]);
    expectWorld(circles[i].world[2], c + axes[i][1]);
  }
}

// The arrow is drawn in view pixels: a camera looking down -Y shows x' and z' as they are.
TEST(LocalDraw, ArrowHeadStrokesLieInTheXZPlane) {
  FlatView v;
  // The camera sits at y = 500 with world z as its up direction. The default view along Z would
  // see the XZ plane edge-on, and both head strokes would fall onto the shaft.
  v.camera.frame = LMatrix(LVector(0, 500, 0), LVector(1, 0, 0), LVector(0, 0, 1), LVector(0, -1, 0));
  LocalDraw ld = localDraw(v, Matrix(), 0);
  // The shaft runs from x = 10 to x = -10. The head strokes start 2 units back and 2 to the side,
  // a tenth of the 20-unit shaft, so x = -8, z = 2 lands on pixel (392, 298).
  ld.arrow(LVector(), 10, 0.1);
  EXPECT_TRUE(callsOf(v, host::DrawOp::Line3D).empty());
  // View pixel (400 + x, 300 - z).
  expectLines(callsOf(v, host::DrawOp::Line2D), {{LVector(410, 300, 0), LVector(390, 300, 0)},
                                                  {LVector(392, 298, 0), LVector(390, 300, 0)},
                                                  {LVector(392, 302, 0), LVector(390, 300, 0)}});
}

// No figure may skip its calls at size zero, because the drawing tests find glyphs by their index
// in the log. The gizmo gets there in practice: at size 20 its handle unit is 20 / 33 = 0.
TEST(LocalDraw, ZeroSizesStillIssueEveryCall) {
  FlatView v;
  LocalDraw ld = localDraw(v, Matrix(), 3);
  ld.sphere(LVector(), 0);
  ld.pyramid(LVector(), 0);
  ld.cylinder(LVector(), 0, 0, true);
  ld.cube(LVector(), LVector());
  EXPECT_EQ(callsOf(v, host::DrawOp::Circle3D).size(), 3u + 2u);
  // Eight lines for the pyramid, four rim and four cap lines for the cylinder, twelve for the
  // cube.
  EXPECT_EQ(callsOf(v, host::DrawOp::Line3D).size(), 8u + 8u + 12u);
}

// An axis outside 0 to 5 never reads past orient: it draws as axis 0.
TEST(LocalDraw, AnAxisOutsideTheTableIsTakenAsZero) {
  for (LONG axis : {6, -1, 1000}) {
    FlatView bad, good;
    localDraw(bad, kShifted, axis).plane(LVector(), LVector(1, 2, 3));
    localDraw(good, kShifted, 0).plane(LVector(), LVector(1, 2, 3));
    const auto b = callsOf(bad, host::DrawOp::Line3D), g = callsOf(good, host::DrawOp::Line3D);
    ASSERT_EQ(b.size(), g.size());
    // Exact equality is right here: both views must go through the same table entry and so the
    // same arithmetic.
    for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i].world[0], g[i].world[0]) << "axis " << axis;
  }
}

// Converting a NaN or an out-of-range value to an integer is undefined in C++, so those cases need
// handling before the cast. The lower limit is -2147483647, which keeps the range symmetric, so a
// result can be negated without overflow.
TEST(LocalDraw, TruncationToIntegersIsClampedAndNaNGivesZero) {
  struct Case {
    Real value;
    LONG want;
  };
  // Truncation goes towards zero: -53.9 gives -53, where rounding down would give -54.
  const Case cases[] = {{Real(53.9), 53},   {Real(-53.9), -53},         {Real(4.2), 4},
                        {Real(1e12), 2147483647}, {Real(-1e12), -2147483647}, {Real(NAN), 0},
                        {Real(INFINITY), 2147483647}, {Real(-INFINITY), -2147483647}};
  for (const Case& c : cases) EXPECT_EQ(truncToLong(c.value), c.want) << c.value;
}

// At level 12 the view's drawing matrix takes the points to world space, at level 11.5 LocalDraw
// does; either way the world positions are mg * orient[axis] * p, for lines, circles (centre and
// radius tips) and the view positions of the screen-space members.
TEST(LocalDraw, WorldPositionsAreTheFrameTimesTheOrientation) {
  // A quarter turn with unequal scales, so a wrong order of the matrices shows. With axis 0, which
  // leaves points as they are, (1, 2, 3) goes to (5 - 2, -3 + 2, 2 + 1.5) = (3, -1, 3.5).
  const Matrix mg(Vector(5, -3, 2), Vector(0, 2, 0), Vector(-1, 0, 0), Vector(0, 0, 0.5));
  for (LONG axis = 0; axis < 6; ++axis) {
    SCOPED_TRACE(axis);
    FlatView v;
    LocalDraw ld = localDraw(v, mg, axis);
    ld.Line3D(LVector(1, 2, 3), LVector(-4, 0, 7));
    // The matrix holds the centre as its offset and the two radius vectors as its first axes, so
    // the tips are (1, 6, 3) and (1, 2, 5) before the frame is applied.
    ld.Circle3D(LMatrix(LVector(1, 2, 3), LVector(0, 4, 0), LVector(0, 0, 2), LVector()));
    ld.Line3DTop(LVector(1, 2, 3), LVector(-4, 0, 7));
    ld.Handle3DTop(LVector(-4, 0, 7), DRAWHANDLE_MIDDLE);
    const auto lines = callsOf(v, host::DrawOp::Line3D), circles = callsOf(v, host::DrawOp::Circle3D);
    // Exactly one 3D line also means that Line3DTop logged none; its call is looked for among the
    // 2D lines below.
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(circles.size(), 1u);
    // A point goes through the orientation first and the frame second; swapping the factors would
    // turn mg's scales onto other axes.
    const LMatrix m = LMatrix(mg) * LMatrix(orient[axis]);
    expectWorld(lines[0].world[0], m * LVector(1, 2, 3));
    expectWorld(lines[0].world[1], m * LVector(-4, 0, 7));
    EXPECT_EQ(lines[0].value, 0) << "the 3D line's flags";
    expectWorld(circles[0].world[0], m * LVector(1, 2, 3), "centre");
    expectWorld(circles[0].world[1], m * LVector(1, 6, 3), "first radius");
    expectWorld(circles[0].world[2], m * LVector(1, 2, 5), "second radius");
    const LVector from = m * LVector(1, 2, 3), to = m * LVector(-4, 0, 7);
    // The screen-space members log view pixels, so the expected points go through pixel(), which
    // drops the depth.
    expectLines(callsOf(v, host::DrawOp::Line2D), {{FlatView::pixel(from), FlatView::pixel(to)}});
    const auto handles = callsOf(v, host::DrawOp::Handle2D);
    ASSERT_EQ(handles.size(), 1u);
    expectWorld(handles[0].world[0], FlatView::pixel(to), "handle");
    EXPECT_EQ(handles[0].value, DRAWHANDLE_MIDDLE);
  }
}

}  // namespace
