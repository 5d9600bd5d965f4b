// Wire figures in a local frame of an editor view.
#include "localdraw.h"

#include <cmath>

#include "uvw.h"

LONG truncToLong(Real value) {
  if (std::isnan(value)) return 0;
  if (value >= Real(2147483647.0)) return 2147483647;
  if (value <= Real(-2147483647.0)) return -2147483647;
  return LONG(value);
}

const Matrix& LocalDraw::local() const { return orient[axis >= 0 && axis < 6 ? axis : 0]; }

// At level 12 the view's drawing matrix (mg) takes local points to world space; at level 11.5
// there is none, so the points go to the view in world space.
void LocalDraw::Line3D(const Vector& a, const Vector& b) const {
#ifdef API_R12
  const Matrix& m = local();
#else
  const Matrix m = toWorld();
#endif
  bd->DrawLine(m * a, m * b, 0);
}

void LocalDraw::Circle3D(const Matrix& m) const {
#ifdef API_R12
  bd->DrawCircle(local() * m);
#else
  bd->DrawCircle(toWorld() * m);
#endif
}

void LocalDraw::Line3DTop(const Vector& a, const Vector& b) const {
  const Matrix m = toWorld();
  bd->DrawLine2D(bd->WS(m * a), bd->WS(m * b));
}

void LocalDraw::Handle3DTop(const Vector& p, LONG type) const { bd->DrawHandle2D(bd->WS(toWorld() * p), type); }

void LocalDraw::sphere(Vector c, Real r) const {
  Circle3D(Matrix(c, r * axisX, r * axisY, zero));
  Circle3D(Matrix(c, r * axisZ, r * axisY, zero));
  Circle3D(Matrix(c, r * axisZ, r * axisX, zero));
}

void LocalDraw::arrow(Vector p, Real len, Real head) const {
  const Real s = 2 * len * head;
  const Vector tip = p + Vector(-len, 0, 0);
  Line3DTop(p + Vector(len, 0, 0), tip);
  Line3DTop(p + Vector(s - len, 0, s), tip);
  Line3DTop(p + Vector(s - len, 0, -s), tip);
}

void LocalDraw::pyramid(Vector p, Real s) const {
  const Real k = Real(truncToLong(Real(0.6) * s));
  const Vector tip = p + Vector(s, 0, 0);
  const Vector base[4] = {p + Vector(-s, k, -k), p + Vector(-s, k, k), p + Vector(-s, -k, k),
                          p + Vector(-s, -k, -k)};
  for (int i = 0; i < 4; ++i) {
    Line3D(base[i], tip);
    Line3D(base[i], base[(i + 3) % 4]);
  }
}

void LocalDraw::frame(Vector c, Vector h) const {
  const Vector pp(c.x + h.x, c.y + h.y, c.z), pm(c.x + h.x, c.y - h.y, c.z);
  const Vector mm(c.x - h.x, c.y - h.y, c.z), mp(c.x - h.x, c.y + h.y, c.z);
  Line3D(pp, pm);
  Line3D(pm, mm);
  Line3D(mm, mp);
  Line3D(mp, pp);
}

void LocalDraw::cylinder(Vector c, Real a, Real b, Bool caps) const {
  Circle3D(Matrix(c + Vector(a, 0, 0), b * axisY, b * axisZ, zero));
  Circle3D(Matrix(c + Vector(-a, 0, 0), b * axisY, b * axisZ, zero));
  const Vector rim[4] = {Vector(0, b, 0), Vector(0, 0, b), Vector(0, -b, 0), Vector(0, 0, -b)};
  const Vector top = c + Vector(a, 0, 0), bottom = c + Vector(-a, 0, 0);
  for (const Vector& r : rim) Line3D(top + r, bottom + r);
  if (!caps) return;
  Line3D(top + rim[0], top + rim[2]);
  Line3D(top + rim[1], top + rim[3]);
  Line3D(bottom + rim[0], bottom + rim[2]);
  Line3D(bottom + rim[1], bottom + rim[3]);
}

void LocalDraw::plane(Vector c, Vector h) const {
  // The half-size is given along the object's axes: map it with the positive direction's entry.
  const LONG positive = (axis >= 0 && axis < 6 ? axis : 0) & ~1;
  const Vector hh = orient[positive] * h;
  const Vector p0 = c + Vector(0, hh.y, hh.z), p1 = c + Vector(0, -hh.y, hh.z);
  const Vector p2 = c + Vector(0, -hh.y, -hh.z), p3 = c + Vector(0, hh.y, -hh.z);
  Line3D(p0, p1);
  Line3D(p1, p2);
  Line3D(p2, p3);
  Line3D(p3, p0);
}

void LocalDraw::cube(Vector c, Vector h) const {
  const Real zs[2] = {c.z + h.z, c.z - h.z};
  for (Real z : zs) frame(Vector(c.x, c.y, z), h);
  const Real xs[2] = {h.x, -h.x}, ys[2] = {h.y, -h.y};
  for (Real x : xs)
    for (Real y : ys) Line3D(Vector(c.x + x, c.y + y, zs[0]), Vector(c.x + x, c.y + y, zs[1]));
}
