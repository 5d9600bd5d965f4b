// The projection rules as plain functions, without a scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "projection.h"
#include "tool_fixture.h"

using namespace projection;

namespace {

// A tolerance of 0 asks for exact equality, which callers pass where rounding must not change the
// result.
void expectUV(UV got, Real u, Real v, Real tol = kTol) {
  EXPECT_NEAR(got.u, u, tol);
  EXPECT_NEAR(got.v, v, tol);
}

// The corners (frame coordinates) of one polygon by a flat or cubic rule, as the engine maps
// them: the form that the polygon's normal chooses, here with the frame unturned.
template <class Rule>
void mapByForm(const Rule& rule, LONG n, const Vector* p, const LVector& normal, UV* uv) {
  // The form is chosen once from the polygon's normal and then serves all its corners, so a
  // polygon is not split between two faces. The default matrix turns nothing, so the normal is
  // used as given.
  const UVForm& f = rule.form(rule.formFor(NormalTurn(Matrix()), normal));
  for (LONG k = 0; k < n; ++k) uv[k] = f.at(p[k]);
}

// The orientation step alone, as the engine's placement without a region does it.
UV oriented(LONG orientation, UV uv) { return Placement(orientation, Region()).apply(uv.u, uv.v); }

// The image corner (1, 0) goes through each orientation. It is not enough on its own: orientations
// 0 and 7 both leave it in place, and 1 and 4 both send it to (0, 0).
TEST(Orientation, TurnsAndMirrorsTheCorner) {
  struct Case {
    LONG orientation;
    Real u, v;
  };
  // The values 9 and -1 lie outside 0 to 7 and are expected to leave the corner alone, as
  // orientation 0 does.
  const Case cases[] = {{0, 1, 0}, {1, 0, 0}, {2, 1, 1}, {3, 0, 1}, {4, 0, 0},
                        {5, 1, 1}, {6, 0, 1}, {7, 1, 0}, {9, 1, 0}, {-1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    UV r = oriented(c.orientation, UV{1, 0});
    // Exact comparison works here because the inputs are 0 and 1, and turning or mirroring them
    // yields 0 or 1 again without rounding.
    EXPECT_EQ(r.u, c.u);
    EXPECT_EQ(r.v, c.v);
  }
  // A general corner keeps its exact values through the mirrors.
  expectUV(oriented(1, UV{Real(0.3), Real(0.8)}), Real(0.8), 1 - Real(0.3), 0);
  // Orientation 7 swaps the coordinates and mirrors both: (0.3, 0.8) becomes (0.2, 0.7).
  // Orientation 0 would leave (0.3, 0.8), so this corner tells apart the two that agree on (1, 0).
  expectUV(oriented(7, UV{Real(0.3), Real(0.8)}), 1 - Real(0.8), 1 - Real(0.3), 0);
}

TEST(Region, TilesRectanglesAndBorders) {
  struct Case {
    const char* name;
    RegionSettings s;
    // False means that the whole image is used; the four numbers after it are then not compared.
    Bool mapped;
    Real left, top, width, height;
  };
  // Tiles count from 1, along a row first. Tile 6 of 4x2 has index 5, so column 5 % 4 = 1 and row
  // 5 / 4 = 1, which puts its left edge at 0.25 and its top at 0.5.
  auto tile = [](LONG cols, LONG rows, LONG t) {
    RegionSettings s;
    s.region = 1;
    s.tilesU = cols;
    s.tilesV = rows;
    s.tile = t;
    return s;
  };
  RegionSettings rect;
  rect.region = 2;
  rect.left = Real(0.1);
  rect.top = Real(0.2);
  rect.width = Real(0.5);
  rect.height = Real(0.25);
  RegionSettings border;
  // The border is a share of the rectangle's size, half of it on each side: 0.1 on the whole image
  // leaves a margin of 0.05 and a size of 0.9. Region stays at its default, yet the result counts
  // as mapped.
  border.border = Real(0.1);
  // Tile 2 of 2x1 starts at u 0.5 with size 0.5 by 1. A border of 0.5 takes 0.125 off each side in
  // u and 0.25 in v, leaving left 0.625, top 0.25, width 0.25 and height 0.5.
  RegionSettings tileBorder = tile(2, 1, 2);
  tileBorder.border = Real(0.5);
  // The copy keeps the rectangle's fields filled in, so the case shows that an unknown region
  // ignores them instead of falling back to the rectangle.
  RegionSettings unknown = rect;
  unknown.region = 7;
  // In the huge grid, columns times rows exceeds 32 bits, so the tile limit must not come from an
  // overflowed product. Index 2147483646 is still in row 0, in the last column, hence top 0 and
  // left 1 - 1/2147483647.
  const Case cases[] = {
      {"whole", RegionSettings(), false, 0, 0, 1, 1},
      {"tile 6 of 4x2", tile(4, 2, 6), true, Real(0.25), Real(0.5), Real(0.25), Real(0.5)},
      {"tile 1 of 1x1", tile(1, 1, 1), true, 0, 0, 1, 1},
      {"rectangle", rect, true, Real(0.1), Real(0.2), Real(0.5), Real(0.25)},
      {"whole with border", border, true, Real(0.05), Real(0.05), Real(0.9), Real(0.9)},
      {"tile with border", tileBorder, true, Real(0.625), Real(0.25), Real(0.25), Real(0.5)},
      // Out of their sets: no column count below 1, the tile within the grid, region 0.
      {"no columns", tile(0, -3, 1), true, 0, 0, 1, 1},
      {"tile past the grid", tile(2, 2, 100), true, Real(0.5), Real(0.5), Real(0.5), Real(0.5)},
      {"tile below 1", tile(2, 2, -5), true, 0, 0, Real(0.5), Real(0.5)},
      {"huge grid", tile(2147483647, 2147483647, 2147483647), true, 1 - Real(1.0) / Real(2147483647), 0,
       Real(1.0) / Real(2147483647), Real(1.0) / Real(2147483647)},
      {"unknown region", unknown, false, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Region r = regionRect(c.s);
    EXPECT_EQ(r.mapped, c.mapped);
    // An unmapped region has no rectangle to check, so only the flag counts.
    if (!c.mapped) continue;
    EXPECT_NEAR(r.left, c.left, kTol);
    EXPECT_NEAR(r.top, c.top, kTol);
    EXPECT_NEAR(r.width, c.width, kTol);
    EXPECT_NEAR(r.height, c.height, kTol);
  }
}

// The order matters once an orientation is set: it acts on the unit square and the rectangle comes
// after. Placing first would turn the tile itself and move it elsewhere in the image.
TEST(Region, PlacementMapsIntoTheRectangleAfterTheOrientation) {
  RegionSettings s;
  s.region = 1;
  s.tilesU = 4;
  s.tilesV = 2;
  s.tile = 6;
  const Placement tile(0, regionRect(s));
  // With left 0.25, top 0.5 and size 0.25 by 0.5, the point (0.4, 0.6) lands on (0.35, 0.8).
  expectUV(tile.apply(Real(0.4), Real(0.6)), Real(0.25 * 0.4 + 0.25), Real(0.5 * 0.6 + 0.5));
  RegionSettings b;
  b.border = Real(0.1);
  const Placement border(0, regionRect(b));
  expectUV(border.apply(Real(0.4), Real(0.6)), Real(0.9 * 0.4 + 0.05), Real(0.9 * 0.6 + 0.05));
  // Orientation 1 first gives (0.6, 0.6), then the tile.
  const Placement turned(1, regionRect(s));
  // The expected point is (0.4, 0.8). Placing first would give (0.35, 0.8), which orientation 1
  // would then turn into (0.8, 0.65).
  expectUV(turned.apply(Real(0.4), Real(0.6)), Real(0.25 * 0.6 + 0.25), Real(0.5 * 0.6 + 0.5));
  const Placement none(0, Region());
  // Without orientation or region the coordinates must come through unchanged to the last bit.
  expectUV(none.apply(Real(0.4), Real(0.6)), Real(0.4), Real(0.6), 0);
}

TEST(Frame, ExtentsAndCapRadiusFollowTheAxisPair) {
  const Vector rad(1, 2, 3), cyl(4, 5, 6);
  // The extent along the projection axis comes first and changes places with x; the remaining one
  // keeps its slot. For the Y pair, (1, 2, 3) becomes (2, 1, 3).
  const Vector want[3] = {Vector(1, 2, 3), Vector(2, 1, 3), Vector(3, 2, 1)};
  const Real caps[3] = {4, 5, 6};
  for (LONG axis = 0; axis < 6; ++axis) {
    SCOPED_TRACE(axis);
    // Both signs of an axis share one entry: 0 and 1 are X, 2 and 3 are Y, 4 and 5 are Z.
    EXPECT_EQ(frameExtents(rad, axis), want[axis / 2]);
    EXPECT_EQ(capRadius(cyl, axis), caps[axis / 2]);
  }
  // An axis outside 0 to 5 acts as +X.
  EXPECT_EQ(frameExtents(rad, 6), rad);
  EXPECT_EQ(capRadius(cyl, -1), Real(4));
  // A quotient by 0 is defined as 0, so it gives neither infinity nor NaN.
  EXPECT_EQ(quotient(1, 0), Real(0));
  EXPECT_EQ(quotient(1, 4), Real(0.25));
}

// ---- Flat ------------------------------------------------------------------------------------

TEST(Flat, LayoutsPlaceFrontAndBack) {
  const Vector ext(2, 4, 8);
  // Corners at the image's top right (+y', +z') and bottom left.
  const Vector p[2] = {Vector(0, 4, 8), Vector(0, -4, -8)};
  // The third vector is a zero normal, as a polygon without area would have.
  const LVector front(1, 0, 0), back(-1, 0, 0), none;
  struct Case {
    LONG layout;
    LVector normal;
    UV first, second;
  };
  // Layout 0 puts both sides on the same full image. Layouts 1 and 2 split it in v or in u, and
  // the back is mirrored in u: in layout 1 the +z' corner goes to u 1 on a front polygon but to u
  // 0 on a back one.
  const Case cases[] = {
      {0, front, {1, 0}, {0, 1}},
      {0, back, {1, 0}, {0, 1}},
      {1, front, {1, 0}, {0, Real(0.5)}},
      {1, back, {0, Real(0.5)}, {1, 1}},
      {1, none, {1, 0}, {0, Real(0.5)}},  // a zero normal is a front polygon
      {2, front, {Real(0.5), 0}, {0, 1}},
      {2, back, {Real(0.5), 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " normal.x " << c.normal.x);
    FlatRule rule(c.layout, ext);
    // Layout 0 treats front and back alike, so the normal is not needed there.
    EXPECT_EQ(rule.needsNormal(), c.layout != 0);
    UV uv[2];
    mapByForm(rule, 2, p, c.normal, uv);
    expectUV(uv[0], c.first.u, c.first.v);
    expectUV(uv[1], c.second.u, c.second.v);
  }
}

TEST(Flat, ZeroExtentGivesTheCentreLine) {
  // The y' extent is 0 while the corner sits at y' = 3. Its offset must add nothing, leaving v at
  // 0.5, and z' = 0 gives u 0.5.
  FlatRule rule(0, Vector(1, 0, 1));
  const Vector p[1] = {Vector(0, 3, 0)};
  UV uv[1];
  mapByForm(rule, 1, p, LVector(), uv);
  expectUV(uv[0], Real(0.5), Real(0.5), 0);
}

// ---- Cubic -----------------------------------------------------------------------------------

TEST(Cubic, WeightsFromTheParameters) {
  // The weight is 1 at parameter 0 and stays finite and above 0 at both ends of the range. The two
  // tolerances are each a millionth of the expected value, as the results lie twenty orders of
  // magnitude apart.
  EXPECT_NEAR(cubicWeight(-1), Real(1e-10), Real(1e-16));
  EXPECT_NEAR(cubicWeight(1), Real(1e10), Real(1e4));
  EXPECT_EQ(cubicWeight(0), Real(1));
  EXPECT_EQ(cubicWeight(Real(0.5)), Real(2));
  EXPECT_EQ(cubicWeight(Real(-0.5)), Real(0.5));
}

// A face number is twice the axis, plus 1 for a negative component. The largest weighted component
// wins and the earlier axis takes a tie, so (s, s, 0) gives 0 and (0, s, s) gives 2. A zero normal
// gives face 0.
TEST(Cubic, FaceChoice) {
  const Real s = Real(1) / std::sqrt(Real(2));
  struct Case {
    Real p1, p2, p3;
    LVector n;
    LONG face;
  };
  // With the second parameter at 0.5, the y' weight is 2: 0.6 * 2 = 1.2 beats 0.8 and the choice
  // moves from face 0 to face 2. A first parameter of -1 shrinks x' to almost nothing, with the
  // same outcome.
  const Case cases[] = {
      {0, 0, 0, LVector(s, s, 0), 0},           {0, 0, 0, LVector(0, s, s), 2},
      {0, 0, 0, LVector(s, 0, -s), 0},          {0, 0, 0, LVector(0.8, 0.6, 0), 0},
      {0, 0, 0, LVector(0.6, -0.8, 0), 3},
      {-1, 0, 0, LVector(0.8, 0.6, 0), 2},
      {1, 0, 0, LVector(0.6, 0.8, 0), 0},
      {0, Real(0.5), 0, LVector(0.8, 0.6, 0), 2},
      {0, 0, 0, LVector(), 0},                  {0, 0, 0, LVector(-1, 0, 0), 1},
      {0, 0, 0, LVector(0, 0, 1), 4},           {0, 0, 0, LVector(0, 0.1, -1), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p1 << " " << c.p2 << " " << c.p3 << " n " << c.n.x << " " << c.n.y << " "
                                    << c.n.z);
    EXPECT_EQ(CubicRule(0, Vector(1, 1, 1), c.p1, c.p2, c.p3).choose(c.n), c.face);
  }
}

TEST(Cubic, LayoutZeroOnACube) {
  const Real e = 2;
  // With all extents equal to 2, each scale is 0.25 / 2 = 0.125 per unit, so a face 4 units wide
  // covers half the image.
  CubicLayout c = cubicLayout(0, Vector(e, e, e));
  EXPECT_NEAR(c.a, Real(0.25), kTol);
  EXPECT_NEAR(c.b, Real(0.25), kTol);
  EXPECT_NEAR(c.su, Real(0.25) / e, kTol);
  EXPECT_NEAR(c.sv, Real(0.25) / e, kTol);
  // Face +x': u 0 to 0.5, v 0.5 to 1.
  CubicRule rule(0, Vector(e, e, e), 0, 0, 0);
  // On this face u grows with z' and v falls as y' grows, so the corner with both at their minimum
  // is the bottom left of the cell, (0, 1).
  const Vector p[4] = {Vector(e, -e, -e), Vector(e, e, -e), Vector(e, e, e), Vector(e, -e, e)};
  UV uv[4];
  mapByForm(rule, 4, p, LVector(1, 0, 0), uv);
  expectUV(uv[0], 0, 1);
  expectUV(uv[1], 0, Real(0.5));
  expectUV(uv[2], Real(0.5), Real(0.5));
  expectUV(uv[3], Real(0.5), 1);
}

// Every face of every layout lands in its own cell, on a box of unequal extents.
TEST(Cubic, FacesFillTheirCells) {
  const Vector e(1, 2, 3);
  for (LONG layout = 0; layout < 3; ++layout) {
    const CubicLayout c = cubicLayout(layout, e);
    CubicRule rule(layout, e, 0, 0, 0);
    const LVector normals[6] = {LVector(1, 0, 0), LVector(-1, 0, 0), LVector(0, 1, 0),
                               LVector(0, -1, 0), LVector(0, 0, 1), LVector(0, 0, -1)};
    for (LONG f = 0; f < 6; ++f) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << " face " << f);
      // The eight corners of the box: each face's image covers its cell exactly.
      std::vector<Vector> p;
      // Each bit of k picks the sign of one coordinate: k = 5 gives (1, -2, 3).
      for (int k = 0; k < 8; ++k) p.push_back(Vector(k & 1 ? e.x : -e.x, k & 2 ? e.y : -e.y, k & 4 ? e.z : -e.z));
      UV uv[8];
      // The eight corners go through in two groups of four, the second filling uv[4] to uv[7].
      for (int k = 0; k < 8; k += 4) mapByForm(rule, 4, &p[size_t(k)], normals[f], uv + k);
      // The start values lie far outside the image, so the first corner replaces them.
      Real lo[2] = {10, 10}, hi[2] = {-10, -10};
      for (const UV& r : uv) {
        lo[0] = std::min(lo[0], r.u), hi[0] = std::max(hi[0], r.u);
        lo[1] = std::min(lo[1], r.v), hi[1] = std::max(hi[1], r.v);
      }
      // The cell comes from the same a and b as the rule, so this checks that forms and cells
      // agree with each other. Fixed numbers for both are in the next test.
      const Cell cell = cubicCell(layout, f, c.a, c.b);
      EXPECT_NEAR(lo[0], cell.u0, kTol);
      EXPECT_NEAR(hi[0], cell.u1, kTol);
      EXPECT_NEAR(lo[1], cell.v0, kTol);
      EXPECT_NEAR(hi[1], cell.v1, kTol);
    }
  }
}

// Every face of every layout against the table's formulas, at a corner that tells each sign
// apart: (0.5 ex, 0.25 ey, 0.75 ez) with the extents (1, 2, 3).
TEST(Cubic, FaceFormulasAtAnAsymmetricCorner) {
  const Vector e(1, 2, 3);
  // The corner is (0.5, 0.5, 2.25). For layout 0, face 0 this gives u = 3/8 + 2.25/8 = 21/32 and v
  // = 2/3 - 0.5/6 = 7/12. Face 1 has the signs reversed: 3/32 and 3/4.
  const Vector p[1] = {Vector(Real(0.5) * e.x, Real(0.25) * e.y, Real(0.75) * e.z)};
  const LVector normals[6] = {LVector(1, 0, 0),  LVector(-1, 0, 0), LVector(0, 1, 0),
                              LVector(0, -1, 0), LVector(0, 0, 1),  LVector(0, 0, -1)};
  struct Case {
    LONG layout, face;
    Real u, v;
  };
  // Layout 0: A = 3/8, B = 1/6, su = 1/8, sv = 1/6. Layout 1: A = 3/16, B = 1/8, su = 1/16,
  // sv = 1/8. Layout 2: A = 1/10, B = 1/12, su = 1/10, sv = 1/12.
  const Case cases[] = {
      {0, 0, Real(21) / 32, Real(7) / 12},  {0, 1, Real(3) / 32, Real(3) / 4},
      {0, 2, Real(21) / 32, Real(1) / 4},   {0, 3, Real(3) / 32, Real(1) / 12},
      {0, 4, Real(13) / 16, Real(7) / 12},  {0, 5, Real(15) / 16, Real(3) / 4},
      {1, 0, Real(53) / 64, Real(7) / 16},  {1, 1, Real(3) / 64, Real(7) / 16},
      {1, 2, Real(53) / 64, Real(3) / 16},  {1, 3, Real(53) / 64, Real(13) / 16},
      {1, 4, Real(29) / 32, Real(7) / 16},  {1, 5, Real(15) / 32, Real(7) / 16},
      {2, 0, Real(29) / 40, Real(7) / 24},  {2, 1, Real(29) / 40, Real(7) / 8},
      {2, 2, Real(29) / 40, Real(1) / 8},   {2, 3, Real(29) / 40, Real(13) / 24},
      {2, 4, Real(17) / 20, Real(7) / 24},  {2, 5, Real(3) / 20, Real(7) / 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " face " << c.face);
    const CubicRule rule(c.layout, e, 0, 0, 0);
    // If the normal picked another face, the coordinates below would be held against the wrong
    // row, so the test stops here.
    ASSERT_EQ(rule.choose(normals[c.face]), c.face);
    UV uv[1];
    mapByForm(rule, 1, p, normals[c.face], uv);
    expectUV(uv[0], c.u, c.v);
  }
}

TEST(Cubic, ZeroExtentsAddNothing) {
  CubicRule rule(0, Vector(0, 0, 0), 0, 0, 0);
  const Vector p[1] = {Vector(5, 6, 7)};
  UV uv[1];
  mapByForm(rule, 1, p, LVector(1, 0, 0), uv);
  // With every extent 0, a plain division by their sums would give infinity or NaN; this reports
  // that case clearly before the exact comparison.
  EXPECT_TRUE(std::isfinite(uv[0].u) && std::isfinite(uv[0].v));
  expectUV(uv[0], 0, Real(0.5), 0);
}

// One extent 0 at a time, as on a flat object with the projection moved along its flat axis: the
// coordinate along that axis adds nothing, on every face of every layout.
TEST(Cubic, OneZeroExtentAddsNothingAlongIt) {
  const LVector normals[6] = {LVector(1, 0, 0),  LVector(-1, 0, 0), LVector(0, 1, 0),
                              LVector(0, -1, 0), LVector(0, 0, 1),  LVector(0, 0, -1)};
  const Vector p(Real(0.5), Real(-0.75), Real(1.25));
  for (int axis = 0; axis < 3; ++axis) {
    Vector e(1, 2, 3), along = p;
    e[axis] = 0;
    // The second point is the same corner moved onto the flat plane. For axis 1 the pair is (0.5,
    // -0.75, 1.25) and (0.5, 0, 1.25), and both must map alike.
    along[axis] = 0;
    for (LONG layout = 0; layout < 3; ++layout)
      for (LONG face = 0; face < 6; ++face) {
        SCOPED_TRACE(testing::Message() << "zero extent " << axis << " layout " << layout << " face " << face);
        const CubicRule rule(layout, e, 0, 0, 0);
        UV moved[1], onIt[1];
        mapByForm(rule, 1, &p, normals[face], moved);
        mapByForm(rule, 1, &along, normals[face], onIt);
        ASSERT_TRUE(std::isfinite(moved[0].u) && std::isfinite(moved[0].v));
        // The point on the plane serves as the reference, so no table of expected values is needed
        // for the 54 combinations.
        expectUV(moved[0], onIt[0].u, onIt[0].v);
      }
  }
}

// ---- Side coordinate and seam ----------------------------------------------------------------

// The u of a corner of a polygon whose corners all lie there.
Real finalU(Real y, Real z, Real offset) {
  const Real side = sideCoordinate(y, z, offset);
  // Three equal corners have no jump between them, so the repair can only shift the polygon as a
  // whole: a raw -0.25 comes out as 0.75.
  Real u[3] = {side, side, side};
  seamRepair(u, 3, nullptr);
  return u[0];
}

TEST(Side, CoordinateAndOffset) {
  struct Case {
    Real y, z, offset, raw, final;
  };
  // A full turn is 1, counted from +y' towards -z': (1, -1) is an eighth of a turn, 0.125. The
  // offset is added and the sum brought back above -0.5 and up to 0.5, so (-1, 0) with offset 0.25
  // goes from 0.75 to -0.25. On the axis itself u is 0.
  const Case cases[] = {
      {1, 0, 0, 0, 0},
      {1, -1, 0, Real(0.125), Real(0.125)},
      {0, -1, 0, Real(0.25), Real(0.25)},
      {-1, 0, 0, Real(0.5), Real(0.5)},
      {0, 1, 0, Real(-0.25), Real(0.75)},
      {1, 1, 0, Real(-0.125), Real(0.875)},
      {0, 0, 0, 0, 0},
      {1, 0, Real(0.25), Real(0.25), Real(0.25)},
      {0, 1, Real(0.25), 0, 0},
      {-1, 0, Real(0.25), Real(-0.25), Real(0.75)},
      {0, -1, Real(0.25), Real(0.5), Real(0.5)},
      {0, 1, Real(-0.25), Real(0.5), Real(0.5)},  // -0.5 wraps to 0.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << " " << c.z << " offset " << c.offset);
    EXPECT_NEAR(sideCoordinate(c.y, c.z, c.offset), c.raw, kTol);
    EXPECT_NEAR(finalU(c.y, c.z, c.offset), c.final, kTol);
  }
}

TEST(Side, SeamRepairKeepsPolygonsInOnePiece) {
  struct Case {
    std::vector<Real> u, want;
  };
  // A polygon evenly astride 0 stays as it is. One lying mostly below 0 moves whole by a turn, so
  // 0.05 becomes 1.05 with its neighbours at 0.9. A jump from 0.45 to -0.45 is closed by lifting
  // the low corners to 0.55.
  const Case cases[] = {
      {{Real(-0.05), Real(-0.05), Real(0.05), Real(0.05)}, {Real(-0.05), Real(-0.05), Real(0.05), Real(0.05)}},
      {{Real(-0.1), Real(-0.1), Real(-0.1), Real(0.05)}, {Real(0.9), Real(0.9), Real(0.9), Real(1.05)}},
      {{Real(0.45), Real(-0.45), Real(-0.45), Real(0.45)}, {Real(0.45), Real(0.55), Real(0.55), Real(0.45)}},
      {{Real(0.1), Real(0.2), Real(0.3)}, {Real(0.1), Real(0.2), Real(0.3)}},
  };
  for (const Case& c : cases) {
    std::vector<Real> u = c.u;
    // The repair writes in place, hence the copy of the case's values.
    seamRepair(u.data(), LONG(u.size()), nullptr);
    for (size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(u[k], c.want[k], kTol) << k;
  }
  // A pair with a pole corner is no seam pair.
  Real u[3] = {Real(-0.05), Real(0.05), Real(0.2)};
  // Corner 0 is marked as a pole, so its step from -0.05 to 0.05 does not hold it below 0: it goes
  // to 0.95 while corner 1 stays.
  const Bool pole[3] = {true, false, false};
  seamRepair(u, 3, pole);
  EXPECT_NEAR(u[0], Real(0.95), kTol);
  EXPECT_NEAR(u[1], Real(0.05), kTol);
}

// ---- Sphere ----------------------------------------------------------------------------------

TEST(Sphere, PoleCornerByLayout) {
  const Vector p[3] = {Vector(1, 0, 0), Vector(0, 0, -1), Vector(0, -1, 0)};
  // A pole has no direction of its own. Layout 0 leaves its u at 0, layout 1 takes the mean of
  // both neighbours, (0.5 + 0.25) / 2 = 0.375, and layout 2 takes the previous corner's u, which
  // for corner 0 is that of the last corner, 0.5.
  const Real poleU[3] = {0, Real(0.375), Real(0.5)};
  for (LONG layout = 0; layout < 3; ++layout) {
    SCOPED_TRACE(layout);
    UV uv[3];
    SphereRule(layout, 0).map(3, p, LVector(), uv);
    expectUV(uv[0], poleU[layout], 0);
    expectUV(uv[1], Real(0.25), Real(0.5));
    expectUV(uv[2], Real(0.5), Real(0.5));
  }
}

TEST(Sphere, PolesOriginAndEarlierPoles) {
  // The -x' pole and the origin; a corner at the origin is the +x' pole.
  const Vector p[4] = {Vector(-2, 0, 0), Vector(0, 0, 0), Vector(0, 1, -1), Vector(0, -1, -1)};
  UV uv[4];
  SphereRule(2, 0).map(4, p, LVector(), uv);
  EXPECT_EQ(uv[0].v, Real(1));
  EXPECT_EQ(uv[1].v, Real(0));
  expectUV(uv[2], Real(0.125), Real(0.5));
  expectUV(uv[3], Real(0.375), Real(0.5));
  // Layout 2: corner 0 takes corner 3's u, then corner 1 takes corner 0's new u.
  EXPECT_NEAR(uv[0].u, Real(0.375), kTol);
  EXPECT_NEAR(uv[1].u, Real(0.375), kTol);
  SphereRule(1, 0).map(4, p, LVector(), uv);
  // Corners are handled in order and see earlier changes. Corner 0 averages 0.375 with corner 1's
  // still untouched 0, giving 0.1875; corner 1 then averages that with 0.125, giving 0.15625.
  EXPECT_NEAR(uv[0].u, (Real(0.375) + 0) * Real(0.5), kTol);
  EXPECT_NEAR(uv[1].u, (uv[0].u + Real(0.125)) * Real(0.5), kTol);
}

// ---- Cylinder --------------------------------------------------------------------------------

TEST(Cylinder, ThresholdClamps) {
  struct Case {
    Real p2, p3, top, bottom;
  };
  // Thresholds are angles from +x' as a share of half a turn. The top one is 0.25 * (1 + p2) and
  // the bottom one 0.75 - 0.25 * p3, so -0.5 and 0.5 give 0.125 and 0.625. At 1 both would meet at
  // 0.5 and are held just short of it.
  const Case cases[] = {{0, 0, Real(0.25), Real(0.75)},
                        {1, 1, Real(0.499999), Real(0.500001)},
                        {-1, -1, 0, 1},
                        {Real(-0.5), Real(0.5), Real(0.125), Real(0.625)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p2 << " " << c.p3);
    CylinderRule rule(1, 1, 1, 0, c.p2, c.p3);
    EXPECT_NEAR(rule.topThreshold(), c.top, kTol);
    EXPECT_NEAR(rule.bottomThreshold(), c.bottom, kTol);
    // The strict gap around 0.5 keeps a polygon whose normal is square to the axis on the side,
    // whatever the parameters.
    EXPECT_LT(rule.topThreshold(), Real(0.5));
    EXPECT_GT(rule.bottomThreshold(), Real(0.5));
  }
}

TEST(Cylinder, CapChoice) {
  using P = CylinderRule::Part;
  struct Case {
    LONG layout;
    Real p2, p3;
    LVector n;
    P part;
  };
  // This normal leans about 36.9 degrees from the axis, 0.205 of half a turn: inside the default
  // top threshold of 0.25, outside the 0.125 that p2 = -0.5 gives.
  const LVector tilted(Real(0.8), Real(0.6), 0);
  // A threshold of 0 still accepts a normal exactly along the axis, so the comparison includes the
  // limit. A zero normal counts as top, and layout 0 has no caps at all.
  const Case cases[] = {
      {1, 0, 0, tilted, P::TOP},          {1, Real(-0.5), 0, tilted, P::SIDE},
      {1, 0, 0, LVector(-1, 0, 0), P::BOTTOM}, {2, 0, 0, LVector(-1, 0, 0), P::BOTTOM},
      {0, 0, 0, tilted, P::SIDE},         {0, 0, 0, LVector(-1, 0, 0), P::SIDE},
      {1, 0, 0, LVector(0, 1, 0), P::SIDE},  {1, 0, 0, LVector(), P::TOP},
      {1, -1, 0, LVector(1, 0, 0), P::TOP},  {1, -1, 0, tilted, P::SIDE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " p2 " << c.p2 << " n " << c.n.x << " " << c.n.y);
    CylinderRule rule(c.layout, 1, 1, 0, c.p2, c.p3);
    EXPECT_EQ(rule.needsNormal(), c.layout != 0);
    EXPECT_EQ(rule.part(c.n), c.part);
  }
}

TEST(Cylinder, CapCorners) {
  // rc = 2 gives kc = 0.125; the corner (1, 1, 1) of a quad facing +x' or -x'.
  const Vector up[4] = {Vector(1, 1, 1), Vector(1, -1, 1), Vector(1, -1, -1), Vector(1, 1, -1)};
  // The same corners run the other way round, starting from the same one, so uv[0] stays
  // comparable between the two caps.
  const Vector down[4] = {Vector(1, 1, 1), Vector(1, 1, -1), Vector(1, -1, -1), Vector(1, -1, 1)};
  struct Case {
    LONG layout;
    const Vector* p;
    LVector n;
    UV corner;
  };
  // The top cap is centred on (0.25, 0.75) in layout 1 and (0.75, 0.25) in layout 2, the bottom on
  // (0.75, 0.75) in both. Layout 1's top gives (0.25 + 0.125, 0.75 - 0.125); on the bottom u is
  // mirrored, 0.75 - 0.125.
  const Case cases[] = {{1, up, LVector(1, 0, 0), {Real(0.375), Real(0.625)}},
                        {2, up, LVector(1, 0, 0), {Real(0.875), Real(0.125)}},
                        {1, down, LVector(-1, 0, 0), {Real(0.625), Real(0.625)}},
                        {2, down, LVector(-1, 0, 0), {Real(0.625), Real(0.625)}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " n.x " << c.n.x);
    UV uv[4];
    CylinderRule(c.layout, 1, 2, 0, 0, 0).map(4, c.p, c.n, uv);
    expectUV(uv[0], c.corner.u, c.corner.v);
  }
  // rc = 0: every cap corner lands on the centre.
  UV uv[4];
  CylinderRule(1, 1, 0, 0, 0, 0).map(4, up, LVector(1, 0, 0), uv);
  for (const UV& r : uv) expectUV(r, Real(0.25), Real(0.75), 0);
}

TEST(Cylinder, SideOfLayoutZeroAtTheTopEdge) {
  const Real ex = 3;
  const Vector p[4] = {Vector(ex, 1, 1), Vector(ex, -1, 1), Vector(ex, -1, -1), Vector(ex, 1, -1)};
  UV uv[4];
  CylinderRule(0, ex, 5, 0, 0, 0).map(4, p, LVector(), uv);
  // The quad encircles the axis with its corners a quarter turn apart, and the expected u are the
  // plain side coordinates, negative ones included. All corners lie at x' = ex, which is v 0.
  const Real want[4] = {Real(-0.125), Real(-0.375), Real(0.375), Real(0.125)};
  for (int k = 0; k < 4; ++k) expectUV(uv[k], want[k], 0);
}

TEST(Cylinder, SideHalvesAndZeroLength) {
  const Vector p[3] = {Vector(-1, 0, -1), Vector(-1, -1, 0), Vector(1, 0, -1)};
  UV uv[3];
  // Layout 1 halves v, layout 2 halves u; a side polygon in layouts 1 and 2.
  CylinderRule(1, 1, 1, 0, 0, 0).map(3, p, LVector(0, 1, 0), uv);
  expectUV(uv[0], Real(0.25), Real(0.5));
  expectUV(uv[2], Real(0.25), 0);
  CylinderRule(2, 1, 1, 0, 0, 0).map(3, p, LVector(0, 1, 0), uv);
  // Corner 1 points to -y', half a turn, so its u of 0.5 is halved to 0.25. At x' = -ex its v
  // keeps the full value 1 in this layout.
  expectUV(uv[1], Real(0.25), 1);
  // ex = 0: every side corner gets v = 0.5.
  CylinderRule(0, 0, 1, 0, 0, 0).map(3, p, LVector(), uv);
  for (const UV& r : uv) EXPECT_EQ(r.v, Real(0.5));
}

}  // namespace
