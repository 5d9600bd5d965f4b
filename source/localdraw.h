// Small wire figures drawn into an editor view in a local frame: every local point p is drawn at
// mg * orient[axis] * p. The callers set the three fields, the pen and (level 12) the view's
// drawing matrix to mg; the figures never touch the pen.
#pragma once

#include "c4d.h"

// A real truncated towards zero to a 32-bit integer, kept within -2147483647 to 2147483647 so
// that its negation is defined; NaN gives 0.
LONG truncToLong(double value);

// Sets the view's drawing matrix to mg (op the object drawn, or null); at level 11.5 the view has
// none, and the callers hand it world points instead.
void setDrawingMatrix(BaseDraw* bd, BaseObject* op, const Matrix& mg);

// Its figures are worked out in double precision at both levels; the view receives them at the
// level's precision.
class LocalDraw {
 public:
  LMatrix mg;       // world frame of what is drawn
  LONG axis;        // index into orient, 0 to 5; any other value is taken as 0
  BaseDraw* bd;     // the view drawn into, not owned

  // orient[axis], with an axis outside 0 to 5 taken as 0.
  LMatrix local() const;

  // A 3D line from local a to local b.
  void Line3D(const LVector& a, const LVector& b) const;
  // A 3D circle: the offset of m is its centre, its first two axes the radius vectors.
  void Circle3D(const LMatrix& m) const;
  // A 2D line between the view positions of local a and local b.
  void Line3DTop(const LVector& a, const LVector& b) const;
  // The host's handle glyph of the given type at the view position of local p.
  void Handle3DTop(const LVector& p, LONG type) const;

  void sphere(LVector c, double r) const;
  void arrow(LVector p, double len, double head) const;
  void pyramid(LVector p, double s) const;
  void frame(LVector c, LVector h) const;
  void cylinder(LVector c, double a, double b, bool caps) const;
  void plane(LVector c, LVector h) const;
  void cube(LVector c, LVector h) const;

 private:
  // mg * orient[axis]: local points to world space.
  LMatrix toWorld() const { return mg * local(); }
};
