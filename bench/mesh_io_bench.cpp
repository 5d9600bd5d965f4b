// OBJ import and export of the stand-in host on a 1M-quad grid with UVs, each beside its floor:
// a plain read of the same file into memory, a plain write of the same bytes. Then files with
// many materials or many groups, whose cost must grow no faster than n log n.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host.h"
#include "mesh_io.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 1000;  // kSide x kSide quads

// What the host holds: doubles at level 12, floats at level 11.5.
double held(double x) { return double(Real(x)); }

// A gently curved grid: x and z on a 1/1000 raster, y computed (full-length digits), u and v
// shared between the corners that meet at a point, as a projection gives them.
host::MeshData makeGrid() {
  host::MeshData m;
  m.name = "grid";
  const int side = kSide + 1;
  m.points.reserve(size_t(side) * side);
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i)
      m.points.push_back({held(i / 1000.0), held(0.1 * std::sin(i * 0.01) * std::cos(j * 0.01)), held(j / 1000.0)});
  m.hasUVs = true;
  m.polygons.reserve(size_t(kSide) * kSide);
  m.uvs.reserve(size_t(kSide) * kSide);
  auto uv = [](int i, int j) { return host::MeshUVW{held(i / double(kSide)), held(1.0 - j / double(kSide)), 0.0}; };
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const int a = j * side + i;
      m.polygons.push_back({a, a + 1, a + side + 1, a + side});
      m.uvs.push_back({uv(i, j), uv(i + 1, j), uv(i + 1, j + 1), uv(i, j + 1)});
    }
  return m;
}

// A strip of n quads where every quad starts a new material or group.
std::string manyNames(int n, const char* statement) {
  std::string text;
  for (int i = 0; i <= n; ++i) text += "v " + std::to_string(i) + " 0 0\nv " + std::to_string(i) + " 1 0\n";
  for (int i = 0; i < n; ++i) {
    const int a = 2 * i + 1;
    text += std::string(statement) + " name" + std::to_string(i) + "\nf " + std::to_string(a) + " " +
            std::to_string(a + 2) + " " + std::to_string(a + 3) + " " + std::to_string(a + 1) + "\n";
  }
  return text;
}

class Files {
 public:
  Files() {
    std::string pattern = (fs::temp_directory_path() / "tessary-mesh-io-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

Files& files() {
  static Files f;
  return f;
}

const host::MeshData& grid() {
  static const host::MeshData m = makeGrid();
  return m;
}

// The grid as the writer writes it, written once.
const std::string& gridFile() {
  static const std::string path = [] {
    std::string p = files().path("grid.obj"), error;
    if (!host::writeObj(p, grid(), error)) std::abort();
    return p;
  }();
  return path;
}

std::string readWhole(const std::string& path) {
  std::string bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::abort();
  bytes.resize(size_t(fs::file_size(path)));
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  return bytes;
}

void setBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["MB"] = double(bytes) / 1e6;
}

void BM_Load(benchmark::State& state) {
  const std::string& path = gridFile();
  for (auto _ : state) {
    host::MeshData m;
    std::string error;
    if (!host::readObj(path, m, error)) std::abort();
    benchmark::DoNotOptimize(m.points.data());
  }
  setBytes(state, size_t(fs::file_size(path)));
}

void BM_LoadFloor_ReadFile(benchmark::State& state) {
  const std::string& path = gridFile();
  for (auto _ : state) benchmark::DoNotOptimize(readWhole(path).data());
  setBytes(state, size_t(fs::file_size(path)));
}

void BM_Save(benchmark::State& state) {
  const std::string path = files().path("saved.obj");
  for (auto _ : state) {
    std::string error;
    if (!host::writeObj(path, grid(), error)) std::abort();
  }
  setBytes(state, size_t(fs::file_size(path)));
}

void BM_SaveFloor_WriteBytes(benchmark::State& state) {
  const std::string bytes = readWhole(gridFile());
  const std::string path = files().path("plain.obj");
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) std::abort();
  }
  setBytes(state, bytes.size());
}

void loadNames(benchmark::State& state, const char* statement) {
  const int n = int(state.range(0));
  const std::string path = files().path(std::string(statement) + std::to_string(n) + ".obj");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const std::string text = manyNames(n, statement);
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
  }
  for (auto _ : state) {
    host::MeshData m;
    std::string error;
    if (!host::readObj(path, m, error)) std::abort();
    benchmark::DoNotOptimize(m.selections.data());
  }
  state.SetComplexityN(n);
}

void BM_LoadManyMaterials(benchmark::State& state) { loadNames(state, "usemtl"); }
void BM_LoadManyGroups(benchmark::State& state) { loadNames(state, "g"); }

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFloor_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloor_WriteBytes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadManyMaterials)->Arg(5000)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_LoadManyGroups)->Arg(5000)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
