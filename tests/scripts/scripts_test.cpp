// End to end: the level's host program runs scripts (the examples, the demo, bad inputs) on real
// meshes, and what it saves is read back and checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "c4d_types.h"
#include "case_names.h"
#include "host_picture.h"
#include "mesh_io.h"
#include "program_runner.h"

namespace fs = std::filesystem;
using host::MeshData;

namespace {

// These globals are built in the order they stand here, and later ones are pasted together from
// earlier ones: kCrate needs kSource, and further down kLoad needs kCrate and kBuild needs kLoad.
// Moving one above the string it uses would read a string that is not constructed yet.
const std::string kSource = TESSARY_SOURCE_DIR;
const std::string kCrate = kSource + "/examples/data/crate.obj";
const std::string kWedge = kSource + "/examples/data/wedge.obj";
// TESSARY_TARGET_ROOT must be a string literal: it is joined to the path by the compiler, not by
// operator+.
const std::string kAssimp = TESSARY_TARGET_ROOT "/usr/share/assimp/models/";
#ifdef API_R12
// Goes into the names of the demo's output files, so with this level the test looks for
// demo-crate-12.obj.
const std::string kLevel = "12";
const double kTol = 1e-12;
#else
const std::string kLevel = "115";
// Wider than the other level's 1e-12, since values are not held in double precision end to end
// here.
const double kTol = 1e-6;
#endif

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed read
// the test therefore goes on with whatever the reader left in the mesh, which is why callers
// assert on sizes before they index.
MeshData loadMesh(const fs::path& path) {
  MeshData mesh;
  std::string error;
  EXPECT_TRUE(host::readObj(path.string(), mesh, error)) << error;
  return mesh;
}

// Regular files below dir (none when it does not exist).
std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  // recursive_directory_iterator throws on a folder that does not exist. Tests that expect no
  // output rely on getting an empty list instead.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(e.path());
  // Directory order is unspecified. Sorting lets callers compare the result with a fixed list of
  // paths.
  std::sort(out.begin(), out.end());
  return out;
}

// A folder of the test's own, where the program runs.
class Scripts : public ::testing::Test {
 protected:
  // Only a path: the fixture does not create the folder. The program makes it when it saves, and
  // one test checks that a failed save leaves it absent.
  fs::path out() const { return dir_ / "out"; }

  // Writes text into the test's folder and returns the path of the file. CornerLayout and the
  // parts test also use it for OBJ files, which their scripts then load by bare name.
  std::string script(const std::string& text, const std::string& name = "test.script") const {
    return temp_.write(name, text).string();
  }

  // Runs the program in the test's folder with the given arguments.
  ProgramResult run(const std::vector<std::string>& args) const { return runHostProgram(args, dir_); }
  // Sends relative save names to out(), so filesIn(out()) shows what a script wrote.
  ProgramResult runScript(const std::string& text) const { return run({"-o", out().string(), script(text)}); }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ takes
  // its value from temp_.
  TempFolder temp_{"tessary-scripts"};
  const fs::path dir_ = temp_.path();
};

// True when no point coordinate or UVW component is NaN or infinite. A mesh without points or UVs
// passes, so callers that need content check for it separately.
bool finite(const MeshData& m) {
  for (const auto& p : m.points)
    for (double c : p)
      if (!std::isfinite(c)) return false;
  for (const auto& e : m.uvs)
    for (const host::MeshUVW& t : e)
      if (!std::isfinite(t.u) || !std::isfinite(t.v) || !std::isfinite(t.w)) return false;
  return true;
}

// Checks u, v and w of each real corner against lo and hi, both ends included. A triangle is
// stored with d equal to c, so only three of its four entries are looked at.
void expectUVsWithin(const MeshData& m, double lo, double hi, const std::string& what) {
  // A failing ASSERT in a helper leaves only the helper. The calling test is marked as failed but
  // carries on with its next line.
  ASSERT_TRUE(m.hasUVs) << what;
  for (size_t i = 0; i < m.uvs.size(); ++i)
    for (int k = 0; k < (m.polygons[i].c == m.polygons[i].d ? 3 : 4); ++k) {
      const host::MeshUVW& t = m.uvs[i][size_t(k)];
      ASSERT_TRUE(t.u >= lo && t.u <= hi && t.v >= lo && t.v <= hi && t.w >= lo && t.w <= hi)
          << what << " polygon " << i << " corner " << k << ": " << t.u << " " << t.v << " " << t.w;
    }
}

// The written-back round trip: point n(i) + k of the UVW object is corner k of source polygon
// i's UVs, in both the source's UVW tag and the copy on the UVW object.
void expectLayoutMatches(const MeshData& source, const MeshData& uvw) {
  ASSERT_TRUE(source.hasUVs);
  ASSERT_TRUE(uvw.hasUVs);
  ASSERT_EQ(source.polygons.size(), uvw.polygons.size());
  // The first UVW object point of the current polygon, the n(i) of the rule above. It grows by the
  // corners passed so far: for triangle, quad, triangle it is 0, 3 and 7.
  size_t n = 0;
  for (size_t i = 0; i < source.polygons.size(); ++i) {
    const int corners = source.polygons[i].c == source.polygons[i].d ? 3 : 4;
    for (int k = 0; k < corners; ++k) {
      // Stops before reading past the end when the UVW object has fewer points than the source has
      // corners.
      ASSERT_LT(n + size_t(k), uvw.points.size());
      const auto& p = uvw.points[n + size_t(k)];
      const host::MeshUVW& s = source.uvs[i][size_t(k)];
      const host::MeshUVW& c = uvw.uvs[i][size_t(k)];
      // The point's x, y and z are compared with u, v and w directly, with no flip or scale
      // between them.
      EXPECT_NEAR(p[0], s.u, kTol) << "polygon " << i << " corner " << k;
      EXPECT_NEAR(p[1], s.v, kTol) << "polygon " << i << " corner " << k;
      EXPECT_NEAR(p[2], s.w, kTol) << "polygon " << i << " corner " << k;
      EXPECT_NEAR(c.u, s.u, kTol) << "copy, polygon " << i << " corner " << k;
      EXPECT_NEAR(c.v, s.v, kTol) << "copy, polygon " << i << " corner " << k;
    }
    n += size_t(corners);
  }
  // Catches surplus points, which the loop can't see. The crate's 6 quads must give exactly 24
  // points, and a mesh of 2 triangles and 3 quads must give 18.
  EXPECT_EQ(n, uvw.points.size());
}

// Maps corner number 0 to 3 to the point index stored in a, b, c or d. For a triangle, k = 3 gives
// the same point as k = 2.
size_t corner(const host::MeshPolygon& p, size_t k) { return size_t(k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d); }

// ---- The example scripts ---------------------------------------------------------------------

std::vector<std::string> exampleScripts() {
  std::vector<std::string> out;
  // Looks at the examples folder itself, not its subfolders, so the meshes in examples/data are
  // not reached.
  for (const auto& e : fs::directory_iterator(kSource + "/examples"))
    if (e.path().extension() == ".script") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// One test over the folder, so an example added later is run without rebuilding the tests.
TEST_F(Scripts, EveryExampleRunsAndWritesSoundMeshes) {
  std::vector<std::string> examples = exampleScripts();
  // Without this an empty or misplaced folder would let the loop below pass without running
  // anything.
  ASSERT_FALSE(examples.empty());
  for (const std::string& example : examples) {
    SCOPED_TRACE(example);
    // The leading newline makes this match only at the start of a line, so the words inside a
    // comment or an echo do not count. It also means that a "view save" on the very first line
    // would not be found.
    if (!host::pictureRendererAvailable() && readFile(example).find("\nview save ") != std::string::npos) {
      std::printf("%s left out: it saves pictures of the view, which this build cannot render\n", example.c_str());
      continue;
    }
    // One folder per example, named after its stem, so the files listed below belong to this
    // example alone and equal output names can't collide.
    const fs::path folder = dir_ / fs::path(example).stem();
    ProgramResult r = run({"-o", folder.string(), example});
    // Ends the whole test at the first example that fails. Later examples are not run then.
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::vector<fs::path> files = filesIn(folder);
    EXPECT_FALSE(files.empty()) << "an example writes its outputs to the output folder";
    for (const fs::path& f : files) {
      EXPECT_NE(f.extension(), ".tmp") << f;
      // The program has to print the full path of each file it wrote, so an output that goes
      // unreported fails here.
      EXPECT_NE(r.out.find(f.string()), std::string::npos) << f << " is not reported";
      EXPECT_GT(fs::file_size(f), 0u) << f;
      // Other kinds of output, such as pictures, are only checked for being reported and not
      // empty.
      if (f.extension() != ".obj") continue;
      MeshData m = loadMesh(f);
      EXPECT_FALSE(m.polygons.empty()) << f;
      EXPECT_TRUE(finite(m)) << f;
    }
  }
}

TEST_F(Scripts, UVWObjectExampleWritesBackWhatItMoved) {
  ProgramResult r = run({"-o", out().string(), kSource + "/examples/uvw_object.script"});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  MeshData crate = loadMesh(out() / "uvw_object-crate.obj");
  MeshData crateUVW = loadMesh(out() / "uvw_object-crate-uvw.obj");
  MeshData wedgeUVW = loadMesh(out() / "uvw_object-wedge-uvw.obj");
  EXPECT_EQ(crate.points.size(), 8u);
  ASSERT_EQ(crate.polygons.size(), 6u);
  // The UVW object has one point per polygon corner: 6 quads give 24, though the crate itself
  // shares 8 points between them.
  EXPECT_EQ(crateUVW.points.size(), 24u);
  // 5 polygons with 18 corners in total, which means 2 triangles (6) and 3 quads (12).
  EXPECT_EQ(wedgeUVW.points.size(), 18u);
  EXPECT_EQ(wedgeUVW.polygons.size(), 5u);
  expectUVsWithin(crate, 0, 1, "crate");
  expectUVsWithin(wedgeUVW, 0, 1, "wedge");
  // Ties the two saved files together: the points the script moved on the UVW object must have
  // reached the crate's own UVs.
  expectLayoutMatches(crate, crateUVW);
  // The moved corner and the lid, as the script left them.
  EXPECT_NEAR(crate.uvs[0][0].u, 0.75, kTol);
  EXPECT_NEAR(crate.uvs[4][0].v, 0.3125, kTol);
  // Groups and materials came across the import and go out again.
  ASSERT_EQ(crate.selections.size(), 2u);
  EXPECT_EQ(crate.selections[0].name, "walls");
  EXPECT_EQ(crate.selections[0].polygons, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(crate.selections[1].name, "lid");
  ASSERT_EQ(crate.materials.size(), 2u);
  EXPECT_EQ(crate.materials[0].name, "wood");
  // A restriction holds the name of a selection, so 'wood' is limited to the polygons of 'walls',
  // 0 to 3.
  EXPECT_EQ(crate.materials[0].restriction, "walls");
}

// ---- The demo ------------------------------------------------------------------------------

TEST_F(Scripts, DemoRunsWithoutAScriptAndNamesItsOutputs) {
  // With no arguments the program runs its built-in demo and, having no -o, writes to
  // tessary-output in the folder it was started in.
  ProgramResult r = run({});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const fs::path folder = dir_ / "tessary-output";
  const fs::path crateFile = folder / ("demo-crate-" + kLevel + ".obj");
  const fs::path uvwFile = folder / ("demo-crate-uvw-" + kLevel + ".obj");
  // Exact equality, so a stray or temporary file fails too. The expected order is the sorted one:
  // after "demo-crate-" a digit comes before the 'u' of "uvw".
  EXPECT_EQ(filesIn(folder), (std::vector<fs::path>{crateFile, uvwFile}));
  EXPECT_NE(r.out.find(crateFile.string()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(uvwFile.string()), std::string::npos) << r.out;

  MeshData original = loadMesh(kCrate);
  MeshData crate = loadMesh(crateFile);
  MeshData uvw = loadMesh(uvwFile);
  // Compared without tolerance: the demo changes UVs and must leave the positions alone.
  EXPECT_EQ(crate.points, original.points);
  ASSERT_EQ(crate.polygons.size(), 6u);
  ASSERT_EQ(uvw.points.size(), 24u);
  EXPECT_TRUE(finite(crate) && finite(uvw));
  expectUVsWithin(crate, 0, 1, "demo crate");
  // Point 0 of the UVW object moved by (0.125, -0.0625); everything else kept its UV.
  EXPECT_NEAR(uvw.points[0][0], original.uvs[0][0].u + 0.125, kTol);
  EXPECT_NEAR(uvw.points[0][1], original.uvs[0][0].v - 0.0625, kTol);
  expectLayoutMatches(crate, uvw);
  for (size_t i = 0; i < 6; ++i)
    for (size_t k = 0; k < 4; ++k) {
      // Corner a of polygon 0 is the one that point 0 of the UVW object stands for, so it did
      // move. Its new value is covered by the two checks on uvw.points[0] together with
      // expectLayoutMatches.
      if (i == 0 && k == 0) continue;
      EXPECT_NEAR(crate.uvs[i][k].u, original.uvs[i][k].u, kTol);
      EXPECT_NEAR(crate.uvs[i][k].v, original.uvs[i][k].v, kTol);
    }
}

// ---- Bad inputs ------------------------------------------------------------------------------

struct BadCase {
  std::string name;
  std::string text;  // the script; each ends by saving, which must never happen
  // Counted from 1, the script line on which the program must stop.
  int line;
  // Only a part of the message: it has to occur somewhere after the "file:line: " prefix on the
  // same line.
  std::string reason;
};

// gtest finds this by argument lookup when it prints a parameter. Without it a struct is shown as
// raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

const std::string kLoad = "load \"" + kCrate + "\"\n";
const std::string kBuild = kLoad + "command \"UVW Object\"\n";
const std::string kSave = "save Crate after.obj\n";

std::vector<BadCase> badCases() {
  // Most cases put the bad action before kSave, so a program that ran on past the error would
  // leave after.obj behind. In the cases that end in their own save line, the save itself is what
  // has to fail.
  std::vector<BadCase> cases = {
      {"UnterminatedQuote", "load \"crate.obj\n" + kSave, 1, "unterminated quoted word"},
      {"UnknownEscape", kLoad + "echo \"a\\tb\"\n" + kSave, 2, "unknown escape \\t"},
      {"StrayQuote", kLoad + "echo a\"b\"\n" + kSave, 2, "stray quote"},
      {"UnknownAction", kLoad + "lod crate.obj\n" + kSave, 2, "unknown action 'lod'; closest: load"},
      {"UnknownExpectation", kLoad + "expect pionts Crate 8\n" + kSave, 2,
       "unknown action 'expect pionts'; closest: expect points"},
      {"ExtraWord", kLoad + "evaluate now\n" + kSave, 2, "unexpected word 'now'"},
      {"MissingMesh", "load missing.obj\n" + kSave, 1, "missing.obj: cannot open file"},
      {"UnknownObject", kLoad + "activate Nope\n" + kSave, 2, "no object named 'Nope' (objects: Crate)"},
      {"UnknownTag", kBuild + "press Crate.uvw nosuch UVWOBJ_SETUVW\n" + kSave, 3, "has no tag 'nosuch'"},
      {"UnknownParameter", kBuild + "set Crate.uvw uvwobject UVWOBJ_AUTOUPDATES off\n" + kSave, 3,
       "has no parameter 'UVWOBJ_AUTOUPDATES' in its description TuvwObj; closest: UVWOBJ_AUTOUPDATE"},
      {"UnknownCommand", kLoad + "command \"UVW Objects\"\n" + kSave, 2, "no command 'UVW Objects'"},
      {"NotAButton", kBuild + "press Crate.uvw uvwobject UVWOBJ_AUTOUPDATE\n" + kSave, 3, "not a button"},
      {"BadBool", kBuild + "set Crate.uvw uvwobject UVWOBJ_AUTOUPDATE maybe\n" + kSave, 3, "'maybe' is not on/off"},
      {"BadCycleValue", kBuild + "set Crate.uvw uvwobject UVWOBJ_BOUNDS_MODE 7\n" + kSave, 3,
       "'7' is not a value of UVWOBJ_BOUNDS_MODE"},
      {"LinkOfWrongType", kBuild + "set Crate.uvw uvwobject UVWOBJ_LINK_UVWTAG Crate\n" + kSave, 3,
       "does not accept 'Crate'"},
      {"DisabledParameter",
       kBuild + "set Crate.uvw uvwobject UVWOBJ_ARRANGE_MODE 2\nset Crate.uvw uvwobject UVWOBJ_ARRANGE_COUNT 1\n" + kSave,
       4, "UVWOBJ_ARRANGE_COUNT (2047) is disabled"},
      {"IndexOutOfRange", kLoad + "select Crate points 2-8\n" + kSave, 2, "point index 8 out of range 0-7"},
      {"NothingToUndo", "undo\n" + kSave, 1, "nothing to undo"},
      {"FailedExpectation", kLoad + "expect points Crate 9\n" + kSave, 2, "expected 9 points on 'Crate', found 8"},
      {"SaveOntoAFolder", kLoad + "save Crate taken\n", 2, "cannot write "},
      {"SaveWithANonUVWTag", kLoad + "save Crate crate.obj texture\n", 2, "tag 'wood' of 'Crate' is not a UVW tag"},
      {"SaveWithAMissingTag", kLoad + "save Crate crate.obj uvw:1\n", 2, "'Crate' has no tag 'uvw:1' (tags: UVW (uvw),"},
      {"SaveWithATagOfAnObjectWithoutUVs", "load \"" + kWedge + "\"\nsave Wedge wedge.obj uvw\n", 2,
       "'Wedge' has no tag 'uvw' (tags: none)"},
      // One element: a plain index, never a list.
      {"ExpectPointOfNone", kLoad + "expect point Crate none 0 0 0\n" + kSave, 2,
       "'none' is not a single point index (one whole number)"},
      {"ExpectPointOfARange", kLoad + "expect point Crate 1-2 0 0 0\n" + kSave, 2, "'1-2' is not a single point index"},
      {"ExpectPointOutOfRange", kLoad + "expect point Crate 8 0 0 0\n" + kSave, 2, "point index 8 out of range 0-7"},
      {"ExpectUVOfAll", kLoad + "expect uv Crate uvw all a 0 0 0\n" + kSave, 2, "'all' is not a single UVW entry index"},
      {"ExpectUVOfNone", kLoad + "expect uv Crate uvw none a 0 0 0\n" + kSave, 2, "'none' is not a single UVW entry"},
      {"SetPointOfAll", kLoad + "set-point Crate all 1 2 3\n" + kSave, 2, "'all' is not a single point index"},
      {"MissingWordGivesTheUsage", kLoad + "select Crate\n" + kSave, 2,
       "missing word 2 after the action; usage: select OBJECT points|edges|polygons INDEX..."},
  };
  const std::pair<std::string, std::string> meshes[] = {
      {kSource + "/tests/data/bad/bad_number.obj", ":7: malformed number '1.5x'"},
      {kSource + "/tests/data/bad/index_range.obj", ":7: point index out of range"},
      {kSource + "/tests/data/bad/two_corners.obj", ":7: face with 2 corners"},
      {kAssimp + "invalid/malformed.obj", ":23: point index out of range"},
      {kAssimp + "invalid/malformed2.obj", ":23: face with 0 corners"},
      {kAssimp + "invalid/empty.obj", ": the file holds no points"},
  };
  // The stem becomes part of the case name, as in Malformed_bad_number, so two files with the same
  // stem would clash.
  for (const auto& [file, reason] : meshes)
    cases.push_back({"Malformed_" + fs::path(file).stem().string(), "load \"" + file + "\"\n" + kSave, 1,
                     "cannot load the mesh: " + file + reason});
  return cases;
}

// Takes the folder and the run helpers from Scripts and the case from gtest, so each case runs in
// a fresh folder.
class BadInput : public Scripts, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, StopsWithFileLineAndReasonAndWritesNothing) {
  const BadCase& c = GetParam();
  // Gives SaveOntoAFolder a folder standing where its file should go. It does not upset the check
  // for no output at the end, because filesIn lists regular files only.
  fs::create_directories(out() / "taken");
  const std::string path = script(c.text, "bad.script");
  ProgramResult r = run({"-o", out().string(), path});
  EXPECT_NE(r.code, 0);
  // The path must appear exactly as it was passed on the command line.
  const std::string prefix = path + ":" + std::to_string(c.line) + ": ";
  const size_t at = r.err.find(prefix);
  ASSERT_NE(at, std::string::npos) << "wanted " << prefix << "\ngot: " << r.err;
  // Cuts out the rest of the line after the prefix. With the prefix at 0, 10 characters long, and
  // the newline at 30, that is 20 characters from position 10. If there is no newline, find gives
  // npos and substr stops at the end of the text.
  const std::string reason = r.err.substr(at + prefix.size(), r.err.find('\n', at) - at - prefix.size());
  EXPECT_NE(reason.find(c.reason), std::string::npos) << "wanted: " << c.reason << "\ngot: " << reason;
  EXPECT_EQ(reason.find(".tmp"), std::string::npos) << "a temporary file is no name to report: " << reason;
  // One error, one line: the first failure ends the run, with no follow-up messages.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(filesIn(out()), std::vector<fs::path>{}) << r.out;
}

// ValuesIn copies the cases, so the vector returned by badCases() need not outlive this call.
INSTANTIATE_TEST_SUITE_P(All, BadInput, ::testing::ValuesIn(badCases()), ByName());

TEST_F(Scripts, ProgramRefusesMissingScriptsOtherFilesAndBadOptions) {
  ProgramResult missing = run({dir_.string() + "/none.script"});
  EXPECT_NE(missing.code, 0);
  EXPECT_NE(missing.err.find("none.script: cannot open file (No such file or directory)"), std::string::npos) << missing.err;
  // The file exists and is readable. It is refused for its ending, not for its content.
  ProgramResult other = run({kCrate});
  EXPECT_NE(other.code, 0);
  EXPECT_NE(other.err.find("ends in .script"), std::string::npos) << other.err;
  ProgramResult option = run({"-x"});
  EXPECT_NE(option.code, 0);
  EXPECT_NE(option.err.find("usage:"), std::string::npos) << option.err;
  // None of the three failed calls may fall back to the demo, which would have created this
  // folder.
  EXPECT_FALSE(fs::exists(dir_ / "tessary-output"));
}

TEST_F(Scripts, DocumentationDescribesEveryAction) {
  ProgramResult r = run({"-h"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string doc = readFile(kSource + "/docs/scripts.md");
  // Starts at the heading so that the option lines above it are not taken for actions. If the
  // heading is gone, find gives npos, substr throws std::out_of_range and the test fails.
  std::istringstream lines(r.out.substr(r.out.find("script actions:")));
  std::string line;
  int actions = 0;
  while (std::getline(lines, line)) {
    // Usage lines are indented by two blanks, their help lines by six.
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    ++actions;
    // The whole usage line has to stand in the document between backticks, words for the arguments
    // included. A changed argument list therefore fails here until the document follows.
    EXPECT_NE(doc.find("`" + line.substr(2) + "`"), std::string::npos) << line.substr(2) << " is not in docs/scripts.md";
  }
  // Guards against a change of indentation that would make the loop skip each line and pass with
  // nothing compared.
  EXPECT_GT(actions, 0);
}

// ---- Good scripts whose own expectations check the actions ---------------------------------------

struct GoodCase {
  const char* name;
  std::string text;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

const std::string kData = kSource + "/tests/data/";

// The counts follow from the meshes. The crate has 6 quads, so deleting one leaves 5 and a UVW
// object of 20 points, while adding a triangle gives 24 + 3 = 27. Edges go four to a polygon, so
// 4-7 are those of polygon 1 and 23 is the last. Undo steps count too: in MoveSetAndUndo, select,
// move and set-point are three steps, so "undo" takes back set-point and "undo 2" takes back the
// move and the selection.
const GoodCase kGood[] = {
    {"ImportMakesTagsOfGroupsAndMaterials",
     "load \"" + kData + "groups.obj\"\n"
     "expect tags groups texture texture polyselection polyselection\n"
     "expect parameter groups texture:0 1010 red\n"
     "expect parameter groups texture:0 1006 top\n"
     "expect parameter groups red 1006 top\n"
     "expect parameter groups blue 1006 sides\n"
     "expect active groups\n"},
    {"TriangleThenQuadLayout",
     "load \"" + kData + "mixed.obj\" Mixed\n"
     "command 1018925\n"
     "expect command true\n"
     "expect points Mixed.uvw 7\n"
     "expect polygons Mixed.uvw 2\n"
     "expect point Mixed.uvw 3 1 1 0\n"
     "expect uv Mixed uvw 1 a 1 1 0\n"},
    {"SelectAndHideEveryKind",
     kLoad +
         "select Crate points 0 2-3\nexpect selected Crate points 0 2 3\n"
         "select Crate edges 4-7 23\nexpect selected Crate edges 4-7 23\n"
         "hide Crate polygons 5\nexpect hidden Crate polygons 5\n"
         "select Crate polygons all\nexpect selected Crate polygons 0-5\n"
         "select Crate points none\nexpect selected Crate points none\n"},
    {"MoveSetAndUndo",
     kLoad +
         "select Crate points 6\nmove Crate 1 0 0\nexpect point Crate 6 2 1 1\n"
         "set-point Crate 0 5 5 5\nexpect point Crate 0 5 5 5\n"
         "undo\nexpect point Crate 0 -1 -1 -1\nundo 2\nexpect point Crate 6 1 1 1\nexpect selected Crate points none\n"},
    {"AddPointAndPolygonGrowTheUVWTag",
     kLoad +
         "add-point Crate 0 3 0\nexpect points Crate 9\n"
         "add-polygon Crate 8 3 2\nexpect polygons Crate 7\n"
         "expect uv Crate uvw 6 a 0 0 0\n"
         "expect uv Crate uvw 5 a 0.25 0.875 0\n"
         "undo\nexpect polygons Crate 6\n"},
    {"DeletePolygonsKeepsTheUVWTagInStep",
     kLoad +
         "delete-polygons Crate 0\nexpect polygons Crate 5\nexpect points Crate 8\n"
         "expect uv Crate uvw 0 a 0.5 0.625 0\n"
         "command \"UVW Object\"\nexpect command true\nexpect points Crate.uvw 20\n"
         "undo 2\nexpect polygons Crate 6\nexpect uv Crate uvw 0 a 0.25 0.625 0\n"},
    {"DeletePointsTakesTheirPolygons",
     kLoad + "delete-points Crate 0\nexpect points Crate 7\nexpect polygons Crate 3\n"
             "expect uv Crate uvw 0 a 0.25 0.625 0\nexpect uv Crate uvw 2 a 0.25 0.375 0\n"},
    {"UnusedPointsGoWithTheirOnlyPolygon",
     "load \"" + kData + "mixed.obj\"\ndelete-polygons mixed 1\nexpect points mixed 3\nexpect polygons mixed 1\n"},
    {"AddedPolygonKeepsTheTagComplete",
     kLoad + "add-polygon Crate 0 1 2\ncommand \"UVW Object\"\nexpect command true\nexpect points Crate.uvw 27\n"
             "expect console-lines 0\n"},
    {"ActiveUVWTagPicksTheTarget",
     kLoad + "activate Crate uvw\ncommand \"UVW Object\"\nexpect active Crate.uvw\n"
             "expect parameter Crate.uvw uvwobject UVWOBJ_LINK_UVWTAG Crate uvw\n"},
    {"SetEveryKindOfParameter",
     kBuild +
         "set Crate.uvw uvwobject UVWOBJ_WELD_TOLERANCE 2.5\nexpect parameter Crate.uvw uvwobject 2004 2.5\n"
         "set Crate.uvw uvwobject UVWOBJ_BOUNDS_COLOR 1 0 0.5\n"
         "expect parameter Crate.uvw uvwobject UVWOBJ_BOUNDS_COLOR 1 0 0.5\n"
         "set Crate.uvw uvwobject UVWOBJ_BOUNDS_MODE UVWOBJ_BOUNDS_MODE_CUBE\n"
         "expect parameter Crate.uvw uvwobject UVWOBJ_BOUNDS_MODE 2\n"
         "set Crate.uvw uvwobject UVWOBJ_ARRANGE_MODE 2\n"
         "expect enabled Crate.uvw uvwobject UVWOBJ_ARRANGE_COUNT false\n"
         "set Crate.uvw uvwobject UVWOBJ_LINK_OBJECT none\n"
         "expect parameter Crate.uvw uvwobject UVWOBJ_LINK_OBJECT none\n"
         "undo\nexpect parameter Crate.uvw uvwobject UVWOBJ_LINK_OBJECT Crate\n"
         "print parameters Crate.uvw uvwobject\nprint tree\nprint undo\nprint console\nprint points Crate\n"
         "print uvs Crate.uvw\nprint plugins\nhelp expect\n"},
    {"UndoOfTheCommandRemovesTheUVWObject",
     kBuild + "expect objects 2\nexpect undo-steps 2\nundo\nexpect no-object Crate.uvw\nexpect objects 1\n"},
};

class GoodScript : public Scripts, public ::testing::WithParamInterface<GoodCase> {};

// The checks are the expect lines inside the script. A failed one stops the program with a
// non-zero code, so the exit code is enough, and the printed output names the line.
TEST_P(GoodScript, PassesItsExpectations) {
  ProgramResult r = runScript(GetParam().text);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(All, GoodScript, ::testing::ValuesIn(kGood), ByName());

TEST_F(Scripts, DeletingPolygonsRenumbersSelectionTags) {
  ProgramResult r = runScript(kLoad + "delete-polygons Crate 1\nsave Crate cut.obj\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  MeshData original = loadMesh(kCrate);
  MeshData cut = loadMesh(out() / "cut.obj");
  ASSERT_EQ(cut.polygons.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    // Maps a polygon of the cut mesh to its original number. With polygon 1 gone, 0 stays 0, 1
    // comes from 2, and 4 comes from 5.
    size_t from = i < 1 ? i : i + 1;
    for (size_t k = 0; k < 4; ++k) {
      // Compares the coordinates behind the indices, so the check does not depend on how points
      // are numbered after the cut.
      EXPECT_EQ(cut.points[corner(cut.polygons[i], k)], original.points[corner(original.polygons[from], k)]);
      EXPECT_NEAR(cut.uvs[i][k].u, original.uvs[from][k].u, kTol);
      EXPECT_NEAR(cut.uvs[i][k].v, original.uvs[from][k].v, kTol);
    }
  }
  ASSERT_EQ(cut.selections.size(), 2u);
  // 'walls' was 0 to 3. Losing 1 moves 2 and 3 down to 1 and 2. 'lid' lies wholly above the
  // deleted polygon, so its 4 becomes 3.
  EXPECT_EQ(cut.selections[0].polygons, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(cut.selections[1].polygons, (std::vector<int>{3}));
}

// ---- OBJ through the program ---------------------------------------------------------------------

TEST_F(Scripts, SaveTakesTheUVsOfTheTagItNames) {
  // The same UVW tag is reached in three ways: by its name, by its kind and number, and by default
  // when no tag is given. The files must therefore hold the same UVs.
  ProgramResult r = runScript(kLoad + "save Crate by-name.obj UVW\nsave Crate by-kind.obj uvw:0\nsave Crate first.obj\n" +
                              "load \"" + kWedge + "\"\nsave Wedge wedge.obj\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  MeshData original = loadMesh(kCrate);
  for (const char* name : {"by-name.obj", "by-kind.obj", "first.obj"}) {
    SCOPED_TRACE(name);
    MeshData m = loadMesh(out() / name);
    ASSERT_TRUE(m.hasUVs);
    ASSERT_EQ(m.uvs.size(), original.uvs.size());
    for (size_t i = 0; i < m.uvs.size(); ++i)
      for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(m.uvs[i][k].u, original.uvs[i][k].u, kTol) << "polygon " << i << " corner " << k;
        EXPECT_NEAR(m.uvs[i][k].v, original.uvs[i][k].v, kTol) << "polygon " << i << " corner " << k;
      }
  }
  // No UVW tag and no TAG: the mesh goes out without UVs.
  MeshData wedge = loadMesh(out() / "wedge.obj");
  EXPECT_EQ(wedge.polygons.size(), 5u);
  EXPECT_FALSE(wedge.hasUVs);
  // Searches the raw text as well, so that the result does not rest on the reader's own hasUVs
  // flag.
  EXPECT_EQ(readFile(out() / "wedge.obj").find("\nvt "), std::string::npos);
}

TEST_F(Scripts, FailedSaveIntoSubfoldersLeavesNothingAndNamesTheTarget) {
  // The folders can be made, the file can't: its name is too long.
  const std::string name = "sub/deeper/" + std::string(300, 'x') + ".obj";
  ProgramResult r = runScript(kLoad + "save Crate " + name + "\n");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find(":2: cannot write " + (out() / name).string() + ": "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out())) << "the folders made for the file are gone, the output folder too";

  // The same subfolders with a usable name must work afterwards, which shows that the long name
  // alone caused the failure. The exact list also rules out a leftover temporary file.
  ProgramResult ok = runScript(kLoad + "save Crate sub/deeper/crate.obj\n");
  ASSERT_EQ(ok.code, 0) << ok.out << ok.err;
  EXPECT_EQ(filesIn(out()), std::vector<fs::path>{out() / "sub/deeper/crate.obj"});
}

// A corner's UV, in the host's convention.
struct UV {
  // v runs the other way from OBJ: the line "vt 0.75 0.25" is held as u 0.75, v 1 - 0.25 = 0.75.
  double u, v;
};

struct CornerCase {
  const char* name;
  std::string obj;
  // Point indices count from 0, while those in the OBJ text count from 1.
  std::vector<std::vector<int>> polygons;  // corners a, b, c (, d)
  // Runs parallel to polygons, with three entries for a triangle and four for a quad. The test
  // indexes both with the same i and k.
  std::vector<std::vector<UV>> uvs;        // per corner, as the host holds them
};

void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

// The pentagon is split from its first corner into 0-1-2, 0-2-3 and 0-3-4, and the triangle after
// it becomes polygon 3. In the second case the face without UVs gets plain zeros. These are not
// flipped to v = 1, and they must not shift the UVs of the quad that follows.
const CornerCase kCornerCases[] = {
    {"PentagonBecomesAFan",
     "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nv 3 3 0\n"
     "vt 0 0\nvt 0.5 0\nvt 0.75 0.25\nvt 0.25 0.5\nvt 0 0.25\nvt 1 1\n"
     "f 1/1 2/2 3/3 4/4 5/5\nf 3/3 6/6 4/4\n",
     {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {2, 5, 3}},
     {{{0, 1}, {0.5, 1}, {0.75, 0.75}},
      {{0, 1}, {0.75, 0.75}, {0.25, 0.5}},
      {{0, 1}, {0.25, 0.5}, {0, 0.75}},
      {{0.75, 0.75}, {1, 0}, {0.25, 0.5}}}},
    {"QuadsAroundATriangleWithoutUVs",
     "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
     "f 1/1 2/2 3/3 4/4\nf 2 5 3\nf 5/1 6/2 3/3 2/4\n",
     {{0, 1, 2, 3}, {1, 4, 2}, {4, 5, 2, 1}},
     {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
};

class CornerLayout : public Scripts, public ::testing::WithParamInterface<CornerCase> {};

// Import, the host's view of each corner, export, and the UVW object built over it.
TEST_P(CornerLayout, EveryCornerKeepsItsUVEndToEnd) {
  const CornerCase& c = GetParam();
  const char* const cornerNames[] = {"a", "b", "c", "d"};
  script(c.obj, "mesh.obj");
  // The script is generated from the case: one expect line per corner checks the imported tag
  // inside the host, before anything is saved.
  std::string text = "load mesh.obj M\nexpect polygons M " + std::to_string(c.polygons.size()) + "\n";
  // Adds up the corners of the whole mesh, which is the point count the UVW object must have: 12
  // for the pentagon case, 4 + 3 + 4 = 11 for the other.
  size_t corners = 0;
  for (size_t i = 0; i < c.uvs.size(); ++i)
    for (size_t k = 0; k < c.uvs[i].size(); ++k, ++corners)
      text += "expect uv M uvw " + std::to_string(i) + " " + cornerNames[k] + " " + std::to_string(c.uvs[i][k].u) + " " +
              std::to_string(c.uvs[i][k].v) + " 0\n";
  // The mesh is saved before the UVW object exists, so mesh-out.obj shows import and export alone.
  text += "save M mesh-out.obj\ncommand \"UVW Object\"\nexpect command true\nexpect points M.uvw " +
          std::to_string(corners) + "\nsave M.uvw uvw-out.obj\n";
  ProgramResult r = runScript(text);
  ASSERT_EQ(r.code, 0) << r.out << r.err;

  MeshData saved = loadMesh(out() / "mesh-out.obj");
  ASSERT_EQ(saved.polygons.size(), c.polygons.size());
  ASSERT_TRUE(saved.hasUVs);
  for (size_t i = 0; i < c.polygons.size(); ++i) {
    const std::vector<int>& want = c.polygons[i];
    const host::MeshPolygon& q = saved.polygons[i];
    // A triangle 0, 1, 2 has to come back as 0, 1, 2, 2, since readers of the mesh tell triangles
    // by c being equal to d.
    EXPECT_EQ((std::vector<int>{q.a, q.b, q.c, q.d}),
              (std::vector<int>{want[0], want[1], want[2], want.size() == 4 ? want[3] : want[2]}))
        << "polygon " << i;
    for (size_t k = 0; k < 4; ++k) {
      const UV& uv = c.uvs[i][std::min(k, c.uvs[i].size() - 1)];  // a triangle's d repeats c
      EXPECT_NEAR(saved.uvs[i][k].u, uv.u, kTol) << "polygon " << i << " corner " << k;
      EXPECT_NEAR(saved.uvs[i][k].v, uv.v, kTol) << "polygon " << i << " corner " << k;
    }
  }
  // Closes the circle: the points built from the tag must agree with the UVs that went out with
  // the mesh.
  expectLayoutMatches(saved, loadMesh(out() / "uvw-out.obj"));
}

INSTANTIATE_TEST_SUITE_P(All, CornerLayout, ::testing::ValuesIn(kCornerCases), ByName());

TEST_F(Scripts, ObjectsAndMaterialsBecomeSelectionsAndRestrictions) {
  // Two objects; 'paint' spans two groups, 'steel' covers exactly one group, 'glass' exactly one
  // object.
  script("o left\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
         "g front\nusemtl paint\nf 1 2 3\ng back\nf 1 3 4\ng side\nusemtl steel\nf 2 5 3\n"
         "o right\nusemtl glass\nf 5 6 3\n",
         "parts.obj");
  // Polygons are numbered in file order: front 0, back 1, side 2, right 3. 'steel' is just polygon
  // 2 and 'glass' just polygon 3, so they reuse the selections 'side' and 'right'. 'paint' covers
  // 0 and 1, which no single group matches, so it gets a selection of its own. That makes six
  // selections: left, front, back, side, right and paint.
  ProgramResult r = runScript(
      "load parts.obj Parts\n"
      "expect polygons Parts 4\n"
      "expect tags Parts texture texture texture polyselection polyselection polyselection polyselection "
      "polyselection polyselection\n"
      "expect parameter Parts texture:0 1010 paint\nexpect parameter Parts texture:0 1006 paint\n"
      "expect parameter Parts texture:1 1010 steel\nexpect parameter Parts texture:1 1006 side\n"
      "expect parameter Parts texture:2 1010 glass\nexpect parameter Parts texture:2 1006 right\n"
      "print tree\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // The tags checked above have no polygon numbers, so those are read from the printed tree. The
  // newline at the end of each string keeps "0" from matching "0-2".
  for (const char* line : {"tag left  polyselection: 0-2\n", "tag front  polyselection: 0\n",
                           "tag back  polyselection: 1\n", "tag side  polyselection: 2\n",
                           "tag right  polyselection: 3\n", "tag paint  polyselection: 0-1\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
}

class RealMesh : public Scripts, public ::testing::WithParamInterface<std::string> {};

TEST_P(RealMesh, ImportAndExportRoundTrip) {
  const std::string src = kAssimp + "OBJ/" + GetParam();
  // Fails rather than skips when the models are not installed, so a missing package can't pass
  // unnoticed.
  ASSERT_TRUE(fs::exists(src)) << src << " is missing (package assimp-testmodels, installed by tools/setup.sh)";
  ProgramResult r = runScript("load \"" + src + "\" Mesh\nsave Mesh mesh.obj\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // Both sides go through the same reader, so larger faces are already split in a as they are in
  // b. What is compared is the step through the host and back out, not the text of the files.
  MeshData a = loadMesh(src), b = loadMesh(out() / "mesh.obj");
  ASSERT_EQ(a.points.size(), b.points.size());
  ASSERT_EQ(a.polygons.size(), b.polygons.size());
  for (size_t p = 0; p < a.polygons.size(); ++p) {
    const auto& x = a.polygons[p];
    const auto& y = b.polygons[p];
    // Point indices must be identical, not just equal in shape: neither the host nor the export
    // may reorder or merge points.
    ASSERT_TRUE(x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d) << "polygon " << p;
  }
  ASSERT_EQ(a.hasUVs, b.hasUVs);
  ASSERT_EQ(a.uvs.size(), b.uvs.size());
#ifdef API_R12
  // Double precision end to end: exactly the same numbers.
  EXPECT_EQ(a.points, b.points);
  for (size_t p = 0; p < a.uvs.size(); ++p)
    for (size_t k = 0; k < 4; ++k) {
      const host::MeshUVW& s = a.uvs[p][k];
      const host::MeshUVW& t = b.uvs[p][k];
      ASSERT_TRUE(s.u == t.u && s.v == t.v && s.w == t.w) << "polygon " << p << " corner " << k;
    }
#else
  // Single precision loses digits in proportion to size, so the tolerance grows with the
  // coordinate: 1e-6 up to 1, and 2.5e-4 for a coordinate of 250.
  for (size_t i = 0; i < a.points.size(); ++i)
    for (size_t k = 0; k < 3; ++k) ASSERT_NEAR(a.points[i][k], b.points[i][k], 1e-6 * std::max(1.0, std::fabs(a.points[i][k])));
  for (size_t p = 0; p < a.uvs.size(); ++p)
    for (size_t k = 0; k < 4; ++k) {
      ASSERT_NEAR(a.uvs[p][k].u, b.uvs[p][k].u, 1e-6);
      ASSERT_NEAR(a.uvs[p][k].v, b.uvs[p][k].v, 1e-6);
    }
#endif
  ASSERT_EQ(a.selections.size(), b.selections.size());
  // Compared by position, so selections have to keep their order as well as their names and
  // polygons.
  for (size_t s = 0; s < a.selections.size(); ++s) {
    EXPECT_EQ(a.selections[s].name, b.selections[s].name);
    EXPECT_EQ(a.selections[s].polygons, b.selections[s].polygons) << a.selections[s].name;
  }
  ASSERT_EQ(a.materials.size(), b.materials.size());
  for (size_t m = 0; m < a.materials.size(); ++m) {
    EXPECT_EQ(a.materials[m].name, b.materials[m].name);
    EXPECT_EQ(a.materials[m].restriction, b.materials[m].restriction);
  }
}

INSTANTIATE_TEST_SUITE_P(Assimp, RealMesh, ::testing::Values("spider.obj", "regr01.obj", "WusonOBJ.obj"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // Drops the ".obj", because gtest does not accept a dot in a parameter
                           // name.
                           return fs::path(info.param).stem().string();
                         });

}  // namespace
