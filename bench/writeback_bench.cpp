// The UVW object tag's write-back at an evaluation, on a UVW object of 1M quads: after no change
// and after every point moved, each against a plain sequential read and compare of the same
// points and UVW entries measured in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "host.h"
#include "uvw.h"

namespace {

constexpr LONG kSide = 1000;  // kSide x kSide quads
constexpr LONG kQuads = kSide * kSide;
constexpr double kCorners = 4.0 * kQuads;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A grid of quads with a UVW tag, its UVW object built by the menu command, in a document of
// its own; the plug-in's tag and command are registered for the benchmark's life.
class Fixture {
 public:
  Fixture() {
#ifdef API_R12
    BaseBitmap* icon = nullptr;
#else
    String icon;
#endif
    if (!RegisterTagPlugin(ID_UVWOBJTAG, "UVW Object Tag", TAG_EXPRESSION | TAG_VISIBLE | PLUGINFLAG_HIDE,
                           UVWObjTag::Alloc, "TuvwObj", icon, 0) ||
        !RegisterCommandPlugin(ID_UVWOBJMENU, "UVW Object", 0, icon, "", new (std::nothrow) UVWObjMenu))
      std::abort();
    doc = BaseDocument::Alloc();
    const LONG side = kSide + 1;
    PolygonObject* grid = PolygonObject::Alloc(side * side, kQuads);
    Vector* p = grid->GetPointW();
    for (LONG j = 0; j < side; ++j)
      for (LONG i = 0; i < side; ++i) p[j * side + i] = Vector(Real(i), Real(j), 0);
    CPolygon* q = grid->GetPolygonW();
    for (LONG j = 0; j < kSide; ++j)
      for (LONG i = 0; i < kSide; ++i) {
        const LONG a = j * side + i;
        q[j * kSide + i] = CPolygon(a, a + 1, a + side + 1, a + side);
      }
    UVWTag* tag = UVWTag::Alloc(kQuads);
    UVWObjMenu::initUVW(tag, grid);
    grid->InsertTag(tag);
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    if (!host::runCommand(ID_UVWOBJMENU, doc).result) std::abort();
    source = tag;
    uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
    if (uvw->GetPointCount() != LONG(kCorners)) std::abort();
  }
  ~Fixture() {
    BaseDocument::Free(doc);
    host::unregisterAll();
  }

  // The floor: every point against its corner of the source tag, in order, nothing written.
  long readAndCompare() const {
    const UVWStruct* e = static_cast<const UVWStruct*>(source->GetDataAddressR());
    const Vector* p = uvw->GetPointR();
    long differ = 0;
    for (LONG i = 0; i < kQuads; ++i, ++e, p += 4)
      differ += (p[0] != e->a) + (p[1] != e->b) + (p[2] != e->c) + (p[3] != e->d);
    return differ;
  }

  BaseDocument* doc = nullptr;
  UVWTag* source = nullptr;
  PolygonObject* uvw = nullptr;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void report(benchmark::State& state, double writeBack, double read) {
  const double n = double(state.iterations()) * kCorners;
  state.counters["ns_per_corner"] = writeBack * 1e9 / n;
  state.counters["read_ns_per_corner"] = read * 1e9 / n;
  state.counters["ratio"] = writeBack / read;
}

// One plain read-and-compare of the data, then one evaluation; only the evaluation is the
// iteration's time, the read is kept for the ratio.
void timeOneEvaluation(Fixture& f, benchmark::State& state, double& writeBack, double& read) {
  const Clock::time_point t0 = Clock::now();
  long differ = f.readAndCompare();
  benchmark::DoNotOptimize(differ);
  const Clock::time_point t1 = Clock::now();
  host::evaluate(f.doc);
  const Clock::time_point t2 = Clock::now();
  read += seconds(t0, t1);
  writeBack += seconds(t1, t2);
  state.SetIterationTime(seconds(t1, t2));
}

void BM_EvaluateAfterNoChange(benchmark::State& state) {
  Fixture& f = fixture();
  host::evaluate(f.doc);  // whatever an earlier run left is written now
  double writeBack = 0, read = 0;
  for (auto _ : state) {
    timeOneEvaluation(f, state, writeBack, read);
  }
  report(state, writeBack, read);
}
BENCHMARK(BM_EvaluateAfterNoChange)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EvaluateAfterEveryPointMoved(benchmark::State& state) {
  Fixture& f = fixture();
  // Two layouts taken in turn, so that every point differs from its entry at each evaluation.
  std::vector<Vector> layouts[2];
  layouts[0].assign(f.uvw->GetPointR(), f.uvw->GetPointR() + f.uvw->GetPointCount());
  layouts[1] = layouts[0];
  for (Vector& v : layouts[1]) v += Vector(Real(0.5), Real(0.25), Real(0.125));
  int turn = 0;
  double writeBack = 0, read = 0;
  for (auto _ : state) {
    turn ^= 1;
    std::copy(layouts[turn].begin(), layouts[turn].end(), f.uvw->GetPointW());
    timeOneEvaluation(f, state, writeBack, read);
  }
  report(state, writeBack, read);
}
BENCHMARK(BM_EvaluateAfterEveryPointMoved)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
