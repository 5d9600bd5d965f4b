// The benchmarks' UVW object: a grid of side x side quads with a box-projected UVW tag, made into
// a UVW object by the menu command in a document of its own. Every inner grid point is shared by
// four quads, so it has four copies in the UVW object. The plug-in's tag and command are
// registered for the fixture's life.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "host.h"
#include "uvw.h"

// Registers the plug-in's tag and UVW Object Menu command, once per process.
inline void registerUVWObjectPlugins() {
  static bool done = false;
  if (done) return;
  done = true;
#ifdef API_R12
  BaseBitmap* icon = nullptr;
#else
  String icon;
#endif
  if (!RegisterTagPlugin(ID_UVWOBJTAG, "UVW Object Tag", TAG_EXPRESSION | TAG_VISIBLE | PLUGINFLAG_HIDE,
                         UVWObjTag::Alloc, "TuvwObj", icon, 0) ||
      !RegisterCommandPlugin(ID_UVWOBJMENU, "UVW Object", 0, icon, "", new (std::nothrow) UVWObjMenu))
    std::abort();
}

class UVWGrid {
 public:
  explicit UVWGrid(LONG side) {
    registerUVWObjectPlugins();
    doc = BaseDocument::Alloc();
    const LONG row = side + 1;
    grid = PolygonObject::Alloc(row * row, side * side);
    Vector* p = grid->GetPointW();
    for (LONG j = 0; j < row; ++j)
      for (LONG i = 0; i < row; ++i) p[j * row + i] = Vector(Real(i), Real(j), 0);
    CPolygon* q = grid->GetPolygonW();
    for (LONG j = 0; j < side; ++j)
      for (LONG i = 0; i < side; ++i) {
        const LONG a = j * row + i;
        q[j * side + i] = CPolygon(a, a + 1, a + row + 1, a + row);
      }
    source = UVWTag::Alloc(side * side);
    UVWObjMenu::initUVW(source, grid);
    grid->InsertTag(source);
    doc->InsertObject(grid, nullptr, nullptr);
    doc->SetActiveObject(grid);
    if (!host::runCommand(ID_UVWOBJMENU, doc).result) std::abort();
    uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
    if (uvw->GetPointCount() != 4 * side * side) std::abort();
    bc = uvw->GetTag(ID_UVWOBJTAG)->GetDataInstance();
  }
  ~UVWGrid() {
    BaseDocument::Free(doc);
    host::unregisterAll();
  }
  UVWGrid(const UVWGrid&) = delete;
  UVWGrid& operator=(const UVWGrid&) = delete;

  BaseDocument* doc = nullptr;
  PolygonObject* grid = nullptr;
  UVWTag* source = nullptr;
  PolygonObject* uvw = nullptr;
  BaseContainer* bc = nullptr;  // the UVW Object Tag's settings
};

inline double benchSeconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Times one plain pass (kept for the ratio) and then one evaluation of the document, which alone
// is the iteration's time.
template <class Pass>
void timePassThenEvaluation(BaseDocument* doc, benchmark::State& state, Pass pass, double& evaluation, double& plain) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  long result = pass();
  benchmark::DoNotOptimize(result);
  const Clock::time_point t1 = Clock::now();
  host::evaluate(doc);
  const Clock::time_point t2 = Clock::now();
  plain += benchSeconds(t0, t1);
  evaluation += benchSeconds(t1, t2);
  state.SetIterationTime(benchSeconds(t1, t2));
}
