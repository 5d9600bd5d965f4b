// The UVW object tag's normal projection: every polygon flattened along its own normal into a
// piece of its true shape, the pieces scaled by one factor and packed into the UV square in
// rows, columns or a grid.
#include <algorithm>

#include "uvwlayout.h"

LONG calcMatrixFit(LONG n, Real& width, Real& height, Real& scale) {
  const LONG cells = n < 1 ? 1 : n;
  Real w = width, h = height;
  const Bool exchanged = h > w;
  if (exchanged) std::swap(w, h);
  Real s = 0;
  LONG bestI = 1, bestC = 1;
  // Each i is scored before the stop test, so the last one (i > c) still competes.
  for (LONG i = 1;; ++i) {
    const LONG c = (cells - 1) / i + 1;
    const Real t = std::min(Real(1) / (Real(i) * w), Real(1) / (Real(c) * h));
    if (t >= s) {  // a tie goes to the larger i
      s = t;
      bestI = i;
      bestC = c;
    }
    if (i > c) break;
  }
  scale = s;
  width *= s;
  height *= s;
  return exchanged ? bestC : bestI;
}

namespace {

// The sizes the packing needs, gathered by the flattening pass.
struct PieceSizes {
  Real widest = 0, tallest = 0, total = 0;
};

// Flattens polygon i into its piece (x 0 to w, y -h to 0, mirrored in V) and parks w in z of
// corner a, h in z of corner b.
void flatten(const LayoutMeshes& m, LONG i, LONG mode, PieceSizes& sizes) {
  const CPolygon& from = m.sourcePolygons[i];
  const CPolygon& to = m.polygons[i];
  const LONG corners = cornerCount(from);
  const Vector n = CalcFaceNormal(m.sourcePoints, from);
  const Matrix toPlane = !HPBToMatrix(VectorToHPB(n), ROTATIONORDER_HPB);
  Real xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (LONG k = 0; k < corners; ++k) {
    const Vector q = toPlane * m.sourcePoints[cornerPoint(from, k)];
    Vector& p = m.points[cornerPoint(to, k)];
    p.x = q.x;
    p.y = q.y;
    if (k == 0) {
      xmin = xmax = q.x;
      ymin = ymax = q.y;
    } else {
      xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
      ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
    }
  }
  const Real w = xmax - xmin, h = ymax - ymin;
  m.points[to.a].z = w;
  m.points[to.b].z = h;
  for (LONG k = 0; k < corners; ++k) {
    Vector& p = m.points[cornerPoint(to, k)];
    p.x -= xmin;
    p.y = ymin - p.y;
  }
  if (mode == 0) sizes.total += w;
  if (mode == 1) sizes.total += h;
  sizes.widest = std::max(sizes.widest, w);
  sizes.tallest = std::max(sizes.tallest, h);
}

// Scale, pieces per row or column and start of the V offset of an arrangement.
struct Arrangement {
  Real scale = 1;
  LONG perLine = 0;
  Real startV = 0;
};

// Chooses the arrangement; widest and tallest become the scaled column width and row height
// where the mode packs by them.
Arrangement arrange(LONG mode, LONG lines, LONG pieces, Real& widest, Real& tallest, Real total) {
  Arrangement a;
  const Real A = Real(lines);
  if (mode == 0) {
    a.scale = A / ((A - 1) * widest + total);
    if (a.scale * (A * tallest) > 1) a.scale = Real(1) / (A * tallest);
    tallest *= a.scale;
    a.perLine = (pieces - 1) / lines + 1;
    a.startV = tallest;
  } else if (mode == 1) {
    a.scale = A / ((A - 1) * tallest + total);
    if (a.scale * (A * widest) > 1) a.scale = Real(1) / (A * widest);
    widest *= a.scale;
    a.perLine = (pieces - 1) / lines + 1;
  } else if (mode == 2) {
    a.perLine = calcMatrixFit(pieces, widest, tallest, a.scale);
    a.startV = tallest;
  }
  return a;
}

}  // namespace

void mapNormalsOnto(const LayoutMeshes& m, const BaseSelect* selection, LONG mode, LONG arrangeCount) {
  // A count below 0 acts as 0; lines = count + 1 stays within the integers.
  const LONG lines = std::min(std::max(arrangeCount, LONG(0)), MAXLONGl - 1) + 1;
  PieceSizes sizes;
  const LONG pieces = forEachChosenPolygon(m, selection, [&](LONG i) { flatten(m, i, mode, sizes); });
  Real widest = sizes.widest != 0 ? sizes.widest : 1;
  Real tallest = sizes.tallest != 0 ? sizes.tallest : 1;
  const Real total = sizes.total != 0 ? sizes.total : 1;
  const Arrangement a = arrange(mode, lines, pieces, widest, tallest, total);
  const Real f = a.scale > 0 ? a.scale : 1;

  Real u = 0, v = a.startV;
  LONG k = 0;
  forEachChosenPolygon(m, selection, [&](LONG i) {
    const CPolygon& from = m.sourcePolygons[i];
    const CPolygon& to = m.polygons[i];
    Real pieceWidth = 0;
    if (mode == 1) {
      if (k >= a.perLine) {
        u += widest;
        v = 0;
        k = 1;
      } else {
        ++k;
      }
      v += f * m.points[to.b].z;
    } else if (mode == 0) {
      pieceWidth = f * m.points[to.a].z;
    }
    for (LONG c = 0; c < cornerCount(from); ++c) {
      Vector& p = m.points[cornerPoint(to, c)];
      p = Vector(f * p.x + u, f * p.y + v, 0);
    }
    if (mode == 0 || mode == 2) {
      if (++k >= a.perLine) {
        v += tallest;
        u = 0;
        k = 0;
      } else {
        u += mode == 0 ? pieceWidth : widest;
      }
    }
  });
}

void UVWObjTag::mapNormals(BaseDocument* doc, BaseContainer* bc) {
  if (!initLinks(doc, bc) || !doc->AddUndo(UNDOTYPE_CHANGE, uvwObject)) return;
  mapNormalsOnto(layoutMeshes(sourceObject, uvwObject), uvwObject->GetPolygonS(), bc->GetLong(UVWOBJ_ARRANGE_MODE),
                 bc->GetLong(UVWOBJ_ARRANGE_COUNT));
  uvwObject->Message(MSG_POINTS_CHANGED);
}
