// The stand-in host's editor view: a camera with a real world-to-screen projection, the view's
// drawing state, and the log of every drawing call in order (also in world space, so that one
// scene drawn at both levels can be compared point by point).
#pragma once

#include <string>
#include <vector>

#include "c4d.h"

namespace host {

// A camera. Its frame's offset is the eye; v1 points right, v2 up and v3 along the viewing
// direction (the host's left-handed frame). Axes are used as given: keep them unit length.
struct Camera {
  LMatrix frame{LVector(0, 0, -500), LVector(1, 0, 0), LVector(0, 1, 0), LVector(0, 0, 1)};
  bool perspective = true;
  double fovDegrees = 60;  // horizontal field of view of a perspective camera
  double zoom = 1;         // pixels per world unit of an orthographic camera
};

// What a view draws: one call of BaseDraw, with the state in force.
enum class DrawOp { Pen, Line2D, Point2D, Circle2D, Handle2D, Matrix, Line3D, Circle3D, Polygon, Transparency };
struct DrawCall {
  DrawOp op;
  // Points as the plug-in passed them: view pixels for the 2D operations (a circle's centre in
  // p[0]), the 3D points for lines and polygons, a circle's centre and the tips of its two radius
  // vectors for circles (p[0], p[0] + v1, p[0] + v2).
  LVector p[4];
  // The same points in world space (the drawing matrix applied); for 2D operations a copy of p.
  LVector world[4];
  int count = 0;            // points used in p and world
  LVector colors[4];        // a polygon's corner colours; a pen call's colour in colors[0]
  LMatrix matrix;           // the drawing matrix in force (the new one for DrawOp::Matrix)
  const BaseObject* object = nullptr;  // the object a DrawOp::Matrix call named, or null
  double radius = 0;        // a 2D circle's radius
  LONG value = 0;           // a handle's type, a polygon's quad flag, a transparency, a call's flags
  LVector pen;              // the pen in force
  LONG transparency = 0;    // the transparency in force
};
const char* drawOpName(DrawOp op);

// The host's pick range of BaseDraw::PointInRange: a world point is in range of a view pixel
// when its projection lies within this many pixels of it along x and along y.
constexpr double kPickRange = 10;

class View : public BaseDraw {
 public:
  View() = default;
  Camera camera;
  LONG width = 800, height = 600;

  // Starts a drawing pass: empties the log, pen white, identity drawing matrix, opaque.
  void beginPass();
  const std::vector<DrawCall>& log() const { return log_; }
  // Whether the log keeps the calls; without it they are only counted (benchmarks of passes too
  // large to keep).
  bool keepLog = true;
  // The calls of the pass so far, kept or not.
  size_t callCount() const { return callCount_; }
  // World to view pixels (x, y) and depth (z), at full precision.
  LVector project(const LVector& world) const;

  // Used by BaseDraw's operations.
  void record(DrawCall call);
  LVector pen_{1, 1, 1};
  LMatrix matrix_;
  LONG transparency_ = 0;

 private:
  std::vector<DrawCall> log_;
  size_t callCount_ = 0;
};

// The one editor view of the host: what tools and tags draw into and what the mouse acts on.
View& activeView();

// What one drawing pass called and what the calls answered.
struct DrawPassResult {
  int tagsDrawn = 0;      // TagData::Draw calls
  bool toolDrawn = false; // an active tool's Draw was called
  LONG toolResult = 0;    // what it answered
};
// One viewport drawing pass into view, as one host action: view.beginPass(), then the Draw of
// every drawable tag (plug-in tags whose registration has TAG_VISIBLE), objects in tree order
// (depth first) and each object's tags in order, then the active tool's Draw with flags 0 and the
// settings container the host keeps for it. Tags draw first so that the tool draws over them.
DrawPassResult drawPass(BaseDocument* doc, View& view = activeView());

}  // namespace host
