// The host program's UV draw actions, run on the example script and on small broken lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_canvas.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole host program on a script file and judges it from outside, by exit code, printed
// text and saved pictures. One test plays the shipped example and reads its PNG files back; the
// other feeds in single bad lines and expects the run to stop with a given reason.
class UVDrawScript : public ::testing::Test {
 protected:
  // Runs the host program on a script, saving into the test's folder.
  ProgramResult runScript(const fs::path& script) const {
    return runHostProgram({"-o", (dir / "out").string(), script.string()}, dir);
  }
  fs::path writeScript(const std::string& text) {
    // The copy throws if crate.obj is already there, so the folder must be empty of it before each
    // call.
    fs::copy_file(fs::path(TESSARY_SOURCE_DIR) / "examples" / "data" / "crate.obj", dir / "crate.obj");
    return temp.write("test.script", text);
  }

  TempFolder temp{"tessary-uvdraw-script"};
  // Members are initialised in the order they are declared, so temp has to stay above dir.
  const fs::path dir = temp.path();
};

TEST_F(UVDrawScript, ExampleRunsAndSavesItsPictures) {
  const ProgramResult r = runScript(fs::path(TESSARY_SOURCE_DIR) / "examples" / "uvdraw.script");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  const std::pair<const char*, int> pictures[] = {{"uvdraw-outlines.png", 200}, {"uvdraw-filled.png", 256}};
  for (const auto& [name, size] : pictures) {
    host::Canvas c;
    std::string error;
    ASSERT_TRUE(host::readPng((dir / "out" / name).string(), c, error)) << error;
    EXPECT_EQ(c.width(), size);
    EXPECT_EQ(c.height(), size);
    // The expected depth depends on the API the tests are built for: 24 bits for 12, otherwise 32.
    EXPECT_EQ(c.bitsPerPixel(), TESSARY_API == 12 ? 24 : 32);
  }
}

TEST_F(UVDrawScript, BrokenAnswersStopTheScriptWithTheReason) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"uvdraw size 100 100", "must end with ok, cancel or close"},
      {"uvdraw ok filled on", "after the dialog's end"},
      {"uvdraw tag uvw on ok", "is not a polygon selection tag"},
      {"uvdraw sise 100 100 ok", "unknown answer 'sise'"},
      {"uvdraw filled maybe ok", "is not on/off"},
      {"save-picture nothing.png", "the picture viewer shows nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clears what the previous case left, including its crate.obj, which writeScript could not
    // copy over.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ProgramResult r = runScript(writeScript(std::string("load crate.obj\nactivate Crate\n") + c.line + "\n"));
    EXPECT_EQ(r.code, 1);
    // Joined so that the reason is found whichever of the two streams it was printed to.
    const std::string output = r.out + r.err;
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
  }
}

}  // namespace
