/*
 * Checks a pixel canvas and its PNG files by exact result. The drawing tests paint on a small
 * canvas and read it back with picture() as rows of text or with lit() as a set of coordinates.
 * These are compared with pictures written out by hand, or with slow reference functions that use
 * none of the canvas's code and also cover random input from fixed seeds. Translucent pens show
 * whether a pixel was blended more than once. The last groups check the byte layout, the blending
 * arithmetic, which sizes init() refuses, and that failed PNG calls leave files and canvas as they
 * were.
 */
#include "host_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "case_names.h"
#include "temp_folder.h"

namespace {

using host::Canvas;
using host::CanvasPoint;
using Picture = std::vector<std::string>;
using PixelSet = std::set<std::pair<int, int>>;
// The difference of two int coordinates can reach 2^32 - 1, so a product of two such differences
// can pass the range of int64_t. The reference functions form those products in 128 bits to stay
// exact.
__extension__ typedef __int128 Wide;

// The pen keeps the colour it has on a new canvas, and tests that never call setColor() rely on
// that colour lighting a channel. A failed init() is reported with EXPECT because ASSERT cannot be
// used in a function that returns a value.
Canvas makeCanvas(int w, int h, int bits = 32) {
  Canvas c;
  EXPECT_TRUE(c.init(w, h, bits));
  return c;
}

// '#' where any colour channel is set.
Picture picture(const Canvas& c) {
  Picture rows;
  for (int y = 0; y < c.height(); ++y) {
    std::string row;
    for (int x = 0; x < c.width(); ++x) {
      // Alpha is left out of the test on purpose: an untouched pixel of a 24-bit canvas reads as
      // alpha 255, so counting alpha would mark the whole picture.
      const Canvas::Pixel p = c.pixel(x, y);
      row += (p.r || p.g || p.b) ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// Uses the same test as picture() but gives (x, y) pairs, the form the reference functions return.
// A pixel painted twice appears once, so overdraw has to be checked through the pixel values.
PixelSet lit(const Canvas& c) {
  PixelSet s;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Canvas::Pixel p = c.pixel(x, y);
      if (p.r || p.g || p.b) s.insert({x, y});
    }
  return s;
}

std::string joined(const Picture& p) {
  // The leading newline puts the first row on a line of its own, so the rows stand under each
  // other in a failure message.
  std::string s = "\n";
  for (const std::string& row : p) s += row + "\n";
  return s;
}

// ---- Lines ------------------------------------------------------------------------------------

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  Picture expected;  // 8x6 canvas
};

// From -kBig to kBig is 2^31, one more than INT_MAX, so even the length of such a line does not
// fit an int.
const int kBig = 1 << 30;

// For "shallow", 4 steps along x and 1 along y, the minor step is floor((2*i + 4) / 8), which
// turns 1 at i = 2. Drawn from (0,0) the pixel at x = 2 is therefore already in row 1. Drawn from
// (4,1) the same tie leaves it in row 0, so swapping the end points changes the picture.
const LineCase kLineCases[] = {
    {"horizontal", 1, 2, 5, 2, {"........", "........", ".#####..", "........", "........", "........"}},
    {"vertical", 3, 4, 3, 0, {"...#....", "...#....", "...#....", "...#....", "...#....", "........"}},
    {"diagonal", 0, 0, 4, 4, {"#.......", ".#......", "..#.....", "...#....", "....#...", "........"}},
    {"antidiagonal", 7, 0, 2, 5, {".......#", "......#.", ".....#..", "....#...", "...#....", "..#....."}},
    // Half-way ties round away from the start.
    {"shallow", 0, 0, 4, 1, {"##......", "..###...", "........", "........", "........", "........"}},
    {"shallow reversed", 4, 1, 0, 0, {"###.....", "...##...", "........", "........", "........", "........"}},
    {"steep", 1, 0, 3, 5, {".#......", ".#......", "..#.....", "..#.....", "...#....", "...#...."}},
    {"single point", 6, 3, 6, 3, {"........", "........", "........", "......#.", "........", "........"}},
    {"far horizontal", -kBig, 3, kBig, 3, {"........", "........", "........", "########", "........", "........"}},
    {"far diagonal", -kBig, -kBig, kBig, kBig, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."}},
    // k(i) reaches 1 exactly at x = 0.
    {"far shallow", -kBig, 0, kBig, 1, {"........", "########", "........", "........", "........", "........"}},
    {"int extremes", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."}},
    {"outside", -10, -3, 20, -1, {"........", "........", "........", "........", "........", "........"}},
    {"grazes corner", -3, 3, 3, -3, {"#.......", "........", "........", "........", "........", "........"}},
};

class LineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTest, DrawsExactPixels) {
  const LineCase& lc = GetParam();
  // The expected pictures are written for this size, and joined() compares whole rows, so both
  // have to change together.
  Canvas c = makeCanvas(8, 6);
  c.line(lc.x1, lc.y1, lc.x2, lc.y2);
  EXPECT_EQ(joined(picture(c)), joined(lc.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineTest, ::testing::ValuesIn(kLineCases), ByName());

// The pixels of the whole walk (from k(i) = floor((2*i*db + da) / (2*da))) that fall in the canvas.
PixelSet referenceLine(int w, int h, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  PixelSet s;
  // The parameters are 64 bits wide so that these subtractions hold for the full int range.
  const int64_t dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  // On an exact diagonal either axis may lead: with db equal to da, k(i) is floor((2*i + 1) / 2) =
  // i.
  const bool xMajor = dx >= dy;
  const int64_t a0 = xMajor ? x1 : y1, b0 = xMajor ? y1 : x1;
  const int64_t sa = (xMajor ? x2 >= x1 : y2 >= y1) ? 1 : -1, sb = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
  const int64_t da = std::max(dx, dy), db = std::min(dx, dy);
  // Runs over the canvas's columns or rows instead of the line's own steps, which can number 2^32.
  // Each m is turned back into the step i that reaches it: a line starting at 5 and going down
  // reaches m = 3 at i = 2.
  for (int64_t m = 0; m < (xMajor ? w : h); ++m) {
    const int64_t i = (m - a0) * sa;
    // The line has not started yet or has already ended at this column or row.
    if (i < 0 || i > da) continue;
    // A single point has da = 0 and would divide by zero. Otherwise 2*i*db can come near 2^65,
    // hence the wide product.
    const int64_t k = da == 0 ? 0 : int64_t((Wide(2 * i) * db + da) / (2 * Wide(da)));
    const int64_t minor = b0 + sb * k;
    const int64_t x = xMajor ? m : minor, y = xMajor ? minor : m;
    if (x >= 0 && y >= 0 && x < w && y < h) s.insert({int(x), int(y)});
  }
  return s;
}

// The canvas has different odd sides, so a mix-up of width and height shows in the result.
TEST(LineClipping, ClippedWalkMatchesWholeWalk) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pick(0, 2), nearCanvas(-40, 60), anywhere(INT_MIN, INT_MAX);
  // The choice is made for each coordinate, one in three from the whole int range, so one line can
  // have a near end and a very distant one.
  auto coord = [&] { return pick(rng) == 0 ? anywhere(rng) : nearCanvas(rng); };
  for (int n = 0; n < 2000; ++n) {
    const int x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
    Canvas c = makeCanvas(23, 17);
    c.line(x1, y1, x2, y2);
    ASSERT_EQ(lit(c), referenceLine(23, 17, x1, y1, x2, y2)) << x1 << "," << y1 << " -> " << x2 << "," << y2;
  }
}

TEST(LineClipping, ClippedLineIsAWindowOfTheUnclippedOne) {
  // Drawn whole on a large canvas, shifted, then cut to the small one's window.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-100, 120);
  // Moves the range -100..120 to 0..220, which lies inside the 230 pixel canvas, so the large
  // drawing needs no clipping. This check does not depend on the formula in referenceLine().
  const int shift = 100;
  for (int n = 0; n < 300; ++n) {
    const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    Canvas small = makeCanvas(20, 15), big = makeCanvas(230, 230, 24);
    small.line(x1, y1, x2, y2);
    big.line(x1 + shift, y1 + shift, x2 + shift, y2 + shift);
    PixelSet window;
    for (const auto& p : lit(big))
      if (p.first >= shift && p.first < shift + 20 && p.second >= shift && p.second < shift + 15)
        window.insert({p.first - shift, p.second - shift});
    ASSERT_EQ(lit(small), window) << x1 << "," << y1 << " -> " << x2 << "," << y2;
  }
}

TEST(PolyLine, DrawsEachSegmentAndJointsOnce) {
  Canvas c = makeCanvas(8, 6);
  // Over an empty pixel this gives (200*128 + 127) / 255 = 100. A second blend would give (200*128
  // + 100*127 + 127) / 255 = 150, so a joint drawn by both of its segments would show.
  c.setColor(200, 0, 0, 128);
  const CanvasPoint pts[] = {{0, 0}, {4, 0}, {4, 4}, {1, 4}};
  c.polyLine(pts, 4);
  EXPECT_EQ(joined(picture(c)),
            joined({"#####...", "....#...", "....#...", "....#...", ".####...", "........"}));
  // Every lit pixel blended exactly once, the joints too.
  for (const auto& p : lit(c)) {
    const Canvas::Pixel px = c.pixel(p.first, p.second);
    EXPECT_EQ(px.r, 100) << p.first << "," << p.second;
    EXPECT_EQ(px.a, 128) << p.first << "," << p.second;
  }
}

TEST(PolyLine, FewerThanTwoPointsDrawNothing) {
  Canvas c = makeCanvas(4, 4);
  const CanvasPoint pt{1, 1};
  c.polyLine(&pt, 1);
  c.polyLine(&pt, 0);
  // The count alone looks valid here, so the null pointer has to be noticed before a point is
  // read.
  c.polyLine(nullptr, 5);
  EXPECT_TRUE(lit(c).empty());
}

// ---- Polygons ---------------------------------------------------------------------------------

struct PolygonCase {
  const char* name;
  std::vector<CanvasPoint> points;
  Picture expected;  // 10x10 canvas
};

// Pixels on the outline belong to the fill: the slanted side of "triangle" is x + y = 9, so row 2
// runs from x = 1 to x = 7 inclusive. Inside is decided by the even-odd rule. Points that enclose
// no area are still drawn, as a connected line or a single pixel.
const PolygonCase kPolygonCases[] = {
    {"triangle",
     {{1, 1}, {8, 1}, {1, 8}},
     {"..........", ".########.", ".#######..", ".######...", ".#####....", ".####.....", ".###......",
      ".##.......", ".#........", ".........."}},
    {"triangle closed explicitly",
     {{1, 1}, {8, 1}, {1, 8}, {1, 1}},
     {"..........", ".########.", ".#######..", ".######...", ".#####....", ".####.....", ".###......",
      ".##.......", ".#........", ".........."}},
    {"diamond",
     {{4, 0}, {8, 4}, {4, 8}, {0, 4}},
     {"....#.....", "...###....", "..#####...", ".#######..", "#########.", ".#######..", "..#####...",
      "...###....", "....#.....", ".........."}},
    // A notch cut into the top; its outline stays covered.
    {"concave arrowhead",
     {{0, 0}, {4, 4}, {8, 0}, {4, 8}},
     {"#.......#.", ".#.....#..", ".##...##..", "..##.##...", "..#####...", "...###....", "...###....",
      "....#.....", "....#.....", ".........."}},
    // Wound twice: the inside is crossed an even number of times, only the boundary stays.
    {"square wound twice",
     {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {5, 1}, {5, 5}, {1, 5}},
     {"..........", ".#####....", ".#...#....", ".#...#....", ".#...#....", ".#####....", "..........",
      "..........", "..........", ".........."}},
    // Only x + y <= 17 reaches into the canvas; the other sides pass outside its corners.
    {"clipped by every side",
     {{-5, 4}, {4, -5}, {13, 4}, {4, 13}},
     {"##########", "##########", "##########", "##########", "##########", "##########", "##########",
      "##########", "##########", "#########."}},
    {"all points equal", {{3, 2}, {3, 2}, {3, 2}},
     {"..........", "..........", "...#......", "..........", "..........", "..........", "..........",
      "..........", "..........", ".........."}},
    {"collinear", {{3, 2}, {7, 4}, {1, 1}},
     {"..........", ".#........", "..##......", "....##....", "......##..", "..........", "..........",
      "..........", "..........", ".........."}},
    {"one point", {{9, 9}},
     {"..........", "..........", "..........", "..........", "..........", "..........", "..........",
      "..........", "..........", ".........#"}},
    {"two points", {{0, 9}, {3, 6}},
     {"..........", "..........", "..........", "..........", "..........", "..........", "...#......",
      "..#.......", ".#........", "#........."}},
    {"huge triangle covers all",
     {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}},
     {"##########", "##########", "##########", "##########", "##########", "##########", "##########",
      "##########", "##########", "##########"}},
    // Corner to corner of the int range: the row offset from INT_MIN times the edge's width
    // passes 2^63.
    {"int range half",
     {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
     {"#.........", "##........", "###.......", "####......", "#####.....", "######....", "#######...",
      "########..", "#########.", "##########"}},
    // Its slanted edge leaves row 0 at x = 2^30: only row 0 is covered.
    {"huge sliver",
     {{-kBig, 0}, {kBig, 0}, {kBig, 1}},
     {"##########", "..........", "..........", "..........", "..........", "..........", "..........",
      "..........", "..........", ".........."}},
};

class PolygonTest : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(PolygonTest, FillsExactPixels) {
  const PolygonCase& pc = GetParam();
  // The expected pictures are 10 by 10.
  Canvas c = makeCanvas(10, 10);
  c.fillPolygon(pc.points.data(), int(pc.points.size()));
  EXPECT_EQ(joined(picture(c)), joined(pc.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, PolygonTest, ::testing::ValuesIn(kPolygonCases), ByName());

// A zero cross product puts the point on the endless line through a and b, and the box test then
// limits it to the stretch between them. When a equals b the cross product is 0 for any point, and
// the box leaves just that one point.
bool onSegment(int64_t px, int64_t py, const CanvasPoint& a, const CanvasPoint& b) {
  // The casts come before the subtractions, since INT_MAX - INT_MIN overflows an int.
  const Wide cross = Wide(int64_t(b.x) - a.x) * (py - a.y) - Wide(int64_t(b.y) - a.y) * (px - a.x);
  return cross == 0 && px >= std::min(a.x, b.x) && px <= std::max(a.x, b.x) && py >= std::min(a.y, b.y) &&
         py <= std::max(a.y, b.y);
}

// Point in polygon or on its boundary, by brute force.
PixelSet referencePolygon(int w, int h, const std::vector<CanvasPoint>& poly) {
  PixelSet s;
  const size_t n = poly.size();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Kept apart because a boundary pixel is covered whatever the parity says, as on the outline
      // of the square wound twice.
      bool in = false, edge = false;
      for (size_t i = 0; i < n; ++i) {
        const CanvasPoint& a = poly[i];
        // The last point joins back to the first. If the list already repeats its first point,
        // this edge has no length and changes no parity.
        const CanvasPoint& b = poly[(i + 1) % n];
        if (onSegment(x, y, a, b)) edge = true;
        // An edge counts for this row only when exactly one of its ends lies below it. A vertex
        // where the outline passes through the row is thus counted once, a peak twice or not at
        // all, and a horizontal edge never.
        if ((a.y > y) != (b.y > y)) {
          const Wide lhs = Wide(int64_t(x) - a.x) * (int64_t(b.y) - a.y);
          const Wide rhs = Wide(int64_t(y) - a.y) * (int64_t(b.x) - a.x);
          // Asks whether the pixel lies left of the crossing, multiplied out to avoid a division,
          // so the comparison turns round when b.y - a.y is negative. For the edge (8,1) to (1,8)
          // and the pixel (3,4), lhs = -5*7 = -35 and rhs = 3*-7 = -21, so the parity flips.
          if (b.y > a.y ? lhs < rhs : lhs > rhs) in = !in;
        }
      }
      if (in || edge) s.insert({x, y});
    }
  return s;
}

// Takes the cross product of the first edge with the vector from the first point to each later
// one. A single non-zero result is enough to answer false.
bool collinear(const std::vector<CanvasPoint>& poly) {
  for (size_t i = 2; i < poly.size(); ++i) {
    const Wide c = Wide(int64_t(poly[1].x) - poly[0].x) * (int64_t(poly[i].y) - poly[0].y) -
                   Wide(int64_t(poly[1].y) - poly[0].y) * (int64_t(poly[i].x) - poly[0].x);
    if (c != 0) return false;
  }
  return true;
}

// Each case runs its own series of 400 polygons, so a change to one seed leaves the other cases as
// they are.
struct RandomPolygonCase {
  const char* name;
  unsigned seed;
  int hugeOneIn;  // 0: all coordinates near the canvas
};

class RandomPolygonTest : public ::testing::TestWithParam<RandomPolygonCase> {};

TEST_P(RandomPolygonTest, MatchesBruteForce) {
  std::mt19937 rng(GetParam().seed);
  std::uniform_int_distribution<int> nearCanvas(-6, 30), anywhere(INT_MIN, INT_MAX), size(3, 8);
  const int hugeOneIn = GetParam().hugeOneIn;
  auto coord = [&] {
    // With hugeOneIn at 0 the && stops before a distribution from 1 to 0 is built, which the
    // standard library does not allow. At 4, about a quarter of the coordinates come from the
    // whole int range.
    return hugeOneIn && std::uniform_int_distribution<int>(1, hugeOneIn)(rng) == 1 ? anywhere(rng)
                                                                                   : nearCanvas(rng);
  };
  // Counts the polygons really compared, so the test cannot pass by skipping nearly all of them.
  int checked = 0;
  for (int n = 0; n < 400; ++n) {
    std::vector<CanvasPoint> poly(size_t(size(rng)));
    // Values in braces are evaluated from left to right, so x is drawn from the generator before
    // y.
    for (CanvasPoint& p : poly) p = {coord(), coord()};
    // The two sides differ by design here. The canvas draws collinear points as a connected line,
    // while the reference marks only pixels exactly on an edge: for (3,2), (7,4), (1,1) it would
    // leave out (2,2), (4,3) and (6,4).
    if (collinear(poly)) continue;
    Canvas c = makeCanvas(26, 21);
    c.fillPolygon(poly.data(), int(poly.size()));
    const PixelSet expected = referencePolygon(26, 21, poly);
    std::string where;
    for (const CanvasPoint& p : poly) where += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    ASSERT_EQ(lit(c), expected) << where;
    ++checked;
  }
  EXPECT_GT(checked, 300);
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomPolygonTest,
                         ::testing::Values(RandomPolygonCase{"near", 1, 0}, RandomPolygonCase{"huge", 2, 4},
                                           RandomPolygonCase{"mostly_huge", 3, 2}),
                         ByName());

TEST(Polygon, TranslucentFillBlendsEachPixelOnce) {
  Canvas c = makeCanvas(10, 10, 24);
  c.setColor(255, 255, 255, 100);
  // Horizontal edges, vertices and crossings all meet on the same rows.
  const CanvasPoint pts[] = {{1, 1}, {8, 1}, {8, 8}, {4, 4}, {1, 8}};
  c.fillPolygon(pts, 5);
  const PixelSet s = lit(c);
  EXPECT_FALSE(s.empty());
  // One blend over black gives (255*100 + 127) / 255 = 100, and a second one would give 161. The
  // value thus shows that spans and outline do not paint the same pixel twice.
  for (const auto& p : s) EXPECT_EQ(c.pixel(p.first, p.second).r, 100) << p.first << "," << p.second;
}

TEST(Polygon, NoPointsDrawNothing) {
  Canvas c = makeCanvas(4, 4);
  const CanvasPoint pt{1, 1};
  c.fillPolygon(&pt, 0);
  c.fillPolygon(&pt, -3);
  c.fillPolygon(nullptr, 4);
  EXPECT_TRUE(lit(c).empty());
}

// ---- Rectangles, layout, colour ------------------------------------------------------------

struct RectCase {
  const char* name;
  int x1, y1, x2, y2;
  Picture expected;  // 6x4 canvas
};

// Both corners belong to the rectangle, so 1,1 to 3,2 covers 3 by 2 pixels. The whole int range is
// 2^32 pixels wide, which no int can hold, so the corners have to be clipped before a width is
// computed in int.
const RectCase kRectCases[] = {
    {"inclusive", 1, 1, 3, 2, {"......", ".###..", ".###..", "......"}},
    {"corners swapped", 3, 2, 1, 1, {"......", ".###..", ".###..", "......"}},
    {"single pixel", 5, 3, 5, 3, {"......", "......", "......", ".....#"}},
    {"clipped", -4, -9, 1, 1, {"##....", "##....", "......", "......"}},
    {"whole int range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"######", "######", "######", "######"}},
    {"outside", 6, 0, 9, 3, {"......", "......", "......", "......"}},
};

class RectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(RectTest, FillsInclusiveClippedArea) {
  for (int bits : {24, 32}) {
    Canvas c = makeCanvas(6, 4, bits);
    c.fillRect(GetParam().x1, GetParam().y1, GetParam().x2, GetParam().y2);
    EXPECT_EQ(joined(picture(c)), joined(GetParam().expected)) << bits << " bits";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RectTest, ::testing::ValuesIn(kRectCases), ByName());

TEST(Layout, RowsTopToBottomRgbOrRgba) {
  struct Case {
    int bits;
    std::vector<unsigned char> expected;
  };
  // Only pixel (2,1) of the 3 by 2 canvas is painted. It starts at byte (1*3 + 2)*3 = 15 or (1*3 +
  // 2)*4 = 20, which also shows that rows follow each other without padding, even at 9 bytes a
  // row.
  const Case cases[] = {
      {24, {0, 0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 10, 20, 30}},
      {32, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 255}},
  };
  for (const Case& cs : cases) {
    Canvas c = makeCanvas(3, 2, cs.bits);
    EXPECT_EQ(c.width(), 3);
    EXPECT_EQ(c.height(), 2);
    EXPECT_EQ(c.bitsPerPixel(), cs.bits);
    const Canvas::Pixel fresh = c.pixel(0, 0);
    // A 24-bit canvas stores no alpha and reports opaque, while a new 32-bit one starts fully
    // transparent.
    EXPECT_EQ(fresh.a, cs.bits == 24 ? 255 : 0);
    c.setColor(10, 20, 30, 255);
    c.fillRect(2, 1, 2, 1);
    EXPECT_EQ(c.data(), cs.expected) << cs.bits << " bits";
    const Canvas::Pixel p = c.pixel(2, 1);
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 20);
    EXPECT_EQ(p.b, 30);
    EXPECT_EQ(p.a, 255);
  }
}

TEST(Layout, PixelOutsideIsZero) {
  Canvas c = makeCanvas(2, 2);
  // With all four pixels painted, a wrong offset would show: (2,0) unchecked would land on the
  // bytes of (0,1).
  c.fillRect(0, 0, 1, 1);
  for (auto xy : {std::pair<int, int>{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT_MIN, INT_MAX}}) {
    const Canvas::Pixel p = c.pixel(xy.first, xy.second);
    EXPECT_EQ(p.r + p.g + p.b + p.a, 0);
  }
}

struct BlendCase {
  const char* name;
  int bits;
  int under[4];  // opaque fill first when under[3] > 0
  int pen[4];
  int expected[4];
};

// In "half over opaque" red is (0*128 + 200*127 + 127) / 255 = 100 and blue is (255*128 + 127) /
// 255 = 128. An empty pixel counts as black, so a colour painted on it is stored already scaled by
// its alpha: 255 at alpha 64 becomes 64. Pen values outside 0..255 are clamped.
const BlendCase kBlendCases[] = {
    // (src*a + dst*(255-a) + 127)/255; alpha a + dst_a*(255-a)/255.
    {"half over opaque", 32, {200, 100, 0, 255}, {0, 0, 255, 128}, {100, 50, 128, 255}},
    {"quarter over empty", 32, {0, 0, 0, 0}, {255, 0, 0, 64}, {64, 0, 0, 64}},
    {"faint over empty", 32, {0, 0, 0, 0}, {90, 90, 90, 51}, {18, 18, 18, 51}},
    {"opaque replaces", 32, {200, 100, 50, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},
    {"transparent changes nothing", 32, {200, 100, 50, 255}, {9, 9, 9, 0}, {200, 100, 50, 255}},
    {"24 bits", 24, {200, 100, 0, 255}, {0, 0, 255, 128}, {100, 50, 128, 255}},
    {"pen clamped", 32, {0, 0, 0, 0}, {300, -5, 128, 999}, {255, 0, 128, 255}},
};

class BlendTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendTest, BlendsExactly) {
  const BlendCase& bc = GetParam();
  Canvas c = makeCanvas(3, 3, bc.bits);
  // Without an opaque layer the canvas keeps the zero bytes from init(), which is the "empty" of
  // the case names.
  if (bc.under[3] > 0) {
    c.setColor(bc.under[0], bc.under[1], bc.under[2], 255);
    c.fillRect(0, 0, 2, 2);
  }
  c.setColor(bc.pen[0], bc.pen[1], bc.pen[2], bc.pen[3]);
  c.fillRect(1, 1, 1, 1);
  const Canvas::Pixel p = c.pixel(1, 1);
  EXPECT_EQ(p.r, bc.expected[0]);
  EXPECT_EQ(p.g, bc.expected[1]);
  EXPECT_EQ(p.b, bc.expected[2]);
  EXPECT_EQ(p.a, bc.expected[3]);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlendTest, ::testing::ValuesIn(kBlendCases), ByName());

TEST(Blend, SecondTranslucentPassCompounds) {
  Canvas c = makeCanvas(1, 1);
  c.setColor(90, 90, 90, 51);
  c.fillRect(0, 0, 0, 0);
  c.fillRect(0, 0, 0, 0);
  const Canvas::Pixel p = c.pixel(0, 0);
  // The 18 is what the first pass left, and 204 is 255 - 51. The results are 32 for the colour and
  // 51 + 40 = 91 for alpha, both cut to whole numbers.
  EXPECT_EQ(p.r, (90 * 51 + 18 * 204 + 127) / 255);
  EXPECT_EQ(p.a, 51 + 51 * 204 / 255);
}

TEST(Init, RejectsBadSizesAndKeepsTheCanvas) {
  struct Case {
    int w, h, bits;
  };
  // Covers empty and negative sides, depths other than 24 and 32, and too many pixels. 65536 by
  // 4097 is 2^16 pixels more than 2^28, and INT_MAX by INT_MAX at four bytes each passes the range
  // of int64_t.
  const Case bad[] = {{0, 5, 24},     {5, 0, 32},        {-1, 5, 24},     {5, -7, 32},    {5, 5, 16},
                      {5, 5, 8},      {5, 5, 0},         {65536, 4097, 24}, {INT_MAX, INT_MAX, 32},
                      {1 << 28, 2, 24}};
  Canvas c = makeCanvas(4, 3, 32);
  c.setColor(1, 2, 3, 255);
  c.fillRect(1, 1, 2, 2);
  const std::vector<unsigned char> before = c.data();
  // The same canvas goes through the whole list, so init() has to refuse a size before it changes
  // any of its state.
  for (const Case& cs : bad) {
    EXPECT_FALSE(c.init(cs.w, cs.h, cs.bits)) << cs.w << "x" << cs.h << "x" << cs.bits;
    EXPECT_EQ(c.width(), 4);
    EXPECT_EQ(c.height(), 3);
    EXPECT_EQ(c.bitsPerPixel(), 32);
    EXPECT_EQ(c.data(), before);
  }
  // A successful init starts over from zero bytes.
  ASSERT_TRUE(c.init(2, 5, 24));
  // 2 * 5 pixels of 3 bytes make 30; neither the old content nor the old depth is carried over.
  EXPECT_EQ(c.data(), std::vector<unsigned char>(30, 0));
  ASSERT_TRUE(c.init(1 << 14, 1, 24));  // long and thin is fine
}

// A canvas that never had a successful init() is 0 by 0 without any bytes, so each drawing call
// has to end without touching memory.
TEST(Init, UninitialisedCanvasIgnoresDrawing) {
  Canvas c;
  EXPECT_EQ(c.width(), 0);
  EXPECT_EQ(c.height(), 0);
  EXPECT_EQ(c.bitsPerPixel(), 0);
  const CanvasPoint pts[] = {{0, 0}, {3, 0}, {0, 3}};
  c.fillRect(0, 0, 5, 5);
  c.line(0, 0, 5, 5);
  c.polyLine(pts, 3);
  c.fillPolygon(pts, 3);
  c.fillPolygon(pts, 1);
  EXPECT_TRUE(c.data().empty());
  EXPECT_EQ(c.pixel(0, 0).a, 0);
}

// ---- PNG --------------------------------------------------------------------------------------

class PngTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  // Tests compare this list as a whole, so a temporary file left behind by the writer makes them
  // fail.
  std::vector<std::string> entries() const { return fileNames(dir_); }
  // The opaque, translucent and untouched areas leave alphas such as 0, 100, 200 and 255 in the
  // 32-bit version, so a round trip that loses or alters alpha is noticed. The sides differ, so
  // swapped ones are noticed too.
  static Canvas sample(int bits) {
    Canvas c = makeCanvas(13, 7, bits);
    c.setColor(255, 128, 0, 255);
    c.fillRect(1, 1, 11, 5);
    c.setColor(0, 64, 255, 100);
    const CanvasPoint pts[] = {{0, 6}, {6, 0}, {12, 6}};
    c.fillPolygon(pts, 3);
    c.setColor(10, 250, 30, 200);
    c.line(0, 0, 12, 6);
    return c;
  }
  // Has to stay above dir_: members are initialised in the order they are declared, and dir_ reads
  // its path from this one.
  TempFolder temp_{"tessary-canvas-png"};
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(PngTest, RoundTripsBothLayouts) {
  for (int bits : {24, 32}) {
    const Canvas c = sample(bits);
    const std::string path = file("out" + std::to_string(bits) + ".png");
    std::string error;
    ASSERT_TRUE(host::writePng(path, c, error)) << error;

    // Header as written: signature, IHDR size, 8 bits, colour type RGB (2) or RGBA (6).
    std::ifstream in(path, std::ios::binary);
    // The 26 bytes are the signature (8), the chunk length (4) and type (4), width and height (4
    // each), bit depth (1) and colour type (1).
    std::vector<unsigned char> head(26);
    in.read(reinterpret_cast<char*>(head.data()), 26);
    ASSERT_TRUE(in.good());
    const std::vector<unsigned char> sig = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_EQ(std::vector<unsigned char>(head.begin(), head.begin() + 8), sig);
    EXPECT_EQ(std::string(head.begin() + 12, head.begin() + 16), "IHDR");
    // PNG stores its numbers with the highest byte first.
    EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 13);
    EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 7);
    EXPECT_EQ(head[24], 8);
    EXPECT_EQ(head[25], bits == 32 ? 6 : 2);

    Canvas back;
    ASSERT_TRUE(host::readPng(path, back, error)) << error;
    EXPECT_EQ(back.width(), 13);
    EXPECT_EQ(back.height(), 7);
    EXPECT_EQ(back.bitsPerPixel(), bits);
    EXPECT_EQ(back.data(), c.data());
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"out24.png", "out32.png"}));
}

TEST_F(PngTest, ReplacesAnExistingFile) {
  const std::string path = file("pic.png");
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // writePng() replaces it.
  std::ofstream(path) << "old";
  std::string error;
  const Canvas c = sample(32);
  ASSERT_TRUE(host::writePng(path, c, error)) << error;
  Canvas back;
  ASSERT_TRUE(host::readPng(path, back, error)) << error;
  EXPECT_EQ(back.data(), c.data());
  EXPECT_EQ(entries(), std::vector<std::string>{"pic.png"});
}

TEST_F(PngTest, WriteFailuresLeaveNothing) {
  struct Case {
    const char* name;
    std::string path;
  };
  std::filesystem::create_directories(dir_ / "folder");
  const Case cases[] = {
      {"missing folder", file("missing/out.png")},
      {"path is a folder", file("folder")},
  };
  const Canvas c = sample(24);
  for (const Case& cs : cases) {
    std::string error;
    EXPECT_FALSE(host::writePng(cs.path, c, error)) << cs.name;
    // rfind with position 0 matches only at the start, so this asks whether the message begins
    // with the path.
    EXPECT_EQ(error.rfind(cs.path + ": ", 0), 0u) << cs.name << ": " << error;
    EXPECT_FALSE(std::filesystem::exists(cs.path + ".tmp")) << cs.name;
  }
  EXPECT_FALSE(std::filesystem::exists(file("missing")));
  EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "folder"));

  std::string error;
  EXPECT_FALSE(host::writePng(file("empty.png"), Canvas(), error));
  EXPECT_NE(error.find("empty.png: "), std::string::npos) << error;
  EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
}

TEST_F(PngTest, ReadFailuresNameTheFileAndKeepTheCanvas) {
  const std::string good = file("good.png");
  std::string error;
  ASSERT_TRUE(host::writePng(good, sample(32), error)) << error;
  const std::string bytes = readFile(good);
  // The first half still has the PNG signature, so reading gets past that check and has to fail
  // later on.
  std::ofstream(file("truncated.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  std::ofstream(file("text.png")) << "this is not a picture\n";

  struct Case {
    std::string name, reason;
  };
  // The empty reason accepts any wording after the file name; the size check below still demands
  // that there is some.
  const Case cases[] = {
      {"absent.png", "cannot open"},
      {"text.png", "not a PNG file"},
      {"truncated.png", ""},
  };
  for (const Case& cs : cases) {
    // Size and depth differ from those of the saved sample, so a reader that had already taken
    // over part of the picture before failing would be noticed.
    Canvas c = makeCanvas(2, 2, 24);
    c.fillRect(0, 0, 0, 0);
    const std::vector<unsigned char> before = c.data();
    error.clear();
    EXPECT_FALSE(host::readPng(file(cs.name), c, error)) << cs.name;
    EXPECT_EQ(error.rfind(file(cs.name) + ": " + cs.reason, 0), 0u) << error;
    EXPECT_GT(error.size(), file(cs.name).size() + 2) << error;
    EXPECT_EQ(c.width(), 2);
    EXPECT_EQ(c.data(), before);
  }
}

}  // namespace
