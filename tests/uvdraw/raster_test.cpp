// The UV draw command's rasterising rules and palette, without a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "case_names.h"
#include "uvdraw.h"

namespace {

// Pins down the arithmetic that turns UV coordinates into pixels and palette colours into bytes.
// uvDrawPoint maps one corner; uvDrawPolygon does this for a whole polygon, closes it by repeating
// the first point, and clips it when a corner lies too far out. Outline colours come from the
// scene colour, and tints from the outline. The palette cases compare calcColor with a table and
// check that its index wraps. The functions are called with plain values, so no order of calls
// matters.
struct PointCase {
  const char* name;
  LReal u, v;
  // Width and height less one: 99 and 49 stand for a 100 by 50 canvas, so that u = 1 lands on its
  // last column.
  LONG w1, h1;
  LONG fillX, fillY;  // the outline lies at fillX - 1
};

const LReal kNaN = std::numeric_limits<LReal>::quiet_NaN();
const LReal kInf = std::numeric_limits<LReal>::infinity();
// Bound on either side for a pixel coordinate; anything beyond it, infinity included, ends up
// here.
const LONG kLimit = 1073741824;

// The results fit x = u * w1 + 1.5 and y = v * h1 + 0.5, cut towards zero. For 0.25 and 9 that is
// 3.75 and 2.75, giving 3 and 2; for -0.2 it is -0.3 and -1.3, giving 0 and -1.
const PointCase kPointCases[] = {
    {"origin at 100x50", 0, 0, 99, 49, 1, 0},
    {"far corner at 100x50", 1, 1, 99, 49, 100, 49},
    {"middle at 100x50", 0.5, 0.5, 99, 49, 51, 25},
    {"just below a half rounds down", 0.25, 0.25, 9, 9, 3, 2},
    {"negative truncates towards zero", -0.2, -0.2, 9, 9, 0, -1},
    {"beyond the square", 2, 3, 9, 9, 19, 27},
    {"huge", 1e30, 1e30, 99, 49, kLimit, kLimit},
    {"huge negative", -1e30, -1e30, 99, 49, -kLimit, -kLimit},
    {"infinite", kInf, -kInf, 99, 49, kLimit, -kLimit},
    {"not a number counts as 0", kNaN, kNaN, 99, 49, 1, 0},
};

class UVDrawPoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(UVDrawPoint, MapsToTheFillPosition) {
  const PointCase& c = GetParam();
  GE_POINT2D p = uvDrawPoint(c.u, c.v, c.w1, c.h1);
  EXPECT_EQ(p.x, c.fillX);
  EXPECT_EQ(p.y, c.fillY);
}

INSTANTIATE_TEST_SUITE_P(Cases, UVDrawPoint, ::testing::ValuesIn(kPointCases), ByName());

TEST(UVDrawPolygon, TriangleGivesFourPointsQuadFive) {
  const UVWStruct uvw(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0));
  GE_POINT2D p[5];
  ASSERT_EQ(uvDrawPolygon(uvw, CPolygon(0, 1, 2, 3), 99, 49, p), 5);
  const LONG quad[5][2] = {{1, 0}, {100, 0}, {100, 49}, {1, 49}, {1, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p[i].x, quad[i][0]) << i;
    EXPECT_EQ(p[i].y, quad[i][1]) << i;
  }
  // A triangle's fourth corner is never read.
  const UVWStruct tri(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(Real(0.5), Real(0.5), 0));
  // The repeated last index, 6 and 6, marks a triangle. The index values do not select UVs:
  // corners are taken by position, so 4, 5, 6 still use the first three.
  ASSERT_EQ(uvDrawPolygon(tri, CPolygon(4, 5, 6, 6), 99, 49, p), 4);
  const LONG triangle[4][2] = {{1, 0}, {100, 0}, {100, 49}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].x, triangle[i][0]) << i;
    EXPECT_EQ(p[i].y, triangle[i][1]) << i;
  }
}

// A corner beyond the pixel bound: the polygon is clipped to the bound along its own edges.
TEST(UVDrawPolygon, FarCornerIsClippedAlongItsEdges) {
  const UVWStruct tri(Vector(Real(0.5), Real(0.5), 0), Vector(Real(1e12), Real(1e10), 0),
                      Vector(Real(0.5), Real(0.6), 0), Vector(Real(0.5), Real(0.6), 0));
  // Clipping can replace one corner with two, so the buffer has to be larger than a closed quad
  // needs.
  GE_POINT2D p[UVDRAW_MAX_POINTS];
  ASSERT_EQ(uvDrawPolygon(tri, CPolygon(0, 1, 2, 2), 100, 100, p), 5);
  // Going through Real first gives the expected values the same rounding as the stored UVs.
  const LReal far = LReal(Real(1e12)) * 100 + 1.5, farY = LReal(Real(1e10)) * 100 + 0.5;
  // Corner 0, the edge's end at the bound, the other edge's start there, corner 2, corner 0.
  EXPECT_EQ(p[0].x, 51);
  EXPECT_EQ(p[0].y, 50);
  EXPECT_EQ(p[1].x, kLimit);
  // The point where the edge from (51.5, 50.5) meets x = kLimit. The edge rises by about 0.01 per
  // pixel, so y is near 10.7 million; clamping the corner's x and y separately would give kLimit
  // for both and bend the edge.
  EXPECT_NEAR(p[1].y, 50.5 + (kLimit - 51.5) * (farY - 50.5) / (far - 51.5), 1);
  EXPECT_EQ(p[2].x, kLimit);
  EXPECT_NEAR(p[2].y, 60.5 + (kLimit - 51.5) * (farY - 60.5) / (far - 51.5), 1);
  EXPECT_EQ(p[3].x, 51);
  EXPECT_EQ(p[3].y, 60);
  EXPECT_EQ(p[4].x, p[0].x);
  EXPECT_EQ(p[4].y, p[0].y);
  // Wholly beyond the bound: the corners, clamped, off every canvas.
  const UVWStruct gone(Vector(Real(1e12), 0, 0), Vector(Real(2e12), 0, 0), Vector(Real(2e12), 1, 0),
                       Vector(Real(1e12), 1, 0));
  ASSERT_EQ(uvDrawPolygon(gone, CPolygon(0, 1, 2, 3), 100, 100, p), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i].x, kLimit) << i;
}

struct ColourCase {
  LVector colour;
  UVDrawRGB outline, tint;
};

TEST(UVDrawColours, OutlineTruncatesAndTintLightens) {
  // Outline is the part times 255, cut: 0.25 gives 63.75, so 63. Tint is halfway from there to
  // 255, cut again: (63 + 255) / 2 = 159.
  const ColourCase cases[] = {
      {LVector(0.5, 0.25, 1.0), {127, 63, 255}, {191, 159, 255}},
      {LVector(0, 0, 0), {0, 0, 0}, {127, 127, 127}},
      {LVector(1, 1, 1), {255, 255, 255}, {255, 255, 255}},
      {LVector(0.1, 0.999, 0.5), {25, 254, 127}, {140, 254, 191}},
      // Out of range and not a number stay within a byte.
      {LVector(-1, 7, kNaN), {0, 255, 0}, {127, 255, 127}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colour.x << " " << c.colour.y << " " << c.colour.z);
    // The tint takes the outline's bytes and not the scene colour, so the first cut carries over
    // into it.
    UVDrawRGB o = uvDrawOutline(c.colour), t = uvDrawTint(o);
    EXPECT_EQ(o.r, c.outline.r);
    EXPECT_EQ(o.g, c.outline.g);
    EXPECT_EQ(o.b, c.outline.b);
    EXPECT_EQ(t.r, c.tint.r);
    EXPECT_EQ(t.g, c.tint.g);
    EXPECT_EQ(t.b, c.tint.b);
  }
}

// The sixty colours in thirds, row by row.
const char* const kPalette[10][6] = {
    {"300", "030", "003", "330", "033", "303"}, {"200", "020", "002", "220", "022", "202"},
    {"100", "010", "001", "110", "011", "101"}, {"322", "232", "223", "332", "233", "323"},
    {"311", "131", "113", "331", "133", "313"}, {"211", "121", "112", "221", "122", "212"},
    {"312", "231", "123", "321", "132", "213"}, {"302", "230", "023", "320", "032", "203"},
    {"301", "130", "013", "310", "031", "103"}, {"201", "120", "012", "210", "021", "102"},
};

// Reads one table entry for i from 0 to 59, six to a row: 20 is row 3, column 2, "223", which
// gives (2/3, 2/3, 1).
LVector paletteEntry(int i) {
  const char* d = kPalette[i / 6][i % 6];
  return LVector(d[0] - '0', d[1] - '0', d[2] - '0') / 3.0;
}

TEST(UVDrawPalette, SixtyColours) {
  for (int i = 0; i < 60; ++i) EXPECT_EQ(UVDrawMenu::calcColor(i), paletteEntry(i)) << i;
  // Red, green, blue, yellow, cyan, magenta come first.
  EXPECT_EQ(UVDrawMenu::calcColor(3), LVector(1, 1, 0));
  EXPECT_EQ(UVDrawMenu::calcColor(5), LVector(1, 0, 1));
}

TEST(UVDrawPalette, Wraps) {
  // Negative indices count back from the end. In C++ -61 % 60 is -1, so a bare remainder would not
  // give 59.
  const LONG cases[][2] = {{60, 0}, {61, 1}, {119, 59}, {600, 0}, {-1, 59}, {-60, 0}, {-61, 59}};
  for (const auto& c : cases) EXPECT_EQ(UVDrawMenu::calcColor(c[0]), UVDrawMenu::calcColor(c[1])) << c[0];
}

}  // namespace
