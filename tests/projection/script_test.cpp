// The host program's UV map tool actions: what they report of the tool's resolution after the
// tool re-resolved in a press of its panel's buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

class UVMapScript : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(TESSARY_BINARY_DIR) / ("uvmap-script-" + std::to_string(TESSARY_API) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* mesh : {"crate.obj", "wedge.obj"})
      fs::copy_file(fs::path(TESSARY_SOURCE_DIR) / "examples" / "data" / mesh, dir / mesh);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the host program on script text, keeping no world preferences; its exit status, with
  // stdout and stderr in output.
  int run(const std::string& text, std::string& output) {
    const fs::path script = dir / "test.script", log = dir / "log.txt";
    std::ofstream(script) << text;
#ifdef _WIN32
    // Windows keeps no empty variable: the test's own TESSARY_PREFS (empty, from CTest) is inherited.
    std::string cmd;
#else
    std::string cmd = "TESSARY_PREFS= ";
#endif
    cmd += shellQuote(TESSARY_HOST_PROGRAM) + " -o " + shellQuote((dir / "out").string()) + " " +
           shellQuote(script.string()) + " >" + shellQuote(log.string()) + " 2>&1";
    const int status = runShell(cmd);
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
  }

  fs::path dir;
};

const char* const kStart = "load crate.obj\nactivate Crate\nuvmap activate\nexpect uvmap tag Crate\n";

// Each script changes the active object after the activation, then presses a button: the report
// follows the tool's new resolution.
TEST_F(UVMapScript, PressesRefreshTheResolution) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> reported;  // lines of the output
  };
  const Case cases[] = {
      {"to an object without UVW tag", std::string(kStart) +
                                           "load wedge.obj\nactivate Wedge\nuvmap apply\nexpect uvmap unresolved\n"
                                           "print uvmap\n",
       {"UV map tool: pressed apply; 0 undo step(s) added; unresolved",
        "UV map tool (as of the last 'uvmap activate', 'uvmap apply' or 'uvmap fit'): unresolved"}},
      {"and back by a fit", std::string(kStart) +
                                "load wedge.obj\nactivate Wedge\nuvmap apply\nactivate Crate\nuvmap fit\n"
                                "expect uvmap tag Crate\n",
       {"UV map tool: pressed fit; 0 undo step(s) added; tag mode on 'Crate'"}},
      {"to another object", std::string(kStart) +
                                "load crate.obj Box\nactivate Box\nuvmap fit aligned\nexpect uvmap tag Box\n",
       {"UV map tool: pressed fit aligned; 0 undo step(s) added; tag mode on 'Box'"}},
      {"to a UVW object", std::string(kStart) +
                              "command \"UVW Object\"\nexpect active Crate.uvw\nuvmap apply\nexpect active Crate\n"
                              "expect uvmap uvw-object Crate\nexpect uvmap-setting UVMAPTOOL_UVWOBJECT Crate.uvw\n"
                              "expect point Crate.uvw 0 1 1 0\n",
       {"UV map tool: pressed apply; 1 undo step(s) added; UVW object mode: projects 'Crate' into the points of "
        "'Crate.uvw'"}},
      {"from a UVW object to another object",
       std::string(kStart) +
           "command \"UVW Object\"\nuvmap activate\nload crate.obj Box\nactivate Box\nuvmap apply\n"
           "expect uvmap tag Box\nexpect uvmap-setting UVMAPTOOL_UVWOBJECT none\n",
       {"UV map tool: pressed apply; 1 undo step(s) added; tag mode on 'Box'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output;
    EXPECT_EQ(run(c.script, output), 0) << output;
    for (const std::string& line : c.reported) EXPECT_NE(output.find(line + "\n"), std::string::npos) << line;
  }
}

TEST_F(UVMapScript, ExpectationsFailOnTheRefreshedResolution) {
  std::string output;
  EXPECT_EQ(run(std::string(kStart) + "load wedge.obj\nactivate Wedge\nuvmap apply\nexpect uvmap tag Crate\n", output),
            1);
  EXPECT_NE(output.find("expected the UV map tool in tag mode, found unresolved (as of the last 'uvmap activate'"),
            std::string::npos)
      << output;
}

}  // namespace
