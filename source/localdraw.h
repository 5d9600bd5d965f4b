// Small wire figures drawn into an editor view in a local frame: every local point p is drawn at
// mg * orient[axis] * p. The callers set the three fields, the pen and (level 12) the view's
// drawing matrix to mg; the figures never touch the pen.
#pragma once

#include "c4d.h"

// A real truncated towards zero to a 32-bit integer, kept within -2147483647 to 2147483647 so
// that its negation is defined; NaN gives 0.
LONG truncToLong(Real value);

class LocalDraw {
 public:
  Matrix mg;        // world frame of what is drawn
  LONG axis;        // index into orient, 0 to 5; any other value is taken as 0
  BaseDraw* bd;     // the view drawn into, not owned

  // orient[axis], with an axis outside 0 to 5 taken as 0.
  const Matrix& local() const;

  // A 3D line from local a to local b.
  void Line3D(const Vector& a, const Vector& b) const;
  // A 3D circle: the offset of m is its centre, its first two axes the radius vectors.
  void Circle3D(const Matrix& m) const;
  // A 2D line between the view positions of local a and local b.
  void Line3DTop(const Vector& a, const Vector& b) const;
  // The host's handle glyph of the given type at the view position of local p.
  void Handle3DTop(const Vector& p, LONG type) const;

  void sphere(Vector c, Real r) const;
  void arrow(Vector p, Real len, Real head) const;
  void pyramid(Vector p, Real s) const;
  void frame(Vector c, Vector h) const;
  void cylinder(Vector c, Real a, Real b, Bool caps) const;
  void plane(Vector c, Vector h) const;
  void cube(Vector c, Vector h) const;

 private:
  // mg * orient[axis]: local points to world space.
  Matrix toWorld() const { return mg * local(); }
};
