// One press of the UV map tool's apply on a 1M-quad grid with a UVW tag: the undo step it records
// and the projection, beside its floor (the projection alone plus one plain copy of the tag's
// entries into memory already in use), measured in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host.h"
#include "projection.h"
#include "uvw.h"

namespace {

constexpr LONG kSide = 1000;  // kSide x kSide quads
constexpr LONG kQuads = kSide * kSide;

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The grid, its UVW tag and the tool working on it, in a document of its own.
class Fixture {
 public:
  Fixture() {
    // The host's records must outlive this static fixture: touch them before it is complete.
    host::clearRecords();
    doc = BaseDocument::Alloc();
    host::setActiveDocument(doc);
    const LONG side = kSide + 1;
    grid = PolygonObject::Alloc(side * side, kQuads);
    if (!grid) std::abort();
    Vector* p = grid->GetPointW();
    for (LONG j = 0; j < side; ++j)
      for (LONG i = 0; i < side; ++i) p[j * side + i] = Vector(Real(i), Real(j), Real((i * j) % 7));
    CPolygon* q = grid->GetPolygonW();
    for (LONG j = 0; j < kSide; ++j)
      for (LONG i = 0; i < kSide; ++i) {
        const LONG a = j * side + i;
        q[j * kSide + i] = CPolygon(a, a + 1, a + side + 1, a + side);
      }
    tag = UVWTag::Alloc(kQuads);
    if (!tag) std::abort();
    UVWObjMenu::initUVW(tag, grid);
    grid->InsertTag(tag);
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    tool = new (std::nothrow) UVMapTool;
    if (!tool || !tool->InitTool(doc, settings, nullptr)) std::abort();
    copy.resize(size_t(kQuads) * sizeof(UVWStruct));
  }
  ~Fixture() {
    delete tool;
    host::setActiveDocument(nullptr);
    BaseDocument::Free(doc);
    host::clearRecords();
  }

  // What the apply button does: confirm the target, record the undo step, project.
  void apply() {
    if (tool->initUndo()) tool->updateUVW(false);
  }
  void projectOnly() { tool->updateUVW(false); }
  void plainCopy() { std::memcpy(copy.data(), tag->GetDataAddressR(), copy.size()); }

  BaseDocument* doc = nullptr;
  PolygonObject* grid = nullptr;
  UVWTag* tag = nullptr;
  UVMapTool* tool = nullptr;
  BaseContainer settings;
  std::vector<unsigned char> copy;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Arg: projection type. Each iteration times the floor's two parts, then one apply; only the
// apply is the iteration's time. vs_floor compares the fastest of each.
void BM_ApplyWithUndo(benchmark::State& state) {
  Fixture& f = fixture();
  f.settings.SetLong(UVMAPTOOL_PROJECTION, LONG(state.range(0)));
  f.plainCopy();
  double apply = 0, floor = 0, fastestApply = 1e300, fastestFloor = 1e300;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    f.projectOnly();
    f.plainCopy();
    benchmark::ClobberMemory();
    const Clock::time_point t2 = Clock::now();
    f.apply();
    benchmark::ClobberMemory();
    const Clock::time_point t3 = Clock::now();
    const double a = seconds(t2, t3), fl = seconds(t0, t2);
    apply += a;
    floor += fl;
    fastestApply = std::min(fastestApply, a);
    fastestFloor = std::min(fastestFloor, fl);
    state.SetIterationTime(a);
  }
  const double n = double(state.iterations());
  state.counters["floor_ms"] = floor / n * 1e3;
  state.counters["vs_floor"] = fastestApply / fastestFloor;
  state.counters["undo_steps"] = double(host::undoSteps(f.doc).size());
}
BENCHMARK(BM_ApplyWithUndo)->ArgName("type")->Arg(PROJECTION_CUBIC)->Arg(PROJECTION_SPHERICAL)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
