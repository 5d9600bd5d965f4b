// The UVW object tag's drawing: one pass of the distortion display (each measure, with outlines)
// on a 1M-quad object, in ns per polygon, with the allocations it makes: the host's allocator
// (the area measure's two arrays, nothing for the others) and operator new (none).
#include <benchmark/benchmark.h>

#include "counting_new.h"
#include "host_view.h"
#include "uvw_grid_fixture.h"

namespace {

// A 1000 x 1000 grid's UVW object; the view counts the 5M calls of a pass without keeping them.
struct Scene {
  UVWGrid grid{1000};
  BaseTag* tag = grid.uvw->GetTag(ID_UVWOBJTAG);
  UVWObjTag* data = static_cast<UVWObjTag*>(tag->GetNodeData());
  host::View view;
  Scene() {
    view.keepLog = false;
    // Some UVs moved, so that the measures see distortion.
    Vector* uv = grid.uvw->GetPointW();
    for (LONG i = 0; i < grid.uvw->GetPointCount(); i += 7) uv[i].x += Real(0.0001);
    grid.uvw->Message(MSG_POINTS_CHANGED);
    host::evaluate(grid.doc);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_DistortionPass(benchmark::State& state) {
  Scene& s = scene();
  const LONG mode = LONG(state.range(0));
  s.grid.bc->SetLong(UVWOBJ_DISTORTION_MODE, mode);
  long news = 0, hostAllocations = 0;
  for (auto _ : state) {
    const long newBefore = newCalls.load(), hostBefore = host::allocationCount();
    s.view.beginPass();
    benchmark::DoNotOptimize(s.data->Draw(static_cast<TagNode*>(s.tag), s.grid.uvw, &s.view, nullptr));
    news += newCalls.load() - newBefore;
    hostAllocations += host::allocationCount() - hostBefore;
  }
  const double passes = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const LONG polygons = s.grid.grid->GetPolygonCount();
  state.counters["time_per_polygon"] =
      benchmark::Counter(double(polygons) * passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["calls"] = double(s.view.callCount());
  state.counters["host_allocations_per_pass"] = double(hostAllocations) / passes;
  state.counters["new_per_pass"] = double(news) / passes;
}
BENCHMARK(BM_DistortionPass)->DenseRange(1, 4)->ArgName("mode")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
