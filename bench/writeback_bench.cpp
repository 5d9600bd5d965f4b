// The UVW object tag's write-back at an evaluation, on a UVW object of 1M quads: after no change
// and after every point moved, each against a plain sequential read and compare of the same
// points and UVW entries measured in the same iterations.
#include <benchmark/benchmark.h>

#include <vector>

#include "uvw_grid_fixture.h"

namespace {

constexpr LONG kSide = 1000;  // kSide x kSide quads
constexpr LONG kQuads = kSide * kSide;
constexpr double kCorners = 4.0 * kQuads;

class Fixture : public UVWGrid {
 public:
  Fixture() : UVWGrid(kSide) {}

  // The floor: every point against its corner of the source tag, in order, nothing written.
  long readAndCompare() const {
    const UVWStruct* e = static_cast<const UVWStruct*>(source->GetDataAddressR());
    const Vector* p = uvw->GetPointR();
    long differ = 0;
    for (LONG i = 0; i < kQuads; ++i, ++e, p += 4)
      differ += (p[0] != e->a) + (p[1] != e->b) + (p[2] != e->c) + (p[3] != e->d);
    return differ;
  }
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
  timePassThenEvaluation(f.doc, state, [&f] { return f.readAndCompare(); }, writeBack, read);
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
