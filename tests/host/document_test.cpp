// Documents: insertion with unique names, active object and tag, freeing, and undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "scene_builders.h"

namespace {

// ---- Documents ----------------------------------------------------------------------------

TEST(Document, CheckNamesAppendsFirstFreeSuffix) {
  // Each row gives the names already present, the name to insert and the name it must end up with.
  // The lowest free number wins, so "Cube" beside "Cube" and "Cube.2" becomes "Cube.1", not
  // "Cube.3". The suffix goes onto the whole name without parsing it, which is why a second
  // "Cube.1" turns into "Cube.1.1".
  const struct {
    std::vector<std::string> existing;
    std::string inserted, expected;
    bool checknames;
  } cases[] = {
      {{}, "Cube", "Cube", true},
      {{"Cube"}, "Cube", "Cube.1", true},
      {{"Cube", "Cube.1"}, "Cube", "Cube.2", true},
      {{"Cube", "Cube.2"}, "Cube", "Cube.1", true},
      {{"Cube.1"}, "Cube", "Cube", true},
      {{"Cube"}, "Cube", "Cube", false},
      {{"Cube.1"}, "Cube.1", "Cube.1.1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inserted + " -> " + c.expected);
    // A new document per row keeps the names of one row from colliding with those of the next.
    ScopedDocument d;
    BaseObject* parent = makeNull("Parent");
    d.doc->InsertObject(parent, nullptr, nullptr);
    // Existing names count wherever they are in the tree.
    for (const std::string& n : c.existing) d.doc->InsertObject(makeNull(n.c_str()), parent, nullptr);
    BaseObject* op = makeNull(c.inserted.c_str());
    // The new object goes in at the top level after parent, while the existing ones are parent's
    // children. A check that looked only at siblings would find no clash here.
    d.doc->InsertObject(op, nullptr, parent, c.checknames);
    EXPECT_EQ(op->GetName().str(), c.expected);
    EXPECT_EQ(parent->GetNext(), op);
  }
}

// The active object and the active tag are independent: setting or clearing one leaves the other
// alone, and each getter answers null rather than a pointer to something that has left the
// document.
TEST(Document, ActiveObjectAndTag) {
  ScopedDocument d;
  PolygonObject* op = makeCube();
  d.doc->InsertObject(op, nullptr, nullptr);
  BaseTag* tag = op->MakeTag(Tuvw);
  EXPECT_EQ(d.doc->GetActiveObject(), nullptr);
  EXPECT_EQ(d.doc->GetActiveTag(), nullptr);
  d.doc->SetActiveTag(tag);
  d.doc->SetActiveObject(op, 0);
  EXPECT_EQ(d.doc->GetActiveObject(), op);
  EXPECT_EQ(d.doc->GetActiveTag(), tag);  // untouched by SetActiveObject

  BaseObject* other = makeNull("Other");
  d.doc->InsertObject(other, nullptr, op);
  d.doc->SetActiveObject(other);
  EXPECT_EQ(d.doc->GetActiveObject(), other);
  other->Remove();  // out of the document: no longer its active object
  EXPECT_EQ(d.doc->GetActiveObject(), nullptr);
  // Reinserting without another SetActiveObject is enough to make it active again. Removal
  // therefore must not erase the document's record of it; the getter answers null only while the
  // object is outside.
  d.doc->InsertObject(other, nullptr, nullptr);
  EXPECT_EQ(d.doc->GetActiveObject(), other);
  BaseObject::Free(other);
  EXPECT_EQ(d.doc->GetActiveObject(), nullptr);

  // The tag has stayed active through the object changes above, so the null that follows comes
  // from freeing it.
  BaseTag::Free(tag);
  EXPECT_EQ(d.doc->GetActiveTag(), nullptr);
  // An object is made active first, so that the null below is the effect of passing nullptr and
  // not left over from the freed object.
  d.doc->SetActiveObject(op);
  d.doc->SetActiveObject(nullptr);
  EXPECT_EQ(d.doc->GetActiveObject(), nullptr);
}

TEST(Document, FreeFreesAllObjectsAndLeavesActiveDocument) {
  // Allocated by hand rather than through ScopedDocument, because the test frees the document
  // itself.
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* a = makeNull("A");
  doc->InsertObject(a, nullptr, nullptr);
  BaseObject* child = makeNull("Child");
  doc->InsertObject(child, a, nullptr);
  BaseContainer bc;
  bc.SetLink(1, a);
  bc.SetLink(2, child);
  bc.SetLink(3, doc);
  // The link resolves while the document lives, which gives the null results at the end their
  // meaning.
  EXPECT_EQ(bc.GetLink(3, doc), doc);
  host::setActiveDocument(doc);
  EXPECT_EQ(GetActiveDocument(), doc);
  BaseDocument::Free(doc);
  // Free clears the caller's pointer, so the links below have to be resolved without a document.
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(GetActiveDocument(), nullptr);
  for (LONG id : {1, 2, 3}) EXPECT_EQ(bc.GetLink(id, nullptr), nullptr);
}

// ---- Undo ---------------------------------------------------------------------------------

TEST(Undo, ChangeRestoresTheObjectsOwnState) {
  ScopedDocument d;
  PolygonObject* op = makeCube("Cube");
  d.doc->InsertObject(op, nullptr, nullptr);
  op->SetPos(Vector(1, 2, 3));
  op->GetDataInstance()->SetLong(3, 4);
  // The snapshot is taken at this call. Whatever was set before it, position (1, 2, 3) and value 4
  // under key 3, is what the undo must bring back.
  ASSERT_TRUE(d.doc->AddUndo(UNDOTYPE_CHANGE, op));

  op->GetPointW()[0] = Vector(50, 50, 50);
  // Shrinking from 8 points and 6 polygons to 2 and 1 means that the undo has to restore the array
  // sizes as well as their contents, including point 0 overwritten just before.
  op->ResizeObject(2, 1);
  op->SetPos(Vector(7, 7, 7));
  op->SetName("Renamed");
  op->GetDataInstance()->SetLong(3, 99);
  op->GetPolygonS()->Select(0);
  BaseTag* later = op->MakeTag(Tuvw);  // tags are no part of the object's own state
  BaseObject* child = makeNull("Child");
  child->InsertUnder(op);

  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_EQ(op->GetPointCount(), 8);
  EXPECT_EQ(op->GetPolygonCount(), 6);
  EXPECT_EQ(op->GetPointR()[0], Vector(-1, -1, -1));
  EXPECT_EQ(op->GetPos(), Vector(1, 2, 3));
  EXPECT_EQ(op->GetName(), String("Cube"));
  EXPECT_EQ(op->GetDataInstance()->GetLong(3), 4);
  EXPECT_EQ(op->GetPolygonS()->GetCount(), 0);
  // The tag and the child added after the snapshot stay, and op is still the same object in the
  // same document: the undo writes the state back in place and does not swap in a copy.
  EXPECT_EQ(op->GetFirstTag(), later);
  EXPECT_EQ(op->GetDown(), child);
  EXPECT_EQ(op->GetDocument(), d.doc);
  // The single step was used up by the first undo.
  EXPECT_FALSE(d.doc->DoUndo());
}

TEST(Undo, ChangeSelectionAndTagData) {
  ScopedDocument d;
  PolygonObject* op = makeCube();
  d.doc->InsertObject(op, nullptr, nullptr);
  UVWTag* uvw = makeUVWTag(6);
  op->InsertTag(uvw);
  // One selected polygon is the state to come back to; SelectAll(0, 5) later raises the count to
  // 6.
  op->GetPolygonS()->Select(1);
  const UVWStruct before = uvwEntry(uvw, 3);

  ASSERT_TRUE(d.doc->AddUndo(UNDOTYPE_CHANGE_SELECTION, op));
  op->GetPolygonS()->SelectAll(0, 5);
  ASSERT_TRUE(d.doc->AddUndo(UNDOTYPE_CHANGE, uvw));
  UVWStruct changed(Vector(9, 9, 9), Vector(), Vector(), Vector());
  setUVWEntry(uvw, 3, changed);
  // Key 1 was absent when the tag was recorded, so undoing must remove the entry. That is why the
  // check below asks for a null data pointer and not for a value of 0.
  uvw->GetDataInstance()->SetLong(1, 2);

  ASSERT_TRUE(d.doc->DoUndo());  // the tag
  EXPECT_EQ(uvwEntry(uvw, 3).a, before.a);
  EXPECT_EQ(uvw->GetDataInstance()->GetDataPointer(1), nullptr);
  // The latest entry is undone first and on its own, so the selection still holds all six polygons
  // at this point.
  EXPECT_EQ(op->GetPolygonS()->GetCount(), 6);
  ASSERT_TRUE(d.doc->DoUndo());  // the selection
  EXPECT_EQ(op->GetPolygonS()->GetCount(), 1);
  EXPECT_TRUE(op->GetPolygonS()->IsSelected(1));
}

TEST(Undo, NewObjectIsRemovedAndItsLinksResolveNull) {
  ScopedDocument d;
  PolygonObject* op = makeCube();
  d.doc->InsertObject(op, nullptr, nullptr);
  BaseTag* tag = op->MakeTag(Tuvw);
  BaseObject* keep = makeNull("Keep");
  d.doc->InsertObject(keep, nullptr, nullptr);
  // UNDOTYPE_NEW is recorded once the object is in the document, and undoing it takes the object
  // out. Keep has no entry and stays.
  ASSERT_TRUE(d.doc->AddUndo(UNDOTYPE_NEW, op));
  BaseContainer bc;
  bc.SetLink(1, op);
  bc.SetLink(2, tag);
  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_EQ(bc.GetLink(1, nullptr), nullptr);
  // The tag goes with its object, so a link to it resolves to null although no entry names the
  // tag.
  EXPECT_EQ(bc.GetLink(2, nullptr), nullptr);
  EXPECT_EQ(objectCount(d.doc), 1);
  EXPECT_EQ(d.doc->GetFirstObject(), keep);
}

TEST(Undo, EntriesOfGoneElementsAreSkipped) {
  ScopedDocument d;
  BaseObject* a = makeNull("A");
  BaseObject* b = makeNull("B");
  d.doc->InsertObject(a, nullptr, nullptr);
  d.doc->InsertObject(b, nullptr, nullptr);
  d.doc->StartUndo();
  d.doc->AddUndo(UNDOTYPE_CHANGE, a);
  d.doc->AddUndo(UNDOTYPE_CHANGE, b);
  d.doc->EndUndo();
  a->SetName("A2");
  // The step still holds an entry for b. Undo has to pass over it, restore a and report success; b
  // is not brought back, hence the object count of 1.
  BaseObject::Free(b);
  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_EQ(a->GetName(), String("A"));
  EXPECT_EQ(objectCount(d.doc), 1);
}

// Checks how AddUndo calls are gathered into steps, depending on whether they come alone, between
// StartUndo and EndUndo, or inside a host action.
TEST(Undo, StepGrouping) {
  enum Mode { LOOSE, BRACKET, ACTION, NESTED_ACTION, EMPTY_BRACKET, BRACKET_IN_ACTION };
  const struct {
    const char* what;
    Mode mode;
    size_t steps;
    // Compared only when the row yields exactly one step, so the value in the loose row has no
    // effect.
    bool bracket;
    // Counts StartUndo and EndUndo pairs even when nothing was recorded between them: the empty
    // bracket gives 0 steps but 1 bracket.
    LONG brackets;
  } cases[] = {
      {"loose entries: a step each", LOOSE, 2, false, 0},
      {"one bracket: one step", BRACKET, 1, true, 1},
      {"one action: one step", ACTION, 1, false, 0},
      {"nested actions: one step", NESTED_ACTION, 1, false, 0},
      {"empty bracket: no step", EMPTY_BRACKET, 0, false, 1},
      {"bracket inside an action: its own step", BRACKET_IN_ACTION, 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // undoBracketCount takes no document, so a new document alone would not reset it between rows.
    host::clearRecords();
    ScopedDocument d;
    BaseObject* a = makeNull("A");
    BaseObject* b = makeNull("B");
    d.doc->InsertObject(a, nullptr, nullptr);
    d.doc->InsertObject(b, nullptr, nullptr);
    auto addBoth = [&] {
      d.doc->AddUndo(UNDOTYPE_CHANGE, a);
      d.doc->AddUndo(UNDOTYPE_CHANGE, b);
    };
    auto bracketed = [&] {
      d.doc->StartUndo();
      addBoth();
      d.doc->EndUndo();
    };
    switch (c.mode) {
      case LOOSE: addBoth(); break;
      case BRACKET: bracketed(); break;
      case ACTION: host::asAction(addBoth); break;
      case NESTED_ACTION:
        host::asAction([&] {
          d.doc->AddUndo(UNDOTYPE_CHANGE, a);
          // The inner action joins the outer one's step, giving one step with the entries A, then
          // B.
          host::asAction([&] { d.doc->AddUndo(UNDOTYPE_CHANGE, b); });
        });
        break;
      case EMPTY_BRACKET:
        d.doc->StartUndo();
        d.doc->EndUndo();
        break;
      case BRACKET_IN_ACTION: host::asAction(bracketed); break;
    }
    std::vector<host::UndoStepRecord> steps = host::undoSteps(d.doc);
    ASSERT_EQ(steps.size(), c.steps);
    EXPECT_EQ(host::undoBracketCount(), c.brackets);
    if (c.steps == 1) {
      EXPECT_EQ(steps[0].bracket, c.bracket);
      ASSERT_EQ(steps[0].entries.size(), 2u);
      EXPECT_EQ(steps[0].entries[0].type, UNDOTYPE_CHANGE);
      EXPECT_EQ(steps[0].entries[0].node, a->GetSerial());
      EXPECT_EQ(steps[0].entries[0].name, "A");
      EXPECT_EQ(steps[0].entries[1].name, "B");
    }
    // Undoing every step restores both objects.
    a->SetName("x");
    b->SetName("y");
    // Exactly as many undos succeed as there are steps. With loose entries the first restores b
    // and the second a.
    for (size_t i = 0; i < c.steps; ++i) EXPECT_TRUE(d.doc->DoUndo());
    EXPECT_FALSE(d.doc->DoUndo());
    // The empty bracket recorded nothing, so the names stay "x" and "y" in that row.
    if (c.steps > 0) {
      EXPECT_EQ(a->GetName(), String("A"));
      EXPECT_EQ(b->GetName(), String("B"));
    }
  }
}

TEST(Undo, SeparateActionsMakeSeparateSteps) {
  ScopedDocument d;
  BaseObject* a = makeNull("A");
  d.doc->InsertObject(a, nullptr, nullptr);
  host::asAction([&] { d.doc->AddUndo(UNDOTYPE_CHANGE, a); });
  // It starts after the first action has ended, so unlike a nested action it opens a step of its
  // own. Steps are listed oldest first, which puts this entry in steps[1].
  host::asAction([&] { d.doc->AddUndo(UNDOTYPE_NEW, a); });
  std::vector<host::UndoStepRecord> steps = host::undoSteps(d.doc);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].entries[0].type, UNDOTYPE_NEW);
}

TEST(Undo, BadEntriesAndUnbalancedEnd) {
  ScopedDocument d;
  BaseObject* a = makeNull("A");
  d.doc->InsertObject(a, nullptr, nullptr);
  EXPECT_FALSE(d.doc->AddUndo(UNDOTYPE_CHANGE, nullptr));
  EXPECT_FALSE(d.doc->AddUndo(12345, a));
  // No StartUndo came before. This call and the two rejected entries must leave no step behind, as
  // the next two checks confirm.
  EXPECT_FALSE(d.doc->EndUndo());
  EXPECT_FALSE(d.doc->DoUndo());
  EXPECT_TRUE(host::undoSteps(d.doc).empty());
  EXPECT_TRUE(host::undoSteps(nullptr).empty());
}

TEST(Undo, NewInsideCommandStepRemovesObjectAndTag) {
  // The shape of a typical command: a tag and an object added, then one undo removes both.
  ScopedDocument d;
  PolygonObject* src = makeCube("Src");
  d.doc->InsertObject(src, nullptr, nullptr);
  host::asAction([&] {
    BaseTag* tag = src->MakeTag(Tuvw);
    // Each new element is recorded after it has been attached. Both entries share the action's
    // single step, so one DoUndo removes the tag and the object together.
    d.doc->AddUndo(UNDOTYPE_NEW, tag);
    BaseObject* made = makeNull("Made");
    d.doc->InsertObject(made, nullptr, src);
    d.doc->AddUndo(UNDOTYPE_NEW, made);
  });
  EXPECT_EQ(objectCount(d.doc), 2);
  ASSERT_EQ(host::undoSteps(d.doc).size(), 1u);
  ASSERT_TRUE(d.doc->DoUndo());
  EXPECT_EQ(objectCount(d.doc), 1);
  EXPECT_EQ(src->GetFirstTag(), nullptr);
}

}  // namespace
