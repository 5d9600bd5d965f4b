/*
 * Checks the tag that ties a UVW object to its source: its defaults, its links, which parameters
 * are enabled, evaluation, copying and undo, and where a button stands in the description. The
 * fixture runs the menu command in SetUp, so its cases start with a source cube, the derived
 * object and a tag whose links are all set. They then change the tag's container or the scene and
 * call the tag data directly or through the host. initLinks is the gate: where links are missing,
 * evaluation and buttons leave the scene alone.
 */
#include "host_resource.h"
#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvw.h"

namespace {

// A source cube with its UVW object, built by the menu command.
class UVWObjectTag : public ::testing::Test {
 protected:
  void SetUp() override {
    cube = makeCube("Cube");
    cubeTag = makeUVWTag(6);
    cube->InsertTag(cubeTag);
    doc->InsertObject(cube, nullptr, nullptr);
    doc->SetActiveObject(cube);
    // A fatal failure in SetUp keeps the test body from running, so the cases can use these
    // pointers unchecked.
    ASSERT_TRUE(host::runCommand(ID_UVWOBJMENU, doc).result);
    uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
    tag = uvw->GetTag(ID_UVWOBJTAG);
    ASSERT_TRUE(tag);
    data = static_cast<UVWObjTag*>(tag->GetNodeData());
    // Points into the live tag: writing through bc changes the parameters that the next evaluation
    // reads.
    bc = tag->GetDataInstance();
  }

  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;
  PolygonObject* cube = nullptr;
  UVWTag* cubeTag = nullptr;
  PolygonObject* uvw = nullptr;
  BaseTag* tag = nullptr;
  UVWObjTag* data = nullptr;
  BaseContainer* bc = nullptr;
};

TEST(UVWObjectTagDefaults, NewTagHoldsTheDefaultsAndNoLinks) {
  InProcessPlugin plugin;
  ActiveDocument active;
  PolygonObject* op = makeCube();
  active.doc->InsertObject(op, nullptr, nullptr);
  BaseTag* tag = op->MakeTag(ID_UVWOBJTAG);
  ASSERT_TRUE(tag);
  const BaseContainer& bc = *tag->GetDataInstance();
  const Vector distortion(Real(0.5), 0, Real(0.25));
  struct Case {
    LONG id;
    GeData value;
  };
  // The casts choose the type that GeData stores, so an integer default of 0 is kept apart from a
  // real one of 0.0.
  const Case cases[] = {{UVWOBJ_AUTOUPDATE, GeData(true)},
                        {UVWOBJ_USE_DEFORMERS, GeData(false)},
                        {UVWOBJ_AUTOWELD, GeData(false)},
                        {UVWOBJ_WELD_USETOLERANCE, GeData(false)},
                        {UVWOBJ_WELD_TOLERANCE, GeData(Real(1.0))},
                        {UVWOBJ_ARRANGE_MODE, GeData(LONG(0))},
                        {UVWOBJ_ARRANGE_COUNT, GeData(LONG(0))},
                        {UVWOBJ_BOUNDS_MODE, GeData(LONG(1))},
                        {UVWOBJ_BOUNDS_COLOR, GeData(mapColor)},
                        {UVWOBJ_BOUNDS_OFFSET, GeData(zero)},
                        {UVWOBJ_BOUNDS_SIZE, GeData(one)},
                        {UVWOBJ_DISTORTION_MODE, GeData(LONG(0))},
                        {UVWOBJ_DISTORTION_SELECTED, GeData(false)},
                        {UVWOBJ_DISTORTION_CONTRAST, GeData(Real(0.0))},
                        {UVWOBJ_DISTORTION_COLOR, GeData(distortion)},
                        {UVWOBJ_DISTORTION_TRANSPARENCY, GeData(Real(0.0))},
                        {UVWOBJ_DISTORTION_OUTLINE, GeData(true)},
                        {UVWOBJ_DISTORTION_OUTLINE_COLOR, GeData(distortion)},
                        {UVWOBJ_DISTORTION_LIFT, GeData(Real(0.1))},
                        {UVWOBJ_DISTORTION_PLACE, GeData(LONG(0))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(bc.GetDataPointer(c.id));
    EXPECT_EQ(*bc.GetDataPointer(c.id), c.value);
  }
  EXPECT_EQ(bc.GetCount(), LONG(sizeof cases / sizeof cases[0]));  // nothing else, no links
  auto* data = static_cast<UVWObjTag*>(tag->GetNodeData());
  EXPECT_EQ(data->weldCount, 0);
  EXPECT_EQ(data->weldTable, nullptr);
  EXPECT_FALSE(data->initLinks(active.doc, tag->GetDataInstance()));

  // Evaluation and every button do nothing without links.
  host::clearRecords();
  host::evaluate(active.doc);
  // The range takes in ids that stand for no button; pressing them is accepted too.
  for (LONG id = 2000; id <= 2047; ++id) EXPECT_TRUE(host::pressButton(tag, id));
  // Pressing a button is itself recorded as MSG_DESCRIPTION_COMMAND, so another type here would
  // mean that the evaluation or a button had announced a change.
  for (const host::MessageRecord& m : host::messages()) EXPECT_EQ(m.type, MSG_DESCRIPTION_COMMAND);
  EXPECT_TRUE(host::undoSteps(active.doc).empty());
  EXPECT_TRUE(host::drawViewsCalls().empty());
}

TEST_F(UVWObjectTag, LinksResolveAfterTheCommand) {
  EXPECT_TRUE(data->initLinks(doc, bc));
  EXPECT_EQ(data->sourceObject, cube);
  EXPECT_EQ(data->sourceTag, cubeTag);
  EXPECT_EQ(data->uvwObject, uvw);
  EXPECT_EQ(data->uvwObjectTag, uvw->GetTag(Tuvw));
}

// Each broken link or mismatch makes the tag do nothing.
TEST_F(UVWObjectTag, BrokenLinksAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
  };
  // The other document keeps Elsewhere a valid polygon object, so that only its being in the wrong
  // document can cause the refusal.
  BaseDocument* other = BaseDocument::Alloc();
  PolygonObject* elsewhere = makeCube("Elsewhere");
  other->InsertObject(elsewhere, nullptr, nullptr);
  BaseObject* spline = BaseObject::Alloc(Ospline);
  doc->InsertObject(spline, nullptr, nullptr);
  BaseTag* selection = SelectionTag::Alloc(Tpolygonselection);
  cube->InsertTag(selection);
  // Five entries for the cube's six polygons. The tag hangs on the cube so that the link resolves
  // and only the count is wrong.
  UVWTag* shortTag = UVWTag::Alloc(5);
  cube->InsertTag(shortTag);
  const Case cases[] = {
      {"source not a polygon object", [&] { bc->SetLink(UVWOBJ_LINK_OBJECT, spline); }},
      {"source tag not a UVW tag", [&] { bc->SetLink(UVWOBJ_LINK_UVWTAG, selection); }},
      {"source in another document", [&] { bc->SetLink(UVWOBJ_LINK_OBJECT, elsewhere); }},
      {"empty UVW object link", [&] { bc->SetLink(UVWOBJ_LINK_UVWOBJECT, nullptr); }},
      {"UVW object is the source", [&] { bc->SetLink(UVWOBJ_LINK_UVWOBJECT, cube); }},
      {"source tag too short", [&] { bc->SetLink(UVWOBJ_LINK_UVWTAG, shortTag); }},
      {"copy too short", [&] { bc->SetLink(UVWOBJ_LINK_UVWOBJECTTAG, shortTag); }},
  };
  // A copy of the whole container: each round starts from it, so one case's break cannot hide
  // behind another's.
  const BaseContainer good = *bc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *bc = good;
    // Proves the restored links good first, so the refusal below is due to this case's break
    // alone.
    ASSERT_TRUE(data->initLinks(doc, bc));
    c.breakIt();
    EXPECT_FALSE(data->initLinks(doc, bc));
  }
  *bc = good;
  // Unequal polygon counts.
  uvw->ResizeObject(uvw->GetPointCount(), 5);
  EXPECT_FALSE(data->initLinks(doc, bc));
  // By now bc holds the good links again, so nothing in it points to the object freed with this
  // document.
  BaseDocument::Free(other);
}

TEST_F(UVWObjectTag, ParameterEnabling) {
  for (LONG mode : {0, 1, 2, 3}) {
    bc->SetLong(UVWOBJ_ARRANGE_MODE, mode);
    // The count is disabled in mode 2 only. The other parameters tried, and an arbitrary id such
    // as 9999, stay enabled in every mode.
    EXPECT_EQ(host::isParameterEnabled(tag, UVWOBJ_ARRANGE_COUNT), mode != 2) << mode;
    for (LONG other : {LONG(UVWOBJ_ARRANGE_MODE), LONG(UVWOBJ_AUTOWELD), LONG(UVWOBJ_LINK_OBJECT), LONG(9999)})
      EXPECT_TRUE(host::isParameterEnabled(tag, other)) << other;
  }
}

// Messages of other types, ids without a row and a command without data change nothing.
TEST_F(UVWObjectTag, IgnoredMessagesChangeNothing) {
  const BaseContainer before = *bc;
  std::vector<Vector> points(uvw->GetPointR(), uvw->GetPointR() + uvw->GetPointCount());
  host::clearRecords();
  // SetUp's command has already left a step, so the comparison is with this number and not with
  // zero.
  size_t steps = host::undoSteps(doc).size();
  for (LONG id : {2011, 2043, 2046, 2046, 2047, 2100, 3000, -1}) EXPECT_TRUE(host::pressButton(tag, id));
  // A command message without data must be ignored before an id is read from it.
  EXPECT_TRUE(tag->Message(MSG_DESCRIPTION_COMMAND, nullptr));
  EXPECT_TRUE(tag->Message(MSG_UPDATE, nullptr));
  EXPECT_TRUE(tag->Message(1234, nullptr));
  EXPECT_EQ(*bc, before);
  EXPECT_EQ(std::vector<Vector>(uvw->GetPointR(), uvw->GetPointR() + uvw->GetPointCount()), points);
  EXPECT_EQ(host::undoSteps(doc).size(), steps);
  EXPECT_TRUE(host::drawViewsCalls().empty());
}

// The evaluation writes a moved point into both tags while auto update is on, and nothing while
// it is off; it succeeds either way.
TEST_F(UVWObjectTag, EvaluationWritesBackWhileAutoUpdateIsOn) {
  auto* node = static_cast<TagNode*>(tag);
  UVWTag* copyTag = static_cast<UVWTag*>(uvw->GetTag(Tuvw));
  const Vector before = uvwEntry(cubeTag, 0).a, moved(Real(0.25), Real(0.75), 0);
  uvw->GetPointW()[0] = moved;  // corner a of polygon 0
  bc->SetBool(UVWOBJ_AUTOUPDATE, false);
  EXPECT_EQ(data->Execute(node, doc, uvw, nullptr, 0, EXECUTIONFLAGS(0)), EXECUTIONRESULT_OK);
  EXPECT_EQ(uvwEntry(cubeTag, 0).a, before);
  EXPECT_EQ(uvwEntry(copyTag, 0).a, before);
  bc->SetBool(UVWOBJ_AUTOUPDATE, true);
  // The point was moved while auto update was off and has not been touched since, so switching it
  // on writes back the points as they stand, including older moves.
  EXPECT_EQ(data->Execute(node, doc, uvw, nullptr, 0, EXECUTIONFLAGS(0)), EXECUTIONRESULT_OK);
  EXPECT_EQ(uvwEntry(cubeTag, 0).a, moved);
  EXPECT_EQ(uvwEntry(copyTag, 0).a, moved);
}

TEST_F(UVWObjectTag, CopiedTagKeepsParametersButNoWeldTable) {
  // Give the original a table of its own, freed by its destructor when the document goes.
  const LONG slots = uvw->GetPointCount();
  data->weldTable = NewMemClear<WeldPoints*>(size_t(slots));
  ASSERT_TRUE(data->weldTable);
  // weldCount gives the number of slots in weldTable, so the two are set together.
  data->weldCount = slots;
  bc->SetLong(UVWOBJ_BOUNDS_MODE, 2);
  bc->SetReal(UVWOBJ_WELD_TOLERANCE, Real(3.5));
  BaseTag* copy = tag->GetClone();
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy->GetDataInstance(), *bc);
  auto* copyData = static_cast<UVWObjTag*>(copy->GetNodeData());
  ASSERT_NE(copyData, data);
  // A tag frees its table when it is destroyed, so a copied pointer would be freed twice. The copy
  // starts with none and a count of 0.
  EXPECT_EQ(copyData->weldTable, nullptr);
  EXPECT_EQ(copyData->weldCount, 0);
  BaseTag::Free(copy);
}

TEST_F(UVWObjectTag, UndoOfTheCommandRemovesTheUVWObject) {
  EXPECT_TRUE(doc->DoUndo());
  EXPECT_EQ(objectCount(doc), 1);
  EXPECT_EQ(doc->GetFirstObject(), cube);
  EXPECT_EQ(tagTypes(cube), std::vector<LONG>{Tuvw});
}

}  // namespace

namespace {

// A tag in no document has no scene to work on: its buttons do nothing.
TEST_F(UVWObjectTag, ButtonsOfATagOutsideTheDocumentDoNothing) {
  // The clone has the same links as the original but stands in no document.
  BaseTag* copy = tag->GetClone();
  ASSERT_TRUE(copy);
  // Makes the object's points differ from the source tag's entries, so that a write-back would
  // show in the comparison.
  uvw->GetPointW()[0] = Vector(Real(0.9), Real(0.9), 0);
  const UVWStruct before = uvwEntry(cubeTag, 0);
  host::clearRecords();
  for (LONG id : {LONG(UVWOBJ_SETUVW), LONG(UVWOBJ_FITUVW), LONG(UVWOBJ_APPLYDEFORMERS)})
    EXPECT_TRUE(host::pressButton(copy, id));
  EXPECT_EQ(uvwEntry(cubeTag, 0).a, before.a);
  EXPECT_EQ(host::undoSteps(doc).size(), 1u);  // only the command's own step
  BaseTag::Free(copy);
}

}  // namespace

namespace {

// The box-projection button stands with the other layout commands, labelled as what it does, not
// beside the write-back as if it were that button's inverse.
TEST(UVWObjectTagDescription, BoxProjectionSitsWithTheLayoutCommands) {
  host::PluginResources res;
  std::string error;
  ASSERT_TRUE(host::loadPluginResources(TESSARY_SOURCE_DIR, res, error)) << error;
  const host::Description* d = res.findDescription("TuvwObj");
  ASSERT_NE(d, nullptr);
  const host::DescParam* box = d->find(UVWOBJ_SETOBJECTUVW);
  ASSERT_NE(box, nullptr);
  for (LONG sibling : {UVWOBJ_FITUVW, UVWOBJ_DIVIDEUVW}) EXPECT_EQ(box->parent, d->find(sibling)->parent) << sibling;
  // parent is an index into the parameter list, and a negative one cannot be used as such, so it
  // is checked before the lookup.
  ASSERT_GE(box->parent, 0);
  EXPECT_EQ(d->params[size_t(box->parent)].id, UVWOBJ_GROUP_LAYOUT);
  EXPECT_NE(box->parent, d->find(UVWOBJ_SETUVW)->parent);
  EXPECT_NE(box->label.find("box projection"), std::string::npos) << box->label;
}

}  // namespace
