// The editor view: camera projection, drawing state and the log of drawing calls.
#include <algorithm>
#include <cmath>

#include "host_view.h"

namespace host {

// Turns drawing calls into log records and projects world points to pixels. Each BaseDraw drawing
// call builds a DrawCall and passes it to View::record, which stamps it with the current pen,
// matrix and transparency. The state setters change the view first and then record themselves, so
// their own entry already carries the new state. beginPass must run before a pass, or state and
// log carry over from the last one.
const char* drawOpName(DrawOp op) {
  switch (op) {
    case DrawOp::Pen: return "pen";
    case DrawOp::Line2D: return "line2d";
    case DrawOp::Point2D: return "point2d";
    case DrawOp::Circle2D: return "circle2d";
    case DrawOp::Handle2D: return "handle2d";
    case DrawOp::Matrix: return "matrix";
    case DrawOp::Line3D: return "line3d";
    case DrawOp::Circle3D: return "circle3d";
    case DrawOp::Polygon: return "polygon";
    case DrawOp::Transparency: return "transparency";
  }
  return "?";
}

void View::beginPass() {
  log_.clear();
  callCount_ = 0;
  pen_ = LVector(1, 1, 1);
  matrix_ = LMatrix();
  transparency_ = 0;
}

LVector View::project(const LVector& world) const {
  const LMatrix& f = camera.frame;
  // The dot products undo the camera frame only while its axes are orthonormal; a scaled frame
  // would scale the result.
  LVector d = world - f.off;
  LVector local(Dot(d, f.v1), Dot(d, f.v2), Dot(d, f.v3));
  double cx = width * 0.5, cy = height * 0.5;
  if (!camera.perspective) return LVector(cx + local.x * camera.zoom, cy - local.y * camera.zoom, local.z);
  // Dividing by 360 gives half the angle in radians. With width 800 and 90 degrees the focal
  // length is 400, so local x 1 at depth 2 lands at pixel 400 + 1 * 400 / 2 = 600.
  double focal = cx / std::tan(camera.fovDegrees * 3.14159265358979323846 / 360.0);
  return LVector(cx + local.x * focal / local.z, cy - local.y * focal / local.z, local.z);
}

void View::record(DrawCall call) {
  call.pen = pen_;
  call.transparency = transparency_;
  call.matrix = matrix_;
  // Counts even when keepLog is off, so the count can exceed the log's size.
  ++callCount_;
  if (keepLog) log_.push_back(call);
}

View& activeView() {
  static View view;
  return view;
}

}  // namespace host

namespace {

// The cast is unchecked: it holds only for a BaseDraw that really is a View.
host::View& view(BaseDraw* bd) { return *static_cast<host::View*>(bd); }
const host::View& view(const BaseDraw* bd) { return *static_cast<const host::View*>(bd); }

// A 2D call: world points are the pixel positions themselves.
host::DrawCall flatCall(host::DrawOp op, std::initializer_list<LVector> points) {
  host::DrawCall c;
  c.op = op;
  for (const LVector& p : points) {
    c.p[c.count] = LVector(p.x, p.y, 0);
    c.world[c.count] = c.p[c.count];
    ++c.count;
  }
  return c;
}

// A 3D call: points through the drawing matrix.
host::DrawCall spaceCall(const host::View& v, host::DrawOp op, std::initializer_list<LVector> points) {
  host::DrawCall c;
  c.op = op;
  for (const LVector& p : points) {
    // p keeps the point as given, while world takes the drawing matrix in force now; a later
    // matrix change leaves it alone.
    c.p[c.count] = p;
    c.world[c.count] = v.matrix_ * p;
    ++c.count;
  }
  return c;
}

}  // namespace

void BaseDraw::SetPen(const Vector& color, LONG flags) {
  host::View& v = view(this);
  v.pen_ = LVector(color);
  host::DrawCall c;
  c.op = host::DrawOp::Pen;
  c.colors[0] = v.pen_;
  c.value = flags;
  v.record(c);
}

void BaseDraw::DrawLine2D(const Vector& p1, const Vector& p2) {
  view(this).record(flatCall(host::DrawOp::Line2D, {LVector(p1), LVector(p2)}));
}

void BaseDraw::DrawPoint2D(const Vector& p) { view(this).record(flatCall(host::DrawOp::Point2D, {LVector(p)})); }

void BaseDraw::DrawCircle2D(LONG mx, LONG my, Real radius) {
  host::DrawCall c = flatCall(host::DrawOp::Circle2D, {LVector(mx, my, 0)});
  c.radius = radius;
  view(this).record(c);
}

void BaseDraw::DrawHandle2D(const Vector& p, LONG type) {
  host::DrawCall c = flatCall(host::DrawOp::Handle2D, {LVector(p)});
  c.value = type;
  view(this).record(c);
}

#ifdef API_R12
void BaseDraw::SetMatrix_Matrix(BaseObject* op, const Matrix& mg) {
  host::View& v = view(this);
  v.matrix_ = LMatrix(mg);
  host::DrawCall c;
  c.op = host::DrawOp::Matrix;
  c.object = op;
  v.record(c);
}
#endif

void BaseDraw::DrawLine(const Vector& p1, const Vector& p2, LONG flags) {
  host::View& v = view(this);
  host::DrawCall c = spaceCall(v, host::DrawOp::Line3D, {LVector(p1), LVector(p2)});
  c.value = flags;
  v.record(c);
}

void BaseDraw::DrawCircle(const Matrix& m) {
  host::View& v = view(this);
  LMatrix lm(m);
  // The circle is logged as its centre and the ends of two axes: off (10,0,0) with v1 (5,0,0)
  // gives (10,0,0) and (15,0,0), before the drawing matrix.
  v.record(spaceCall(v, host::DrawOp::Circle3D, {lm.off, lm.off + lm.v1, lm.off + lm.v2}));
}

void BaseDraw::DrawPolygon(const Vector* points, const Vector* colors, Bool quad) {
  host::View& v = view(this);
  host::DrawCall c;
  c.op = host::DrawOp::Polygon;
  // Both arrays must hold this many entries.
  c.count = quad ? 4 : 3;
  for (int i = 0; i < c.count; ++i) {
    c.p[i] = LVector(points[i]);
    c.world[i] = v.matrix_ * c.p[i];
    c.colors[i] = LVector(colors[i]);
  }
  c.value = quad ? 1 : 0;
  v.record(c);
}

void BaseDraw::SetTransparency(LONG transparency) {
  host::View& v = view(this);
  // Later calls are stamped with the clamped value, while this entry's value keeps the argument:
  // 300 stamps 255 and logs 300.
  v.transparency_ = std::clamp<LONG>(transparency, 0, 255);
  host::DrawCall c;
  c.op = host::DrawOp::Transparency;
  c.value = transparency;
  v.record(c);
}

Vector BaseDraw::WS(const Vector& p) const {
  LVector s = view(this).project(LVector(p));
  return Vector(Real(s.x), Real(s.y), Real(s.z));
}

// The range is a square around the pixel, edges included, since x and y are tested separately.
Bool BaseDraw::PointInRange(const Vector& p, LONG x, LONG y) const {
  LVector s = view(this).project(LVector(p));
  // A point with no finite screen position is never in range.
  return std::fabs(s.x - x) <= host::kPickRange && std::fabs(s.y - y) <= host::kPickRange;
}

LONG BaseDraw::GetWidth() const { return view(this).width; }
LONG BaseDraw::GetHeight() const { return view(this).height; }
