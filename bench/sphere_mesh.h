// A sphere of rows x cols quads, polygons and points in storage order, so normals face every way.
#pragma once

#include <cmath>
#include <cstdlib>

#include "c4d.h"

inline PolygonObject* makeSphere(LONG rows, LONG cols) {
  PolygonObject* op = PolygonObject::Alloc((rows + 1) * cols, rows * cols);
  if (!op) std::abort();
  Vector* p = op->GetPointW();
  const double pi = 3.14159265358979323846;
  for (LONG r = 0; r <= rows; ++r)
    for (LONG c = 0; c < cols; ++c) {
      const double phi = pi * (r + 0.5) / (rows + 1), theta = 2 * pi * c / cols;
      p[r * cols + c] = Vector(Real(std::sin(phi) * std::cos(theta) * 100), Real(std::cos(phi) * 80),
                               Real(std::sin(phi) * std::sin(theta) * 60));
    }
  CPolygon* q = op->GetPolygonW();
  for (LONG r = 0; r < rows; ++r)
    for (LONG c = 0; c < cols; ++c) {
      const LONG a = r * cols + c, b = r * cols + (c + 1) % cols;
      q[r * cols + c] = CPolygon(a, a + cols, b + cols, b);
    }
  return op;
}
