// Projection engine throughput: each projection type and layout over a 1M-quad mesh, against the
// least work any projection must do there (the floor: read every polygon and its corners' points,
// write one entry per polygon into the same tag); and one realtime recompute of a 100k-quad
// object through the tool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "host.h"
#include "projection.h"
#include "sphere_mesh.h"
#include "uvw.h"

namespace {

struct Scene {
  PolygonObject* op;
  UVWTag* tag;
  projection::Mesh mesh;
  LONG corners;
};

Scene& millionQuads() {
  static Scene s = [] {
    Scene sc;
    sc.op = makeSphere(1000, 1000);
    sc.tag = UVWTag::Alloc(sc.op->GetPolygonCount());
    if (!sc.tag) std::abort();
    sc.mesh.polygonCount = sc.op->GetPolygonCount();
    sc.mesh.polygons = sc.op->GetPolygonR();
    sc.mesh.points = sc.op->GetPointR();
    sc.mesh.pointCount = sc.op->GetPointCount();
    sc.mesh.mp = sc.op->GetMp();
    sc.corners = 4 * sc.mesh.polygonCount;
    return sc;
  }();
  return s;
}

// The wall time of each iteration, in seconds: their mean and the fastest.
struct Timing {
  double mean = 0, fastest = 0;
};
template <class Run>
Timing timeIterations(benchmark::State& state, const Run& run) {
  double total = 0, fastest = 1e300;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    run();
    benchmark::ClobberMemory();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += t;
    fastest = std::min(fastest, t);
  }
  return Timing{total / double(std::max<benchmark::IterationCount>(state.iterations(), 1)), fastest};
}

// Mean nanoseconds per corner, a plain number.
double nsPerCorner(const Timing& t, LONG corners) { return t.mean * 1e9 / double(corners); }

// What the engine reads and writes, with the least arithmetic between: each corner's point, its
// x and y standing in for (u, v).
void floorRun(const Scene& s) {
  const UVWWriter out(s.tag);
  const Vector* pts = s.mesh.points;
  const CPolygon* polys = s.mesh.polygons;
  auto corner = [pts](LONG k) { return Vector(pts[k].x, pts[k].y, 0); };
  for (LONG i = 0; i < s.mesh.polygonCount; ++i) {
    const CPolygon& q = polys[i];
    out.set(i, UVWStruct(corner(q.a), corner(q.b), corner(q.c), corner(q.d)));
  }
}

// The fastest of a few floor runs, measured once per process after a warm-up.
double floorSeconds() {
  static const double seconds = [] {
    Scene& s = millionQuads();
    floorRun(s);
    double fastest = 1e300;
    for (int k = 0; k < 40; ++k) {
      const auto start = std::chrono::steady_clock::now();
      floorRun(s);
      benchmark::ClobberMemory();
      fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
  }();
  return seconds;
}

void BM_Floor(benchmark::State& state) {
  Scene& s = millionQuads();
  const Timing t = timeIterations(state, [&] { floorRun(s); });
  state.counters["ns_per_corner"] = nsPerCorner(t, s.corners);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

// Args: projection type, layout. vs_floor is the fastest run against the fastest floor run: the
// same statistic on both sides, and the one a busy machine disturbs least.
void BM_Project(benchmark::State& state) {
  Scene& s = millionQuads();
  projection::Settings settings;
  settings.type = LONG(state.range(0));
  settings.layout = LONG(state.range(1));
  settings.rad = s.op->GetRad();
  const Vector r = settings.rad;
  settings.cylRad = Vector(std::sqrt(r.y * r.y + r.z * r.z), std::sqrt(r.x * r.x + r.z * r.z),
                           std::sqrt(r.x * r.x + r.y * r.y));
  const double floor = floorSeconds();
  // Working memory kept from run to run, as the tool keeps it.
  std::vector<Real> memory;
  const Timing t = timeIterations(state, [&] { projection::projectToTag(settings, s.mesh, s.tag, &memory); });
  state.counters["ns_per_corner"] = nsPerCorner(t, s.corners);
  state.counters["vs_floor"] = t.fastest / floor;
}
BENCHMARK(BM_Project)
    ->ArgNames({"type", "layout"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// One realtime recompute of a 100k-quad object, end to end through the tool.
void BM_RealtimeRecompute(benchmark::State& state) {
  BaseDocument* doc = BaseDocument::Alloc();
  host::setActiveDocument(doc);
  PolygonObject* op = makeSphere(250, 400);
  op->InsertTag(UVWTag::Alloc(op->GetPolygonCount()));
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  UVMapTool* tool = new (std::nothrow) UVMapTool;
  BaseContainer settings;
  if (!tool || !tool->InitTool(doc, settings, nullptr)) std::abort();
  settings.SetLong(UVMAPTOOL_PROJECTION, LONG(state.range(0)));
  settings.SetBool(UVMAPTOOL_REALTIME, true);
  const Timing t = timeIterations(state, [&] { tool->updateUVW(true); });
  state.counters["ns_per_corner"] = nsPerCorner(t, 4 * op->GetPolygonCount());
  delete tool;
  host::setActiveDocument(nullptr);
  BaseDocument::Free(doc);
  host::clearRecords();
}
BENCHMARK(BM_RealtimeRecompute)->ArgName("type")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
