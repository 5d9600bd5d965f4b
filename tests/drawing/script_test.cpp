// The view's script actions: both levels draw the same world-space log, and bad lines are refused.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "level_logs.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

// One scene drawn at both levels: every call, in order, at the same world points within what a
// float holds (print draw-calls shows six significant digits).
TEST(ViewScripts, BothLevelsDrawTheSameWorldSpaceLog) {
  const TempFolder work("tessary-levels");
  std::string script = "load " + std::string(TESSARY_SOURCE_DIR) + "/examples/data/crate.obj\n"
                       "uvmap activate\n"
                       "uvmap set UVMAPTOOL_POSITION 0.25 -0.5 0.125\n"
                       "uvmap set UVMAPTOOL_ROTATION 0.3 -0.2 0.7\n"
                       "uvmap set UVMAPTOOL_SIZE 1.5 0.75 2\n";
  for (int type = 0; type < 4; ++type)
    for (int axis : {1, 2, 5})
      script += "uvmap set UVMAPTOOL_PROJECTION " + std::to_string(type) + "\nuvmap set UVMAPTOOL_AXIS " +
                std::to_string(axis) + "\nview draw\nprint draw-calls\n";
  std::ofstream(work.path() / "levels.script") << script;
  expectBothLevelsDrawAlike(work.path(), "levels.script", 1000);
}

class BadViewLine : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadViewLine, FailsWithItsReason) {
  const TempFolder work("tessary-view");
  std::ofstream(work.path() / "bad.script") << "view draw\n" << GetParam().first << "\n";
  const ProgramResult r = runHostProgram({"-o", (work.path() / "out").string(), "bad.script"}, work.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(std::string("bad.script:2: ") + GetParam().second), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work.path() / "out")) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, BadViewLine,
    ::testing::Values(std::make_pair("view save picture.jpg", "a picture's file name must end in .png"),
                      std::make_pair("view save p.png 0 10", "a picture side is 1 to 8192 pixels, not 0"),
                      std::make_pair("view save p.png 10", "give a file and optionally a width and a height"),
                      std::make_pair("view look-at 1 2 3 1 2 3", "the eye and the target are the same point"),
                      std::make_pair("view look-at 0 0 -5 0 0 0 180", "a field of view lies between 0 and 180"),
                      std::make_pair("expect draw-count lines 3", "no drawing call is named 'lines'"),
                      std::make_pair("expect draw-count line3d 3", "expected 3 line3d calls in the last drawing pass, it made 0"),
                      std::make_pair("expect drawing-point line3d 0 a 0 0 0", "the drawing has no line3d call 0 (it holds 0)"),
                      std::make_pair("expect view-pixel 0 0 1 2 3", "no picture of the view has been saved yet")));

}  // namespace
