/*
 * Runs the UVW Object menu command on small documents and checks the object it leaves active: its
 * points, polygons, name, place, tags, undo record and redraws. The usual path is to build a
 * source, insert and activate it, call run() and read the result through the active object; two
 * cases call the box projection and GetState directly instead. The source must be active, or own
 * the active tag, before run(), since the command takes its target from there. Messages, console
 * lines and redraws pile up until cleared, so cases that count them clear them first.
 */
#include <string>

#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvw.h"

namespace {

class UVWObjectMenu : public ::testing::Test {
 protected:
  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;

  // Runs the command as the host's menu does.
  host::CommandResult run() { return host::runCommand(ID_UVWOBJMENU, doc); }
  // The command makes its new object the active one, which is how the tests find it. The cast is
  // unchecked: after a refused run the active object is still the source, so check the result
  // first.
  PolygonObject* resultObject() { return static_cast<PolygonObject*>(doc->GetActiveObject()); }
  BaseTag* objectTag(BaseObject* uvw) { return uvw->GetTag(ID_UVWOBJTAG); }
  UVWObjTag* tagData(BaseTag* tag) { return static_cast<UVWObjTag*>(tag->GetNodeData()); }
};

TEST_F(UVWObjectMenu, CubeBecomesTwentyFourPointsInPolygonOrder) {
  PolygonObject* cube = makeCube("Cube");
  UVWTag* uvw = makeUVWTag(6);
  cube->InsertTag(uvw);
  cube->SetEditorMode(MODE_OFF);
  doc->InsertObject(cube, nullptr, nullptr);
  doc->SetActiveObject(cube);
  host::clearRecords();

  host::CommandResult r = run();
  ASSERT_TRUE(r.enabled);
  ASSERT_TRUE(r.result);
  PolygonObject* out = resultObject();
  ASSERT_NE(out, cube);
  EXPECT_EQ(out->GetName(), String("Cube.uvw"));
  ASSERT_EQ(out->GetPointCount(), 24);
  ASSERT_EQ(out->GetPolygonCount(), 6);
  // A cube's eight points are shared by three polygons each, but the UVW object gives every corner
  // its own point: polygon 2 takes points 8, 9, 10 and 11, at the coordinates in entry 2 of the
  // tag.
  for (LONG i = 0; i < 6; ++i) {
    const CPolygon& p = out->GetPolygonR()[i];
    EXPECT_EQ(p.a, 4 * i);
    EXPECT_EQ(p.b, 4 * i + 1);
    EXPECT_EQ(p.c, 4 * i + 2);
    EXPECT_EQ(p.d, 4 * i + 3);
    UVWStruct e = uvwEntry(uvw, i);
    EXPECT_EQ(out->GetPointR()[p.a], e.a);
    EXPECT_EQ(out->GetPointR()[p.b], e.b);
    EXPECT_EQ(out->GetPointR()[p.c], e.c);
    EXPECT_EQ(out->GetPointR()[p.d], e.d);
  }
  EXPECT_EQ(out->GetEditorMode(), MODE_OFF);
  EXPECT_EQ(out->GetRenderMode(), MODE_OFF);
  // UV coordinates become points unchanged and the object's scale enlarges them. The negative y
  // makes a growing V run downward: from V 0 to V 1 the point drops by 100.
  EXPECT_EQ(out->GetScale(), Vector(100, -100, 100));
  EXPECT_EQ(host::countMessages(out, MSG_POINTS_CHANGED), 1);
  ASSERT_FALSE(host::drawViewsCalls().empty());
  EXPECT_EQ(host::drawViewsCalls().back(), 1286);
  EXPECT_TRUE(host::consoleLines().empty());
}

TEST_F(UVWObjectMenu, TriangleThenQuad) {
  // Polygon 0 repeats c in d, which marks a triangle, so it yields three points and the quad four:
  // 3 + 4 = 7. The quad therefore starts at index 3, not at 4 * 1, and its corner d is point 6.
  PolygonObject* op = makePolygonObject("Mix", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                                        {{0, 1, 2, 2}, {1, 4, 2, 3}});
  UVWTag* uvw = makeUVWTag(2);
  op->InsertTag(uvw);
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  ASSERT_TRUE(run().result);
  PolygonObject* out = resultObject();
  ASSERT_EQ(out->GetPointCount(), 7);
  const CPolygon* p = out->GetPolygonR();
  EXPECT_EQ(std::vector<LONG>({p[0].a, p[0].b, p[0].c, p[0].d}), std::vector<LONG>({0, 1, 2, 2}));
  EXPECT_EQ(std::vector<LONG>({p[1].a, p[1].b, p[1].c, p[1].d}), std::vector<LONG>({3, 4, 5, 6}));
  EXPECT_EQ(out->GetPointR()[2], uvwEntry(uvw, 0).c);
  EXPECT_EQ(out->GetPointR()[6], uvwEntry(uvw, 1).d);
}

// The active UVW tag wins; with the object itself active its first UVW tag is used.
TEST_F(UVWObjectMenu, ChoosesTheActiveTagOrTheFirst) {
  for (bool secondActive : {true, false}) {
    SCOPED_TRACE(secondActive);
    PolygonObject* cube = makeCube();
    UVWTag* first = makeUVWTag(6);
    UVWTag* second = makeUVWTag(6, Real(0.5));
    cube->InsertTag(second);
    cube->InsertTag(first);  // first in the list
    doc->InsertObject(cube, nullptr, nullptr);
    doc->SetActiveObject(cube);
    doc->SetActiveTag(secondActive ? second : nullptr);
    ASSERT_TRUE(run().result);
    BaseTag* tag = objectTag(resultObject());
    ASSERT_TRUE(tag);
    UVWTag* chosen = secondActive ? second : first;
    EXPECT_EQ(tag->GetDataInstance()->GetLink(UVWOBJ_LINK_UVWTAG, doc), chosen);
    // Point 4 is corner a of polygon 1, so the coordinates are checked to come from the same tag
    // that the link names.
    EXPECT_EQ(resultObject()->GetPointR()[4], uvwEntry(chosen, 1).a);
    doc->SetActiveTag(nullptr);
  }
}

TEST_F(UVWObjectMenu, ObjectWithoutUVWTagGetsABoxProjectionFirst) {
  PolygonObject* op = makePolygonObject("Flat", {{-1, -2, 0}, {1, -2, 0}, {1, 2, 0}, {0, 0, 0}}, {{0, 1, 2, 3}});
  op->InsertTag(SelectionTag::Alloc(Tpolygonselection));
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  ASSERT_TRUE(run().result);
  ASSERT_TRUE(op->GetFirstTag());
  ASSERT_EQ(op->GetFirstTag()->GetType(), Tuvw);
  UVWTag* made = static_cast<UVWTag*>(op->GetFirstTag());
  ASSERT_EQ(made->GetDataCount(), 1);
  UVWStruct e = uvwEntry(made, 0);
  // The box runs from -1 to 1 in x and from -2 to 2 in y, so corner d at the origin gives (0 + 1)
  // / 2 = 0.5 and (0 + 2) / 4 = 0.5. The box has no depth, and z must come out as 0 rather than as
  // the result of a division by zero.
  EXPECT_EQ(e.a, Vector(0, 0, 0));
  EXPECT_EQ(e.c, Vector(1, 1, 0));
  EXPECT_EQ(e.d, Vector(Real(0.5), Real(0.5), 0));
  EXPECT_EQ(objectTag(resultObject())->GetDataInstance()->GetLink(UVWOBJ_LINK_UVWTAG, doc), made);

  // One step holds both new elements; undoing it removes both again.
  std::vector<host::UndoStepRecord> steps = host::undoSteps(doc);
  ASSERT_EQ(steps.size(), 1u);
  ASSERT_EQ(steps[0].entries.size(), 2u);
  EXPECT_EQ(steps[0].entries[0].type, UNDOTYPE_NEW);
  EXPECT_EQ(steps[0].entries[0].node, made->GetSerial());
  EXPECT_EQ(steps[0].entries[1].type, UNDOTYPE_NEW);
  EXPECT_EQ(steps[0].entries[1].node, resultObject()->GetSerial());
  // Both entries come right after their element joined the document.
  EXPECT_TRUE(steps[0].entries[0].inDocument);
  EXPECT_TRUE(steps[0].entries[1].inDocument);
  EXPECT_TRUE(doc->DoUndo());
  EXPECT_EQ(objectCount(doc), 1);
  EXPECT_EQ(tagTypes(op), std::vector<LONG>{Tpolygonselection});
}

TEST_F(UVWObjectMenu, BoxProjectionMapsTheBoundingBoxOntoTheUnitCube) {
  PolygonObject* op = makePolygonObject("Box", {{-1, -2, 0}, {1, 2, 0}, {0, 0, 0}, {1, -2, 4}}, {{0, 1, 2}, {2, 3, 1, 0}});
  UVWTag* tag = UVWTag::Alloc(2);
  UVWObjMenu::initUVW(tag, op);
  UVWStruct t = uvwEntry(tag, 0), q = uvwEntry(tag, 1);
  EXPECT_EQ(t.a, Vector(0, 0, 0));
  EXPECT_EQ(t.b, Vector(1, 1, 0));
  EXPECT_EQ(t.c, Vector(Real(0.5), Real(0.5), 0));
  // Corner b of the quad is source point 3, (1, -2, 4): x is at its maximum, y at its minimum and
  // z at the top of its 0 to 4 range, giving (1, 0, 1).
  EXPECT_EQ(q.b, Vector(1, 0, 1));
  // Neither the tag nor the object was put into a document, so the test still owns both. Free
  // takes a reference to a base-class pointer, hence the extra variables.
  BaseTag* bt = tag;
  BaseTag::Free(bt);
  BaseObject* bo = op;
  BaseObject::Free(bo);
}

// A tag whose entry count differs from the polygon count, either way.
TEST_F(UVWObjectMenu, IncompleteTagStopsWithTheConsoleMessage) {
  for (LONG entries : {5, 7}) {
    SCOPED_TRACE(entries);
    PolygonObject* cube = makeCube();
    cube->InsertTag(makeUVWTag(entries));
    doc->InsertObject(cube, nullptr, nullptr);
    doc->SetActiveObject(cube);
    host::clearRecords();
    host::CommandResult r = run();
    // The command does run; the refusal comes from inside it and leaves no new object, undo step
    // or redraw behind.
    EXPECT_TRUE(r.executed);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(host::consoleLines(), std::vector<std::string>{"Can't create UVW object. UVW tag is incomplete."});
    EXPECT_EQ(objectCount(doc), 1);
    EXPECT_EQ(doc->GetActiveObject(), cube);
    EXPECT_TRUE(host::undoSteps(doc).empty());
    EXPECT_TRUE(host::drawViewsCalls().empty());
    BaseObject* op = cube;
    BaseObject::Free(op);
  }
}

// Level 11.5 inserts with the host's name check, level 12 without.
TEST_F(UVWObjectMenu, InsertionNameCheckPerLevel) {
  PolygonObject* taken = makeCube("Cube.uvw");
  doc->InsertObject(taken, nullptr, nullptr);
  PolygonObject* cube = makeCube("Cube");
  cube->InsertTag(makeUVWTag(6));
  doc->InsertObject(cube, nullptr, nullptr);
  doc->SetActiveObject(cube);
  ASSERT_TRUE(run().result);
#ifdef API_R12
  EXPECT_EQ(resultObject()->GetName(), String("Cube.uvw"));
#else
  EXPECT_EQ(resultObject()->GetName(), String("Cube.uvw.1"));
#endif
}

TEST_F(UVWObjectMenu, ObjectWithoutPolygonsYieldsAnEmptyTaggedObject) {
  PolygonObject* op = makePolygonObject("Empty", {}, {});
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  // A source with no points or polygons is not refused: the result is just as empty, but still
  // carries both tags and stands right after the source.
  ASSERT_TRUE(run().result);
  PolygonObject* out = resultObject();
  ASSERT_NE(out, op);
  EXPECT_EQ(out->GetPointCount(), 0);
  EXPECT_EQ(out->GetPolygonCount(), 0);
  EXPECT_EQ(tagTypes(out), std::vector<LONG>({ID_UVWOBJTAG, Tuvw}));
  EXPECT_EQ(op->GetNext(), out);
}

// UV (0, 0, 0) shows at world (0, 100, 0) and (1, 1, 0) at (100, 0, 0), under any parent.
TEST_F(UVWObjectMenu, PlacementUnderTheSourcesParent) {
  BaseObject* parent = BaseObject::Alloc(Onull);
  parent->SetPos(Vector(5, 6, 7));
  parent->SetRot(Vector(Real(0.3), Real(0.2), Real(0.1)));
  parent->SetScale(Vector(2, 2, 2));
  doc->InsertObject(parent, nullptr, nullptr);
  PolygonObject* cube = makeCube();
  cube->InsertTag(makeUVWTag(6));
  doc->InsertObject(cube, parent, nullptr);
  PolygonObject* sibling = makeCube("Sibling");
  doc->InsertObject(sibling, parent, cube);
  doc->SetActiveObject(cube);
  ASSERT_TRUE(run().result);
  PolygonObject* out = resultObject();
  EXPECT_EQ(out->GetUp(), parent);
  EXPECT_EQ(cube->GetNext(), out);
  EXPECT_EQ(out->GetNext(), sibling);
  // Products of rotated matrices do not come out exact. Single-precision values near 100 are about
  // 1e-5 apart, so that build needs the wider margin.
  const Real tol = sizeof(Real) == 8 ? Real(1e-9) : Real(1e-3);
  Matrix mg = out->GetMg();
  Vector a = mg * Vector(0, 0, 0), b = mg * Vector(1, 1, 0);
  EXPECT_NEAR(a.x, 0, tol);
  EXPECT_NEAR(a.y, 100, tol);
  EXPECT_NEAR(a.z, 0, tol);
  EXPECT_NEAR(b.x, 100, tol);
  EXPECT_NEAR(b.y, 0, tol);
  EXPECT_NEAR(b.z, 0, tol);
}

TEST_F(UVWObjectMenu, TagsInOrderObjectTagTexturesSelectionsCopy) {
  PolygonObject* cube = makeCube();
  // Source tags in a mixed order; point selections are not copied.
  BaseTag* sel1 = SelectionTag::Alloc(Tpolygonselection);
  sel1->SetName("sel1");
  BaseTag* tex1 = BaseTag::Alloc(Ttexture);
  tex1->SetName("tex1");
  BaseTag* pts = SelectionTag::Alloc(Tpointselection);
  BaseTag* sel2 = SelectionTag::Alloc(Tpolygonselection);
  sel2->SetName("sel2");
  BaseTag* tex2 = BaseTag::Alloc(Ttexture);
  tex2->SetName("tex2");
  UVWTag* uvw = makeUVWTag(6);
  BaseTag* pred = nullptr;
  for (BaseTag* t : {static_cast<BaseTag*>(uvw), sel1, tex1, pts, sel2, tex2}) {
    // Chaining through pred keeps the listed order; inserting each tag without it would reverse
    // the list.
    cube->InsertTag(t, pred);
    pred = t;
  }
  doc->InsertObject(cube, nullptr, nullptr);
  doc->SetActiveObject(cube);
  ASSERT_TRUE(run().result);
  PolygonObject* out = resultObject();
  // Tags are grouped by type, and inside a group the source order holds: tex1 comes before tex2,
  // and both before sel1, although sel1 stood ahead of them on the source.
  EXPECT_EQ(tagTypes(out), std::vector<LONG>({ID_UVWOBJTAG, Ttexture, Ttexture, Tpolygonselection,
                                              Tpolygonselection, Tuvw}));
  std::vector<std::string> names;
  for (BaseTag* t = out->GetFirstTag()->GetNext(); t; t = t->GetNext()) names.push_back(t->GetName().str());
  EXPECT_EQ(names[0], "tex1");
  EXPECT_EQ(names[1], "tex2");
  EXPECT_EQ(names[2], "sel1");
  EXPECT_EQ(names[3], "sel2");

  BaseContainer* bc = objectTag(out)->GetDataInstance();
  BaseTag* copy = out->GetTag(Tuvw);
  EXPECT_EQ(bc->GetLink(UVWOBJ_LINK_OBJECT, doc), cube);
  EXPECT_EQ(bc->GetLink(UVWOBJ_LINK_UVWTAG, doc), uvw);
  EXPECT_EQ(bc->GetLink(UVWOBJ_LINK_UVWOBJECT, doc), out);
  EXPECT_EQ(bc->GetLink(UVWOBJ_LINK_UVWOBJECTTAG, doc), copy);
  ASSERT_NE(copy, uvw);
  for (LONG i = 0; i < 6; ++i) EXPECT_EQ(uvwEntry(static_cast<UVWTag*>(copy), i).d, uvwEntry(uvw, i).d);
}

// The command is enabled for a polygon target, with or without UVW tag.
TEST_F(UVWObjectMenu, GetStateFollowsTheTarget) {
  CommandData* cmd = static_cast<CommandData*>(host::findPlugin(ID_UVWOBJMENU)->data);
  EXPECT_EQ(cmd->GetState(doc), 0);  // nothing active
  BaseObject* spline = BaseObject::Alloc(Ospline);
  doc->InsertObject(spline, nullptr, nullptr);
  doc->SetActiveObject(spline);
  EXPECT_EQ(cmd->GetState(doc), 0);
  PolygonObject* bare = makeCube();
  doc->InsertObject(bare, nullptr, nullptr);
  doc->SetActiveObject(bare);
  EXPECT_EQ(cmd->GetState(doc), CMD_ENABLED);
  // An active UVW tag decides through its object, whatever the active object is.
  UVWTag* onSpline = UVWTag::Alloc(0);
  spline->InsertTag(onSpline);
  // The cube is still the active object and was enough for CMD_ENABLED above, so the 0 now comes
  // from the tag's spline.
  doc->SetActiveTag(onSpline);
  EXPECT_EQ(cmd->GetState(doc), 0);
  UVWTag* onCube = makeUVWTag(6);
  bare->InsertTag(onCube);
  doc->SetActiveObject(spline);
  doc->SetActiveTag(onCube);
  EXPECT_EQ(cmd->GetState(doc), CMD_ENABLED);
}

// Whatever allocation fails, the command either completes or leaves the document as it was.
TEST_F(UVWObjectMenu, FailedAllocationsLeaveTheDocumentUntouched) {
  // Without a UVW tag the run also has to create one, and the texture and selection tags have to
  // be copied, which brings those allocations into reach of the fault.
  PolygonObject* op = makeCube();
  BaseTag* tex = BaseTag::Alloc(Ttexture);
  op->InsertTag(tex);
  op->InsertTag(SelectionTag::Alloc(Tpolygonselection), tex);
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  bool sawFailure = false, sawSuccess = false;
  // The fault moves one allocation further each round until a run completes. The bound of 40 keeps
  // the loop finite if none does, and the check of sawSuccess then fails the test.
  for (long skip = 0; skip < 40 && !sawSuccess; ++skip) {
    doc->SetActiveObject(op);
    host::clearRecords();
    host::failAllocations(skip, 1);
    host::CommandResult r = run();
    host::failAllocations(0, 0);
    if (r.result) {
      // The fault came after the last allocation: every allocation point has been failed once.
      sawSuccess = true;
      ASSERT_TRUE(doc->DoUndo());
      continue;
    }
    sawFailure = true;
    EXPECT_EQ(objectCount(doc), 1) << skip;
    EXPECT_EQ(tagTypes(op), std::vector<LONG>({Ttexture, Tpolygonselection})) << skip;
    EXPECT_EQ(doc->GetActiveObject(), op);
    // A failed run must not leave even an empty undo step, or the user's next undo would appear to
    // do nothing.
    EXPECT_TRUE(host::undoSteps(doc).empty()) << skip;
    EXPECT_TRUE(host::consoleLines().empty()) << skip;
    EXPECT_TRUE(host::drawViewsCalls().empty()) << skip;
  }
  // Without this, a fault that never reached the command would pass unnoticed.
  EXPECT_TRUE(sawFailure);
  EXPECT_TRUE(sawSuccess);
  doc->SetActiveObject(op);
  EXPECT_TRUE(run().result);
}

}  // namespace
