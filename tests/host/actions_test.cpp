// Plug-in tags, the host's user actions, the records, and the plug-in classes' base behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "scene_builders.h"

namespace {

// Registers small probe plug-ins and checks what the host does with them: how their tags are
// allocated, cloned, undone and freed, how messages, button presses, evaluation and commands reach
// them, and what the records hold afterwards. The probes note what happens to them in one global
// log, which the tests compare with expected counts and sequences. The fixture registers the
// plug-ins, resets log and records and allocates a document before a test, then takes all that
// down again. The tests at the end need no registration and pin the defaults of bare plug-in
// classes, dialogs and bitmaps.
enum {
  ID_PROBE_TAG = 1900001,   // an expression tag that records what the host does with it
  ID_PLAIN_TAG = 1900002,   // a plug-in tag that is no expression
  ID_NO_DATA_TAG = 1900003, // its allocator yields null
  ID_REFUSING_TAG = 1900004,// its Init fails
  ID_PROBE_COMMAND = 1900010,
  PROBE_VALUE = 1000,
  PROBE_BUTTON = 2010,
  PROBE_DISABLED = 2011
};

// Global because the host creates the tag instances itself through a plain function pointer, which
// leaves a test no way to hand them a log. ProbeTag and RefusingTag both count into frees, but
// destroyed is raised by ProbeTag alone.
struct ProbeLog {
  int inits = 0, frees = 0, destroyed = 0;
  std::vector<std::string> executed;  // object names, in call order
  std::vector<LONG> messages;
  std::vector<LONG> buttons;
  BaseDocument* undoDoc = nullptr;  // when set, a button adds two loose undo entries here
};
ProbeLog probeLog;

// Registered under two IDs, as an expression and as a plain tag, so that the registration flags
// are what decides whether evaluation runs it.
class ProbeTag : public TagData {
 public:
  // The nothrow form reports failed memory as a null return, not as an exception thrown through
  // the host.
  static NodeData* Alloc() { return new (std::nothrow) ProbeTag; }
  ~ProbeTag() override { ++probeLog.destroyed; }
  Bool Init(GeListNode* node) override {
    ++probeLog.inits;
    // The starting value 1 lets later tests tell a fresh instance (1) from copied (42) or changed
    // (7) settings.
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetLong(PROBE_VALUE, 1);
    // A false Init makes the allocation fail, as RefusingTag shows, so a tag that was not attached
    // to its node before Init would never come out of Alloc.
    return Get() == node;
  }
  void Free(GeListNode*) override { ++probeLog.frees; }
  Bool Message(GeListNode* node, LONG type, void* data) override {
    // Logged before the type is looked at, so button messages appear here as well as in buttons.
    probeLog.messages.push_back(type);
    if (type == MSG_DESCRIPTION_COMMAND) {
      // The data pointer is cast after the type check because its meaning depends on the message
      // type.
      LONG id = static_cast<DescriptionCommand*>(data)->id[0].id;
      probeLog.buttons.push_back(id);
      // The entries are added without StartUndo and EndUndo, so grouping them into one step is
      // left to the host. The tag must sit on an object here, since that object becomes the first
      // entry.
      if (probeLog.undoDoc) {
        BaseObject* op = static_cast<BaseTag*>(node)->GetObject();
        probeLog.undoDoc->AddUndo(UNDOTYPE_CHANGE, op);
        probeLog.undoDoc->AddUndo(UNDOTYPE_CHANGE, node);
      }
      // Lets a test see the plug-in's own answer come back through pressButton: true for 2010,
      // false for 9999.
      return id == PROBE_BUTTON;
    }
    return true;
  }
  Bool GetDEnabling(GeListNode*, const DescID& id, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*) override {
    return id[0].id != PROBE_DISABLED;
  }
  LONG Execute(TagNode*, BaseDocument*, BaseObject* op, BaseThread*, LONG, EXECUTIONFLAGS) override {
    // Keeps the name and not the pointer, so the log stays readable after the objects are freed.
    probeLog.executed.push_back(op->GetName().str());
    return EXECUTIONRESULT_OK;
  }
};

// Its Free still counts, which shows that the host calls Free on an instance whose Init has
// failed.
class RefusingTag : public TagData {
 public:
  static NodeData* Alloc() { return new (std::nothrow) RefusingTag; }
  Bool Init(GeListNode*) override { return false; }
  void Free(GeListNode*) override { ++probeLog.frees; }
};

NodeData* noData() { return nullptr; }

// One instance serves all runs of the command, so enabled and executions carry over from one run
// to the next within a test.
struct ProbeCommand : CommandData {
  bool enabled = true;
  int executions = 0;
  LONG GetState(BaseDocument*) override { return enabled ? CMD_ENABLED : 0; }
  Bool Execute(BaseDocument* doc) override {
    ++executions;
    // The document must already hold an object, because op is used without a null check.
    BaseObject* op = doc->GetFirstObject();
    // One entry before the rename and one after it: a single undo brings the old name back if the
    // host joins both into one step.
    doc->AddUndo(UNDOTYPE_CHANGE, op);
    op->SetName("Executed");
    doc->AddUndo(UNDOTYPE_CHANGE, op);
    return true;
  }
};

#ifdef API_R12
// The icon parameter is a bitmap pointer at this API level and a string otherwise; the same
// function name in both branches lets registerProbes stay free of conditionals.
BaseBitmap* noIcon() { return nullptr; }
#else
String noIcon() { return String(); }
#endif

// The test plug-ins, registered for each test and unregistered after it.
void registerProbes() {
  // A failing ASSERT leaves just this helper, so SetUp runs on to its end; googletest then skips
  // the test body but still calls TearDown.
  ASSERT_TRUE(RegisterTagPlugin(ID_PROBE_TAG, "Probe", TAG_EXPRESSION | TAG_VISIBLE, ProbeTag::Alloc, "Tprobe",
                                noIcon(), 0));
  ASSERT_TRUE(RegisterTagPlugin(ID_PLAIN_TAG, "Plain", TAG_VISIBLE, ProbeTag::Alloc, "Tplain", noIcon(), 0));
  ASSERT_TRUE(RegisterTagPlugin(ID_NO_DATA_TAG, "None", TAG_VISIBLE, noData, "Tnone", noIcon(), 0));
  ASSERT_TRUE(
      RegisterTagPlugin(ID_REFUSING_TAG, "Refusing", TAG_VISIBLE, RefusingTag::Alloc, "Trefusing", noIcon(), 0));
  // A command is registered as a ready object, unlike a tag, which is registered with an allocator
  // that makes one instance per node.
  ASSERT_TRUE(RegisterCommandPlugin(ID_PROBE_COMMAND, "Probe command", 0, noIcon(), "help", new (std::nothrow) ProbeCommand));
}

// Valid after registerProbes has run: the lookup is dereferenced unchecked, and the cast relies on
// this ID having been registered with a ProbeCommand.
ProbeCommand* probeCommand() { return static_cast<ProbeCommand*>(host::findPlugin(ID_PROBE_COMMAND)->data); }

class PluginScene : public ::testing::Test {
 protected:
  void SetUp() override {
    registerProbes();
    // A new log also drops undoDoc, which would otherwise still point at the freed document of an
    // earlier test.
    probeLog = ProbeLog();
    host::clearRecords();
    doc = BaseDocument::Alloc();
  }
  void TearDown() override {
    // The document goes first, while the plug-ins behind its tags are still registered. Clearing
    // the active document keeps a pointer to the freed one from reaching the next test.
    BaseDocument::Free(doc);
    host::setActiveDocument(nullptr);
    host::unregisterAll();
  }
  BaseDocument* doc = nullptr;
};

// ---- Plug-in tags -------------------------------------------------------------------------

TEST_F(PluginScene, PluginTagAllocationInitAndFree) {
  BaseTag* tag = BaseTag::Alloc(ID_PROBE_TAG);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(probeLog.inits, 1);  // Init saw its node already attached
  EXPECT_EQ(tag->GetType(), ID_PROBE_TAG);
  EXPECT_EQ(tag->GetName(), String("Probe"));
  EXPECT_EQ(tag->GetInfo(), TAG_EXPRESSION | TAG_VISIBLE);
  EXPECT_TRUE(tag->IsInstanceOf(ID_PROBE_TAG));
  EXPECT_TRUE(tag->IsInstanceOf(Tbase));
  EXPECT_FALSE(tag->IsInstanceOf(Tuvw));
  ASSERT_NE(tag->GetNodeData(), nullptr);
  // Node and instance must point at each other.
  EXPECT_EQ(tag->GetNodeData()->Get(), tag);
  EXPECT_EQ(tag->GetDataInstance()->GetLong(PROBE_VALUE), 1);
  BaseTag::Free(tag);
  // The Free hook and the destructor are counted apart, so a host that deletes without calling
  // Free, or calls Free without deleting, fails here.
  EXPECT_EQ(probeLog.frees, 1);
  EXPECT_EQ(probeLog.destroyed, 1);
}

TEST_F(PluginScene, PluginTagAllocationFailures) {
  EXPECT_EQ(BaseTag::Alloc(ID_NO_DATA_TAG), nullptr);
  EXPECT_EQ(BaseTag::Alloc(ID_REFUSING_TAG), nullptr);
  EXPECT_EQ(probeLog.frees, 1);  // the refused instance was released
  EXPECT_EQ(BaseTag::Alloc(ID_PROBE_COMMAND), nullptr);  // a command is no tag
  // The first argument is how many allocations to let through, the second how many to fail after
  // them: (0, 1) fails the node itself.
  host::failAllocations(0, 1);
  EXPECT_EQ(BaseTag::Alloc(ID_PROBE_TAG), nullptr);
  host::failAllocations(1, 1);  // the node is made, the plug-in instance is not
  EXPECT_EQ(BaseTag::Alloc(ID_PROBE_TAG), nullptr);
  // Switches the failures off again so that later allocations succeed.
  host::failAllocations(0, 0);
  // None of the failed attempts got as far as ProbeTag's Init; RefusingTag's Init is not counted.
  EXPECT_EQ(probeLog.inits, 0);
}

TEST_F(PluginScene, PluginTagCloneGetsFreshInstanceAndCopiedSettings) {
  PolygonObject* op = makeCube();
  BaseTag* tag = op->MakeTag(ID_PROBE_TAG);
  tag->GetDataInstance()->SetLong(PROBE_VALUE, 42);
  tag->SetName("Mine");
  BaseTag* clone = tag->GetClone(COPYFLAGS_NO_HIERARCHY | COPYFLAGS_NO_ANIMATION);
  ASSERT_NE(clone, nullptr);
  // One Init for the original and one for the clone: the clone is set up like a new tag before the
  // settings are copied over its default of 1.
  EXPECT_EQ(probeLog.inits, 2);
  EXPECT_NE(clone->GetNodeData(), tag->GetNodeData());
  EXPECT_EQ(clone->GetNodeData()->Get(), clone);
  EXPECT_EQ(clone->GetDataInstance()->GetLong(PROBE_VALUE), 42);  // copied after Init
  EXPECT_EQ(clone->GetName(), String("Mine"));
  BaseTag::Free(clone);

  // Cloning the object clones its tag as well, which makes the third instance. The three frees at
  // the end match the tag clone, the tag on the object clone and the original.
  BaseObject* objectClone = op->GetClone();
  ASSERT_NE(objectClone, nullptr);
  EXPECT_EQ(probeLog.inits, 3);
  EXPECT_EQ(objectClone->GetTag(ID_PROBE_TAG)->GetDataInstance()->GetLong(PROBE_VALUE), 42);
  BaseObject::Free(objectClone);
  BaseObject* base = op;
  BaseObject::Free(base);  // its tags go with it, through the plug-in's Free
  EXPECT_EQ(probeLog.frees, 3);
  EXPECT_EQ(probeLog.destroyed, 3);
}

TEST_F(PluginScene, PluginTagUndoRestoresSettingsKeepsInstance) {
  PolygonObject* op = makeCube();
  doc->InsertObject(op, nullptr, nullptr);
  BaseTag* tag = op->MakeTag(ID_PROBE_TAG);
  NodeData* instance = tag->GetNodeData();
  // The entry has to be added before the change, since it captures the value 1 that DoUndo brings
  // back.
  doc->AddUndo(UNDOTYPE_CHANGE, tag);
  tag->GetDataInstance()->SetLong(PROBE_VALUE, 7);
  ASSERT_TRUE(doc->DoUndo());
  EXPECT_EQ(tag->GetDataInstance()->GetLong(PROBE_VALUE), 1);
  EXPECT_EQ(tag->GetNodeData(), instance);
  // Still one Init, so neither recording nor undoing the change set up a second plug-in instance.
  EXPECT_EQ(probeLog.inits, 1);
}

// ---- Messages and records -----------------------------------------------------------------

TEST_F(PluginScene, MessagesAreRecordedAndReachThePlugin) {
  PolygonObject* op = makeCube("Cube");
  BaseTag* tag = op->MakeTag(ID_PROBE_TAG);
  EXPECT_TRUE(op->Message(MSG_POINTS_CHANGED));
  EXPECT_TRUE(op->Message(MSG_UPDATE));
  EXPECT_TRUE(tag->Message(MSG_UPDATE));
  EXPECT_TRUE(op->Message(MSG_UPDATE));
  // Four sends give four records in call order, so index 2 is the tag's; making the tag added
  // none. A record holds the node's serial and name.
  ASSERT_EQ(host::messages().size(), 4u);
  EXPECT_EQ(host::messages()[0].node, op->GetSerial());
  EXPECT_EQ(host::messages()[0].name, "Cube");
  EXPECT_EQ(host::messages()[0].type, MSG_POINTS_CHANGED);
  EXPECT_EQ(host::messages()[2].name, "Probe");
  EXPECT_EQ(host::countMessages(op, MSG_UPDATE), 2);
  EXPECT_EQ(host::countMessages(op, MSG_POINTS_CHANGED), 1);
  EXPECT_EQ(host::countMessages(tag, MSG_UPDATE), 1);
  EXPECT_EQ(host::countMessages(tag, MSG_POINTS_CHANGED), 0);
  EXPECT_EQ(host::countMessages(nullptr, MSG_UPDATE), 0);
  // The object's three messages are not passed on to its tag; the plug-in sees just the one sent
  // to the tag.
  EXPECT_EQ(probeLog.messages, (std::vector<LONG>{MSG_UPDATE}));
  BaseObject* base = op;
  BaseObject::Free(base);
}

TEST_F(PluginScene, ConsoleRedrawsAndClearing) {
  GePrint("first");
  GePrint(String("second"));
  EXPECT_TRUE(DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD));
  EXPECT_TRUE(DrawViews(0));
  doc->StartUndo();
  doc->EndUndo();
  EXPECT_EQ(host::consoleLines(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(host::drawViewsCalls(), (std::vector<LONG>{DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD, 0}));
  // A start and end pair counts as one bracket even with no entries between them.
  EXPECT_EQ(host::undoBracketCount(), 1);
  BaseObject* op = BaseObject::Alloc(Onull);
  // Gives the message record something to lose, so that its being empty after clearRecords proves
  // something.
  op->Message(MSG_UPDATE);
  host::clearRecords();
  EXPECT_TRUE(host::consoleLines().empty());
  EXPECT_TRUE(host::drawViewsCalls().empty());
  EXPECT_TRUE(host::messages().empty());
  EXPECT_EQ(host::undoBracketCount(), 0);
  BaseObject::Free(op);
}

TEST_F(PluginScene, EchoedConsoleGoesToStdout) {
  testing::internal::CaptureStdout();
  host::echoConsole(true);
  GePrint("shown");
  // Echoing is host-wide state, so it is switched off before the test ends.
  host::echoConsole(false);
  GePrint("hidden");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
  // Echoing affects stdout alone; the hidden line is recorded too.
  EXPECT_EQ(host::consoleLines().size(), 2u);
}

// ---- Actions ------------------------------------------------------------------------------

TEST_F(PluginScene, ActiveDocumentIsWhatTheHostSet) {
  host::setActiveDocument(nullptr);
  EXPECT_EQ(GetActiveDocument(), nullptr);
  host::setActiveDocument(doc);
  EXPECT_EQ(GetActiveDocument(), doc);
}

TEST_F(PluginScene, EvaluateRunsExpressionTagsInTreeOrder) {
  BaseObject* a = BaseObject::Alloc(Onull);
  a->SetName("A");
  BaseObject* a1 = BaseObject::Alloc(Onull);
  a1->SetName("A1");
  BaseObject* b = BaseObject::Alloc(Onull);
  b->SetName("B");
  // With neither parent nor predecessor an object goes to the front, so inserting B and then A
  // gives the order A, B.
  doc->InsertObject(b, nullptr, nullptr);
  doc->InsertObject(a, nullptr, nullptr);
  doc->InsertObject(a1, a, nullptr);
  b->MakeTag(ID_PROBE_TAG);
  a1->MakeTag(ID_PROBE_TAG);
  a->MakeTag(ID_PLAIN_TAG);  // no expression: not run
  a->MakeTag(Tuvw);
  BaseTag* second = a->MakeTag(ID_PROBE_TAG);
  a->MakeTag(ID_PROBE_TAG, second);
  host::evaluate(doc);
  // Depth first: A with its two expression tags, then its child A1, then the sibling B. A's plain
  // and UVW tags add nothing.
  EXPECT_EQ(probeLog.executed, (std::vector<std::string>{"A", "A", "A1", "B"}));
  // A null document is ignored, and the count stays at 4.
  host::evaluate(nullptr);
  EXPECT_EQ(probeLog.executed.size(), 4u);
}

TEST_F(PluginScene, PressButtonSendsDescriptionCommandAsOneAction) {
  PolygonObject* op = makeCube("Cube");
  doc->InsertObject(op, nullptr, nullptr);
  BaseTag* tag = op->MakeTag(ID_PROBE_TAG);
  // From here on each button message adds two undo entries, even for the unknown ID 9999, because
  // the probe adds them before it judges the ID.
  probeLog.undoDoc = doc;
  EXPECT_TRUE(host::pressButton(tag, PROBE_BUTTON));
  EXPECT_FALSE(host::pressButton(tag, 9999));
  EXPECT_EQ(probeLog.buttons, (std::vector<LONG>{PROBE_BUTTON, 9999}));
  EXPECT_EQ(host::countMessages(tag, MSG_DESCRIPTION_COMMAND), 2);
  // Each press: its two loose entries make one step.
  std::vector<host::UndoStepRecord> steps = host::undoSteps(doc);
  // Two presses make two steps of two entries, the object and the tag. They are not marked as
  // brackets because no StartUndo was called.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].entries.size(), 2u);
  EXPECT_FALSE(steps[0].bracket);
  EXPECT_FALSE(host::pressButton(nullptr, PROBE_BUTTON));
  // A node without plug-in answers true.
  EXPECT_TRUE(host::pressButton(op, PROBE_BUTTON));
}

TEST_F(PluginScene, ParameterEnabling) {
  BaseTag* tag = BaseTag::Alloc(ID_PROBE_TAG);
  BaseTag* uvw = BaseTag::Alloc(Tuvw);
  EXPECT_TRUE(host::isParameterEnabled(tag, PROBE_VALUE));
  EXPECT_FALSE(host::isParameterEnabled(tag, PROBE_DISABLED));
  // The same ID is enabled on a UVW tag, which has no plug-in here to disable it.
  EXPECT_TRUE(host::isParameterEnabled(uvw, PROBE_DISABLED));
  BaseTag::Free(tag);
  BaseTag::Free(uvw);
}

TEST_F(PluginScene, RunCommand) {
  BaseObject* op = BaseObject::Alloc(Onull);
  op->SetName("Before");
  doc->InsertObject(op, nullptr, nullptr);
  // The rows share one document and run in order, so steps is the total after each row: 0 until
  // the enabled command adds its one. The four flags are found, enabled, executed and result.
  const struct {
    const char* what;
    LONG id;
    bool enabled;
    host::CommandResult expected;
    size_t steps;
  } cases[] = {
      {"unknown", 4242, true, {false, false, false, false}, 0},
      {"a tag is no command", ID_PROBE_TAG, true, {false, false, false, false}, 0},
      {"disabled", ID_PROBE_COMMAND, false, {true, false, false, false}, 0},
      {"enabled", ID_PROBE_COMMAND, true, {true, true, true, true}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    probeCommand()->enabled = c.enabled;
    // The counter is compared as a difference because the same command object serves all the rows.
    int before = probeCommand()->executions;
    host::CommandResult r = host::runCommand(c.id, doc);
    EXPECT_EQ(r.found, c.expected.found);
    EXPECT_EQ(r.enabled, c.expected.enabled);
    EXPECT_EQ(r.executed, c.expected.executed);
    EXPECT_EQ(r.result, c.expected.result);
    EXPECT_EQ(probeCommand()->executions - before, c.expected.executed ? 1 : 0);
    EXPECT_EQ(host::undoSteps(doc).size(), c.steps);
  }
  EXPECT_EQ(op->GetName(), String("Executed"));
  ASSERT_TRUE(doc->DoUndo());  // the command's two entries are one step
  EXPECT_EQ(op->GetName(), String("Before"));
  // Nothing is left to undo, so the refused runs added no steps of their own.
  EXPECT_FALSE(doc->DoUndo());
}

// ---- Base behaviour -----------------------------------------------------------------------

struct BareTag : TagData {};
struct BareCommand : CommandData {};
struct BareTool : ToolData {};

// The base methods are called directly with null nodes and documents, so the defaults must answer
// without touching those arguments.
TEST(PluginBase, Defaults) {
  BareTag tag;
  BareCommand cmd;
  BareTool tool;
  BaseContainer bc;
  EXPECT_TRUE(tag.Init(nullptr));
  EXPECT_TRUE(tag.Message(nullptr, MSG_UPDATE, nullptr));
  EXPECT_TRUE(tag.GetDEnabling(nullptr, DescID(1), GeData(), DESCFLAGS_ENABLE(0), nullptr));
  EXPECT_FALSE(tag.IsInstanceOf(nullptr, Tbase));
  EXPECT_EQ(tag.Execute(nullptr, nullptr, nullptr, nullptr, 0, EXECUTIONFLAGS(0)), EXECUTIONRESULT_OK);
  EXPECT_TRUE(tag.Draw(nullptr, nullptr, nullptr, nullptr));
  // A command that overrides nothing reports itself enabled, yet its Execute fails.
  EXPECT_FALSE(cmd.Execute(nullptr));
  EXPECT_EQ(cmd.GetState(nullptr), CMD_ENABLED);
  EXPECT_EQ(cmd.GetScriptName(), String());
  EXPECT_EQ(tool.GetState(nullptr), CMD_ENABLED);
  EXPECT_EQ(tool.Draw(nullptr, bc, nullptr, nullptr, nullptr, TOOLDRAWFLAGS(0)), TOOLDRAW_AXIS);
  EXPECT_TRUE(tool.GetCursorInfo(nullptr, bc, nullptr, 0, 0, bc));
  EXPECT_FALSE(tool.MouseInput(nullptr, bc, nullptr, nullptr, bc));
  EXPECT_EQ(tool.AllocSubDialog(&bc), nullptr);
}

struct CountingDialog : GeModalDialog {
  int layouts = 0, inits = 0;
  Bool CreateLayout() override {
    ++layouts;
    return true;
  }
  Bool InitValues() override {
    ++inits;
    return true;
  }
};

TEST(PluginBase, DialogDefaultsAndModalOpen) {
  CountingDialog dlg;
  EXPECT_EQ(dlg.HostState(), nullptr);
  // Open answers false here although both callbacks returned true, so its result does not tell
  // whether the layout was built; the counters do.
  EXPECT_FALSE(dlg.Open());
  EXPECT_EQ(dlg.layouts, 1);
  EXPECT_EQ(dlg.inits, 1);
  GeDialog& base = dlg;
  BaseContainer msg, result;
  EXPECT_TRUE(base.Command(1, msg));
  EXPECT_TRUE(base.CoreMessage(1, msg));
  EXPECT_FALSE(base.AskClose());
  EXPECT_EQ(base.Message(msg, result), 0);
}

TEST(PluginBase, BitmapInit) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_NE(bmp, nullptr);
  // A width of zero and a negative height are both refused.
  EXPECT_FALSE(bmp->Init(0, 4, 32));
  EXPECT_FALSE(bmp->Init(4, -1, 32));
  ASSERT_TRUE(bmp->Init(3, 2, 32));
  EXPECT_EQ(bmp->GetBw(), 3);
  EXPECT_EQ(bmp->GetBh(), 2);
  EXPECT_EQ(bmp->GetBt(), 32);
  // 3 by 2 pixels at 32 bits are 3 * 2 * 4 = 24 bytes, with no padding between rows.
  ASSERT_EQ(bmp->Pixels().size(), 24u);
  for (unsigned char c : bmp->Pixels()) EXPECT_EQ(c, 0);
  BaseBitmap::Free(bmp);
  // Free takes the pointer by reference and nulls it.
  EXPECT_EQ(bmp, nullptr);
}

}  // namespace
