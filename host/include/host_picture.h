// Pictures of a view: what the last drawing pass drew, over a plain shaded view of the document's
// polygon objects from the view's camera. The picture is prepared here (PictureScene) and
// rasterised by one small back end, so a build without one leaves only rasterise() out.
#pragma once

#include <string>
#include <vector>

#include "c4d.h"
#include "host_canvas.h"
#include "host_view.h"

namespace host {

// A vertex of the overlay: a world position (3D calls) or a view position (2D calls, z unused),
// with its colour and opacity (0 to 1).
struct PictureVertex {
  double x, y, z;
  float r, g, b, a;
};
enum class PicturePrimitive { Lines, Points, Triangles };
// One run of vertices drawn as GL lines (pairs), points or triangles.
struct PictureBatch {
  PicturePrimitive kind;
  bool transparent = false;  // blended over what lies behind, leaving the depth as it was
  std::vector<PictureVertex> vertices;
};

// Everything a back end draws, in this depth order:
//  1. the background colour;
//  2. the document's polygon objects, flat shaded, depth-tested, pushed slightly back so that
//     lines drawn on their surfaces stay visible;
//  3. the pass's 3D calls (lines, circles, filled polygons) in the order drawn, depth-tested
//     against the objects and each other; opaque ones hide what lies behind, transparent ones
//     are blended and leave the depth as it was;
//  4. the pass's 2D calls (lines, points, circles, handle glyphs) in the order drawn, in view
//     pixels over everything.
struct PictureScene {
  int width = 0, height = 0;
  // World to clip space (column-major 4 x 4, as OpenGL loads it) for layers 2 and 3, and view
  // pixels to clip space for layer 4. A pixel's centre is its whole-number view position.
  double worldToClip[16];
  double pixelsToClip[16];
  unsigned char background[3] = {84, 86, 92};
  // Layer 2: four world corners a face (a triangle repeats its third), one colour a face.
  std::vector<float> facePoints;          // 12 a face
  std::vector<unsigned char> faceColors;  // RGBA for each of the 4 corners: 16 a face
  std::vector<PictureBatch> overlay3d;    // layer 3
  std::vector<PictureBatch> overlay2d;    // layer 4
};

// The host's handle glyph of DrawHandle2D in a picture: a filled square of this many pixels a
// side (types 0 to 3; other types are drawn as type 0).
int handleGlyphSize(LONG type);
// Line segments a circle is drawn with.
constexpr int kCircleSegments = 48;

// Prepares the picture of the view's last pass (its log) over doc's polygon objects.
void preparePicture(const View& view, const BaseDocument* doc, PictureScene& scene);

// The back end: false when the build has none or rendering failed (error says why). The
// picture is 24-bit RGB, scene.width x scene.height.
bool pictureRendererAvailable();
bool rasterise(const PictureScene& scene, Canvas& picture, std::string& error);

// The largest picture side the host renders.
constexpr int kMaxPictureSide = 8192;

// preparePicture, then rasterise.
bool renderPicture(const View& view, const BaseDocument* doc, Canvas& picture, std::string& error);

}  // namespace host
