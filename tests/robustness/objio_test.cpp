// The OBJ reader and writer against hostile and broken input: numbers out of the level's range,
// lines the host skips, special files, values a file can't hold, failing disks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "case_names.h"
#include "hostile_files.h"
#include "mesh_io.h"
#include "portable.h"
#include "program_runner.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using host::MeshData;

namespace {

// Picks which expected column of the case tables applies: `single` when reals are float (API 115),
// `twelve` otherwise.
constexpr bool kSinglePrecision = TESSARY_API == 115;
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";  // lines 1-3

// Each test gets a fixture object of its own, and with it a temporary folder. file() writes a case
// into that folder and returns the path that read() takes; the same path opens the expected error
// messages.
class ObjRobustness : public ::testing::Test {
 protected:
  std::string file(const std::string& text, const std::string& name = "case.obj") const {
    return temp_.write(name, text).string();
  }
  bool read(const std::string& path, MeshData& m, std::string& error) const { return host::readObj(path, m, error); }

  TempFolder temp_{"tessary-objio"};
};

struct LoadCase {
  std::string name;
  std::string text;  // after the triangle's points
  bool single, twelve;  // whether level 11.5 / 12 loads it
  // Compared as a prefix of what follows the path; empty for the rows that load at both levels.
  std::string error;   // the error after the path, when refused
};

// 1e309 is beyond a double's maximum (about 1.8e308), so both levels refuse it; 1e39 is beyond
// only a float's (about 3.4e38). The float limit applies after rounding: 3.4028235e38 is slightly
// above FLT_MAX yet rounds to it and loads, while 3.4028236e38 rounds to infinity. Indices 0 and
// -9 pass because `l` and `p` lines are skipped unchecked. A `#` starts a comment only after a
// space: glued to a corner, as in `4#x`, it makes the corner malformed.
const LoadCase kLoadCases[] = {
    {"BeyondDouble", "v 1e309 0 0\nf 1 2 3\n", false, false, ":4: number '1e309' is out of range"},
    {"BeyondDoubleNegativeUV", "vt 0 -2e308\nf 1 2 3\n", false, false, ":4: number '-2e308' is out of range"},
    {"BeyondFloat", "v 1e39 0 0\nf 1 2 3\n", false, true, ":4: number '1e39' is out of range"},
    {"FloatMaxItself", "v 3.4028235e38 0 0\nf 1 2 3\n", true, true, ""},
    {"JustBeyondFloatMax", "v 3.4028236e38 0 0\nf 1 2 3\n", false, true, ":4: number '3.4028236e38' is out of range"},
    {"UnderflowIsZero", "v 1e-400 -1e-400 0.000001e-330\nf 1 2 3\n", true, true, ""},
    {"InfinityText", "v inf 0 0\nf 1 2 3\n", false, false, ":4: malformed number 'inf'"},
    {"LinesAndPointsSkipped", "l 0 1\np 0\nl 1 2\np -9\nf 1 2 3\n", true, true, ""},
    {"SkinWeightsSkipped", "vw 0 1e10 1\nvw 1 -1 0.5\nf 1 2 3\n", true, true, ""},
    {"TrailingCommentOnAFace", "f 1 2 3 # the only face\n", true, true, ""},
    {"TrailingCommentOnAPoint", "v 1 1 1 #top\nf 1 2 4#x\n", false, false, ":5: malformed face corner '4#x'"},
    {"CommentCutsAPointShort", "v 1 1 # 1\n", false, false, ":4: a point needs 3 coordinates"},
};

// Takes WithParamInterface rather than TestWithParam, which would bring in a second
// ::testing::Test base beside the fixture's.
class Load : public ObjRobustness, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Load, RefusesOnlyWhatTheLevelCannotHold) {
  const LoadCase& c = GetParam();
  const std::string path = file(kTriangle + c.text);
  MeshData m;
  std::string error;
  const bool loads = kSinglePrecision ? c.single : c.twelve;
  EXPECT_EQ(read(path, m, error), loads) << error;
  if (loads) {
    // Every row that loads has exactly one `f` line, so a skipped line that became a polygon would
    // show here.
    ASSERT_EQ(m.polygons.size(), 1u);
    for (const auto& p : m.points)
      for (double x : p) EXPECT_TRUE(std::isfinite(x));
  } else {
    // rfind with position 0 tests for a prefix, so the message may go on after the expected text.
    EXPECT_EQ(error.rfind(path + c.error, 0), 0u) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(ObjRobustness, Load, ::testing::ValuesIn(kLoadCases), ByName());

// The reader keeps a double's value at both levels, as no expectation here depends on the level:
// 4e-324 comes back as the smallest subnormal double, not as zero. -0.0 == 0.0 holds, so only
// signbit can tell that the minus survived the underflow.
TEST_F(ObjRobustness, UnderflowGivesSignedZero) {
  MeshData m;
  std::string error;
  ASSERT_TRUE(read(file("v 1e-400 -1e-400 4e-324\n"), m, error)) << error;
  EXPECT_EQ(m.points[0][0], 0.0);
  EXPECT_TRUE(std::signbit(m.points[0][1]));
  EXPECT_EQ(m.points[0][2], std::numeric_limits<double>::denorm_min());
}

// A broken token of over a mebibyte must not be echoed whole. The message quotes its first 40
// characters, here `1x` and 38 sevens, then three dots.
TEST_F(ObjRobustness, HugeMalformedNumberIsCutInTheMessage) {
  const std::string huge = "1x" + std::string(1 << 20, '7');
  const std::string path = file(kTriangle + "v 0 " + huge + " 0\n");
  MeshData m;
  std::string error;
  EXPECT_FALSE(read(path, m, error));
  EXPECT_EQ(error, path + ":4: malformed number '" + huge.substr(0, 40) + "...'");

  // Face corners have a message of their own and need the same cut. The error string is reused, so
  // the exact comparison also proves that the reader replaces old text instead of appending to it.
  const std::string corner = file(kTriangle + "f 1 2 " + huge + "\n", "corner.obj");
  EXPECT_FALSE(read(corner, m, error));
  EXPECT_EQ(error, corner + ":4: malformed face corner '" + huge.substr(0, 40) + "...'");
}

// The reader has to learn what kind of file it has before it waits or reads. If that check is
// lost, this test hangs instead of failing.
TEST_F(ObjRobustness, OnlyRegularFilesAreRead) {
  SKIP_ON_WINDOWS("no FIFOs, no /dev/zero");
  const std::string fifo = makeFifo(temp_.path() / "pipe.obj").string();
  const std::pair<std::string, std::string> cases[] = {
      {"/dev/zero", "it is a character device, not a regular file"},
      {fifo, "it is a FIFO, not a regular file"},
      {temp_.path().string(), "it is a folder, not a file"},
  };
  for (const auto& [path, reason] : cases) {
    MeshData m;
    std::string error;
    EXPECT_FALSE(read(path, m, error)) << path;  // at once: no wait for a writer, no endless read
    EXPECT_EQ(error, path + ": cannot read file (" + reason + ")");
  }
}

// A valid mesh to spoil, new at each call. A triangle is stored as a quad whose fourth corner
// repeats the third, in the UVs as well as in the point indices.
MeshData triangle() {
  MeshData m;
  m.name = "tri";
  m.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.polygons = {{0, 1, 2, 2}};
  m.hasUVs = true;
  m.uvs = {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}}};
  return m;
}

TEST_F(ObjRobustness, SaveRefusesValuesAFileCannotHoldAndWritesNothing) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct Case {
    // A plain function pointer takes only lambdas without captures, so infinity and nan come in as
    // arguments.
    void (*spoil)(MeshData&, double, double);
    std::string error;
  };
  const Case cases[] = {
      {[](MeshData& m, double i, double) { m.points[1][2] = i; }, "object 'tri': point 1 is infinite"},
      {[](MeshData& m, double, double n) { m.points[2][0] = n; }, "object 'tri': point 2 is nan"},
      {[](MeshData& m, double i, double) { m.uvs[0][1].v = -i; }, "object 'tri': UV of polygon 0 corner b is infinite"},
      {[](MeshData& m, double, double n) { m.uvs[0][2].w = n; }, "object 'tri': UV of polygon 0 corner c is nan"},
  };
  // Both overloads must check the whole mesh before output. The one that takes a path puts it
  // before the reason, while the stream one starts with the object.
  for (const Case& c : cases) {
    MeshData m = triangle();
    c.spoil(m, inf, nan);
    const std::string path = (temp_.path() / "out.obj").string();
    std::string error;
    EXPECT_FALSE(host::writeObj(path, m, error));
    EXPECT_EQ(error.rfind(path + ": " + c.error, 0), 0u) << error;
    // The folder was empty before, so this also catches a temporary file left behind, not just a
    // partial out.obj.
    EXPECT_TRUE(fs::is_empty(temp_.path()));

    std::ostringstream stream;
    EXPECT_FALSE(host::writeObj(stream, m, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_TRUE(stream.str().empty());
  }
}

// What the host holds comes back exactly, bit for bit, at both levels: every float (what level
// 11.5 holds) and the doubles around them, from the largest to the smallest subnormal.
TEST_F(ObjRobustness, SavedValuesReloadExactly) {
  std::vector<double> values = {0.1, 1.0 / 3.0, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, -0.0, 7.038531e-26f};
  // Kept from level 11.5, where the reader refuses numbers beyond FLT_MAX, such as DBL_MAX.
  if (!kSinglePrecision) values.insert(values.end(), {DBL_MAX, -DBL_MIN, DBL_TRUE_MIN, 1e300 / 3});
  // A fixed seed makes a failure repeatable: the standard defines this generator's sequence.
  std::mt19937 rng(7);
  while (values.size() < 30000) {
    // Random bits taken as a float spread the values over all exponents, subnormals included,
    // where a uniform range would give hardly any tiny ones. Infinities and nans also turn up and
    // are dropped below.
    const uint32_t b = rng();
    float f;
    std::memcpy(&f, &b, sizeof f);
    // Half of the values move one double towards zero, to neighbours that mostly no float can
    // hold, so a writer with only float digits would fail. Stepping inwards never passes FLT_MAX,
    // so level 11.5 can still load them.
    if (std::isfinite(f)) values.push_back(rng() % 2 ? double(f) : std::nextafter(double(f), 0.0));
  }
  MeshData m;
  m.name = "values";
  // The 30000 values fill 10000 points with none left over.
  for (size_t i = 0; i + 2 < values.size(); i += 3) m.points.push_back({values[i], values[i + 1], values[i + 2]});
  m.polygons = {{0, 1, 2, 2}};
  const std::string path = (temp_.path() / "values.obj").string();
  std::string error;
  ASSERT_TRUE(host::writeObj(path, m, error)) << error;
  MeshData back;
  ASSERT_TRUE(read(path, back, error)) << error;
  // Must stop the test on a mismatch, as the loop below indexes both meshes by the first one's
  // size.
  ASSERT_EQ(back.points.size(), m.points.size());
  // Bytes are compared because == would accept 0.0 for -0.0.
  for (size_t i = 0; i < m.points.size(); ++i)
    for (size_t k = 0; k < 3; ++k)
      EXPECT_EQ(std::memcmp(&back.points[i][k], &m.points[i][k], sizeof(double)), 0) << m.points[i][k];
}

// /dev/full opens normally and fails on writing. So small a mesh can sit in the stream's buffer,
// so writeObj has to flush before it answers, or the failure would pass unseen.
TEST_F(ObjRobustness, FullDiskAndFolderTargetsGiveTheReason) {
  SKIP_ON_WINDOWS("no /dev/full");
  std::ofstream full("/dev/full", std::ios::binary);
  ASSERT_TRUE(full.is_open());
  std::string error;
  EXPECT_FALSE(host::writeObj(full, triangle(), error));
  EXPECT_EQ(error, "cannot write the file (No space left on device)");

  const std::string folder = temp_.path().string();
  EXPECT_FALSE(host::writeObj(folder, triangle(), error));
  EXPECT_EQ(error, folder + ": cannot write file (it is a folder, not a file)");
  EXPECT_TRUE(fs::is_empty(temp_.path()));
}

TEST_F(ObjRobustness, ScriptSaveOntoAFolderSaysSo) {
  file("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "tri.obj");
  const std::string script = temp_.write("dot.script", "load tri.obj\nsave tri .\n").string();
  ProgramResult r = runHostProgram({"-o", temp_.path().string(), script}, temp_.path());
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find(script + ":2: cannot write "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("folder"), std::string::npos) << r.err;
}

// The whole way through the host: values that became infinite or nan are refused at the save,
// with its line, and nothing is written. Extreme tool settings overflow only in single precision.
TEST_F(ObjRobustness, ScriptSaveOfNonFiniteValuesFailsWithItsLine) {
  const std::string crate = std::string(TESSARY_SOURCE_DIR) + "/examples/data/crate.obj";
  const std::string tool = "load \"" + crate + "\"\nactivate Crate\nuvmap activate\n";
  // In the first row each move is finite, but 1.7e308 twice gives 3.4e308, beyond a double. The
  // tool rows use 1e308, which a double holds and a float does not.
  const struct {
    const char* name;
    std::string lines;  // the last one saves
    bool single, twelve;  // whether level 11.5 / 12 saves
    std::string error;
  } cases[] = {
      {"two finite moves", "load \"" + crate + "\"\nmove Crate 1.7e308 0 0 1\nmove Crate 1.7e308 0 0 1\nsave Crate out.obj\n",
       false, false, "object 'Crate': point 1 is infinite"},
      {"rect of width 0 with a huge border",
       tool + "uvmap set UVMAPTOOL_REGION 2\nuvmap set UVMAPTOOL_RECT_WIDTH 0\nuvmap set UVMAPTOOL_BORDER 1e308\n"
              "uvmap apply\nsave Crate out.obj\n",
       false, true, "object 'Crate': UV of polygon 0 corner a is nan"},
      {"a huge cylindrical parameter",
       tool + "uvmap set UVMAPTOOL_PROJECTION 3\nuvmap set UVMAPTOOL_PARAM1 1e308\nuvmap apply\nsave Crate out.obj\n", false,
       true, "object 'Crate': UV of polygon 0 corner a is infinite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = temp_.write("save.script", c.lines).string();
    const fs::path out = temp_.path() / "out";
    // Without this, an out.obj saved by an earlier case would satisfy or break the exists checks
    // of the next.
    fs::remove_all(out);
    const ProgramResult r = runHostProgram({"-o", out.string(), script}, temp_.path());
    // Each line ends in a newline and the save is last, so the count is the save's line number: 4
    // for the two moves.
    const auto lastLine = std::count(c.lines.begin(), c.lines.end(), '\n');
    if (kSinglePrecision ? c.single : c.twelve) {
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_TRUE(fs::exists(out / "out.obj"));
      continue;
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(script + ":" + std::to_string(lastLine) + ": cannot write " + (out / "out.obj").string() + ": " +
                         c.error),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out / "out.obj"));
  }
}

}  // namespace
