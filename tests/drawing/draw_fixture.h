// Views and scenes for the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host_view.h"
#include "localdraw.h"
#include "scene_builders.h"
#include "uvw.h"

// What a float holds of a few hundred units after a few operations, or nearly exact at level 12.
const double kWorldTol = sizeof(Real) == 4 ? 1e-4 : 1e-9;

// A view whose orthographic camera looks along +Z at zoom 1: world (x, y) lands on view pixel
// (400 + x, 300 - y).
struct FlatView : host::View {
  FlatView() {
    camera.perspective = false;
    camera.zoom = 1;
  }
  // The world (x, y) of a view position.
  static LVector unproject(const LVector& px) { return LVector(px.x - 400, 300 - px.y, 0); }
  // The view position of a world point, as the 2D calls log it.
  static LVector pixel(const LVector& world) { return LVector(400 + world.x, 300 - world.y, 0); }
};

// The calls of one kind, in order.
inline std::vector<host::DrawCall> callsOf(const host::View& v, host::DrawOp op) {
  std::vector<host::DrawCall> out;
  for (const host::DrawCall& c : v.log())
    if (c.op == op) out.push_back(c);
  return out;
}

inline void expectWorld(const LVector& got, const LVector& want, const char* what = "") {
  EXPECT_NEAR(got.x, want.x, kWorldTol * std::max(1.0, std::fabs(want.x))) << what;
  EXPECT_NEAR(got.y, want.y, kWorldTol * std::max(1.0, std::fabs(want.y))) << what;
  EXPECT_NEAR(got.z, want.z, kWorldTol * std::max(1.0, std::fabs(want.z))) << what;
}

// A line from a to b, in world space.
struct Segment {
  LVector a, b;
};
inline void expectLines(const std::vector<host::DrawCall>& lines, const std::vector<Segment>& want) {
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    expectWorld(lines[i].world[0], want[i].a, ("line " + std::to_string(i) + " from").c_str());
    expectWorld(lines[i].world[1], want[i].b, ("line " + std::to_string(i) + " to").c_str());
  }
}

// A box of eight points and six quads about centre with the given half sizes.
inline PolygonObject* makeBox(const char* name, const Vector& half, const Vector& centre = Vector()) {
  PolygonObject* op = makeCube(name);
  Vector* p = op->GetPointW();
  for (LONG i = 0; i < op->GetPointCount(); ++i) p[i] = centre + Mul(p[i], half);
  return op;
}
