// The UV map tool's drawing: one Draw pass of the tool on a 1M-quad object (and the allocations it
// makes: none once the view's log has its capacity), and one picture of that object with the tool
// at 1920x1080.
#include <benchmark/benchmark.h>

#include <chrono>

#include "counting_new.h"
#include "host.h"
#include "host_picture.h"
#include "host_view.h"
#include "sphere_mesh.h"
#include "uvw.h"

namespace {

// The tool active on a 1M-quad sphere, cylindrical along +Y, and a 1920x1080 view of it.
struct Scene {
  BaseDocument* doc = BaseDocument::Alloc();
  UVMapTool* tool = new (std::nothrow) UVMapTool;
  BaseContainer settings;
  host::View view;
  Scene() {
    host::setActiveDocument(doc);
    PolygonObject* op = makeSphere(1000, 1000);
    op->InsertTag(UVWTag::Alloc(op->GetPolygonCount()));
    doc->InsertObject(op, nullptr, nullptr);
    doc->SetActiveObject(op);
    if (!tool || !tool->InitTool(doc, settings, nullptr)) std::abort();
    settings.SetLong(UVMAPTOOL_PROJECTION, PROJECTION_CYLINDRICAL);
    settings.SetLong(UVMAPTOOL_AXIS, 2);
    view.width = 1920;
    view.height = 1080;
    view.camera.frame = LMatrix(LVector(0, 120, -320), LVector(1, 0, 0), LVector(0, 0.936, 0.351),
                                LVector(0, -0.351, 0.936));
    pass();  // the log takes its capacity
  }
  LONG pass() {
    view.beginPass();
    return tool->Draw(doc, settings, &view, nullptr, nullptr, TOOLDRAWFLAGS(0));
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_ToolDrawPass(benchmark::State& state) {
  Scene& s = scene();
  long allocated = 0;
  for (auto _ : state) {
    const long before = newCalls.load();
    benchmark::DoNotOptimize(s.pass());
    allocated += newCalls.load() - before;
  }
  state.counters["calls"] = double(s.view.log().size());
  state.counters["allocations_per_pass"] = double(allocated) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_ToolDrawPass)->Unit(benchmark::kMicrosecond);

void BM_Picture(benchmark::State& state) {
  Scene& s = scene();
  if (!host::pictureRendererAvailable()) {
    state.SkipWithError("built without a picture renderer");
    return;
  }
  s.pass();
  host::Canvas picture;
  std::string error;
  double prepare = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    host::PictureScene prepared;
    host::preparePicture(s.view, s.doc, prepared);
    prepare += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!host::rasterise(prepared, picture, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["prepare_ms"] = prepare * 1e3 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_Picture)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
