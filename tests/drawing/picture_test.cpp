// Pictures of the view: the depth order of objects and drawing calls, handle glyphs, and the
// tool on a real mesh against a reference picture.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "draw_fixture.h"
#include "host_picture.h"
#include "program_runner.h"
#include "reference_picture.h"

// Mesa's off-screen renderer keeps a few allocations until the process ends; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa\nleak:libLLVM\nleak:libgallium\n"; }

namespace {

namespace fs = std::filesystem;

#define SKIP_WITHOUT_RENDERER() \
  if (!host::pictureRendererAvailable()) GTEST_SKIP() << "built without a picture renderer"

struct Rgb {
  int r, g, b;
};
Rgb at(const host::Canvas& c, int x, int y) {
  const host::Canvas::Pixel p = c.pixel(x, y);
  return {p.r, p.g, p.b};
}
void expectRgb(const Rgb& got, const Rgb& want, int tol, const char* what) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
}

// A square of side 200 about the origin in the plane z = 0, facing the camera.
PolygonObject* makeWall() {
  return makePolygonObject("Wall", {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}}, {{0, 1, 2, 3}});
}

TEST(Picture, ObjectsHideThreeDCallsBehindThemAndTwoDCallsLieOnTop) {
  SKIP_WITHOUT_RENDERER();
  ScopedDocument scene;
  scene.doc->InsertObject(makeWall(), nullptr, nullptr);
  FlatView v;  // world (x, y) on pixel (400 + x, 300 - y)
  v.beginPass();
  BaseDraw* bd = &v;
  bd->SetPen(Vector(1, 0, 0));
  bd->DrawLine(Vector(-50, 20, 50), Vector(50, 20, 50), 0);    // behind the wall
  bd->SetPen(Vector(0, 1, 0));
  bd->DrawLine(Vector(-50, -20, -50), Vector(50, -20, -50), 0);  // in front of it
  bd->SetPen(Vector(0, 0, 1));
  bd->DrawLine2D(Vector(380, 250, 0), Vector(420, 250, 0));
  bd->SetPen(Vector(1, 1, 0));
  bd->DrawHandle2D(Vector(600, 100, 0), DRAWHANDLE_BIG);
  bd->SetTransparency(127);
  const Vector quad[4] = {Vector(200, -50, 0), Vector(300, -50, 0), Vector(300, 50, 0), Vector(200, 50, 0)};
  const Vector white[4] = {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)};
  bd->DrawPolygon(quad, white, true);

  host::Canvas picture;
  std::string error;
  ASSERT_TRUE(host::renderPicture(v, scene.doc, picture, error)) << error;
  ASSERT_EQ(picture.width(), 800);
  ASSERT_EQ(picture.height(), 600);
  host::PictureScene prepared;
  const Rgb background{prepared.background[0], prepared.background[1], prepared.background[2]};
  const Rgb wall = at(picture, 450, 350);  // a plain part of the wall
  EXPECT_GT(wall.r, background.r + 40);      // lit straight on, brighter than the background
  expectRgb(at(picture, 400, 280), wall, 0, "the red line behind the wall is hidden");
  expectRgb(at(picture, 400, 320), {0, 255, 0}, 0, "the green line in front shows");
  expectRgb(at(picture, 400, 250), {0, 0, 255}, 0, "the 2D line lies over everything");
  expectRgb(at(picture, 600, 100), {255, 255, 0}, 0, "handle centre");
  expectRgb(at(picture, 596, 104), {255, 255, 0}, 0, "handle corner");
  expectRgb(at(picture, 595, 100), background, 0, "beside the handle");
  const Rgb half{(255 + background.r) / 2, (255 + background.g) / 2, (255 + background.b) / 2};
  expectRgb(at(picture, 650, 300), half, 2, "the transparent polygon blends");
  expectRgb(at(picture, 5, 5), background, 0, "background");
}

TEST(Picture, RefusesSizesItCannotRender) {
  for (LONG w : {0, host::kMaxPictureSide + 1}) {
    FlatView v;
    v.width = w;
    host::Canvas picture;
    std::string error;
    EXPECT_FALSE(host::renderPicture(v, nullptr, picture, error));
    EXPECT_NE(error.find("pixels a side"), std::string::npos) << error;
  }
}

// The tool on the spider of the assimp test models, cylindrical along +Y, drawn by the level's
// host program: both levels must match one reference picture within a small tolerance.
TEST(Picture, TheToolOnARealMeshMatchesTheReferencePicture) {
  SKIP_WITHOUT_RENDERER();
  const std::string spider = "/usr/share/assimp/models/OBJ/spider.obj";
  ASSERT_TRUE(fs::exists(spider)) << spider << " is missing (package assimp-testmodels, installed by tools/setup.sh)";
  expectReferencePicture("load " + spider + " Spider\n"
                                           "uvmap activate\n"
                                           "uvmap set UVMAPTOOL_PROJECTION 3\n"
                                           "uvmap set UVMAPTOOL_AXIS 2\n"
                                           "uvmap set UVMAPTOOL_SHOW_MENU off\n"
                                           "view look-at 250 200 -300 -17 0 -10 50\n"
                                           "view save spider.png 320 240\n",
                         "picture-spider-cylindrical.png");
}

}  // namespace
