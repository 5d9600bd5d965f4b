// The host program's view and mouse actions: the example, and broken lines that stop a script
// with their reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

// Runs the host program on short scripts and checks its exit code, its messages and a file it
// leaves. runText puts a script and the model it loads into the fixture's folder and returns a
// ProgramResult, whose out and err texts the tests search. Scripts that need an active tool begin
// with kStart, followed by the lines under test.
class ViewScript : public ::testing::Test {
 protected:
  ProgramResult runText(const std::string& text) {
    // One test calls this repeatedly in the same folder; without overwrite_existing, copy_file
    // would throw on the second call.
    fs::copy_file(fs::path(TESSARY_SOURCE_DIR) / "examples" / "data" / "crate.obj", dir / "crate.obj",
                  fs::copy_options::overwrite_existing);
    return runHostProgram({"-o", (dir / "out").string(), temp.write("test.script", text).string()}, dir);
  }
  TempFolder temp{"tessary-view-script"};
  // Must stay declared after temp: members are initialised in declaration order, and this one
  // reads temp.
  const fs::path dir = temp.path();
};

const char* const kStart =
    "load crate.obj\nactivate Crate\nuvmap activate\nview camera 0 0 -500 0 0 0 orthographic 5\n";

TEST_F(ViewScript, ExampleRunsAndReportsTheMouse) {
  const ProgramResult r = runHostProgram(
      {"-o", (dir / "out").string(), (fs::path(TESSARY_SOURCE_DIR) / "examples" / "view_input.script").string()}, dir);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("hover 102, bubble help 20012"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dragged with button 0xF000: 2 step(s), ended with escape"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "out" / "view_input-crate.obj"));
}

TEST_F(ViewScript, ReportsAPositionOutsideTheViewAndAForbiddenCursor) {
  const ProgramResult r = runText(std::string(kStart) +
                                  "mouse -1 5\nmouse 0 0\nexpect cursor normal\ndeactivate\nmouse 10 20\n"
                                  "expect cursor forbidden\n");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("mouse at (-1, 5): the tool does not handle this position"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cursor 8 (forbidden)"), std::string::npos) << r.out;
}

TEST_F(ViewScript, BrokenLinesStopTheScriptWithTheReason) {
  struct Case {
    const char* line;
    const char* reason;
  };
  // In "mouse 10" the command is word 0, so the absent Y is word 2. In the view camera line,
  // camera is word 0, the six numbers are 1 to 6 and orthographic is 7, so word 8 is missing.
  const Case cases[] = {
      {"mouse 10", "missing word 2"},
      {"mouse 1e8 0", "beyond any view"},
      {"drag 10 10 1 5", "a drag needs a position, a channel and at least one step"},
      {"drag 10 10 1 5 5 6", "a step needs both DX and DY"},
      {"click 10 10 -1", "an input channel is a number from 0"},
      {"view size 0 10", "1 to 16384 pixels"},
      {"view camera 0 0 0 0 0 0 perspective 180", "between 0 and 180 degrees"},
      {"view camera 0 0 0 0 0 0 fisheye 10", "is not perspective or orthographic"},
      {"view camera 0 0 0 0 0 0 orthographic", "missing word 8"},
      {"expect hover 5", "expected hover 5"},
      {"expect cursor forbidden", "expected cursor forbidden"},
      {"expect draw-count lines 0", "no drawing call is named 'lines'; closest: line2d"},
      {"expect draw-count line2d 100000", "expected 100000 line2d calls in the last drawing pass"},
      {"expect draw-call 1000000 pen", "there is no call 1000000"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = runText(std::string(kStart) + "mouse 300 300\n" + c.line + "\n");
    EXPECT_EQ(r.code, 1) << c.line;
    EXPECT_NE(r.err.find("test.script:6: "), std::string::npos) << c.line << ": " << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.line << ": " << r.err;
  }
  // Leaves out kStart, so nothing has been activated when the mouse line runs.
  const ProgramResult noTool = runText("mouse 10 10\n");
  EXPECT_EQ(noTool.code, 1);
  EXPECT_NE(noTool.err.find("no tool is active"), std::string::npos) << noTool.err;
}

}  // namespace
