// The curved rules over whole blocks of polygons (the runs, whose angle loops may use the C
// library's vector math) against the same rules one polygon at a time: the same UVs to the last
// few bits, the same seam, pole and cap decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "projection.h"
#include "scene_builders.h"
#include "uvw.h"

using namespace projection;

namespace {

// A cloud of quads and triangles around the origin, some corners on the axis or at the origin.
struct Cloud {
  Cloud() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-2, 2);
    for (int i = 0; i < 4000; ++i) points.push_back(Vector(Real(d(rng)), Real(d(rng)), Real(d(rng))));
    points[5] = Vector(1, 0, 0);
    points[6] = Vector(-3, 0, 0);
    points[7] = Vector(0, 0, 0);
    points[8] = Vector(0, -1, 0);
    for (LONG i = 0; i + 3 < LONG(points.size()); i += 4)
      polygons.push_back(i % 12 == 0 ? CPolygon(i, i + 1, i + 2) : CPolygon(i, i + 1, i + 2, i + 3));
    polygons.push_back(CPolygon(5, 6, 7, 8));
    polygons.push_back(CPolygon(7, 8, 5));
    // More polygons over the same points, so that corners share points as in a mesh.
    std::uniform_int_distribution<LONG> pick(0, LONG(points.size()) - 1);
    for (int i = 0; i < 3000; ++i) {
      const LONG a = pick(rng), b = pick(rng), c = pick(rng);
      polygons.push_back(i % 5 == 0 ? CPolygon(a, b, c) : CPolygon(a, b, c, pick(rng)));
    }
    polygons.push_back(CPolygon(5, 1, 6, 7));
  }
  std::vector<Vector> points;
  std::vector<CPolygon> polygons;
};

// Close to the last bits: a few units of the level's precision, relative to the value (and to 1,
// as the shifts by 1 round to it).
void expectClose(Real got, Real want) {
  const Real eps = std::numeric_limits<Real>::epsilon();
  EXPECT_LE(std::fabs(got - want), 8 * eps * std::max<Real>(1, std::fabs(want))) << got << " vs " << want;
}

}  // namespace

TEST(CurvedBlocks, RunsMatchThePolygonByPolygonRules) {
  const Cloud c;
  ScopedDocument d;
  PolygonObject* op = makePolygonObject("Cloud", c.points, c.polygons);
  d.doc->InsertObject(op, nullptr, nullptr);
  UVWTag* tag = UVWTag::Alloc(op->GetPolygonCount());
  op->InsertTag(tag);
  Mesh mesh;
  mesh.polygonCount = op->GetPolygonCount();
  mesh.polygons = op->GetPolygonR();
  mesh.points = op->GetPointR();
  // With the point count the run works out each point's angles once; without, every corner's.
  for (LONG points : {op->GetPointCount(), LONG(0)})
    for (LONG type : {LONG(PROJECTION_SPHERICAL), LONG(PROJECTION_CYLINDRICAL)})
      for (LONG layout = 0; layout < 3; ++layout)
        for (Real offset : {Real(0), Real(0.25), Real(-0.6)}) {
          SCOPED_TRACE(testing::Message() << "points " << points << " type " << type << " layout " << layout
                                          << " offset " << offset);
          mesh.pointCount = points;
          Settings s;
          s.type = type;
          s.layout = layout;
          s.param1 = offset;
          s.rad = Vector(2, 2, 2);
          s.cylRad = Vector(3, 3, 3);
          projectToTag(s, mesh, tag);
          const SphereRule sphere(layout, offset);
          const CylinderRule cylinder(layout, 2, 3, offset, 0, 0);
          const UVWStruct* got = static_cast<const UVWStruct*>(static_cast<VariableTag*>(tag)->GetDataAddressR());
          for (LONG i = 0; i < mesh.polygonCount; ++i) {
            const CPolygon& q = mesh.polygons[i];
            const LONG n = q.c == q.d ? 3 : 4;
            const Vector p[4] = {mesh.points[q.a], mesh.points[q.b], mesh.points[q.c], mesh.points[q.d]};
            UV want[4];
            if (type == PROJECTION_SPHERICAL) sphere.map(n, p, LVector(), want);
            else cylinder.map(n, p, faceNormal(mesh.points, q), want);
            const Vector corners[4] = {got[i].a, got[i].b, got[i].c, got[i].d};
            for (LONG k = 0; k < 4; ++k) {
              SCOPED_TRACE(testing::Message() << "polygon " << i << " corner " << k);
              const UV& w = want[k < n ? k : 2];
              expectClose(corners[k].x, w.u);
              expectClose(corners[k].y, w.v);
            }
          }
        }
}
