// The host's dialogs as the panel uses them: a layout built from a dialog resource, number
// formats and ranges, choices, enabling, reading gadgets into a container, and the user's
// actions on a dialog that is not modal.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "host_dialog.h"
#include "portable.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

using host::DialogAction;
using host::DialogNode;
using host::GadgetKind;

// Angles are stored in radians and shown in degrees, so the expected values below are written as
// fractions of this.
const LReal kPi = 3.14159265358979323846;

// A dialog that notes every Command it gets.
class Recording : public GeDialog {
 public:
  // Tests read this record to tell how many commands an action caused and for which gadgets, so a
  // test that counts must clear it first or start from a fresh dialog.
  Bool Command(LONG id, const BaseContainer&) override {
    commands.push_back(id);
    return true;
  }
  // The result of find is dereferenced unchecked, so ask only for IDs that the loaded layout
  // holds.
  const DialogNode& node(LONG id) const { return *HostState()->root.find(id); }
  std::vector<LONG> commands;
};

// A plug-in folder of its own whose res/ holds one small dialog.
class DialogResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests use these numbers directly, so a changed value here must be changed there too.
    // IDC_X, IDC_Y and IDC_Z have to stay consecutive, because GetVector(510) gathers 510, 511 and
    // 512, and 513 has to stay unused for the case where that gathering fails.
    write("res/c4d_symbols.h",
          "enum {\n"
          "  IDS_TITLE = 100, IDS_A = 101, IDS_B = 102, IDS_GO = 103,\n"
          "  DLG_T = 500, IDC_LEN = 501, IDC_ANGLE = 502, IDC_PART = 503, IDC_COUNT = 504,\n"
          "  IDC_MODE = 505, IDC_ON = 506, IDC_GO = 507, IDC_X = 510, IDC_Y = 511, IDC_Z = 512,\n"
          "  _DUMMY_ELEMENT_\n"
          "};\n");
    write("res/strings_us/c4d_strings.str", "STRINGTABLE\n{\n  IDS_TITLE \"Title\";\n}\n");
    // The order and nesting matter: the tests index children by position and expect five at the
    // root (the group, the three coordinate fields and the button) and six in the group.
    write("res/dialogs/dlg_t.res",
          "DIALOG DLG_T\n"
          "{\n"
          "  NAME IDS_TITLE;\n"
          "  GROUP\n"
          "  {\n"
          "    COLUMNS 3; SCALE_H; FIT_H;\n"
          "    EDITNUMBERARROWS IDC_LEN { SIZE 70, 0; }\n"
          "    EDITNUMBERARROWS IDC_ANGLE { }\n"
          "    EDITNUMBERARROWS IDC_PART { }\n"
          "    EDITNUMBER IDC_COUNT { }\n"
          "    COMBOBOX IDC_MODE { CHILDS { 0, IDS_A; 2, IDS_B; } }\n"
          "    CHECKBOX IDC_ON { NAME IDS_A; }\n"
          "  }\n"
          "  EDITNUMBERARROWS IDC_X { } EDITNUMBERARROWS IDC_Y { } EDITNUMBERARROWS IDC_Z { }\n"
          "  BUTTON IDC_GO { NAME IDS_GO; }\n"
          "}\n");
    // IDS_A labels both the first choice of IDC_MODE and the checkbox, which is why gadget 506
    // reads "Alpha" as well.
    write("res/strings_us/dialogs/dlg_t.str",
          "DIALOGSTRINGS DLG_T\n{\n  IDS_A \"Alpha\";\n  IDS_B \"Beta\";\n  IDS_GO \"Go\";\n}\n");
  }
  void TearDown() override { res.Free(); }
  void write(const std::string& rel, const std::string& text) const { temp_.write(rel, text); }
  // The dialog built and filled as a panel's InitValues would.
  void build() {
    // The order is fixed: Init reads the files SetUp wrote, the dialog is then built from res, and
    // only then do the setters find gadgets to fill. A failing ASSERT leaves build() but not the
    // calling test, which runs on.
    ASSERT_TRUE(res.Init(String(root_.string().c_str())));
    ASSERT_TRUE(dlg.LoadDialogResource(500, &res, 0));
    ASSERT_TRUE(dlg.SetReal(501, Real(12.5), 0, 100, 1, FORMAT_METER));
    ASSERT_TRUE(dlg.SetReal(502, Real(kPi / 2), Real(-2 * kPi), Real(2 * kPi), Real(kPi / 180), FORMAT_DEGREE));
    // The value is a fraction while the range and step are in percent: 0.5 within 0 to 100 shows
    // as "50 %".
    ASSERT_TRUE(dlg.SetPercent(503, Real(0.5), 0, 100, 1));
    ASSERT_TRUE(dlg.SetLong(504, 3, 1, 10));
    // The range is left wide open so that a later test can set 7, a number that no entry has.
    ASSERT_TRUE(dlg.SetLong(505, 2, -2147483647, 2147483647));
    ASSERT_TRUE(dlg.SetBool(506, true));
    // Gives 510, 511 and 512 the values 1, 2 and 3, which are read back as one vector.
    for (LONG id = 510; id < 513; ++id) ASSERT_TRUE(dlg.SetReal(id, Real(id - 509), Real(0.01), 100, Real(0.01), FORMAT_REAL));
  }

  // Must be declared before root_, which is initialised from it.
  TempFolder temp_{"tessary-dlg"};
  const fs::path root_ = temp_.path();
  GeResource res;
  Recording dlg;
};

TEST_F(DialogResourceTest, BuildsTheGadgetsOfTheResource) {
  build();
  const host::DialogState& st = *dlg.HostState();
  EXPECT_EQ(st.title, "Title");
  ASSERT_EQ(st.root.children.size(), 5u);
  const DialogNode& group = st.root.children[0];
  EXPECT_EQ(group.kind, GadgetKind::Group);
  EXPECT_EQ(group.columns, 3);
  EXPECT_EQ(group.flags, BFH_SCALE | BFH_FIT);
  ASSERT_EQ(group.children.size(), 6u);
  EXPECT_EQ(group.children[0].symbol, "IDC_LEN");
  EXPECT_EQ(group.children[0].width, 70);
  EXPECT_EQ(dlg.node(504).kind, GadgetKind::EditNumber);
  EXPECT_EQ(dlg.node(505).kind, GadgetKind::ComboBox);
  // The first number is the entry's own ID from the resource, not its position: Beta is the second
  // entry but has ID 2.
  const std::vector<std::pair<LONG, std::string>> entries = {{0, "Alpha"}, {2, "Beta"}};
  EXPECT_EQ(dlg.node(505).entries, entries);
  EXPECT_EQ(dlg.node(506).text, "Alpha");
  EXPECT_EQ(dlg.node(507).kind, GadgetKind::Button);
  EXPECT_EQ(dlg.node(507).text, "Go");

  // The gadgets go into the innermost open group; an unknown dialog builds nothing.
  Recording other;
  // Opens a group by hand, so the five root gadgets of the resource land one level deeper, in its
  // children.
  other.GroupBegin(1, 0, 1, 0, String(), 0);
  EXPECT_TRUE(other.LoadDialogResource(500, &res));
  other.GroupEnd();
  EXPECT_EQ(other.HostState()->root.children.at(0).children.size(), 5u);
  EXPECT_FALSE(other.LoadDialogResource(999, &res));
  EXPECT_EQ(other.HostState()->layoutErrors.back(), "no dialog resource 999");
  // Never initialised, so even the ID 500 that res knows is not found here.
  GeResource empty;
  EXPECT_FALSE(Recording().LoadDialogResource(500, &empty));
}

TEST_F(DialogResourceTest, AMalformedDialogNamesItsFileAndLine) {
  // Replaces the good dialog before Init reads it. The unknown symbol stands on the fourth line of
  // this text, which the expected message counts.
  write("res/dialogs/dlg_t.res", "DIALOG DLG_T\n{\n  GROUP {\n    COMBOBOX IDC_MODE { CHILDS { 0, IDS_NONE; } }\n  }\n}\n");
  EXPECT_FALSE(res.Init(String(root_.string().c_str())));
  ASSERT_FALSE(host::diagnostics().empty());
  EXPECT_EQ(host::diagnostics().back(), nativePath(root_ / "res/dialogs/dlg_t.res") + ":4: unknown symbol IDS_NONE");
}

TEST_F(DialogResourceTest, FieldsShowTheirFormatAndKeepTypedValuesInRange) {
  build();
  struct Case {
    LONG id;
    const char* shows;  // after build
    LReal typed;        // in what the field shows
    LReal stored;
    const char* showsAfter;
  };
  // The rows run in order on one dialog, so each row's first text is what the previous row for
  // that field left behind. Typed numbers are in shown units: 150 in the percent field is cut to
  // 100 and stored as 1, 720 degrees is cut to 360 and stored as 2 pi, and 7.6 in the whole-number
  // field becomes 8.
  const Case cases[] = {
      {501, "12.5 m", 250, 100, "100 m"},
      {501, "100 m", -1, 0, "0 m"},
      {502, "90\xC2\xB0", 45, kPi / 4, "45\xC2\xB0"},
      {502, "45\xC2\xB0", 720, 2 * kPi, "360\xC2\xB0"},
      {503, "50 %", 150, 1, "100 %"},
      {503, "100 %", 12.5, 0.125, "12.5 %"},
      {504, "3", 7.6, 8, "8"},
      {504, "8", 0, 1, "1"},
      {510, "1", -3, 0.01, "0.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " typed " << c.typed);
    EXPECT_EQ(host::shownText(dlg.node(c.id)), c.shows);
    dlg.commands.clear();
    // An empty string means the action was played; otherwise the string gives the reason for
    // refusal.
    EXPECT_EQ(host::actNow(dlg, DialogAction::type(c.id, c.typed)), "");
    EXPECT_NEAR(dlg.node(c.id).number, c.stored, 1e-6);
    EXPECT_EQ(host::shownText(dlg.node(c.id)), c.showsAfter);
    EXPECT_EQ(dlg.commands, std::vector<LONG>{c.id});
  }
  EXPECT_EQ(host::shownText(dlg.node(505)), "Beta");
  EXPECT_EQ(host::shownText(dlg.node(506)), "on");
  // The setter takes a number without an entry and the field shows it after a "#", whereas a
  // user's choose action for a missing entry is refused.
  ASSERT_TRUE(dlg.SetLong(505, 7));
  EXPECT_EQ(host::shownText(dlg.node(505)), "#7");

  // Arrows step by the field's step within its range; the percent step is given in percent.
  EXPECT_EQ(host::actNow(dlg, DialogAction::arrows(502, -2)), "");
  // The last row left the angle at 2 pi, so two steps of one degree down give 358 degrees.
  EXPECT_NEAR(dlg.node(502).number, 2 * kPi - 2 * kPi / 180, 1e-6);
  // From 12.5 %, a hundred steps of 1 % would reach 112.5 %, so the range stops it at 100 %,
  // stored as 1.
  EXPECT_EQ(host::actNow(dlg, DialogAction::arrows(503, 100)), "");
  EXPECT_NEAR(dlg.node(503).number, 1, 1e-12);
}

TEST_F(DialogResourceTest, SettersRefuseWhatTheGadgetCannotHold) {
  build();
  EXPECT_FALSE(dlg.SetReal(506, 1));         // a checkbox
  EXPECT_FALSE(dlg.SetPercent(505, 1));      // a choice
  EXPECT_FALSE(dlg.SetReal(501, 1, 5, 4));   // min above max
  EXPECT_FALSE(dlg.SetPercent(503, 1, 50, 10));
  EXPECT_FALSE(dlg.SetBool(501, true));
  EXPECT_FALSE(dlg.Enable(999, false));
  EXPECT_FALSE(Recording().SetReal(501, 1));  // no layout
  // A value set outside the range is kept within it, in stored units.
  EXPECT_TRUE(dlg.SetPercent(503, Real(-0.5), -20, 20, 1));
  // -0.5 means -50 %, below the minimum of -20 %, so -0.2 is stored.
  EXPECT_NEAR(dlg.node(503).number, -0.2, 1e-7);
  EXPECT_TRUE(dlg.Enable(501, false));
  EXPECT_FALSE(dlg.node(501).enabled);
}

TEST_F(DialogResourceTest, GettersReadGadgetsStraightIntoTheContainer) {
  build();
  BaseContainer bc;
  EXPECT_TRUE(dlg.GetReal(&bc, 503));
  EXPECT_NEAR(bc.GetReal(503), 0.5, 1e-7);
  EXPECT_TRUE(dlg.GetReal(&bc, 502));
  EXPECT_NEAR(bc.GetReal(502), kPi / 2, 1e-6);
  EXPECT_TRUE(dlg.GetLong(&bc, 505));
  EXPECT_EQ(bc.GetLong(505), 2);
  EXPECT_TRUE(dlg.GetLong(&bc, 504));
  EXPECT_EQ(bc.GetLong(504), 3);
  EXPECT_TRUE(dlg.GetBool(&bc, 506));
  EXPECT_TRUE(bc.GetBool(506));
  EXPECT_TRUE(dlg.GetVector(&bc, 510));
  EXPECT_EQ(bc.GetVector(510), Vector(1, 2, 3));
  // Each read stores one entry under the gadget's ID, and the vector takes a single entry under
  // 510, not three.
  EXPECT_EQ(bc.GetCount(), 6);

  // The value getters: a number field's stored value; other gadgets leave the value alone.
  const struct {
    LONG id;
    bool found;
    LReal value;
  } reals[] = {{502, true, kPi / 2}, {503, true, 0.5}, {504, true, 3}, {505, false, -7}, {506, false, -7}, {999, false, -7}};
  for (const auto& c : reals) {
    SCOPED_TRACE(c.id);
    // None of the fields holds -7, so finding it afterwards proves that the getter did not write.
    Real value = -7;
    EXPECT_EQ(dlg.GetReal(c.id, value), c.found);
    EXPECT_NEAR(value, c.value, 1e-6);
  }

  BaseContainer untouched;
  EXPECT_FALSE(dlg.GetVector(&untouched, 511));  // 513 is no field
  EXPECT_FALSE(dlg.GetReal(&untouched, 506));    // a checkbox
  EXPECT_FALSE(dlg.GetBool(&untouched, 501));
  EXPECT_FALSE(dlg.GetLong(&untouched, 507));    // a button
  EXPECT_FALSE(dlg.GetReal(nullptr, 501));
  EXPECT_FALSE(dlg.GetVector(nullptr, 510));
  // Holds for the vector too: 511 and 512 exist, yet nothing is stored when the third field is
  // missing.
  EXPECT_EQ(untouched.GetCount(), 0);
}

TEST_F(DialogResourceTest, RefusedActionsCallNoCommand) {
  build();
  dlg.Enable(501, false);
  struct Case {
    DialogAction action;
    const char* why;
  };
  // Gadget 504 accepts typed numbers but was built as EDITNUMBER, so only the arrows action is
  // refused on it.
  const Case cases[] = {
      {DialogAction::type(501, 5), "number field 501 is disabled"},
      {DialogAction::type(999, 5), "the dialog has no gadget 999"},
      {DialogAction::type(506, 5), "gadget 506 is a checkbox, not a number field"},
      {DialogAction::choose(505, 1), "choice 505 offers no entry 1"},
      {DialogAction::choose(502, 0), "gadget 502 is a number field, not a choice"},
      {DialogAction::arrows(504, 1), "gadget 504 is a number field without arrows, not a number field"},
      {DialogAction::press(506), "gadget 506 is a checkbox, not a button"},
      {DialogAction::check(507, true), "gadget 507 is a button, not a checkbox"},
      {DialogAction::ok(), "not an action on a gadget"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(host::describe(c.action));
    EXPECT_EQ(host::actNow(dlg, c.action), c.why);
  }
  // Also shows that the setters in build() and Enable call no Command, since the record was not
  // cleared after them.
  EXPECT_TRUE(dlg.commands.empty());
  Recording fresh;
  EXPECT_EQ(host::actNow(fresh, DialogAction::press(507)), "the dialog has no layout");

  // Played actions call Command once each, with the gadget's ID.
  EXPECT_EQ(host::actNow(dlg, DialogAction::choose(505, 0)), "");
  EXPECT_EQ(host::actNow(dlg, DialogAction::check(506, false)), "");
  EXPECT_EQ(host::actNow(dlg, DialogAction::press(507)), "");
  EXPECT_EQ(dlg.commands, (std::vector<LONG>{505, 506, 507}));
  // A choice keeps the chosen entry's ID as its number, here 0 for Alpha.
  EXPECT_EQ(dlg.node(505).number, 0);
  EXPECT_FALSE(dlg.node(506).on);
}

}  // namespace
