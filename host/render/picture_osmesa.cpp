// The picture back end: OpenGL through Mesa's off-screen renderer (software, no display needed).
#include <GL/osmesa.h>
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "host_picture.h"

namespace host {
namespace {

GLenum glPrimitive(PicturePrimitive kind) {
  switch (kind) {
    case PicturePrimitive::Lines: return GL_LINES;
    case PicturePrimitive::Points: return GL_POINTS;
    case PicturePrimitive::Triangles: return GL_TRIANGLES;
  }
  return GL_POINTS;
}

// Batches are drawn in list order, so a transparent one blends over whatever came before it. With
// depthTested, transparent batches test depth but do not write it, so they never hide what is
// drawn later; the mask is set before glBegin because OpenGL refuses that call inside a begin/end
// pair.
void drawBatches(const std::vector<PictureBatch>& batches, bool depthTested) {
  for (const PictureBatch& b : batches) {
    if (depthTested) glDepthMask(b.transparent ? GL_FALSE : GL_TRUE);
    glBegin(glPrimitive(b.kind));
    for (const PictureVertex& v : b.vertices) {
      glColor4f(v.r, v.g, v.b, v.a);
      glVertex3d(v.x, v.y, v.z);
    }
    glEnd();
  }
}

// The context and its buffer for one picture; released whatever happens.
class Context {
 public:
  // Four bytes per RGBA pixel; widening to size_t before multiplying keeps large pictures from
  // overflowing int.
  Context(int width, int height) : pixels_(size_t(width) * size_t(height) * 4) {
    ctx_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    ok_ = ctx_ && OSMesaMakeCurrent(ctx_, pixels_.data(), GL_UNSIGNED_BYTE, width, height);
  }
  // The context is unbound and destroyed here while pixels_, the memory it renders into, still
  // exists; members are freed only after this body.
  ~Context() {
    if (!ctx_) return;
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    OSMesaDestroyContext(ctx_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  bool ok() const { return ok_; }
  const unsigned char* pixels() const { return pixels_.data(); }

 private:
  std::vector<unsigned char> pixels_;
  OSMesaContext ctx_ = nullptr;
  bool ok_ = false;
};

}  // namespace

bool pictureRendererAvailable() { return true; }

bool rasterise(const PictureScene& scene, Canvas& picture, std::string& error) {
  // Comes before the context so that a size the canvas refuses never reaches the pixel buffer's
  // allocation.
  if (!picture.init(scene.width, scene.height, 24)) {
    error = "cannot make a picture of " + std::to_string(scene.width) + " x " + std::to_string(scene.height);
    return false;
  }
  Context context(scene.width, scene.height);
  if (!context.ok()) {
    error = "the off-screen OpenGL renderer could not start";
    return false;
  }
  glViewport(0, 0, scene.width, scene.height);
  glClearColor(scene.background[0] / 255.0f, scene.background[1] / 255.0f, scene.background[2] / 255.0f, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // Layer 2: the shaded objects, pushed back a little.
  glMatrixMode(GL_PROJECTION);
  // The modelview matrix stays the identity, so this one matrix takes world points all the way to
  // clip space.
  glLoadMatrixd(scene.worldToClip);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Moves filled faces slightly away in depth, so that lines and points lying on a surface pass
  // the GL_LEQUAL test.
  glPolygonOffset(1, 1);
  if (!scene.facePoints.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, scene.facePoints.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, scene.faceColors.data());
    // Three floats make a vertex and four vertices a quad: 24 floats give 8 vertices, two quads.
    // faceColors must hold four bytes for each vertex.
    glDrawArrays(GL_QUADS, 0, GLsizei(scene.facePoints.size() / 3));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);

  // Layer 3: the 3D calls, depth-tested; transparent ones blended.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawBatches(scene.overlay3d, true);
  // The last batch may have been transparent and left depth writing off.
  glDepthMask(GL_TRUE);

  // Layer 4: the 2D calls in view pixels, over everything.
  glDisable(GL_DEPTH_TEST);
  glLoadMatrixd(scene.pixelsToClip);
  drawBatches(scene.overlay2d, false);
  glFinish();

  // OpenGL's rows run bottom to top; the picture's top to bottom.
  const unsigned char* src = context.pixels();
  unsigned char* dst = picture.bytes();
  for (int y = 0; y < scene.height; ++y) {
    // For height 100, output row 0 reads source row 99.
    const unsigned char* row = src + size_t(scene.height - 1 - y) * size_t(scene.width) * 4;
    unsigned char* out = dst + size_t(y) * size_t(scene.width) * 3;
    // Copies red, green and blue and drops alpha, as the canvas has 24 bits a pixel.
    for (int x = 0; x < scene.width; ++x) std::memcpy(out + x * 3, row + x * 4, 3);
  }
  return true;
}

}  // namespace host
