// The host program's deformer actions, run as a user runs them: a script per case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kCrate = std::string(TESSARY_SOURCE_DIR) + "/examples/data/crate.obj";

// Runs the lines after loading the crate and building its UVW object.
ProgramResult runScript(const std::string& lines) {
  // The folder has to outlive the run: the script is read from it and the output path lies in it.
  const TempFolder dir("tessary-deformer-actions");
  const fs::path script = dir.write("case.script", "load " + kCrate + "\ncommand \"UVW Object\"\n" + lines + "\n");
  return runHostProgram({"-o", (dir.path() / "out").string(), script.string()}, dir.path());
}

TEST(DeformerActions, AddAndSwitch) {
  // The baked numbers fit a point at (0.5, 0.625). The bend's radius is 2/pi = 0.63662 and the
  // angle 0.625 * 90 = 56.25 degrees, so x = 0.63662 - 0.13662 * cos = 0.560718 and y = 0.13662 *
  // sin = 0.113595.
  ProgramResult r = runScript(
      "deformer add Crate.uvw bend 90 1 Arc\n"
      "deformer add Crate.uvw taper 0.5\n"
      "deformer switch Arc off\n"
      "set Crate.uvw uvwobject UVWOBJ_USE_DEFORMERS on\n"
      "evaluate\n"
      // The taper alone: point 0 (0.25, 0.625) widens by 1 + 0.5 * 0.625.
      "expect uv Crate uvw 0 a 0.328125 0.625 0 0.00001\n"
      "deformer switch Taper off\n"
      "deformer switch Arc on\n"
      "press Crate.uvw uvwobject UVWOBJ_APPLYDEFORMERS\n"
      "expect point Crate.uvw 1 0.560718 0.113595 0 0.00001\n"
      "expect undo-steps 4\n");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("added bend deformer 'Arc' under 'Crate.uvw', strength 90 over 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("deformer 'Arc' switched off"), std::string::npos) << r.out;
}

TEST(DeformerActions, MistakesAreReported) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"deformer add Crate.uvw twist 1", "unknown deformer kind 'twist' (bend or taper)"},
      {"deformer add Nothing bend 1", "no object named 'Nothing'"},
      {"deformer add Crate.uvw bend much", "'much' is not a number"},
      {"deformer add Crate.uvw bend 1 0", "the span length must be above 0"},
      {"deformer add Crate.uvw bend 1 1 Name extra", "unexpected word 'extra'"},
      {"deformer switch Crate off", "'Crate' is not a deformer"},
      {"deformer switch Crate.uvw", "missing word 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramResult r = runScript(c.line);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(":3: " + std::string(c.error)), std::string::npos) << r.err;
  }
}

}  // namespace
