// The host program's `print copies` action, run as a user runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string kCrate = std::string(TESSARY_SOURCE_DIR) + "/examples/data/crate.obj";

// Runs the lines after loading the crate and building its UVW object.
ProgramResult runCopiesScript(const std::string& lines) {
  const TempFolder dir("tessary-copies-action");
  // load and command come first, so each case's lines find both Crate and Crate.uvw in the scene.
  const fs::path script = dir.write("case.script", "load " + kCrate + "\ncommand \"UVW Object\"\n" + lines + "\n");
  return runHostProgram({"-o", (dir.path() / "out").string(), script.string()}, dir.path());
}

TEST(CopiesAction, ListsEveryRingAndMarksSeams) {
  // Moving points 20 and 12 onto point 9 closes the ring of source point 0, while that of source
  // point 3 stays open, so one run covers both forms of output.
  ProgramResult r = runCopiesScript("set-point Crate.uvw 20 1 0.625 0\nset-point Crate.uvw 12 1 0.625 0\nprint copies Crate.uvw");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("copies on 'Crate.uvw' of the points of 'Crate' shared by several corners (8):"),
            std::string::npos)
      << r.out;
  // The line break straight after the last coordinate is part of the match: it shows that a ring
  // whose copies coincide has no [apart] mark.
  EXPECT_NE(r.out.find("  source point 0: 9 (1, 0.625, 0), 12 (1, 0.625, 0), 20 (1, 0.625, 0)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  source point 3: 10 (1, 0.375, 0), 15 (0, 0.375, 0), 19 (0.25, 0.125, 0)  [apart]\n"),
            std::string::npos)
      << r.out;
}

TEST(CopiesAction, MistakesAreReported) {
  struct Case {
    const char* line;
    const char* error;
  };
  // Cases of two lines first spoil the scene, by clearing the link or deleting a polygon, and rely
  // on print copies to notice.
  const Case cases[] = {
      {"print copies Crate", "'Crate' has no tag 'uvwobject'"},
      {"print copies Nothing", "no object named 'Nothing'"},
      {"print copies Crate.uvw extra", "unexpected word 'extra'"},
      {"set Crate.uvw uvwobject UVWOBJ_LINK_OBJECT none\nprint copies Crate.uvw",
       "the UVW Object Tag of 'Crate.uvw' names no source polygon object"},
      {"delete-polygons Crate.uvw 0\nprint copies Crate.uvw", "'Crate.uvw' has 5 polygons, its source 'Crate' 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramResult r = runCopiesScript(c.line);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(std::string(c.error)), std::string::npos) << r.err;
  }
}

}  // namespace
