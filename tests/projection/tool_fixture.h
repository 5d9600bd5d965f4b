// The UV map tool running in-process, with small scenes to point it at.
#pragma once

#include <cmath>
#include <vector>

#include "host_tool.h"
#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvw.h"

// What a float can hold after a few operations, or nearly exact at double precision.
const Real kTol = sizeof(Real) == 4 ? Real(2e-5) : Real(1e-12);

inline UVMapTool* uvMapTool() {
  host::RegisteredPlugin* p = host::findPlugin(ID_UVMAPTOOL);
  return p ? static_cast<UVMapTool*>(p->data) : nullptr;
}

// A polygon object with a UVW tag of recognisable entries, inserted into doc and made active.
inline PolygonObject* addMapped(BaseDocument* doc, PolygonObject* op, UVWTag** tagOut = nullptr) {
  UVWTag* tag = makeUVWTag(op->GetPolygonCount());
  op->InsertTag(tag);
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  if (tagOut) *tagOut = tag;
  return op;
}

// A quad grid of cols x rows cells in the xz plane (y = 0), from (0, 0, 0) to (cols, 0, rows).
inline PolygonObject* makeGrid(const char* name, LONG cols, LONG rows) {
  std::vector<Vector> p;
  std::vector<CPolygon> q;
  for (LONG r = 0; r <= rows; ++r)
    for (LONG c = 0; c <= cols; ++c) p.push_back(Vector(Real(c), 0, Real(r)));
  for (LONG r = 0; r < rows; ++r)
    for (LONG c = 0; c < cols; ++c) {
      LONG a = r * (cols + 1) + c;
      q.push_back(CPolygon(a, a + cols + 1, a + cols + 2, a + 1));
    }
  return makePolygonObject(name, p, q);
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::resetWorldContainer();
    tool = uvMapTool();
    ASSERT_TRUE(tool);
  }
  void TearDown() override {
    host::deactivateTool();
    host::resetWorldContainer();
  }

  // Activates the tool as the host does; true when InitTool resolved a target.
  bool activate() { return host::activateTool(ID_UVMAPTOOL, doc).result; }
  BaseContainer& settings() { return *host::toolSettings(ID_UVMAPTOOL); }
  // A setting changed the way the panel does it: the value, the matrix, then the engine.
  void apply() {
    tool->updateCoord();
    tool->updateUVW(false);
  }

  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;
  UVMapTool* tool = nullptr;
};

inline void expectNear(const Vector& got, const Vector& want, Real tol = kTol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

inline bool sameEntry(const UVWStruct& x, const UVWStruct& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d;
}

// Whether entry i of a tag made by makeUVWTag still holds what makeUVWTag wrote there.
inline bool untouched(const UVWTag* tag, LONG i) {
  BaseTag* fresh = makeUVWTag(tag->GetDataCount());
  const bool same = sameEntry(uvwEntry(tag, i), uvwEntry(static_cast<UVWTag*>(fresh), i));
  BaseTag::Free(fresh);
  return same;
}

// The cell of a cubic face (0 +x' to 5 -z') in UV space, from the layout's split values A and B.
struct Cell {
  Real u0, u1, v0, v1;
};
inline Cell cubicCell(LONG layout, LONG face, Real A, Real B) {
  const Real h = Real(0.5), A2 = 2 * A, B2 = 2 * B;
  if (layout == 1) {
    const Real m0 = B2, m1 = 1 - B2;
    const Cell cells[6] = {{h, h + A2, m0, m1}, {0, A2, m0, m1},     {h, h + A2, 0, B2},
                           {h, h + A2, m1, 1},  {h + A2, 1, m0, m1}, {A2, h, m0, m1}};
    return cells[face];
  }
  if (layout == 2) {
    const Real c0 = A2, c1 = 1 - A2;
    const Cell cells[6] = {{c0, c1, B2, h}, {c0, c1, h + B2, 1}, {c0, c1, 0, B2},
                           {c0, c1, h, h + B2}, {c1, 1, B2, h}, {0, c0, B2, h}};
    return cells[face];
  }
  const Cell cells[6] = {{0, A2, B2, 1}, {0, A2, B2, 1}, {0, A2, 0, B2},
                         {0, A2, 0, B2}, {A2, 1, B2, 1}, {A2, 1, B2, 1}};
  return cells[face];
}

inline std::vector<Vector> corners(const UVWStruct& e, LONG n) {
  std::vector<Vector> c = {e.a, e.b, e.c, e.d};
  c.resize(size_t(n));
  return c;
}
