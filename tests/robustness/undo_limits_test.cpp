// The undo log's limits: the oldest steps go first when there are too many or they hold too
// much, what is being made stays, and a point move or a selection change keeps only its part.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "program_runner.h"
#include "scene_builders.h"

namespace {

// A document with one cube whose point 0 records each move as a step of its own.
struct MovedCube : ScopedDocument {
  MovedCube() { doc->InsertObject(cube, nullptr, nullptr); }
  // One host action: a change entry of the whole cube, then point 0 to x.
  void moveTo(Real x) {
    host::asAction([&] {
      doc->AddUndo(UNDOTYPE_CHANGE, cube);
      cube->GetPointW()[0].x = x;
    });
  }
  Real x() const { return cube->GetPointR()[0].x; }
  PolygonObject* cube = makeCube();
};

TEST(UndoLimits, DefaultsAreThirtyStepsAndHalfAGibibyte) {
  ScopedDocument d;
  EXPECT_EQ(host::undoLimits(d.doc).steps, 30);
  EXPECT_EQ(host::undoLimits(d.doc).bytes, size_t(512) << 20);
}

TEST(UndoLimits, BeyondTheDepthTheOldestStepIsDropped) {
  MovedCube c;
  host::setUndoLimits(c.doc, host::UndoLimits{3, size_t(1) << 30});
  for (int k = 1; k <= 4; ++k) c.moveTo(Real(10 * k));
  EXPECT_EQ(host::undoStepCount(c.doc), 3u);
  EXPECT_EQ(host::undoStepsDropped(c.doc), 1u);
  EXPECT_EQ(host::undoStepsMade(c.doc), 4u);
  for (Real expected : {Real(30), Real(20), Real(10)}) {
    ASSERT_TRUE(c.doc->DoUndo());
    EXPECT_EQ(c.x(), expected);
  }
  // The first move's step is gone: its state before can't come back.
  EXPECT_FALSE(c.doc->DoUndo());
  EXPECT_EQ(c.x(), Real(10));
}

TEST(UndoLimits, BeyondTheBudgetTheOldestStepsAreDroppedAndTheNewestStays) {
  ScopedDocument d;
  PolygonObject* op = makeCube();
  UVWTag* tag = UVWTag::Alloc(10000);
  op->InsertTag(tag);
  d.doc->InsertObject(op, nullptr, nullptr);
  const size_t entries = 10000 * sizeof(UVWStruct);
  // Room for two snapshots of the tag, not three.
  host::setUndoLimits(d.doc, host::UndoLimits{30, entries * 5 / 2});
  for (int k = 1; k <= 5; ++k) {
    host::asAction([&] {
      d.doc->AddUndo(UNDOTYPE_CHANGE, tag);
      setUVWEntry(tag, 0, UVWStruct(Vector(Real(k)), Vector(), Vector(), Vector()));
    });
    EXPECT_LE(host::undoBytes(d.doc), entries * 5 / 2);
  }
  EXPECT_EQ(host::undoStepCount(d.doc), 2u);
  EXPECT_EQ(host::undoStepsDropped(d.doc), 3u);
  ASSERT_TRUE(d.doc->DoUndo());
  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_EQ(static_cast<const UVWStruct*>(tag->GetDataAddressR())[0].a.x, Real(3));
  EXPECT_FALSE(d.doc->DoUndo());

  // A budget below one snapshot keeps the newest step alone.
  host::setUndoLimits(d.doc, host::UndoLimits{30, 1});
  host::asAction([&] { d.doc->AddUndo(UNDOTYPE_CHANGE, tag); });
  host::asAction([&] { d.doc->AddUndo(UNDOTYPE_CHANGE, tag); });
  EXPECT_EQ(host::undoStepCount(d.doc), 1u);
}

TEST(UndoLimits, TheStepBeingMadeIsNeverCut) {
  MovedCube c;
  PolygonObject* other = makeCube("Other");
  c.doc->InsertObject(other, nullptr, nullptr);
  host::setUndoLimits(c.doc, host::UndoLimits{1, 1});
  c.moveTo(5);
  // Both entries of one action, and both of one bracket, stay together however small the budget.
  host::asAction([&] {
    c.doc->AddUndo(UNDOTYPE_CHANGE, c.cube);
    c.doc->AddUndo(UNDOTYPE_CHANGE, other);
    c.cube->GetPointW()[0].x = 6;
    other->GetPointW()[0].x = 6;
  });
  c.doc->StartUndo();
  c.doc->AddUndo(UNDOTYPE_CHANGE, c.cube);
  c.doc->AddUndo(UNDOTYPE_CHANGE, other);
  c.doc->EndUndo();
  c.cube->GetPointW()[0].x = 7;
  other->GetPointW()[0].x = 7;
  const std::vector<host::UndoStepRecord> steps = host::undoSteps(c.doc);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].entries.size(), 2u);
  ASSERT_TRUE(c.doc->DoUndo());
  EXPECT_EQ(c.x(), Real(6));
  EXPECT_EQ(other->GetPointR()[0].x, Real(6));
}

TEST(UndoLimits, LoweringTheLimitsDropsAtOnce) {
  MovedCube c;
  for (int k = 1; k <= 5; ++k) c.moveTo(Real(k));
  host::setUndoLimits(c.doc, host::UndoLimits{2, size_t(1) << 30});
  EXPECT_EQ(host::undoStepCount(c.doc), 2u);
  host::setUndoLimits(c.doc, host::UndoLimits{0, size_t(1) << 30});  // acts as 1
  EXPECT_EQ(host::undoLimits(c.doc).steps, 1);
  EXPECT_EQ(host::undoStepCount(c.doc), 1u);
}

TEST(UndoSnapshots, APointMoveKeepsOnlyThePointsItMoves) {
  ScopedDocument d;
  std::vector<Vector> pts(20000);
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = Vector(Real(i), 0, 0);
  PolygonObject* op = makePolygonObject("Big", pts, {CPolygon(0, 1, 2)});
  d.doc->InsertObject(op, nullptr, nullptr);
  const struct {
    std::vector<LONG> moved;
    size_t atMost;  // bytes the log may hold for it
  } cases[] = {
      {{7}, 1024},
      {{3, 9, 11}, 1024},
      {{}, pts.size() * sizeof(Vector) + 1024},  // every point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moved.size());
    host::asAction([&] {
      ASSERT_TRUE(host::addPointUndo(d.doc, op, c.moved));
      for (LONG i = 0; i < op->GetPointCount(); ++i) op->GetPointW()[i].y += 1;
    });
    EXPECT_LE(host::undoBytes(d.doc), c.atMost);
    ASSERT_TRUE(d.doc->DoUndo());
    // The listed points are back; the others keep the change (every point for an empty list).
    for (LONG i : {LONG(3), LONG(7), LONG(12)}) {
      const bool listed = c.moved.empty() || std::count(c.moved.begin(), c.moved.end(), i) > 0;
      EXPECT_EQ(op->GetPointR()[i].y, listed ? Real(0) : Real(1)) << i;
      op->GetPointW()[i].y = 0;
    }
    for (LONG i = 0; i < op->GetPointCount(); ++i) op->GetPointW()[i].y = 0;
  }
  EXPECT_FALSE(host::addPointUndo(d.doc, op, {LONG(pts.size())}));
  EXPECT_FALSE(host::addPointUndo(d.doc, op, {-1}));
  EXPECT_FALSE(host::addPointUndo(d.doc, nullptr, {}));
  EXPECT_EQ(host::undoStepCount(d.doc), 0u);
}

TEST(UndoSnapshots, ASelectionChangeKeepsTheSelectionsAlone) {
  ScopedDocument d;
  std::vector<Vector> pts(20000);
  PolygonObject* op = makePolygonObject("Big", pts, {CPolygon(0, 1, 2), CPolygon(2, 3, 4)});
  d.doc->InsertObject(op, nullptr, nullptr);
  op->GetPointS()->Select(4);
  op->GetPolygonH()->Select(1);
  host::asAction([&] {
    d.doc->AddUndo(UNDOTYPE_CHANGE_SELECTION, op);
    op->GetPointS()->DeselectAll();
    op->GetPointS()->Select(9);
    op->GetPolygonH()->DeselectAll();
    op->GetEdgeS()->Select(2);
  });
  EXPECT_LE(host::undoBytes(d.doc), 1024u);
  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_TRUE(op->GetPointS()->IsSelected(4));
  EXPECT_FALSE(op->GetPointS()->IsSelected(9));
  EXPECT_TRUE(op->GetPolygonH()->IsSelected(1));
  EXPECT_EQ(op->GetEdgeS()->GetCount(), 0);
}

// ---- Through a script ------------------------------------------------------------------------

struct ScriptRun {
  ProgramResult run(const std::string& text) {
    std::ofstream(temp.path() / "limits.script") << "load " << TESSARY_SOURCE_DIR << "/examples/data/crate.obj\n"
                                                 << text;
    return runHostProgram({"limits.script"}, temp.path());
  }
  TempFolder temp{"tessary-undo-limits"};
};

TEST(UndoLimits, AScriptSetsThemAndCanUndoOnlyWhatIsKept) {
  ScriptRun s;
  const ProgramResult r = s.run(
      "undo-limits 2 1000000\n"
      "move Crate 1 0 0 0\nmove Crate 1 0 0 0\nmove Crate 1 0 0 0\n"
      "print undo\n"
      "undo 2\n"
      "expect point Crate 0 0 -1 -1\n"  // the first move stays
      "undo\n");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.out.find("undo limits: 2 steps, 1000000 bytes; 1 step in the log"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("undo log (2 steps, oldest first; 2 older steps dropped by the limits):"), std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("limits.script:9: nothing to undo"), std::string::npos) << r.err;
}

// A budget beyond what 32 bits hold is read as it is wherever a long has 32 bits (Windows).
TEST(UndoLimits, AScriptTakesABudgetBeyondFourGigabytes) {
  ScriptRun s;
  const ProgramResult r = s.run("undo-limits 3 5000000000\nmove Crate 1 0 0 0\nundo\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("undo limits: 3 steps, 5000000000 bytes; 1 step in the log"), std::string::npos) << r.out;
}

TEST(UndoLimits, AScriptRefusesLimitsThatCantHold) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"undo-limits 0 1000", "limits.script:2: the undo log needs room for at least 1 step"},
      {"undo-limits 5 -1", "limits.script:2: the undo memory budget can't be negative"},
      {"undo-limits 5", "limits.script:2: missing word 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ScriptRun s;
    const ProgramResult r = s.run(std::string(c.line) + "\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

}  // namespace
