// Every projection on a real mesh: each written coordinate is finite and lies where its layout
// puts it.
#include <algorithm>
#include <fstream>
#include <string>

#include "mesh_io.h"
#include "projection.h"
#include "tool_fixture.h"

namespace {

const char* const kSpider = "/usr/share/assimp/models/OBJ/spider.obj";

PolygonObject* toPolygonObject(const host::MeshData& mesh) {
  PolygonObject* op = PolygonObject::Alloc(LONG(mesh.points.size()), LONG(mesh.polygons.size()));
  for (size_t i = 0; i < mesh.points.size(); ++i)
    op->GetPointW()[i] = Vector(Real(mesh.points[i][0]), Real(mesh.points[i][1]), Real(mesh.points[i][2]));
  for (size_t i = 0; i < mesh.polygons.size(); ++i) {
    const host::MeshPolygon& p = mesh.polygons[i];
    op->GetPolygonW()[i] = CPolygon(p.a, p.b, p.c, p.d);
  }
  op->SetName(mesh.name.c_str());
  return op;
}

// Close to a tie, rounding may send a polygon either way: both sides are accepted there.
bool nearTie(Real a, Real b) { return std::fabs(a - b) <= Real(1e-5) * (std::fabs(a) + std::fabs(b)); }

// Where the layout puts a polygon of turned unit normal n, at the default gizmo.
std::vector<Cell> acceptedAreas(LONG type, LONG layout, const Vector& n, const projection::CubicLayout& cubic,
                                const projection::CylinderRule& cylinder) {
  const Real h = Real(0.5);
  std::vector<Cell> out;
  if (type == PROJECTION_FLAT) {
    for (bool front : {true, false}) {
      if (front != (n.x >= 0) && !nearTie(n.x, -n.x)) continue;
      if (layout == 0) out.push_back({0, 1, 0, 1});
      if (layout == 1) out.push_back(front ? Cell{0, 1, 0, h} : Cell{0, 1, h, 1});
      if (layout == 2) out.push_back(front ? Cell{0, h, 0, 1} : Cell{h, 1, 0, 1});
    }
  } else if (type == PROJECTION_CUBIC) {
    // Unit weights: the largest component wins; any component level with it may win by rounding.
    const Real g[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    const Real top = std::max(g[0], std::max(g[1], g[2]));
    for (LONG axis = 0; axis < 3; ++axis) {
      if (g[axis] != top && !nearTie(g[axis], top)) continue;
      const Real c = axis == 0 ? n.x : axis == 1 ? n.y : n.z;
      for (LONG face : {2 * axis, 2 * axis + 1}) {
        if ((face & 1) != (c < 0) && !nearTie(c, -c)) continue;
        out.push_back(cubicCell(layout, face, cubic.a, cubic.b));
      }
    }
  } else {
    // The side: u may run up to half a turn past either edge of the seam.
    const Cell side = type == PROJECTION_CYLINDRICAL && layout == 1   ? Cell{Real(-0.5), Real(1.5), 0, h}
                      : type == PROJECTION_CYLINDRICAL && layout == 2 ? Cell{Real(-0.25), Real(0.75), 0, 1}
                                                                      : Cell{Real(-0.5), Real(1.5), 0, 1};
    if (type == PROJECTION_SPHERICAL || layout == 0) return {side};
    // A polygon of no area counts as facing along the axis.
    const Real len = n.GetLength();
    const Real c = len == 0 ? 1 : std::max(Real(-1), std::min(Real(1), n.x / len));
    const Real a = std::acos(c) / Real(3.14159265358979323846);
    const Real tt = cylinder.topThreshold(), tb = cylinder.bottomThreshold();
    const bool nearTop = nearTie(a, tt), nearBottom = nearTie(a, tb);
    const Cell top = layout == 1 ? Cell{0, h, h, 1} : Cell{h, 1, 0, h};
    const Cell bottom = Cell{h, 1, h, 1};
    if (a <= tt || nearTop) out.push_back(top);
    if (a >= tb || nearBottom) out.push_back(bottom);
    if ((a > tt && a < tb) || nearTop || nearBottom) out.push_back(side);
  }
  return out;
}

using RealMesh = ToolTest;

TEST_F(RealMesh, SpiderLandsWhereEachLayoutPutsIt) {
  // The set-up installs the mesh: without it the check has not been made.
  ASSERT_TRUE(std::ifstream(kSpider).good()) << kSpider << " is missing";
  host::MeshData mesh;
  std::string error;
  ASSERT_TRUE(host::readObj(kSpider, mesh, error)) << error;
  ASSERT_GT(mesh.polygons.size(), 100u);
  UVWTag* tag = nullptr;
  PolygonObject* op = addMapped(doc, toPolygonObject(mesh), &tag);
  ASSERT_TRUE(activate());
  const Vector* pts = op->GetPointR();
  const LONG count = op->GetPolygonCount();
  // Points lie in the bounding box up to the rounding of its centre and half size.
  const Real slack = sizeof(Real) == 4 ? Real(1e-4) : Real(1e-9);

  for (LONG type = 0; type < 4; ++type)
    for (LONG layout = 0; layout < 3; ++layout)
      for (LONG axis = 0; axis < 6; ++axis) {
        SCOPED_TRACE(testing::Message() << "type " << type << " layout " << layout << " axis " << axis);
        settings().SetLong(UVMAPTOOL_PROJECTION, type);
        settings().SetLong(UVMAPTOOL_LAYOUT, layout);
        settings().SetLong(UVMAPTOOL_AXIS, axis);
        tool->updateUVW(false);

        const Matrix toFrame = !orient[axis];
        const Vector ext = projection::frameExtents(tool->rad, axis);
        const projection::CubicLayout cubic = projection::cubicLayout(layout, ext);
        const projection::CylinderRule cylinder(layout, ext.x, projection::capRadius(tool->cylRad, axis), 0, 0, 0);
        int failures = 0;
        for (LONG i = 0; i < count && failures < 5; ++i) {
          const CPolygon& poly = op->GetPolygonR()[i];
          const Vector n = toFrame.TransformVector(CalcFaceNormal(pts, poly));
          const std::vector<Cell> areas = acceptedAreas(type, layout, n, cubic, cylinder);
          const std::vector<Vector> uv = corners(uvwEntry(tag, i), poly.c == poly.d ? 3 : 4);
          bool inside = false;
          for (const Cell& a : areas) {
            bool all = true;
            for (const Vector& c : uv)
              all = all && c.x >= a.u0 - slack && c.x <= a.u1 + slack && c.y >= a.v0 - slack && c.y <= a.v1 + slack;
            inside = inside || all;
          }
          for (const Vector& c : uv) inside = inside && std::isfinite(c.x) && std::isfinite(c.y) && c.z == 0;
          if (!inside) {
            ++failures;
            ADD_FAILURE() << "polygon " << i << ": first corner (" << uv[0].x << ", " << uv[0].y << ") outside u "
                          << areas[0].u0 << ".." << areas[0].u1 << " v " << areas[0].v0 << ".." << areas[0].v1;
          }
        }
      }
}

}  // namespace
