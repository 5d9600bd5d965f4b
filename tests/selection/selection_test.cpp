#include <functional>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvw_object_scene.h"

namespace {

// A source of two quads and a triangle, q0 (0 1 4 3), q1 (1 2 5 4), t2 (3 4 6), and a loose
// point 7 that no polygon uses, with its UVW object. The UVW object's points: q0 at 0..3, q1 at
// 4..7, t2 at 8..10; the copies of the shared source points:
//   source 1: 1, 4      source 3: 3, 8      source 4: 2, 7, 9
struct Mesh : MadeUVWObject {
  explicit Mesh(BaseDocument* d) : doc(d) {
    source = makePolygonObject(
        "Mesh", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {5, 5, 0}},
        {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 6}});
    source->InsertTag(makeUVWTag(3));
    static_cast<MadeUVWObject&>(*this) = makeUVWObject(doc, source);
    host::clearRecords();
    steps = host::undoSteps(doc).size();
  }
  size_t newSteps() const { return host::undoSteps(doc).size() - steps; }

  BaseDocument* doc;
  PolygonObject* source = nullptr;
  size_t steps = 0;
};

std::vector<LONG> indices(const BaseSelect* s) {
  std::vector<LONG> out;
  LONG a, b;
  for (LONG seg = 0; s->GetRange(seg, &a, &b); ++seg)
    for (LONG i = a; i <= b; ++i) out.push_back(i);
  return out;
}

void setIndices(BaseSelect* s, const std::vector<LONG>& list) {
  s->DeselectAll();
  for (LONG i : list) s->Select(i);
}

using Getter = std::function<BaseSelect*(PolygonObject*)>;
const Getter kPoints = [](PolygonObject* op) { return op->GetPointS(); };
const Getter kHiddenPoints = [](PolygonObject* op) { return op->GetPointH(); };
const Getter kEdges = [](PolygonObject* op) { return op->GetEdgeS(); };
const Getter kHiddenEdges = [](PolygonObject* op) { return op->GetEdgeH(); };
const Getter kPolygons = [](PolygonObject* op) { return op->GetPolygonS(); };
const Getter kHiddenPolygons = [](PolygonObject* op) { return op->GetPolygonH(); };

// One press of a transfer button: the giving object's elements before, the receiving object's
// before and what it holds after.
struct Transfer {
  const char* what;
  LONG button;
  bool toUVWObject;  // a get button
  Getter which;
  std::vector<LONG> giving, receivingBefore, receivingAfter;
};

// Presses the button on a fresh scene; checks the result, the one undo entry and its undo.
void checkTransfer(const Transfer& t) {
  SCOPED_TRACE(t.what);
  ActiveDocument active;
  Mesh m(active.doc);
  PolygonObject* giving = t.toUVWObject ? m.source : m.uvw;
  PolygonObject* receiving = t.toUVWObject ? m.uvw : m.source;
  setIndices(t.which(giving), t.giving);
  setIndices(t.which(receiving), t.receivingBefore);
  EXPECT_TRUE(host::pressButton(m.tag, t.button));
  EXPECT_EQ(indices(t.which(receiving)), t.receivingAfter);
  EXPECT_EQ(indices(t.which(giving)), t.giving);
  EXPECT_TRUE(host::drawViewsCalls().empty());
  for (const host::MessageRecord& msg : host::messages()) EXPECT_EQ(msg.type, MSG_DESCRIPTION_COMMAND);
  if (t.receivingAfter == t.receivingBefore) {
    EXPECT_EQ(m.newSteps(), 0u);
    return;
  }
  ASSERT_EQ(m.newSteps(), 1u);
  const host::UndoStepRecord step = host::undoSteps(m.doc).back();
  ASSERT_EQ(step.entries.size(), 1u);
  EXPECT_EQ(step.entries[0].type, UNDOTYPE_CHANGE_SELECTION);
  EXPECT_EQ(step.entries[0].node, receiving->GetSerial());
  EXPECT_TRUE(m.doc->DoUndo());
  EXPECT_EQ(indices(t.which(receiving)), t.receivingBefore);
}

TEST(SelectionTransfer, EachButtonCopiesItsStateWithOneUndoEntry) {
  InProcessPlugin plugin;
  const Transfer cases[] = {
      // Getting points selects every copy of a selected source point, on both sides of seams.
      {"get points", UVWOBJ_GETPOINTSEL, true, kPoints, {4, 6}, {0}, {2, 7, 9, 10}},
      // Setting points selects the source point of any selected copy, even when its other
      // copies disagree, and clears the loose point 7, which has no corner.
      {"set points", UVWOBJ_SETPOINTSEL, false, kPoints, {2, 8}, {0, 7}, {3, 4}},
      {"get hidden points", UVWOBJ_GETPOINTHIDDEN, true, kHiddenPoints, {1}, {}, {1, 4}},
      {"set hidden points", UVWOBJ_SETPOINTHIDDEN, false, kHiddenPoints, {4, 5, 6}, {7}, {1, 2, 5}},
      // Edges: 4 x polygon + side, on the quads and on the triangle (its sides 2 and 3).
      {"get edges", UVWOBJ_GETEDGESEL, true, kEdges, {1, 4, 10, 11}, {0}, {1, 4, 10, 11}},
      {"set edges", UVWOBJ_SETEDGESEL, false, kEdges, {3, 8, 9}, {5}, {3, 8, 9}},
      {"get hidden edges", UVWOBJ_GETEDGEHIDDEN, true, kHiddenEdges, {11}, {2}, {11}},
      {"set hidden edges", UVWOBJ_SETEDGEHIDDEN, false, kHiddenEdges, {0, 7}, {}, {0, 7}},
      {"get polygons", UVWOBJ_GETPOLYSEL, true, kPolygons, {0, 2}, {1}, {0, 2}},
      {"set polygons", UVWOBJ_SETPOLYSEL, false, kPolygons, {1}, {}, {1}},
      {"get hidden polygons", UVWOBJ_GETPOLYHIDDEN, true, kHiddenPolygons, {2}, {0, 1}, {2}},
      {"set hidden polygons", UVWOBJ_SETPOLYHIDDEN, false, kHiddenPolygons, {0, 1}, {2}, {0, 1}},
  };
  for (const Transfer& t : cases) checkTransfer(t);
}

// A transfer that changes nothing records nothing; an empty giving selection empties the
// receiving one.
TEST(SelectionTransfer, NoChangeRecordsNothingAndEmptyEmpties) {
  InProcessPlugin plugin;
  const Transfer cases[] = {
      {"polygons already the same", UVWOBJ_GETPOLYSEL, true, kPolygons, {0, 2}, {0, 2}, {0, 2}},
      {"edges already the same", UVWOBJ_SETEDGEHIDDEN, false, kHiddenEdges, {3}, {3}, {3}},
      {"points already the copies", UVWOBJ_GETPOINTSEL, true, kPoints, {1}, {1, 4}, {1, 4}},
      {"points already the sources", UVWOBJ_SETPOINTHIDDEN, false, kHiddenPoints, {7, 9}, {4}, {4}},
      {"both empty", UVWOBJ_SETPOINTSEL, false, kPoints, {}, {}, {}},
      {"empty polygons", UVWOBJ_GETPOLYSEL, true, kPolygons, {}, {0, 1, 2}, {}},
      {"empty edges", UVWOBJ_SETEDGESEL, false, kEdges, {}, {6}, {}},
      {"empty points", UVWOBJ_GETPOINTHIDDEN, true, kHiddenPoints, {}, {3, 8}, {}},
      {"only the loose point", UVWOBJ_GETPOINTSEL, true, kPoints, {7}, {5}, {}},
  };
  for (const Transfer& t : cases) checkTransfer(t);
}

TEST(SelectionTransfer, SameSelComparesRuns) {
  struct Case {
    std::vector<LONG> a, b;
    bool same;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{1, 2, 3, 7}, {1, 2, 3, 7}, true},
      {{1, 2, 3}, {1, 2, 3, 7}, false},     // other counts and segments
      {{1, 2, 3, 7}, {1, 2, 6, 7}, false},  // same count and segments, other runs
      {{0, 1, 5}, {0, 4, 5}, false},
      {{4}, {5}, false},
  };
  for (const Case& c : cases) {
    BaseSelect* a = BaseSelect::Alloc();
    BaseSelect* b = BaseSelect::Alloc();
    setIndices(a, c.a);
    setIndices(b, c.b);
    EXPECT_EQ(sameSel(a, b), c.same);
    EXPECT_EQ(sameSel(b, a), c.same);
    EXPECT_TRUE(sameSel(a, a));
    EXPECT_FALSE(sameSel(a, nullptr));
    BaseSelect::Free(a);
    BaseSelect::Free(b);
  }
  EXPECT_TRUE(sameSel(nullptr, nullptr));
}

// A failed allocation of the temporary selection changes nothing and records nothing.
TEST(SelectionTransfer, FailedAllocationChangesNothing) {
  InProcessPlugin plugin;
  for (LONG button : {UVWOBJ_GETPOINTSEL, UVWOBJ_SETPOINTSEL, UVWOBJ_GETPOINTHIDDEN, UVWOBJ_SETPOINTHIDDEN}) {
    SCOPED_TRACE(button);
    ActiveDocument active;
    Mesh m(active.doc);
    for (PolygonObject* op : {m.source, m.uvw}) {
      setIndices(op->GetPointS(), {1});
      setIndices(op->GetPointH(), {1});
    }
    host::failAllocations(0, 1);
    EXPECT_TRUE(host::pressButton(m.tag, button));
    host::failAllocations(0, 0);
    for (PolygonObject* op : {m.source, m.uvw}) {
      EXPECT_EQ(indices(op->GetPointS()), std::vector<LONG>{1});
      EXPECT_EQ(indices(op->GetPointH()), std::vector<LONG>{1});
    }
    EXPECT_EQ(m.newSteps(), 0u);
  }
}

// Corners naming points the receiving object does not have are skipped, in either direction.
TEST(SelectionTransfer, CornersOutsideTheReceivingPointsAreSkipped) {
  InProcessPlugin plugin;
  ActiveDocument active;
  Mesh m(active.doc);
  m.uvw->GetPolygonW()[0] = CPolygon(0, -1, 2, 500);
  setIndices(m.source->GetPointS(), {1, 3});
  EXPECT_TRUE(host::pressButton(m.tag, UVWOBJ_GETPOINTSEL));
  EXPECT_EQ(indices(m.uvw->GetPointS()), (std::vector<LONG>{4, 8}));

  m.source->GetPolygonW()[2] = CPolygon(3, 4, 1 << 30);
  setIndices(m.uvw->GetPointS(), {9, 10, 2});
  EXPECT_TRUE(host::pressButton(m.tag, UVWOBJ_SETPOINTSEL));
  EXPECT_EQ(indices(m.source->GetPointS()), (std::vector<LONG>{4}));
}

// Without resolving links every transfer does nothing.
TEST(SelectionTransfer, NothingWithoutLinks) {
  InProcessPlugin plugin;
  ActiveDocument active;
  Mesh m(active.doc);
  m.uvw->ResizeObject(m.uvw->GetPointCount(), 2);  // the polygon counts differ
  for (PolygonObject* op : {m.source, m.uvw})
    for (const Getter& g : {kPoints, kHiddenPoints, kEdges, kHiddenEdges, kPolygons, kHiddenPolygons})
      setIndices(g(op), op == m.source ? std::vector<LONG>{0} : std::vector<LONG>{1});
  for (LONG id = UVWOBJ_GETPOINTSEL; id <= UVWOBJ_SETPOLYHIDDEN; ++id) EXPECT_TRUE(host::pressButton(m.tag, id));
  for (const Getter& g : {kPoints, kHiddenPoints, kEdges, kHiddenEdges, kPolygons, kHiddenPolygons}) {
    EXPECT_EQ(indices(g(m.source)), std::vector<LONG>{0});
    EXPECT_EQ(indices(g(m.uvw)), std::vector<LONG>{1});
  }
  EXPECT_EQ(m.newSteps(), 0u);
}

}  // namespace
