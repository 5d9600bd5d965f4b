// The host program's UV draw actions, run on the example script and on small broken lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_canvas.h"

namespace fs = std::filesystem;

namespace {

class UVDrawScript : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(TESSARY_BINARY_DIR) / ("uvdraw-script-" + std::to_string(TESSARY_API) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the host program on a script; its exit status, with stdout and stderr in output.
  int runScript(const fs::path& script, std::string& output) {
    const fs::path log = dir / "log.txt";
    const std::string cmd = std::string("\"") + TESSARY_HOST_PROGRAM + "\" -o \"" + (dir / "out").string() + "\" \"" +
                            script.string() + "\" >\"" + log.string() + "\" 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path writeScript(const std::string& text) {
    fs::copy_file(fs::path(TESSARY_SOURCE_DIR) / "examples" / "data" / "crate.obj", dir / "crate.obj");
    const fs::path p = dir / "test.script";
    std::ofstream(p) << text;
    return p;
  }

  fs::path dir;
};

TEST_F(UVDrawScript, ExampleRunsAndSavesItsPictures) {
  std::string output;
  ASSERT_EQ(runScript(fs::path(TESSARY_SOURCE_DIR) / "examples" / "uvdraw.script", output), 0) << output;
  const std::pair<const char*, int> pictures[] = {{"uvdraw-outlines.png", 200}, {"uvdraw-filled.png", 256}};
  for (const auto& [name, size] : pictures) {
    host::Canvas c;
    std::string error;
    ASSERT_TRUE(host::readPng((dir / "out" / name).string(), c, error)) << error;
    EXPECT_EQ(c.width(), size);
    EXPECT_EQ(c.height(), size);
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
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string output;
    EXPECT_EQ(runScript(writeScript(std::string("load crate.obj\nactivate Crate\n") + c.line + "\n"), output), 1);
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
  }
}

}  // namespace
