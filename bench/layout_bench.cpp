// The UVW object tag's normal projection and divide buttons on grids of 10k, 100k and 1M quads:
// time per corner (flat from 10k to 1M when the work is linear) and the host allocations each
// press makes (the same at every size when none is made per polygon). Each press is undone
// after its timing, so every iteration starts from the same points and the undo log stays short.
// The undo entry alone and the projection's maths alone are timed beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "host.h"
#include "uvw_grid_fixture.h"
#include "uvwlayout.h"

namespace {

using Clock = std::chrono::steady_clock;

// A side x side grid of quads, bent along y so the normals differ, with its UVW object and two
// interleaved polygon selection tags on it (every 2nd and every 3rd polygon), the hardest case
// for the groups' runs.
struct Scene {
  explicit Scene(LONG side) : polygons(side * side) {
    registerUVWObjectPlugins();
    doc = BaseDocument::Alloc();
    const LONG n = side + 1;
    PolygonObject* grid = PolygonObject::Alloc(n * n, polygons);
    Vector* p = grid->GetPointW();
    for (LONG j = 0; j < n; ++j)
      for (LONG i = 0; i < n; ++i) p[j * n + i] = Vector(Real(i), Real(j), Real((i % 7) * (j % 5)) * Real(0.1));
    CPolygon* q = grid->GetPolygonW();
    for (LONG j = 0; j < side; ++j)
      for (LONG i = 0; i < side; ++i) q[j * side + i] = CPolygon(j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i);
    UVWTag* tag = UVWTag::Alloc(polygons);
    UVWObjMenu::initUVW(tag, grid);
    grid->InsertTag(tag);
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    if (!host::runCommand(ID_UVWOBJMENU, doc).result) std::abort();
    source = grid;
    uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
    objectTag = uvw->GetTag(ID_UVWOBJTAG);
    BaseTag* pred = objectTag;
    for (LONG every : {2, 3}) {
      SelectionTag* s = SelectionTag::Alloc(Tpolygonselection);
      for (LONG i = 0; i < polygons; i += every) s->GetBaseSelect()->Select(i);
      uvw->InsertTag(s, pred);
      pred = s;
    }
  }
  ~Scene() { BaseDocument::Free(doc); }

  LONG polygons;
  BaseDocument* doc = nullptr;
  PolygonObject* source = nullptr;
  PolygonObject* uvw = nullptr;
  BaseTag* objectTag = nullptr;
};

Scene& scene(LONG side) {
  static std::map<LONG, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& s = scenes[side];
  if (!s) s = std::make_unique<Scene>(side);
  return *s;
}

// Runs step once per iteration, timing it alone, then undoes the step it recorded, if any.
template <class Step>
void timeSteps(benchmark::State& state, Step step) {
  Scene& s = scene(LONG(state.range(0)));
  long allocations = 0;
  double seconds = 0;
  const size_t steps = host::undoSteps(s.doc).size();
  for (auto _ : state) {
    const long before = host::allocationCount();
    const Clock::time_point t0 = Clock::now();
    step(s);
    const Clock::time_point t1 = Clock::now();
    allocations += host::allocationCount() - before;
    const double t = std::chrono::duration<double>(t1 - t0).count();
    seconds += t;
    state.SetIterationTime(t);
    if (host::undoSteps(s.doc).size() > steps) s.doc->DoUndo();
  }
  const double presses = double(state.iterations());
  state.counters["ns_per_corner"] = seconds * 1e9 / (presses * 4.0 * s.polygons);
  state.counters["allocations"] = double(allocations) / presses;
  state.counters["polygons"] = double(s.polygons);
}

void press(benchmark::State& state, LONG button) {
  timeSteps(state, [button](Scene& s) { host::pressButton(s.objectTag, button); });
}

void BM_MapNormals(benchmark::State& state) {
  scene(LONG(state.range(0))).objectTag->GetDataInstance()->SetLong(UVWOBJ_ARRANGE_MODE, LONG(state.range(1)));
  press(state, UVWOBJ_MAPNORMALS);
}
// Sides 100, 317 and 1000: 10k, 100k and 1M quads; modes rows, columns, grid.
BENCHMARK(BM_MapNormals)
    ->ArgsProduct({{100, 317, 1000}, {0, 1, 2}})
    ->ArgNames({"side", "mode"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Divide(benchmark::State& state) { press(state, UVWOBJ_DIVIDEUVW); }
BENCHMARK(BM_Divide)->Arg(100)->Arg(317)->Arg(1000)->ArgName("side")->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of every press: the undo entry, a snapshot of the UVW object's points and polygons.
void BM_UndoEntry(benchmark::State& state) {
  timeSteps(state, [](Scene& s) { s.doc->AddUndo(UNDOTYPE_CHANGE, s.uvw); });
}
BENCHMARK(BM_UndoEntry)->Arg(100)->Arg(317)->Arg(1000)->ArgName("side")->UseManualTime()->Unit(benchmark::kMillisecond);

// The normal projection's maths alone, on the whole grid in rows.
void BM_MapNormalsMaths(benchmark::State& state) {
  timeSteps(state, [](Scene& s) { mapNormalsOnto(layoutMeshes(s.source, s.uvw), nullptr, 0, 0); });
}
BENCHMARK(BM_MapNormalsMaths)->Arg(100)->Arg(317)->Arg(1000)->ArgName("side")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
