// The layouts of a real model, the spider of the assimp test models: 1368 polygons in 19 groups,
// UVs from its file. Every layout the buttons make lies inside the unit square.
#include <fstream>
#include <string>

#include "case_names.h"
#include "layout_fixture.h"
#include "mesh_io.h"

namespace {

const char* const kSpider = "/usr/share/assimp/models/OBJ/spider.obj";

// The mesh as a polygon object with its UVs in a UVW tag and a polygon selection tag per group.
PolygonObject* spiderObject(const host::MeshData& mesh, std::vector<UVWStruct>& uvs) {
  std::vector<Vector> points;
  for (const auto& p : mesh.points) points.push_back(Vector(Real(p[0]), Real(p[1]), Real(p[2])));
  std::vector<CPolygon> polygons;
  for (const host::MeshPolygon& p : mesh.polygons) polygons.push_back(CPolygon(p.a, p.b, p.c, p.d));
  PolygonObject* op = makePolygonObject("Spider", points, polygons);
  for (const auto& e : mesh.uvs) {
    Vector c[4];
    for (int k = 0; k < 4; ++k) c[k] = Vector(Real(e[size_t(k)].u), Real(e[size_t(k)].v), Real(e[size_t(k)].w));
    uvs.push_back(UVWStruct(c[0], c[1], c[2], c[3]));
  }
  BaseTag* pred = nullptr;
  for (const host::MeshSelection& s : mesh.selections) {
    SelectionTag* t = SelectionTag::Alloc(Tpolygonselection);
    t->SetName(s.name.c_str());
    for (int i : s.polygons) t->GetBaseSelect()->Select(i);
    op->InsertTag(t, pred);
    pred = t;
  }
  return op;
}

// Every corner that a polygon of the UVW object uses lies in 0..1 on each axis.
::testing::AssertionResult insideUnitSquare(const PolygonObject* uvw) {
  const Vector* p = uvw->GetPointR();
  const Real slack = Real(kEps * 10);
  for (LONG i = 0; i < uvw->GetPolygonCount(); ++i) {
    const CPolygon& poly = uvw->GetPolygonR()[i];
    for (LONG k = 0; k < cornerCount(poly); ++k) {
      const Vector& v = p[cornerPoint(poly, k)];
      for (int c = 0; c < 3; ++c)
        if (!(v[c] >= -slack && v[c] <= 1 + slack))
          return ::testing::AssertionFailure() << "polygon " << i << " corner " << k << " at " << v.x << ", " << v.y
                                               << ", " << v.z;
    }
  }
  return ::testing::AssertionSuccess();
}

struct Step {
  LONG button;
  LONG mode = 0, count = 0;
};
struct ModelCase {
  std::string name;
  std::vector<Step> steps;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class SpiderLayout : public LayoutTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(SpiderLayout, StaysInsideTheUnitSquare) {
  // The set-up installs the mesh: without it the check has not been made.
  ASSERT_TRUE(std::ifstream(kSpider).good()) << kSpider << " is missing (package assimp-testmodels, tools/setup.sh)";
  host::MeshData mesh;
  std::string error;
  ASSERT_TRUE(host::readObj(kSpider, mesh, error)) << error;
  ASSERT_TRUE(mesh.hasUVs);
  std::vector<UVWStruct> uvs;
  LayoutScene s(doc, spiderObject(mesh, uvs), uvs);
  ASSERT_EQ(s.uvw->GetTag(Tpolygonselection, LONG(mesh.selections.size()) - 1) != nullptr, true);

  for (const Step& step : GetParam().steps) {
    s.bc->SetLong(UVWOBJ_ARRANGE_MODE, step.mode);
    s.bc->SetLong(UVWOBJ_ARRANGE_COUNT, step.count);
    ASSERT_TRUE(host::pressButton(s.tag, step.button));
  }
  EXPECT_TRUE(insideUnitSquare(s.uvw));
  EXPECT_EQ(s.undoSteps(), 1 + GetParam().steps.size());

  // The write-back carries the layout into the spider's UVW tag.
  host::evaluate(doc);
  const UVWTag* tag = static_cast<const UVWTag*>(s.source->GetTag(Tuvw));
  const UVWStruct e = uvwEntry(tag, 7);
  EXPECT_EQ(e.a, s.uvw->GetPointR()[s.uvw->GetPolygonR()[7].a]);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SpiderLayout,
    ::testing::Values(ModelCase{"fit", {{UVWOBJ_FITUVW}}},
                      ModelCase{"fit then divide", {{UVWOBJ_FITUVW}, {UVWOBJ_DIVIDEUVW}}},
                      ModelCase{"box projection", {{UVWOBJ_SETOBJECTUVW}}},
                      ModelCase{"box projection, divide and undivide",
                                {{UVWOBJ_SETOBJECTUVW}, {UVWOBJ_DIVIDEUVW}, {UVWOBJ_UNDIVIDEUVW}}},
                      ModelCase{"normals in one row", {{UVWOBJ_MAPNORMALS, 0, 0}}},
                      ModelCase{"normals in one column", {{UVWOBJ_MAPNORMALS, 1, 0}}},
                      ModelCase{"normals in a grid", {{UVWOBJ_MAPNORMALS, 2, 0}}},
                      ModelCase{"normals in a grid, then divided", {{UVWOBJ_MAPNORMALS, 2, 0}, {UVWOBJ_DIVIDEUVW}}}),
    ByName());

// Divide puts each group's polygons into its own cell: on the fitted spider, no polygon of one
// group shares a cell with another group's.
TEST_F(LayoutTest, SpiderGroupsKeepToTheirCells) {
  ASSERT_TRUE(std::ifstream(kSpider).good()) << kSpider << " is missing";
  host::MeshData mesh;
  std::string error;
  ASSERT_TRUE(host::readObj(kSpider, mesh, error)) << error;
  std::vector<UVWStruct> uvs;
  LayoutScene s(doc, spiderObject(mesh, uvs), uvs);
  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_FITUVW));
  const std::vector<Vector> fitted = pointsOf(s.uvw);
  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_DIVIDEUVW));

  // Which group moves each polygon: the first holding it, else the rest (after the groups).
  const LONG groups = LONG(mesh.selections.size());
  std::vector<LONG> groupOf(mesh.polygons.size(), -1);
  for (LONG g = groups - 1; g >= 0; --g)
    for (int i : mesh.selections[size_t(g)].polygons) groupOf[size_t(i)] = g;
  const bool rest = std::find(groupOf.begin(), groupOf.end(), -1) != groupOf.end();
  const DivideGrid grid = divideGrid(groups + (rest ? 1 : 0));
  for (LONG i = 0; i < s.uvw->GetPolygonCount(); ++i) {
    const LONG cellIndex = groupOf[size_t(i)] < 0 ? groups : groupOf[size_t(i)];
    const Real u0 = Real(cellIndex % grid.cols) * grid.w, v0 = Real(cellIndex / grid.cols) * grid.h;
    const Box b = s.box(i);
    ASSERT_TRUE(b.lo.x >= u0 - kEps && b.hi.x <= u0 + grid.w + kEps && b.lo.y >= v0 - kEps &&
                b.hi.y <= v0 + grid.h + kEps)
        << "polygon " << i << " of cell " << cellIndex;
  }
  ASSERT_TRUE(host::pressButton(s.tag, UVWOBJ_UNDIVIDEUVW));
  EXPECT_TRUE(nearAll(pointsOf(s.uvw), fitted, kEps * 10));
}

}  // namespace
