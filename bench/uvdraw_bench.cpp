// The UV draw command at 4096 x 4096: a 1000 x 1000 grid of quads drawn outlined and filled,
// the white background against a plain memset of a canvas of the same size, and the whole
// rendering with the hand-over to the picture viewer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "host_canvas.h"
#include "host_viewer.h"
#include "uvdraw.h"

namespace {

constexpr LONG kSize = 4096;
constexpr LONG kGrid = 1000;
constexpr double kQuads = double(kGrid) * kGrid;
constexpr double kMegapixels = double(kSize) * kSize / 1e6;
#ifdef API_R12
constexpr LONG kBits = 24;
#else
constexpr LONG kBits = 32;
#endif

// One object for all benchmarks: a grid of quads covering the UV square.
struct Layout {
  PolygonObject* op = nullptr;
  UVWTag* tag = nullptr;
  Layout() {
    const LONG side = kGrid + 1;
    op = PolygonObject::Alloc(side * side, kGrid * kGrid);
    tag = UVWTag::Alloc(kGrid * kGrid);
    if (!op || !tag) std::abort();
    const Real step = Real(1) / Real(kGrid);
    for (LONG j = 0; j < side; ++j)
      for (LONG i = 0; i < side; ++i) op->GetPointW()[j * side + i] = Vector(Real(i) * step, Real(j) * step, 0);
    for (LONG j = 0; j < kGrid; ++j)
      for (LONG i = 0; i < kGrid; ++i) {
        const LONG n = j * kGrid + i, a = j * side + i;
        op->GetPolygonW()[n] = CPolygon(a, a + 1, a + side + 1, a + side);
        const Vector* p = op->GetPointR();
        UVWStruct e(p[a], p[a + 1], p[a + side + 1], p[a + side]);
#ifdef API_R12
        UVWTag::Set(tag->GetDataAddressW(), n, e);
#else
        tag->SetSlow(n, e);
#endif
      }
    op->InsertTag(tag);
  }
  ~Layout() {
    BaseObject* o = op;
    BaseObject::Free(o);
  }
};

Layout& layout() {
  static Layout l;
  return l;
}

UVDrawMenu* makeMenu(bool filled) {
  UVDrawMenu* m = new (std::nothrow) UVDrawMenu;
  if (!m) std::abort();
  m->object = layout().op;
  m->uvwTag = layout().tag;
  m->selCount = 0;
  m->width = kSize;
  m->height = kSize;
  m->filled = filled;
  return m;
}

GeClipMap* makeCanvas() {
  GeClipMap* map = GeClipMap::Alloc();
  if (!map || map->Init(kSize, kSize, kBits) != IMAGERESULT_OK) std::abort();
  return map;
}

void perPolygonAndMegapixel(benchmark::State& state) {
  state.counters["per_polygon"] =
      benchmark::Counter(kQuads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_megapixel"] =
      benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One pass of drawPoly over every quad. Arg: 0 outlined, 1 filled.
void BM_DrawPass(benchmark::State& state) {
  UVDrawMenu* menu = makeMenu(state.range(0) != 0);
  GeClipMap* map = makeCanvas();
  map->BeginDraw();
  for (auto _ : state) {
    menu->drawPoly(map, LVector(0.2, 0.4, 0.8), false);
    benchmark::ClobberMemory();
  }
  map->EndDraw();
  perPolygonAndMegapixel(state);
  GeClipMap::Free(map);
  delete menu;
}
BENCHMARK(BM_DrawPass)->ArgName("filled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The background as the command paints it.
void BM_BackgroundFill(benchmark::State& state) {
  GeClipMap* map = makeCanvas();
  map->BeginDraw();
  map->SetColor(255, 255, 255, 255);
  for (auto _ : state) {
    map->FillRect(0, 0, kSize, kSize);
    benchmark::ClobberMemory();
  }
  map->EndDraw();
  state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * (kBits / 8));
  GeClipMap::Free(map);
}
BENCHMARK(BM_BackgroundFill)->Unit(benchmark::kMillisecond);

// The floor for the background: a plain memset over the buffer of a canvas of the same size and
// depth. The canvas is ours, so writing through its (read-only) buffer pointer is sound.
void BM_BackgroundMemset(benchmark::State& state) {
  host::Canvas canvas;
  if (!canvas.init(kSize, kSize, kBits)) std::abort();
  unsigned char* bytes = const_cast<unsigned char*>(canvas.data().data());
  const size_t count = canvas.data().size();
  for (auto _ : state) {
    std::memset(bytes, 255, count);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_BackgroundMemset)->Unit(benchmark::kMillisecond);

// The whole rendering of the command: canvas, background, the rest pass, the bitmap and its copy
// in the picture viewer. Arg: 0 outlined, 1 filled.
void BM_DrawWhole(benchmark::State& state) {
  UVDrawMenu* menu = makeMenu(state.range(0) != 0);
  menu->CreateLayout();
  menu->InitValues();
  for (auto _ : state) {
    menu->draw();
    host::clearPictureViewer();
  }
  perPolygonAndMegapixel(state);
  delete menu;
}
BENCHMARK(BM_DrawWhole)->ArgName("filled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
