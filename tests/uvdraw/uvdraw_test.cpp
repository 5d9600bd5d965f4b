// The UV Draw Menu command through the host: target, dialog, quick buttons and the drawn bitmap.
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "host_dialog.h"
#include "host_viewer.h"
#include "mesh_io.h"
#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvdraw.h"
#include "uvw.h"

namespace {

using host::DialogAction;
using host::DialogNode;
using host::GadgetKind;
using Picture = std::vector<std::string>;
using Corners = std::vector<Vector>;  // UVs of one polygon: 3 for a triangle, 4 for a quad

// A polygon object whose polygon i has the corners' UVs; every corner has a point of its own.
PolygonObject* makeLayout(const std::vector<Corners>& polys, LONG extraEntries = 0) {
  // Points and polygons grow together. A quad followed by a triangle gives points 0 to 3 and 4 to
  // 6, so no two polygons share a point and polygon i keeps the index i that its UVW entry and the
  // selection tags use.
  std::vector<Vector> points;
  std::vector<CPolygon> cpolys;
  for (const Corners& c : polys) {
    LONG a = LONG(points.size());
    for (const Vector& uv : c) points.push_back(uv);
    cpolys.push_back(c.size() == 3 ? CPolygon(a, a + 1, a + 2) : CPolygon(a, a + 1, a + 2, a + 3));
  }
  PolygonObject* op = makePolygonObject("Layout", points, cpolys);
  // The tag's length is set apart from the polygon count, so a test can have more UVW entries than
  // polygons. The loop below fills the first polys.size() entries and leaves the spare ones to the
  // caller.
  UVWTag* tag = UVWTag::Alloc(LONG(polys.size()) + extraEntries);
  for (size_t i = 0; i < polys.size(); ++i) {
    const Corners& c = polys[i];
    // An entry has four corners. A triangle repeats its third UV as the fourth, just as its
    // polygon has no fourth point of its own.
    setUVWEntry(tag, LONG(i), UVWStruct(c[0], c[1], c[2], c.size() == 3 ? c[2] : c[3]));
  }
  op->InsertTag(tag);
  return op;
}

// Walks to the end of the tag list and returns null for an object without tags. The helpers below
// insert after its result, so the order of their calls is the order of the tags.
BaseTag* lastTag(BaseObject* op) {
  BaseTag* t = op->GetFirstTag();
  while (t && t->GetNext()) t = t->GetNext();
  return t;
}

// Appends the tag at the end, so the k-th selection added to an object is selection k in the
// dialog, with its gadgets at UVDRAW_SEL_COLOR + 2k and UVDRAW_SEL + 2k. Tests rely on this order
// when they address a selection by number.
SelectionTag* addSelection(BaseObject* op, const std::string& name, const std::vector<LONG>& polys) {
  SelectionTag* tag = SelectionTag::Alloc(Tpolygonselection);
  tag->SetName(name);
  for (LONG i : polys) tag->GetBaseSelect()->Select(i);
  op->InsertTag(tag, lastTag(op));
  return tag;
}

// Appends a texture tag that applies to the selection of the given name. An empty restriction
// stands for the whole object. The name is not checked against the selections present, so a test
// can restrict a texture to one that does not exist.
BaseTag* addTexture(BaseObject* op, const std::string& restriction) {
  BaseTag* tag = BaseTag::Alloc(Ttexture);
  tag->GetDataInstance()->SetString(TEXTURETAG_MATERIAL, "Mat");
  tag->GetDataInstance()->SetString(TEXTURETAG_RESTRICTION, restriction);
  op->InsertTag(tag, lastTag(op));
  return tag;
}

// The corners run round the square, (u0, v0), (u1, v0), (u1, v1), (u0, v1), so neighbours in the
// list are joined by a side. Any other order would give crossing edges.
Corners square(Real u0, Real v0, Real u1, Real v1) { return {{u0, v0, 0}, {u1, v0, 0}, {u1, v1, 0}, {u0, v1, 0}}; }

// '.' white, then one character per colour of the legend, '?' for any other colour.
Picture picture(const host::Canvas& c, const std::map<std::tuple<int, int, int>, char>& legend) {
  Picture rows;
  for (int y = 0; y < c.height(); ++y) {
    std::string row;
    for (int x = 0; x < c.width(); ++x) {
      host::Canvas::Pixel p = c.pixel(x, y);
      auto it = legend.find({p.r, p.g, p.b});
      // White is tested before the legend, so it comes out as '.' whatever the legend holds. An
      // unexpected colour becomes '?' and fails the comparison instead of passing for a known one.
      row += (p.r == 255 && p.g == 255 && p.b == 255) ? '.' : (it == legend.end() ? '?' : it->second);
    }
    rows.push_back(row);
  }
  return rows;
}

// The leading newline puts the first row at the left edge of a failure message, so the expected
// and the actual picture can be compared column by column.
std::string joined(const Picture& p) {
  std::string s = "\n";
  for (const std::string& r : p) s += r + "\n";
  return s;
}

// Each test gets its own plugin and document. A test builds a scene, scripts the user's actions,
// runs the command, and then reads the command object, the recorded dialog or the shown picture.
// The dialog stays readable after it has closed, which is why a plain run({}) is enough to inspect
// it.
class UVDraw : public ::testing::Test {
 protected:
  // Shown pictures and dialog runs are recorded by the host, outside the fixture's members. They
  // are emptied here so that counts and back() refer to this test alone.
  void SetUp() override {
    host::clearPictureViewer();
    host::clearDialogRuns();
  }
  void TearDown() override {
    // Ends any simulated allocation failure, so that it cannot reach the clean-up or the next
    // test.
    host::failAllocations(0, 0);
    host::clearPictureViewer();
  }

  UVDrawMenu* menu() {
    // The stored pointer goes to CommandData first and then down to the concrete class. The result
    // is the registered command itself, so its size and fill setting carry over from one run to
    // the next within a test.
    return static_cast<UVDrawMenu*>(static_cast<CommandData*>(host::findPlugin(ID_UVDRAWMENU)->data));
  }
  // Inserts into whatever document doc points at and makes the object active, which is what the
  // command falls back on when no UVW tag is active.
  PolygonObject* insert(PolygonObject* op) {
    doc->InsertObject(op, nullptr, nullptr);
    doc->SetActiveObject(op);
    return op;
  }
  host::CommandResult run(std::vector<DialogAction> actions) {
    // The script must be queued before the command runs, because the command opens the dialog and
    // does not return until it is closed. A script that ends without OK or Cancel closes the
    // dialog as cancelled, so run({}) builds the dialog and draws nothing.
    host::scriptDialog(std::move(actions));
    return host::runCommand(ID_UVDRAWMENU, doc);
  }
  // Runs the dialog at the given size with the extra actions, then OK; the shown picture.
  const host::Canvas* render(LONG w, LONG h, std::vector<DialogAction> extra = {}) {
    // The size comes first, then the extra actions in their given order, then OK. An extra action
    // can therefore rely on the freshly built dialog with the size already typed.
    std::vector<DialogAction> a = {DialogAction::type(UVDRAW_WIDTH, w), DialogAction::type(UVDRAW_HEIGHT, h)};
    a.insert(a.end(), extra.begin(), extra.end());
    a.push_back(DialogAction::ok());
    host::CommandResult r = run(a);
    EXPECT_TRUE(r.result);
    // An action aimed at a gadget the dialog does not have is recorded as refused. Without this
    // check a misspelt id would leave the defaults in place and the test might still pass.
    EXPECT_TRUE(host::dialogRuns().back().refused.empty());
    // May be null if no picture was shown, so callers assert the pointer before they read pixels.
    return host::lastShownPicture();
  }
  // Looks the gadget up in the most recently built dialog. A missing gadget or dialog is recorded
  // as a failure, and an empty node is returned so that the test can go on without a null
  // reference.
  const DialogNode& gadget(LONG id) {
    static const DialogNode none;
    const DialogNode* n = menu()->HostState() ? menu()->HostState()->root.find(id) : nullptr;
    EXPECT_TRUE(n) << id;
    return n ? *n : none;
  }
  bool ticked(LONG id) { return gadget(id).on; }

  // Members are built in this order, and doc reads active.doc, so active has to stand before it.
  // Tests that need a fresh scene point doc at a local document and must set it back before that
  // document goes away.
  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;
};

// ---- Target ---------------------------------------------------------------------------------------

TEST_F(UVDraw, EnabledOnlyForAPolygonObjectWithAUVWTag) {
  PolygonObject* poly = insert(makeLayout({square(0, 0, 1, 1)}));
  PolygonObject* bare = makeCube("Bare");
  doc->InsertObject(bare, nullptr, nullptr);
  BaseObject* null = BaseObject::Alloc(Onull);
  doc->InsertObject(null, nullptr, nullptr);
  // A UVW tag on an object that has no polygons: the tag's type alone must not enable the command,
  // its object counts too.
  UVWTag* nullUVW = UVWTag::Alloc(1);
  null->InsertTag(nullUVW);
  BaseTag* polyUVW = poly->GetTag(Tuvw);
  BaseTag* polySel = addSelection(poly, "S", {0});

  struct Case {
    const char* name;
    BaseObject* activeObject;
    BaseTag* activeTag;
    bool enabled;
  };
  const Case cases[] = {
      {"polygon object with a UVW tag", poly, nullptr, true},
      {"nothing active", nullptr, nullptr, false},
      {"polygon object without a UVW tag", bare, nullptr, false},
      {"UVW tag of a polygon object", nullptr, polyUVW, true},
      {"UVW tag of a null object wins over the active object", poly, nullUVW, false},
      {"another active tag falls back on the object", poly, polySel, true},
      {"null object with a UVW tag", null, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc->SetActiveObject(c.activeObject);
    doc->SetActiveTag(c.activeTag);
    EXPECT_EQ(menu()->GetState(doc), c.enabled ? CMD_ENABLED : 0);
    // The records are cleared for each case, so the number of runs checked below is either 0 or 1.
    host::clearDialogRuns();
    host::scriptDialog({});
    // Execute answers false both when the dialog is cancelled and when it never opens. The count
    // of dialog runs on the next line tells the two apart: one run for an enabled case, none for a
    // refused one.
    EXPECT_FALSE(menu()->Execute(doc));  // cancelled or refused
    EXPECT_EQ(host::dialogRuns().size(), c.enabled ? 1u : 0u);
  }
}

TEST_F(UVDraw, ExecuteOpensAtTheHostsDefaultsAndAnswersOK) {
  insert(makeLayout({square(0, 0, 1, 1)}));
  EXPECT_TRUE(run({DialogAction::ok()}).result);
  const host::DialogRun& r = host::dialogRuns().back();
  EXPECT_EQ(r.xpos, -1);
  EXPECT_EQ(r.ypos, -1);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(menu()->HostState()->title, GeLoadString(11000).str());
  // The result follows the way the dialog was closed: true after OK, false after Cancel.
  EXPECT_FALSE(run({DialogAction::cancel()}).result);
}

// ---- Layout ---------------------------------------------------------------------------------------

std::string describe(const DialogNode& n) {
  // Kind, id, flags and size are written for all gadgets, the rest just for the kinds that have
  // it. A group, for example, becomes "group 0 f8 0x0 cols 4 rows 1 g0", so one string comparison
  // covers all its settings.
  std::string s = host::gadgetKindName(n.kind);
  s += " " + std::to_string(n.id) + " f" + std::to_string(n.flags) + " " + std::to_string(n.width) + "x" +
       std::to_string(n.height);
  if (n.kind == GadgetKind::Group)
    s += " cols " + std::to_string(n.columns) + " rows " + std::to_string(n.rows) + " g" + std::to_string(n.groupFlags);
  if (n.kind == GadgetKind::StaticText) s += " border " + std::to_string(n.borderStyle);
  if (n.kind == GadgetKind::ColorField) s += " c" + std::to_string(n.colorFlags);
  if (n.kind == GadgetKind::DlgGroup) s += " buttons " + std::to_string(n.buttons);
  if (!n.text.empty()) s += " '" + n.text + "'";
  return s;
}

// Goes depth first, with a parent before its children, and indents by two spaces per level. The
// root itself is not listed. A gadget that slips into the wrong group shows up as a changed
// indent.
void flatten(const DialogNode& n, int depth, std::vector<std::string>& out) {
  for (const DialogNode& c : n.children) {
    out.push_back(std::string(size_t(2 * depth), ' ') + describe(c));
    flatten(c, depth + 1, out);
  }
}

// Quotes the resource string in the same way as describe, so the expected lines follow the string
// table and do not repeat its wording.
std::string label(LONG id) { return " '" + GeLoadString(id).str() + "'"; }

TEST_F(UVDraw, LayoutWithOneSelectionTag) {
  PolygonObject* op = insert(makeLayout({square(0, 0, 1, 1)}));
  addSelection(op, "Front", {0});
  run({});
  std::vector<std::string> lines;
  flatten(menu()->HostState()->root, 0, lines);
  const std::vector<std::string> expected = {
      "group 0 f8 0x0 cols 4 rows 1 g0",
      "  static text -1 f8 100x0 border 0" + label(11001),
      "  number field 100 f8 100x0",
      "  static text -1 f8 100x0 border 0" + label(11002),
      "  number field 101 f8 100x0",
      "checkbox 102 f8 300x0" + label(11003),
      "separator -1 f24 120x0",
      "group 0 f8 0x0 cols 2 rows 0 g0",
      "  colour field 110 f8 40x12 c0",
      "  checkbox 111 f8 160x0" + label(11004),
      "  colour field 200 f8 40x12 c0",
      "  checkbox 201 f8 160x0 'Front'",
      "separator -1 f24 120x0",
      "group 0 f8 0x0 cols 5 rows 0 g0",
      "  static text -1 f8 80x0 border 0" + label(11005),
      "  button 120 f8 80x0" + label(11006),
      "  button 121 f8 80x0" + label(11007),
      "  button 122 f8 80x0" + label(11008),
      "  button 123 f8 80x0" + label(11009),
      "  static text -1 f8 80x0 border 0" + label(11010),
      "  button 130 f8 80x0" + label(11011),
      "  button 131 f8 80x0" + label(11012),
      "separator -1 f24 120x0",
      "OK/Cancel group -1 f24 0x0 buttons 3",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(menu()->HostState()->layoutErrors.empty());
}

TEST_F(UVDraw, MiddleGroupGrowsAColumnPairEvery25Tags) {
  // The column count is 2 * (1 + tags / 25) in whole numbers: 24 tags give 2, 25 give 4, 50 give
  // 6. Put another way, the rest takes one pair of gadgets, so 24 tags make 25 pairs and still fit
  // one column pair, while the 26th pair opens the next.
  const std::pair<int, LONG> cases[] = {{0, 2}, {24, 2}, {25, 4}, {49, 4}, {50, 6}};
  for (const auto& [tags, columns] : cases) {
    SCOPED_TRACE(tags);
    // A new document per round keeps the tags of earlier rounds out. It is destroyed at the end of
    // the round, hence the reset of doc below.
    ActiveDocument local;
    doc = local.doc;
    PolygonObject* op = insert(makeLayout({square(0, 0, 1, 1)}));
    for (int k = 0; k < tags; ++k) {
      addSelection(op, "s" + std::to_string(k), {0});
      if (k % 7 == 0) addTexture(op, "");  // other tags in between keep the order
    }
    run({});
    EXPECT_EQ(menu()->selCount, tags);
    const std::vector<DialogNode>& top = menu()->HostState()->root.children;
    // Without selection tags the quick buttons and one separator are left out, which takes the
    // count from 8 to 6. The middle group stays at index 3 in both cases.
    ASSERT_EQ(top.size(), tags > 0 ? 8u : 6u);
    const DialogNode& middle = top[3];
    EXPECT_EQ(middle.columns, columns);
    // The rest's colour field and checkbox come first, then two gadgets per tag, so 25 tags make
    // 52 children. Tag k's colour field is child 2 + 2k and its checkbox child 3 + 2k.
    ASSERT_EQ(middle.children.size(), size_t(2 + 2 * tags));
    for (int k = 0; k < tags; ++k) {
      EXPECT_EQ(middle.children[size_t(2 + 2 * k)].id, UVDRAW_SEL_COLOR + 2 * k);
      EXPECT_EQ(middle.children[size_t(3 + 2 * k)].id, UVDRAW_SEL + 2 * k);
      EXPECT_EQ(middle.children[size_t(3 + 2 * k)].text, "s" + std::to_string(k));
    }
    if (tags > 0) {
      EXPECT_EQ(top[5].columns, 5);  // the quick buttons
    }
    EXPECT_EQ(top.back().kind, GadgetKind::DlgGroup);
    doc = active.doc;
  }
}

TEST_F(UVDraw, InitialValues) {
  PolygonObject* op = insert(makeLayout({square(0, 0, 1, 1)}));
  for (int k = 0; k < 3; ++k) addSelection(op, "s" + std::to_string(k), {0});
  run({});
  for (LONG id : {UVDRAW_WIDTH, UVDRAW_HEIGHT}) {
    const DialogNode& n = gadget(id);
    EXPECT_EQ(n.number, 1000);
    EXPECT_EQ(n.min, 10);
    EXPECT_EQ(n.max, 10000);
    EXPECT_EQ(n.step, 10);
  }
  EXPECT_FALSE(ticked(UVDRAW_FILLED));
  EXPECT_TRUE(ticked(UVDRAW_REST));
  EXPECT_EQ(gadget(UVDRAW_REST_COLOR).color, LVector(0, 0, 0));
  for (LONG k = 0; k < 3; ++k) {
    const DialogNode& c = gadget(UVDRAW_SEL_COLOR + 2 * k);
    // The comparison is exact, so the palette colour has to go through the same conversion, by way
    // of Vector, as the value it is compared with.
    EXPECT_EQ(c.color, LVector(Vector(UVDrawMenu::calcColor(k))));
    EXPECT_EQ(c.brightness, 1);
    EXPECT_EQ(c.maxBrightness, 1);
    EXPECT_EQ(c.colorFieldFlags, 1);
    EXPECT_TRUE(ticked(UVDRAW_SEL + 2 * k));
  }
}

// ---- Quick buttons --------------------------------------------------------------------------------

TEST_F(UVDraw, SelectButtonsFollowTheMaterialRestrictions) {
  PolygonObject* op = insert(makeLayout({square(0, 0, 1, 1)}));
  addSelection(op, "Body", {0});
  addTexture(op, "Body");
  addSelection(op, "Legs", {0});
  addTexture(op, "");         // the whole object: restricted to no selection
  addTexture(op, "Missing");  // names no tag
  addSelection(op, "", {0});  // unnamed: the unrestricted texture, on the whole object, covers it
  addSelection(op, "Eyes", {0});
  addTexture(op, "Eyes");

  struct Case {
    LONG button;
    bool rest;
    // Expected checkbox states in the order of the selection tags: Body, Legs, the unnamed one,
    // Eyes. The texture tags in between take no number.
    std::vector<bool> tags;
  };
  const Case cases[] = {
      {UVDRAW_NONE, false, {false, false, false, false}},
      {UVDRAW_ALL, true, {true, true, true, true}},
      {UVDRAW_WITH_MATERIAL, false, {true, false, true, true}},
      {UVDRAW_WITHOUT_MATERIAL, false, {false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Start from the opposite states so every checkbox must be set by the button.
    std::vector<DialogAction> a = {DialogAction::check(UVDRAW_REST, !c.rest)};
    // Sets each tag to the opposite of what the button should give. A button that skipped a
    // checkbox would leave the wrong state behind.
    for (size_t k = 0; k < c.tags.size(); ++k) a.push_back(DialogAction::check(UVDRAW_SEL + 2 * LONG(k), !c.tags[k]));
    a.push_back(DialogAction::press(c.button));
    run(a);
    // The last command is the Cancel from the end of the script, so the quick button itself did
    // not close the dialog.
    EXPECT_EQ(host::dialogRuns().back().commands.back(), IDC_CANCEL);
    EXPECT_EQ(ticked(UVDRAW_REST), c.rest);
    for (size_t k = 0; k < c.tags.size(); ++k) EXPECT_EQ(ticked(UVDRAW_SEL + 2 * LONG(k)), c.tags[k]) << k;
  }
}

TEST_F(UVDraw, ColourButtonsSetBlackOrThePalette) {
  PolygonObject* op = insert(makeLayout({square(0, 0, 1, 1)}));
  for (int k = 0; k < 3; ++k) addSelection(op, "s" + std::to_string(k), {0});
  const LVector grey(0.5, 0.5, 0.5);
  // The rest gets a grey that is neither black nor its starting value. If the button touched the
  // rest as well, the grey would be lost.
  run({DialogAction::pick(UVDRAW_REST_COLOR, grey), DialogAction::press(UVDRAW_BLACK)});
  for (LONG k = 0; k < 3; ++k) EXPECT_EQ(gadget(UVDRAW_SEL_COLOR + 2 * k).color, LVector(0, 0, 0)) << k;
  EXPECT_EQ(gadget(UVDRAW_REST_COLOR).color, grey);  // the rest keeps its colour
  // The dialog opens with the palette already set, so the colours are blackened first. Otherwise a
  // palette button that did nothing would pass.
  run({DialogAction::press(UVDRAW_BLACK), DialogAction::press(UVDRAW_PALETTE)});
  for (LONG k = 0; k < 3; ++k)
    EXPECT_EQ(gadget(UVDRAW_SEL_COLOR + 2 * k).color, LVector(Vector(UVDrawMenu::calcColor(k)))) << k;
}

TEST_F(UVDraw, QuickButtonsWithoutSelectionTagsAreAbsentAndHarmless) {
  insert(makeLayout({square(0, 0, 1, 1)}));
  run({DialogAction::press(UVDRAW_ALL)});
  EXPECT_EQ(host::dialogRuns().back().refused.size(), 1u);  // no such button
  // Called all the same, they touch only the rest.
  BaseContainer msg;
  // Command answers true even for 999, an id no gadget has, and for the colour buttons when there
  // is no tag to colour. The casts give the list one element type.
  for (LONG id : {LONG(UVDRAW_BLACK), LONG(UVDRAW_PALETTE), LONG(999)}) EXPECT_TRUE(menu()->Command(id, msg));
  EXPECT_TRUE(ticked(UVDRAW_REST));
  EXPECT_EQ(gadget(UVDRAW_REST_COLOR).color, LVector(0, 0, 0));
  EXPECT_TRUE(menu()->Command(UVDRAW_NONE, msg));
  EXPECT_FALSE(ticked(UVDRAW_REST));
  EXPECT_TRUE(menu()->Command(UVDRAW_ALL, msg));
  EXPECT_TRUE(ticked(UVDRAW_REST));
}

// A real model with groups and materials: texture tags restricted to selection tags.
TEST_F(UVDraw, SpiderMaterialsTickTheirSelections) {
  const std::string path = "/usr/share/assimp/models/OBJ/spider.obj";
  // The set-up installs the model: without it the check has not been made.
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing";
  host::MeshData mesh;
  std::string error;
  ASSERT_TRUE(host::readObj(path, mesh, error)) << error;
  ASSERT_TRUE(mesh.hasUVs);

  // The object is sized for the whole model up front, then points and polygons are written in
  // place. Polygon indices in the file's selections stay valid because the order is kept.
  PolygonObject* op = PolygonObject::Alloc(LONG(mesh.points.size()), LONG(mesh.polygons.size()));
  for (size_t i = 0; i < mesh.points.size(); ++i)
    op->GetPointW()[i] = Vector(Real(mesh.points[i][0]), Real(mesh.points[i][1]), Real(mesh.points[i][2]));
  UVWTag* uvw = UVWTag::Alloc(LONG(mesh.polygons.size()));
  for (size_t i = 0; i < mesh.polygons.size(); ++i) {
    const host::MeshPolygon& p = mesh.polygons[i];
    op->GetPolygonW()[i] = CPolygon(p.a, p.b, p.c, p.d);
    Vector c[4];
    for (int k = 0; k < 4; ++k) c[k] = Vector(Real(mesh.uvs[i][k].u), Real(mesh.uvs[i][k].v), Real(mesh.uvs[i][k].w));
    setUVWEntry(uvw, LONG(i), UVWStruct(c[0], c[1], c[2], c[3]));
  }
  // The UVW tag goes in before the selections and textures, so lastTag has a tag to append after.
  op->InsertTag(uvw);
  std::set<std::string> restricted;
  for (const host::MeshSelection& s : mesh.selections) addSelection(op, s.name, std::vector<LONG>(s.polygons.begin(), s.polygons.end()));
  for (const host::MeshMaterial& m : mesh.materials) {
    addTexture(op, m.restriction);
    // Collects the names the materials are restricted to, each once. An empty restriction means
    // the whole object and names no selection, so it is left out.
    if (!m.restriction.empty()) restricted.insert(m.restriction);
  }
  insert(op);
  // These two checks make sure the model is a telling example: more than one selection name
  // carries a material, and there are fewer such names than selections, so ticking everything
  // would not pass.
  ASSERT_GT(restricted.size(), 1u);
  ASSERT_LT(restricted.size(), mesh.selections.size());

  for (LONG button : {UVDRAW_WITH_MATERIAL, UVDRAW_WITHOUT_MATERIAL}) {
    // The dialog is rebuilt with all selections ticked on each run, so the second button does not
    // start from what the first one left.
    run({DialogAction::press(button)});
    ASSERT_EQ(menu()->selCount, LONG(mesh.selections.size()));
    for (size_t k = 0; k < mesh.selections.size(); ++k) {
      bool isRestriction = restricted.count(mesh.selections[k].name) > 0;
      EXPECT_EQ(ticked(UVDRAW_SEL + 2 * LONG(k)), button == UVDRAW_WITH_MATERIAL ? isRestriction : !isRestriction)
          << mesh.selections[k].name;
    }
  }

  // Only the material selections drawn: every coloured pixel is one of their outlines.
  const host::Canvas* shown = render(200, 200, {DialogAction::press(UVDRAW_WITH_MATERIAL)});
  ASSERT_TRUE(shown);
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      host::Canvas::Pixel p = shown->pixel(x, y);
      // White is background. Fill is off by default, so no tints occur and the outline colours are
      // the ones to expect.
      if (p.r != 255 || p.g != 255 || p.b != 255) colours.insert({p.r, p.g, p.b});
    }
  std::set<std::tuple<int, int, int>> allowed;
  for (size_t k = 0; k < mesh.selections.size(); ++k)
    if (restricted.count(mesh.selections[k].name)) {
      // The expected colour is computed from the selection's number k, not from its place among
      // the restricted ones, because an unticked selection still keeps its palette number.
      UVDrawRGB c = uvDrawOutline(LVector(Vector(UVDrawMenu::calcColor(LONG(k)))));
      allowed.insert({c.r, c.g, c.b});
    }
  // An empty picture would satisfy the loop below without checking anything.
  EXPECT_FALSE(colours.empty());
  for (const auto& c : colours) EXPECT_TRUE(allowed.count(c)) << std::get<0>(c) << "," << std::get<1>(c) << "," << std::get<2>(c);
}

// ---- Pixels ---------------------------------------------------------------------------------------

const std::map<std::tuple<int, int, int>, char> kLegend = {
    {{0, 0, 0}, '#'}, {{127, 127, 127}, '+'}, {{127, 63, 255}, 'o'}, {{191, 159, 255}, 't'},
    {{255, 0, 0}, 'r'}, {{0, 255, 0}, 'g'}, {{0, 0, 255}, 'b'}};

// One picture test: the polygons are laid out, the selections become tags s0, s1 and so on, the
// actions run after the size is typed, and the 10x10 result must match expected character for
// character.
struct PictureCase {
  const char* name;
  std::vector<Corners> polys;
  std::vector<DialogAction> actions;
  Picture expected;  // 10x10
  // The default lets a case leave this out. All polygons then belong to the rest and are drawn in
  // the rest's colour.
  std::vector<std::vector<LONG>> selections = {};  // polygon selection tags, in tag order
};

class UVDrawPicture : public UVDraw, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(UVDrawPicture, DrawsExactPixels) {
  const PictureCase& c = GetParam();
  PolygonObject* op = insert(makeLayout(c.polys));
  for (size_t k = 0; k < c.selections.size(); ++k) addSelection(op, "s" + std::to_string(k), c.selections[k]);
  const host::Canvas* shown = render(10, 10, c.actions);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->bitsPerPixel(), TESSARY_API == 12 ? 24 : 32);
  // Whole pictures are compared, so a failure prints both. The legend's colours can be worked out:
  // (0.5, 0.25, 1.0) times 255, cut to whole numbers, is (127, 63, 255), and the fill lies halfway
  // to white, (127 + 255) / 2 = 191 and (63 + 255) / 2 = 159. Black gives 127 in the same way.
  EXPECT_EQ(joined(picture(*shown, kLegend)), joined(c.expected));
}

// A coordinate is multiplied by the size less one and rounded to the nearest pixel. At 10 pixels,
// 0.25 gives 2.25 and lands on 2, 0.75 gives 6.75 and lands on 7, and 0.5 gives 4.5 and lands on
// 5. The fill covers the same rows but columns 3 to 8, so under the outline's 2 to 7 a strip of
// tint stays visible at column 8.
const PictureCase kPictureCases[] = {
    {"outlined quad",
     {square(0.25, 0.25, 0.75, 0.75)},
     {},
     {"..........", "..........", "..######..", "..#....#..", "..#....#..", "..#....#..", "..#....#..",
      "..######..", "..........", ".........."}},
    {"filled quad lies one pixel right of its outline",
     {square(0.25, 0.25, 0.75, 0.75)},
     {DialogAction::check(UVDRAW_FILLED, true)},
     {"..........", "..........", "..######+.", "..#++++#+.", "..#++++#+.", "..#++++#+.", "..#++++#+.",
      "..######+.", "..........", ".........."}},
    {"colour (0.5, 0.25, 1.0)",
     {square(0.25, 0.25, 0.75, 0.75)},
     {DialogAction::check(UVDRAW_FILLED, true), DialogAction::pick(UVDRAW_REST_COLOR, LVector(0.5, 0.25, 1.0))},
     {"..........", "..........", "..oooooot.", "..ottttot.", "..ottttot.", "..ottttot.", "..ottttot.",
      "..oooooot.", "..........", ".........."}},
    {"triangle",
     {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
     {},
     {"##########", "#.......#.", "#......#..", "#.....#...", "#....#....", "#...#.....", "#..#......",
      "#.#.......", "##........", "#........."}},
    // Each filled polygon sets its tint, then its outline colour: the second one's fill covers the
    // first one's outline where they overlap, and its own outline is drawn in the outline colour.
    {"second filled polygon over the first",
     {square(0.1f, 0.1f, 0.6f, 0.6f), square(0.4f, 0.4f, 0.9f, 0.9f)},
     {DialogAction::check(UVDRAW_FILLED, true)},
     {"..........", ".#####+...", ".#+++#+...", ".#+++#+...", ".#++#####+", ".####+++#+", "....#+++#+",
      "....#+++#+", "....#####+", ".........."}},
    // Polygon 1 lies in a tag (palette red), polygon 0 only in the rest; their shared edge at u 0.5
    // is the tag's, drawn after the rest.
    {"tag pass over the rest pass",
     {square(0.1f, 0.2f, 0.5f, 0.8f), square(0.5f, 0.2f, 0.9f, 0.8f)},
     {},
     {"..........", "..........", ".####rrrr.", ".#...r..r.", ".#...r..r.", ".#...r..r.", ".#...r..r.",
      ".####rrrr.", "..........", ".........."},
     {{1}}},
    {"rest unticked draws nothing",
     {square(0.25, 0.25, 0.75, 0.75)},
     {DialogAction::check(UVDRAW_REST, false)},
     {"..........", "..........", "..........", "..........", "..........", "..........", "..........",
      "..........", "..........", ".........."}},
};

// Turns each entry into a test of its own, so one wrong picture does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, UVDrawPicture, ::testing::ValuesIn(kPictureCases), ByName());

TEST_F(UVDraw, CornersOfTheSquareAt100By50) {
  insert(makeLayout({square(0, 0, 1, 1)}));
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    // Width and height differ so that a mix-up of the two axes shows. UV 1 lands on 99 across and
    // 49 down, the last column and row, not one past them.
    const host::Canvas* shown = render(100, 50, {DialogAction::check(UVDRAW_FILLED, filled)});
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width(), 100);
    ASSERT_EQ(shown->height(), 50);
    // The outline runs round the whole canvas: (0, 0) to (99, 49).
    for (int x = 0; x < 100; ++x) {
      EXPECT_EQ(shown->pixel(x, 0).r, 0) << x;
      EXPECT_EQ(shown->pixel(x, 49).r, 0) << x;
    }
    for (int y = 0; y < 50; ++y) {
      EXPECT_EQ(shown->pixel(0, y).r, 0) << y;
      EXPECT_EQ(shown->pixel(99, y).r, 0) << y;
    }
    // The fill covers columns 1 to 100 (the last off the canvas) inside the outline.
    EXPECT_EQ(shown->pixel(1, 1).r, filled ? 127 : 255);
    // The innermost pixel at the far corner. Together with (1, 1) it shows that the fill reaches
    // both ends of the interior, and that without fill the interior stays white.
    EXPECT_EQ(shown->pixel(98, 48).r, filled ? 127 : 255);
  }
}

TEST_F(UVDraw, HugeAndMissingCoordinatesStayOnTheirLines) {
  const LReal nan = std::nan("");
  // The edge from the third corner back to the first is level at v 0.5, and 0.5 * 9 = 4.5 rounds
  // to row 5. Its ends are far outside on both sides, so the canvas must be crossed completely
  // even though neither end can be held as a pixel.
  insert(makeLayout({{{-3, 0.5, 0}, {Real(0.5), Real(-1e30), 0}, {Real(1e30), Real(0.5), 0}},
                     {{Real(nan), Real(nan), 0}, {Real(nan), 1, 0}, {1, Real(nan), 0}}}));
  const host::Canvas* shown = render(10, 10);
  ASSERT_TRUE(shown);
  // Row 5 (v 0.5) holds the first triangle's edge from u -3 to u 1e30 across the canvas; the
  // second triangle's corners count as (0, 0), (0, 1) and (1, 0).
  for (int x = 0; x < 10; ++x) EXPECT_EQ(shown->pixel(x, 5).r, 0) << x;
  EXPECT_EQ(shown->pixel(0, 0).r, 0);
  EXPECT_EQ(shown->pixel(0, 9).r, 0);
  EXPECT_EQ(shown->pixel(9, 0).r, 0);
}

// A corner far outside on both axes: the edges towards it keep their slope (0.01 here) instead of
// bending towards a clamped corner.
TEST_F(UVDraw, EdgesTowardsAFarCornerKeepTheirSlope) {
  // The slope is 1e10 / 1e12 = 0.01. At 101 pixels the scale is 100, so the near corners fall on
  // (50, 50) and (50, 60), and at column 70 the two edges have reached 50.2 and 60.2, which are
  // still rows 50 and 60.
  insert(makeLayout({{{Real(0.5), Real(0.5), 0}, {Real(1e12), Real(1e10), 0}, {Real(0.5), Real(0.6), 0}}}));
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    const host::Canvas* shown = render(101, 101, {DialogAction::check(UVDRAW_FILLED, filled)});
    ASSERT_TRUE(shown);
    // The outlines start at (50, 50) and (50, 60) and rise by a fifth of a pixel over 20.
    EXPECT_EQ(shown->pixel(70, 50).r, 0);
    EXPECT_EQ(shown->pixel(70, 60).r, 0);
    EXPECT_EQ(shown->pixel(90, 50).r, 0);
    // Clamping both axes to the same limit would turn the slope into 1, and 20 columns to the
    // right the edge would be 20 rows down.
    EXPECT_EQ(shown->pixel(70, 70).r, 255);  // where a clamped corner would have sent it
    // Row 55 lies between the two edges, so it is white without fill and tinted with it. This
    // checks that the fill follows the same true slope as the outlines.
    EXPECT_EQ(shown->pixel(80, 55).r, filled ? 127 : 255);
  }
}

// Three quads side by side: polygon 0 in tags A and B, polygon 1 in no tag, polygon 2 only in C.
class UVDrawPasses : public UVDraw {
 protected:
  void SetUp() override {
    // The base set-up clears the host's records first, then the scene is added to a clean state.
    UVDraw::SetUp();
    op = insert(makeLayout({square(0.1f, 0.2f, 0.2f, 0.8f), square(0.4f, 0.2f, 0.5f, 0.8f), square(0.7f, 0.2f, 0.8f, 0.8f)}));
    addSelection(op, "A", {0});
    addSelection(op, "B", {0});
    addSelection(op, "C", {2});
  }
  // The outline colour at polygon i's first corner.
  std::tuple<int, int, int> cornerColour(const host::Canvas& c, Real u0) {
    // 29 and 9 are the width and height less one, so this helper fits a 30x10 canvas and no other.
    // The point's x lies one pixel to the right of the outline, as the fill does, which is why 1
    // is taken off before the pixel is read.
    GE_POINT2D p = uvDrawPoint(u0, Real(0.2f), 29, 9);
    host::Canvas::Pixel px = c.pixel(p.x - 1, p.y);
    return {px.r, px.g, px.b};
  }
  PolygonObject* op = nullptr;
};

TEST_F(UVDrawPasses, LaterPassesDrawOverEarlierOnes) {
  // Selection k's colour field is at UVDRAW_SEL_COLOR + 2k, so A becomes red, B green and C blue.
  // Passes run in tag order, and polygon 0, which is in both A and B, ends up in B's green.
  const host::Canvas* shown = render(30, 10, {DialogAction::pick(UVDRAW_SEL_COLOR, LVector(1, 0, 0)),
                                              DialogAction::pick(UVDRAW_SEL_COLOR + 2, LVector(0, 1, 0)),
                                              DialogAction::pick(UVDRAW_SEL_COLOR + 4, LVector(0, 0, 1))});
  ASSERT_TRUE(shown);
  EXPECT_EQ(cornerColour(*shown, Real(0.1f)), std::make_tuple(0, 255, 0));  // B over A
  EXPECT_EQ(cornerColour(*shown, Real(0.4f)), std::make_tuple(0, 0, 0));    // the rest
  EXPECT_EQ(cornerColour(*shown, Real(0.7f)), std::make_tuple(0, 0, 255));
}

TEST_F(UVDrawPasses, APolygonOnlyInUntickedTagsIsNotDrawn) {
  // Unticks C and B. Polygon 2 is then in no ticked tag, but it does not fall back to the rest,
  // since the rest takes just those polygons that are in no tag at all. Polygon 0 is still drawn
  // through A.
  const host::Canvas* shown = render(30, 10, {DialogAction::check(UVDRAW_SEL + 4, false),
                                              DialogAction::check(UVDRAW_SEL + 2, false)});
  ASSERT_TRUE(shown);
  // Columns 19 to 29 hold polygon 2 alone: its left edge is at 0.7 * 29 = 20.3, column 20, while
  // polygon 1 ends by column 15.
  for (int y = 0; y < 10; ++y)
    for (int x = 19; x < 30; ++x) EXPECT_EQ(shown->pixel(x, y).b, 255) << x << "," << y;  // white
  EXPECT_EQ(cornerColour(*shown, Real(0.1f)), std::make_tuple(255, 0, 0));  // A's palette red
  EXPECT_EQ(cornerColour(*shown, Real(0.4f)), std::make_tuple(0, 0, 0));
}

// The active UVW tag wins over the object's first one; without one the first is drawn.
TEST_F(UVDraw, TheActiveUVWTagIsDrawn) {
  PolygonObject* op = insert(makeLayout({square(0.25, 0.25, 0.75, 0.75)}));
  BaseTag* first = op->GetTag(Tuvw);
  UVWTag* second = UVWTag::Alloc(1);
  const Corners whole = square(0, 0, 1, 1);
  setUVWEntry(second, 0, UVWStruct(whole[0], whole[1], whole[2], whole[3]));
  // Goes behind the first UVW tag, so a search for the object's first one still finds the small
  // square.
  op->InsertTag(second, lastTag(op));

  struct Case {
    const char* what;
    BaseTag* active;
    bool secondDrawn;
  };
  const Case cases[] = {
      {"no active tag", nullptr, false}, {"second tag active", second, true}, {"first tag active", first, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc->SetActiveObject(op);
    doc->SetActiveTag(c.active);
    const host::Canvas* shown = render(10, 10);
    // The two outlines share no pixel. The points on the border and those on the small square are
    // therefore checked both ways: the chosen tag's are black and the other tag's stay white.
    ASSERT_TRUE(shown);
    // The whole square outlines the canvas's border, the smaller one runs from (2, 2) to (7, 7).
    for (const auto& [x, y] : {std::make_pair(0, 0), std::make_pair(9, 9), std::make_pair(0, 5)})
      EXPECT_EQ(shown->pixel(x, y).r, c.secondDrawn ? 0 : 255) << x << "," << y;
    for (const auto& [x, y] : {std::make_pair(2, 2), std::make_pair(7, 7), std::make_pair(2, 5)})
      EXPECT_EQ(shown->pixel(x, y).r, c.secondDrawn ? 255 : 0) << x << "," << y;
  }
}

// A texture tag restricted to the selection's name counts only on the selection's own object.
TEST_F(UVDraw, FindMatIgnoresTextureTagsOfOtherObjects) {
  for (bool child : {false, true}) {
    SCOPED_TRACE(child ? "texture on a child" : "texture on a sibling");
    ActiveDocument local;
    doc = local.doc;
    PolygonObject* op = insert(makeLayout({square(0, 0, 1, 1)}));
    BaseTag* body = addSelection(op, "Body", {0});
    // The object does have a texture, so a check that merely looked for any texture tag on it
    // would wrongly succeed.
    addTexture(op, "Legs");  // its own texture names another selection
    PolygonObject* other = makeLayout({square(0, 0, 1, 1)});
    if (child) other->InsertUnder(op);
    else doc->InsertObject(other, nullptr, nullptr);
    // The other object is a complete match, with a selection and a texture both named Body. A
    // search that went by name through the document or down the hierarchy would find it.
    addSelection(other, "Body", {0});
    addTexture(other, "Body");

    EXPECT_FALSE(findMat(body));
    run({DialogAction::press(UVDRAW_WITH_MATERIAL)});
    EXPECT_FALSE(ticked(UVDRAW_SEL));
    // The counter-check: with a texture of its own that names the selection, the same call
    // succeeds, so the earlier result was not a general failure.
    addTexture(op, "Body");
    EXPECT_TRUE(findMat(body));
    doc = active.doc;
  }
}

// A size the canvas refuses, set on the command past the dialog's checks: nothing is shown.
TEST_F(UVDraw, DrawShowsNothingWhenTheCanvasSizeIsRefused) {
  insert(makeLayout({square(0, 0, 1, 1)}));
  run({});  // builds the dialog that draw reads
  UVDrawMenu* m = menu();
  for (const auto& [w, h] : {std::make_pair(0, 10), std::make_pair(10, 0), std::make_pair(0, 0), std::make_pair(-10, 10)}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // The members are written directly because the dialog would not let these sizes through. draw
    // reads the size from them and the ticks and colours from the dialog.
    m->width = w;
    m->height = h;
    m->draw();
    EXPECT_TRUE(host::shownPictures().empty());
  }
  // The same dialog then draws at a valid size, so the empty results above came from the size
  // alone.
  m->width = 10;
  m->height = 10;
  m->draw();
  ASSERT_EQ(host::shownPictures().size(), 1u);
  EXPECT_EQ(host::lastShownPicture()->width(), 10);
}

// ---- Values between uses --------------------------------------------------------------------------

TEST_F(UVDraw, ConfirmedSizeAndFillAreKeptColoursStartAfresh) {
  PolygonObject* op = insert(makeLayout({square(0, 0, 1, 1)}));
  addSelection(op, "A", {0});
  // The command's own starting values, read before a dialog has been opened.
  EXPECT_EQ(menu()->width, 1000);
  EXPECT_EQ(menu()->height, 1000);
  EXPECT_FALSE(menu()->filled);

  render(200, 120, {DialogAction::check(UVDRAW_FILLED, true), DialogAction::pick(UVDRAW_SEL_COLOR, LVector(0.5, 0.5, 0.5)),
                    DialogAction::check(UVDRAW_SEL, false), DialogAction::check(UVDRAW_REST, false)});
  // Typed but cancelled: nothing is kept.
  run({DialogAction::type(UVDRAW_WIDTH, 500), DialogAction::check(UVDRAW_FILLED, false), DialogAction::cancel()});
  // Opens a third dialog. Its fields show what the command kept, 200 by 120 with fill on, from the
  // confirmed run and not from the cancelled one. Ticks and colours are not kept, so they are back
  // at their starting values.
  run({});
  EXPECT_EQ(menu()->width, 200);
  EXPECT_EQ(menu()->height, 120);
  EXPECT_TRUE(menu()->filled);
  EXPECT_EQ(gadget(UVDRAW_WIDTH).number, 200);
  EXPECT_EQ(gadget(UVDRAW_HEIGHT).number, 120);
  EXPECT_TRUE(ticked(UVDRAW_FILLED));
  EXPECT_TRUE(ticked(UVDRAW_REST));
  EXPECT_TRUE(ticked(UVDRAW_SEL));
  EXPECT_EQ(gadget(UVDRAW_REST_COLOR).color, LVector(0, 0, 0));
  EXPECT_EQ(gadget(UVDRAW_SEL_COLOR).color, LVector(1, 0, 0));
  // Three dialogs were opened, but one was confirmed, and that one alone produced a picture.
  EXPECT_EQ(host::shownPictures().size(), 1u);
}

TEST_F(UVDraw, TypedSizesStayWithinTheFieldsRange) {
  insert(makeLayout({square(0, 0, 1, 1)}));
  // Typing beyond the range is not refused: the field pulls 3 up to its minimum of 10 and 20000
  // down to its maximum of 10000, so OK then sees valid sizes.
  const host::Canvas* shown = render(3, 20000);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width(), 10);
  EXPECT_EQ(shown->height(), 10000);
}

TEST_F(UVDraw, SizesOutsideTheRangeKeepTheDialogOpen) {
  insert(makeLayout({square(0, 0, 1, 1)}));
  run({});  // builds the dialog for the direct calls below
  UVDrawMenu* m = menu();
  ASSERT_TRUE(m->SetLong(UVDRAW_WIDTH, 5));  // no range: as another callback might leave it
  // True from AskClose means that the dialog stays open. The width of 5 fails the check before it
  // is stored, so the command keeps 1000.
  EXPECT_TRUE(m->AskClose());
  EXPECT_EQ(m->width, 1000);
  ASSERT_TRUE(m->SetLong(UVDRAW_WIDTH, 300));
  ASSERT_TRUE(m->SetLong(UVDRAW_HEIGHT, 10001));
  // The fields are checked one after the other. The width of 300 passes and is stored, then 10001
  // is refused one above the limit, so the command is left with the new width and the old height
  // and nothing is drawn.
  EXPECT_TRUE(m->AskClose());
  EXPECT_EQ(m->width, 300);  // read before the failure
  EXPECT_EQ(m->height, 1000);
  EXPECT_TRUE(host::shownPictures().empty());
  ASSERT_TRUE(m->SetLong(UVDRAW_HEIGHT, 10000));
  // 10000 is the limit itself and still allowed. AskClose now lets the dialog close, and it is
  // AskClose that draws, so exactly one picture appears here.
  EXPECT_FALSE(m->AskClose());
  EXPECT_EQ(m->height, 10000);
  ASSERT_EQ(host::shownPictures().size(), 1u);
  EXPECT_EQ(host::lastShownPicture()->width(), 300);
}

TEST_F(UVDraw, FailedCanvasShowsNothing) {
  insert(makeLayout({square(0, 0, 1, 1)}));
  run({});
  // The canvas, its pixels, then the bitmap handed to the viewer.
  for (long skip : {0L, 1L, 2L}) {
    SCOPED_TRACE(skip);
    // Lets the given number of allocations succeed and fails the next one. With skip 0, 1 and 2
    // the drawing is stopped in turn at each of its three allocations.
    host::failAllocations(skip, 1);
    // A failed drawing does not hold the dialog open: false means that it may close, and the user
    // simply gets no picture.
    EXPECT_FALSE(menu()->AskClose());
    // Switched off before the checks, so that their own allocations cannot fail.
    host::failAllocations(0, 0);
    EXPECT_TRUE(host::shownPictures().empty());
  }
  // With memory available again the same dialog draws normally, which shows that the failed
  // attempts left it usable.
  EXPECT_FALSE(menu()->AskClose());
  EXPECT_EQ(host::shownPictures().size(), 1u);
}

TEST_F(UVDraw, DrawsNoMoreThanTheObjectHasPolygons) {
  // Three UVW entries for one polygon: the spare entries are not drawn and nothing is read
  // beyond the polygon array.
  PolygonObject* op = insert(makeLayout({square(0.25, 0.25, 0.75, 0.75)}, 2));
  UVWTag* tag = static_cast<UVWTag*>(op->GetTag(Tuvw));
  // The first spare entry covers the whole square. If it were drawn, pixel (0, 0) would turn
  // black, while the real polygon starts at (2, 2).
  setUVWEntry(tag, 1, UVWStruct(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0)));
  const host::Canvas* shown = render(10, 10);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixel(0, 0).r, 255);
  EXPECT_EQ(shown->pixel(2, 2).r, 0);

  // Fewer entries than polygons: only the entries are drawn.
  ActiveDocument other;
  doc = other.doc;
  PolygonObject* big = insert(makeLayout({square(0.25, 0.25, 0.75, 0.75), square(0, 0, 1, 1)}));
  // Cuts the tag to one entry while the object keeps two polygons. The dropped entry is again the
  // whole square, so a white pixel (0, 0) shows that polygon 1 was skipped.
  static_cast<UVWTag*>(big->GetTag(Tuvw))->Resize(1);
  shown = render(10, 10);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixel(0, 0).r, 255);
  EXPECT_EQ(shown->pixel(2, 2).r, 0);
  doc = active.doc;
}

}  // namespace
