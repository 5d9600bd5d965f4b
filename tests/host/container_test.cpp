// Settings containers: values, typed getters with defaults, sub-containers, world preferences.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "c4d.h"
#include "file_size_limit.h"
#include "host.h"
#include "host_prefs.h"
#include "temp_folder.h"
#include "portable.h"

namespace {

// Checks how settings containers hold typed values, fall back to presets, copy nested containers
// and pass through the world preferences file. The first tests work in memory, putting each kind
// of value through the getters and telling copies from live instances. The later ones use a
// fixture that resets the global world container around each test and supplies a temporary folder,
// where files are saved, loaded, malformed or kept from being written. Several of them set a
// marker container before a load that must fail, so that a partly applied file would show.
TEST(GeData, TypesAndConversions) {
  BaseContainer sub(7);
  sub.SetLong(1, 2);
  // Each row gives a value, its stored type and what GetLong and GetReal make of it. Booleans are
  // stored as longs, reals are cut towards zero (-2.75 gives -2), 1e12 is held at the largest
  // LONG, and types that are not numbers give 0.
  const struct {
    GeData value;
    LONG type;
    LONG asLong;
    Real asReal;
  } cases[] = {
      {GeData(), DA_NIL, 0, 0},
      {GeData(LONG(7)), DA_LONG, 7, 7},
      {GeData(true), DA_LONG, 1, 1},
      {GeData(Real(2.75)), DA_REAL, 2, Real(2.75)},
      {GeData(Real(-2.75)), DA_REAL, -2, Real(-2.75)},
      {GeData(LReal(1e12)), DA_REAL, 2147483647, Real(1e12)},
      {GeData(Vector(1, 2, 3)), DA_VECTOR, 0, 0},
      {GeData("text"), DA_STRING, 0, 0},
      {GeData(BaseLinkRef{42}), DA_ALIASLINK, 0, 0},
      {GeData(sub), DA_CONTAINER, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.value.GetType(), c.type);
    EXPECT_EQ(c.value.GetLong(), c.asLong);
    EXPECT_EQ(c.value.GetReal(), c.asReal);
    // The boolean follows the long value, not the real one.
    EXPECT_EQ(c.value.GetBool(), c.asLong != 0);
    EXPECT_EQ(c.value.GetVector(), c.type == DA_VECTOR ? Vector(1, 2, 3) : Vector());
    EXPECT_EQ(c.value.GetString(), String(c.type == DA_STRING ? "text" : ""));
    EXPECT_EQ(c.value.GetLinkRef().node, c.type == DA_ALIASLINK ? 42u : 0u);
    EXPECT_EQ(c.value.GetContainer() != nullptr, c.type == DA_CONTAINER);
    EXPECT_TRUE(GeData(c.value) == c.value);
  }
  // Equality compares the type too, so a long 1 and a real 1 differ although both getters would
  // agree.
  EXPECT_FALSE(GeData(LONG(1)) == GeData(Real(1)));
}

TEST(GeData, CopyOwnsItsSubContainer) {
  BaseContainer sub;
  sub.SetLong(1, 10);
  GeData a(sub);
  GeData b(a);
  // Written through b's own sub-container; a must still read 10, or the two would share storage.
  b.GetContainer()->SetLong(1, 20);
  EXPECT_EQ(a.GetContainer()->GetLong(1), 10);
  GeData c;
  c = a;
  // c was assigned while a held 10, so changing a to 30 must not reach it.
  a.GetContainer()->SetLong(1, 30);
  EXPECT_EQ(c.GetContainer()->GetLong(1), 10);
  EXPECT_FALSE(a == c);
  // Assigning a plain value over a container drops the old sub-container.
  c = GeData(LONG(3));
  EXPECT_EQ(c.GetContainer(), nullptr);
}

// Every typed getter on every kind of entry: a missing entry or an incompatible type gives the
// preset.
TEST(BaseContainer, TypedGettersAndDefaults) {
  BaseContainer bc;
  BaseContainer sub;
  sub.SetLong(1, 1);
  bc.SetLong(1, 5);
  bc.SetReal(2, Real(2.75));
  bc.SetReal(3, Real(0.5));
  bc.SetVector(4, Vector(1, 2, 3));
  bc.SetString(5, "five");
  bc.SetBool(6, false);
  bc.SetBool(7, true);
  bc.SetContainer(8, sub);
  // A null link still makes an entry of type DA_ALIASLINK, which is why ID 9 has a data pointer
  // although its link resolves to nothing.
  bc.SetLink(9, nullptr);
  // An entry without a value. ID 10 exists and ID 99 does not, yet both report DA_NIL and give
  // presets; GetDataPointer is what tells them apart.
  bc.SetData(10, GeData());

  // The presets differ from the zero values, so falling back to the caller's preset cannot be
  // mistaken for a getter returning zero.
  const Bool pBool = true;
  const LONG pLong = -1;
  const Real pReal = Real(-1.5);
  const Vector pVector(9, 9, 9);
  const String pString("preset");
  const struct {
    LONG id, type;
    Bool b;
    LONG l;
    Real r;
    Vector v;
    String s;
  } cases[] = {
      {1, DA_LONG, true, 5, 5, pVector, pString},
      {2, DA_REAL, true, 2, Real(2.75), pVector, pString},
      {3, DA_REAL, false, 0, Real(0.5), pVector, pString},
      {4, DA_VECTOR, pBool, pLong, pReal, Vector(1, 2, 3), pString},
      {5, DA_STRING, pBool, pLong, pReal, pVector, String("five")},
      {6, DA_LONG, false, 0, 0, pVector, pString},
      {7, DA_LONG, true, 1, 1, pVector, pString},
      {8, DA_CONTAINER, pBool, pLong, pReal, pVector, pString},
      {9, DA_ALIASLINK, pBool, pLong, pReal, pVector, pString},
      {10, DA_NIL, pBool, pLong, pReal, pVector, pString},
      {99, DA_NIL, pBool, pLong, pReal, pVector, pString},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(bc.GetData(c.id).GetType(), c.type);
    EXPECT_EQ(bc.GetDataPointer(c.id) != nullptr, c.id != 99);
    // ID 3 holds 0.5, which is false here because the long value it is cut to is 0, while GetReal
    // still returns 0.5.
    EXPECT_EQ(bc.GetBool(c.id, pBool), c.b);
    EXPECT_EQ(bc.GetLong(c.id, pLong), c.l);
    EXPECT_EQ(bc.GetReal(c.id, pReal), c.r);
    EXPECT_EQ(bc.GetVector(c.id, pVector), c.v);
    EXPECT_EQ(bc.GetString(c.id, pString), c.s);
    EXPECT_EQ(bc.GetContainerInstance(c.id) != nullptr, c.type == DA_CONTAINER);
    EXPECT_EQ(bc.GetLink(c.id, nullptr), nullptr);
  }
  // Without a preset argument the getters fall back to false, 0 and an empty container.
  EXPECT_FALSE(bc.GetBool(99));
  EXPECT_EQ(bc.GetLong(99), 0);
  EXPECT_EQ(bc.GetContainer(99), BaseContainer());
  EXPECT_EQ(bc.GetData(9).GetLinkRef().node, 0u);
}

TEST(BaseContainer, SetDataKeepsPositionAndRemoveCloses) {
  BaseContainer bc;
  bc.SetLong(30, 1);
  bc.SetLong(10, 2);
  bc.SetLong(20, 3);
  // Setting an existing ID replaces its value and even its type but keeps its place, so the order
  // stays 30, 10, 20 and the count 3.
  bc.SetString(10, "replaced");
  const LONG order[] = {30, 10, 20};
  ASSERT_EQ(bc.GetCount(), 3);
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(bc.GetIndexId(i), order[i]);
  EXPECT_EQ(bc.GetString(10), String("replaced"));
  // An index past the end or below zero gives -1.
  EXPECT_EQ(bc.GetIndexId(3), -1);
  EXPECT_EQ(bc.GetIndexId(-1), -1);

  EXPECT_TRUE(bc.RemoveData(30));
  EXPECT_FALSE(bc.RemoveData(30));
  // Removing 30 closed the gap, and a new ID goes to the end: 10, 20, 40.
  bc.SetLong(40, 4);
  const LONG after[] = {10, 20, 40};
  ASSERT_EQ(bc.GetCount(), 3);
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(bc.GetIndexId(i), after[i]);

  bc.FlushAll();
  EXPECT_EQ(bc.GetCount(), 0);
  EXPECT_EQ(bc.GetLong(10, 77), 77);
}

TEST(BaseContainer, SubContainersAreCopiesAndInstancesAreLive) {
  BaseContainer inner(5);
  inner.SetLong(1, 10);
  BaseContainer bc;
  bc.SetContainer(100, inner);
  inner.SetLong(1, 11);  // the container keeps its own copy
  EXPECT_EQ(bc.GetContainer(100).GetLong(1), 10);
  // The sub-container's own ID is copied along with its entries.
  EXPECT_EQ(bc.GetContainer(100).GetId(), 5);

  BaseContainer copy = bc.GetContainer(100);
  // GetContainer hands out a copy, so this change is lost to bc.
  copy.SetLong(1, 12);
  EXPECT_EQ(bc.GetContainer(100).GetLong(1), 10);

  // GetContainerInstance points into bc itself, so edits through it show up in later reads.
  BaseContainer* live = bc.GetContainerInstance(100);
  ASSERT_NE(live, nullptr);
  live->SetLong(1, 13);
  live->SetString(2, "added");
  EXPECT_EQ(bc.GetContainer(100).GetLong(1), 13);
  EXPECT_EQ(bc.GetContainer(100).GetString(2), String("added"));

  // Copying the outer container copies the inner one too.
  BaseContainer outerCopy = bc;
  // The inner container of the copy is a separate one: 14 goes there while bc keeps 13.
  outerCopy.GetContainerInstance(100)->SetLong(1, 14);
  EXPECT_EQ(bc.GetContainerInstance(100)->GetLong(1), 13);
  EXPECT_FALSE(outerCopy == bc);
  outerCopy = bc;
  EXPECT_TRUE(outerCopy == bc);

  // ID 101 holds a long and 102 nothing at all; both give a null instance.
  bc.SetLong(101, 1);
  EXPECT_EQ(bc.GetContainerInstance(101), nullptr);
  EXPECT_EQ(bc.GetContainerInstance(102), nullptr);
  const BaseContainer& cbc = bc;
  EXPECT_EQ(cbc.GetContainerInstance(100)->GetLong(1), 13);
}

// ---- World preferences ---------------------------------------------------------------------

class WorldContainer : public ::testing::Test {
 protected:
  // The world container is global to the process, so it is reset on both sides of a test to keep
  // the order of tests from mattering.
  void SetUp() override { host::resetWorldContainer(); }
  void TearDown() override { host::resetWorldContainer(); }
  // Builds a path without creating anything, for files that are to be missing or that the host
  // itself writes.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& text) const { return temp_.write(name, text).string(); }
  // The names in the folder.
  std::vector<std::string> names() const { return fileNames(dir_); }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ is read
  // from it.
  TempFolder temp_{"tessary-world"};
  const std::filesystem::path dir_ = temp_.path();
};

// Containers nested `levels` deep, the outermost counted, each holding the next under ID 1.
BaseContainer nested(int levels) {
  // Starts with the innermost container and wraps it levels - 1 times, so nested(1) is a single
  // container and nested(3) adds two around it.
  BaseContainer bc;
  bc.SetLong(2, levels);
  for (int i = 1; i < levels; ++i) {
    BaseContainer outer;
    outer.SetContainer(1, bc);
    bc = outer;
  }
  return bc;
}

TEST_F(WorldContainer, GetHandsOutCopies) {
  BaseContainer bc(3);
  bc.SetLong(1, 1);
  SetWorldContainer(bc);
  BaseContainer got = GetWorldContainer();
  EXPECT_EQ(got, bc);
  // Changes the caller's copy; the stored container still answers 1.
  got.SetLong(1, 2);
  EXPECT_EQ(GetWorldContainer().GetLong(1), 1);
  host::resetWorldContainer();
  EXPECT_EQ(GetWorldContainer(), BaseContainer());
}

TEST_F(WorldContainer, SaveLoadRoundTrip) {
  BaseContainer deeper(9);
  deeper.SetString(1, "deep");
  BaseContainer sub(-4);
  sub.SetReal(1, Real(0.1));
  sub.SetContainer(2, deeper);
  sub.SetContainer(3, BaseContainer());
  BaseContainer bc(12);
  bc.SetBool(1, true);
  // The smallest 32-bit integer, written as a subtraction because 2147483648 alone does not fit in
  // an int.
  bc.SetLong(2, -2147483647 - 1);
  // One third has no exact binary form, so the exact comparison after loading needs enough digits
  // in the file.
  bc.SetReal(3, Real(1) / 3);
  bc.SetReal(4, Real(-1e-30));
  bc.SetVector(5, Vector(Real(0.1), -2, Real(3e20)));
  // Quotes, backslashes and control characters would break the quoted, line-based format unless
  // they are escaped. The space after \x07 also ends that escape, which would otherwise swallow
  // the c of "cr".
  bc.SetString(6, "quote \" backslash \\ newline \n tab \t bell \x07 cr \r utf8 \xc3\xa9");
  bc.SetString(7, "");
  bc.SetContainer(8, sub);
  // An entry with no value must come back as an entry, not disappear.
  bc.SetData(9, GeData());
  bc.SetLong(2147483647, 1);
  bc.SetLink(10, nullptr);  // links are left out of the file
  SetWorldContainer(bc);
  // Taken out of the expected container, since the link will not come back from the file.
  bc.RemoveData(10);

  std::string error;
  const std::string path = file("world.prefs");
  ASSERT_TRUE(host::saveWorldContainer(path, error)) << error;
  EXPECT_EQ(names(), std::vector<std::string>{"world.prefs"});  // no file left beside it
  // Emptied first, so that what is compared below can come from the file alone.
  host::resetWorldContainer();
  ASSERT_TRUE(host::loadWorldContainer(path, error)) << error;
  EXPECT_EQ(GetWorldContainer(), bc);

  // Saving again gives the same text.
  const std::string first = readFile(path);
  // Entries are written in a stable order and form: saving what was just loaded gives identical
  // text.
  ASSERT_TRUE(host::saveWorldContainer(path, error)) << error;
  EXPECT_EQ(first, readFile(path));
}

TEST_F(WorldContainer, BrokenFilesAreRefusedWithTheLine) {
  const std::string head = "tessary-world 1\ncontainer 0\n";
  const struct {
    std::string text;
    int line;
    std::string reason;
  } cases[] = {
      {"", 1, "empty"},
      {"something else\n", 1, "not a world preferences file"},
      {"tessary-world 1\n", 1, "missing root container"},
      {"tessary-world 1\nlong 1 2\n", 2, "container"},
      {head + "long 1 2\n", 2, "not closed"},
      {head + "container 5 1\n  long 1 2\nend\n", 2, "not closed"},
      {head + "long 1 abc\nend\n", 3, "bad integer"},
      {head + "long 1 99999999999\nend\n", 3, "bad integer"},
      {head + "long x 1\nend\n", 3, "entry id"},
      {head + "real 1 1.5x\nend\n", 3, "bad real"},
      {head + "vector 1 1 2\nend\n", 3, "vector"},
      {head + "string 1 \"open\nend\n", 3, "quoted string"},
      {head + "string 1 \"bad \\q escape\"\nend\n", 3, "quoted string"},
      {head + "string 1 bare\nend\n", 3, "quoted string"},
      {head + "long 1 \"2\"\nend\n", 3, "quoted string"},
      {head + "long 1 2\nlong 1 3\nend\n", 4, "duplicate"},
      {head + "end extra\n", 3, "after \"end\""},
      {head + "end\nlong 1 2\n", 4, "after the root"},
  };
  BaseContainer marker;
  marker.SetString(1, "unchanged");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SetWorldContainer(marker);
    const std::string path = write("broken" + std::to_string(n++) + ".prefs", c.text);
    std::string error;
    EXPECT_FALSE(host::loadWorldContainer(path, error));
    // The message must begin with path and line; rfind with position 0 tests for a prefix.
    EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // A refused file leaves the world container as it was, even if valid lines came before the bad
    // one.
    EXPECT_EQ(GetWorldContainer(), marker);
  }
}

TEST_F(WorldContainer, AcceptsBlankLinesIndentationAndCrLf) {
  // Mixes carriage returns, blank lines before and after the container, and tabs and spaces as
  // indentation; none of it may end up in the values.
  const std::string path = write("ok.prefs", "tessary-world 1\r\n\r\ncontainer 4\r\n\t long 1 7\r\n  end\r\n\r\n");
  std::string error;
  ASSERT_TRUE(host::loadWorldContainer(path, error)) << error;
  BaseContainer expect(4);
  expect.SetLong(1, 7);
  EXPECT_EQ(GetWorldContainer(), expect);
}

TEST_F(WorldContainer, MissingFileAndUnwritableFolder) {
  std::string error;
  const std::string missing = file("missing.prefs");
  EXPECT_FALSE(host::loadWorldContainer(missing, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;

  // Saving does not create missing folders; it fails and names the path.
  const std::string nowhere = file("no/such/folder/world.prefs");
  EXPECT_FALSE(host::saveWorldContainer(nowhere, error));
  EXPECT_NE(error.find("no/such/folder/world.prefs"), std::string::npos) << error;
}

TEST_F(WorldContainer, FailedSaveKeepsTheOldFile) {
  SKIP_ON_WINDOWS("no file size limit to make a disk look full");
  BaseContainer bc;
  bc.SetLong(1, 1);
  SetWorldContainer(bc);
  const std::string path = file("keep.prefs");
  std::string error;
  ASSERT_TRUE(host::saveWorldContainer(path, error)) << error;
  // A disk that fills up makes the next save fail before the rename.
  bc.SetLong(1, 2);
  SetWorldContainer(bc);
  {
    // Eight bytes are fewer than the first line needs, so the write breaks off early. The braces
    // lift the limit again before the old file is loaded.
    const FileSizeLimit full(8);
    EXPECT_FALSE(host::saveWorldContainer(path, error));
  }
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  // Neither a partial nor a temporary file may stay behind.
  EXPECT_EQ(fileNames(std::filesystem::path(path).parent_path()), std::vector<std::string>{"keep.prefs"});
  host::resetWorldContainer();
  ASSERT_TRUE(host::loadWorldContainer(path, error)) << error;
  // The 1 from the first save, not the 2 that failed to reach the disk.
  EXPECT_EQ(GetWorldContainer().GetLong(1), 1);
}

TEST_F(WorldContainer, NestingIsLimitedBothWays) {
  // 64 levels, the root counted, are read and written; one more is refused either way.
  const std::string path = file("deep.prefs");
  std::string error;
  SetWorldContainer(nested(64));
  ASSERT_TRUE(host::saveWorldContainer(path, error)) << error;
  host::resetWorldContainer();
  ASSERT_TRUE(host::loadWorldContainer(path, error)) << error;
  EXPECT_EQ(GetWorldContainer(), nested(64));

  SetWorldContainer(nested(65));
  EXPECT_FALSE(host::saveWorldContainer(path, error));
  EXPECT_EQ(error, path + ": containers nested too deeply");
  // The refused save leaves the earlier 64-level file in place and nothing beside it.
  EXPECT_EQ(names(), std::vector<std::string>{"deep.prefs"});

  BaseContainer marker;
  marker.SetLong(1, 1);
  // 65 is the first depth over the limit; 300000 checks that the reader stops there however much
  // nesting follows.
  for (int levels : {65, 300000}) {
    SCOPED_TRACE(levels);
    std::string text = "tessary-world 1\ncontainer 0\n";
    for (int i = 1; i < levels; ++i) text += "container 1 0\n";
    for (int i = 0; i < levels; ++i) text += "end\n";
    const std::string broken = write("broken.prefs", text);
    SetWorldContainer(marker);
    EXPECT_EQ(host::readWorldContainer(broken, error), host::WorldFile::Broken);
    // The first container too many, on the line after the header and 64 containers.
    EXPECT_EQ(error, broken + ":66: containers nested too deeply");
    EXPECT_EQ(GetWorldContainer(), marker);
  }
}

TEST_F(WorldContainer, ReadingTellsUnreadableFromBroken) {
  // A folder under a file's name exists but cannot be read as one, which sets it apart from the
  // missing file.
  std::filesystem::create_directory(file("folder.prefs"));
  const struct {
    std::string path;
    host::WorldFile result;
    std::string reason;
  } cases[] = {
      {write("ok.prefs", "tessary-world 1\ncontainer 0\nlong 1 5\nend\n"), host::WorldFile::Loaded, ""},
      {file("missing.prefs"), host::WorldFile::Unreadable, ": cannot open file ("},
      {file("folder.prefs"), host::WorldFile::Unreadable, ": cannot read file ("},
      {write("broken.prefs", "tessary-world 1\n"), host::WorldFile::Broken, ":1: missing root container"},
  };
  BaseContainer marker;
  marker.SetString(1, "unchanged");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetWorldContainer(marker);
    // Starts out filled so that a successful read is seen to clear it.
    std::string error = "stale";
    EXPECT_EQ(host::readWorldContainer(c.path, error), c.result);
    if (c.result == host::WorldFile::Loaded) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(GetWorldContainer().GetLong(1), 5);
    } else {
      // Compared as a prefix, because the two unreadable rows stop at the opening bracket and
      // leave the text inside it unchecked.
      EXPECT_EQ(error.rfind(c.path + c.reason, 0), 0u) << error;
      EXPECT_EQ(GetWorldContainer(), marker);
    }
  }
}

}  // namespace
