// Wire figures in a local frame of an editor view.
#include "localdraw.h"

#include <cmath>

#include "uvw.h"

// The limits are tested before the cast because converting NaN or an out-of-range double to an
// integer is undefined. NaN needs its own test, since it fails both comparisons. 2.9 gives 2 and
// -2.9 gives -2.
LONG truncToLong(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483647.0) return -2147483647;
  return LONG(value);
}

void setDrawingMatrix(BaseDraw* bd, BaseObject* op, const Matrix& mg) {
#ifdef API_R12
  bd->SetMatrix_Matrix(op, mg);
#else
  (void)bd;
  (void)op;
  (void)mg;
#endif
}

namespace {

// A point or frame at the view's precision.
Vector toView(const LVector& p) { return Vector(p); }
Matrix toView(const LMatrix& m) { return Matrix(m); }

}  // namespace

LMatrix LocalDraw::local() const { return LMatrix(orient[axis >= 0 && axis < 6 ? axis : 0]); }

// At level 12 the view's drawing matrix (mg) takes local points to world space; at level 11.5
// there is none, so the points go to the view in world space.
void LocalDraw::Line3D(const LVector& a, const LVector& b) const {
#ifdef API_R12
  // Leaves mg out because the view's matrix adds it; toWorld() here would apply it twice. So
  // setDrawingMatrix must have been called with the same mg first.
  const LMatrix m = local();
#else
  const LMatrix m = toWorld();
#endif
  bd->DrawLine(toView(m * a), toView(m * b), 0);
}

void LocalDraw::Circle3D(const LMatrix& m) const {
#ifdef API_R12
  bd->DrawCircle(toView(local() * m));
#else
  bd->DrawCircle(toView(toWorld() * m));
#endif
}

void LocalDraw::Line3DTop(const LVector& a, const LVector& b) const {
  // World space at both levels, because WS is given world points; unlike Line3D, this doesn't rely
  // on the drawing matrix.
  const LMatrix m = toWorld();
  bd->DrawLine2D(bd->WS(toView(m * a)), bd->WS(toView(m * b)));
}

void LocalDraw::Handle3DTop(const LVector& p, LONG type) const {
  bd->DrawHandle2D(bd->WS(toView(toWorld() * p)), type);
}

void LocalDraw::sphere(LVector c, double r) const {
  const LVector x(axisX), y(axisY), z(axisZ), o(zero);
  Circle3D(LMatrix(c, r * x, r * y, o));
  Circle3D(LMatrix(c, r * z, r * y, o));
  Circle3D(LMatrix(c, r * z, r * x, o));
}

void LocalDraw::arrow(LVector p, double len, double head) const {
  // With len 50 and head 0.1, s is 10: the shaft runs from x = 50 to the tip at -50, and the barbs
  // start at x = -40, z = 10 and -10.
  const double s = 2 * len * head;
  const LVector tip = p + LVector(-len, 0, 0);
  Line3DTop(p + LVector(len, 0, 0), tip);
  Line3DTop(p + LVector(s - len, 0, s), tip);
  Line3DTop(p + LVector(s - len, 0, -s), tip);
}

void LocalDraw::pyramid(LVector p, double s) const {
  // The base's half-width is cut to a whole number: s = 7 gives 4.2, so 4. When 0.6 * s is below 1
  // it becomes 0 and the figure shrinks to a line.
  const double k = double(truncToLong(0.6 * s));
  const LVector tip = p + LVector(s, 0, 0);
  const LVector base[4] = {p + LVector(-s, k, -k), p + LVector(-s, k, k), p + LVector(-s, -k, k),
                           p + LVector(-s, -k, -k)};
  for (int i = 0; i < 4; ++i) {
    Line3D(base[i], tip);
    // i + 3 modulo 4 is the previous corner, so i = 0 joins base[3] and the loop closes without
    // drawing an edge twice.
    Line3D(base[i], base[(i + 3) % 4]);
  }
}

// h.z is ignored: the rectangle lies at c.z, which lets cube pass its full half-size.
void LocalDraw::frame(LVector c, LVector h) const {
  const LVector pp(c.x + h.x, c.y + h.y, c.z), pm(c.x + h.x, c.y - h.y, c.z);
  const LVector mm(c.x - h.x, c.y - h.y, c.z), mp(c.x - h.x, c.y + h.y, c.z);
  Line3D(pp, pm);
  Line3D(pm, mm);
  Line3D(mm, mp);
  Line3D(mp, pp);
}

void LocalDraw::cylinder(LVector c, double a, double b, bool caps) const {
  const LVector y(axisY), z(axisZ), o(zero);
  Circle3D(LMatrix(c + LVector(a, 0, 0), b * y, b * z, o));
  Circle3D(LMatrix(c + LVector(-a, 0, 0), b * y, b * z, o));
  // These points lie on both end circles and go round in quarter turns, so entries two apart are
  // opposite and the caps below become two crossed diameters.
  const LVector rim[4] = {LVector(0, b, 0), LVector(0, 0, b), LVector(0, -b, 0), LVector(0, 0, -b)};
  const LVector top = c + LVector(a, 0, 0), bottom = c + LVector(-a, 0, 0);
  for (const LVector& r : rim) Line3D(top + r, bottom + r);
  if (!caps) return;
  Line3D(top + rim[0], top + rim[2]);
  Line3D(top + rim[1], top + rim[3]);
  Line3D(bottom + rim[0], bottom + rim[2]);
  Line3D(bottom + rim[1], bottom + rim[3]);
}

void LocalDraw::plane(LVector c, LVector h) const {
  // The half-size is given along the object's axes: map it with the positive direction's entry.
  const LONG positive = (axis >= 0 && axis < 6 ? axis : 0) & ~1;
  // Axes 2 and 3 both use entry 2. hh.x is unused, as the rectangle stands across local x.
  const LVector hh = LMatrix(orient[positive]) * h;
  const LVector p0 = c + LVector(0, hh.y, hh.z), p1 = c + LVector(0, -hh.y, hh.z);
  const LVector p2 = c + LVector(0, -hh.y, -hh.z), p3 = c + LVector(0, hh.y, -hh.z);
  Line3D(p0, p1);
  Line3D(p1, p2);
  Line3D(p2, p3);
  Line3D(p3, p0);
}

// Unlike plane, h is already in local axes here. Two frames give eight edges and the last loop the
// four along z.
void LocalDraw::cube(LVector c, LVector h) const {
  const double zs[2] = {c.z + h.z, c.z - h.z};
  for (double z : zs) frame(LVector(c.x, c.y, z), h);
  const double xs[2] = {h.x, -h.x}, ys[2] = {h.y, -h.y};
  for (double x : xs)
    for (double y : ys) Line3D(LVector(c.x + x, c.y + y, zs[0]), LVector(c.x + x, c.y + y, zs[1]));
}
