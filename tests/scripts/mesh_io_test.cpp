/*
 * Exercises the OBJ reader and writer behind host::readObj and host::writeObj, checking the mesh
 * in memory, the exact text written and the error messages. Input comes from the repository's test
 * data, from installed sample models or from text built in the test, and goes through load(),
 * which reports a read error as a test failure. Round-trip tests read a file, write it, read the
 * copy and hand both meshes to expectSameMesh(). That works because polygon indices are zero-based
 * and V is flipped in memory, and the writer turns both back. The failure tests call the reader
 * and writer directly, since they need the false result and the message.
 */
#include "mesh_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "case_names.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using host::MeshData;

namespace {

// Both folders end in a slash, so a bare file name can be appended to them.
const std::string kData = std::string(TESSARY_SOURCE_DIR) + "/tests/data/";
const std::string kAssimp = "/usr/share/assimp/models/";

// A folder of the test's own.
class MeshIo : public ::testing::Test {
 protected:
  // Writes the text into the temporary folder and returns the full path, ready for load() or for
  // comparison with an error prefix.
  std::string file(const std::string& name, const std::string& text) const { return temp_.write(name, text).string(); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Must be declared before dir_: members are initialised in declaration order, and dir_ takes its
  // value from temp_.
  TempFolder temp_{"tessary-mesh-io"};
  const fs::path dir_ = temp_.path();
};

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed read
// the caller therefore carries on with whatever mesh there is, so tests should assert sizes before
// they index into it.
MeshData load(const std::string& path) {
  MeshData mesh;
  std::string error;
  EXPECT_TRUE(host::readObj(path, mesh, error)) << error;
  return mesh;
}

// Keeps the order of the selections, so comparisons of the result check order as well as names.
std::vector<std::string> selectionNames(const MeshData& m) {
  std::vector<std::string> names;
  for (const auto& s : m.selections) names.push_back(s.name);
  return names;
}

// Pairs a material's name with the selection it is limited to. An empty second string means the
// material covers the whole mesh.
std::vector<std::pair<std::string, std::string>> materialPairs(const MeshData& m) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& mat : m.materials) out.emplace_back(mat.name, mat.restriction);
  return out;
}

// Exact comparison of everything the mesh holds.
void expectSameMesh(const MeshData& a, const MeshData& b) {
  // Numbers are compared with == and no tolerance, because a written double has to read back as
  // the same value. The size checks are ASSERTs: they leave this function before a loop could
  // index past the shorter mesh, though the calling test still continues.
  EXPECT_EQ(a.name, b.name);
  ASSERT_EQ(a.points, b.points);
  ASSERT_EQ(a.polygons.size(), b.polygons.size());
  for (size_t p = 0; p < a.polygons.size(); ++p) {
    const auto& x = a.polygons[p];
    const auto& y = b.polygons[p];
    ASSERT_TRUE(x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d) << "polygon " << p;
  }
  ASSERT_EQ(a.hasUVs, b.hasUVs);
  ASSERT_EQ(a.uvs.size(), b.uvs.size());
  for (size_t p = 0; p < a.uvs.size(); ++p)
    for (int k = 0; k < 4; ++k) {
      const auto& s = a.uvs[p][k];
      const auto& t = b.uvs[p][k];
      ASSERT_TRUE(s.u == t.u && s.v == t.v && s.w == t.w) << "polygon " << p << " corner " << k;
    }
  ASSERT_EQ(selectionNames(a), selectionNames(b));
  // Indexing b here relies on the name lists having matched just above, which also proves equal
  // counts.
  for (size_t s = 0; s < a.selections.size(); ++s)
    EXPECT_EQ(a.selections[s].polygons, b.selections[s].polygons) << a.selections[s].name;
  EXPECT_EQ(materialPairs(a), materialPairs(b));
}

// Expected result of reading one data file. Triangles are counted within polygons, not in addition
// to them: mixed.obj has 2 polygons, 1 of them a triangle.
struct FixtureCase {
  const char* file;
  size_t points;
  size_t polygons;
  size_t triangles;
  bool hasUVs;
  std::vector<std::string> selections;
  std::vector<std::pair<std::string, std::string>> materials;
};

const FixtureCase kFixtures[] = {
    {"cube.obj", 8, 6, 0, true, {}, {}},
    {"grid.obj", 20, 12, 0, true, {}, {}},
    {"cylinder.obj", 16, 8, 0, true, {}, {}},
    {"mixed.obj", 5, 2, 1, true, {}, {}},
    {"degenerate.obj", 7, 2, 1, false, {}, {}},
    {"groups.obj", 8, 6, 0, false, {"top", "sides"}, {{"red", "top"}, {"blue", "sides"}}},
};

// GoogleTest finds this by argument lookup and prints the file name for a failing case instead of
// a dump of the struct.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class Fixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(Fixture, LoadsWithItsCountsAndNames) {
  const FixtureCase& c = GetParam();
  MeshData m = load(kData + c.file);
  EXPECT_EQ(m.name, fs::path(c.file).stem().string());
  EXPECT_EQ(m.points.size(), c.points);
  ASSERT_EQ(m.polygons.size(), c.polygons);
  size_t triangles = 0;
  // A triangle is stored as a polygon whose fourth index repeats the third; the comparison adds 1
  // for each of those.
  for (const auto& p : m.polygons) triangles += p.c == p.d;
  EXPECT_EQ(triangles, c.triangles);
  EXPECT_EQ(m.hasUVs, c.hasUVs);
  // UVs come as one set of four corners per polygon, or not at all; a mesh without them has an
  // empty array, not zeros.
  EXPECT_EQ(m.uvs.size(), c.hasUVs ? c.polygons : 0u);
  EXPECT_EQ(selectionNames(m), c.selections);
  EXPECT_EQ(materialPairs(m), c.materials);
}

// The stem drops ".obj", since a dot isn't allowed in a GoogleTest test name.
INSTANTIATE_TEST_SUITE_P(MeshIo, Fixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return fs::path(info.param.file).stem().string(); });

// Polygon 0 is in neither selection: the two lists hold 1 and 2 to 5, which leaves one of the six
// faces ungrouped.
TEST(MeshIoRead, GroupsHoldTheirPolygonsAndTheBottomNone) {
  MeshData m = load(kData + "groups.obj");
  ASSERT_EQ(m.selections.size(), 2u);
  EXPECT_EQ(m.selections[0].polygons, std::vector<int>({1}));
  EXPECT_EQ(m.selections[1].polygons, std::vector<int>({2, 3, 4, 5}));
  EXPECT_TRUE(m.polygons[0].a == 0 && m.polygons[0].b == 3 && m.polygons[0].c == 2 && m.polygons[0].d == 1);
}

TEST(MeshIoRead, FlipsVAndKeepsSeams) {
  // grid.obj: polygon 0 is points 1, 6, 7, 2 with vt (0,0), (0,1/3), (0.25,1/3), (0.25,0).
  MeshData grid = load(kData + "grid.obj");
  // V is stored as 1 minus the file's value, so vt (0,0) becomes v = 1. The comparisons are exact,
  // so the expected value repeats the file's twelve decimals; 1.0 / 3.0 is another double and
  // would fail.
  const auto& uv = grid.uvs[0];
  EXPECT_EQ(uv[0].u, 0.0);
  EXPECT_EQ(uv[0].v, 1.0);
  EXPECT_EQ(uv[1].v, 1.0 - 0.333333333333);
  EXPECT_EQ(uv[2].u, 0.25);
  EXPECT_EQ(uv[3].v, 1.0);

  // cylinder.obj: point 1 carries u = 0 in the first quad and u = 1 in the last.
  MeshData cyl = load(kData + "cylinder.obj");
  // UVs belong to polygon corners, not to points. Point 0 is corner a of polygon 0 with u = 0 and
  // corner b of polygon 7 with u = 1; one UV per point would lose the seam.
  EXPECT_EQ(cyl.polygons[0].a, 0);
  EXPECT_EQ(cyl.uvs[0][0].u, 0.0);
  EXPECT_EQ(cyl.polygons[7].b, 0);
  EXPECT_EQ(cyl.uvs[7][1].u, 1.0);
  EXPECT_EQ(cyl.uvs[7][1].v, 1.0);

  // mixed.obj: the triangle's fourth slot copies its third.
  MeshData mixed = load(kData + "mixed.obj");
  EXPECT_EQ(mixed.polygons[0].c, mixed.polygons[0].d);
  EXPECT_EQ(mixed.uvs[0][3].u, mixed.uvs[0][2].u);
  EXPECT_EQ(mixed.uvs[0][3].v, mixed.uvs[0][2].v);
}

// The quad comes before any group or material, so polygon 0 belongs to neither. Its corners
// without vt stay at zero in all three components: the flip isn't applied to a UV that was never
// given, or v would be 1.
TEST_F(MeshIo, SplitsPentagonIntoAFanAndSkipsUnknownStatements) {
  std::string p = file("penta.obj",
                       "mtllib nowhere.mtl\n"
                       "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\n"
                       "vn 0 0 1\nvt 0 0 0.5\nvt 1 0\nvt 1 0.25\nvt 0.5 1\nvt 0 0.75 2\n"
                       "s 1\nl 1 2\nfoo bar\n"
                       "f 1 2 3 4\n"
                       "g penta\nusemtl stone\n"
                       "f 1/1/1 2/2/1 3/3/1 4/4/1 5/5/1\n");
  MeshData m = load(p);
  ASSERT_EQ(m.polygons.size(), 4u);
  // The fan turns around the pentagon's first corner, so five corners give 5 - 2 = 3 triangles,
  // and the quad makes the total 4.
  const int fan[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
  for (int t = 0; t < 3; ++t) {
    // Skips the quad, which is polygon 0.
    const auto& q = m.polygons[size_t(t) + 1];
    EXPECT_TRUE(q.a == fan[t][0] && q.b == fan[t][1] && q.c == fan[t][2] && q.d == fan[t][2]) << t;
  }
  // Each fan corner keeps its own vt, flipped.
  EXPECT_EQ(m.uvs[3][2].u, 0.0);
  // Triangle (0, 3, 4) ends on the pentagon's fifth corner, whose vt is "0 0.75 2": v = 1 - 0.75 =
  // 0.25, while w is kept as it is.
  EXPECT_EQ(m.uvs[3][2].v, 0.25);
  EXPECT_EQ(m.uvs[3][2].w, 2.0);
  EXPECT_EQ(m.uvs[1][0].w, 0.5);
  EXPECT_EQ(m.uvs[2][1].v, 0.75);
  // The quad before has no vt while the pentagon has.
  for (const auto& c : m.uvs[0]) EXPECT_TRUE(c.u == 0 && c.v == 0 && c.w == 0);
  ASSERT_EQ(selectionNames(m), std::vector<std::string>({"penta"}));
  EXPECT_EQ(m.selections[0].polygons, std::vector<int>({1, 2, 3}));
  // "stone" covers exactly the three triangles of "penta", so it is limited to that group and no
  // further selection is made.
  EXPECT_EQ(materialPairs(m), (std::vector<std::pair<std::string, std::string>>{{"stone", "penta"}}));
}

TEST_F(MeshIo, GroupsAndObjectsBecomeSelections) {
  const std::string body = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  // A single object only names the mesh. With two objects, as in the next file, the first still
  // gives the name and both become selections as well.
  MeshData one = load(file("one.obj", "o Box\n" + body + "f 1 2 3 4\n"));
  EXPECT_EQ(one.name, "Box");
  EXPECT_TRUE(one.selections.empty());

  // A group inside an object doesn't replace it: the second face is in both "Second" and "extra".
  // Selections are listed in the order their names appear in the file.
  MeshData two = load(file("two.obj", "o First\n" + body + "f 1 2 3\no Second\ng extra\nf 1 3 4\n"));
  EXPECT_EQ(two.name, "First");
  ASSERT_EQ(selectionNames(two), std::vector<std::string>({"First", "Second", "extra"}));
  EXPECT_EQ(two.selections[0].polygons, std::vector<int>({0}));
  EXPECT_EQ(two.selections[1].polygons, std::vector<int>({1}));
  EXPECT_EQ(two.selections[2].polygons, std::vector<int>({1}));

  // A face under "g left right" is in both.
  MeshData both = load(file("both.obj", body + "g left right\nf 1 2 3\ng right\nf 1 3 4\n"));
  ASSERT_EQ(selectionNames(both), std::vector<std::string>({"left", "right"}));
  EXPECT_EQ(both.selections[0].polygons, std::vector<int>({0}));
  EXPECT_EQ(both.selections[1].polygons, std::vector<int>({0, 1}));
}

TEST_F(MeshIo, MaterialRestrictions) {
  // 'skin' spans two groups, so it gets a selection of its own; 'all' covers everything.
  const std::string body = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
  // A material stays current across "g" lines, so "skin" holds polygons 0 and 1 while groups a and
  // b hold one each. With no group equal to {0, 1}, a selection named after the material is added
  // behind the groups. "bone" holds {2}, the same as c, and uses c.
  MeshData m = load(file("m.obj", body +
                                      "g a\nusemtl skin\nf 1 2 3\n"
                                      "g b\nf 1 3 4\n"
                                      "g c\nusemtl bone\nf 2 3 4\n"));
  EXPECT_EQ(selectionNames(m), std::vector<std::string>({"a", "b", "c", "skin"}));
  EXPECT_EQ(m.selections[3].polygons, std::vector<int>({0, 1}));
  EXPECT_EQ(materialPairs(m), (std::vector<std::pair<std::string, std::string>>{{"skin", "skin"}, {"bone", "c"}}));

  MeshData all = load(file("all.obj", "usemtl all\n" + body + "g skin\nf 1 2 3\ng\nf 1 3 4\n"));
  EXPECT_EQ(materialPairs(all), (std::vector<std::pair<std::string, std::string>>{{"all", ""}}));
}

TEST(MeshIoRead, SpiderHasItsGroupsAndMaterials) {
  const std::string spider = kAssimp + "OBJ/spider.obj";
  ASSERT_TRUE(fs::exists(spider)) << spider << " is missing (package assimp-testmodels, installed by tools/setup.sh)";
  MeshData m = load(spider);
  EXPECT_EQ(m.points.size(), 762u);
  EXPECT_EQ(m.polygons.size(), 1368u);
  EXPECT_TRUE(m.hasUVs);
  std::vector<std::string> groups = {"HLeib01", "OK",    "Bein1Li", "Bein1Re", "Bein2Li",
                                     "Bein2Re", "Bein3Re", "Bein3Li", "Bein4Re", "Bein4Li",
                                     "Zahn",    "klZahn", "Kopf",    "Brust",   "Kopf2",
                                     "Zahn2",   "klZahn2", "Auge",   "Duplicate05"};
  std::vector<std::string> names = selectionNames(m);
  // At least, not exactly: selections made for materials follow the groups, as "Skin", "BeinTex"
  // and "Augentex" do here.
  ASSERT_GE(names.size(), groups.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(groups.size())), groups);
  EXPECT_EQ(materialPairs(m), (std::vector<std::pair<std::string, std::string>>{
                                  {"HLeibTex", "HLeib01"}, {"Skin", "Skin"}, {"BeinTex", "BeinTex"},
                                  {"Augentex", "Augentex"}}));
}

const char* const kRoundTrips[] = {
    "/usr/share/assimp/models/OBJ/spider.obj",
    "/usr/share/assimp/models/OBJ/regr01.obj",
    "cube.obj",
    "cylinder.obj",
    "mixed.obj",
    "groups.obj",
};

// MeshIo already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RoundTrip : public MeshIo, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, ReadWriteReadIsExact) {
  std::string src = GetParam();
  // Names without a leading slash are taken from the test data folder; absolute paths are used as
  // they are.
  if (src[0] != '/') src = kData + src;
  ASSERT_TRUE(fs::exists(src)) << src << " is missing (package assimp-testmodels, installed by tools/setup.sh)";
  MeshData first = load(src);
  const std::string out = path(fs::path(src).filename().string());
  std::string error;
  ASSERT_TRUE(host::writeObj(out, first, error)) << error;
  // A finished write must leave no temporary file next to its target.
  EXPECT_FALSE(fs::exists(out + ".tmp"));
  MeshData second = load(out);
  expectSameMesh(first, second);
}

INSTANTIATE_TEST_SUITE_P(MeshIo, RoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });

TEST_F(MeshIo, WritesFlippedVAndShortestExactText) {
  MeshData m;
  m.name = "tri";
  m.points = {{0.1, 1.0 / 3.0, -2e-300}, {1, 0, 0}, {0, 1, 0}};
  m.polygons = {{0, 1, 2, 2}};
  m.hasUVs = true;
  // The fourth UV repeats the third, just as the fourth index does in the polygon. The reader
  // fills a triangle's spare slot that way, so the comparison at the end can be exact.
  m.uvs = {{{{0.25, 0.0, 0.0}, {1.0, 0.75, 0.5}, {0.0, 1.0, 0.0}, {0.0, 1.0, 0.0}}}};
  const std::string out = path("tri.obj");
  std::string error;
  ASSERT_TRUE(host::writeObj(out, m, error)) << error;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  EXPECT_NE(s.find("o tri\n"), std::string::npos);
  // The shortest text that reads back as the same double.
  EXPECT_NE(s.find("v 0.1 0.3333333333333333 -2e-300\n"), std::string::npos) << s;
  // V is flipped on the way out too: 0, 0.75 and 1 are written as 1, 0.25 and 0. The triangle's
  // spare fourth corner gets neither a vt line nor a face corner.
  EXPECT_NE(s.find("vt 0.25 1 0\nvt 1 0.25 0.5\nvt 0 0 0\n"), std::string::npos) << s;
  EXPECT_NE(s.find("f 1/1 2/2 3/3\n"), std::string::npos) << s;
  expectSameMesh(m, load(out));
}

TEST_F(MeshIo, OverlappingSelectionsWriteEachPolygonOnceUnderTheFirst) {
  MeshData m;
  m.name = "quads";
  m.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  m.polygons = {{0, 1, 2, 3}, {0, 1, 2, 2}, {0, 2, 3, 3}};
  // Polygon 1 is in both selections and is written under "first", the earlier one in the list.
  // Polygon 0 goes under "both", and polygon 2 has no group.
  m.selections = {{"first", {1}}, {"both", {0, 1}}};
  m.materials = {{"wood", "both"}};
  const std::string out = path("quads.obj");
  std::string error;
  ASSERT_TRUE(host::writeObj(out, m, error)) << error;
  MeshData back = load(out);
  // "both" now leads because polygon 0 is written before polygon 1. It has shrunk to {0}, so the
  // material's {0, 1} matches no group any more and comes back as a selection named "wood".
  EXPECT_EQ(selectionNames(back), std::vector<std::string>({"both", "first", "wood"}));
  EXPECT_EQ(back.selections[0].polygons, std::vector<int>({0}));
  EXPECT_EQ(back.selections[1].polygons, std::vector<int>({1}));
  EXPECT_EQ(back.selections[2].polygons, std::vector<int>({0, 1}));
  EXPECT_EQ(materialPairs(back), (std::vector<std::pair<std::string, std::string>>{{"wood", "wood"}}));
}

// A file that must be refused. The expected message is the path, then where, then a text that
// contains reason.
struct BadCase {
  std::string file;  // under tests/data/, or absolute
  std::string where;  // expected error prefix after the path
  std::string reason;  // part of the message
};

const BadCase kBad[] = {
    {"bad/index_range.obj", ":7: ", "point index out of range"},
    {"bad/two_corners.obj", ":7: ", "face with 2 corners"},
    {"bad/bad_number.obj", ":7: ", "malformed number '1.5x'"},
    {kAssimp + "invalid/malformed.obj", ":23: ", "point index out of range"},
    {kAssimp + "invalid/malformed2.obj", ":23: ", "face with 0 corners"},
    {kAssimp + "OBJ/box_UTF16BE.obj", ":1: ", "UTF-16"},
    {kAssimp + "OBJ/number_formats.obj", ":11: ", "malformed number '3.1+e2'"},
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.file; }

class BadFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFile, ErrorsWithPathAndLineAndLeavesOutputAlone) {
  std::string src = GetParam().file;
  if (src[0] != '/') src = kData + src;
  ASSERT_TRUE(fs::exists(src)) << src << " is missing (package assimp-testmodels, installed by tools/setup.sh)";
  MeshData m;
  // Marker contents: a failed read must leave the caller's mesh as it was, even when the mistake
  // comes after lines that were read correctly.
  m.name = "untouched";
  m.points = {{1, 2, 3}};
  std::string error;
  EXPECT_FALSE(host::readObj(src, m, error));
  // rfind with start position 0 can match only at the beginning, so this tests for a prefix
  // without searching the rest.
  EXPECT_EQ(error.rfind(src + GetParam().where, 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(m.name, "untouched");
  EXPECT_EQ(m.points.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(MeshIo, BadFile, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return caseName(fs::path(info.param.file).stem().string()); });

TEST_F(MeshIo, InlineMistakesGiveTheirLine) {
  const std::string pts = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";  // lines 1-3
  const std::pair<std::string, std::string> cases[] = {
      {"f 1/1 2/1 3/1\n", ":4: texture coordinate index out of range"},
      {"f 1 2 -4\n", ":4: point index out of range"},
      {"f 1 0 3\n", ":4: malformed face corner '0'"},
      {"f 1 2/ 3\n", ":4: malformed face corner '2/'"},
      {"vt 0.5 nan\n", ":4: malformed number 'nan'"},
      {"v 1 2\n", ":4: a point needs 3 coordinates"},
      {"f 1 2 9\nf 1 2 x\n", ":4: point index out of range"},  // the earlier mistake wins
  };
  for (const auto& [tail, expected] : cases) {
    const std::string p = file("case.obj", pts + tail);
    MeshData m;
    std::string error;
    EXPECT_FALSE(host::readObj(p, m, error)) << tail;
    EXPECT_EQ(error.rfind(p + expected, 0), 0u) << tail << " -> " << error;
  }
}

// A strip of quads long enough to be read in several pieces and written in several runs, with
// every statement the reader keeps state for changing on the way: points, UVs and faces
// interleaved, faces counting back into earlier pieces, a comment longer than a piece, CRLF.
constexpr int kStripQuads = 70000;
// These come to 23333 and 35000. With kBlue at 65536 the changes fall on different polygons, and
// the group "right" lies wholly inside the second object.
constexpr int kSecondObject = kStripQuads / 3, kRightGroup = kStripQuads / 2;
constexpr int kBlue = 65536;  // the first polygon of the writer's second run of faces

// Builds the strip's text. The two points and two vt lines before the loop form the left edge of
// quad 0; each pass then adds a right edge and the face between the two.
std::string stripText() {
  std::string t = "o first\r\ng left\r\nusemtl red\r\n# " + std::string(1536 * 1024, 'x') + "\r\n";
  t += "v 0 0 0\r\nv 0 1 0\r\nvt 0 0\r\nvt 0 1\r\n";
  for (int i = 0; i < kStripQuads; ++i) {
    // State changes are written ahead of the face, so polygon i itself is the first one under the
    // new name.
    if (i == kSecondObject) t += "o second\r\n";
    if (i == kRightGroup) t += "g right\r\n";
    if (i == kBlue) t += "usemtl blue\r\n";
    const std::string x = std::to_string(i + 1);
    // When face i is read there are 2i + 4 points, so -4, -2, -1 and -3 are the zero-based points
    // 2i, 2i + 2, 2i + 3 and 2i + 1. The vt lines run in step with the points, so the same offsets
    // serve for both.
    t += "v " + x + " 0 0\r\nv " + x + " 1 0\r\nvt " + x + " 0\r\nvt " + x + " 1\r\nf -4/-4 -2/-2 -1/-1 -3/-3\r\n";
  }
  return t;
}

// The end is exclusive: polygonRange(0, 3) gives 0, 1, 2, and equal bounds give an empty list.
std::vector<int> polygonRange(int first, int last) {
  std::vector<int> out;
  for (int p = first; p < last; ++p) out.push_back(p);
  return out;
}

size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Searching for the newline together with the text finds it at line starts alone. A match on the
// very first line isn't counted, as no newline comes before it.
size_t linesStarting(const std::string& text, const std::string& start) {
  size_t n = 0;
  for (size_t at = text.find("\n" + start); at != std::string::npos; at = text.find("\n" + start, at + 1)) ++n;
  return n;
}

TEST_F(MeshIo, LargeFilesReadInPiecesAsOne) {
  const MeshData m = load(file("strip.obj", stripText()));
  ASSERT_EQ(m.points.size(), size_t(2 * kStripQuads + 2));
  ASSERT_EQ(m.polygons.size(), size_t(kStripQuads));
  ASSERT_TRUE(m.hasUVs);
  for (int i = 0; i < kStripQuads; ++i) {
    const host::MeshPolygon& q = m.polygons[size_t(i)];
    // Any piece that resolved a negative index against its own points instead of the whole file's
    // would break this pattern from its first face on.
    ASSERT_TRUE(q.a == 2 * i && q.b == 2 * i + 2 && q.c == 2 * i + 3 && q.d == 2 * i + 1) << "polygon " << i;
    const auto& uv = m.uvs[size_t(i)];
    // Corner 0 has vt (i, 0), so v is 1 after the flip; corner 2 has vt (i + 1, 1), so v is 0.
    ASSERT_TRUE(uv[0].u == i && uv[0].v == 1 && uv[1].u == i + 1 && uv[2].v == 0 && uv[3].u == i) << "polygon " << i;
  }
  EXPECT_EQ(m.name, "first");
  EXPECT_EQ(selectionNames(m), (std::vector<std::string>{"first", "left", "second", "right", "red", "blue"}));
  EXPECT_EQ(m.selections[0].polygons, polygonRange(0, kSecondObject));
  EXPECT_EQ(m.selections[1].polygons, polygonRange(0, kSecondObject));  // 'o' leaves the group
  EXPECT_EQ(m.selections[2].polygons, polygonRange(kSecondObject, kStripQuads));
  EXPECT_EQ(m.selections[3].polygons, polygonRange(kRightGroup, kStripQuads));
  EXPECT_EQ(m.selections[4].polygons, polygonRange(0, kBlue));
  // "red" and "blue" change over at polygon 65536, where no group or object does, so both need a
  // selection of their own.
  EXPECT_EQ(m.selections[5].polygons, polygonRange(kBlue, kStripQuads));
  EXPECT_EQ(materialPairs(m), (std::vector<std::pair<std::string, std::string>>{{"red", "red"}, {"blue", "blue"}}));
}

TEST_F(MeshIo, LargeFilesGiveTheLineOfTheirFirstMistake) {
  const std::string strip = stripText();
  // The strip ends with a line break, so the added statement stands on the line after the last one
  // counted.
  const std::string lastLine = ":" + std::to_string(lineCount(strip) + 1) + ": ";
  const std::string points = std::to_string(2 * kStripQuads + 2) + " points";
  const std::pair<std::string, std::string> cases[] = {
      {strip + "f 1 2 999999\n", lastLine + "point index out of range (the file has " + points + ")"},
      {strip + "v 1 x 2\n", lastLine + "malformed number 'x'"},
      {"f 1 2 999999\n" + strip + "v 1 x 2\n", ":1: point index out of range (the file has " + points + ")"},
  };
  for (const auto& [text, expected] : cases) {
    const std::string p = file("strip.obj", text);
    MeshData m;
    std::string error;
    EXPECT_FALSE(host::readObj(p, m, error));
    // Cuts the printed message to 200 characters, so a failure here stays readable.
    EXPECT_EQ(error.rfind(p + expected, 0), 0u) << error.substr(0, 200);
  }
}

TEST_F(MeshIo, LargeMeshesWriteGroupsAndMaterialsOnlyWhereTheyChange) {
  const MeshData m = load(file("strip.obj", stripText()));
  const std::string out = path("written.obj");
  std::string error;
  ASSERT_TRUE(host::writeObj(out, m, error)) << error;
  const std::string text = readFile(out);
  EXPECT_EQ(linesStarting(text, "g "), 2u);  // each polygon under its first selection: first, second
  EXPECT_EQ(linesStarting(text, "usemtl "), 2u);
  // Polygon 65536 starts at zero-based point 2 * 65536 = 131072, which is 131073 in the file. The
  // face follows the material line directly, so no group line is repeated where the writer's next
  // run begins.
  EXPECT_NE(text.find("\nusemtl blue\nf 131073/131073 "), std::string::npos);
  MeshData kept = m;  // groups covered by earlier selections don't survive OBJ groups
  // Takes out "right" at 3 before "left" at 1; the other way round, the first erase would shift
  // "right" to 2. What remains is first, second, red, blue.
  kept.selections.erase(kept.selections.begin() + 3);
  kept.selections.erase(kept.selections.begin() + 1);
  expectSameMesh(kept, load(out));

  // The stream and file forms of writeObj must give identical text.
  std::ostringstream stream;
  ASSERT_TRUE(host::writeObj(stream, m, error)) << error;
  EXPECT_EQ(stream.str(), text);
}

TEST_F(MeshIo, MissingFileErrors) {
  MeshData m;
  std::string error;
  const std::string p = path("nothing.obj");
  EXPECT_FALSE(host::readObj(p, m, error));
  // Compares the whole message, including the system's own reason for the failed open.
  EXPECT_EQ(error, p + ": cannot open file (No such file or directory)");
}

TEST_F(MeshIo, FailedWritesLeaveNoFile) {
  MeshData cube = load(kData + "cube.obj");
  std::string error;
  const std::string missing = path("no/such/folder/cube.obj");
  EXPECT_FALSE(host::writeObj(missing, cube, error));
  EXPECT_EQ(error.rfind(missing + ": cannot write file", 0), 0u) << error;
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(missing + ".tmp"));

  MeshData broken = cube;
  // The cube has 8 points, so index 99 refers to none.
  broken.polygons[2].c = 99;
  const std::string out = path("broken.obj");
  EXPECT_FALSE(host::writeObj(out, broken, error));
  EXPECT_NE(error.find("polygon 2 refers to point 99"), std::string::npos) << error;
  // This covers the target and any temporary file, and also shows that the earlier failure created
  // no folders. It has to come before old.obj is written into the same folder.
  EXPECT_TRUE(fs::is_empty(dir_));

  // Over an existing file, the new content replaces it whole.
  const std::string existing = file("old.obj", "garbage\n");
  ASSERT_TRUE(host::writeObj(existing, cube, error)) << error;
  expectSameMesh(cube, load(existing));
}

TEST(MeshIoWrite, StreamWriterGivesReasonsWithoutAPath) {
  MeshData m = load(kData + "mixed.obj");
  std::ostringstream text;
  std::string error;
  ASSERT_TRUE(host::writeObj(text, m, error)) << error;
  EXPECT_NE(text.str().find("f 1/1 2/2 3/3\n"), std::string::npos) << text.str();

  MeshData broken = m;
  // mixed.obj has 5 points. The message is compared whole, which proves that the stream form puts
  // no path in front.
  broken.polygons[0].b = 42;
  std::ostringstream none;
  EXPECT_FALSE(host::writeObj(none, broken, error));
  EXPECT_EQ(error, "polygon 0 refers to point 42, which does not exist");
  EXPECT_TRUE(none.str().empty()) << "a broken mesh writes nothing";

  std::ostringstream failing;
  // With badbit set beforehand, output to the stream fails, which stands in for a full disk or a
  // closed pipe.
  failing.setstate(std::ios::badbit);
  EXPECT_FALSE(host::writeObj(failing, m, error));
  EXPECT_EQ(error, "cannot write the file");
}

}  // namespace
