// Canvas throughput: full-canvas fills against memset, and many small polygons as the UV view
// draws them.
#include "host_canvas.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 4096;

host::Canvas makeCanvas(int bits) {
  host::Canvas c;
  if (!c.init(kSize, kSize, bits)) std::abort();
  return c;
}

// Args: bits per pixel, pen alpha.
void BM_FillRectWholeCanvas(benchmark::State& state) {
  host::Canvas c = makeCanvas(int(state.range(0)));
  c.setColor(10, 20, 30, int(state.range(1)));
  for (auto _ : state) {
    c.fillRect(0, 0, kSize - 1, kSize - 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.data().size()));
}
BENCHMARK(BM_FillRectWholeCanvas)->Args({24, 255})->Args({32, 255})->Args({32, 128})->Unit(benchmark::kMillisecond);

// The floor for the opaque fills above: memset of the very same buffer.
void BM_MemsetWholeCanvas(benchmark::State& state) {
  host::Canvas c = makeCanvas(int(state.range(0)));
  // The vector behind data() is not const; only the accessor is.
  unsigned char* bytes = const_cast<unsigned char*>(c.data().data());
  const size_t size = c.data().size();
  for (auto _ : state) {
    std::memset(bytes, 0x5a, size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_MemsetWholeCanvas)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

// 1000x1000 grid of small skewed quads, 4 pixels apart, over the 4096x4096 canvas.
// Arg: 0 fill only, 1 outline only, 2 both.
void BM_GridQuads(benchmark::State& state) {
  constexpr int kGrid = 1000;
  std::vector<host::CanvasPoint> pts;
  pts.reserve(size_t(kGrid) * kGrid * 5);
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      const int x = 4 * i + 40, y = 4 * j + 40;
      pts.push_back({x, y + 1});
      pts.push_back({x + 2, y});
      pts.push_back({x + 3, y + 2});
      pts.push_back({x + 1, y + 3});
      pts.push_back({x, y + 1});  // closes the outline
    }
  host::Canvas c = makeCanvas(32);
  const int mode = int(state.range(0));
  for (auto _ : state) {
    for (size_t q = 0; q < pts.size(); q += 5) {
      if (mode != 1) {
        c.setColor(60, 120, 200, 255);
        c.fillPolygon(&pts[q], 4);
      }
      if (mode != 0) {
        c.setColor(255, 255, 255, 255);
        c.polyLine(&pts[q], 5);
      }
    }
    benchmark::ClobberMemory();
  }
  const double quads = double(kGrid) * kGrid;
  state.counters["per_quad"] =
      benchmark::Counter(quads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(quads));
}
BENCHMARK(BM_GridQuads)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
