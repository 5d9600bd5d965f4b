// The tag's drawing pass: the UV bounds, the distortion display's calls, placement and lift,
// and what it does with broken scenes.
#include <cmath>
#include <limits>

#include "tagdraw_fixture.h"

namespace {

using host::DrawOp;

// One setting of the bounds and the lines it must give; an empty list means that nothing at all
// may be drawn.
struct BoundsCase {
  const char* what;
  LONG mode;
  // The box is centred on 0.5 plus the offset and reaches half the size to each side: offset
  // -0.125 and size 0.5 in v give 0.375 - 0.25 = 0.125 to 0.375 + 0.25 = 0.625. The rectangle
  // differs in w, where it lies at the offset itself without the 0.5.
  Vector offset, size;
  std::vector<Segment> lines;  // in world space: (u, v, w) lies at (100 u, 100 - 100 v, 100 w)
};

// The twelve edges of the box u0..u1, v0..v1, w0..w1 in world space: the face at w1, the face at
// w0 (each from the corner (u1, v1) round by (u1, v0)), then the four edges from w1 to w0.
std::vector<Segment> boxLines(double u0, double u1, double v0, double v1, double w0, double w1) {
  // v runs downwards in world space: v = 0 lies at y = 100 and v = 1 at y = 0, so v = 1.5 comes
  // out at -50.
  const auto at = [](double u, double v, double w) { return LVector(100 * u, 100 - 100 * v, 100 * w); };
  std::vector<Segment> out;
  for (double w : {w1, w0})
    out.insert(out.end(), {{at(u1, v1, w), at(u1, v0, w)},
                           {at(u1, v0, w), at(u0, v0, w)},
                           {at(u0, v0, w), at(u0, v1, w)},
                           {at(u0, v1, w), at(u1, v1, w)}});
  // The corners follow in the order (u1, v1), (u1, v0), (u0, v1), (u0, v0), the same as in the
  // written-out cube of the test below.
  for (double u : {u1, u0})
    for (double v : {v1, v0}) out.push_back({at(u, v, w1), at(u, v, w0)});
  return out;
}

TEST_F(TagDraw, BoundsAreARectangleOrABoxInTheUVWObjectsFrame) {
  // The same twelve lines, in the same order, that boxLines(0, 1, 0, 1, 0, 1) gives; a change of
  // the edge order has to be made in both.
  const std::vector<Segment> box = {
      {{100, 0, 100}, {100, 100, 100}}, {{100, 100, 100}, {0, 100, 100}}, {{0, 100, 100}, {0, 0, 100}},
      {{0, 0, 100}, {100, 0, 100}},     {{100, 0, 0}, {100, 100, 0}},     {{100, 100, 0}, {0, 100, 0}},
      {{0, 100, 0}, {0, 0, 0}},         {{0, 0, 0}, {100, 0, 0}},         {{100, 0, 100}, {100, 0, 0}},
      {{100, 100, 100}, {100, 100, 0}}, {{0, 0, 100}, {0, 0, 0}},         {{0, 100, 100}, {0, 100, 0}}};
  const BoundsCase cases[] = {
      {"none", 0, zero, one, {}},
      {"unit square", 1, zero, one,
       {{{100, 0, 0}, {100, 100, 0}}, {{100, 100, 0}, {0, 100, 0}}, {{0, 100, 0}, {0, 0, 0}}, {{0, 0, 0}, {100, 0, 0}}}},
      {"shifted and stretched square: u 0.25 to 1.25, v -0.5 to 1.5", 1, Vector(Real(0.25), 0, 0), Vector(1, 2, 1),
       {{{125, -50, 0}, {125, 150, 0}}, {{125, 150, 0}, {25, 150, 0}}, {{25, 150, 0}, {25, -50, 0}},
        {{25, -50, 0}, {125, -50, 0}}}},
      {"square at the offset's w", 1, Vector(0, 0, Real(0.5)), one,
       {{{100, 0, 50}, {100, 100, 50}}, {{100, 100, 50}, {0, 100, 50}}, {{0, 100, 50}, {0, 0, 50}},
        {{0, 0, 50}, {100, 0, 50}}}},
      {"cube", 2, zero, one, box},
      {"any other mode is a cube", -1, zero, one, box},
      {"shifted and stretched cube: u 0.25 to 1.25, v 0.125 to 0.625, w -0.5 to 1.5", 2,
       Vector(Real(0.25), Real(-0.125), 0), Vector(1, Real(0.5), 2), boxLines(0.25, 1.25, 0.125, 0.625, -0.5, 1.5)},
  };
  buildSquare(1, 1, true);
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.what);
    bc->SetLong(UVWOBJ_BOUNDS_MODE, c.mode);
    bc->SetVector(UVWOBJ_BOUNDS_OFFSET, c.offset);
    bc->SetVector(UVWOBJ_BOUNDS_SIZE, c.size);
    // The tag counts as drawn even in mode 0, where it leaves no call behind.
    EXPECT_EQ(pass().tagsDrawn, 1);
    expectLines(calls(DrawOp::Line3D), c.lines);
    // Without bounds not even a pen is set. The log is empty then, so its first entries must not
    // be read below.
    if (c.mode == 0) {
      EXPECT_TRUE(view.log().empty());
      continue;
    }
    ASSERT_EQ(view.log()[0].op, DrawOp::Pen);
    expectWorld(view.log()[0].colors[0], LVector(mapColor), "the bounds' pen");
#ifdef API_R12
    ASSERT_EQ(view.log()[1].op, DrawOp::Matrix);
    EXPECT_EQ(view.log()[1].object, nullptr) << "the bounds' frame names no object";
#endif
  }
}

TEST_F(TagDraw, NothingFollowsTheBoundsWithoutADisplayOrWithAnEmptySelection) {
  buildSquare(1, 1, true);
  // The list has no Matrix entry although the API_R12 build makes one such call, so kinds() leaves
  // those out and they are counted separately.
  const std::vector<DrawOp> boundsOnly = {DrawOp::Pen, DrawOp::Line3D, DrawOp::Line3D, DrawOp::Line3D, DrawOp::Line3D};
  const auto expectBoundsOnly = [&](const char* what) {
    pass();
    EXPECT_EQ(kinds(), boundsOnly) << what;
#ifdef API_R12
    EXPECT_EQ(calls(DrawOp::Matrix).size(), 1u) << what << ": the bounds' frame, no other";
#endif
  };
  expectBoundsOnly("display off");
  distortion(2);
  bc->SetBool(UVWOBJ_DISTORTION_SELECTED, true);
  // An empty selection has to suppress the whole display, including its transparency and pen, and
  // not just the polygons.
  expectBoundsOnly("selected polygons only, none selected");
  // The counter-check: with one polygon selected and nothing else changed, the display comes back.
  source->GetPolygonS()->Select(0);
  pass();
  EXPECT_EQ(calls(DrawOp::Polygon).size(), 1u);
}

TEST_F(TagDraw, ADisplayPassSetsTransparencyMatrixAndPenOnceThenFillsAndOutlinesEachPolygon) {
  buildSquare(1, Real(0.5));
  distortion(2);
  pass();
  // Transparency and pen appear once, ahead of the polygons. The fill precedes its own outline,
  // which takes one line for each side.
  const std::vector<DrawOp> want = {DrawOp::Transparency, DrawOp::Pen,    DrawOp::Polygon, DrawOp::Line3D,
                                    DrawOp::Line3D,       DrawOp::Line3D, DrawOp::Line3D};
  EXPECT_EQ(kinds(), want);
#ifdef API_R12
  EXPECT_EQ(view.log()[1].op, DrawOp::Matrix) << "the source's frame, before the pen";
  EXPECT_EQ(view.log()[1].object, source) << "drawn as the source object";
#endif
  const host::DrawCall fill = calls(DrawOp::Polygon)[0];
  EXPECT_EQ(fill.value, 1) << "a quad";
  // In the UVW object's scale the UV sides are 100 and 50 long with a mean of 75, while the
  // square's sides are all equal. The sides thus stand at 4/3 and 2/3 of their share, which is 1/4
  // and 1/3 off; the mean of these is 7/24, hence 1 + 7/24 = 31/24.
  for (int k = 0; k < 4; ++k) expectColor(fill.colors[k], kBase, 31.0 / 24, "2 by 1 UVs on a square, edge measure");
  expectWorld(calls(DrawOp::Pen)[0].colors[0], LVector(kBase), "outline colour");
}

// The factor is what the base colour is multiplied by; 1 stands for no distortion.
struct ModeCase {
  LONG mode;
  double factor;
};

TEST_F(TagDraw, EachModeColoursThe2By1Rectangle) {
  buildSquare(1, Real(0.5));
  // The UVW object's scale is (100, -100, 100), as the menu command sets it.
  const ModeCase cases[] = {{2, 31.0 / 24}, {3, 1}, {4, 1}, {5, 1}, {-1, 1}, {1, 1}};
  // Mode 1 gives 1 here because a lone polygon holds the whole UV area and the whole 3D area,
  // whatever its shape. Mode 4 compares angles, and both rectangles have right ones.
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    distortion(c.mode);
    pass();
    ASSERT_EQ(calls(DrawOp::Polygon).size(), 1u);
    expectColor(calls(DrawOp::Polygon)[0].colors[0], kBase, c.factor);
    EXPECT_EQ(calls(DrawOp::Line3D).size(), 4u) << "outlines as usual";
  }
  // The edge measure counts UV lengths in the UVW object's scale: twice as tall, the rectangle
  // is a square.
  made.uvw->SetScale(Vector(100, -200, 100));
  distortion(2);
  pass();
  // The sides now measure 1 x 100 along u and 0.5 x 200 along v, so all four are equal, as on the
  // square.
  expectColor(calls(DrawOp::Polygon)[0].colors[0], kBase, 1, "in the UVW object's scale");
}

TEST_F(TagDraw, ContrastScalesTheDistortion) {
  buildSquare(1, Real(0.5));
  distortion(2);
  // The deviation of 7/24 is multiplied by 1 + contrast: 0 leaves it as it is, -1 removes it, and
  // 1 doubles it to 14/24.
  const ModeCase cases[] = {{0, 31.0 / 24}, {-1, 1}, {1, 1 + 14.0 / 24}};  // mode holds the contrast here
  for (const ModeCase& c : cases) {
    bc->SetReal(UVWOBJ_DISTORTION_CONTRAST, Real(c.mode));
    pass();
    expectColor(calls(DrawOp::Polygon)[0].colors[0], kBase, c.factor, "contrast");
  }
}

TEST_F(TagDraw, TheAreaMeasureComparesSharesOfTheWholeObject) {
  // Two squares of equal 3D area side by side whose UV areas stand 2 to 1.
  build({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {4, 0, 0}, {4, 2, 0}}, {{0, 1, 2, 3}, {1, 4, 5, 2}},
        {UVWStruct(Vector(0, 0, 0), Vector(Real(0.5), 0, 0), Vector(Real(0.5), Real(0.5), 0), Vector(0, Real(0.5), 0)),
         UVWStruct(Vector(0, 0, 0), Vector(Real(0.5), 0, 0), Vector(Real(0.5), Real(0.25), 0), Vector(0, Real(0.25), 0))});
  distortion(1);
  pass();
  auto fills = calls(DrawOp::Polygon);
  ASSERT_EQ(fills.size(), 2u);
  // The UV areas are 0.25 and 0.125 with a mean of 0.1875, and the 3D areas are equal, so the
  // ratios are 4/3 and 2/3. A ratio r above 1 gives 1 + (1 - 1/r) = 1.25, while one below 1 is
  // used as it is.
  expectColor(fills[0].colors[0], kBase, 1.25, "the larger UV share");
  expectColor(fills[1].colors[0], kBase, 2.0 / 3, "the smaller UV share");
  // One polygon drawn alone: the means still divide by the whole polygon count, so the ratio is 1.
  bc->SetBool(UVWOBJ_DISTORTION_SELECTED, true);
  source->GetPolygonS()->Select(1);
  pass();
  fills = calls(DrawOp::Polygon);
  ASSERT_EQ(fills.size(), 1u);
  // Both means are half of polygon 1's own value, 0.125 / 2 in UV and 4 / 2 in 3D. Each share is
  // therefore 2, and the two cancel.
  expectColor(fills[0].colors[0], kBase, 1, "a single drawn polygon");
  // Corner 1 tells the polygons apart: it is (4, 0, 0) in polygon 1 but (2, 0, 0) in polygon 0.
  // The lift adds 0.1 x 0.02 times the length of the object's half size (2, 1, 0).
  expectWorld(fills[0].world[1], LVector(4, 0, 0) + LVector(0, 0, 0.1 * 0.02 * std::sqrt(5.0)), "polygon 1 drawn");
}

TEST_F(TagDraw, SelectedIndicesBeyondThePolygonsAreSkippedInBothPasses) {
  build({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {4, 0, 0}, {4, 2, 0}}, {{0, 1, 2, 3}, {1, 4, 5, 2}},
        {UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)),
         UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0))});
  bc->SetBool(UVWOBJ_DISTORTION_SELECTED, true);
  BaseSelect* sel = source->GetPolygonS();
  sel->Select(1);
  // The source has polygons 0 and 1, so everything from 2 upwards lies outside its arrays; polygon
  // 1 is the one usable index.
  sel->SelectRange(2, 40);
  sel->Select(1000000);
  // The area measure needs its means before the first colour, so in mode 1 a stray index has to be
  // skipped while measuring as well as while drawing.
  for (LONG mode : {1, 2}) {
    distortion(mode);
    EXPECT_EQ(pass().tagsDrawn, 1);
    const auto fills = calls(DrawOp::Polygon);
    ASSERT_EQ(fills.size(), 1u) << "mode " << mode;
    expectColor(fills[0].colors[0], kBase, 1, "only polygon 1 counts");
  }
}

struct TransparencyCase {
  Real value;
  LONG want;
};

TEST_F(TagDraw, TransparencyIs255TimesTheValueTruncatedAndClamped) {
  buildSquare(1, 1);
  distortion(3);
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  // 0.5 gives 127.5 and so 127. For 1e30 the limit has to apply before the conversion, because
  // turning an out-of-range floating-point value into an integer is undefined in C++. NaN fails
  // every comparison and has to end up at 0.
  const TransparencyCase cases[] = {{0, 0}, {Real(0.5), 127}, {1, 255}, {2, 255}, {Real(-0.5), 0}, {Real(1e30), 255}, {nan, 0}};
  for (const TransparencyCase& c : cases) {
    bc->SetReal(UVWOBJ_DISTORTION_TRANSPARENCY, c.value);
    pass();
    const auto set = calls(DrawOp::Transparency);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].value, c.want) << c.value;
    // The record of the fill holds the transparency in force when it was drawn, which shows that
    // the value was set beforehand.
    EXPECT_EQ(calls(DrawOp::Polygon)[0].transparency, c.want) << c.value;
  }
}

TEST_F(TagDraw, ATriangleHasThreeCornersAndThreeOutlineLines) {
  // The fourth UV corner is far off on purpose of the check: a triangle has no use for it, and
  // reading it would change the angles and with them the factor.
  build({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}},
        {UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(9, 9, 9))});
  distortion(4);
  // Even with a lift of 0 the outline keeps its distance of a third, on the positive side.
  bc->SetReal(UVWOBJ_DISTORTION_LIFT, 0);
  pass();
  const auto fills = calls(DrawOp::Polygon);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].value, 0) << "a triangle";
  EXPECT_EQ(fills[0].count, 3);
  expectColor(fills[0].colors[0], kBase, 1, "same angles");
  const LVector o(0, 0, 1.0 / 3);  // the outline a third of a unit along the normal +Z
  // Each line runs from a corner to the one before it: a to c, b to a, c to b.
  expectLines(calls(DrawOp::Line3D), {{LVector(0, 0, 0) + o, LVector(0, 3, 0) + o},
                                      {LVector(3, 0, 0) + o, LVector(0, 0, 0) + o},
                                      {LVector(0, 3, 0) + o, LVector(3, 0, 0) + o}});
}

struct LiftCase {
  const char* what;
  Real lift;
  LONG place;
};

TEST_F(TagDraw, TheLiftMovesFillAndOutlineAlongTheNormalOnTheObjectOnly) {
  buildSquare(1, 1);
  distortion(3);
  // rad is half the extent of the object, here a 2 by 2 square without depth.
  const double radLength = std::sqrt(2.0);  // rad (1, 1, 0)
  // Placements outside 1 to 6 behave like 0, so the lift applies to them too.
  const LiftCase cases[] = {{"default lift", Real(0.1), 0},       {"lift -1", -1, 0},
                            {"placement 7 draws on the object", -1, 7}, {"placement -1 too", Real(0.1), -1},
                            {"a huge placement too", Real(0.1), 1000000}};
  for (const LiftCase& c : cases) {
    SCOPED_TRACE(c.what);
    bc->SetReal(UVWOBJ_DISTORTION_LIFT, c.lift);
    bc->SetLong(UVWOBJ_DISTORTION_PLACE, c.place);
    pass();
    // The lift is relative to the object's size, the outline's extra third is not. Lift 0.1 puts
    // the fill at about 0.0028 and the outline at 0.3362; lift -1 puts them at about -0.0283 and
    // -0.3616, both on the other side.
    const double fill = c.lift * radLength * 0.02, line = fill + (c.lift < 0 ? -1.0 : 1.0) / 3;
    const LVector square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const host::DrawCall polygon = calls(DrawOp::Polygon)[0];
    for (int k = 0; k < 4; ++k) expectWorld(polygon.world[k], square[k] + LVector(0, 0, fill), "fill corner");
    const auto lines = calls(DrawOp::Line3D);
    ASSERT_EQ(lines.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      expectWorld(lines[k].world[0], square[k] + LVector(0, 0, line), "outline from corner k");
      // (k + 3) % 4 steps back by one and wraps round, so corner 0 is joined to corner 3.
      expectWorld(lines[k].world[1], square[(k + 3) % 4] + LVector(0, 0, line), "to the corner before");
    }
  }
}

TEST_F(TagDraw, APlacementBesideTheObjectFollowsItsFrameWithoutLift) {
  // The 2 by 2 square with a spare point that gives the source a half size of (1, 2, 0.5).
  build({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 4, 1}}, {{0, 1, 2, 3}},
        {UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0))});
  distortion(3);
  // The source turned a quarter about Z, scaled by 2 and moved: its own +Y is the world's -X.
  const Matrix frame(Vector(10, 0, 0), Vector(0, 2, 0), Vector(-2, 0, 0), Vector(0, 0, 2));
  source->SetMg(frame);
  const LVector square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  struct Place {
    LONG place;
    LVector shift;  // in the source's own space: 2.2 x rad along the axis
  };
  // Odd placements go along the positive axis and even ones along the negative, in the order x, y,
  // z. With the half size (1, 2, 0.5) the distances are 2.2, 4.4 and 1.1.
  const Place places[] = {{1, {2.2, 0, 0}}, {2, {-2.2, 0, 0}}, {3, {0, 4.4, 0}},
                          {4, {0, -4.4, 0}}, {5, {0, 0, 1.1}}, {6, {0, 0, -1.1}}};
  // The fill must come out the same for both lifts; their sign still decides the side of the
  // outline.
  for (Real lift : {Real(0.1), Real(-1)})
    for (const Place& p : places) {
      SCOPED_TRACE(p.place);
      bc->SetReal(UVWOBJ_DISTORTION_LIFT, lift);
      bc->SetLong(UVWOBJ_DISTORTION_PLACE, p.place);
      pass();
      const LMatrix g(frame);
      const host::DrawCall polygon = calls(DrawOp::Polygon)[0];
      const auto lines = calls(DrawOp::Line3D);
      // Given in the source's own space, so the frame's scale of 2 turns the third into two thirds
      // in the world.
      const LVector outline(0, 0, lift < 0 ? -1.0 / 3 : 1.0 / 3);
      for (int k = 0; k < 4; ++k) {
        // For placement 3 the corner (0, 0, 0) moves to (0, 4.4, 0), which the frame takes to x =
        // 10 - 2 x 4.4 = 1.2.
        expectWorld(polygon.world[k], g * (square[k] + p.shift), "the fill lies on the moved points");
        expectWorld(lines[k].world[0], g * (square[k] + p.shift + outline), "the outline a third off, by the lift's sign");
      }
    }
}

// The second polygon has no extent in space or in UV, so it has no normal, and its lengths and
// areas are zero. Dividing by them unguarded would put NaN or infinity into positions and colours.
TEST_F(TagDraw, APolygonOnOnePointGetsNoOffsetAndTheSmallestAreas) {
  build({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
        {{0, 1, 2, 3}, {4, 5, 6, 7}},
        {UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)),
         UVWStruct(Vector(1, 1, 0), Vector(1, 1, 0), Vector(1, 1, 0), Vector(1, 1, 0))});
  for (LONG mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    distortion(mode);
    pass();
    const auto fills = calls(DrawOp::Polygon);
    ASSERT_EQ(fills.size(), 2u);
    for (int k = 0; k < 4; ++k) {
      expectWorld(fills[1].world[k], LVector(5, 5, 5), "no fill offset");
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(fills[1].colors[k][c])) << "colour of corner " << k;
    }
    const auto lines = calls(DrawOp::Line3D);
    ASSERT_EQ(lines.size(), 8u);
    expectWorld(lines[4].world[0], LVector(5, 5, 5), "no outline offset");
  }
  // Area measure: both sizes are 1e-12, so its ratio is S / Q of the whole object.
  distortion(1);
  pass();
  // q sums the UV sizes and s the 3D sizes, both as twice the area: 2 for the unit square and 8
  // for the 2 by 2 one, plus 1e-12 for the collapsed polygon. r is then s / q, about 4, and the
  // factor about 1.75.
  const double q = 2 + 1e-12, s = 8 + 1e-12, r = (1e-12 / (q / 2 * 1e-12)) * (s / 2);
  expectColor(calls(DrawOp::Polygon)[1].colors[0], kBase, 1 + (1 - 1 / r));
}

TEST_F(TagDraw, BrokenScenesDrawNothingOrSkipWhatCannotBeRead) {
  buildSquare(1, 1, true);
  distortion(2);
  // A tag copy with fewer entries than the source has polygons: nothing at all.
  ASSERT_TRUE(made.copyTag->Resize(0));
  // The tag still counts as drawn, but the bounds are missing from the log too, although they do
  // not need the UV entries.
  EXPECT_EQ(pass().tagsDrawn, 1);
  EXPECT_TRUE(view.log().empty());
  ASSERT_TRUE(made.copyTag->Resize(1));
  setUVWEntry(made.copyTag, 0, UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)));
  // A polygon with a corner outside the point array is skipped; the bounds still draw.
  source->GetPolygonW()[0].c = 99;
  // The source has four points, so corner 99 lies outside. The four lines counted below are those
  // of the bounds, as the skipped polygon gets no outline either.
  pass();
  EXPECT_TRUE(calls(DrawOp::Polygon).empty());
  EXPECT_EQ(calls(DrawOp::Line3D).size(), 4u);
  // The source deleted: its link no longer resolves, nothing is drawn.
  BaseObject* gone = source;
  // source points to freed memory from here on and must not be used below.
  BaseObject::Free(gone);
  pass();
  EXPECT_TRUE(view.log().empty());
}

TEST_F(TagDraw, TheAreaMeasureAloneAllocatesAndAFailedArraySkipsOnlyTheDisplay) {
  buildSquare(1, 1, true);
  const std::vector<DrawOp> boundsOnly = {DrawOp::Pen, DrawOp::Line3D, DrawOp::Line3D, DrawOp::Line3D, DrawOp::Line3D};
  for (LONG mode : {1, 2, 3, 4}) {
    distortion(mode);
    const long before = host::allocationCount();
    pass();
    // The two allocations in mode 1 are what the skip values 0 and 1 below aim at; another array
    // there would need a further value.
    EXPECT_EQ(host::allocationCount() - before, mode == 1 ? 2 : 0) << "mode " << mode;
  }
  distortion(1);
  for (long skip : {0, 1}) {
    host::failAllocations(skip, 1);
    pass();
    // Switched off before the comparison, so that the armed failure cannot hit an allocation of
    // the test itself.
    host::failAllocations(0, 0);
    EXPECT_EQ(kinds(), boundsOnly) << "array " << skip << " failed";
  }
  // After both failures an ordinary pass draws the polygon again, so a failed array leaves no
  // lasting mark on the tag.
  pass();
  EXPECT_EQ(calls(DrawOp::Polygon).size(), 1u);
}

}  // namespace
