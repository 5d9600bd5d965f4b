// The host's dialogs: layout builders, gadget values and the modal run of scripted actions.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "c4d.h"
#include "host_dialog.h"

namespace {

using host::DialogAction;
using host::DialogRun;
using host::GadgetKind;

// Plays scripted user actions against a modal dialog and checks what the dialog is told and what
// the host records. The script is queued first; Open then builds the layout, sets the initial
// values, plays the actions through Command and AskClose, and destroys the window. ProbeDialog
// counts those calls, while the host's DialogRun notes the ending, the refused actions and the
// unplayed ones. The last tests call the layout builders and value accessors directly, with no run
// at all.
enum { kNumber = 10, kBox = 11, kColour = 12, kButton = 13, kDisabledButton = 14 };

// A small dialog that notes what the host calls.
class ProbeDialog : public GeModalDialog {
 public:
  Bool CreateLayout() override {
    ++layouts;
    if (!layoutOk) return false;
    SetTitle("Probe");
    GroupBegin(0, BFH_LEFT, 2, 0, "", 0);
    AddEditNumberArrows(kNumber, BFH_LEFT, 70, 0);
    AddCheckbox(kBox, BFH_LEFT, 100, 0, "Box");
    AddColorField(kColour, BFH_LEFT, 40, 12, 0);
    AddButton(kButton, BFH_LEFT, 80, 0, "Go");
    AddButton(kDisabledButton, BFH_LEFT, 80, 0, "Never");
    GroupEnd();
    AddDlgGroup(buttons);
    // Disabled directly in the host's gadget tree, so this has to follow the AddButton that
    // creates the node.
    if (HostState()) HostState()->root.find(kDisabledButton)->enabled = false;
    return true;
  }
  // Gives the number field the value 50, the range 0 to 100 and the step 5; the typed-number cases
  // depend on that range. It is not reached when CreateLayout fails.
  Bool InitValues() override {
    ++inits;
    SetLong(kNumber, 50, 0, 100, 5);
    return true;
  }
  Bool Command(LONG id, const BaseContainer& msg) override {
    commands.push_back(id);
    EXPECT_EQ(msg.GetId(), BFM_ACTION);
    EXPECT_EQ(msg.GetLong(BFM_ACTION_ID), id);
    // Stays -1 if the field cannot be read, a value outside its range and so easy to spot in
    // numbersSeen.
    LONG v = -1;
    GetLong(kNumber, v);
    numbersSeen.push_back(v);
    return true;
  }
  // True keeps the dialog open and false lets OK end it. With no answers queued the first OK
  // therefore closes the dialog.
  Bool AskClose() override {
    ++asks;
    if (answers.empty()) return false;
    Bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void DestroyWindow() override { ++destroyed; }

  bool layoutOk = true;
  // Read while the layout is built, so a test must change it before calling open.
  LONG buttons = DLG_OK | DLG_CANCEL;
  std::deque<Bool> answers;  // what AskClose answers, then false
  int layouts = 0, inits = 0, asks = 0, destroyed = 0;
  std::vector<LONG> commands, numbersSeen;
};

class ModalDialog : public ::testing::Test {
 protected:
  void SetUp() override { host::clearDialogRuns(); }
  // Queues the script before Open, because Open returns only when the run is over. The result is
  // true after an accepted OK and false after Cancel, the close box or a failed layout.
  Bool open(std::vector<DialogAction> actions) {
    host::scriptDialog(std::move(actions));
    return dlg.Open(-1, -1, 0, 0, 0);
  }
  // Looks up the latest run afresh on each call. It needs at least one finished Open, since SetUp
  // empties the list.
  const DialogRun& run() { return host::dialogRuns().back(); }
  ProbeDialog dlg;
};

TEST_F(ModalDialog, OkEndsOnlyWhenAskCloseAnswersFalse) {
  // Two refusals, then the default false: the third OK ends the run and the button press after it
  // stays unplayed.
  dlg.answers = {true, true};
  EXPECT_TRUE(open({DialogAction::ok(), DialogAction::ok(), DialogAction::ok(), DialogAction::press(kButton)}));
  EXPECT_EQ(dlg.asks, 3);
  EXPECT_EQ(dlg.commands, (std::vector<LONG>{IDC_OK, IDC_OK, IDC_OK}));
  EXPECT_EQ(run().ending, DialogRun::Ending::Ok);
  EXPECT_EQ(run().askCloseCalls, 3);
  EXPECT_EQ(run().unplayed, 1u);
  EXPECT_EQ(dlg.layouts, 1);
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_EQ(dlg.destroyed, 1);
}

struct EndCase {
  const char* name;
  std::vector<DialogAction> actions;
  DialogRun::Ending ending;
  std::vector<LONG> commands;
  // True when the script ran out and the host itself supplied the ending, which is a Cancel with
  // its IDC_CANCEL command.
  bool implicitEnd;
};

TEST_F(ModalDialog, CancelAndCloseBoxEndWithoutAsking) {
  const EndCase cases[] = {
      {"cancel", {DialogAction::press(kButton), DialogAction::cancel()}, DialogRun::Ending::Cancel,
       {kButton, IDC_CANCEL}, false},
      {"close box", {DialogAction::close()}, DialogRun::Ending::CloseBox, {}, false},
      {"actions run out", {DialogAction::press(kButton)}, DialogRun::Ending::Cancel, {kButton, IDC_CANCEL}, true},
      {"no actions", {}, DialogRun::Ending::Cancel, {IDC_CANCEL}, true},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new dialog per case starts its counters and command list at zero; run() still finds its
    // record, as the host keeps runs for all dialogs.
    ProbeDialog d;
    host::scriptDialog(c.actions);
    EXPECT_FALSE(d.Open());
    EXPECT_EQ(d.asks, 0);
    EXPECT_EQ(d.commands, c.commands);
    EXPECT_EQ(run().ending, c.ending);
    EXPECT_EQ(run().implicitEnd, c.implicitEnd);
  }
}

TEST_F(ModalDialog, WithoutCancelButtonTheHostUsesTheCloseBox) {
  dlg.buttons = DLG_OK;
  EXPECT_FALSE(open({DialogAction::cancel()}));
  EXPECT_EQ(run().ending, DialogRun::Ending::CloseBox);
  // The cancel action is refused and noted, then the run ends through the close box, which sends
  // no command.
  ASSERT_EQ(run().refused.size(), 1u);
  EXPECT_NE(run().refused[0].find("no Cancel button"), std::string::npos);
  EXPECT_TRUE(dlg.commands.empty());
}

TEST_F(ModalDialog, TypedNumbersStayInTheFieldsRange) {
  // Pairs of typed and stored value: 150 and -3 are clamped to the range 0 to 100, and 42.6 is
  // rounded to 43.
  const std::pair<LReal, LONG> cases[] = {{150, 100}, {-3, 0}, {42.6, 43}, {7, 7}};
  std::vector<DialogAction> actions;
  for (const auto& c : cases) actions.push_back(DialogAction::type(kNumber, c.first));
  open(actions);
  // Command sees each value already in the field.
  ASSERT_EQ(dlg.numbersSeen.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(dlg.numbersSeen[i], cases[i].second) << i;
  EXPECT_EQ(dlg.commands[0], kNumber);
}

TEST_F(ModalDialog, ChecksAndColoursReachTheGadgets) {
  // Colour parts are held within 0 to 1, so (0.5, 2, -1) becomes (0.5, 1, 0), and brightness 3
  // comes down to 1. The values can still be read after Open has returned.
  open({DialogAction::check(kBox, true), DialogAction::pick(kColour, LVector(0.5, 2, -1), 3)});
  Bool on = false;
  ASSERT_TRUE(dlg.GetBool(kBox, on));
  EXPECT_TRUE(on);
  Vector colour;
  Real brightness = 0;
  ASSERT_TRUE(dlg.GetColorField(kColour, colour, brightness));
  EXPECT_EQ(colour, Vector(Real(0.5), 1, 0));
  EXPECT_EQ(brightness, Real(1));  // within the field's maximum
  EXPECT_EQ(dlg.commands, (std::vector<LONG>{kBox, kColour, IDC_CANCEL}));
}

TEST_F(ModalDialog, ActionsThatCannotBePlayedAreRefused) {
  // A refused action sends no command and does not stop the run: five are noted in order, then the
  // sixth, a valid press, gets through.
  open({DialogAction::press(99), DialogAction::check(kButton, true), DialogAction::type(kBox, 1),
        DialogAction::press(kDisabledButton), DialogAction::type(kNumber, std::nan("")), DialogAction::press(kButton)});
  ASSERT_EQ(run().refused.size(), 5u);
  EXPECT_NE(run().refused[0].find("no gadget 99"), std::string::npos);
  EXPECT_NE(run().refused[1].find("not a checkbox"), std::string::npos);
  EXPECT_NE(run().refused[2].find("not a number field"), std::string::npos);
  EXPECT_NE(run().refused[3].find("disabled"), std::string::npos);
  EXPECT_NE(run().refused[4].find("not a number"), std::string::npos);
  EXPECT_EQ(dlg.commands, (std::vector<LONG>{kButton, IDC_CANCEL}));
}

TEST_F(ModalDialog, FailedLayoutEndsAtOnce) {
  dlg.layoutOk = false;
  EXPECT_FALSE(open({DialogAction::ok()}));
  EXPECT_EQ(run().ending, DialogRun::Ending::LayoutFailed);
  EXPECT_EQ(dlg.inits, 0);
  EXPECT_EQ(dlg.asks, 0);
  // The OK was queued but never played, because the run ended before the first action.
  EXPECT_EQ(run().unplayed, 1u);
}

TEST_F(ModalDialog, OpenGivesAFreshLayoutAndRecordsItsArguments) {
  open({});
  host::scriptDialog({});
  dlg.Open(10, 20, 300, 400, 5);
  // Two children, the gadget group and the button row, as after a single Open; a layout that piled
  // up would have four.
  EXPECT_EQ(dlg.HostState()->root.children.size(), 2u);
  EXPECT_EQ(run().xpos, 10);
  EXPECT_EQ(run().ypos, 20);
  EXPECT_EQ(run().width, 300);
  EXPECT_EQ(run().height, 400);
  EXPECT_EQ(run().flags, 5);
  EXPECT_EQ(host::dialogRuns().size(), 2u);
}

// ---- Builders and accessors outside a run ---------------------------------------------------------

class Plain : public GeDialog {};

TEST(DialogLayout, BuildsANestedTree) {
  Plain d;
  EXPECT_EQ(d.HostState(), nullptr);
  d.SetTitle("T");
  d.GroupBegin(5, BFH_FIT, 3, 2, "outer", 7);
  d.AddStaticText(-1, BFH_LEFT, 10, 11, "label", BORDER_NONE);
  d.GroupBegin(6, BFH_LEFT, 1, 0, "", 0);
  d.AddButton(8, BFH_RIGHT, 20, 21, "b");
  EXPECT_TRUE(d.GroupEnd());
  d.AddSeparatorH(30);
  EXPECT_TRUE(d.GroupEnd());
  // Both groups are closed by now, so there is nothing left to end.
  EXPECT_FALSE(d.GroupEnd());
  // Without any button flag no node is added, which is why the root ends up with two children and
  // not three.
  EXPECT_FALSE(d.AddDlgGroup(0));
  d.AddDlgGroup(DLG_OK);

  const host::DialogState& st = *d.HostState();
  EXPECT_EQ(st.title, "T");
  ASSERT_EQ(st.root.children.size(), 2u);
  const host::DialogNode& outer = st.root.children[0];
  EXPECT_EQ(outer.kind, GadgetKind::Group);
  EXPECT_EQ(outer.id, 5);
  EXPECT_EQ(outer.columns, 3);
  EXPECT_EQ(outer.rows, 2);
  EXPECT_EQ(outer.text, "outer");
  EXPECT_EQ(outer.groupFlags, 7);
  ASSERT_EQ(outer.children.size(), 3u);
  EXPECT_EQ(outer.children[0].kind, GadgetKind::StaticText);
  EXPECT_EQ(outer.children[0].width, 10);
  EXPECT_EQ(outer.children[0].height, 11);
  EXPECT_EQ(outer.children[1].children[0].text, "b");
  EXPECT_EQ(outer.children[2].kind, GadgetKind::Separator);
  // AddSeparatorH was given just a size, so the flag comes from the builder.
  EXPECT_EQ(outer.children[2].flags, BFH_FIT);
  EXPECT_EQ(st.root.children[1].kind, GadgetKind::DlgGroup);
  EXPECT_EQ(st.root.children[1].buttons, DLG_OK);
  EXPECT_EQ(st.layoutErrors.size(), 1u);
  // The search goes down into nested groups and returns the node in the tree itself, not a copy.
  EXPECT_EQ(st.root.find(8), &outer.children[1].children[0]);
}

TEST(DialogValues, SettersAndGettersCheckTheGadget) {
  Plain d;
  LONG v = 0;
  Bool b = false;
  EXPECT_FALSE(d.SetLong(1, 5));
  EXPECT_FALSE(d.GetLong(1, v));
  d.AddEditNumberArrows(1, BFH_LEFT);
  d.AddCheckbox(2, BFH_LEFT, 0, 0, "c");
  EXPECT_TRUE(d.SetLong(1, 5));
  EXPECT_TRUE(d.GetLong(1, v));
  EXPECT_EQ(v, 5);
  // Minimum 10 above maximum 0 is refused, whereas a value outside a valid range, as in the next
  // call, is accepted and clamped.
  EXPECT_FALSE(d.SetLong(1, 5, 10, 0));  // an empty range
  EXPECT_TRUE(d.SetLong(1, 500, 10, 100, 10));
  EXPECT_TRUE(d.GetLong(1, v));
  EXPECT_EQ(v, 100);
  // The accessors check the gadget's kind as well as its id, so a number field refuses a Bool and
  // a checkbox a LONG.
  EXPECT_FALSE(d.SetBool(1, true));
  EXPECT_FALSE(d.GetBool(1, b));
  EXPECT_TRUE(d.SetBool(2, true));
  EXPECT_TRUE(d.GetBool(2, b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(d.GetLong(2, v));
  Vector c;
  Real br;
  EXPECT_FALSE(d.GetColorField(2, c, br));
}

}  // namespace
