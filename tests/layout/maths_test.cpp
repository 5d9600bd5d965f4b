// The layout maths on plain arrays: fit, selections, the divide grid, the grid search and the
// normal projection's packing.
#include <string>

#include "case_names.h"
#include "layout_fixture.h"

namespace {

TEST(SetFit01, HalfSizeBecomesScaleAndOffset) {
  struct Case {
    Real size, scale, offset;
  };
  for (const Case& c : {Case{Real(0.5), 1, Real(0.5)}, Case{Real(0.25), 2, Real(0.5)}, Case{4, Real(0.125), Real(0.5)},
                        Case{0, 1, 0}}) {
    Real offset = 7, size = c.size;
    setFit01(offset, size);
    EXPECT_EQ(size, c.scale) << c.size;
    EXPECT_EQ(offset, c.offset) << c.size;
  }
}

TEST(FitNeeded, OnlyWhenAnAxisNeitherFillsNorLiesFlatAtZero) {
  const Real h(0.5);
  EXPECT_FALSE(fitNeeded(Vector(h, h, 0), Vector(h, h, 0)));
  EXPECT_FALSE(fitNeeded(Vector(0, 0, 0), Vector(0, 0, 0)));
  EXPECT_TRUE(fitNeeded(Vector(h, h, Real(0.3)), Vector(h, h, 0)));
  EXPECT_TRUE(fitNeeded(Vector(h, h, h), Vector(h, Real(0.25), 0)));
}

// Runs of indices (first, last), for building and comparing selections.
using Runs = std::vector<std::pair<LONG, LONG>>;

BaseSelect* selectionOf(const Runs& runs) {
  BaseSelect* s = BaseSelect::Alloc();
  for (const auto& r : runs) s->SelectRange(r.first, r.second);
  return s;
}

TEST(Deselect, LeavesAMinusB) {
  struct Case {
    const char* name;
    Runs a, b, expected;
  };
  Runs evens, odds;
  for (LONG i = 0; i < 20; i += 2) evens.push_back({i, i}), odds.push_back({i + 1, i + 1});
  const Case cases[] = {
      {"one index out of a run", {{0, 9}}, {{3, 3}}, {{0, 2}, {4, 9}}},
      {"everything", {{0, 9}}, {{0, 9}}, {}},
      {"interleaved, nothing in common", evens, odds, evens},
      {"one run of b across two of a", {{0, 4}, {6, 9}}, {{3, 7}}, {{0, 2}, {8, 9}}},
      {"runs of b inside, before and after", {{2, 12}}, {{0, 0}, {4, 5}, {8, 8}, {20, 30}}, {{2, 3}, {6, 7}, {9, 12}}},
      {"b up to the largest index", {{0, 9}}, {{5, MAXLONGl}}, {{0, 4}}},
      {"a up to the largest index", {{0, MAXLONGl}}, {{5, 6}}, {{0, 4}, {7, MAXLONGl}}},
      {"empty b", {{1, 3}}, {}, {{1, 3}}},
      {"empty a", {}, {{1, 3}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseSelect* a = selectionOf(c.a);
    BaseSelect* b = selectionOf(c.b);
    BaseSelect* expected = selectionOf(c.expected);
    EXPECT_TRUE(deselect(a, b));
    EXPECT_TRUE(*a == *expected);
    BaseSelect::Free(a);
    BaseSelect::Free(b);
    BaseSelect::Free(expected);
  }
}

TEST(Deselect, ItselfLeavesNothingAndShortMemoryLeavesA) {
  BaseSelect* a = selectionOf({{0, 9}});
  EXPECT_TRUE(deselect(a, a));
  EXPECT_EQ(a->GetCount(), 0);
  a->SelectRange(0, 9);
  BaseSelect* b = selectionOf({{3, 4}});
  host::failAllocations(0, 1);
  EXPECT_FALSE(deselect(a, b));
  host::failAllocations(0, 0);
  EXPECT_EQ(a->GetCount(), 10);
  BaseSelect::Free(a);
  BaseSelect::Free(b);
}

TEST(DivideGrid, ColumnsAndRowsOfTheCells) {
  struct Case {
    LONG cells, cols, rows;
  };
  const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {6, 3, 2},
                        {7, 3, 3}, {9, 3, 3}, {10, 4, 3}, {17, 5, 4}, {20, 5, 4}};
  for (const Case& c : cases) {
    const DivideGrid g = divideGrid(c.cells);
    EXPECT_EQ(g.cols, c.cols) << c.cells;
    EXPECT_EQ(g.rows, c.rows) << c.cells;
    EXPECT_EQ(g.w, Real(1) / Real(c.cols)) << c.cells;
    EXPECT_EQ(g.h, Real(1) / Real(c.rows)) << c.cells;
  }
}

TEST(CalcMatrixFit, BestGridAtOneCommonScale) {
  struct Case {
    const char* name;
    LONG n;
    Real width, height;
    LONG perRow;
    Real scale;
  };
  const Case cases[] = {
      {"four squares: 2 by 2", 4, 1, 1, 2, Real(0.5)},
      // i = 1 and i = 2 both give 0.5: the tie goes to i = 2, one row.
      {"two squares: the tie, side by side", 2, 1, 1, 2, Real(0.5)},
      {"three squares: 2 per row", 3, 1, 1, 2, Real(0.5)},
      {"one square fills the square", 1, 1, 1, 1, 1},
      {"no cells act as one", 0, 1, 1, 1, 1},
      {"two wide pieces: stacked", 2, 2, 1, 1, Real(0.5)},
      // Taller than wide: the search runs on exchanged sizes and answers its c.
      {"two tall pieces: side by side", 2, 1, 2, 2, Real(0.5)},
      {"three tall pieces: side by side", 3, 1, 2, 3, Real(1) / 3},
      {"nine squares: 3 by 3", 9, 1, 1, 3, Real(1) / 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Real w = c.width, h = c.height, s = -1;
    EXPECT_EQ(calcMatrixFit(c.n, w, h, s), c.perRow);
    EXPECT_NEAR(s, c.scale, kEps);
    EXPECT_NEAR(w, c.width * c.scale, kEps);
    EXPECT_NEAR(h, c.height * c.scale, kEps);
  }
}

// ---- Normal projection --------------------------------------------------------------------------

// A source of separate polygons and the UVW object's points laid out one per corner.
struct Pieces {
  // A rectangle of width along x and height along y (plane 0, in XY) or along z (plane 1, in
  // XZ), or a polygon of the given corners.
  void rect(Real width, Real height, int plane = 0, Real at = 0) {
    const Vector up = plane == 0 ? Vector(0, height, 0) : Vector(0, 0, height);
    const Vector o(at, at, at), x(width, 0, 0);
    add({o, o + x, o + x + up, o + up});
  }
  void add(const std::vector<Vector>& corners) {
    const LONG first = LONG(source.size());
    for (const Vector& c : corners) source.push_back(c), points.push_back(Vector(9, 9, 9));
    if (corners.size() == 3) {
      sourcePolygons.push_back(CPolygon(first, first + 1, first + 2));
    } else {
      sourcePolygons.push_back(CPolygon(first, first + 1, first + 2, first + 3));
    }
    polygons.push_back(sourcePolygons.back());
  }
  LayoutMeshes view() {
    return LayoutMeshes{source.data(), LONG(source.size()), sourcePolygons.data(), points.data(),
                        LONG(points.size()), polygons.data(), LONG(polygons.size())};
  }
  Box box(size_t i) const { return polygonBox(points.data(), polygons[i]); }

  std::vector<Vector> source, points;
  std::vector<CPolygon> sourcePolygons, polygons;
};

struct PackCase {
  std::string name;
  LONG mode, count;
  std::vector<std::pair<Real, Real>> pieces;  // width, height
  std::vector<Box> boxes;
};
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }
Box at(Real u0, Real u1, Real v0, Real v1) { return Box{Vector(u0, v0, 0), Vector(u1, v1, 0)}; }

class Packing : public ::testing::TestWithParam<PackCase> {};

TEST_P(Packing, PiecesLandWhereTheArrangementPutsThem) {
  const PackCase& c = GetParam();
  // Every other piece lies in the XZ plane: the flattening turns it into the same shape.
  for (int plane : {0, 1}) {
    SCOPED_TRACE(plane);
    Pieces p;
    for (size_t i = 0; i < c.pieces.size(); ++i) p.rect(c.pieces[i].first, c.pieces[i].second, int(i + plane) % 2, Real(i));
    mapNormalsOnto(p.view(), nullptr, c.mode, c.count);
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      SCOPED_TRACE(i);
      const Box b = p.box(i);
      EXPECT_TRUE(boxIs(b, c.boxes[i].lo.x, c.boxes[i].hi.x, c.boxes[i].lo.y, c.boxes[i].hi.y));
      EXPECT_EQ(b.lo.z, 0);
      EXPECT_EQ(b.hi.z, 0);
      // A piece in the XY plane faces +Z and is not turned: it is only mirrored in V, so its
      // corner a (the rectangle's lower left) hangs at the top left, its corner c at the bottom
      // right.
      if ((i + size_t(plane)) % 2 == 0) {
        EXPECT_TRUE(near(p.points[size_t(p.polygons[i].a)], Vector(b.lo.x, b.hi.y, 0)));
        EXPECT_TRUE(near(p.points[size_t(p.polygons[i].c)], Vector(b.hi.x, b.lo.y, 0)));
      }
    }
  }
}

const Real t3(1 / 3.0), t23(2 / 3.0), h(0.5), q4(0.25);
INSTANTIATE_TEST_SUITE_P(
    Arrangements, Packing,
    ::testing::Values(
        PackCase{"rows, a 2 by 2 piece fills the square", 0, 0, {{2, 2}}, {at(0, 1, 0, 1)}},
        PackCase{"rows, a 1 by 2 piece", 0, 0, {{1, 2}}, {at(0, h, 0, 1)}},
        PackCase{"rows, pieces hang from the top of the row", 0, 0, {{1, 1}, {1, h}}, {at(0, h, 0, h), at(h, 1, q4, h)}},
        PackCase{"rows, two rows", 0, 1, {{1, 1}, {1, 1}, {1, 1}}, {at(0, h, 0, h), at(h, 1, 0, h), at(0, h, h, 1)}},
        PackCase{"columns, one column stacked from v 0", 1, 0, {{1, 1}, {1, 1}, {1, 1}},
                 {at(0, t3, 0, t3), at(0, t3, t3, t23), at(0, t3, t23, 1)}},
        PackCase{"columns, two columns", 1, 1, {{1, 1}, {1, 1}, {1, 1}}, {at(0, h, 0, h), at(0, h, h, 1), at(h, 1, 0, h)}},
        PackCase{"grid, four squares 2 by 2", 2, 0, {{1, 1}, {1, 1}, {1, 1}, {1, 1}},
                 {at(0, h, 0, h), at(h, 1, 0, h), at(0, h, h, 1), at(h, 1, h, 1)}},
        PackCase{"grid, two squares side by side", 2, 0, {{1, 1}, {1, 1}}, {at(0, h, 0, h), at(h, 1, 0, h)}},
        PackCase{"grid, two tall pieces side by side", 2, 0, {{1, 2}, {1, 2}}, {at(0, h, 0, 1), at(h, 1, 0, 1)}},
        PackCase{"grid, three squares", 2, 5, {{1, 1}, {1, 1}, {1, 1}}, {at(0, h, 0, h), at(h, 1, 0, h), at(0, h, h, 1)}},
        // Any other mode leaves every piece unscaled where the flattening put it.
        PackCase{"another mode", 3, 0, {{2, 1}, {1, 1}}, {at(0, 2, -1, 0), at(0, 1, -1, 0)}}),
    ByName());

TEST(MapNormals, ZeroNormalsStillFlattenFinitely) {
  Pieces p;
  p.add({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0)});                                  // on one line
  p.add({Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)});                 // one point
  mapNormalsOnto(p.view(), nullptr, 0, 0);
  // Widths 2 and 0, heights 0: the largest height counts as 1; a scale of 1 / 2 in one row.
  EXPECT_TRUE(boxIs(p.box(0), 0, 1, h, h));
  EXPECT_TRUE(boxIs(p.box(1), 1, 1, h, h));
}

TEST(MapNormals, NoPiecesAndUnusablePolygonsChangeNothing) {
  Pieces none;
  mapNormalsOnto(none.view(), nullptr, 2, 0);
  Pieces p;
  p.rect(1, 1);
  p.rect(2, 2);
  p.polygons[1].c = 12345;  // a corner outside the UVW object's points
  mapNormalsOnto(p.view(), nullptr, 0, 0);
  EXPECT_TRUE(boxIs(p.box(0), 0, 1, 0, 1));  // alone, it fills the square
  EXPECT_EQ(p.points[4], Vector(9, 9, 9));
}

TEST(MapNormals, SelectionPicksThePiecesAndTheirOrder) {
  Pieces p;
  for (int i = 0; i < 4; ++i) p.rect(1, 1, i % 2, Real(i));
  BaseSelect* sel = selectionOf({{1, 1}, {3, 3}, {9, 20}});
  mapNormalsOnto(p.view(), sel, 0, 0);
  EXPECT_TRUE(boxIs(p.box(1), 0, h, 0, h));
  EXPECT_TRUE(boxIs(p.box(3), h, 1, 0, h));
  EXPECT_EQ(p.points[0], Vector(9, 9, 9));
  EXPECT_EQ(p.points[8], Vector(9, 9, 9));
  BaseSelect::Free(sel);
}

}  // namespace
