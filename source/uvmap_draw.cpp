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

// Integer sums of the drawing's quantities, done wide so that the largest sizes cannot overflow.
double sum(LLONG a, LLONG b) { return double(a + b); }

// The four markers on the sphere's equator, in the shape's frame along the projection axis.
void sphereMarkers(const LocalDraw& ld, LONG size) {
  const LONG d = size / 10;
  const LVector anchor(0, size, 0);
  ld.Line3D(anchor, LVector(d, size, d));
  ld.Line3D(anchor, LVector(-d, size, d));
  ld.Line3D(anchor, LVector(0, sum(size, d), d));
  ld.Line3D(anchor, LVector(0, sum(size, -LLONG(d)), d));
}

// The cylinder of half-length o and radius t along the projection axis, with its eight markers
// on the end circles.
void cylinderShape(const LocalDraw& ld, LONG o, LONG t) {
  const LONG w = o / 10;
  const double ro = o, rt = t, rw = w;
  ld.cylinder(LVector(zero), ro, rt, true);
  const LVector top(ro, rt, 0), bottom(-ro, rt, 0);
  ld.Line3D(top, LVector(sum(o, w), rt, rw));
  ld.Line3D(top, LVector(sum(o, -LLONG(w)), rt, rw));
  ld.Line3D(bottom, LVector(sum(w, -LLONG(o)), rt, rw));
  ld.Line3D(bottom, LVector(sum(-LLONG(o), -LLONG(w)), rt, rw));
  ld.Line3D(top, LVector(ro, sum(t, w), rw));
  ld.Line3D(top, LVector(ro, sum(t, -LLONG(w)), rw));
  ld.Line3D(bottom, LVector(-ro, sum(t, w), rw));
  ld.Line3D(bottom, LVector(-ro, sum(t, -LLONG(w)), rw));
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
  LocalDraw shape{LMatrix(frame), 0, bd};
  setDrawingMatrix(bd, nullptr, frame);
  bd->SetPen(mapColor, 0);
  switch (type) {
    case PROJECTION_FLAT:
      shape.axis = axis;
      shape.plane(LVector(zero), LVector(rad));
      break;
    case PROJECTION_CUBIC:
      shape.cube(LVector(zero), LVector(rad));
      break;
    case PROJECTION_SPHERICAL:
      shape.sphere(LVector(zero), size);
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

  LocalDraw gizmo{LMatrix(m), 0, bd};
  setDrawingMatrix(bd, nullptr, m);
  const LONG a = size, b = size / 33, c = 3 * b;
  for (int i = 0; i < 3; ++i) {
    gizmo.axis = 2 * i;
    const Vector pen = axisPen(i);
    bd->SetPen(pen, 0);
    gizmo.Line3DTop(LVector(zero), LVector(sum(a, c), 0, 0));
    for (int j = 0; j < 3; ++j) {
      const LVector at(sum(a, 2 * LLONG(b) - 3 * LLONG(b) * j), 0, 0);
      setDrawingMatrix(bd, nullptr, axisMatrix);
      bd->SetPen(pen, 0);
      if (j == 0) gizmo.pyramid(at, b);
      else if (j == 1) gizmo.cube(at, LVector(0.8 * b));
      else gizmo.sphere(at, b);
      bd->SetPen(hover == i + 3 * j ? selectColor : handleColor, 0);
      gizmo.Handle3DTop(at, DRAWHANDLE_BIG);
    }
  }
  gizmo.axis = axis;
  bd->SetPen(selectColor, 0);
  gizmo.arrow(LVector(zero), size / 2, 0.1);
}
