// The layout buttons of the UVW object tag, pressed as the attribute panel does.
#include <algorithm>
#include <string>

#include "case_names.h"
#include "layout_fixture.h"

namespace {

// ---- Fit ------------------------------------------------------------------------------------

TEST_F(LayoutTest, FitStretchesEachAxisOntoTheSquareOrDoesNothing) {
  const Vector square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  struct Case {
    const char* name;
    UVWStruct entry;
    bool changes;
    std::vector<Vector> after;
  };
  const Real w(0.3);
  const Case cases[] = {
      {"fills the square, W flat at 0", wholeSquare(), false, {}},
      {"U 0.2 to 0.6 stretches, V stays",
       UVWStruct(Vector(Real(0.2), 0, 0), Vector(Real(0.6), 0, 0), Vector(Real(0.6), 1, 0), Vector(Real(0.2), 1, 0)), true,
       {square[0], square[1], square[2], square[3]}},
      {"W flat at 0.3 goes to 0", wholeSquare(w), true, {square[0], square[1], square[2], square[3]}},
      {"U and V stretch apart",
       UVWStruct(Vector(2, 4, 0), Vector(6, 4, 0), Vector(6, 5, 0), Vector(2, 5, 0)), true,
       {square[0], square[1], square[2], square[3]}},
      {"every axis flat", UVWStruct(Vector(w, w, w), Vector(w, w, w), Vector(w, w, w), Vector(w, w, w)), true,
       {Vector(), Vector(), Vector(), Vector()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActiveDocument local;
    LayoutScene s(local.doc, makeGrid(1), {c.entry});
    const std::vector<Vector> before = pointsOf(s.uvw);
    ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_FITUVW));
    EXPECT_TRUE(nearAll(pointsOf(s.uvw), c.changes ? c.after : before));
    EXPECT_EQ(s.undoSteps(), c.changes ? 2u : 1u);
    EXPECT_EQ(s.pointMessages(), c.changes ? 1 : 0);
  }
}

TEST_F(LayoutTest, FitMovesEveryPointWhateverIsSelected) {
  LayoutScene s(doc, makeGrid(2),
                {wholeSquare(), UVWStruct(Vector(2, 2, 0), Vector(3, 2, 0), Vector(3, 3, 0), Vector(2, 3, 0)),
                 wholeSquare(), wholeSquare()});
  s.selectPolygons({0});
  s.uvw->GetPointS()->Select(0);
  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_FITUVW));
  EXPECT_TRUE(boxIs(s.box(0), 0, Real(1) / 3, 0, Real(1) / 3));
  EXPECT_TRUE(boxIs(s.box(1), Real(2) / 3, 1, Real(2) / 3, 1));
}

// ---- Divide and undivide --------------------------------------------------------------------

// Each case: the polygon selection tags on a UVW object of four polygons, each spanning the whole
// square, and the cell every polygon lands in (u0, u1, v0, v1).
struct DivideCase {
  std::string name;
  std::vector<std::vector<LONG>> tags;
  std::vector<Box> cells;
};

void PrintTo(const DivideCase& c, std::ostream* os) { *os << c.name; }

Box cell(Real u0, Real u1, Real v0, Real v1) { return Box{Vector(u0, v0, 0), Vector(u1, v1, 0)}; }

class Divide : public LayoutTest, public ::testing::WithParamInterface<DivideCase> {};

TEST_P(Divide, EachGroupFillsItsCellAndUndivideRestores) {
  const DivideCase& c = GetParam();
  GridScene s(doc);
  for (const std::vector<LONG>& t : c.tags) s.addSelectionTag(t);
  const std::vector<Vector> before = pointsOf(s.uvw);

  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_DIVIDEUVW));
  for (LONG i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Box& e = c.cells[size_t(i)];
    EXPECT_TRUE(boxIs(s.box(i), e.lo.x, e.hi.x, e.lo.y, e.hi.y));
  }
  EXPECT_EQ(s.undoSteps(), 2u);
  EXPECT_EQ(s.pointMessages(), 1);

  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_UNDIVIDEUVW));
  EXPECT_TRUE(nearAll(pointsOf(s.uvw), before));
  EXPECT_EQ(s.undoSteps(), 3u);
  EXPECT_EQ(s.pointMessages(), 2);
}

const Real h(0.5);
INSTANTIATE_TEST_SUITE_P(
    Groups, Divide,
    ::testing::Values(
        // One cell: the points stay, yet the undo entry and the message come.
        DivideCase{"one tag of every polygon", {{0, 1, 2, 3}}, {cell(0, 1, 0, 1), cell(0, 1, 0, 1), cell(0, 1, 0, 1), cell(0, 1, 0, 1)}},
        // Three cells on a 2 by 2 grid, the cell at (0.75, 0.75) empty.
        DivideCase{"two tags and a rest", {{0}, {1}}, {cell(0, h, 0, h), cell(h, 1, 0, h), cell(0, h, h, 1), cell(0, h, h, 1)}},
        DivideCase{"a polygon in two tags moves with the first", {{0, 1}, {1, 2}},
                   {cell(0, h, 0, h), cell(0, h, 0, h), cell(h, 1, 0, h), cell(0, h, h, 1)}},
        // An empty tag still takes its cell; the rest is empty and takes none: 2 cells in one row.
        DivideCase{"an empty tag", {{}, {0, 1, 2, 3}}, {cell(h, 1, 0, 1), cell(h, 1, 0, 1), cell(h, 1, 0, 1), cell(h, 1, 0, 1)}},
        // Five cells: three columns, two rows.
        DivideCase{"four tags and a rest", {{0}, {1}, {2}, {}},
                   {cell(0, 1 / Real(3), 0, h), cell(1 / Real(3), 2 / Real(3), 0, h), cell(2 / Real(3), 1, 0, h),
                    cell(1 / Real(3), 2 / Real(3), h, 1)}},
        // Stale indices (at or beyond the polygon count) are skipped and keep nothing from the rest.
        DivideCase{"stale indices", {{1, 7, 1000}, {3, 4}}, {cell(0, h, h, 1), cell(0, h, 0, h), cell(0, h, h, 1), cell(h, 1, 0, h)}}),
    ByName());

TEST_F(LayoutTest, DivideWithoutSelectionTagsDoesNothing) {
  GridScene s(doc);
  const std::vector<Vector> before = pointsOf(s.uvw);
  for (LONG button : {UVWOBJ_DIVIDEUVW, UVWOBJ_UNDIVIDEUVW}) {
    ASSERT_TRUE(host::pressButton(s.tag, button));
    EXPECT_TRUE(pointsOf(s.uvw) == before);
    EXPECT_EQ(s.undoSteps(), 1u);
    EXPECT_EQ(s.pointMessages(), 0);
  }
}

TEST_F(LayoutTest, DivideReachesPointsThroughThePolygons) {
  GridScene s(doc);
  // Polygon 2 becomes a triangle over its first three points, polygon 3 names a point that does
  // not exist; the tag holds both, the rest polygons 0 and 1: two cells side by side.
  CPolygon* polys = s.uvw->GetPolygonW();
  polys[2] = CPolygon(8, 9, 10, 10);  // a triangle: three corners move
  polys[3] = CPolygon(12, 13, 14, 9999);  // a corner outside the points: left alone
  s.addSelectionTag({2, 3});
  const std::vector<Vector> before = pointsOf(s.uvw);
  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_DIVIDEUVW));
  const std::vector<Vector> after = pointsOf(s.uvw);
  EXPECT_TRUE(boxIs(s.box(2), 0, h, 0, 1));
  EXPECT_TRUE(after[11] == before[11]);  // the triangle's unused fourth point
  for (LONG i = 12; i < 16; ++i) EXPECT_TRUE(after[size_t(i)] == before[size_t(i)]) << i;
  EXPECT_TRUE(boxIs(s.box(0), h, 1, 0, 1));
}

// ---- Box projection -------------------------------------------------------------------------

TEST_F(LayoutTest, BoxProjectionOfTheSelectedPolygons) {
  // The grid runs from (0, 0, 0) to (2, 2, 0): the box maps x / 2 to u, y / 2 to v, and w is 0.
  struct Case {
    const char* name;
    std::vector<LONG> selected;
    std::vector<LONG> projected;
  };
  const Case cases[] = {{"two selected", {1, 2}, {1, 2}},
                        {"none selected: all", {}, {0, 1, 2, 3}},
                        {"stale indices are skipped", {2, 9, 400}, {2}},
                        {"only stale indices: as none", {4, 9}, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActiveDocument local;
    LayoutScene s(local.doc, makeGrid(2), std::vector<UVWStruct>(4, wholeSquare(Real(0.5))));
    s.selectPolygons(c.selected);
    ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_SETOBJECTUVW));
    for (LONG i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const bool projected = std::find(c.projected.begin(), c.projected.end(), i) != c.projected.end();
      const Box b = s.box(i);
      if (projected) {
        const Real u = Real(i % 2) * h, v = Real(i / 2) * h;
        EXPECT_TRUE(boxIs(b, u, u + h, v, v + h));
        EXPECT_EQ(b.lo.z, 0);
        EXPECT_EQ(b.hi.z, 0);
      } else {
        EXPECT_TRUE(boxIs(b, 0, 1, 0, 1));
        EXPECT_EQ(b.lo.z, h);
      }
    }
    EXPECT_EQ(s.undoSteps(), 2u);
    EXPECT_EQ(s.pointMessages(), 1);
    // Pressed again it changes no point, yet records its entry and announces the change.
    const std::vector<Vector> once = pointsOf(s.uvw);
    ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_SETOBJECTUVW));
    EXPECT_TRUE(pointsOf(s.uvw) == once);
    EXPECT_EQ(s.undoSteps(), 3u);
    EXPECT_EQ(s.pointMessages(), 2);
  }
}

TEST_F(LayoutTest, BoxProjectionWritesThreeCornersOfATriangle) {
  PolygonObject* src = makePolygonObject("Tri", {{0, 0, 0}, {2, 0, 0}, {0, 4, 2}}, {CPolygon(0, 1, 2)});
  LayoutScene s(doc, src, {wholeSquare()});
  ASSERT_EQ(s.uvw->GetPointCount(), 3);
  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_SETOBJECTUVW));
  EXPECT_TRUE(nearAll(pointsOf(s.uvw), {Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 1)}));
}

// ---- Normal projection through the tag -------------------------------------------------------

TEST_F(LayoutTest, MapNormalsWorksOnTheSelectedPolygonsOnly) {
  struct Case {
    const char* name;
    std::vector<LONG> selected;
    std::vector<LONG> moved;
  };
  // One selected unit quad in rows mode with count 0 fills the square; with all four selected
  // they form one row, each a quarter wide.
  const Case cases[] = {{"one selected", {2}, {2}},
                        {"one selected, stale indices skipped", {2, 4, 77}, {2}},
                        {"only stale indices: all", {5}, {0, 1, 2, 3}},
                        {"none selected: all", {}, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ActiveDocument local;
    GridScene s(local.doc);
    s.selectPolygons(c.selected);
    const std::vector<Vector> before = pointsOf(s.uvw);
    ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_MAPNORMALS));
    const Real width = Real(1) / Real(c.moved.size());
    LONG slot = 0;
    for (LONG i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const bool moved = std::find(c.moved.begin(), c.moved.end(), i) != c.moved.end();
      if (moved) {
        EXPECT_TRUE(boxIs(s.box(i), slot * width, (slot + 1) * width, 0, width));
        ++slot;
      } else {
        EXPECT_TRUE(boxIs(s.box(i), 0, 1, 0, 1));
      }
    }
    EXPECT_EQ(s.undoSteps(), 2u);
    EXPECT_EQ(s.pointMessages(), 1);
  }
}

TEST_F(LayoutTest, ArrangeCountBelowZeroActsAsZeroAndTheLargestStaysFinite) {
  std::vector<Vector> atZero;
  for (LONG count : {LONG(0), LONG(-1), LONG(-100), MINLONGl, MAXLONGl}) {
    SCOPED_TRACE(count);
    for (LONG mode : {0, 1}) {
      ActiveDocument local;
      GridScene s(local.doc);
      s.bc->SetLong(UVWOBJ_ARRANGE_MODE, mode);
      s.bc->SetLong(UVWOBJ_ARRANGE_COUNT, count);
      ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_MAPNORMALS));
      const std::vector<Vector> after = pointsOf(s.uvw);
      for (const Vector& p : after) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_TRUE(p.x >= -kEps && p.x <= 1 + kEps && p.y >= -kEps && p.y <= 1 + kEps);
      }
      if (count == 0 && mode == 0) atZero = after;
      if (count < 0 && mode == 0) {
        EXPECT_TRUE(nearAll(after, atZero));
      }
    }
  }
}

// ---- Every button -----------------------------------------------------------------------------

struct ButtonCase {
  std::string name;
  LONG button;
  bool allocates = false;  // memory of its own besides the undo entry
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
const ButtonCase kButtons[] = {{"fit", UVWOBJ_FITUVW},
                               {"divide", UVWOBJ_DIVIDEUVW, true},
                               {"undivide", UVWOBJ_UNDIVIDEUVW, true},
                               {"box projection", UVWOBJ_SETOBJECTUVW},
                               {"normal projection", UVWOBJ_MAPNORMALS}};

class Button : public LayoutTest, public ::testing::WithParamInterface<ButtonCase> {
 protected:
  // A scene in which the button changes the points: UVs off the square, a tag and a rest.
  struct Changing : LayoutScene {
    explicit Changing(BaseDocument* d)
        : LayoutScene(d, makeGrid(2),
                      std::vector<UVWStruct>(4, UVWStruct(Vector(Real(0.1), Real(0.2), Real(0.3)), Vector(2, 0, 0),
                                                          Vector(2, 3, 0), Vector(0, 3, 1)))) {
      addSelectionTag({0, 3});
    }
  };
};

TEST_P(Button, RecordsOneChangeOfTheUVWObjectThatUndoTakesBack) {
  Changing s(doc);
  const std::vector<Vector> before = pointsOf(s.uvw);
  ASSERT_TRUE(host::pressButton(s.tag, GetParam().button));
  EXPECT_FALSE(pointsOf(s.uvw) == before);
  const std::vector<host::UndoStepRecord> steps = host::undoSteps(doc);
  ASSERT_EQ(steps.size(), 2u);
  ASSERT_EQ(steps.back().entries.size(), 1u);
  EXPECT_EQ(steps.back().entries[0].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(steps.back().entries[0].node, s.uvw->GetSerial());
  EXPECT_EQ(s.pointMessages(), 1);
  EXPECT_TRUE(host::drawViewsCalls().empty());
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_TRUE(pointsOf(s.uvw) == before);
}

TEST_P(Button, AFailedAllocationChangesNothingAndRecordsNothing) {
  // Each allocation the press makes fails in turn, until the press needs none that fails.
  bool succeeded = false;
  long failed = 0;
  for (long skip = 0; skip < 64 && !succeeded; ++skip) {
    SCOPED_TRACE(skip);
    ActiveDocument local;
    Changing s(local.doc);
    const std::vector<Vector> before = pointsOf(s.uvw);
    host::failAllocations(skip, 1);
    ASSERT_TRUE(host::pressButton(s.tag, GetParam().button));
    host::failAllocations(0, 0);
    succeeded = s.undoSteps() == 2u;
    if (!succeeded) {
      ++failed;
      EXPECT_TRUE(pointsOf(s.uvw) == before);
      EXPECT_EQ(s.pointMessages(), 0);
      EXPECT_EQ(s.undoSteps(), 1u);
    }
  }
  EXPECT_TRUE(succeeded);
  // The host's undo snapshots are not under the fault injector; divide's own memory is.
  if (GetParam().allocates) {
    EXPECT_GE(failed, 4);  // the group list, the done flags, the rest and the rest's deselect
  }
}

TEST_P(Button, DoesNothingWhenTheLinksFail) {
  Changing s(doc);
  const std::vector<Vector> before = pointsOf(s.uvw);
  s.bc->SetLink(UVWOBJ_LINK_UVWTAG, nullptr);
  ASSERT_TRUE(host::pressButton(s.tag, GetParam().button));
  EXPECT_TRUE(pointsOf(s.uvw) == before);
  EXPECT_EQ(s.undoSteps(), 1u);
  EXPECT_EQ(s.pointMessages(), 0);
}

TEST_P(Button, ObjectWithoutPolygons) {
  PolygonObject* empty = PolygonObject::Alloc(3, 0);
  empty->SetName("Empty");
  LayoutScene s(doc, empty, {});
  ASSERT_EQ(s.uvw->GetPolygonCount(), 0);
  s.addSelectionTag({0, 2});
  ASSERT_TRUE(host::pressButton(s.tag, GetParam().button));
  // Projections and divide (a tag, no rest) still record and announce; fit has nothing to move.
  const bool acts = GetParam().button != UVWOBJ_FITUVW;
  EXPECT_EQ(s.undoSteps(), acts ? 2u : 1u);
  EXPECT_EQ(s.pointMessages(), acts ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Button, ::testing::ValuesIn(kButtons), ByName());

}  // namespace
