// The UVW object tag's viewport drawing: the UV bounds in the UVW object's frame and the
// distortion display over (or beside) the source object.
#include <algorithm>
#include <cmath>

#include "localdraw.h"
#include "uvw.h"

namespace {

const Real kSmallestSize = Real(1e-12);
const Real kPi = Real(3.14159265358979323846);

// f(r) of the length measures: 1 - 1/r above 1, else 1 - r; a ratio that is not a number is the
// largest distortion.
Real lengthRatioValue(Real r) {
  if (std::isnan(r)) return 1;
  return r > 1 ? 1 - 1 / r : 1 - r;
}

// The angle between x and y: 0 when either has no length.
Real angleBetween(const Vector& x, const Vector& y) {
  const Real len = x.GetLength() * y.GetLength();
  if (len == 0) return 0;
  const Real c = Dot(x, y) / len;
  if (c >= 1) return 0;
  if (c <= -1) return kPi;
  return std::acos(c);
}

int prevCorner(int k, int count) { return k == 0 ? count - 1 : k - 1; }
int nextCorner(int k, int count) { return k == count - 1 ? 0 : k + 1; }

// Calls visit(i) for every polygon the display draws, in index order: the selected ones when a
// selection is given (indices outside 0 to count - 1 skipped), else all.
template <class Visit>
void forEachDrawnPolygon(const BaseSelect* selection, LONG count, Visit&& visit) {
  if (!selection) {
    for (LONG i = 0; i < count; ++i) visit(i);
    return;
  }
  LONG first = 0, last = 0;
  for (LONG seg = 0; selection->GetRange(seg, &first, &last); ++seg) {
    first = std::max<LONG>(first, 0);
    last = std::min<LONG>(last, count - 1);
    for (LONG i = first; i <= last; ++i) visit(i);
  }
}

// One source polygon with its UVW entry, as the display reads it.
struct DrawnPolygon {
  int count = 0;  // 3 or 4; 0 when a corner's point index lies outside the point array
  Vector P[4];
  Vector T[4];
};

class DistortionSource {
 public:
  DistortionSource(const PolygonObject* source, const UVWTag* uvw)
      : points_(source->GetPointR()),
        polygons_(source->GetPolygonR()),
        pointCount_(source->GetPointCount()),
        uvw_(uvw) {}

  // Polygon i; its count is 0 when it cannot be read.
  void read(LONG i, DrawnPolygon& out) const {
    LONG corner[4];
    const int count = polygonCorners(polygons_[i], corner);
    for (int k = 0; k < count; ++k)
      if (corner[k] < 0 || corner[k] >= pointCount_) {
        out.count = 0;
        return;
      }
    const UVWStruct e = uvw_[i];
    const Vector uv[4] = {e.a, e.b, e.c, e.d};
    for (int k = 0; k < count; ++k) {
      out.P[k] = points_[corner[k]];
      out.T[k] = uv[k];
    }
    out.count = count;
  }

 private:
  const Vector* points_;
  const CPolygon* polygons_;
  LONG pointCount_;
  UVWReader uvw_;
};

// The polygon's unit normal (zero for a degenerate one).
Vector polygonNormal(const DrawnPolygon& p) {
  const Vector n = p.count == 4 ? Cross(p.P[1] - p.P[3], p.P[2] - p.P[0]) : Cross(p.P[1] - p.P[0], p.P[2] - p.P[0]);
  return n.GetNormalized();
}

// Twice the UV and the 3D area of a polygon, for the area measure, measured in double precision.
void polygonSizes(const DrawnPolygon& p, Real& q, Real& s) {
  const bool quad = p.count == 4;
  LVector T[4], P[4];
  for (int k = 0; k < p.count; ++k) {
    T[k] = LVector(p.T[k]);
    P[k] = LVector(p.P[k]);
  }
  q = calcSize(&T[0], &T[1], &T[2], quad ? &T[3] : nullptr);
  s = calcSize(&P[0], &P[1], &P[2], quad ? &P[3] : nullptr);
}

// The area measure's working arrays and means, filled by the pre-pass.
struct AreaPass {
  Real* uvSize = nullptr;
  Real* spaceSize = nullptr;
  Real meanUV = 0, meanSpace = 0;
  ~AreaPass() {
    DeleteMem(uvSize);
    DeleteMem(spaceSize);
  }
  // False when an array cannot be allocated.
  bool run(const DistortionSource& source, const BaseSelect* selection, LONG count) {
    uvSize = NewMemClear<Real>(size_t(count));
    spaceSize = NewMemClear<Real>(size_t(count));
    if (!uvSize || !spaceSize) return false;
    // Summed wide, so that a million small areas keep their precision at either level.
    LReal sumUV = 0, sumSpace = 0;
    DrawnPolygon p;
    forEachDrawnPolygon(selection, count, [&](LONG i) {
      source.read(i, p);
      if (!p.count) return;
      polygonSizes(p, uvSize[i], spaceSize[i]);
      sumUV += uvSize[i];
      sumSpace += spaceSize[i];
    });
    meanUV = Real(sumUV / LReal(count));
    meanSpace = Real(sumSpace / LReal(count));
    return true;
  }
};

// The drawing's points go through the view's drawing matrix at level 12; at level 11.5 the
// display hands the view world points.
class DisplayFrame {
 public:
  explicit DisplayFrame(const Matrix& mg) : mg_(mg) {}
  Vector operator()(const Vector& p) const {
#ifdef API_R12
    return p;
#else
    return mg_ * p;
#endif
  }

 private:
  Matrix mg_;
};

void drawBounds(BaseDraw* bd, const BaseContainer* bc, const Matrix& uvwFrame) {
  const LONG mode = bc->GetLong(UVWOBJ_BOUNDS_MODE, 0);
  if (mode == 0) return;
  bd->SetPen(bc->GetVector(UVWOBJ_BOUNDS_COLOR), 0);
  const Vector half = bc->GetVector(UVWOBJ_BOUNDS_SIZE) * Real(0.5);
  const Vector offset = bc->GetVector(UVWOBJ_BOUNDS_OFFSET);
  Vector centre = offset + Vector(Real(0.5));
  const LocalDraw bounds{LMatrix(uvwFrame), 0, bd};
  setDrawingMatrix(bd, nullptr, uvwFrame);
  if (mode == 1) {
    centre.z = offset.z;
    bounds.frame(LVector(centre), LVector(half));
  } else {
    bounds.cube(LVector(centre), LVector(half));
  }
}

}  // namespace

Real calcSize(const LVector* a, const LVector* b, const LVector* c, const LVector* d) {
  LReal t = Cross(*a - *b, *a - *c).GetLength();
  if (d) {
    LReal t2 = Cross(*a - *c, *a - *d).GetLength();
    if (!(t2 > 0)) t2 = kSmallestSize;
    t += t2;
  }
  return t > 0 ? Real(t) : kSmallestSize;
}

Real areaDistortion(Real q, Real s, Real meanQ, Real meanS) {
  const Real r = q / (meanQ * s) * meanS;
  if (std::isnan(r)) return 1;
  return r > 1 ? 1 - 1 / r : r - 1;
}

Real lengthDistortion(const Vector* P, const Vector* T, int count, Bool edges, const Vector& scale) {
  Real uvLength[4], spaceLength[4];
  Vector uvCentre, spaceCentre;
  if (!edges) {
    for (int k = 0; k < count; ++k) {
      uvCentre += T[k];
      spaceCentre += P[k];
    }
    uvCentre = uvCentre / Real(count);
    spaceCentre = spaceCentre / Real(count);
  }
  Real uvSum = 0, spaceSum = 0;
  for (int k = 0; k < count; ++k) {
    if (edges) {
      const int j = prevCorner(k, count);
      uvLength[k] = (Mul(T[k], scale) - Mul(T[j], scale)).GetLength();
      spaceLength[k] = (P[k] - P[j]).GetLength();
    } else {
      uvLength[k] = (T[k] - uvCentre).GetLength();
      spaceLength[k] = (P[k] - spaceCentre).GetLength();
    }
    uvSum += uvLength[k];
    spaceSum += spaceLength[k];
  }
  Real g = 0;
  for (int k = 0; k < count; ++k) g += lengthRatioValue(uvLength[k] / (uvSum * spaceLength[k]) * spaceSum);
  return g / Real(count);
}

Real angleDistortion(const Vector* P, const Vector* T, int count) {
  Real sum = 0;
  for (int k = 0; k < count; ++k) {
    const int prev = prevCorner(k, count), next = nextCorner(k, count);
    const Real uv = angleBetween(T[next] - T[k], T[prev] - T[k]);
    const Real space = angleBetween(P[prev] - P[k], P[next] - P[k]);
    const Real difference = std::fabs(uv - space);
    // A corner whose angle is not a number differs as much as two angles can.
    sum += std::isnan(difference) ? kPi : difference;
  }
  return sum / (Real(count) * kPi / 2);
}

Vector distortionColor(const Vector& base, Real g, Real contrast) {
  g *= 1 + contrast;
  if (std::isnan(g)) g = 0;
  g = std::clamp(g, -MAXREALr, MAXREALr);
  return Vector(base.x * (g + 1), base.y * (g + 1), base.z * (g + 1));
}

Bool UVWObjTag::Draw(TagNode* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh) {
  (void)op, (void)bh;
  BaseDocument* doc = tag->GetDocument();
  BaseContainer* bc = tag->GetDataInstance();
  if (!doc || !bd || !initLinks(doc, bc)) return true;
  drawBounds(bd, bc, uvwObject->GetMg());

  const LONG mode = bc->GetLong(UVWOBJ_DISTORTION_MODE, 0);
  if (mode == 0) return true;
  const BaseSelect* selection = nullptr;
  if (bc->GetBool(UVWOBJ_DISTORTION_SELECTED, false)) {
    selection = sourceObject->GetPolygonS();
    if (selection && selection->GetCount() == 0) return true;
  }

  Matrix frame = sourceObject->GetMg();
  const Vector rad = sourceObject->GetRad();
  const Real liftValue = bc->GetReal(UVWOBJ_DISTORTION_LIFT, 0);
  const LONG place = bc->GetLong(UVWOBJ_DISTORTION_PLACE, 0);
  Real lift = 0;
  if (place >= 1 && place <= 6) {
    frame = frame * MatrixMove(Real(2.2) * rad[(place - 1) / 2] * orient[place - 1].v1);
  } else {
    // Placement 0, and any value outside 1 to 6, draws on the object.
    lift = liftValue * (rad.GetLength() * Real(0.02));
  }
  const Real outlineSide = liftValue < 0 ? Real(-1) : Real(1);
  const Bool outline = bc->GetBool(UVWOBJ_DISTORTION_OUTLINE, false);
  const Real contrast = bc->GetReal(UVWOBJ_DISTORTION_CONTRAST, 0);
  const Vector scale = uvwObject->GetScale();
  const LONG count = sourceObject->GetPolygonCount();
  const DistortionSource source(sourceObject, uvwObjectTag);

  AreaPass area;
  if (mode == 1 && !area.run(source, selection, count)) return true;

  bd->SetTransparency(std::clamp<LONG>(truncToLong(Real(255) * bc->GetReal(UVWOBJ_DISTORTION_TRANSPARENCY, 0)), 0, 255));
  setDrawingMatrix(bd, sourceObject, frame);
  const DisplayFrame toView(frame);
  const Vector base = bc->GetVector(UVWOBJ_DISTORTION_COLOR);
  if (outline) bd->SetPen(bc->GetVector(UVWOBJ_DISTORTION_OUTLINE_COLOR), 0);

  Vector corners[4], colors[4];
  DrawnPolygon p;
  forEachDrawnPolygon(selection, count, [&](LONG i) {
    source.read(i, p);
    if (!p.count) return;
    Real g = 0;
    switch (mode) {
      case 1: g = areaDistortion(area.uvSize[i], area.spaceSize[i], area.meanUV, area.meanSpace); break;
      case 2: g = lengthDistortion(p.P, p.T, p.count, true, scale); break;
      case 3: g = lengthDistortion(p.P, p.T, p.count, false, scale); break;
      case 4: g = angleDistortion(p.P, p.T, p.count); break;
      default: break;
    }
    const Vector color = distortionColor(base, g, contrast);
    const Vector normal = polygonNormal(p);
    const Vector fillOffset = normal * lift;
    for (int k = 0; k < p.count; ++k) {
      corners[k] = toView(p.P[k] + fillOffset);
      colors[k] = color;
    }
    bd->DrawPolygon(corners, colors, p.count == 4);
    if (!outline) return;
    // The outline lies a third of a unit off the fill, on the side of the lift's sign.
    const Vector outlineOffset = fillOffset + normal * (outlineSide / 3);
    for (int k = 0; k < p.count; ++k)
      bd->DrawLine(toView(p.P[k] + outlineOffset), toView(p.P[prevCorner(k, p.count)] + outlineOffset), 0);
  });
  return true;
}
