// The UV map tool in the host's editor view: a box to work on, a camera that shows all nine
// handles apart, and the mouse as the host drives it.
#pragma once

#include <cmath>
#include <vector>

#include "host_input.h"
#include "host_tool.h"
#include "host_view.h"
#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvmap_input.h"
#include "uvw.h"

// What a float can hold after a few operations, or nearly exact at double precision.
const Real kTol = sizeof(Real) == 4 ? Real(2e-5) : Real(1e-12);

// A box of 6 quads with the given centre and half size.
inline PolygonObject* makeBox(const char* name, const Vector& centre, Real half) {
  PolygonObject* op = makeCube(name);
  Vector* p = op->GetPointW();
  for (LONG i = 0; i < op->GetPointCount(); ++i) p[i] = centre + p[i] * half;
  return op;
}

// An orthographic camera 500 units from the origin, zoom 3, tilted so that world (x, y, z) is view
// pixel (400 + 3x, 300 - 2.4y + 1.8z): the handles of a gizmo of size 103 at the origin lie at
// least 16 pixels apart.
inline host::Camera tiltedCamera() {
  host::Camera c;
  c.perspective = false;
  c.zoom = 3;
  c.frame = LMatrix(LVector(0, -300, -400), LVector(1, 0, 0), LVector(0, 0.8, -0.6), LVector(0, 0.6, 0.8));
  return c;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::resetWorldContainer();
    host::RegisteredPlugin* p = host::findPlugin(ID_UVMAPTOOL);
    ASSERT_TRUE(p);
    tool = static_cast<UVMapTool*>(p->data);
    view.camera = tiltedCamera();
    view.width = 800;
    view.height = 600;
  }
  void TearDown() override {
    host::deactivateTool();
    host::resetWorldContainer();
    view.camera = host::Camera();
  }

  // A box of half size 60 (gizmo size 103: handles at 109, 100 and 91) with a UVW tag, made
  // active, and the tool activated on it.
  void start(Bool realtime = false, const Vector& centre = Vector(0, 0, 0)) {
    box = makeBox("Box", centre, 60);
    tag = makeUVWTag(box->GetPolygonCount());
    box->InsertTag(tag);
    doc->InsertObject(box, nullptr, nullptr);
    doc->SetActiveObject(box);
    ASSERT_TRUE(host::activateTool(ID_UVMAPTOOL, doc).result);
    settings().SetBool(UVMAPTOOL_REALTIME, realtime);
    // The gizmo's frame as the tool's drawing leaves it: the projection frame with unit axes.
    tool->axisMatrix = tool->objMatrix;
  }
  BaseContainer& settings() { return *host::toolSettings(ID_UVMAPTOOL); }

  // The view pixel of handle `id` (axis + 3 x kind) of the gizmo at the tool's axisMatrix.
  Vector handlePixel(LONG id) {
    const toolinput::HandleDistances t = toolinput::handleDistances(tool->size);
    const Real along[3] = {t.move, t.scale, t.rotate};
    const Matrix& m = tool->axisMatrix;
    const Vector axes[3] = {m.v1, m.v2, m.v3};
    const LVector s = view.project(LVector(m.off + axes[id % 3] * along[id / 3]));
    return Vector(Real(std::lround(s.x)), Real(std::lround(s.y)), 0);
  }
  // A press of channel 1 at a handle, dragged by the steps.
  host::PressAnswer dragHandle(LONG id, std::vector<host::DragStep> steps, bool escape = false) {
    const Vector at = handlePixel(id);
    return host::pressMouse(doc, at.x, at.y, 1, std::move(steps), escape);
  }
  bool tagHolds(const std::vector<UVWStruct>& entries) const {
    for (LONG i = 0; i < tag->GetDataCount(); ++i) {
      const UVWStruct e = uvwEntry(tag, i), w = entries[size_t(i)];
      if (!(e.a == w.a && e.b == w.b && e.c == w.c && e.d == w.d)) return false;
    }
    return true;
  }
  std::vector<UVWStruct> entries() const {
    std::vector<UVWStruct> out;
    for (LONG i = 0; i < tag->GetDataCount(); ++i) out.push_back(uvwEntry(tag, i));
    return out;
  }

  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;
  UVMapTool* tool = nullptr;
  host::View& view = host::activeView();
  PolygonObject* box = nullptr;
  UVWTag* tag = nullptr;
};

inline void expectNear(const Vector& got, const Vector& want, Real tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}
