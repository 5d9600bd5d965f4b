// The tag's drawing through the host programs: both levels draw one world-space log, and the
// distortion display on a real mesh matches a reference picture.
#include <filesystem>
#include <fstream>

#include "host_picture.h"
#include "level_logs.h"
#include "program_runner.h"
#include "reference_picture.h"

// Mesa's off-screen renderer keeps a few allocations until the process ends; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa\nleak:libLLVM\nleak:libgallium\n"; }

namespace {

namespace fs = std::filesystem;

// The crate with a few UVs moved (written back into the tag copy), drawn in every mode, with
// the bounds as square and cube, beside the object, lifted backwards, selected polygons only.
TEST(TagDrawScripts, BothLevelsDrawTheSameWorldSpaceLog) {
  const TempFolder work("tessary-tagdraw-levels");
  std::string script = "load " + std::string(TESSARY_SOURCE_DIR) + "/examples/data/crate.obj\n"
                       "command \"UVW Object\"\n"
                       "set-point Crate.uvw 2 0.6 0.7 0\n"
                       "set-point Crate.uvw 17 0.55 0.7 0.25\n"
                       "move Crate.uvw 0.05 -0.1 0 8 9\n"
                       "evaluate\n"
                       "set Crate.uvw uvwobject UVWOBJ_BOUNDS_OFFSET 0.25 -0.125 0.5\n"
                       "set Crate.uvw uvwobject UVWOBJ_BOUNDS_SIZE 1.5 0.75 2\n";
  const char* variants[] = {"", "UVWOBJ_BOUNDS_MODE 2", "UVWOBJ_DISTORTION_PLACE 3", "UVWOBJ_DISTORTION_LIFT -1",
                            "UVWOBJ_DISTORTION_CONTRAST 0.5", "UVWOBJ_DISTORTION_SELECTED on"};
  script += "select Crate polygons 1 4 5\n";
  for (const char* v : variants) {
    if (*v) script += std::string("set Crate.uvw uvwobject ") + v + "\n";
    for (int mode = 1; mode <= 4; ++mode)
      script += "set Crate.uvw uvwobject UVWOBJ_DISTORTION_MODE " + std::to_string(mode) + "\nview draw\nprint draw-calls\n";
  }
  std::ofstream(work.path() / "levels.script") << script;
  expectBothLevelsDrawAlike(work.path(), "levels.script", 800);
}

// The area measure on the spider of the assimp test models, half transparent, beside the spider
// along its -X, drawn by the level's host program: both levels match one reference picture.
TEST(TagDrawScripts, TheDisplayOnARealMeshMatchesTheReferencePicture) {
  if (!host::pictureRendererAvailable()) GTEST_SKIP() << "built without a picture renderer";
  const std::string spider = "/usr/share/assimp/models/OBJ/spider.obj";
  ASSERT_TRUE(fs::exists(spider)) << spider << " is missing (package assimp-testmodels, installed by tools/setup.sh)";
  expectReferencePicture("load " + spider + " Spider\n"
                                           "command \"UVW Object\"\n"
                                           "set Spider.uvw uvwobject UVWOBJ_BOUNDS_MODE 0\n"
                                           "set Spider.uvw uvwobject UVWOBJ_DISTORTION_MODE 1\n"
                                           "set Spider.uvw uvwobject UVWOBJ_DISTORTION_PLACE 2\n"
                                           "set Spider.uvw uvwobject UVWOBJ_DISTORTION_TRANSPARENCY 0.3\n"
                                           "view look-at -250 260 -330 -120 -5 -10 55\n"
                                           "view save spider.png 320 240\n",
                         "picture-spider-distortion.png");
}

}  // namespace
