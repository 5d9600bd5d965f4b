#include <functional>
#include <set>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvw_object_scene.h"
#include "uvw.h"

namespace {

// A source grid of 3 x 3 points and four quads q0 (0 1 4 3), q1 (1 2 5 4), q2 (3 4 7 6) and
// q3 (4 5 8 7), its UVW object built by the menu command. The UVW object's points of quad i lie
// at 4i..4i+3; the copies of each shared source point:
//   source 1: 1, 4      source 3: 3, 8      source 5: 6, 13     source 7: 10, 15
//   source 4 (the centre): 2, 7, 9, 12, met in this order from 2
// and the grid's corners 0, 2, 6 and 8 have one copy each (UVW object points 0, 5, 11, 14).
// The UVs are the grid points halved: one island, every ring's copies coincide.
struct Grid : MadeUVWObject {
  explicit Grid(BaseDocument* d) : doc(d) {
    std::vector<Vector> p;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) p.push_back(Vector(Real(i), Real(j), 0));
    source = makePolygonObject("Grid", p, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}});
    sourceTag = UVWTag::Alloc(4);
    for (LONG i = 0; i < 4; ++i) {
      const CPolygon& q = source->GetPolygonR()[i];
      auto uv = [&](LONG point) { return p[size_t(point)] * Real(0.5); };
      setUVWEntry(sourceTag, i, UVWStruct(uv(q.a), uv(q.b), uv(q.c), uv(q.d)));
    }
    source->InsertTag(sourceTag);
    static_cast<MadeUVWObject&>(*this) = makeUVWObject(doc, source);
    // The weld's own doing is looked at apart from the write-back's (which also sends message 7).
    bc->SetBool(UVWOBJ_AUTOUPDATE, false);
    bc->SetBool(UVWOBJ_AUTOWELD, true);
  }

  Vector* points() { return uvw->GetPointW(); }
  Vector& point(LONG i) { return uvw->GetPointW()[i]; }
  std::vector<Vector> allPoints() const {
    return std::vector<Vector>(uvw->GetPointR(), uvw->GetPointR() + uvw->GetPointCount());
  }
  // Evaluates (the first evaluation builds the table from the points as they are) and forgets
  // what was recorded so far.
  void settle() {
    host::evaluate(doc);
    host::clearRecords();
    steps = host::undoSteps(doc).size();
  }
  size_t newSteps() const { return host::undoSteps(doc).size() - steps; }
  int welds() const { return host::countMessages(uvw, MSG_UPDATE); }

  BaseDocument* doc;
  PolygonObject* source = nullptr;
  UVWTag* sourceTag = nullptr;
  size_t steps = 0;
};

const std::vector<LONG> kCentre = {2, 7, 9, 12};
const Vector kStep(Real(0.125), Real(-0.0625), 0);

class Welding : public ::testing::Test {
 protected:
  InProcessPlugin plugin;
  ActiveDocument active;
  Grid g{active.doc};
};

// ---- The ring node and the table ----------------------------------------------------------

TEST(WeldRing, WalkThroughPrevMeetsNodesInTheOrderAdded) {
  WeldPoints* head = nullptr;
  WeldPoints a(10, &head), b(11, &head), c(12, &head), d(13, &head);
  EXPECT_EQ(head, &a);
  std::vector<LONG> met;
  for (WeldPoints* n = head->prev; n != head; n = n->prev) met.push_back(n->index);
  EXPECT_EQ(met, (std::vector<LONG>{11, 12, 13}));
  // The next direction runs the other way round.
  met.clear();
  for (WeldPoints* n = head->next; n != head; n = n->next) met.push_back(n->index);
  EXPECT_EQ(met, (std::vector<LONG>{13, 12, 11}));
  EXPECT_EQ(b.pos, Vector(0, 0, 0));
  WeldPoints* alone = nullptr;
  WeldPoints e(5, &alone);
  EXPECT_EQ(alone, &e);
  EXPECT_EQ(e.next, &e);
  EXPECT_EQ(e.prev, &e);
}

// Indices of the ring that slot i's node stands in, in walking order from it.
std::vector<LONG> ringOf(const UVWObjTag* t, LONG i) {
  std::vector<LONG> out;
  const WeldPoints* s = t->weldTable[i];
  if (!s) return out;
  out.push_back(s->index);
  for (const WeldPoints* n = s->prev; n != s; n = n->prev) out.push_back(n->index);
  return out;
}

TEST_F(Welding, TableHoldsOneNodePerSharedCopy) {
  g.settle();
  ASSERT_TRUE(g.data->weldTable);
  ASSERT_EQ(g.data->weldCount, 16);
  for (LONG single : {0, 5, 11, 14}) EXPECT_FALSE(g.data->weldTable[single]) << single;
  EXPECT_EQ(ringOf(g.data, 2), kCentre);
  EXPECT_EQ(ringOf(g.data, 1), (std::vector<LONG>{1, 4}));
  EXPECT_EQ(ringOf(g.data, 15), (std::vector<LONG>{15, 10}));
  for (LONG i = 0; i < 16; ++i) {
    const WeldPoints* n = g.data->weldTable[i];
    if (!n) continue;
    EXPECT_EQ(n->index, i);
    EXPECT_EQ(n->pos, g.point(i));
  }
}

// ---- Auto weld at every evaluation --------------------------------------------------------

struct MoveCase {
  const char* what;
  std::function<void(Grid&)> layout;  // before the table is built
  Bool useTolerance;
  std::vector<LONG> moved;           // each moved by kStep
  std::vector<LONG> followers;       // end where the first moved copy ends
  std::vector<LONG> stay;
  bool message;
};

TEST_F(Welding, PartnersOfAMovedCopyFollowByTheRules) {
  auto seam = [](Grid& g) {  // q3 lies apart: every copy of q3 on a seam
    for (LONG i = 12; i < 16; ++i) g.point(i) += Vector(Real(0.5), 0, 0);
  };
  auto nearSeam = [](Grid& g) {  // q3's copy of the centre lies just beside its partners
    g.point(12) += Vector(Real(0.004), Real(-0.003), Real(0.002));
  };
  auto staircase = [](Grid& g) {  // 7 is within reach of 2, 9 within reach of 7 only
    g.point(7) += Vector(Real(0.006), 0, 0);
    g.point(9) += Vector(Real(0.012), 0, 0);
  };
  const MoveCase cases[] = {
      {"a single copy moves alone", [](Grid&) {}, false, {0}, {}, {1, 2, 3, 4, 5}, false},
      {"island copies follow", [](Grid&) {}, false, {2}, {7, 9, 12}, {1, 3, 4, 6}, true},
      {"the last copy of a ring leads as well", [](Grid&) {}, false, {12}, {2, 7, 9}, {13, 15}, true},
      {"seam copies stay without tolerance", seam, false, {2}, {7, 9}, {12}, true},
      {"seam copies stay with tolerance", seam, true, {2}, {7, 9}, {12}, true},
      {"a near copy stays without tolerance", nearSeam, false, {2}, {7, 9}, {12}, true},
      {"a near copy follows with tolerance", nearSeam, true, {2}, {7, 9, 12}, {}, true},
      // The first copy visited drags the second; the second is then found where it is.
      {"two coinciding copies moved together", [](Grid&) {}, false, {1, 4}, {4}, {0, 5}, true},
      // 7 follows 2; had 7 counted as moved, 9 would have followed 7.
      {"a follower is not itself moved", staircase, true, {2}, {7, 12}, {9}, true},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveDocument active;
    Grid s(active.doc);
    c.layout(s);
    s.bc->SetBool(UVWOBJ_WELD_USETOLERANCE, c.useTolerance);
    s.settle();
    const std::vector<Vector> before = s.allPoints();
    for (LONG i : c.moved) s.point(i) += kStep;
    const Vector lead = s.point(c.moved[0]);
    host::evaluate(s.doc);
    for (LONG i : c.moved) EXPECT_EQ(s.point(i), before[size_t(i)] + kStep) << i;
    for (LONG i : c.followers) EXPECT_EQ(s.point(i), lead) << i;
    for (LONG i : c.stay) EXPECT_EQ(s.point(i), before[size_t(i)]) << i;
    EXPECT_EQ(s.welds(), c.message ? 1 : 0);
    EXPECT_EQ(s.newSteps(), 0u);
    EXPECT_TRUE(host::drawViewsCalls().empty());
    // Whatever moved is recorded: the next evaluation finds nothing new.
    const std::vector<Vector> after = s.allPoints();
    host::clearRecords();
    host::evaluate(s.doc);
    EXPECT_EQ(s.allPoints(), after);
    EXPECT_EQ(s.welds(), 0);
  }
}

// The default tolerance 1.0 is 0.01 in UV units: a partner exactly that far on one axis neither
// follows a moved copy nor snaps onto one.
TEST_F(Welding, ToleranceIsOneHundredthAndStrict) {
  struct Case {
    Real offset;
    Real tolerance;
    bool within;
  };
  const Real hundredth = Real(1.0) * Real(0.01);
  for (const Case& c : {Case{hundredth, 1, false}, Case{Real(0.0099), 1, true}, Case{hundredth, Real(1.5), true},
                        Case{Real(0.02), Real(2.0), false}, Case{Real(0.0199), Real(2.0), true}}) {
    for (bool snap : {false, true}) {
      SCOPED_TRACE(c.offset);
      SCOPED_TRACE(c.tolerance);
      SCOPED_TRACE(snap ? "snap" : "follow");
      ActiveDocument active;
      Grid s(active.doc);
      s.point(1) = Vector(0, Real(0.25), 0);
      s.point(4) = Vector(c.offset, Real(0.25), 0);
      s.bc->SetBool(UVWOBJ_WELD_USETOLERANCE, true);
      s.bc->SetReal(UVWOBJ_WELD_TOLERANCE, c.tolerance);
      s.settle();
      if (snap) {  // the selected copy 4 onto the unselected 1
        s.uvw->GetPointS()->Select(4);
        EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_WELD_TOLERANCE_SNAP));
      } else {
        s.point(1) = Vector(Real(0.5), Real(0.5), 0);
        host::evaluate(s.doc);
      }
      EXPECT_EQ(s.point(4) == s.point(1), c.within);
    }
  }
}

// Moves made while auto weld is off are recorded, so switching it on later moves nothing.
TEST_F(Welding, MovesWithAutoWeldOffAreRecordedAndNotFollowedLater) {
  g.bc->SetBool(UVWOBJ_AUTOWELD, false);
  g.settle();
  const std::vector<Vector> before = g.allPoints();
  g.point(2) += kStep;
  host::evaluate(g.doc);
  EXPECT_EQ(g.point(7), before[7]);
  EXPECT_EQ(g.welds(), 0);
  EXPECT_EQ(g.data->weldTable[2]->pos, g.point(2));
  g.bc->SetBool(UVWOBJ_AUTOWELD, true);
  host::evaluate(g.doc);
  EXPECT_EQ(g.point(7), before[7]);
  EXPECT_EQ(g.welds(), 0);
}

// The weld update runs before the write-back, which carries the followers into both tags.
TEST_F(Welding, WriteBackCarriesTheFollowers) {
  g.bc->SetBool(UVWOBJ_AUTOUPDATE, true);
  g.settle();
  g.point(2) += kStep;
  const Vector lead = g.point(2);
  host::evaluate(g.doc);
  for (UVWTag* t : {g.sourceTag, g.copyTag}) {
    EXPECT_EQ(uvwEntry(t, 0).c, lead);
    EXPECT_EQ(uvwEntry(t, 1).d, lead);
    EXPECT_EQ(uvwEntry(t, 2).b, lead);
    EXPECT_EQ(uvwEntry(t, 3).a, lead);
  }
  // Once from the weld, once from the write-back.
  EXPECT_EQ(g.welds(), 2);
}

// ---- The weld buttons ---------------------------------------------------------------------

struct ButtonCase {
  const char* what;
  LONG button;
  std::function<void(Grid&)> layout;  // before the table is built
  std::vector<LONG> selected;
  // Expected point of each listed index, by the index whose point (before the press) it takes.
  std::vector<std::pair<LONG, LONG>> takes;
  bool changes;
};

TEST_F(Welding, ButtonsPullCopiesTogether) {
  auto seam = [](Grid& g) {  // every copy of q3 lies apart by half a square
    for (LONG i = 12; i < 16; ++i) g.point(i) += Vector(Real(0.5), 0, 0);
  };
  auto spread = [](Grid& g) {  // the centre's copies near each other, each apart
    g.point(7) += Vector(Real(0.004), 0, 0);
    g.point(9) += Vector(Real(0.008), 0, 0);
    g.point(12) += Vector(Real(0.3), 0, 0);
  };
  const ButtonCase cases[] = {
      {"weld all on coinciding rings", UVWOBJ_WELD_ALL, [](Grid&) {}, {}, {}, false},
      // q3's copies go onto the copies of the polygons visited before it.
      {"weld all on a seam", UVWOBJ_WELD_ALL, seam, {}, {{12, 2}, {13, 6}, {15, 10}, {14, 14}, {2, 2}}, true},
      {"weld selected with one selected copy", UVWOBJ_WELD_SELECTED, seam, {12}, {}, false},
      // Only selected copies move, onto the first selected copy visited.
      {"weld selected", UVWOBJ_WELD_SELECTED, seam, {9, 12, 13}, {{12, 9}, {9, 9}, {2, 2}, {13, 13}, {7, 7}}, true},
      {"snap with none selected", UVWOBJ_WELD_TOLERANCE_SNAP, spread, {}, {}, false},
      // A selected copy snaps onto the unselected one within the tolerance; the last one wins.
      {"snap selected", UVWOBJ_WELD_TOLERANCE_SNAP, spread, {9, 12}, {{9, 7}, {12, 12}, {2, 2}, {7, 7}}, true},
      {"snap out of reach", UVWOBJ_WELD_TOLERANCE_SNAP, spread, {12}, {}, false},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveDocument active;
    Grid s(active.doc);
    c.layout(s);
    s.settle();
    for (LONG i : c.selected) s.uvw->GetPointS()->Select(i);
    const std::vector<Vector> before = s.allPoints();
    EXPECT_TRUE(host::pressButton(s.tag, c.button));
    std::vector<Vector> expected = before;
    for (const auto& t : c.takes) expected[size_t(t.first)] = before[size_t(t.second)];
    EXPECT_EQ(s.allPoints(), expected);
    EXPECT_EQ(s.welds(), c.changes ? 1 : 0);
    ASSERT_EQ(s.newSteps(), c.changes ? 1u : 0u);
    if (!c.changes) continue;
    const host::UndoStepRecord step = host::undoSteps(s.doc).back();
    ASSERT_EQ(step.entries.size(), 1u);
    EXPECT_EQ(step.entries[0].type, UNDOTYPE_CHANGE);
    EXPECT_EQ(step.entries[0].node, s.uvw->GetSerial());
    // Undo puts the points back.
    EXPECT_TRUE(s.doc->DoUndo());
    EXPECT_EQ(s.allPoints(), before);
  }
}

// With the selection gone the selective modes weld nothing; weld all needs none.
TEST_F(Welding, SelectiveModesNeedASelection) {
  for (LONG i = 12; i < 16; ++i) g.point(i) += Vector(Real(0.5), 0, 0);
  g.settle();
  const std::vector<Vector> before = g.allPoints();
  int calls = 0;
  auto count = [&] { ++calls; };
  for (LONG mode : {1, 2, 3, -1})
    EXPECT_FALSE(weldCopies(g.data->weldTable, g.data->weldCount, g.uvw, mode, nullptr, 1, count)) << mode;
  EXPECT_EQ(g.allPoints(), before);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(weldCopies(g.data->weldTable, g.data->weldCount, g.uvw, 0, nullptr, 1, count));
  EXPECT_EQ(calls, 1);
}

TEST_F(Welding, EachButtonBuildsTheTable) {
  for (LONG button : {UVWOBJ_WELD_ALL, UVWOBJ_WELD_SELECTED, UVWOBJ_WELD_TOLERANCE_SNAP}) {
    SCOPED_TRACE(button);
    ActiveDocument active;
    Grid s(active.doc);
    ASSERT_FALSE(s.data->weldTable);
    EXPECT_TRUE(host::pressButton(s.tag, button));
    ASSERT_TRUE(s.data->weldTable);
    EXPECT_EQ(s.data->weldCount, 16);
    EXPECT_EQ(ringOf(s.data, 2), kCentre);
  }
}

TEST_F(Welding, NothingWithoutLinks) {
  g.bc->SetLink(UVWOBJ_LINK_UVWTAG, nullptr);
  g.point(2) += kStep;
  host::clearRecords();
  host::evaluate(g.doc);
  for (LONG button : {UVWOBJ_WELD_ALL, UVWOBJ_WELD_SELECTED, UVWOBJ_WELD_TOLERANCE_SNAP})
    EXPECT_TRUE(host::pressButton(g.tag, button));
  EXPECT_FALSE(g.data->weldTable);
  EXPECT_EQ(g.welds(), 0);
  EXPECT_TRUE(host::undoSteps(g.doc).size() == 1u);  // the command's own
}

// ---- A UVW object that changed after the table was built ----------------------------------

// Re-lays the UVW object over count points; polygon i takes the listed indices.
void relayout(PolygonObject* uvw, LONG count, const std::vector<CPolygon>& polys) {
  const std::vector<Vector> old(uvw->GetPointR(), uvw->GetPointR() + uvw->GetPointCount());
  ASSERT_TRUE(uvw->ResizeObject(count, LONG(polys.size())));
  for (LONG i = 0; i < count && i < LONG(old.size()); ++i) uvw->GetPointW()[i] = old[size_t(i)];
  for (size_t i = 0; i < polys.size(); ++i) uvw->GetPolygonW()[i] = polys[i];
}

TEST_F(Welding, ChangedPointCountRebuildsTheTable) {
  struct Case {
    const char* what;
    LONG count;
    std::vector<CPolygon> polys;
  };
  // q1's corner a merged into q0's corner b (its old index 4 dropped, the rest renumbered).
  const std::vector<CPolygon> merged = {{0, 1, 2, 3}, {1, 4, 5, 6}, {7, 8, 9, 10}, {11, 12, 13, 14}};
  const Case cases[] = {
      {"points merged", 15, merged},
      {"points deleted, polygons still naming them", 12,
       {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}},
      {"points added", 20, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}},
      {"corners far outside", 16, {{0, 1, 2, 3}, {-7, 5, 6, 7}, {8, 900, 10, 11}, {12, 13, 14, 1 << 30}}},
  };
  for (const Case& c : cases) {
    for (LONG button : {0L, long(UVWOBJ_WELD_ALL), long(UVWOBJ_WELD_SELECTED), long(UVWOBJ_WELD_TOLERANCE_SNAP)}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(button);
      ActiveDocument active;
      Grid s(active.doc);
      s.settle();
      relayout(s.uvw, c.count, c.polys);
      s.uvw->GetPointS()->SelectAll(0, c.count - 1);
      for (LONG i = 0; i < c.count; ++i) s.point(i) += Vector(Real(0.001) * Real(i), 0, 0);
      if (button) EXPECT_TRUE(host::pressButton(s.tag, LONG(button)));
      else host::evaluate(s.doc);
      EXPECT_EQ(s.data->weldCount, c.count);
      ASSERT_TRUE(s.data->weldTable);
      for (LONG i = 0; i < c.count; ++i)
        if (const WeldPoints* n = s.data->weldTable[i]) {
          EXPECT_EQ(n->index, i);
        }
      host::evaluate(s.doc);
    }
  }
}

// Two corners naming one UVW object point get one node, in the ring of the first of them.
TEST_F(Welding, SharedPointGetsOneNode) {
  // q1's corner a names q0's corner b (point 4 is no corner any more); q2's corner b names the
  // point of q0's corner a, which stands for another source point.
  g.uvw->GetPolygonW()[1] = CPolygon(1, 5, 6, 7);
  g.uvw->GetPolygonW()[2] = CPolygon(8, 0, 10, 11);
  g.settle();
  ASSERT_TRUE(g.data->weldTable);
  EXPECT_FALSE(g.data->weldTable[4]);
  EXPECT_FALSE(g.data->weldTable[1]);  // its ring holds it alone
  EXPECT_FALSE(g.data->weldTable[0]);
  EXPECT_EQ(ringOf(g.data, 2), (std::vector<LONG>{2, 7, 12}));  // 9 no longer is q2's corner b
  std::set<const WeldPoints*> nodes;
  for (LONG i = 0; i < g.data->weldCount; ++i)
    if (const WeldPoints* n = g.data->weldTable[i]) {
      EXPECT_TRUE(nodes.insert(n).second);
    }
}

// Every allocation of the build failing in turn: no table, nothing leaked, and the next
// evaluation builds it.
TEST_F(Welding, FailedAllocationLeavesNoTable) {
  for (long skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    ActiveDocument active;
    Grid s(active.doc);
    host::failAllocations(skip, 1);
    s.data->initWeld(s.doc, s.bc);
    host::failAllocations(0, 0);
    if (s.data->weldTable) {
      EXPECT_EQ(s.data->weldCount, 16);
      EXPECT_GT(skip, 10);  // the table, the heads and the nodes were all in reach
      break;
    }
    EXPECT_EQ(s.data->weldCount, 0);
    host::evaluate(s.doc);
    EXPECT_TRUE(s.data->weldTable);
  }
}

// A copied tag starts without a table and builds its own from the UVW object as it finds it.
TEST_F(Welding, CopiedTagBuildsItsOwnTable) {
  g.settle();
  g.point(2) += kStep;
  BaseTag* copy = g.tag->GetClone();
  ASSERT_TRUE(copy);
  auto* copyData = static_cast<UVWObjTag*>(copy->GetNodeData());
  EXPECT_FALSE(copyData->weldTable);
  // The copy replaces the original on the UVW object.
  g.tag->Remove();
  BaseTag::Free(g.tag);
  g.uvw->InsertTag(copy);
  host::evaluate(g.doc);
  ASSERT_TRUE(copyData->weldTable);
  EXPECT_EQ(copyData->weldTable[2]->pos, g.point(2));  // built after the move: nothing follows
  EXPECT_NE(g.point(7), g.point(2));
  g.point(7) += kStep;
  const Vector lead = g.point(7);
  host::evaluate(g.doc);
  EXPECT_EQ(g.point(9), lead);
}

}  // namespace
