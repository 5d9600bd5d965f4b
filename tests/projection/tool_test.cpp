// The UV map tool's core: resolution of its target in both modes, settings, size, fits, undo,
// availability and its panel.
#include <limits>

#include "tool_fixture.h"

namespace {

using Tool = ToolTest;

// A UVW object built by the menu command from a cube; the UVW object ends up active.
struct UVWObjectScene {
  PolygonObject* source;
  UVWTag* sourceTag;
  PolygonObject* uvw;
};
UVWObjectScene buildUVWObject(BaseDocument* doc, PolygonObject* source) {
  UVWObjectScene s;
  s.source = addMapped(doc, source, &s.sourceTag);
  EXPECT_TRUE(host::runCommand(ID_UVWOBJMENU, doc).result);
  s.uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
  return s;
}

TEST_F(Tool, ActivationWithoutUVWTagLeavesItUnresolved) {
  PolygonObject* cube = makeCube();
  doc->InsertObject(cube, nullptr, nullptr);
  doc->SetActiveObject(cube);
  EXPECT_EQ(tool->GetState(doc), 0);
  // The host does not activate a disabled tool...
  host::ToolActivation a = host::activateTool(ID_UVMAPTOOL, doc);
  EXPECT_TRUE(a.found);
  EXPECT_FALSE(a.enabled);
  EXPECT_EQ(settings().GetCount(), 0);
  // ...and when InitTool comes anyway, the settings are reset and nothing is resolved.
  settings().SetLong(UVMAPTOOL_PROJECTION, 3);
  EXPECT_FALSE(tool->InitTool(doc, settings(), nullptr));
  EXPECT_EQ(settings().GetLong(UVMAPTOOL_PROJECTION, -1), 0);
  EXPECT_EQ(tool->target, nullptr);
  EXPECT_EQ(tool->uvwTag, nullptr);
  EXPECT_FALSE(tool->checkOK(doc));
  EXPECT_FALSE(tool->initUndo());
  EXPECT_TRUE(host::undoSteps(doc).empty());
}

TEST_F(Tool, GetStateNeedsAPolygonObjectWithAUVWTag) {
  EXPECT_EQ(tool->GetState(doc), 0);  // nothing active
  BaseObject* null = BaseObject::Alloc(Onull);
  null->InsertTag(UVWTag::Alloc(0));
  doc->InsertObject(null, nullptr, nullptr);
  doc->SetActiveObject(null);
  EXPECT_EQ(tool->GetState(doc), 0);
  UVWTag* tag = nullptr;
  PolygonObject* cube = addMapped(doc, makeCube(), &tag);
  EXPECT_EQ(tool->GetState(doc), CMD_ENABLED);
  doc->SetActiveTag(tag);
  EXPECT_EQ(tool->GetState(doc), CMD_ENABLED);
  // A UVW object qualifies through its copy of the UVW tag.
  doc->SetActiveObject(cube);
  ASSERT_TRUE(host::runCommand(ID_UVWOBJMENU, doc).result);
  EXPECT_EQ(tool->GetState(doc), CMD_ENABLED);
  EXPECT_EQ(tool->GetState(nullptr), 0);
}

TEST_F(Tool, SecondTagActiveThenDeleted) {
  UVWTag* first = nullptr;
  PolygonObject* cube = addMapped(doc, makeCube(), &first);
  UVWTag* second = makeUVWTag(6);
  cube->InsertTag(second, first);
  doc->SetActiveTag(second);
  ASSERT_TRUE(activate());
  EXPECT_EQ(tool->target, cube);
  EXPECT_EQ(tool->uvwTag, second);
  EXPECT_TRUE(tool->checkOK(doc));

  tool->updateUVW(false);
  EXPECT_FALSE(untouched(second, 0));
  EXPECT_TRUE(untouched(first, 0));

  BaseTag* gone = second;
  BaseTag::Free(gone);
  EXPECT_TRUE(tool->checkOK(doc));
  EXPECT_EQ(tool->uvwTag, first);
}

TEST_F(Tool, UVWObjectModeAndBack) {
  UVWObjectScene s = buildUVWObject(doc, makeCube("Cube"));
  host::clearRecords();
  const size_t stepsBefore = host::undoSteps(doc).size();
  ASSERT_TRUE(activate());
  EXPECT_EQ(tool->target, s.source);
  EXPECT_EQ(tool->uvwTag, nullptr);
  EXPECT_EQ(doc->GetActiveObject(), s.source);
  EXPECT_EQ(settings().GetLink(UVMAPTOOL_UVWOBJECT, doc), s.uvw);
  EXPECT_EQ(host::undoBracketCount(), 1);  // around the change of the active object
  EXPECT_EQ(host::undoSteps(doc).size(), stepsBefore);
  // The source is now active: the tool stays in UVW object mode.
  EXPECT_TRUE(tool->checkOK(doc));
  EXPECT_EQ(tool->uvwTag, nullptr);

  // Its undo step records the UVW object.
  ASSERT_TRUE(tool->initUndo());
  std::vector<host::UndoStepRecord> steps = host::undoSteps(doc);
  ASSERT_EQ(steps.size(), stepsBefore + 1);
  ASSERT_EQ(steps.back().entries.size(), 1u);
  EXPECT_EQ(steps.back().entries[0].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(steps.back().entries[0].node, s.uvw->GetSerial());

  // Another polygon object: tag mode, link 12000 empty.
  UVWTag* otherTag = nullptr;
  PolygonObject* other = addMapped(doc, makeCube("Other"), &otherTag);
  EXPECT_TRUE(tool->checkOK(doc));
  EXPECT_EQ(tool->target, other);
  EXPECT_EQ(tool->uvwTag, otherTag);
  EXPECT_EQ(settings().GetLink(UVMAPTOOL_UVWOBJECT, doc), nullptr);
}

TEST_F(Tool, UVWObjectWhoseSourceDiffers) {
  struct Case {
    const char* name;
    int kind;  // 0 other polygon count, 1 source is not a polygon object, 2 empty link
  };
  for (const Case c : {Case{"polygon count", 0}, Case{"not a polygon object", 1}, Case{"empty link", 2}}) {
    SCOPED_TRACE(c.name);
    BaseDocument* d = BaseDocument::Alloc();
    host::setActiveDocument(d);
    UVWObjectScene s = buildUVWObject(d, makeCube());
    BaseContainer* links = s.uvw->GetTag(ID_UVWOBJTAG)->GetDataInstance();
    if (c.kind == 0) s.source->ResizeObject(s.source->GetPointCount(), 5);
    if (c.kind == 1) {
      BaseObject* null = BaseObject::Alloc(Onull);
      d->InsertObject(null, nullptr, nullptr);
      links->SetLink(UVWOBJ_LINK_OBJECT, null);
    }
    if (c.kind == 2) links->SetLink(UVWOBJ_LINK_OBJECT, nullptr);
    host::clearRecords();
    EXPECT_FALSE(tool->InitTool(d, settings(), nullptr));
    EXPECT_EQ(tool->target, nullptr);
    EXPECT_EQ(d->GetActiveObject(), s.uvw);
    EXPECT_EQ(host::undoBracketCount(), 0);
    host::setActiveDocument(doc);
    BaseDocument::Free(d);
  }
}

TEST_F(Tool, ObjectNamingItselfAsSourceIsAnOrdinaryObject) {
  UVWTag* tag = nullptr;
  PolygonObject* cube = addMapped(doc, makeCube(), &tag);
  BaseTag* objTag = cube->MakeTag(ID_UVWOBJTAG);
  ASSERT_TRUE(objTag);
  objTag->GetDataInstance()->SetLink(UVWOBJ_LINK_OBJECT, cube);
  const Vector before = cube->GetPointR()[0];
  ASSERT_TRUE(activate());
  EXPECT_EQ(tool->target, cube);
  EXPECT_EQ(tool->uvwTag, tag);
  EXPECT_EQ(settings().GetLink(UVMAPTOOL_UVWOBJECT, doc), nullptr);
  tool->updateUVW(false);
  EXPECT_EQ(cube->GetPointR()[0], before);
  EXPECT_EQ(host::countMessages(cube, MSG_POINTS_CHANGED), 1);
}

TEST_F(Tool, GizmoSizeFromTheBoundingBox) {
  struct Case {
    Real halfX;
    LONG size;
  };
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  for (const Case c : {Case{5, 20}, Case{Real(123.9), 123}, Case{Real(19.99), 20}, Case{Real(1e30), 2147483647},
                       Case{nan, 20}}) {
    SCOPED_TRACE(c.halfX);
    PolygonObject* op = makePolygonObject("Bar", {{-c.halfX, 0, 0}, {c.halfX, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    addMapped(doc, op);
    ASSERT_TRUE(activate());
    EXPECT_EQ(tool->target, op);
    EXPECT_EQ(tool->size, c.size);
  }
  // The frame and radii.
  PolygonObject* box = makePolygonObject("Box", {{1, 2, 3}, {3, 6, 11}}, {{0, 1, 1}});
  box->SetPos(Vector(10, 0, 0));
  addMapped(doc, box);
  ASSERT_TRUE(tool->checkOK(doc));
  expectNear(tool->rad, Vector(1, 2, 4));
  expectNear(tool->cylRad, Vector(std::sqrt(Real(20)), std::sqrt(Real(17)), std::sqrt(Real(5))));
  expectNear(tool->objMatrix.off, Vector(12, 4, 7));
}

TEST_F(Tool, EveryInitToolRestoresTheDefaults) {
  struct Case {
    const char* name;
    bool prefs;            // the sub-container exists
    bool hasValues;        // it holds the two options
    bool live, showMenu;   // their stored values
  };
  const Case cases[] = {{"no preferences", false, false, true, true},
                        {"empty preferences", true, false, true, true},
                        {"both off", true, true, false, false},
                        {"menu off", true, true, true, false}};
  addMapped(doc, makeCube());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseContainer world;
    if (c.prefs) {
      BaseContainer prefs;
      if (c.hasValues) {
        prefs.SetBool(UVMAPTOOL_LIVE_DIALOG, c.live);
        prefs.SetBool(UVMAPTOOL_SHOW_MENU, c.showMenu);
      }
      world.SetContainer(ID_UVMAPTOOL, prefs);
    }
    SetWorldContainer(world);
    // Leftovers of an earlier session.
    BaseContainer& bc = settings();
    bc.SetLong(UVMAPTOOL_ORIENTATION, 5);
    bc.SetLong(UVMAPTOOL_PROJECTION, 2);
    bc.SetVector(UVMAPTOOL_SIZE, Vector(3, 3, 3));
    bc.SetLong(99999, 1);
    ASSERT_TRUE(activate());
    EXPECT_EQ(&bc, tool->data);
    struct Default {
      LONG id;
      GeData value;
    };
    const Default defaults[] = {
        {UVMAPTOOL_POSITION, GeData(zero)},      {UVMAPTOOL_SIZE, GeData(one)},
        {UVMAPTOOL_ROTATION, GeData(zero)},      {UVMAPTOOL_PROJECTION, GeData(LONG(0))},
        {UVMAPTOOL_AXIS, GeData(LONG(0))},       {UVMAPTOOL_LAYOUT, GeData(LONG(0))},
        {UVMAPTOOL_PARAM1, GeData(Real(0))},     {UVMAPTOOL_PARAM2, GeData(Real(0))},
        {UVMAPTOOL_PARAM3, GeData(Real(0))},     {UVMAPTOOL_REGION, GeData(LONG(0))},
        {UVMAPTOOL_TILES_U, GeData(LONG(1))},    {UVMAPTOOL_TILES_V, GeData(LONG(1))},
        {UVMAPTOOL_TILE, GeData(LONG(1))},       {UVMAPTOOL_RECT_U, GeData(Real(0))},
        {UVMAPTOOL_RECT_V, GeData(Real(0))},     {UVMAPTOOL_RECT_WIDTH, GeData(Real(1))},
        {UVMAPTOOL_RECT_HEIGHT, GeData(Real(1))}, {UVMAPTOOL_BORDER, GeData(Real(0))},
        {UVMAPTOOL_REALTIME, GeData(false)},     {UVMAPTOOL_SELECTED, GeData(false)},
        {UVMAPTOOL_UVWOBJECT, GeData(BaseLinkRef())},
        {UVMAPTOOL_LIVE_DIALOG, GeData(c.live)}, {UVMAPTOOL_SHOW_MENU, GeData(c.showMenu)},
    };
    for (const Default& d : defaults) {
      SCOPED_TRACE(d.id);
      ASSERT_TRUE(bc.GetDataPointer(d.id));
      EXPECT_EQ(*bc.GetDataPointer(d.id), d.value);
    }
    EXPECT_EQ(bc.GetDataPointer(UVMAPTOOL_ORIENTATION), nullptr);
    EXPECT_EQ(bc.GetCount(), LONG(sizeof defaults / sizeof defaults[0]));
    EXPECT_EQ(tool->coord, Matrix());
  }
}

TEST_F(Tool, CallbacksBeforeTheFirstInitToolDoNothing) {
  UVWTag* tag = nullptr;
  PolygonObject* cube = addMapped(doc, makeCube(), &tag);
  cube->GetPolygonS()->Select(0);
  host::clearRecords();
  EXPECT_FALSE(tool->initTool(doc));
  EXPECT_FALSE(tool->checkOK(doc));
  EXPECT_FALSE(tool->initUndo());
  tool->updateCoord();
  tool->fitSelection(true);
  tool->updateUVW(false);
  EXPECT_EQ(tool->target, nullptr);
  EXPECT_EQ(tool->coord, Matrix());
  EXPECT_TRUE(untouched(tag, 0));
  EXPECT_TRUE(host::messages().empty());
  EXPECT_TRUE(host::undoSteps(doc).empty());
  EXPECT_EQ(tool->GetState(doc), CMD_ENABLED);
}

TEST_F(Tool, UndoStepRecordsTheTag) {
  UVWTag* tag = nullptr;
  addMapped(doc, makeCube(), &tag);
  ASSERT_TRUE(activate());
  ASSERT_TRUE(tool->initUndo());
  tool->updateUVW(false);
  std::vector<host::UndoStepRecord> steps = host::undoSteps(doc);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_TRUE(steps[0].bracket);
  ASSERT_EQ(steps[0].entries.size(), 1u);
  EXPECT_EQ(steps[0].entries[0].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(steps[0].entries[0].node, tag->GetSerial());
  EXPECT_FALSE(untouched(tag, 0));
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_TRUE(untouched(tag, 0));
}

// With realtime on, moving to another object records that object's state before recomputing it.
TEST_F(Tool, RealtimeReResolutionRecordsTheNewTarget) {
  addMapped(doc, makeCube("A"));
  ASSERT_TRUE(activate());
  settings().SetBool(UVMAPTOOL_REALTIME, true);
  UVWTag* tagB = nullptr;
  PolygonObject* b = addMapped(doc, makeCube("B"), &tagB);
  host::clearRecords();
  EXPECT_TRUE(tool->checkOK(doc));
  EXPECT_EQ(tool->target, b);
  EXPECT_FALSE(untouched(tagB, 0));
  EXPECT_EQ(host::countMessages(b, MSG_POINTS_CHANGED), 1);
  std::vector<host::UndoStepRecord> steps = host::undoSteps(doc);
  ASSERT_EQ(steps.size(), 1u);
  ASSERT_EQ(steps[0].entries.size(), 1u);
  EXPECT_EQ(steps[0].entries[0].node, tagB->GetSerial());
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_TRUE(untouched(tagB, 0));

  // Without realtime a re-resolution records nothing and computes nothing.
  settings().SetBool(UVMAPTOOL_REALTIME, false);
  UVWTag* tagC = nullptr;
  addMapped(doc, makeCube("C"), &tagC);
  EXPECT_TRUE(tool->checkOK(doc));
  EXPECT_TRUE(host::undoSteps(doc).empty());
  EXPECT_TRUE(untouched(tagC, 0));
}

// Into UVW object mode with realtime on: the undo entry names the UVW object and holds its
// points from before the recompute.
TEST_F(Tool, RealtimeReResolutionIntoAUVWObjectRecordsIt) {
  UVWObjectScene s = buildUVWObject(doc, makeCube("Cube"));
  addMapped(doc, makeCube("Other"));
  ASSERT_TRUE(activate());
  settings().SetBool(UVMAPTOOL_REALTIME, true);
  const std::vector<Vector> before(s.uvw->GetPointR(), s.uvw->GetPointR() + s.uvw->GetPointCount());
  doc->SetActiveObject(s.uvw);
  const size_t stepsBefore = host::undoSteps(doc).size();
  host::clearRecords();
  ASSERT_TRUE(tool->checkOK(doc));
  EXPECT_EQ(tool->target, s.source);
  EXPECT_FALSE(std::equal(before.begin(), before.end(), s.uvw->GetPointR()));
  EXPECT_EQ(host::countMessages(s.uvw, MSG_POINTS_CHANGED), 1);
  // One bracket holds the switch of the active object and the entry: a host that keeps empty
  // brackets as steps records one step too.
  EXPECT_EQ(host::undoBracketCount(), 1);
  std::vector<host::UndoStepRecord> steps = host::undoSteps(doc);
  ASSERT_EQ(steps.size(), stepsBefore + 1);
  ASSERT_EQ(steps.back().entries.size(), 1u);
  EXPECT_EQ(steps.back().entries[0].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(steps.back().entries[0].node, s.uvw->GetSerial());
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), s.uvw->GetPointR()));
}

TEST_F(Tool, InitToolForgetsTheHoveredItem) {
  addMapped(doc, makeCube());
  ASSERT_TRUE(activate());
  tool->hover = 4;
  EXPECT_TRUE(tool->initTool(doc));
  EXPECT_EQ(tool->hover, -1);
  tool->hover = 401;
  doc->SetActiveObject(nullptr);
  EXPECT_FALSE(tool->initTool(doc));
  EXPECT_EQ(tool->hover, -1);
}

// The UVW object of link 12000 deleted: the step has nothing to record.
TEST_F(Tool, UndoStepWithoutItsUVWObjectAddsNoEntry) {
  UVWObjectScene s = buildUVWObject(doc, makeCube());
  ASSERT_TRUE(activate());
  ASSERT_EQ(tool->uvwTag, nullptr);
  BaseObject* gone = s.uvw;
  BaseObject::Free(gone);
  auto entries = [&] {
    size_t n = 0;
    for (const host::UndoStepRecord& step : host::undoSteps(doc)) n += step.entries.size();
    return n;
  };
  const size_t before = entries();
  EXPECT_TRUE(tool->initUndo());
  EXPECT_EQ(entries(), before);
}

// ---- Fits ------------------------------------------------------------------------------------

class Fit : public ToolTest {
 protected:
  void prepare(PolygonObject* op, std::initializer_list<LONG> selected) {
    target = addMapped(doc, op);
    for (LONG i : selected) target->GetPolygonS()->Select(i);
    ASSERT_TRUE(activate());
  }
  Vector position() { return settings().GetVector(UVMAPTOOL_POSITION); }
  Vector scale() { return settings().GetVector(UVMAPTOOL_SIZE); }
  Vector rotation() { return settings().GetVector(UVMAPTOOL_ROTATION); }
  // Every selected corner lies inside the fitted projection box.
  void expectCovered() {
    const Vector mp = target->GetMp(), r = target->GetRad();
    const Matrix back = !HPBToMatrix(rotation(), ROTATIONORDER_HPB);
    LONG a, b;
    for (LONG seg = 0; target->GetPolygonS()->GetRange(seg, &a, &b); ++seg)
      for (LONG i = a; i <= b; ++i) {
        const CPolygon& p = target->GetPolygonR()[i];
        for (LONG index : {p.a, p.b, p.c, p.d}) {
          const Vector local = back * (target->GetPointR()[index] - mp - position());
          for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(local[k]), scale()[k] * r[k] + kTol) << i << " " << k;
        }
      }
  }
  PolygonObject* target = nullptr;
};

TEST_F(Fit, FlatSelectionGetsTheSmallestSize) {
  prepare(makeCube(), {4});  // the top face, y = 1
  tool->fitSelection(false);
  expectNear(position(), Vector(0, 1, 0));
  expectNear(scale(), Vector(1, Real(0.01), 1));
  EXPECT_EQ(rotation(), zero);
  expectCovered();
  // The matrix follows at once.
  expectNear(tool->coord.off, Vector(0, 1, 0));
  expectNear(tool->coord.v2, Vector(0, Real(0.01), 0));
}

TEST_F(Fit, FlatObjectKeepsSizeOne) {
  prepare(makeGrid("Grid", 4, 2), {0, 1});
  tool->fitSelection(false);
  // The grid spans x 0..4 and z 0..2; cells 0 and 1 cover x 0..2, z 0..1.
  expectNear(position(), Vector(-1, 0, Real(-0.5)));
  expectNear(scale(), Vector(Real(0.5), 1, Real(0.5)));
  expectCovered();
}

TEST_F(Fit, OppositeNormalsFitAsThePlainFit) {
  prepare(makeCube(), {4, 5});
  settings().SetVector(UVMAPTOOL_ROTATION, Vector(Real(0.3), 0, 0));
  tool->fitSelection(true);
  EXPECT_EQ(rotation(), zero);
  expectNear(position(), zero);
  expectNear(scale(), one);
}

TEST_F(Fit, AlignedFitTurnsTheBoxToTheNormals) {
  prepare(makeCube(), {3});  // the face at x = 1
  tool->fitSelection(true);
  const Vector normal = CalcFaceNormal(target->GetPointR(), target->GetPolygonR()[3]);
  ASSERT_NEAR(std::fabs(normal.x), 1, kTol);
  expectNear(rotation(), VectorToHPB(normal));
  EXPECT_NEAR(std::fabs(rotation().x), Real(1.5707963267948966), kTol);
  expectNear(position(), Vector(1, 0, 0));
  EXPECT_NEAR(scale().x, 1, kTol);
  EXPECT_NEAR(scale().y, 1, kTol);
  // The turned face is flat up to rounding, which counts as flat: the smallest size.
  EXPECT_EQ(scale().z, Real(0.01));
  expectCovered();
  // The plain fit then resets the rotation.
  tool->fitSelection(false);
  EXPECT_EQ(rotation(), zero);
  expectNear(position(), Vector(1, 0, 0));
  expectNear(scale(), Vector(Real(0.01), 1, 1));
}

// The fit measures in the radii the tool took at its resolution, as the projection does: after
// the points moved, the two still agree.
TEST_F(Fit, MeasuresInTheToolsRadii) {
  prepare(makeCube(), {0, 1, 2, 3, 4, 5});
  Vector* pts = target->GetPointW();
  for (LONG i = 0; i < target->GetPointCount(); ++i)
    if (pts[i].x == 1) pts[i].x += 2;
  tool->fitSelection(false);
  expectNear(scale(), Vector(2, 1, 1));
  expectNear(position(), zero);
  settings().SetLong(UVMAPTOOL_AXIS, 4);  // +Z
  tool->updateUVW(false);
  for (LONG i = 0; i < 6; ++i)
    for (const Vector& c : corners(uvwEntry(static_cast<UVWTag*>(target->GetTag(Tuvw)), i), 4)) {
      EXPECT_TRUE(c.x >= -kTol && c.x <= 1 + kTol && c.y >= -kTol && c.y <= 1 + kTol) << i << ": " << c.x << " " << c.y;
    }
}

// A box off the origin, turned by each rotation (points in its own coordinates): its opposite
// faces are parallel only up to rounding.
const Vector kTurns[] = {Vector(0, 0, 0),
                         Vector(Real(0.3), 0, 0),
                         Vector(Real(0.5), Real(0.4), Real(0.2)),
                         Vector(Real(1.2), Real(-0.7), Real(2.1)),
                         Vector(Real(1.5707963267948966), 0, 0),
                         Vector(Real(-2.5), Real(1.1), Real(-0.4)),
                         Vector(Real(0.7), Real(0.2), Real(0.1))};
PolygonObject* turnedBox(const Vector& hpb) {
  PolygonObject* op = makeCube();
  const Matrix m = HPBToMatrix(hpb, ROTATIONORDER_HPB);
  Vector* pts = op->GetPointW();
  for (LONG i = 0; i < op->GetPointCount(); ++i)
    pts[i] = m * (Mul(pts[i], Vector(Real(1.5), Real(0.75), Real(2.25))) + Vector(Real(0.3), Real(-0.2), Real(0.7)));
  return op;
}

// A face turned to the fit's axes is flat up to rounding: it gets the smallest size across, and
// the projection along the face stays finite and near the square.
TEST_F(Fit, AlignedFitOfATurnedFaceIsFlat) {
  for (const Vector& turn : kTurns)
    for (LONG face = 0; face < 6; ++face) {
      SCOPED_TRACE(testing::Message() << turn.x << " " << turn.y << " " << turn.z << " face " << face);
      prepare(turnedBox(turn), {face});
      tool->fitSelection(true);
      EXPECT_EQ(scale().z, Real(0.01));
      EXPECT_GT(scale().x, Real(0.1));
      EXPECT_GT(scale().y, Real(0.1));
      expectCovered();
      tool->updateUVW(false);  // flat +X
      UVWTag* tag = static_cast<UVWTag*>(target->GetTag(Tuvw));
      for (LONG i = 0; i < 6; ++i)
        for (const Vector& c : corners(uvwEntry(tag, i), 4))
          EXPECT_TRUE(std::fabs(c.x) < 1000 && std::fabs(c.y) < 1000) << i << ": " << c.x << " " << c.y;
      host::deactivateTool();
      doc->SetActiveObject(nullptr);
    }
}

// Opposite faces of a turned box: their normals cancel up to rounding, and the aligned fit is
// the plain one.
TEST_F(Fit, TurnedOppositeNormalsFitAsThePlainFit) {
  for (const Vector& turn : kTurns)
    for (LONG face : {0, 2, 4}) {
      SCOPED_TRACE(testing::Message() << turn.x << " " << turn.y << " " << turn.z << " faces " << face);
      prepare(turnedBox(turn), {face, face + 1});
      tool->fitSelection(false);
      const Vector plainPosition = position(), plainScale = scale();
      settings().SetVector(UVMAPTOOL_ROTATION, Vector(Real(0.3), 0, 0));
      tool->fitSelection(true);
      EXPECT_EQ(rotation(), zero);
      EXPECT_EQ(position(), plainPosition);
      EXPECT_EQ(scale(), plainScale);
      host::deactivateTool();
      doc->SetActiveObject(nullptr);
    }
}

TEST_F(Fit, CoversEverySelectedCorner) {
  // A slanted, irregular selection: corners come in no particular order.
  PolygonObject* op = makePolygonObject(
      "Shard", {{0, 0, 0}, {3, 1, 0}, {1, 4, 2}, {-2, 2, 5}, {4, -3, 1}, {-1, -1, -4}},
      {{0, 1, 2, 3}, {1, 4, 2}, {5, 0, 3}, {4, 5, 0, 1}});
  prepare(op, {0, 2, 3});
  for (Bool align : {false, true}) {
    SCOPED_TRACE(align);
    tool->fitSelection(align);
    expectCovered();
  }
}

TEST_F(Fit, NothingToVisitChangesNothing) {
  prepare(makeCube(), {});
  settings().SetVector(UVMAPTOOL_ROTATION, Vector(Real(0.3), 0, 0));
  tool->fitSelection(false);  // nothing selected
  EXPECT_EQ(rotation(), Vector(Real(0.3), 0, 0));
  target->GetPolygonS()->Select(6);
  target->GetPolygonS()->Select(100);  // only indices beyond the polygons
  tool->fitSelection(true);
  EXPECT_EQ(rotation(), Vector(Real(0.3), 0, 0));
  EXPECT_EQ(position(), zero);
  EXPECT_EQ(scale(), one);
  // Such indices are skipped when real ones are selected too.
  target->GetPolygonS()->Select(4);
  tool->fitSelection(false);
  expectNear(position(), Vector(0, 1, 0));
}

// ---- The panel ---------------------------------------------------------------------------------

TEST_F(Tool, PanelIsAllocatedAndForgotten) {
  addMapped(doc, makeCube());
  ASSERT_TRUE(activate());
  std::unique_ptr<SubDialog> first = host::openToolPanel(ID_UVMAPTOOL);
  ASSERT_TRUE(first);
  UVMapDlg* panel = static_cast<UVMapDlg*>(first.get());
  EXPECT_EQ(panel->tool, tool);
  EXPECT_EQ(tool->dlg, panel);
  first.reset();
  EXPECT_EQ(tool->dlg, nullptr);

  // Closing an older panel leaves the newer one in place; InitTool forgets the panel.
  std::unique_ptr<SubDialog> older = host::openToolPanel(ID_UVMAPTOOL);
  std::unique_ptr<SubDialog> newer = host::openToolPanel(ID_UVMAPTOOL);
  older.reset();
  EXPECT_EQ(tool->dlg, newer.get());
  ASSERT_TRUE(activate());
  EXPECT_EQ(tool->dlg, nullptr);
  newer.reset();
  EXPECT_EQ(tool->dlg, nullptr);

}

TEST_F(Tool, HostKeepsOneSettingsContainerAndTheActiveTool) {
  EXPECT_EQ(host::toolSettings(ID_UVWOBJMENU), nullptr);
  EXPECT_EQ(host::toolSettings(12345), nullptr);
  EXPECT_FALSE(host::activateTool(ID_UVWOBJMENU, doc).found);
  EXPECT_EQ(host::activeTool(), nullptr);
  addMapped(doc, makeCube());
  host::ToolActivation a = host::activateTool(ID_UVMAPTOOL, doc);
  EXPECT_TRUE(a.found && a.enabled && a.result);
  EXPECT_EQ(host::activeTool(), tool);
  EXPECT_EQ(host::activeToolId(), ID_UVMAPTOOL);
  BaseContainer* bc = host::toolSettings(ID_UVMAPTOOL);
  ASSERT_TRUE(activate());
  EXPECT_EQ(host::toolSettings(ID_UVMAPTOOL), bc);
  EXPECT_EQ(tool->data, bc);
}

}  // namespace
