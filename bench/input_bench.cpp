// One drag step of the UV map tool with realtime on, on a 100k-quad object, end to end through
// MouseInput: the host's drag loop delivers one step, the tool changes the setting, rebuilds its
// projection matrix, recomputes every UVW coordinate and asks for a redraw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "host.h"
#include "host_input.h"
#include "host_view.h"
#include "uvw.h"

namespace {

// A grid of cols x rows quads in the xz plane, bumped in y so that no projection is degenerate.
PolygonObject* makeGrid(LONG cols, LONG rows) {
  PolygonObject* op = PolygonObject::Alloc((cols + 1) * (rows + 1), cols * rows);
  if (!op) std::abort();
  Vector* p = op->GetPointW();
  for (LONG r = 0; r <= rows; ++r)
    for (LONG c = 0; c <= cols; ++c)
      p[r * (cols + 1) + c] = Vector(Real(c), Real(((c * 7 + r * 3) % 11) * 0.1), Real(r));
  CPolygon* q = op->GetPolygonW();
  for (LONG r = 0; r < rows; ++r)
    for (LONG c = 0; c < cols; ++c) {
      const LONG a = r * (cols + 1) + c;
      q[r * cols + c] = CPolygon(a, a + cols + 1, a + cols + 2, a + 1);
    }
  return op;
}

// Args: the hover id pressed (-1 the empty view, 0 the X move handle, 7 the Y rotate handle) and
// the projection type.
void BM_DragStep(benchmark::State& state) {
  BaseDocument* doc = BaseDocument::Alloc();
  host::setActiveDocument(doc);
  PolygonObject* op = makeGrid(400, 250);
  op->InsertTag(UVWTag::Alloc(op->GetPolygonCount()));
  doc->InsertObject(op, nullptr, nullptr);
  doc->SetActiveObject(op);
  UVMapTool* tool = new (std::nothrow) UVMapTool;
  BaseContainer settings;
  if (!tool || !tool->InitTool(doc, settings, nullptr)) std::abort();
  settings.SetLong(UVMAPTOOL_PROJECTION, LONG(state.range(1)));
  settings.SetBool(UVMAPTOOL_REALTIME, true);
  host::View& view = host::activeView();
  host::Window& win = host::activeWindow();
  BaseContainer msg;
  msg.SetLong(BFM_INPUT_CHANNEL, BFM_INPUT_MOUSELEFT);
  const LONG hover = LONG(state.range(0));

  double total = 0;
  Real dx = 1;
  for (auto _ : state) {
    win.arm({{dx, 0}}, false);
    dx = -dx;  // back and forth, so the settings stay where they started
    tool->hover = hover;
    const auto start = std::chrono::steady_clock::now();
    tool->MouseInput(doc, settings, &view, &win, msg);
    benchmark::ClobberMemory();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["ns_per_corner"] = mean * 1e9 / double(4 * op->GetPolygonCount());
  state.counters["ms_per_step"] = mean * 1e3;
  delete tool;
  host::setActiveDocument(nullptr);
  BaseDocument::Free(doc);
  host::clearRecords();
}
BENCHMARK(BM_DragStep)
    ->ArgNames({"hover", "type"})
    ->ArgsProduct({{-1, 0, 7}, {PROJECTION_FLAT, PROJECTION_CUBIC, PROJECTION_SPHERICAL, PROJECTION_CYLINDRICAL}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
