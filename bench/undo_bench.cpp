// Undo after many steps: N one-point moves of a small object, then N undos, through the host's
// own API and end to end through a script run by the host program. Linear costs show as a time
// per step that stays flat as N grows.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host.h"
#include "uvw.h"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The mean time of an iteration per step, a plain number.
double microsecondsPerStep(const benchmark::State& state, double total, long steps) {
  return total * 1e6 / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) / double(steps);
}

// Arg: N. The moves are host actions, as the script's move is; only the undos are timed.
void BM_UndoAfterMoves(benchmark::State& state) {
  const LONG n = LONG(state.range(0));
  double total = 0;
  for (auto _ : state) {
    BaseDocument* doc = BaseDocument::Alloc();
    PolygonObject* op = PolygonObject::Alloc(8, 6);
    doc->InsertObject(op, nullptr, nullptr);
    host::setUndoLimits(doc, host::UndoLimits{n, 1 << 30});
    for (LONG k = 0; k < n; ++k)
      host::asAction([&] {
        doc->AddUndo(UNDOTYPE_CHANGE, op);
        op->GetPointW()[k % 8].x += 1;
      });
    const Clock::time_point t0 = Clock::now();
    for (LONG k = 0; k < n; ++k)
      if (!doc->DoUndo()) std::abort();
    const double t = seconds(t0, Clock::now());
    total += t;
    state.SetIterationTime(t);
    BaseDocument::Free(doc);
  }
  state.counters["us_per_step"] = microsecondsPerStep(state, total, n);
}
BENCHMARK(BM_UndoAfterMoves)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg: N. A script that loads the crate, moves one point N times and undoes them all with
// 'undo N', timed as a whole from the shell.
void BM_ScriptUndoAfterMoves(benchmark::State& state) {
  const long n = long(state.range(0));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tessary-undo-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "undo.script";
  {
    std::ofstream out(script);
    out << "load " << TESSARY_SOURCE_DIR << "/examples/data/crate.obj Box\n";
    out << "undo-limits " << n + 1 << " 1073741824\n";
    for (long k = 0; k < n; ++k) out << "move Box 1 0 0 " << k % 8 << "\n";
    out << "undo " << n << "\n";
  }
  const std::string cmd = "cd '" + dir.string() + "' && '" TESSARY_HOST_PROGRAM "' undo.script >/dev/null 2>&1";
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    const int status = std::system(cmd.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the script failed");
      break;
    }
    const double t = seconds(t0, Clock::now());
    total += t;
    state.SetIterationTime(t);
  }
  std::filesystem::remove_all(dir);
  state.counters["us_per_step"] = microsecondsPerStep(state, total, n);
}
BENCHMARK(BM_ScriptUndoAfterMoves)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
