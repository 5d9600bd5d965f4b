// A plug-in's res/ folder whose description holds many labelled elements, or one LONG with a long
// labelled CYCLE: reading the folder grows linearly with either.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_resource.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Puts `added` before the last '}' of the file.
void addBeforeLastBrace(const fs::path& p, const std::string& added) {
  std::string text = readText(p);
  text.insert(text.rfind('}'), added);
  std::ofstream(p, std::ios::binary) << text;
}

// A copy of the plug-in's res/ in a folder of its own with count more elements (cycle false) or
// one more LONG with a CYCLE of count entries (cycle true), every one labelled.
fs::path pluginFolder(long count, bool cycle) {
  std::string pattern = (fs::temp_directory_path() / "tessary-res-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  const fs::path folder = pattern;
  fs::copy(fs::path(TESSARY_SOURCE_DIR) / "res", folder / "res", fs::copy_options::recursive);
  std::ostringstream res, str;
  if (cycle) {
    res << "  LONG 100000 { CYCLE {";
    str << "  100000 \"cycle\" {";
    for (long i = 0; i < count; ++i) {
      res << ' ' << i << ';';
      str << ' ' << i << " \"entry\";";
    }
    res << " } }\n";
    str << " }\n";
  } else {
    for (long i = 0; i < count; ++i) {
      res << "  BOOL " << 100000 + i << " { }\n";
      str << "  " << 100000 + i << " \"element\";\n";
    }
  }
  addBeforeLastBrace(folder / "res" / "description" / "TuvwObj.res", res.str());
  addBeforeLastBrace(folder / "res" / "strings_us" / "description" / "TuvwObj.str", str.str());
  return folder;
}

// Args: how many elements or CYCLE entries; whether they are CYCLE entries (1) or elements (0).
void BM_LoadResources(benchmark::State& state) {
  const fs::path folder = pluginFolder(long(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    host::PluginResources loaded;
    std::string error;
    if (!host::loadPluginResources(folder.string(), loaded, error)) std::abort();
    benchmark::DoNotOptimize(loaded);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  fs::remove_all(folder);
}
BENCHMARK(BM_LoadResources)
    ->ArgsProduct({{5000, 20000, 80000}, {0, 1}})
    ->ArgNames({"count", "cycle"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
