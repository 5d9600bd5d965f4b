// The preferences file with many entries: writing and reading it back grow linearly.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "c4d.h"
#include "host.h"
#include "host_prefs.h"

namespace {

// Args: entries in one container.
void BM_PreferencesSaveAndLoad(benchmark::State& state) {
  // A writable array, since mkdtemp replaces the X's in place with the name of the folder it
  // creates.
  char folder[] = "/tmp/tessary-prefs-bench-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  const std::string path = std::string(folder) + "/world.prefs";
  BaseContainer sub;
  for (LONG i = 0; i < LONG(state.range(0)); ++i) sub.InsData(i, GeData(LONG(i)));
  BaseContainer world;
  world.SetContainer(1019890, sub);
  std::string error;
  for (auto _ : state) {
    // Set again in every iteration because the reset below comes between the save and the load.
    // All four calls are timed.
    SetWorldContainer(world);
    if (!host::saveWorldContainer(path, error)) std::abort();
    host::resetWorldContainer();
    if (host::readWorldContainer(path, error) != host::WorldFile::Loaded) std::abort();
  }
  // One item is one entry's full round trip, saved and loaded: 30000 entries count 30000 items per
  // iteration, not 60000.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  // The file goes first: rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_PreferencesSaveAndLoad)->Arg(30000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
