// The projection engine run by the tool: polygon set, frame, orientation and region, and the
// output into a UVW tag or a UVW object.
#include <algorithm>
#include <functional>
#include <random>

#include "projection.h"
#include "tool_fixture.h"

namespace {

std::vector<UVWStruct> entries(const UVWTag* tag) {
  std::vector<UVWStruct> out;
  for (LONG i = 0; i < tag->GetDataCount(); ++i) out.push_back(uvwEntry(tag, i));
  return out;
}

void expectSameEntries(const std::vector<UVWStruct>& got, const std::vector<UVWStruct>& want, Real tol = kTol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    expectNear(got[i].a, want[i].a, tol);
    expectNear(got[i].b, want[i].b, tol);
    expectNear(got[i].c, want[i].c, tol);
    expectNear(got[i].d, want[i].d, tol);
  }
}

class Engine : public ToolTest {
 protected:
  // The object becomes the tool's target in tag mode.
  UVWTag* target(PolygonObject* op) {
    UVWTag* tag = nullptr;
    object = addMapped(doc, op, &tag);
    EXPECT_TRUE(activate());
    return tag;
  }
  PolygonObject* object = nullptr;
};

// A triangle whose corner 0 is the bounding box's upper corner mp + rad and corner 1 its lower.
PolygonObject* makeWedge() {
  return makePolygonObject("Wedge", {{3, 4, 3}, {-1, 0, -3}, {1, 2, 0}}, {{0, 1, 2}});
}

TEST_F(Engine, RealtimeFlag) {
  UVWTag* tag = target(makeCube());
  host::clearRecords();
  tool->updateUVW(true);
  EXPECT_TRUE(untouched(tag, 0));
  EXPECT_TRUE(host::messages().empty());
  tool->updateUVW(false);
  EXPECT_FALSE(untouched(tag, 0));
  EXPECT_EQ(host::countMessages(object, MSG_POINTS_CHANGED), 1);

  UVWTag* other = target(makeCube("Other"));
  settings().SetBool(UVMAPTOOL_REALTIME, true);
  tool->updateUVW(true);
  EXPECT_FALSE(untouched(other, 0));
}

TEST_F(Engine, FlatCornersOnEveryAxis) {
  UVWTag* tag = target(makeWedge());
  struct Case {
    LONG axis;
    Real u, v;
  };
  // Corner mp + rad; rad = (2, 2, 3). Axis -X mirrors u against +X, since its z' is the object's -z.
  const Case cases[] = {{0, 1, 0}, {1, 0, 0}, {2, 1, 1}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    settings().SetLong(UVMAPTOOL_AXIS, c.axis);
    apply();
    UVWStruct e = uvwEntry(tag, 0);
    expectNear(e.a, Vector(c.u, c.v, 0));
    expectNear(e.b, Vector(1 - c.u, 1 - c.v, 0));
    expectNear(e.d, e.c, 0);  // a triangle's fourth slot repeats its third
  }
}

TEST_F(Engine, FlatObjectEdgeOnGetsTheCentreLine) {
  UVWTag* tag = target(makePolygonObject("Flat", {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}, {{0, 1, 2}}));
  tool->updateUVW(false);
  for (const Vector& c : corners(uvwEntry(tag, 0), 3)) {
    EXPECT_TRUE(std::isfinite(c.x));
    EXPECT_NEAR(c.y, Real(0.5), kTol);
  }
}

TEST_F(Engine, FlatLayoutsSplitFrontAndBack) {
  UVWTag* tag = target(makeCube());
  for (LONG layout = 1; layout <= 2; ++layout) {
    SCOPED_TRACE(layout);
    settings().SetLong(UVMAPTOOL_LAYOUT, layout);
    tool->updateUVW(false);
    for (LONG i = 0; i < 6; ++i) {
      const CPolygon& p = object->GetPolygonR()[i];
      const bool front = CalcFaceNormal(object->GetPointR(), p).x >= 0;
      const LONG index[4] = {p.a, p.b, p.c, p.d};
      std::vector<Vector> c = corners(uvwEntry(tag, i), 4);
      for (int k = 0; k < 4; ++k) {
        const Vector q = object->GetPointR()[index[k]];
        if (layout == 1) {
          EXPECT_NEAR(c[size_t(k)].x, front ? Real(0.5) + q.z / 2 : Real(0.5) - q.z / 2, kTol);
          EXPECT_NEAR(c[size_t(k)].y, (front ? Real(0.25) : Real(0.75)) - q.y / 4, kTol);
        } else {
          EXPECT_NEAR(c[size_t(k)].x, front ? Real(0.25) + q.z / 4 : Real(0.75) - q.z / 4, kTol);
          EXPECT_NEAR(c[size_t(k)].y, Real(0.5) - q.y / 2, kTol);
        }
      }
    }
  }
}

TEST_F(Engine, CubicLayoutZeroOnACube) {
  UVWTag* tag = target(makeCube());
  settings().SetLong(UVMAPTOOL_PROJECTION, PROJECTION_CUBIC);
  tool->updateUVW(false);
  // The cells: +-x' lower left, +-y' upper left, +-z' lower right, each a quarter.
  for (LONG i = 0; i < 6; ++i) {
    const Vector n = CalcFaceNormal(object->GetPointR(), object->GetPolygonR()[i]);
    const Real u0 = n.z != 0 ? Real(0.5) : 0, v0 = n.y != 0 ? 0 : Real(0.5);
    Real lo[2] = {2, 2}, hi[2] = {-2, -2};
    for (const Vector& c : corners(uvwEntry(tag, i), 4)) {
      lo[0] = std::min(lo[0], c.x), hi[0] = std::max(hi[0], c.x);
      lo[1] = std::min(lo[1], c.y), hi[1] = std::max(hi[1], c.y);
    }
    SCOPED_TRACE(i);
    EXPECT_NEAR(lo[0], u0, kTol);
    EXPECT_NEAR(hi[0], u0 + Real(0.5), kTol);
    EXPECT_NEAR(lo[1], v0, kTol);
    EXPECT_NEAR(hi[1], v0 + Real(0.5), kTol);
  }
}

// The orientation table: 0 to 7; any other value leaves (u, v).
projection::UV oriented(LONG o, projection::UV c) {
  const Real u = c.u, v = c.v;
  switch (o) {
    case 1: return {v, 1 - u};
    case 2: return {1 - v, u};
    case 3: return {1 - u, 1 - v};
    case 4: return {1 - u, v};
    case 5: return {u, 1 - v};
    case 6: return {v, u};
    case 7: return {1 - v, 1 - u};
    default: return {u, v};
  }
}

// Orientation, then region apply to every corner after the projection rule: every orientation
// (the mirrored ones among them) into every kind of region.
TEST_F(Engine, OrientationAndRegionFollowTheRule) {
  UVWTag* tag = target(makeCube());
  settings().SetLong(UVMAPTOOL_PROJECTION, PROJECTION_CUBIC);
  tool->updateUVW(false);
  const std::vector<UVWStruct> plain = entries(tag);
  struct Region {
    const char* name;
    LONG region, tilesU, tilesV, tile;
    Real rectU, rectV, rectWidth, rectHeight, border;
    Real left, top, width, height;  // where the square lands
  };
  const Region regions[] = {
      {"whole", REGION_WHOLE, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1},
      {"tile 6 of 4x2", REGION_TILE, 4, 2, 6, 0, 0, 1, 1, 0, Real(0.25), Real(0.5), Real(0.25), Real(0.5)},
      {"whole with border", REGION_WHOLE, 1, 1, 1, 0, 0, 1, 1, Real(0.1), Real(0.05), Real(0.05), Real(0.9), Real(0.9)},
      {"rectangle", REGION_RECT, 1, 1, 1, Real(0.5), Real(0.25), Real(0.25), 2, 0, Real(0.5), Real(0.25), Real(0.25), 2},
      {"rectangle with border", REGION_RECT, 1, 1, 1, Real(0.5), Real(0.25), Real(0.25), 2, Real(0.2), Real(0.525),
       Real(0.45), Real(0.2), Real(1.6)},
  };
  for (const Region& r : regions) {
    settings().SetLong(UVMAPTOOL_REGION, r.region);
    settings().SetLong(UVMAPTOOL_TILES_U, r.tilesU);
    settings().SetLong(UVMAPTOOL_TILES_V, r.tilesV);
    settings().SetLong(UVMAPTOOL_TILE, r.tile);
    settings().SetReal(UVMAPTOOL_RECT_U, r.rectU);
    settings().SetReal(UVMAPTOOL_RECT_V, r.rectV);
    settings().SetReal(UVMAPTOOL_RECT_WIDTH, r.rectWidth);
    settings().SetReal(UVMAPTOOL_RECT_HEIGHT, r.rectHeight);
    settings().SetReal(UVMAPTOOL_BORDER, r.border);
    for (LONG o = 0; o <= 9; ++o) {
      SCOPED_TRACE(testing::Message() << r.name << ", orientation " << o);
      settings().SetLong(UVMAPTOOL_ORIENTATION, o);
      tool->updateUVW(false);
      std::vector<UVWStruct> want = plain;
      for (UVWStruct& e : want)
        for (Vector* c : {&e.a, &e.b, &e.c, &e.d}) {
          const projection::UV t = oriented(o, projection::UV{c->x, c->y});
          *c = Vector(r.width * t.u + r.left, r.height * t.v + r.top, 0);
        }
      expectSameEntries(entries(tag), want);
    }
  }
}

TEST_F(Engine, GizmoMovesTheProjectionAndASingularOneActsAsDefault) {
  UVWTag* tag = target(makeWedge());
  tool->updateUVW(false);
  const std::vector<UVWStruct> plain = entries(tag);
  // Moved by rad.z along z: the upper corner lands in the middle of u.
  settings().SetVector(UVMAPTOOL_POSITION, Vector(0, 0, 3));
  apply();
  EXPECT_NEAR(uvwEntry(tag, 0).a.x, Real(0.5), kTol);
  // Twice the size halves the spread.
  settings().SetVector(UVMAPTOOL_POSITION, zero);
  settings().SetVector(UVMAPTOOL_SIZE, Vector(2, 2, 2));
  apply();
  expectNear(uvwEntry(tag, 0).a, Vector(Real(0.75), Real(0.25), 0));
  // A zero size component: as if position, rotation and size were at their defaults.
  settings().SetVector(UVMAPTOOL_POSITION, Vector(5, 6, 7));
  settings().SetVector(UVMAPTOOL_ROTATION, Vector(Real(0.5), Real(0.2), 0));
  settings().SetVector(UVMAPTOOL_SIZE, Vector(1, 0, 1));
  apply();
  expectSameEntries(entries(tag), plain);
}

TEST_F(Engine, TagModeWritesWZeroAndTellsTheTarget) {
  PolygonObject* op = makePolygonObject("Mix", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {2, 0, 1}},
                                        {{0, 1, 2}, {1, 4, 2, 3}});
  UVWTag* tag = target(op);
  for (LONG type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    settings().SetLong(UVMAPTOOL_PROJECTION, type);
    host::clearRecords();
    tool->updateUVW(false);
    for (LONG i = 0; i < 2; ++i)
      for (const Vector& c : corners(uvwEntry(tag, i), 4)) EXPECT_EQ(c.z, Real(0));
    EXPECT_EQ(host::countMessages(op, MSG_POINTS_CHANGED), 1);
    EXPECT_EQ(host::messages().size(), 1u);
  }
}

TEST_F(Engine, OnlySelectedPolygons) {
  UVWTag* tag = target(makeGrid("Grid", 10, 1));
  settings().SetBool(UVMAPTOOL_SELECTED, true);
  BaseSelect* sel = object->GetPolygonS();
  sel->SelectRange(2, 3);
  sel->Select(7);
  sel->Select(50);  // beyond the polygons: skipped
  tool->updateUVW(false);
  for (LONG i = 0; i < 10; ++i) EXPECT_EQ(untouched(tag, i), i != 2 && i != 3 && i != 7) << i;
  // Nothing selected: every polygon.
  sel->DeselectAll();
  tool->updateUVW(false);
  for (LONG i = 0; i < 10; ++i) EXPECT_FALSE(untouched(tag, i)) << i;
}

TEST_F(Engine, ShortTagIsWrittenUpToItsEnd) {
  PolygonObject* cube = makeCube();
  UVWTag* tag = makeUVWTag(3);
  cube->InsertTag(tag);
  doc->InsertObject(cube, nullptr, nullptr);
  doc->SetActiveObject(cube);
  ASSERT_TRUE(activate());
  tool->updateUVW(false);
  for (LONG i = 0; i < 3; ++i) EXPECT_FALSE(untouched(tag, i)) << i;
  EXPECT_EQ(tag->GetDataCount(), 3);
}

// Settings outside their sets act as the first value; nothing breaks.
TEST_F(Engine, SettingsOutsideTheirSets) {
  UVWTag* tag = target(makeWedge());
  tool->updateUVW(false);
  const std::vector<UVWStruct> plain = entries(tag);
  struct Case {
    LONG id, value;
  };
  const Case cases[] = {{UVMAPTOOL_AXIS, 6},       {UVMAPTOOL_AXIS, -1},      {UVMAPTOOL_PROJECTION, 9},
                        {UVMAPTOOL_PROJECTION, -2}, {UVMAPTOOL_LAYOUT, 3},     {UVMAPTOOL_REGION, 5},
                        {UVMAPTOOL_ORIENTATION, 12}, {UVMAPTOOL_ORIENTATION, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " = " << c.value);
    settings().SetLong(c.id, c.value);
    tool->updateUVW(false);
    expectSameEntries(entries(tag), plain, 0);
    settings().SetLong(c.id, 0);
  }
  // A grid of no columns is one tile; a tile past the grid is its last.
  settings().SetLong(UVMAPTOOL_REGION, REGION_TILE);
  settings().SetLong(UVMAPTOOL_TILES_U, 0);
  settings().SetLong(UVMAPTOOL_TILES_V, -4);
  settings().SetLong(UVMAPTOOL_TILE, 9);
  tool->updateUVW(false);
  expectSameEntries(entries(tag), plain);
  // Every type and layout on every axis gives finite coordinates on a flat object.
  UVWTag* flat = target(makePolygonObject("Flat", {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 0, 2}}, {{0, 1, 3, 2}}));
  for (LONG type = 0; type < 4; ++type)
    for (LONG layout = 0; layout < 3; ++layout)
      for (LONG axis = 0; axis < 6; ++axis) {
        settings().SetLong(UVMAPTOOL_PROJECTION, type);
        settings().SetLong(UVMAPTOOL_LAYOUT, layout);
        settings().SetLong(UVMAPTOOL_AXIS, axis);
        tool->updateUVW(false);
        for (const Vector& c : corners(uvwEntry(flat, 0), 4))
          EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << type << " " << layout << " " << axis;
      }
}

TEST_F(Engine, SphereAndCylinderThroughTheTool) {
  // The sphere's pole triangle around mp = 0.
  UVWTag* tag = target(makePolygonObject("Pole", {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 1, 1}}, {{0, 1, 2}}));
  settings().SetLong(UVMAPTOOL_PROJECTION, PROJECTION_SPHERICAL);
  const Real poleU[3] = {0, Real(0.375), Real(0.5)};
  for (LONG layout = 0; layout < 3; ++layout) {
    SCOPED_TRACE(layout);
    settings().SetLong(UVMAPTOOL_LAYOUT, layout);
    tool->updateUVW(false);
    UVWStruct e = uvwEntry(tag, 0);
    expectNear(e.a, Vector(poleU[layout], 0, 0));
    expectNear(e.b, Vector(Real(0.25), Real(0.5), 0));
    expectNear(e.c, Vector(Real(0.5), Real(0.5), 0));
  }
  // The cylinder's side at x' = ex keeps a seam quad in one piece.
  tag = target(makePolygonObject("Top", {{2, 1, 1}, {2, -1, 1}, {2, -1, -1}, {2, 1, -1}, {-2, 0, 0}}, {{0, 1, 2, 3}}));
  settings().SetLong(UVMAPTOOL_PROJECTION, PROJECTION_CYLINDRICAL);
  tool->updateUVW(false);
  UVWStruct e = uvwEntry(tag, 0);
  expectNear(e.a, Vector(Real(-0.125), 0, 0));
  expectNear(e.b, Vector(Real(-0.375), 0, 0));
  expectNear(e.c, Vector(Real(0.375), 0, 0));
  expectNear(e.d, Vector(Real(0.125), 0, 0));
}

// Position, then rotation, then size turn the corners, in the object's frame before the axis
// turns it: p' = orient^-1 (size^-1 (rotation^-1 (p - mp - position))). The extents stay the
// object's, whatever the gizmo.
TEST_F(Engine, FrameOrderOfPositionAndRotation) {
  UVWTag* tag = target(makeWedge());  // mp (1, 2, 0), rad (2, 2, 3)
  const Real halfPi = Real(1.5707963267948966), third = Real(1) / 3;
  struct Case {
    const char* name;
    LONG axis;
    Vector position, rotation;
    Vector a, b, c;
  };
  const Case cases[] = {
      // +Y: x' = y, y' = -x, z' = z; the move along the object's x shifts y', not the depth.
      {"position on +Y", 2, Vector(1, 0, 0), zero, Vector(1, Real(0.75), 0), Vector(0, Real(-0.25), 0),
       Vector(Real(0.5), Real(0.25), 0)},
      // +Z: x' = z, y' = y, z' = -x.
      {"position on +Z", 4, Vector(1, 0, 0), zero, Vector(Real(0.25), 0, 0), Vector(Real(1.25), 1, 0),
       Vector(Real(0.75), Real(0.5), 0)},
      // A quarter heading turns the object's z onto -x' and its x onto z'.
      {"heading", 0, zero, Vector(halfPi, 0, 0), Vector(Real(0.5) + third, 0, 0), Vector(Real(0.5) - third, 1, 0),
       Vector(Real(0.5), Real(0.5), 0)},
      // The position moves before the rotation turns: along the object's z it becomes depth.
      {"position then heading", 0, Vector(0, 0, 3), Vector(halfPi, 0, 0), Vector(Real(0.5) + third, 0, 0),
       Vector(Real(0.5) - third, 1, 0), Vector(Real(0.5), Real(0.5), 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings().SetLong(UVMAPTOOL_AXIS, c.axis);
    settings().SetVector(UVMAPTOOL_POSITION, c.position);
    settings().SetVector(UVMAPTOOL_ROTATION, c.rotation);
    apply();
    const UVWStruct e = uvwEntry(tag, 0);
    expectNear(e.a, c.a);
    expectNear(e.b, c.b);
    expectNear(e.c, c.c);
  }
}

// The normals follow the gizmo's rotation but not its size: a half heading swaps front and
// back, a mirroring size does not.
TEST_F(Engine, FlatFrontAndBackFollowTheRotationOnly) {
  UVWTag* tag = target(makeCube());
  settings().SetLong(UVMAPTOOL_LAYOUT, 1);
  // Polygon 3 lies at x = 1 and its normal points along -x; its corner a is (1, -1, -1).
  ASSERT_NEAR(CalcFaceNormal(object->GetPointR(), object->GetPolygonR()[3]).x, -1, kTol);
  const Real pi = Real(3.14159265358979323846);
  struct Case {
    const char* name;
    Vector rotation, size;
    Vector a;
  };
  const Case cases[] = {
      {"back", zero, one, Vector(1, 1, 0)},
      {"turned to the front", Vector(pi, 0, 0), one, Vector(1, Real(0.5), 0)},
      {"turned and sized", Vector(pi, 0, 0), Vector(2, Real(0.5), 4), Vector(Real(0.625), Real(0.75), 0)},
      {"mirrored by the size, still back", zero, Vector(-1, 1, 1), Vector(1, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings().SetVector(UVMAPTOOL_ROTATION, c.rotation);
    settings().SetVector(UVMAPTOOL_SIZE, c.size);
    apply();
    expectNear(uvwEntry(tag, 3).a, c.a);
  }
}

// One quad per unit normal, each centred on the origin: corners -+t1 -+t2 with t1 x t2 = n.
PolygonObject* makeFacing(const std::vector<Vector>& normals) {
  std::vector<Vector> p;
  std::vector<CPolygon> q;
  for (const Vector& n : normals) {
    const Vector ref = std::fabs(n.z) < Real(0.9) ? Vector(0, 0, 1) : Vector(1, 0, 0);
    const Vector t1 = Cross(n, ref).GetNormalized(), t2 = Cross(n, t1);
    const LONG k = LONG(p.size());
    for (const Vector& c : {-t1 - t2, t1 - t2, t1 + t2, t2 - t1}) p.push_back(c);
    q.push_back(CPolygon(k, k + 1, k + 2, k + 3));
  }
  return makePolygonObject("Facing", p, q);
}

// 12014 to 12016 reach the rules through the tool: the cubic weights of x', y', z', the seam
// offset of the sphere and the cylinder, and the cylinder's cap thresholds.
TEST_F(Engine, ParametersReachTheRules) {
  const Vector slanted(Real(0.6), Real(0.48), Real(0.64)), up(Real(0.8), Real(0.6), 0), down(Real(-0.8), Real(0.6), 0);
  const Cell top{0, Real(0.5), Real(0.5), 1}, bottom{Real(0.5), 1, Real(0.5), 1}, side{Real(-0.5), Real(1.5), 0, Real(0.5)};
  struct Case {
    const char* name;
    LONG type, layout;
    Real p1, p2, p3;
    Vector normal;
    LONG face;   // cubic: the face whose cell holds the polygon
    Cell cell;   // cylinder: where the polygon lies
  };
  const Case cases[] = {
      {"cubic, equal weights", PROJECTION_CUBIC, 0, 0, 0, 0, slanted, 4, {}},
      {"cubic, light z", PROJECTION_CUBIC, 0, 0, 0, Real(-0.5), slanted, 0, {}},
      {"cubic, light x and z", PROJECTION_CUBIC, 0, Real(-0.5), 0, Real(-0.5), slanted, 2, {}},
      {"cubic, heavy y", PROJECTION_CUBIC, 0, 0, Real(0.5), 0, slanted, 2, {}},
      {"cylinder, top cap", PROJECTION_CYLINDRICAL, 1, 0, 0, 0, up, -1, top},
      {"cylinder, smaller top cap", PROJECTION_CYLINDRICAL, 1, 0, Real(-0.5), 0, up, -1, side},
      {"cylinder, bottom cap", PROJECTION_CYLINDRICAL, 1, 0, 0, 0, down, -1, bottom},
      {"cylinder, smaller bottom cap", PROJECTION_CYLINDRICAL, 1, 0, 0, Real(-0.5), down, -1, side},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UVWTag* tag = target(makeFacing({c.normal}));
    settings().SetLong(UVMAPTOOL_PROJECTION, c.type);
    settings().SetLong(UVMAPTOOL_LAYOUT, c.layout);
    settings().SetReal(UVMAPTOOL_PARAM1, c.p1);
    settings().SetReal(UVMAPTOOL_PARAM2, c.p2);
    settings().SetReal(UVMAPTOOL_PARAM3, c.p3);
    tool->updateUVW(false);
    Cell cell = c.cell;
    if (c.face >= 0) {
      const projection::CubicLayout l = projection::cubicLayout(c.layout, projection::frameExtents(tool->rad, 0));
      cell = cubicCell(c.layout, c.face, l.a, l.b);
    }
    for (const Vector& k : corners(uvwEntry(tag, 0), 4)) {
      EXPECT_TRUE(k.x >= cell.u0 - kTol && k.x <= cell.u1 + kTol) << k.x;
      EXPECT_TRUE(k.y >= cell.v0 - kTol && k.y <= cell.v1 + kTol) << k.y;
    }
  }
  // A quarter-turn offset: the pole triangle's corners at (1, 0, 0), (0, 0, -1), (0, -1, 0) get
  // u 0.25, 0.5 and 0.75 (wrapped from -0.25) on the sphere and the cylinder's side alike.
  UVWTag* tag = target(makePolygonObject("Pole", {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 1, 1}}, {{0, 1, 2}}));
  settings().SetReal(UVMAPTOOL_PARAM1, Real(0.25));
  for (LONG type : {PROJECTION_SPHERICAL, PROJECTION_CYLINDRICAL}) {
    SCOPED_TRACE(type);
    settings().SetLong(UVMAPTOOL_PROJECTION, type);
    tool->updateUVW(false);
    const UVWStruct e = uvwEntry(tag, 0);
    expectNear(e.a, Vector(Real(0.25), 0, 0));
    expectNear(e.b, Vector(Real(0.5), Real(0.5), 0));
    expectNear(e.c, Vector(Real(0.75), Real(0.5), 0));
  }
}

// Unit quads about the origin, so that their corners' coordinates differ in magnitude, whose
// normals lie within a little of a tie: n along (1, 1, 0) (cubic, x' against y') or (0, 1, 1)
// (flat, front against back), tilted by up to e in each direction, their corners rounded to the
// level's reals.
PolygonObject* makeNearTies(const Vector& tie, LONG count) {
  std::mt19937 random(1234);
  auto unit = [&] { return LReal(random()) / LReal(random.max()) * 2 - 1; };
  const LReal tilts[] = {1e-4, 1e-6, 1e-8, 1e-11};
  std::vector<Vector> p;
  std::vector<CPolygon> q;
  for (LONG i = 0; i < count; ++i) {
    const LReal e = tilts[i % 4];
    const LVector n = (LVector(tie) + LVector(unit(), unit(), unit()) * e).GetNormalized();
    const LVector t1 = Cross(n, LVector(0, 0, 1)).GetNormalized(), t2 = Cross(n, t1);
    const LVector centre(unit(), unit(), unit());
    const LONG k = LONG(p.size());
    for (const LVector& c : {-t1 - t2, t1 - t2, t1 + t2, t2 - t1}) p.push_back(Vector(centre + c * LReal(0.5)));
    q.push_back(CPolygon(k, k + 1, k + 2, k + 3));
  }
  return makePolygonObject("Ties", p, q);
}

// Near a tie the engine decides as the host's own face normal does, whatever its corners'
// rounding.
TEST_F(Engine, NearTiesFollowTheHostsNormals) {
  struct Case {
    const char* name;
    LONG type;
    Vector tie;
  };
  const Case cases[] = {{"cubic", PROJECTION_CUBIC, Vector(1, 1, 0)}, {"flat", PROJECTION_FLAT, Vector(0, 1, 1)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UVWTag* tag = target(makeNearTies(c.tie, 2000));
    settings().SetLong(UVMAPTOOL_PROJECTION, c.type);
    settings().SetLong(UVMAPTOOL_LAYOUT, 1);
    tool->updateUVW(false);
    const Vector ext = projection::frameExtents(tool->rad, 0);
    const projection::CubicLayout l = projection::cubicLayout(1, ext);
    const projection::CubicRule cubic(1, ext, 0, 0, 0);
    const projection::FlatRule flat(1, ext);
    for (LONG i = 0; i < object->GetPolygonCount(); ++i) {
      const LVector n(CalcFaceNormal(object->GetPointR(), object->GetPolygonR()[i]));
      // Flat layout 1: the front in the upper half, the back in the lower.
      const LONG choice = c.type == PROJECTION_CUBIC ? cubic.choose(n) : flat.choose(n.x);
      const Cell cell = c.type == PROJECTION_CUBIC ? cubicCell(1, choice, l.a, l.b)
                                                   : Cell{0, 1, choice ? Real(0.5) : 0, choice ? 1 : Real(0.5)};
      for (const Vector& k : corners(uvwEntry(tag, i), 4))
        ASSERT_TRUE(k.x >= cell.u0 - kTol && k.x <= cell.u1 + kTol && k.y >= cell.v0 - kTol && k.y <= cell.v1 + kTol)
            << "polygon " << i << " chosen " << choice << " at " << k.x << " " << k.y;
    }
  }
}

// Three quads facing +x', -x' and +y' around the origin, their points scaled by s.
PolygonObject* makeCapQuads(Real s) {
  const std::vector<Vector> unit = {{1, 1, 1},   {1, -1, 1},   {1, -1, -1},  {1, 1, -1},
                                    {-1, 1, 1},  {-1, 1, -1},  {-1, -1, -1}, {-1, -1, 1},
                                    {1, 1, -1},  {-1, 1, -1},  {-1, 1, 1},   {1, 1, 1}};
  std::vector<Vector> p;
  for (const Vector& q : unit) p.push_back(q * s);
  return makePolygonObject("Caps", p, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}});
}

// Only the normal's direction counts: an edge far below or above what its squared cross product
// holds in a float (1e-12, 1e10) gives the same coordinates as a unit edge, caps included.
TEST_F(Engine, TinyAndHugePolygonsMapAsUnitOnes) {
  std::vector<UVWStruct> unit[4][3];
  UVWTag* tag = target(makeCapQuads(1));
  for (LONG type = 0; type < 4; ++type)
    for (LONG layout = 0; layout < 3; ++layout) {
      settings().SetLong(UVMAPTOOL_PROJECTION, type);
      settings().SetLong(UVMAPTOOL_LAYOUT, layout);
      tool->updateUVW(false);
      unit[type][layout] = entries(tag);
    }
  // The caps as the rules place them: the quad facing +x' on the top cap, the one facing -x' on
  // the bottom cap, the third on the side.
  settings().SetLong(UVMAPTOOL_PROJECTION, PROJECTION_CYLINDRICAL);
  settings().SetLong(UVMAPTOOL_LAYOUT, 1);
  tool->updateUVW(false);
  const Real k = Real(0.25) / std::sqrt(Real(2));
  expectNear(uvwEntry(tag, 0).a, Vector(Real(0.25) + k, Real(0.75) - k, 0));
  expectNear(uvwEntry(tag, 1).a, Vector(Real(0.75) - k, Real(0.75) - k, 0));
  EXPECT_LE(uvwEntry(tag, 2).a.y, Real(0.5));

  for (Real s : {Real(1e-12), Real(1e10)}) {
    SCOPED_TRACE(s);
    tag = target(makeCapQuads(s));
    for (LONG type = 0; type < 4; ++type)
      for (LONG layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(testing::Message() << "type " << type << " layout " << layout);
        settings().SetLong(UVMAPTOOL_PROJECTION, type);
        settings().SetLong(UVMAPTOOL_LAYOUT, layout);
        tool->updateUVW(false);
        expectSameEntries(entries(tag), unit[type][layout]);
      }
  }
}

// ---- UVW object mode ---------------------------------------------------------------------------

class UVWObjectEngine : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    build();
  }
  // A fresh source and UVW object in the document, the tool in UVW object mode on them.
  void build() {
    // A triangle then a quad: the UVW object has the polygons (0, 1, 2, 2) and (3, 4, 5, 6).
    source = makePolygonObject("Mix", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {2, 0, 1}},
                               {{0, 1, 2}, {1, 4, 2, 3}});
    addMapped(doc, source, &sourceTag);
    ASSERT_TRUE(host::runCommand(ID_UVWOBJMENU, doc).result);
    uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
    ASSERT_TRUE(activate());
    ASSERT_EQ(tool->target, source);
    before.assign(uvw->GetPointR(), uvw->GetPointR() + uvw->GetPointCount());
    host::clearRecords();
  }
  PolygonObject* source = nullptr;
  UVWTag* sourceTag = nullptr;
  PolygonObject* uvw = nullptr;
  std::vector<Vector> before;
};

TEST_F(UVWObjectEngine, PointsGetWhatTheTagWouldGet) {
  for (LONG type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    settings().SetLong(UVMAPTOOL_PROJECTION, type);
    settings().SetLong(UVMAPTOOL_LAYOUT, 1);
    host::clearRecords();
    ASSERT_TRUE(tool->checkOK(doc));
    const std::vector<UVWStruct> tagBefore = entries(sourceTag);
    tool->updateUVW(false);
    EXPECT_EQ(host::countMessages(uvw, MSG_POINTS_CHANGED), 1);
    EXPECT_EQ(host::countMessages(source, MSG_POINTS_CHANGED), 0);
    expectSameEntries(entries(sourceTag), tagBefore, 0);
    std::vector<Vector> points(uvw->GetPointR(), uvw->GetPointR() + 7);

    // The same settings in tag mode on the source.
    ASSERT_TRUE(tool->initTool(doc));
    ASSERT_EQ(tool->uvwTag, sourceTag);
    tool->updateUVW(false);
    std::vector<Vector> want = corners(uvwEntry(sourceTag, 0), 3);
    for (const Vector& c : corners(uvwEntry(sourceTag, 1), 4)) want.push_back(c);
    for (size_t k = 0; k < 7; ++k) expectNear(points[k], want[k], 0);

    // Back to the UVW object for the next round.
    doc->SetActiveObject(uvw);
    ASSERT_TRUE(tool->checkOK(doc));
    ASSERT_EQ(tool->uvwTag, nullptr);
  }
}

TEST_F(UVWObjectEngine, RealtimeOffLeavesThePointsAlone) {
  tool->updateUVW(true);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), uvw->GetPointR()));
  EXPECT_TRUE(host::messages().empty());
  tool->updateUVW(false);
  EXPECT_FALSE(std::equal(before.begin(), before.end(), uvw->GetPointR()));
  EXPECT_EQ(host::countMessages(uvw, MSG_POINTS_CHANGED), 1);
}

TEST_F(UVWObjectEngine, ChangedUVWObjectGetsNothingOrOnlyItsOwnPoints) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // Each case leaves the scene broken in one way; checkOK still finds the source active.
  const Case cases[] = {
      {"fewer polygons", [&] { uvw->ResizeObject(uvw->GetPointCount(), 1); }},
      {"empty link", [&] { settings().SetLink(UVMAPTOOL_UVWOBJECT, nullptr); }},
      {"not a polygon object",
       [&] {
         BaseObject* null = BaseObject::Alloc(Onull);
         doc->InsertObject(null, nullptr, nullptr);
         settings().SetLink(UVMAPTOOL_UVWOBJECT, null);
       }},
      {"deleted", [&] {
         BaseObject* op = uvw;
         BaseObject::Free(op);
         before.clear();
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build();
    c.change();
    host::clearRecords();
    ASSERT_TRUE(tool->checkOK(doc));
    tool->updateUVW(false);
    EXPECT_TRUE(host::messages().empty());
    if (!before.empty()) {
      EXPECT_TRUE(std::equal(before.begin(), before.begin() + uvw->GetPointCount(), uvw->GetPointR()));
    }
    EXPECT_TRUE(untouched(sourceTag, 0));
  }
  // Point indices beyond the points are skipped, the others written.
  build();
  uvw->GetPolygonW()[1].b = 1000;
  uvw->GetPolygonW()[1].c = -1;
  tool->updateUVW(false);
  EXPECT_EQ(host::countMessages(uvw, MSG_POINTS_CHANGED), 1);
  EXPECT_NE(uvw->GetPointR()[3], before[3]);
  EXPECT_EQ(uvw->GetPointR()[4], before[4]);
  EXPECT_EQ(uvw->GetPointR()[5], before[5]);
  EXPECT_NE(uvw->GetPointR()[6], before[6]);
}

}  // namespace
