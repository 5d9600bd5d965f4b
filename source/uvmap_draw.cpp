// The UV map tool's viewport drawing: the icon menu, the gizmo and the projection's wire shape.
#include <cstdlib>

#include "localdraw.h"
#include "uvw.h"

namespace {

// The pen of gizmo axis i: grey with component i at full strength.
Vector axisPen(int i) {
  Vector pen(Real(0.3), Real(0.3), Real(0.3));
  pen[i] = Real(1.0);
  return pen;
}

// Sets the view's drawing matrix; at level 11.5 the view has none and LocalDraw maps the points.
void setDrawingMatrix(BaseDraw* bd, const Matrix& m) {
#ifdef API_R12
  bd->SetMatrix_Matrix(nullptr, m);
#else
  (void)bd;
  (void)m;
#endif
}

// Integer sums of the drawing's quantities, done wide so that the largest sizes cannot overflow.
Real sum(LLONG a, LLONG b) { return Real(a + b); }

// The four markers on the sphere's equator, in the shape's frame along the projection axis.
void sphereMarkers(const LocalDraw& ld, LONG size) {
  const LONG d = size / 10;
  const Vector anchor(0, Real(size), 0);
  ld.Line3D(anchor, Vector(Real(d), Real(size), Real(d)));
  ld.Line3D(anchor, Vector(Real(-d), Real(size), Real(d)));
  ld.Line3D(anchor, Vector(0, sum(size, d), Real(d)));
  ld.Line3D(anchor, Vector(0, sum(size, -LLONG(d)), Real(d)));
}

// The cylinder of half-length o and radius t along the projection axis, with its eight markers
// on the end circles.
void cylinderShape(const LocalDraw& ld, LONG o, LONG t) {
  const LONG w = o / 10;
  const Real ro = Real(o), rt = Real(t), rw = Real(w);
  ld.cylinder(zero, ro, rt, true);
  const Vector top(ro, rt, 0), bottom(-ro, rt, 0);
  ld.Line3D(top, Vector(sum(o, w), rt, rw));
  ld.Line3D(top, Vector(sum(o, -LLONG(w)), rt, rw));
  ld.Line3D(bottom, Vector(sum(w, -LLONG(o)), rt, rw));
  ld.Line3D(bottom, Vector(sum(-LLONG(o), -LLONG(w)), rt, rw));
  ld.Line3D(top, Vector(ro, sum(t, w), rw));
  ld.Line3D(top, Vector(ro, sum(t, -LLONG(w)), rw));
  ld.Line3D(bottom, Vector(-ro, sum(t, w), rw));
  ld.Line3D(bottom, Vector(-ro, sum(t, -LLONG(w)), rw));
}

// The whole part of the first component of orient[k] applied to v, made non-negative; k is the
// positive direction of the projection axis's world axis.
LONG alongAxis(LONG axis, const Vector& v) {
  return std::abs(truncToLong((orient[axis & ~1] * v).x));
}

}  // namespace

LONG UVMapTool::Draw(BaseDocument* doc, BaseContainer& settings, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                     TOOLDRAWFLAGS flags) {
  (void)settings;
  (void)bh;
  (void)bt;
#ifdef API_R12
  const LONG nothingDrawn = 0;
#else
  const LONG nothingDrawn = 1;
#endif
  if (flags != 0 || !bd) return nothingDrawn;
  if (!checkOK(doc)) return nothingDrawn;
  const LONG type = data->GetLong(UVMAPTOOL_PROJECTION, 0);
  const LONG rawAxis = data->GetLong(UVMAPTOOL_AXIS, 0);
  // The menu shows the stored axis as it is; the figures need an index into orient.
  const LONG axis = rawAxis >= 0 && rawAxis < 6 ? rawAxis : 0;
  initSize();
  if (data->GetBool(UVMAPTOOL_SHOW_MENU, false)) drawMenu(bd, type, rawAxis);
  drawAxis(bd, axis);

  const Matrix frame = objMatrix * coord;
  LocalDraw shape{frame, 0, bd};
  setDrawingMatrix(bd, frame);
  bd->SetPen(mapColor, 0);
  switch (type) {
    case PROJECTION_FLAT:
      shape.axis = axis;
      shape.plane(zero, rad);
      break;
    case PROJECTION_CUBIC:
      shape.cube(zero, rad);
      break;
    case PROJECTION_SPHERICAL:
      shape.sphere(zero, Real(size));
      shape.axis = axis;
      sphereMarkers(shape, size);
      break;
    case PROJECTION_CYLINDRICAL:
      shape.axis = axis;
      cylinderShape(shape, alongAxis(axis, rad), alongAxis(axis, cylRad));
      break;
    default:
      break;
  }
  return 0;
}

void UVMapTool::drawAxis(BaseDraw* bd, LONG axis) {
  Matrix m = objMatrix * coord;
  m.v1 = m.v1.GetNormalized();
  m.v2 = m.v2.GetNormalized();
  m.v3 = m.v3.GetNormalized();
  axisMatrix = m;

  LocalDraw gizmo{m, 0, bd};
  setDrawingMatrix(bd, m);
  const LONG a = size, b = size / 33, c = 3 * b;
  for (int i = 0; i < 3; ++i) {
    gizmo.axis = 2 * i;
    const Vector pen = axisPen(i);
    bd->SetPen(pen, 0);
    gizmo.Line3DTop(zero, Vector(sum(a, c), 0, 0));
    for (int j = 0; j < 3; ++j) {
      const Vector at(sum(a, 2 * LLONG(b) - 3 * LLONG(b) * j), 0, 0);
      setDrawingMatrix(bd, axisMatrix);
      bd->SetPen(pen, 0);
      if (j == 0) gizmo.pyramid(at, Real(b));
      else if (j == 1) gizmo.cube(at, Vector(Real(0.8) * Real(b)));
      else gizmo.sphere(at, Real(b));
      bd->SetPen(hover == i + 3 * j ? selectColor : handleColor, 0);
      gizmo.Handle3DTop(at, DRAWHANDLE_BIG);
    }
  }
  gizmo.axis = axis;
  bd->SetPen(selectColor, 0);
  gizmo.arrow(zero, Real(size / 2), Real(0.1));
}
