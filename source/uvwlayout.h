// The layout maths of the UVW object tag, free of the scene: the tag's commands gather the
// objects' arrays, call these and record the change.
#pragma once

#include "uvw.h"

// Corners of a polygon: 3 for a triangle (c == d), else 4; corner k = 0..3 is a, b, c, d.
inline LONG cornerCount(const CPolygon& p) { return p.c == p.d ? 3 : 4; }
inline LONG cornerPoint(const CPolygon& p, LONG k) { return k == 0 ? p.a : k == 1 ? p.b : k == 2 ? p.c : p.d; }

// Whether the first corners of p name points of an array of pointCount points.
inline Bool cornersInside(const CPolygon& p, LONG corners, LONG pointCount) {
  for (LONG k = 0; k < corners; ++k) {
    const LONG i = cornerPoint(p, k);
    if (i < 0 || i >= pointCount) return false;
  }
  return true;
}

// Calls fn(i) for every index the selection holds from 0 to count - 1, in ascending order;
// indices outside that range are skipped. A null selection holds nothing.
template <class Fn>
void forEachSelected(const BaseSelect* selection, LONG count, Fn fn) {
  if (!selection) return;
  LONG first = 0, last = 0;
  for (LONG seg = 0; selection->GetRange(seg, &first, &last); ++seg) {
    if (first < 0) first = 0;
    if (last >= count) last = count - 1;
    for (LONG i = first; i <= last; ++i) fn(i);
  }
}

// ---- Fit ------------------------------------------------------------------------------------
// Whether points of bounding-box centre and half size need moving to fill 0..1: false when on
// every axis they already do, or lie flat at 0.
Bool fitNeeded(const Vector& centre, const Vector& radius);
// Maps each axis of the points' box (centre, half size) onto 0..1; a flat axis goes to 0.
void fitPoints(Vector* points, LONG count, const Vector& centre, const Vector& radius);

// ---- Divide and undivide --------------------------------------------------------------------
// The grid of divide: cols the single-precision square root of cells rounded up, rows as many
// as cells need, cells of w by h.
struct DivideGrid {
  LONG cols, rows;
  Real w, h;
};
DivideGrid divideGrid(LONG cells);
// Every polygon from 0 to polygonCount - 1 that none of the selections holds; null when memory
// is short.
BaseSelect* restOfGroups(const BaseSelect* const* selections, LONG count, LONG polygonCount);
// Moves the polygons of the first cells groups into their cells (undivide: out of them onto the
// whole square), each polygon with the first group that holds it; done holds a false flag per
// polygon. Polygons whose corners lie outside the point array are left alone.
void divideGroups(Vector* points, LONG pointCount, const CPolygon* polygons, LONG polygonCount,
                  const BaseSelect* const* groups, LONG cells, Bool* done, Bool undivide);

// ---- Projections of the source onto the UVW object's points ----------------------------------
// The source object's points and polygons, read, and the UVW object's points, written at the
// corners of its polygons; polygon i of one belongs to polygon i of the other.
struct LayoutMeshes {
  const Vector* sourcePoints;
  LONG sourcePointCount;
  const CPolygon* sourcePolygons;
  Vector* points;
  LONG pointCount;
  const CPolygon* polygons;
  LONG polygonCount;
};
LayoutMeshes layoutMeshes(PolygonObject* source, PolygonObject* uvwObject);

// Whether polygon i's corners (as many as the source polygon has) lie inside both point arrays.
inline Bool usablePolygon(const LayoutMeshes& m, LONG i) {
  const LONG corners = cornerCount(m.sourcePolygons[i]);
  return cornersInside(m.sourcePolygons[i], corners, m.sourcePointCount) &&
         cornersInside(m.polygons[i], corners, m.pointCount);
}

// Calls fn(i) for the polygons a projection works on: the usable polygons of the selection, or
// every usable polygon when the selection holds none; returns how many.
template <class Fn>
LONG forEachChosenPolygon(const LayoutMeshes& m, const BaseSelect* selection, Fn fn) {
  LONG chosen = 0;
  forEachSelected(selection, m.polygonCount, [&](LONG i) { chosen += usablePolygon(m, i); });
  const auto visit = [&](LONG i) {
    if (usablePolygon(m, i)) fn(i);
  };
  if (chosen > 0) {
    forEachSelected(selection, m.polygonCount, visit);
    return chosen;
  }
  for (LONG i = 0; i < m.polygonCount; ++i) {
    if (usablePolygon(m, i)) {
      fn(i);
      ++chosen;
    }
  }
  return chosen;
}

// The box projection: the bounding box (centre, half size) onto the unit cube, x to u, y to v,
// z to w; an axis of zero extent gives 0.
struct BoxProjection {
  BoxProjection(const Vector& centre, const Vector& radius);
  Vector operator()(const Vector& p) const { return Mul(p - origin, scale); }
  Vector origin, scale;
};
// Sets the chosen polygons' corners to the box projection of their source corners.
void boxProjectPolygons(const LayoutMeshes& m, const BaseSelect* selection, const BoxProjection& box);

// Flattens each chosen polygon along its normal and packs the pieces: mode 0 in rows, 1 in
// columns, 2 in a grid, arrangeCount + 1 rows or columns (a count below 0 acts as 0).
void mapNormalsOnto(const LayoutMeshes& m, const BaseSelect* selection, LONG mode, LONG arrangeCount);
