// Auto weld at an evaluation, on a UVW object of 1M quads whose inner points have four copies
// each: after nothing moved and after one copy moved (its three partners follow), each against a
// plain pass over the same corners measured in the same iterations: every corner's point, read
// through the polygon's point index, compared with a recorded copy of the points. The write-back
// is off, so the evaluation is the weld update alone; the allocations it makes are counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "uvw_grid_fixture.h"

namespace {

constexpr LONG kSide = 1000;  // kSide x kSide quads
constexpr double kCorners = 4.0 * kSide * kSide;

class Fixture : public UVWGrid {
 public:
  Fixture() : UVWGrid(kSide) {
    bc->SetBool(UVWOBJ_AUTOWELD, true);
    bc->SetBool(UVWOBJ_AUTOUPDATE, false);
    const auto t0 = std::chrono::steady_clock::now();
    host::evaluate(doc);  // builds the weld table
    buildSeconds = benchSeconds(t0, std::chrono::steady_clock::now());
    recorded.assign(uvw->GetPointR(), uvw->GetPointR() + uvw->GetPointCount());
  }

  // The floor of a weld pass: each corner's point against where it was recorded.
  long plainPass() const {
    const CPolygon* q = uvw->GetPolygonR();
    const Vector* p = uvw->GetPointR();
    const Vector* r = recorded.data();
    const LONG n = uvw->GetPolygonCount();
    long differ = 0;
    for (LONG i = 0; i < n; ++i) {
      const CPolygon& c = q[i];
      differ += (p[c.a] != r[c.a]) + (p[c.b] != r[c.b]) + (p[c.c] != r[c.c]);
      if (c.c != c.d) differ += p[c.d] != r[c.d];
    }
    return differ;
  }

  std::vector<Vector> recorded;
  double buildSeconds = 0;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

template <class Prepare>
void run(benchmark::State& state, Prepare prepare) {
  Fixture& f = fixture();
  double evaluation = 0, plain = 0;
  long allocations = 0;
  for (auto _ : state) {
    prepare(f);
    const long before = host::allocationCount();
    timePassThenEvaluation(f.doc, state, [&f] { return f.plainPass(); }, evaluation, plain);
    allocations += host::allocationCount() - before;
  }
  const double n = double(state.iterations()) * kCorners;
  state.counters["ns_per_corner"] = evaluation * 1e9 / n;
  state.counters["plain_ns_per_corner"] = plain * 1e9 / n;
  state.counters["ratio"] = evaluation / plain;
  state.counters["allocations"] = double(allocations) / double(state.iterations());
  state.counters["table_build_s"] = f.buildSeconds;
}

void BM_AutoWeldNothingMoved(benchmark::State& state) {
  run(state, [](Fixture&) {});
}
BENCHMARK(BM_AutoWeldNothingMoved)->UseManualTime()->Unit(benchmark::kMillisecond);

// An inner copy in the middle of the grid moves back and forth; its three partners follow.
void BM_AutoWeldOnePointMoved(benchmark::State& state) {
  const LONG quad = (kSide / 2) * kSide + kSide / 2;
  const LONG copy = 4 * quad;  // corner a of that quad
  int turn = 0;
  run(state, [&](Fixture& f) {
    turn ^= 1;
    f.uvw->GetPointW()[copy] += Vector(turn ? Real(0.001) : Real(-0.001), 0, 0);
  });
}
BENCHMARK(BM_AutoWeldOnePointMoved)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
