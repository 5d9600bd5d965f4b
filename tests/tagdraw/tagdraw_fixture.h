// A source object turned into a UVW object by the menu command, and a view its tag draws into.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../drawing/draw_fixture.h"
#include "plugin_fixture.h"
#include "uvw_object_scene.h"

// The default base colour of the distortion display.
const Vector kBase(Real(0.5), 0, Real(0.25));

// The colour base * factor, within what a float holds.
inline void expectColor(const LVector& got, const Vector& base, double factor, const char* what = "") {
  expectWorld(got, LVector(base) * factor, what);
}

class TagDraw : public ::testing::Test {
 protected:
  // Builds the source from points, polygons and one UVW entry per polygon, then its UVW object.
  // The distortion tests draw without the bounds.
  void build(const std::vector<Vector>& points, const std::vector<CPolygon>& polygons,
             const std::vector<UVWStruct>& uvws, bool bounds = false) {
    source = makePolygonObject("Source", points, polygons);
    UVWTag* uvw = UVWTag::Alloc(LONG(uvws.size()));
    for (size_t i = 0; i < uvws.size(); ++i) setUVWEntry(uvw, LONG(i), uvws[i]);
    source->InsertTag(uvw);
    made = makeUVWObject(doc, source);
    ASSERT_TRUE(made.tag);
    bc = made.bc;
    if (!bounds) bc->SetLong(UVWOBJ_BOUNDS_MODE, 0);
  }
  // A 2 by 2 square in the XY plane (normal +Z) whose UVs form the rectangle of width w, height h.
  void buildSquare(Real w, Real h, bool bounds = false) {
    build({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}},
          {UVWStruct(Vector(0, 0, 0), Vector(w, 0, 0), Vector(w, h, 0), Vector(0, h, 0))}, bounds);
  }
  void distortion(LONG mode) { bc->SetLong(UVWOBJ_DISTORTION_MODE, mode); }

  host::DrawPassResult pass() { return host::drawPass(doc, view); }
  std::vector<host::DrawCall> calls(host::DrawOp op) const { return callsOf(view, op); }
  // The kinds of the calls in order, without the drawing matrix (level 12 only).
  std::vector<host::DrawOp> kinds() const {
    std::vector<host::DrawOp> out;
    for (const host::DrawCall& c : view.log())
      if (c.op != host::DrawOp::Matrix) out.push_back(c.op);
    return out;
  }

  InProcessPlugin plugin;
  ActiveDocument active;
  BaseDocument* doc = active.doc;
  FlatView view;
  PolygonObject* source = nullptr;
  MadeUVWObject made;
  BaseContainer* bc = nullptr;
};
