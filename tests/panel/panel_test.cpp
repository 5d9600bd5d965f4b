// The UV map tool's settings panel: its gadgets, what it shows, what the user's changes store,
// the enabling, the buttons, undo and the two persistent options.
#include <cmath>
#include <filesystem>
#include <vector>

#include "panel_fixture.h"
#include "temp_folder.h"

namespace {

using host::DialogAction;
using host::GadgetKind;

const LReal kPi = 3.14159265358979323846;

// What the container holds for a gadget: a component of its vector, or its own entry.
LReal stored(const BaseContainer& bc, LONG id) {
  // The nine ids from UVMAPTOOL_POSITION on are three vectors of three components, stored under
  // the id of their first component. For 12008, k is (12008 - 12001) % 3 = 1, so the value is
  // component 1 of the vector at 12007.
  if (id >= UVMAPTOOL_POSITION && id <= UVMAPTOOL_ROTATION + 2) {
    const LONG k = (id - UVMAPTOOL_POSITION) % 3;
    return bc.GetVector(id - k)[int(k)];
  }
  const GeData* d = bc.GetDataPointer(id);
  // The entry's own type decides how it is read, so one table can mix real and integer fields. An
  // entry that is absent falls through to GetLong and reads as 0.
  return d && d->GetType() == DA_REAL ? LReal(d->GetReal()) : LReal(bc.GetLong(id));
}

// ---- The resource ------------------------------------------------------------------------------

TEST_F(PanelTest, LayoutHoldsEveryGadgetWithItsKindAndValueSet) {
  start();
  struct Expected {
    LONG first, last;
    GadgetKind kind;
    LONG entries;  // choices: values 0 to entries - 1
  };
  // A row covers a run of consecutive ids of one kind, so a new gadget inside a run needs no new
  // row, while one of another kind splits it.
  const Expected table[] = {
      {12001, 12009, GadgetKind::EditNumberArrows, 0}, {12010, 12010, GadgetKind::Button, 0},
      {12011, 12011, GadgetKind::ComboBox, 4},         {12012, 12012, GadgetKind::ComboBox, 6},
      {12013, 12013, GadgetKind::ComboBox, 3},         {12014, 12016, GadgetKind::EditNumberArrows, 0},
      {12017, 12017, GadgetKind::ComboBox, 3},         {12018, 12018, GadgetKind::EditNumberArrows, 0},
      {12019, 12019, GadgetKind::ComboBox, 8},         {12020, 12021, GadgetKind::Checkbox, 0},
      {12022, 12022, GadgetKind::Button, 0},           {12023, 12024, GadgetKind::Checkbox, 0},
      {12025, 12031, GadgetKind::EditNumberArrows, 0}, {12032, 12034, GadgetKind::Button, 0},
  };
  for (const Expected& e : table)
    for (LONG id = e.first; id <= e.last; ++id) {
      SCOPED_TRACE(id);
      // gadget() throws for an id that is not in the layout, so a missing gadget fails here and
      // the trace names its id.
      const host::DialogNode& n = gadget(id);
      EXPECT_EQ(n.kind, e.kind);
      // The count is asserted because the loop below indexes the entries by value.
      ASSERT_EQ(n.entries.size(), size_t(e.entries));
      for (LONG v = 0; v < e.entries; ++v) {
        // A choice's value must equal its place in the list: the tool stores the value, and tests
        // such as the enabling one pick by number from 0.
        EXPECT_EQ(n.entries[size_t(v)].first, v);
        EXPECT_FALSE(n.entries[size_t(v)].second.empty());
      }
    }
  EXPECT_EQ(panel->HostState()->root.find(12000), nullptr);  // the link has no gadget
  EXPECT_TRUE(panel->HostState()->layoutErrors.empty());
}

// A plug-in folder whose res/ lacks the dialogs: the panel cannot be laid out, and the host
// destroys it, which unlinks it from the tool.
TEST(PanelLayout, MissingDialogResourceFailsTheLayout) {
  namespace fs = std::filesystem;
  const TempFolder temp("tessary-nodlg");
  const fs::path root = temp.path();
  // The whole res/ folder is copied before the dialogs are removed, so the other resources are in
  // place and the failure can come from the dialogs alone.
  fs::copy(fs::path(TESSARY_PLUGIN_DIR) / "res", root / "res", fs::copy_options::recursive);
  fs::remove_all(root / "res" / "dialogs");
  {
    InProcessPlugin plugin(root.string().c_str());
    // Starting the plug-in and activating the tool both succeed without the dialogs; the failure
    // first appears when the panel is shown.
    ASSERT_EQ(plugin.startAnswer, 1);
    ActiveDocument active;
    PolygonObject* op = makeCube();
    op->InsertTag(makeUVWTag(op->GetPolygonCount()));
    active.doc->InsertObject(op, nullptr, nullptr);
    active.doc->SetActiveObject(op);
    ASSERT_TRUE(host::activateTool(ID_UVMAPTOOL, active.doc).result);
    const UVMapTool* tool = static_cast<UVMapTool*>(host::findPlugin(ID_UVMAPTOOL)->data);

    std::string why;
    EXPECT_EQ(host::showToolPanel(ID_UVMAPTOOL, why), nullptr);
    EXPECT_NE(why.find("no dialog resource 12000"), std::string::npos) << why;
    // The tool keeps a plain pointer to its panel. If the failed panel stayed linked, a later
    // reload would go to a destroyed object.
    EXPECT_EQ(tool->dlg, nullptr);
    // The tool is let go while its document and plug-in still exist; both end with this block.
    host::deactivateTool();
  }
}

// ---- InitValues --------------------------------------------------------------------------------

TEST_F(PanelTest, ShowsTheSettingsWithTheirRangesStepsAndFormats) {
  // The steps of start() are taken apart here: activation fills the container, the test then
  // changes it, and the panel opened last must read those values.
  addCube();
  ASSERT_TRUE(activate());
  BaseContainer& bc = settings();
  bc.SetVector(UVMAPTOOL_POSITION, Vector(Real(1.5), -2, 3));
  bc.SetVector(UVMAPTOOL_SIZE, Vector(Real(0.5), 1, 2));
  bc.SetVector(UVMAPTOOL_ROTATION, Vector(Real(kPi / 2), 0, Real(-kPi / 4)));
  bc.SetLong(UVMAPTOOL_PROJECTION, 3);
  bc.SetReal(UVMAPTOOL_PARAM2, Real(0.25));
  bc.SetReal(UVMAPTOOL_BORDER, Real(0.1));
  bc.SetLong(UVMAPTOOL_ORIENTATION, 6);
  bc.SetBool(UVMAPTOOL_SELECTED, true);
  bc.SetLong(UVMAPTOOL_TILES_U, 4);
  bc.SetReal(UVMAPTOOL_RECT_WIDTH, Real(0.5));
  open();

  // The bounds and steps pass through Real because that is the precision they are held in. With a
  // float Real, 0.01 becomes about 0.0099999998, and the exact comparison of the minimum below
  // would fail against a plain double 0.01.
  const LReal pct = 0.01, deg = LReal(Real(0.01745329252)), hundredth = LReal(Real(0.01));
  struct Row {
    LONG id;
    LReal shows, min, max, step;  // min, max and step as stored (radians, fractions)
    LONG format;
  };
  // Rows whose setting was not written above, such as 12026 to 12028, check the defaults that
  // activation put in the container.
  const Row rows[] = {
      {12001, 1.5, -kBound, kBound, 1, FORMAT_METER},
      {12002, -2, -kBound, kBound, 1, FORMAT_METER},
      {12004, 0.5, hundredth, kBound, hundredth, FORMAT_REAL},
      {12006, 2, hundredth, kBound, hundredth, FORMAT_REAL},
      {12007, 90, -kBound, kBound, deg, FORMAT_DEGREE},
      {12009, -45, -kBound, kBound, deg, FORMAT_DEGREE},
      {12011, 3, -2147483647, 2147483647, 1, FORMAT_LONG},
      {12012, 0, -2147483647, 2147483647, 1, FORMAT_LONG},
      {12014, 0, -1, 1, pct, FORMAT_PERCENT},
      {12015, 25, -1, 1, pct, FORMAT_PERCENT},
      {12017, 0, -2147483647, 2147483647, 1, FORMAT_LONG},
      {12018, 10, 0, 1, pct, FORMAT_PERCENT},
      {12019, 6, -2147483647, 2147483647, 1, FORMAT_LONG},
      {12025, 4, 1, 20, 1, FORMAT_LONG},
      {12026, 1, 1, 20, 1, FORMAT_LONG},
      {12027, 1, 1, 400, 1, FORMAT_LONG},
      {12028, 0, -kBound, kBound, hundredth, FORMAT_REAL},
      {12030, 0.5, -kBound, kBound, hundredth, FORMAT_REAL},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const host::DialogNode& n = gadget(r.id);
    // The shown value has been scaled for display, so pi/2 must come out as 90 and 0.25 as 25
    // within rounding, while min and max are compared unscaled.
    EXPECT_NEAR(shown(r.id), r.shows, 1e-5);
    EXPECT_DOUBLE_EQ(n.min, r.min);
    EXPECT_DOUBLE_EQ(n.max, r.max);
    EXPECT_NEAR(n.step, r.step, 1e-9);
    EXPECT_EQ(n.format, r.format);
  }
  EXPECT_EQ(host::shownText(gadget(12011)), "Cylindrical");
  // The two escaped bytes are the degree sign in UTF-8.
  EXPECT_EQ(host::shownText(gadget(12007)), "90\xC2\xB0");
  EXPECT_EQ(host::shownText(gadget(12015)), "25 %");
  EXPECT_EQ(host::shownText(gadget(12001)), "1.5 m");
  EXPECT_FALSE(gadget(12020).on);
  EXPECT_TRUE(gadget(12021).on);
  EXPECT_TRUE(gadget(12023).on);  // no world preferences yet: on
  EXPECT_TRUE(gadget(12024).on);
}

// ---- Typing ------------------------------------------------------------------------------------

TEST_F(PanelTest, TypedValuesAreStoredWithinTheirFields) {
  start();
  // Cubic projection and the tile region enable the parameter and tile fields that the table below
  // types into.
  pick(UVMAPTOOL_PROJECTION, PROJECTION_CUBIC);
  pick(UVMAPTOOL_REGION, REGION_TILE);
  // A grid of 20 by 20 has 400 tiles, as many as the tile field's own maximum. Typing 999
  // therefore tests the field's limit; with a smaller grid the tile would be cut to columns times
  // rows instead.
  type(UVMAPTOOL_TILES_U, 20);
  type(UVMAPTOOL_TILES_V, 20);
  struct Case {
    LONG id;
    LReal typed, stored;
  };
  const LReal hundredth = LReal(Real(0.01));
  // The order matters at the end: typing 0 into 12026 leaves a 20 by 1 grid, which would limit the
  // tile to 20, so the tile cases come before it. Rotation is not wrapped, so -720 degrees stays
  // two full turns.
  const Case cases[] = {
      {12008, 90, kPi / 2},          // degrees in, radians stored
      {12009, -720, -4 * kPi},
      {12004, 0.001, hundredth},     // a size cannot go below 0.01
      {12005, -5, hundredth},
      {12006, 2.5, 2.5},
      {12018, 100, 1.0},             // percent in, fraction stored
      {12018, 150, 1.0},
      {12018, -5, 0.0},
      {12014, 37.5, 0.375},
      {12015, -250, -1.0},
      {12001, 1e300, std::min<LReal>(1e300, kBound)},  // the level's bound
      {12003, -1e300, -std::min<LReal>(1e300, kBound)},
      {12027, 2.6, 3},               // integers within their ranges, rounded
      {12027, 999, 400},
      {12025, 25, 20},
      {12026, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " typed " << c.typed);
    type(c.id, c.typed);
    const LReal got = stored(settings(), c.id);
    // The tolerance has a relative part for values as large as the bound and an absolute part for
    // an expected 0, where the relative part vanishes.
    EXPECT_NEAR(got, c.stored, std::fabs(c.stored) * kTol + kTol);
    // The field must show the value after limiting, not the text typed: 150 percent is stored as
    // 1.0 and shown as 100.
    EXPECT_NEAR(shown(c.id), c.stored * host::shownScale(gadget(c.id).format), std::fabs(c.typed) * 1e-5 + 1e-5);
  }
}

// Arrow clicks move a field by its step in stored units and then pass through the same limits as
// typing.
TEST_F(PanelTest, ArrowsStepRotationByOneDegreeAndSizeNoLowerThanAHundredth) {
  start();
  type(UVMAPTOOL_ROTATION, 90);
  // The step is one degree held in radians, so one click takes 90 to 91 and three clicks back take
  // it to 88.
  act(DialogAction::arrows(UVMAPTOOL_ROTATION, 1));
  EXPECT_NEAR(shown(UVMAPTOOL_ROTATION), 91, 1e-4);
  EXPECT_NEAR(vec(settings(), UVMAPTOOL_ROTATION).x, 91 * kPi / 180, 1e-6);
  act(DialogAction::arrows(UVMAPTOOL_ROTATION, -3));
  EXPECT_NEAR(shown(UVMAPTOOL_ROTATION), 88, 1e-4);

  type(UVMAPTOOL_SIZE + 1, 0.03);
  // Five steps of 0.01 down from 0.03 would give -0.02, so the value stops at the minimum of 0.01.
  act(DialogAction::arrows(UVMAPTOOL_SIZE + 1, -5));
  EXPECT_NEAR(vec(settings(), UVMAPTOOL_SIZE).y, 0.01, kTol);
}

// Changing one component rebuilds the tool's matrix from the stored vectors. Position becomes the
// offset, and with no rotation the third axis lies along z with the z size as its length, here 3.
TEST_F(PanelTest, VectorFieldsUpdateTheProjectionMatrix) {
  start();
  type(UVMAPTOOL_POSITION + 1, 2);
  type(UVMAPTOOL_SIZE + 2, 3);
  EXPECT_NEAR(tool->coord.off.y, 2, kTol);
  EXPECT_NEAR(tool->coord.v3.z, 3, kTol);
  EXPECT_NEAR(vec(settings(), UVMAPTOOL_POSITION).x, 0, kTol);  // the other components stay
}

// ---- Buttons -----------------------------------------------------------------------------------

TEST_F(PanelTest, ResetIsShownAtOnceAndRecomputedInRealtime) {
  for (bool realtime : {false, true}) {
    SCOPED_TRACE(realtime);
    start();
    tick(UVMAPTOOL_REALTIME, realtime);
    type(UVMAPTOOL_POSITION, 5);
    type(UVMAPTOOL_SIZE + 1, 2);
    type(UVMAPTOOL_ROTATION + 2, 45);
    // In realtime the ticks and typing above have already recomputed and redrawn, so the counts
    // must start at the button press.
    host::clearRecords();
    press(UVMAPTOOL_RESET);
    // Reset stores constants and computes nothing, so these comparisons can be exact.
    EXPECT_EQ(vec(settings(), UVMAPTOOL_POSITION), zero);
    EXPECT_EQ(vec(settings(), UVMAPTOOL_SIZE), one);
    EXPECT_EQ(vec(settings(), UVMAPTOOL_ROTATION), zero);
    for (LONG id = UVMAPTOOL_POSITION; id <= UVMAPTOOL_ROTATION + 2; ++id)
      EXPECT_EQ(shown(id), id >= UVMAPTOOL_SIZE && id < UVMAPTOOL_ROTATION ? 1 : 0) << id;
    EXPECT_EQ(tool->coord.off, zero);
    // The matrix and the fields follow a reset in both modes, but the object's coordinates change
    // in realtime alone. The viewport is redrawn once either way, as the projection's frame has
    // moved.
    EXPECT_EQ(recomputed(), realtime ? 1 : 0);
    EXPECT_EQ(redrawn(), 1);
    // The panel is closed before the next start(). Assigning a new panel over it would destroy the
    // old one after the new one had been created.
    panel.reset();
  }
}

// The highest tile is columns times rows, and it is enforced whichever of the three fields
// changes. Shrinking 4 by 2 to 2 by 2 moves tile 8 to 4, while growing it to 4 by 3 allows 12 and
// leaves tile 8 alone.
TEST_F(PanelTest, TileIsKeptWithinColumnsTimesRows) {
  struct Case {
    LONG cols, rows, tile;  // set first, in this order
    LONG changed, value;
    LONG expectedTile;
  };
  const Case cases[] = {
      {3, 3, 1, UVMAPTOOL_TILE, 12, 9},     // a tile beyond the grid
      {4, 2, 8, UVMAPTOOL_TILES_U, 2, 4},   // the grid shrinks under the tile
      {3, 3, 1, UVMAPTOOL_TILE, 9, 9},      // the last tile stays
      {4, 2, 8, UVMAPTOOL_TILES_V, 3, 8},   // a growing grid keeps the tile
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << " tile " << c.tile << ", " << c.changed << " := " << c.value);
    start();
    pick(UVMAPTOOL_REGION, REGION_TILE);
    // Columns and rows go in before the tile, since the tile is limited by the grid in force when
    // it is typed. A fresh activation starts with 1 by 1, which would cut any tile to 1.
    type(UVMAPTOOL_TILES_U, c.cols);
    type(UVMAPTOOL_TILES_V, c.rows);
    type(UVMAPTOOL_TILE, c.tile);
    type(c.changed, c.value);
    EXPECT_EQ(settings().GetLong(UVMAPTOOL_TILE), c.expectedTile);
    EXPECT_EQ(shown(UVMAPTOOL_TILE), c.expectedTile);
    // The field's own range stays at 400 for small grids too; the limit by the grid is applied to
    // the stored value after the change.
    EXPECT_EQ(gadget(UVMAPTOOL_TILE).max, 400);
    panel.reset();
  }
}

// One panel goes through all 24 combinations, so a gadget enabled by an earlier one must also be
// disabled again by a later one. For example, the tile fields go off when the region moves from 1
// to 2.
TEST_F(PanelTest, EnablingFollowsTypeRegionAndRealtime) {
  start();
  for (LONG type = 0; type < 4; ++type)
    for (LONG region = 0; region < 3; ++region)
      for (bool realtime : {false, true}) {
        SCOPED_TRACE(testing::Message() << "type " << type << " region " << region << " realtime " << realtime);
        pick(UVMAPTOOL_PROJECTION, type);
        pick(UVMAPTOOL_REGION, region);
        tick(UVMAPTOOL_REALTIME, realtime);
        // Type 0 has no parameters, type 2 has the first one, and types 1 and 3 have all three.
        const bool params[3] = {type != 0, type == 1 || type == 3, type == 1 || type == 3};
        // By the gadgets' own commands, then by a reload from the container.
        for (int pass = 0; pass < 2; ++pass) {
          for (LONG k = 0; k < 3; ++k) EXPECT_EQ(enabled(UVMAPTOOL_PARAM1 + k), params[k]) << pass;
          for (LONG id = UVMAPTOOL_TILES_U; id <= UVMAPTOOL_TILE; ++id) EXPECT_EQ(enabled(id), region == 1) << pass;
          for (LONG id = UVMAPTOOL_RECT_U; id <= UVMAPTOOL_RECT_HEIGHT; ++id) EXPECT_EQ(enabled(id), region == 2) << pass;
          EXPECT_EQ(enabled(UVMAPTOOL_APPLY), !realtime) << pass;
          for (LONG id : {UVMAPTOOL_POSITION, UVMAPTOOL_SIZE, UVMAPTOOL_ROTATION, UVMAPTOOL_PROJECTION, UVMAPTOOL_BORDER,
                          UVMAPTOOL_REALTIME, UVMAPTOOL_FIT, UVMAPTOOL_RESET})
            EXPECT_TRUE(enabled(id)) << id;
          // The reload derives the enabling from the container again, so the second pass finds a
          // command and a reload that disagree.
          press(UVMAPTOOL_REFRESH);
        }
      }
}

// Switching realtime on recomputes at once and so needs an undo step. The changes that follow
// belong to that step and must not fill the undo list with one entry for each edit.
TEST_F(PanelTest, RealtimeOnRecordsOneUndoStepAndRecomputesOffRecordsNone) {
  start();
  host::clearRecords();
  tick(UVMAPTOOL_REALTIME, true);
  ASSERT_EQ(undoCount(), 1u);
  const host::UndoStepRecord step = host::undoSteps(doc).back();
  // The step saves the UVW tag and nothing else, because the projection writes its result there.
  ASSERT_EQ(step.entries.size(), 1u);
  EXPECT_EQ(step.entries[0].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(step.entries[0].node, uvw->GetSerial());
  EXPECT_EQ(recomputed(), 1);
  EXPECT_EQ(redrawn(), 1);
  EXPECT_FALSE(enabled(UVMAPTOOL_APPLY));
  EXPECT_TRUE(settings().GetBool(UVMAPTOOL_REALTIME));

  // Every change now recomputes, without a step of its own.
  pick(UVMAPTOOL_AXIS, 3);
  // The count runs from the last clearRecords: one recompute from the tick and one from the new
  // axis.
  EXPECT_EQ(recomputed(), 2);
  EXPECT_EQ(undoCount(), 1u);

  // This resets the message and redraw records but not the document's undo steps, which is why the
  // count expected below is still 1.
  host::clearRecords();
  tick(UVMAPTOOL_REALTIME, false);
  EXPECT_EQ(undoCount(), 1u);
  EXPECT_EQ(recomputed(), 0);
  EXPECT_EQ(redrawn(), 1);
  EXPECT_TRUE(enabled(UVMAPTOOL_APPLY));
  pick(UVMAPTOOL_AXIS, 4);
  EXPECT_EQ(recomputed(), 0);
}

// The tool still holds the first cube when the second becomes active. Switching realtime on must
// take the new target before it records undo and recomputes; otherwise the step would save the
// wrong tag.
TEST_F(PanelTest, RealtimeOnAfterTheActiveObjectChangedRecordsOneStep) {
  start();
  PolygonObject* first = target;
  // addCube also points uvw at the new cube's tag; the first cube is kept in its own variable to
  // check that it is left alone.
  target = addCube("Second");
  UVWTag* second = uvw;
  std::vector<UVWStruct> before;
  for (LONG i = 0; i < second->GetDataCount(); ++i) before.push_back(uvwEntry(second, i));
  const size_t steps = undoCount();
  host::clearRecords();
  tick(UVMAPTOOL_REALTIME, true);
  EXPECT_EQ(tool->target, target);
  ASSERT_EQ(undoCount(), steps + 1);
  const host::UndoStepRecord step = host::undoSteps(doc).back();
  // Changing the target and switching realtime on happen in one command, yet they must give a
  // single step with a single entry.
  ASSERT_EQ(step.entries.size(), 1u);
  EXPECT_EQ(step.entries[0].node, second->GetSerial());
  EXPECT_EQ(recomputed(), 1);
  EXPECT_EQ(host::countMessages(first, MSG_POINTS_CHANGED), 0);
  // The coordinates must really have changed, or the undo check below would pass without proving
  // anything.
  EXPECT_NE(uvwEntry(second, 0).a, before[0].a);

  // The one step gives the coordinates from before back.
  ASSERT_TRUE(doc->DoUndo());
  for (LONG i = 0; i < second->GetDataCount(); ++i) {
    const UVWStruct e = uvwEntry(second, i);
    EXPECT_TRUE(e.a == before[size_t(i)].a && e.b == before[size_t(i)].b && e.c == before[size_t(i)].c &&
                e.d == before[size_t(i)].d)
        << i;
  }
}

// Apply is the way to recompute while realtime is off, so it records a step of its own on each
// press.
TEST_F(PanelTest, ApplyRecordsOneStepAndRecomputesWhileRealtimeIsOff) {
  start();
  std::vector<UVWStruct> before;
  // The entries are copied by value, since the recompute overwrites them in the tag.
  for (LONG i = 0; i < uvw->GetDataCount(); ++i) before.push_back(uvwEntry(uvw, i));
  host::clearRecords();
  press(UVMAPTOOL_APPLY);
  EXPECT_EQ(undoCount(), 1u);
  EXPECT_EQ(host::undoSteps(doc).back().entries.at(0).node, uvw->GetSerial());
  EXPECT_EQ(recomputed(), 1);
  EXPECT_EQ(redrawn(), 1);
  EXPECT_NE(uvwEntry(uvw, 0).a, before[0].a);

  // The step holds the coordinates from before the recompute.
  ASSERT_TRUE(doc->DoUndo());
  for (LONG i = 0; i < uvw->GetDataCount(); ++i) {
    const UVWStruct e = uvwEntry(uvw, i);
    EXPECT_TRUE(e.a == before[size_t(i)].a && e.b == before[size_t(i)].b && e.c == before[size_t(i)].c &&
                e.d == before[size_t(i)].d)
        << i;
  }
}

TEST_F(PanelTest, LivePanelOffThenOnReloads) {
  start();
  // With the option off, changes to the container no longer reach the gadgets, so the panel may
  // differ from the settings until it reloads.
  tick(UVMAPTOOL_LIVE_DIALOG, false);
  // A change made in the viewport leaves the panel as it was...
  settings().SetVector(UVMAPTOOL_POSITION, Vector(1, 2, 3));
  settings().SetLong(UVMAPTOOL_REGION, REGION_RECT);
  EXPECT_EQ(shown(UVMAPTOOL_POSITION + 1), 0);
  // ...until the option is switched on again.
  tick(UVMAPTOOL_LIVE_DIALOG, true);
  EXPECT_EQ(shown(UVMAPTOOL_POSITION), 1);
  EXPECT_EQ(shown(UVMAPTOOL_POSITION + 1), 2);
  EXPECT_EQ(shown(UVMAPTOOL_POSITION + 2), 3);
  // The reload must renew the enabling too, as the region was changed behind the panel's back.
  EXPECT_TRUE(enabled(UVMAPTOOL_RECT_U));
}

// The position is written straight to the container as a probe: a field that still shows 0 after
// the tick proves that no reload took place.
TEST_F(PanelTest, LivePanelOffAndShowMenuDoNotReload) {
  struct Case {
    LONG id;
    bool first, then;
  };
  const Case cases[] = {
      {UVMAPTOOL_LIVE_DIALOG, true, false},
      {UVMAPTOOL_SHOW_MENU, true, false},
      {UVMAPTOOL_SHOW_MENU, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.first << " -> " << c.then);
    start();
    // The options are kept in the world container from one case to the next, so the tick sets a
    // known starting state instead of relying on the default.
    tick(c.id, c.first);
    settings().SetVector(UVMAPTOOL_POSITION, Vector(1, 2, 3));
    tick(c.id, c.then);
    EXPECT_EQ(settings().GetBool(c.id), c.then);
    EXPECT_EQ(shown(UVMAPTOOL_POSITION + 1), 0);
    panel.reset();
  }
}

// Two options are copied to the world container when ticked, and activation reads them back from
// there. The other settings are filled with defaults again.
TEST_F(PanelTest, PersistentOptionsSurviveTheNextActivation) {
  start();
  tick(UVMAPTOOL_LIVE_DIALOG, false);
  tick(UVMAPTOOL_SHOW_MENU, false);
  pick(UVMAPTOOL_PROJECTION, 2);
  // The copy has to stay in a variable, because prefs points into it.
  const BaseContainer world = GetWorldContainer();
  const BaseContainer* prefs = world.GetContainerInstance(ID_UVMAPTOOL);
  ASSERT_TRUE(prefs);
  // The default passed is the opposite of the expected value, so an entry that was never stored
  // fails the check instead of passing by luck.
  EXPECT_FALSE(prefs->GetBool(UVMAPTOOL_LIVE_DIALOG, true));
  EXPECT_FALSE(prefs->GetBool(UVMAPTOOL_SHOW_MENU, true));
  // The projection picked above must not end up among the preferences.
  EXPECT_EQ(prefs->GetCount(), 2);

  panel.reset();
  ASSERT_TRUE(activate());
  EXPECT_FALSE(settings().GetBool(UVMAPTOOL_LIVE_DIALOG, true));
  EXPECT_FALSE(settings().GetBool(UVMAPTOOL_SHOW_MENU, true));
  EXPECT_EQ(settings().GetLong(UVMAPTOOL_PROJECTION), 0);  // the rest starts afresh
  open();
  EXPECT_FALSE(gadget(UVMAPTOOL_LIVE_DIALOG).on);
  EXPECT_FALSE(gadget(UVMAPTOOL_SHOW_MENU).on);

  tick(UVMAPTOOL_SHOW_MENU, true);
  ASSERT_TRUE(activate());
  // Changing one option must leave the other as stored, so the live panel option is still off
  // after this activation.
  EXPECT_FALSE(settings().GetBool(UVMAPTOOL_LIVE_DIALOG, true));
  EXPECT_TRUE(settings().GetBool(UVMAPTOOL_SHOW_MENU, false));
}

// Writing one option has to read the stored containers, change the entry and put them back.
// Building a new container would lose entry 7 here and the unrelated entry 1 beside it.
TEST_F(PanelTest, WorldPreferencesKeepWhatElseTheyHold) {
  BaseContainer world;
  world.SetLong(1, 42);
  BaseContainer other;
  other.SetBool(UVMAPTOOL_SHOW_MENU, true);
  other.SetLong(7, 3);
  world.SetContainer(ID_UVMAPTOOL, other);
  SetWorldContainer(world);
  setWorld(UVMAPTOOL_SHOW_MENU, false);
  const BaseContainer after = GetWorldContainer();
  EXPECT_EQ(after.GetLong(1), 42);
  ASSERT_TRUE(after.GetContainerInstance(ID_UVMAPTOOL));
  EXPECT_FALSE(after.GetContainerInstance(ID_UVMAPTOOL)->GetBool(UVMAPTOOL_SHOW_MENU, true));
  EXPECT_EQ(after.GetContainerInstance(ID_UVMAPTOOL)->GetLong(7), 3);
}

TEST_F(PanelTest, FitButtonsConfirmTheTargetFirst) {
  for (LONG button : {UVMAPTOOL_FIT, UVMAPTOOL_FIT_ALIGNED}) {
    SCOPED_TRACE(button);
    start();
    target->GetPolygonS()->Select(4);
    // The target goes away; nothing is active: the fit and apply find nothing to work on.
    BaseObject* gone = target;
    // Free takes a reference to a BaseObject pointer, hence the separate variable. target is
    // cleared as well, since it would otherwise still point at the freed object.
    BaseObject::Free(gone);
    target = nullptr;
    host::clearRecords();
    const size_t steps = undoCount();
    press(button);
    press(UVMAPTOOL_APPLY);
    // Without a target the buttons must leave everything as it was: no new position, no undo step
    // and no redraw.
    EXPECT_EQ(vec(settings(), UVMAPTOOL_POSITION), zero);
    EXPECT_EQ(undoCount(), steps);
    EXPECT_EQ(redrawn(), 0);

    // Another object becomes active: the fit works on it.
    target = addCube("Other");
    target->GetPolygonS()->Select(4);  // the top face, y = 1
    press(button);
    // The fit takes the active object as its target before it looks at the selection. It then
    // finds the centre of the top face, (0, 1, 0).
    EXPECT_EQ(tool->target, target);
    const Vector p = vec(settings(), UVMAPTOOL_POSITION);
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    EXPECT_NEAR(shown(UVMAPTOOL_POSITION + 1), 1, 1e-5);  // the fit reloads the panel
    EXPECT_EQ(redrawn(), 1);
    panel.reset();
    BaseObject* other = target;
    BaseObject::Free(other);
  }
}

// A fit changes several settings together, but the projection must run once, after the last of
// them is stored, and not once for each setting.
TEST_F(PanelTest, FitsInRealtimeRecomputeAndRedrawOnce) {
  for (LONG button : {UVMAPTOOL_FIT, UVMAPTOOL_FIT_ALIGNED}) {
    SCOPED_TRACE(button);
    start();
    target->GetPolygonS()->Select(3);  // the face at x = 1
    tick(UVMAPTOOL_REALTIME, true);
    // Switching realtime on has recomputed and redrawn already, and that must not be counted with
    // the fit.
    host::clearRecords();
    press(button);
    EXPECT_EQ(recomputed(), 1);
    EXPECT_EQ(redrawn(), 1);
    EXPECT_NEAR(vec(settings(), UVMAPTOOL_POSITION).x, 1, 1e-5);
    panel.reset();
  }
}

TEST_F(PanelTest, AlignedFitShowsItsRotationInDegrees) {
  start();
  target->GetPolygonS()->Select(3);  // the face at x = 1: a quarter turn of the heading
  press(UVMAPTOOL_FIT_ALIGNED);
  const Vector r = vec(settings(), UVMAPTOOL_ROTATION);
  // A quarter turn either way lines up with this face, so the sign is left open here and in the
  // checks below.
  EXPECT_NEAR(std::fabs(r.x), kPi / 2, 1e-6);
  for (LONG k = 0; k < 3; ++k) EXPECT_NEAR(shown(UVMAPTOOL_ROTATION + k), r[int(k)] * 180 / kPi, 1e-4) << k;
  EXPECT_NEAR(std::fabs(shown(UVMAPTOOL_ROTATION)), 90, 1e-4);
  EXPECT_EQ(host::shownText(gadget(UVMAPTOOL_ROTATION)), r.x > 0 ? "90\xC2\xB0" : "-90\xC2\xB0");
}

// Two panels can exist for a moment, and the tool links to the newest. A closing panel may clear
// that link only if it points to itself; otherwise the newer panel would stop being reloaded.
TEST_F(PanelTest, ClosingAnOlderPanelKeepsTheNewerOneLinked) {
  start();
  target->GetPolygonS()->Select(4);
  // Moving the panel out leaves panel empty, so open() does not destroy the older one when it
  // assigns the new one.
  std::unique_ptr<SubDialog> older = std::move(panel);
  open();
  older.reset();
  EXPECT_EQ(tool->dlg, panel.get());
  press(UVMAPTOOL_FIT);  // the fit reloads the panel the tool knows
  EXPECT_NEAR(shown(UVMAPTOOL_POSITION + 1), 1, 1e-5);
  panel.reset();
  EXPECT_EQ(tool->dlg, nullptr);
}

TEST_F(PanelTest, RefreshShowsChangesMadeElsewhere) {
  start();
  settings().SetReal(UVMAPTOOL_BORDER, Real(0.5));
  // Writing to the container does not notify the panel, even with the live option on by default;
  // the button has to ask for the reload.
  EXPECT_EQ(shown(UVMAPTOOL_BORDER), 0);
  press(UVMAPTOOL_REFRESH);
  EXPECT_NEAR(shown(UVMAPTOOL_BORDER), 50, 1e-5);
}

// Before the first activation the tool has no settings, so a command must return before it reads
// or writes through that pointer. It still reports success, and the host can show and use the
// panel.
TEST_F(PanelTest, CommandsBeforeTheFirstActivationChangeNothing) {
  ASSERT_EQ(tool->data, nullptr);
  addCube();
  open();
  host::clearRecords();
  // The commands are first called directly with an empty message, then sent as user actions below,
  // so both ways in are covered without settings.
  for (LONG id = UVMAPTOOL_UVWOBJECT; id <= UVMAPTOOL_FIT; ++id)
    EXPECT_TRUE(panel->Command(id, BaseContainer())) << id;
  EXPECT_TRUE(panel->InitValues());
  press(UVMAPTOOL_RESET);
  tick(UVMAPTOOL_REALTIME, true);
  type(UVMAPTOOL_POSITION, 4);
  // Nothing may be stored, recorded for undo, redrawn, sent or kept in the preferences, and the
  // commands must not create the settings themselves.
  EXPECT_EQ(settings().GetCount(), 0);
  EXPECT_TRUE(host::undoSteps(doc).empty());
  EXPECT_TRUE(host::drawViewsCalls().empty());
  EXPECT_TRUE(host::messages().empty());
  EXPECT_EQ(GetWorldContainer().GetCount(), 0);
  EXPECT_EQ(tool->data, nullptr);
}

}  // namespace
