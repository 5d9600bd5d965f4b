// Scenes of the layout tests: a source object with a UVW tag and its UVW object built by the
// menu command, and plain meshes for the layout maths.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvwlayout.h"

// The level's tolerance for a computed coordinate.
#ifdef API_R12
constexpr double kEps = 1e-9;
#else
constexpr double kEps = 2e-5;
#endif

inline std::vector<Vector> pointsOf(const PointObject* op) {
  return std::vector<Vector>(op->GetPointR(), op->GetPointR() + op->GetPointCount());
}

inline bool near(const Vector& a, const Vector& b, double eps = kEps) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

inline bool nearAll(const std::vector<Vector>& a, const std::vector<Vector>& b, double eps = kEps) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!near(a[i], b[i], eps)) return false;
  return true;
}

// The bounding box of a polygon's corners (as many as the polygon has).
struct Box {
  Vector lo, hi;
};
inline Box polygonBox(const Vector* points, const CPolygon& p) {
  Box b{points[p.a], points[p.a]};
  for (LONG k = 1; k < cornerCount(p); ++k) {
    const Vector& v = points[cornerPoint(p, k)];
    for (int c = 0; c < 3; ++c) {
      b.lo[c] = std::min(b.lo[c], v[c]);
      b.hi[c] = std::max(b.hi[c], v[c]);
    }
  }
  return b;
}
inline ::testing::AssertionResult boxIs(const Box& b, Real u0, Real u1, Real v0, Real v1) {
  if (near(b.lo, Vector(u0, v0, b.lo.z)) && near(b.hi, Vector(u1, v1, b.hi.z))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "box u " << b.lo.x << ".." << b.hi.x << " v " << b.lo.y << ".." << b.hi.y
                                       << ", expected u " << u0 << ".." << u1 << " v " << v0 << ".." << v1;
}

inline std::vector<CPolygon> gridQuads(LONG side) {
  std::vector<CPolygon> q;
  for (LONG j = 0; j < side; ++j)
    for (LONG i = 0; i < side; ++i) {
      const LONG a = j * (side + 1) + i;
      q.push_back(CPolygon(a, a + 1, a + side + 2, a + side + 1));
    }
  return q;
}
// A side by side grid of unit quads in the XY plane, from (0, 0, 0) to (side, side, 0).
inline PolygonObject* makeGrid(LONG side, const char* name = "Grid") {
  std::vector<Vector> p;
  for (LONG j = 0; j <= side; ++j)
    for (LONG i = 0; i <= side; ++i) p.push_back(Vector(Real(i), Real(j), 0));
  return makePolygonObject(name, p, gridQuads(side));
}

// The UVW entry that spans the whole UV square: corners a to d at (0,0), (1,0), (1,1), (0,1).
inline UVWStruct wholeSquare(Real w = 0) {
  return UVWStruct(Vector(0, 0, w), Vector(1, 0, w), Vector(1, 1, w), Vector(0, 1, w));
}

// A source object (owned by the document) with a UVW tag of the given entries and its UVW
// object built by the menu command; the records are cleared afterwards.
struct LayoutScene {
  LayoutScene(BaseDocument* d, PolygonObject* src, const std::vector<UVWStruct>& entries) : doc(d), source(src) {
    UVWTag* sourceTag = UVWTag::Alloc(source->GetPolygonCount());
    for (size_t i = 0; i < entries.size() && LONG(i) < source->GetPolygonCount(); ++i)
      setUVWEntry(sourceTag, LONG(i), entries[i]);
    source->InsertTag(sourceTag);
    doc->InsertObject(source, nullptr, nullptr);
    doc->SetActiveObject(source);
    EXPECT_TRUE(host::runCommand(ID_UVWOBJMENU, doc).result);
    uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
    tag = uvw->GetTag(ID_UVWOBJTAG);
    bc = tag->GetDataInstance();
    host::clearRecords();
  }
  // Adds a polygon selection tag of the indices as the UVW object's last tag.
  SelectionTag* addSelectionTag(const std::vector<LONG>& polygons) {
    SelectionTag* t = SelectionTag::Alloc(Tpolygonselection);
    for (LONG i : polygons) t->GetBaseSelect()->Select(i);
    BaseTag* last = uvw->GetFirstTag();
    while (last->GetNext()) last = last->GetNext();
    uvw->InsertTag(t, last);
    return t;
  }
  void selectPolygons(const std::vector<LONG>& polygons) {
    uvw->GetPolygonS()->DeselectAll();
    for (LONG i : polygons) uvw->GetPolygonS()->Select(i);
  }
  Box box(LONG polygon) const { return polygonBox(uvw->GetPointR(), uvw->GetPolygonR()[polygon]); }
  size_t undoSteps() const { return host::undoSteps(doc).size(); }
  int pointMessages() const { return host::countMessages(uvw, MSG_POINTS_CHANGED); }

  BaseDocument* doc;
  PolygonObject* source;
  PolygonObject* uvw = nullptr;
  BaseTag* tag = nullptr;
  BaseContainer* bc = nullptr;
};

// A source of side x side unit quads whose UVs each span the whole square.
struct GridScene : LayoutScene {
  GridScene(BaseDocument* d, LONG side = 2)
      : LayoutScene(d, makeGrid(side), std::vector<UVWStruct>(size_t(side * side), wholeSquare())) {}
};

class LayoutTest : public ::testing::Test {
 protected:
  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;
};
