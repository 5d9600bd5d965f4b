// The view's script actions: both levels draw the same world-space log, and bad lines are refused.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

// The calls of every `print draw-calls` of an output, as their kind and numbers; the drawing matrix
// calls, which only level 12 makes, are left out (the index that starts each line too).
struct Call {
  std::string kind;
  std::vector<double> numbers;
};
std::vector<Call> drawnCalls(const std::string& out) {
  // The index stays outside the groups because level 12's extra matrix lines shift it. Output
  // lines of another form do not match and are skipped.
  static const std::regex line(R"(^  \d+ (\w+)(.*)$)");
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  std::vector<Call> calls;
  std::istringstream in(out);
  std::smatch m;
  for (std::string text; std::getline(in, text);) {
    // The match has to come first, since it fills m before m[1] is read.
    if (!std::regex_match(text, m, line) || m[1] == "matrix") continue;
    Call c{m[1], {}};
    // The iterators point into this string, so it needs a name that outlives the loop; a temporary
    // would leave them dangling.
    const std::string rest = m[2];
    for (std::sregex_iterator i(rest.begin(), rest.end(), number), e; i != e; ++i) c.numbers.push_back(std::stod(i->str()));
    calls.push_back(c);
  }
  return calls;
}

// Runs one level's host program through the shell and collects its exit code and both streams. The
// files and the output folder carry the level in their names, so two runs can share one work
// folder.
ProgramResult runLevel(const std::string& level, const fs::path& work, const std::string& script) {
  const fs::path program = fs::path(TESSARY_BINARY_DIR) / "bin" / ("tessary-host" + level);
  const fs::path out = work / ("out" + level), err = work / ("err" + level);
  // The script's name is relative and depends on the cd; a failed cd stops the command and shows
  // up as a non-zero code.
  const std::string cmd = "cd " + shellQuote(work.string()) + " && " + shellQuote(program.string()) + " -o " +
                          shellQuote((work / level).string()) + " " + shellQuote(script) + " >" +
                          shellQuote(out.string()) + " 2>" + shellQuote(err.string());
  const int status = std::system(cmd.c_str());
  ProgramResult r;
  // std::system returns a wait status, not the exit code. -1 marks a command that did not exit
  // normally, so a check for 0 fails on it.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

// One scene drawn at both levels: every call, in order, at the same world points within what a
// float holds (print draw-calls shows six significant digits).
TEST(ViewScripts, BothLevelsDrawTheSameWorldSpaceLog) {
  for (const char* level : {"12", "115"})
    ASSERT_TRUE(fs::exists(fs::path(TESSARY_BINARY_DIR) / "bin" / (std::string("tessary-host") + level)))
        << "build both levels' host programs";
  const TempFolder work("tessary-levels");
  // The shifted, turned and unevenly scaled projection makes a difference in how the two levels
  // apply the frame visible in the numbers.
  std::string script = "load " + std::string(TESSARY_SOURCE_DIR) + "/examples/data/crate.obj\n"
                       "uvmap activate\n"
                       "uvmap set UVMAPTOOL_POSITION 0.25 -0.5 0.125\n"
                       "uvmap set UVMAPTOOL_ROTATION 0.3 -0.2 0.7\n"
                       "uvmap set UVMAPTOOL_SIZE 1.5 0.75 2\n";
  // Four projections by three axes give twelve passes, each printed before the next one replaces
  // it as the last drawing.
  for (int type = 0; type < 4; ++type)
    for (int axis : {1, 2, 5})
      script += "uvmap set UVMAPTOOL_PROJECTION " + std::to_string(type) + "\nuvmap set UVMAPTOOL_AXIS " +
                std::to_string(axis) + "\nview draw\nprint draw-calls\n";
  // The unnamed stream closes at the end of the statement, so the script is completely on disk
  // before the programs read it.
  std::ofstream(work.path() / "levels.script") << script;
  const ProgramResult r12 = runLevel("12", work.path(), "levels.script");
  const ProgramResult r115 = runLevel("115", work.path(), "levels.script");
  ASSERT_EQ(r12.code, 0) << r12.err;
  ASSERT_EQ(r115.code, 0) << r115.err;
  const std::vector<Call> a = drawnCalls(r12.out), b = drawnCalls(r115.out);
  // Two empty lists would compare equal, so this guards against output that the parser did not
  // recognise.
  ASSERT_GT(a.size(), 1000u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Kind and count are asserted before the numbers are indexed, which keeps b's accesses within
    // range.
    ASSERT_EQ(a[i].kind, b[i].kind) << "call " << i;
    ASSERT_EQ(a[i].numbers.size(), b[i].numbers.size()) << "call " << i;
    // The tolerance is relative with a floor at 1: 300 may differ by 0.006, while 0.1 may differ
    // by 0.00002.
    for (size_t k = 0; k < a[i].numbers.size(); ++k)
      ASSERT_NEAR(a[i].numbers[k], b[i].numbers[k], 2e-5 * std::max(1.0, std::fabs(a[i].numbers[k])))
          << "call " << i << " (" << a[i].kind << ") number " << k;
  }
}

// The parameter pairs a script line with the reason it must be refused for.
class BadViewLine : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadViewLine, FailsWithItsReason) {
  const TempFolder work("tessary-view");
  std::ofstream(work.path() / "bad.script") << "view draw\n" << GetParam().first << "\n";
  const ProgramResult r = runHostProgram({"-o", (work.path() / "out").string(), "bad.script"}, work.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(std::string("bad.script:2: ") + GetParam().second), std::string::npos) << r.err;
  // The output folder must not exist even though the first line succeeded.
  EXPECT_FALSE(fs::exists(work.path() / "out")) << "nothing written";
}

// The cases that report 0 line3d calls rely on the script loading no object and activating no tool
// before its view draw.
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
