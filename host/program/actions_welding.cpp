// Script actions for seam welding: which points of a UVW object are copies of one source point,
// so that a person can pick a copy to move or select and see its partners follow.
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "script.h"

namespace {

// Source point -> the UVW object points of its corners, in polygon and corner order; corners
// whose indices lie outside either object are left out.
std::map<LONG, std::vector<LONG>> copiesOfSourcePoints(PolygonObject* source, PolygonObject* uvw) {
  std::map<LONG, std::vector<LONG>> copies;
  const CPolygon* from = source->GetPolygonR();
  const CPolygon* to = uvw->GetPolygonR();
  for (LONG i = 0; i < source->GetPolygonCount(); ++i) {
    const LONG src[4] = {from[i].a, from[i].b, from[i].c, from[i].d};
    const LONG dst[4] = {to[i].a, to[i].b, to[i].c, to[i].d};
    for (int k = 0; k < (from[i].IsTriangle() ? 3 : 4); ++k) {
      if (src[k] < 0 || src[k] >= source->GetPointCount() || dst[k] < 0 || dst[k] >= uvw->GetPointCount()) continue;
      std::vector<LONG>& list = copies[src[k]];
      if (std::find(list.begin(), list.end(), dst[k]) == list.end()) list.push_back(dst[k]);
    }
  }
  return copies;
}

void printCopies(script::Context& ctx, const script::Args& args) {
  args.expectAtMost(1);
  PolygonObject* uvw = script::findPolygonObject(ctx, args.word(0));
  const std::string name = "'" + uvw->GetName().str() + "'";
  BaseTag* tag = script::findTag(ctx, uvw, "uvwobject");
  BaseList2D* link = tag->GetDataInstance()->GetLink(3000, ctx.doc, Opolygon);
  if (!link) throw script::Error("the UVW Object Tag of " + name + " names no source polygon object");
  PolygonObject* source = static_cast<PolygonObject*>(link);
  if (source->GetPolygonCount() != uvw->GetPolygonCount())
    throw script::Error(name + " has " + std::to_string(uvw->GetPolygonCount()) + " polygons, its source '" +
                        source->GetName().str() + "' " + std::to_string(source->GetPolygonCount()));

  const std::map<LONG, std::vector<LONG>> copies = copiesOfSourcePoints(source, uvw);
  long shared = 0;
  for (const auto& entry : copies) shared += entry.second.size() > 1;
  std::printf("copies on %s of the points of '%s' shared by several corners (%ld):\n", name.c_str(),
              source->GetName().str().c_str(), shared);
  const Vector* p = uvw->GetPointR();
  for (const auto& [point, list] : copies) {
    if (list.size() < 2) continue;
    bool together = true;
    std::string line;
    for (LONG i : list) {
      together = together && p[i] == p[list[0]];
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s%d (%.6g, %.6g, %.6g)", line.empty() ? "" : ", ", int(i), double(p[i].x),
                    double(p[i].y), double(p[i].z));
      line += buf;
    }
    std::printf("  source point %d: %s%s\n", int(point), line.c_str(), together ? "" : "  [apart]");
  }
}

}  // namespace

TESSARY_SCRIPT_ACTION("print copies", "print copies OBJECT",
                      "Prints, for a UVW object, the copies of every source point that several polygon corners share, "
                      "with their positions; copies that do not coincide are marked apart.",
                      printCopies);
