// The UV map tool's settings panel, shown by the host and acted on as the user does.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "host_dialog.h"
#include "host_panel.h"
#include "host_tool.h"
#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvw.h"

// What a float can hold after a few operations, or nearly exact at double precision.
const Real kTol = sizeof(Real) == 4 ? Real(2e-6) : Real(1e-12);
// The level's largest real, as the panel's unbounded fields have it.
#ifdef API_R12
const LReal kBound = 1.0e308;
#else
const LReal kBound = LReal(9.0e18f);
#endif

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::resetWorldContainer();
    host::RegisteredPlugin* p = host::findPlugin(ID_UVMAPTOOL);
    ASSERT_TRUE(p);
    tool = static_cast<UVMapTool*>(p->data);
  }
  void TearDown() override {
    panel.reset();
    host::deactivateTool();
    host::resetWorldContainer();
  }

  // A cube with a UVW tag, made active.
  PolygonObject* addCube(const char* name = "Cube") {
    PolygonObject* op = makeCube(name);
    uvw = makeUVWTag(op->GetPolygonCount());
    op->InsertTag(uvw);
    doc->InsertObject(op, nullptr, nullptr);
    doc->SetActiveObject(op);
    return op;
  }
  bool activate() { return host::activateTool(ID_UVMAPTOOL, doc).result; }
  // Shows the panel as the host does.
  void open() {
    std::string why;
    panel = host::showToolPanel(ID_UVMAPTOOL, why);
    ASSERT_TRUE(panel) << why;
  }
  // A cube, the tool active on it and its panel shown.
  void start() {
    target = addCube();
    ASSERT_TRUE(activate());
    open();
  }

  BaseContainer& settings() { return *host::toolSettings(ID_UVMAPTOOL); }
  const host::DialogNode& gadget(LONG id) const {
    const host::DialogNode* n = panel && panel->HostState() ? panel->HostState()->root.find(id) : nullptr;
    if (!n) throw std::runtime_error("no gadget " + std::to_string(id));
    return *n;
  }
  // What a number field shows: degrees, percent.
  LReal shown(LONG id) const { return gadget(id).number * host::shownScale(gadget(id).format); }
  bool enabled(LONG id) const { return gadget(id).enabled; }

  void act(const host::DialogAction& a) {
    const std::string why = host::actNow(*panel, a);
    EXPECT_EQ(why, "") << host::describe(a);
  }
  void type(LONG id, LReal value) { act(host::DialogAction::type(id, value)); }
  void pick(LONG id, LONG value) { act(host::DialogAction::choose(id, value)); }
  void tick(LONG id, bool on) { act(host::DialogAction::check(id, on)); }
  void press(LONG id) { act(host::DialogAction::press(id)); }

  size_t undoCount() const { return host::undoSteps(doc).size(); }
  // Whether the projection ran on the target since the last clearRecords.
  int recomputed() const { return host::countMessages(target, MSG_POINTS_CHANGED); }
  int redrawn() const {
    int n = 0;
    for (LONG flags : host::drawViewsCalls()) n += flags == 1282;
    return n;
  }

  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;
  UVMapTool* tool = nullptr;
  PolygonObject* target = nullptr;
  UVWTag* uvw = nullptr;
  // Last, so it closes before the plug-in ends.
  std::unique_ptr<SubDialog> panel;
};

inline Vector vec(const BaseContainer& bc, LONG id) { return bc.GetVector(id); }
