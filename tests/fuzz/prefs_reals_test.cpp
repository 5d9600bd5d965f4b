// Found by fuzzing the preferences reader: a real that is not finite (nan, inf, or beyond the
// level's Real) was read, written back and compared unequal to itself, so a file holding one
// never counted as saved. Both the reader and the writer refuse such a value now.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "c4d.h"
#include "host.h"
#include "host_prefs.h"
#include "temp_folder.h"

namespace {

struct UnreadableReal {
  const char* name;
  const char* entry;
  const char* reason;
};

class PreferencesReals : public testing::TestWithParam<UnreadableReal> {};

TEST_P(PreferencesReals, ReaderRefusesValuesThatAreNotFinite) {
  const TempFolder dir("tessary-fuzz-prefs");
  const std::string path =
      dir.write("world.prefs", std::string("tessary-world 1\ncontainer 0\n  ") + GetParam().entry + "\nend\n").string();
  std::string error;
  EXPECT_EQ(host::readWorldContainer(path, error), host::WorldFile::Broken);
  EXPECT_EQ(error, path + ":3: " + GetParam().reason);
}

const char* const kRealReason = "bad real value (a finite number within the level's range)";
const char* const kVectorReason = "bad vector value (expected three finite numbers within the level's range)";
INSTANTIATE_TEST_SUITE_P(Entries, PreferencesReals,
                         testing::Values(UnreadableReal{"nan", "real 1 nan", kRealReason},
                                         UnreadableReal{"minusNan", "real 1 -nan", kRealReason},
                                         UnreadableReal{"infinity", "real 1 inf", kRealReason},
                                         UnreadableReal{"overflow", "real 1 1e999", kRealReason},
                                         UnreadableReal{"vectorNan", "vector 1 1 -nan 1e-3", kVectorReason}),
                         [](const testing::TestParamInfo<UnreadableReal>& info) { return std::string(info.param.name); });

TEST(PreferencesReals, LevelRangeIsReadAsItIsWritten) {
  const TempFolder dir("tessary-fuzz-prefs");
  // Beyond a float: refused at level 11.5, kept at level 12.
  const std::string path = dir.write("world.prefs", "tessary-world 1\ncontainer 0\n  real 1 1e39\nend\n").string();
  std::string error;
#ifdef API_R12
  EXPECT_EQ(host::readWorldContainer(path, error), host::WorldFile::Loaded) << error;
#else
  EXPECT_EQ(host::readWorldContainer(path, error), host::WorldFile::Broken);
#endif
  host::resetWorldContainer();
}

TEST(PreferencesReals, WriterRefusesValuesThatAreNotFiniteAndWritesNothing) {
  const TempFolder dir("tessary-fuzz-prefs");
  const std::string path = (dir.path() / "world.prefs").string();
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  BaseContainer real, vector;
  real.SetReal(7, nan);
  vector.SetVector(8, Vector(0, inf, 0));
  for (const BaseContainer& sub : {real, vector}) {
    BaseContainer world;
    world.SetContainer(1019890, sub);
    SetWorldContainer(world);
    std::string error;
    EXPECT_FALSE(host::saveWorldContainer(path, error));
    EXPECT_EQ(error, path + ": entry " + std::to_string(sub.GetIndexId(0)) + " is not a finite number");
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{});
  }
  host::resetWorldContainer();
}

}  // namespace
