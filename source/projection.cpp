// The UV map tool's projection engine: flat, cubic, spherical and cylindrical rules, the
// orientation and region steps, and the run over the target's polygons.
#include "projection.h"

#include <algorithm>
#include <cmath>

#include "uvw.h"

namespace projection {

namespace {

const Real kPi = Real(3.14159265358979323846);
const Real kInvTwoPi = Real(0.15915494309189535);

// The angle between v and the +x' axis as a fraction of a half turn: 0 along +x', 1 along -x'
// (and 0 for the zero vector); acos never sees a value outside its range. In v's own precision:
// the level's for a corner, LReal for a face normal.
template <class T>
T axisAngle(const Vec3<T>& v) {
  const T len = v.GetLength();
  if (len == 0) return 0;
  const T c = v.x / len;
  if (c >= 1) return 0;
  if (c <= -1) return 1;
  return std::acos(c) / T(kPi);
}

}  // namespace

Vector frameExtents(const Vector& rad, LONG axis) {
  switch (choice(axis, 6) / 2) {
    case 1: return Vector(rad.y, rad.x, rad.z);
    case 2: return Vector(rad.z, rad.y, rad.x);
    default: return rad;
  }
}

Real capRadius(const Vector& cylRad, LONG axis) {
  switch (choice(axis, 6) / 2) {
    case 1: return cylRad.y;
    case 2: return cylRad.z;
    default: return cylRad.x;
  }
}

// ---- Region and orientation ---------------------------------------------------------------

Region regionRect(const RegionSettings& s) {
  Region r;
  switch (choice(s.region, 3)) {
    case 1: {
      const LONG cols = std::max<LONG>(1, s.tilesU), rows = std::max<LONG>(1, s.tilesV);
      const LLONG t = std::min<LLONG>(std::max<LLONG>(s.tile, 1), LLONG(cols) * rows) - 1;
      r.width = Real(1.0) / Real(cols);
      r.height = Real(1.0) / Real(rows);
      r.left = r.width * Real(t % cols);
      r.top = r.height * Real(t / cols);
      r.mapped = true;
      break;
    }
    case 2:
      r.left = s.left;
      r.top = s.top;
      r.width = s.width;
      r.height = s.height;
      r.mapped = true;
      break;
    default: break;
  }
  const Real b = s.border;
  if (b != 0) {
    if (!r.mapped) r = Region{true, 0, 0, 1, 1};
    r.left = r.left + r.width * b * Real(0.5);
    r.top = r.top + r.height * b * Real(0.5);
    r.width = r.width * (1 - b);
    r.height = r.height * (1 - b);
  }
  return r;
}

Placement::Placement(LONG orientation, const Region& region) {
  // Each orientation swaps u and v or not, then mirrors either result.
  struct Turn {
    Bool swap, flipU, flipV;
  };
  static const Turn kTurns[8] = {
      {false, false, false},  // (u, v)
      {true, false, true},    // (v, 1 - u)
      {true, true, false},    // (1 - v, u)
      {false, true, true},    // (1 - u, 1 - v)
      {false, true, false},   // (1 - u, v)
      {false, false, true},   // (u, 1 - v)
      {true, false, false},   // (v, u)
      {true, true, true},     // (1 - v, 1 - u)
  };
  const Turn& t = kTurns[choice(orientation, 8)];
  const Region r = region.mapped ? region : Region{false, 0, 0, 1, 1};
  swap_ = t.swap;
  // W (1 - s) + L as -W s + (L + W); without a region this is exactly 1 - s.
  su_ = t.flipU ? -r.width : r.width;
  ou_ = t.flipU ? r.left + r.width : r.left;
  sv_ = t.flipV ? -r.height : r.height;
  ov_ = t.flipV ? r.top + r.height : r.top;
}

UVForm Placement::after(const UVForm& f) const {
  // Each pair (u, v) of the form, turned and mapped; the offset also moves.
  auto turn = [&](UV c, Real ou, Real ov) {
    const Real s = swap_ ? c.v : c.u, t = swap_ ? c.u : c.v;
    return UV{su_ * s + ou, sv_ * t + ov};
  };
  return UVForm{turn(f.x, 0, 0), turn(f.y, 0, 0), turn(f.z, 0, 0), turn(f.o, ou_, ov_)};
}

UVForm UVForm::through(const Matrix& m) const {
  // The form's u and v rows applied to the matrix's axes and offset.
  auto row = [&](const Vector& a) { return UV{x.u * a.x + y.u * a.y + z.u * a.z, x.v * a.x + y.v * a.y + z.v * a.z}; };
  const UV off = row(m.off);
  return UVForm{row(m.v1), row(m.v2), row(m.v3), UV{o.u + off.u, o.v + off.v}};
}

// ---- Flat -----------------------------------------------------------------------------------

namespace {

// u = u0 + x' ux + y' uy + z' uz, v likewise.
UVForm makeForm(Real u0, Real ux, Real uy, Real uz, Real v0, Real vx, Real vy, Real vz) {
  return UVForm{UV{ux, vx}, UV{uy, vy}, UV{uz, vz}, UV{u0, v0}};
}

}  // namespace

FlatRule::FlatRule(LONG layout, const Vector& e) {
  const Real z5 = quotient(Real(0.5), e.z), y5 = quotient(Real(0.5), e.y);
  const Real z25 = quotient(Real(0.25), e.z), y25 = quotient(Real(0.25), e.y);
  const Real h = Real(0.5), q = Real(0.25), tq = Real(0.75);
  switch (layout) {
    case 1:
      forms_[0] = makeForm(h, 0, 0, z5, q, 0, -y25, 0);
      forms_[1] = makeForm(h, 0, 0, -z5, tq, 0, -y25, 0);
      break;
    case 2:
      forms_[0] = makeForm(q, 0, 0, z25, h, 0, -y5, 0);
      forms_[1] = makeForm(tq, 0, 0, -z25, h, 0, -y5, 0);
      break;
    default: forms_[0] = forms_[1] = makeForm(h, 0, 0, z5, h, 0, -y5, 0); break;
  }
  needsNormal_ = layout == 1 || layout == 2;
}

// ---- Cubic ----------------------------------------------------------------------------------

Real cubicWeight(Real p) {
  if (p == -1) return Real(1e-10);
  if (p == 1) return Real(1e10);
  if (p > 0) return 1 / (1 - p);
  return 1 + p;
}

CubicLayout cubicLayout(LONG layout, const Vector& e) {
  const Real ex = e.x, ey = e.y, ez = e.z;
  switch (layout) {
    case 1:
      return CubicLayout{Real(0.25) * quotient(ez, ex + ez), Real(0.5) * quotient(ex, 2 * ex + ey),
                         quotient(Real(0.25), ex + ez), quotient(Real(0.5), 2 * ex + ey)};
    case 2:
      return CubicLayout{Real(0.5) * quotient(ex, 2 * ex + ez), Real(0.25) * quotient(ex, ex + ey),
                         quotient(Real(0.5), 2 * ex + ez), quotient(Real(0.25), ex + ey)};
    default:
      return CubicLayout{Real(0.5) * quotient(ez, ex + ez), Real(0.5) * quotient(ex, ex + ey),
                         quotient(Real(0.5), ex + ez), quotient(Real(0.5), ex + ey)};
  }
}

CubicRule::CubicRule(LONG layout, const Vector& e, Real p1, Real p2, Real p3)
    : wx_(cubicWeight(p1)), wy_(cubicWeight(p2)), wz_(cubicWeight(p3)) {
  const CubicLayout c = cubicLayout(layout, e);
  const Real A = c.a, B = c.b;
  // A coordinate whose extent is 0 adds nothing.
  const Real kz = e.z == 0 ? 0 : c.su, kxu = e.x == 0 ? 0 : c.su;
  const Real kxv = e.x == 0 ? 0 : c.sv, ky = e.y == 0 ? 0 : c.sv;
  const Real h = Real(0.5), q = Real(0.25), tq = Real(0.75);
  // In face order +x', -x', +y', -y', +z', -z': u0, ux, uy, uz, v0, vx, vy, vz.
  switch (layout) {
    case 1:
      forms_[0] = makeForm(h + A, 0, 0, kz, h, 0, -ky, 0);
      forms_[1] = makeForm(A, 0, 0, -kz, h, 0, -ky, 0);
      forms_[2] = makeForm(h + A, 0, 0, kz, B, kxv, 0, 0);
      forms_[3] = makeForm(h + A, 0, 0, kz, 1 - B, -kxv, 0, 0);
      forms_[4] = makeForm(tq + A, -kxu, 0, 0, h, 0, -ky, 0);
      forms_[5] = makeForm(q + A, kxu, 0, 0, h, 0, -ky, 0);
      break;
    case 2:
      forms_[0] = makeForm(h, 0, 0, kz, q + B, 0, -ky, 0);
      forms_[1] = makeForm(h, 0, 0, kz, tq + B, 0, ky, 0);
      forms_[2] = makeForm(h, 0, 0, kz, B, kxv, 0, 0);
      forms_[3] = makeForm(h, 0, 0, kz, h + B, -kxv, 0, 0);
      forms_[4] = makeForm(1 - A, -kxu, 0, 0, q + B, 0, -ky, 0);
      forms_[5] = makeForm(A, kxu, 0, 0, q + B, 0, -ky, 0);
      break;
    default:
      forms_[0] = makeForm(A, 0, 0, kz, h + B, 0, -ky, 0);
      forms_[1] = makeForm(A, 0, 0, -kz, h + B, 0, ky, 0);
      forms_[2] = makeForm(A, 0, 0, kz, B, kxv, 0, 0);
      forms_[3] = makeForm(A, 0, 0, -kz, B, -kxv, 0, 0);
      forms_[4] = makeForm(h + A, -kxu, 0, 0, h + B, 0, -ky, 0);
      forms_[5] = makeForm(h + A, kxu, 0, 0, h + B, 0, ky, 0);
      break;
  }
}

// ---- Spherical and cylindrical ----------------------------------------------------------------

Real sideCoordinate(Real y, Real z, Real offset) {
  Real u;
  if (z > 0) u = std::atan(y / z) * kInvTwoPi - Real(0.25);
  else if (z < 0) u = std::atan(y / z) * kInvTwoPi + Real(0.25);
  else u = y < 0 ? Real(0.5) : Real(0);
  if (offset != 0) {
    u += offset;
    if (u > Real(0.5)) u -= 1;
    else if (u <= Real(-0.5)) u += 1;
  }
  return u;
}

void seamRepair(Real* u, LONG n, Real sum, const Bool* pole) {
  for (LONG k = 0; k < n; ++k) {
    const LONG j = k == 0 ? n - 1 : k - 1;
    if (pole && (pole[k] || pole[j])) continue;
    if ((u[k] < 0) != (u[j] < 0) && std::fabs(u[k]) + std::fabs(u[j]) < Real(0.5)) {
      // Every corner goes to the side where most of the polygon's u lies.
      if (sum < 0) {
        for (LONG m = 0; m < n; ++m)
          if (u[m] >= 0) u[m] += 1;
      } else {
        for (LONG m = 0; m < n; ++m)
          if (u[m] < 0) u[m] -= 1;
      }
      break;
    }
  }
  for (LONG m = 0; m < n; ++m)
    if (u[m] < 0) u[m] += 1;
}

void SphereRule::map(LONG n, const Vector* p, const LVector& normal, UV* uv) const {
  (void)normal;
  Real u[4] = {}, v[4] = {};
  Bool pole[4] = {};
  Real sum = 0;
  for (LONG k = 0; k < n; ++k) {
    u[k] = sideCoordinate(p[k].y, p[k].z, offset_);
    v[k] = axisAngle(p[k]);
    pole[k] = v[k] == 0 || v[k] == 1;
    if (!pole[k]) sum += u[k];
  }
  seamRepair(u, n, sum, pole);
  if (layout_ != 0) {
    // Neighbours are cyclic; an earlier pole already carries its new u.
    for (LONG k = 0; k < n; ++k) {
      if (!pole[k]) continue;
      const Real prev = u[k == 0 ? n - 1 : k - 1];
      u[k] = layout_ == 1 ? (prev + u[k == n - 1 ? 0 : k + 1]) * Real(0.5) : prev;
    }
  }
  for (LONG k = 0; k < n; ++k) uv[k] = UV{u[k], v[k]};
}

CylinderRule::CylinderRule(LONG layout, Real ex, Real rc, Real p1, Real p2, Real p3)
    : layout_(layout), offset_(p1) {
  top_ = Real(0.25) * (1 + p2);
  if (top_ >= Real(0.5)) top_ = Real(0.499999);
  bottom_ = Real(0.75) - Real(0.25) * p3;
  if (bottom_ <= Real(0.5)) bottom_ = Real(0.500001);
  kv_ = quotient(Real(0.5), ex);
  kc_ = quotient(Real(0.25), rc);
  if (layout == 2) {
    topCentre_ = UV{Real(0.75), Real(0.25)};
    bottomCentre_ = UV{Real(0.75), Real(0.75)};
  } else {
    topCentre_ = UV{Real(0.25), Real(0.75)};
    bottomCentre_ = UV{Real(0.75), Real(0.75)};
  }
}

CylinderRule::Part CylinderRule::part(const LVector& normal) const {
  if (layout_ == 0) return SIDE;
  const LReal a = axisAngle(normal);
  if (a <= top_) return TOP;
  if (a >= bottom_) return BOTTOM;
  return SIDE;
}

void CylinderRule::map(LONG n, const Vector* p, const LVector& normal, UV* uv) const {
  switch (part(normal)) {
    case TOP:
      for (LONG k = 0; k < n; ++k) uv[k] = UV{topCentre_.u + p[k].z * kc_, topCentre_.v - p[k].y * kc_};
      return;
    case BOTTOM:
      // Mirrored left to right against the top cap.
      for (LONG k = 0; k < n; ++k) uv[k] = UV{bottomCentre_.u - p[k].z * kc_, bottomCentre_.v - p[k].y * kc_};
      return;
    case SIDE: break;
  }
  Real u[4];
  Real sum = 0;
  for (LONG k = 0; k < n; ++k) {
    u[k] = sideCoordinate(p[k].y, p[k].z, offset_);
    sum += u[k];
  }
  seamRepair(u, n, sum, nullptr);
  for (LONG k = 0; k < n; ++k) {
    Real v = Real(0.5) - p[k].x * kv_;
    if (layout_ == 1) v *= Real(0.5);
    uv[k] = UV{layout_ == 2 ? u[k] * Real(0.5) : u[k], v};
  }
}

// ---- The run --------------------------------------------------------------------------------

namespace {

// Everything of a run that does not depend on the polygon.
struct Frame {
  Matrix points;       // target coordinates to the frame
  NormalTurn normals;  // target directions to the frame
};

inline Vector flat(UV uv) { return Vector(uv.u, uv.v, 0); }

// The flat and cubic rules, placed and composed with the frame once per run, so that each corner
// costs one form straight from the target's point.
template <class Rule, class Sink>
struct AffineRun {
  AffineRun(const Rule& r, const Frame& f, const Placement& place, const Sink& s) : rule(r), frame(f), sink(s) {
    for (LONG k = 0; k < Rule::kForms; ++k) forms[k] = place.after(rule.form(k).through(f.points));
  }
  void range(const Mesh& mesh, LONG first, LONG last) const {
    const Vector* pts = mesh.points;
    const CPolygon* polys = mesh.polygons;
    if (!rule.needsNormal()) {
      putRun(pts, polys, first, last, forms[0]);
      return;
    }
    // The forms of a block of polygons first, then their corners: so the corners do not wait
    // for the arithmetic of their polygon's choice, and neighbours of one form share its load.
    unsigned char form[kBlock];
    for (LONG begin = first;; begin += kBlock) {
      const LONG end = last - begin < kBlock ? last : begin + kBlock - 1;
      for (LONG i = begin; i <= end; ++i)
        form[i - begin] = (unsigned char)(rule.formFor(frame.normals, faceNormal(pts, polys[i])));
      for (LONG i = begin; i <= end;) {
        const unsigned char k = form[i - begin];
        LONG j = i;
        while (j < end && form[j + 1 - begin] == k) ++j;
        putRun(pts, polys, i, j, forms[k]);
        i = j + 1;
      }
      if (end == last) return;
    }
  }
  // Polygons first to last by one form. A copy: the output's stores can't alias it, so it stays
  // in registers.
  void putRun(const Vector* pts, const CPolygon* polys, LONG first, LONG last, const UVForm f) const {
    for (LONG i = first; i <= last; ++i) {
      const CPolygon& poly = polys[i];
      // A triangle's d is its c, so its fourth slot repeats its third corner.
      const Vector c[4] = {flat(f.at(pts[poly.a])), flat(f.at(pts[poly.b])), flat(f.at(pts[poly.c])),
                           flat(f.at(pts[poly.d]))};
      sink.put(i, poly.c == poly.d ? 3 : 4, c);
    }
  }
  static constexpr LONG kBlock = 256;
  const Rule& rule;
  const Frame& frame;
  const Sink& sink;
  UVForm forms[Rule::kForms];
};

// The spherical and cylindrical rules: corners into the frame, the rule, then the placement.
template <class Rule, class Sink>
struct CurvedRun {
  void range(const Mesh& mesh, LONG first, LONG last) const {
    const Vector* pts = mesh.points;
    const CPolygon* polys = mesh.polygons;
    const Bool normals = rule.needsNormal();
    for (LONG i = first; i <= last; ++i) {
      const CPolygon& poly = polys[i];
      const LONG n = poly.c == poly.d ? 3 : 4;
      const Matrix& m = frame.points;
      const Vector p[4] = {m * pts[poly.a], m * pts[poly.b], m * pts[poly.c], m * pts[poly.d]};
      UV uv[4];
      rule.map(n, p, normals ? frame.normals(faceNormal(pts, poly)) : LVector(), uv);
      uv[3] = n == 4 ? uv[3] : uv[2];
      const Vector c[4] = {flat(place.apply(uv[0].u, uv[0].v)), flat(place.apply(uv[1].u, uv[1].v)),
                           flat(place.apply(uv[2].u, uv[2].v)), flat(place.apply(uv[3].u, uv[3].v))};
      sink.put(i, n, c);
    }
  }
  const Rule& rule;
  const Frame& frame;
  const Placement& place;
  const Sink& sink;
};

// Every polygon of the set below limit: the selected ones in ascending segments, or all when
// there is no selection or nothing is selected.
template <class Run>
void overPolygons(const Run& run, const Mesh& mesh, LONG limit) {
  const BaseSelect* sel = mesh.selection;
  if (sel && sel->GetCount() != 0) {
    LONG a, b;
    for (LONG seg = 0; sel->GetRange(seg, &a, &b); ++seg) run.range(mesh, std::max<LONG>(a, 0), std::min(b, limit - 1));
  } else {
    run.range(mesh, 0, limit - 1);
  }
}

struct TagSink {
  UVWWriter out;
  void put(LONG i, LONG n, const Vector* c) const {
    (void)n;
    out.set(i, UVWStruct(c[0], c[1], c[2], c[3]));
  }
};

struct PointSink {
  const CPolygon* polygons;
  Vector* points;
  ULONG pointCount;
  void put(LONG i, LONG n, const Vector* c) const {
    const CPolygon& q = polygons[i];
    const LONG index[4] = {q.a, q.b, q.c, q.d};
    for (LONG k = 0; k < n; ++k)
      if (ULONG(index[k]) < pointCount) points[index[k]] = c[k];
  }
};

template <class Sink>
void run(const Settings& s, const Mesh& mesh, LONG limit, const Sink& sink) {
  const LONG axis = choice(s.axis, 6);
  const LONG layout = choice(s.layout, 3);
  Frame f;
  f.points = !orient[axis] * !s.coord * !MatrixMove(mesh.mp);
  f.normals = NormalTurn(!orient[axis] * !HPBToMatrix(s.rotation, ROTATIONORDER_HPB));
  const Vector ext = frameExtents(s.rad, axis);
  const Placement place(s.orientation, regionRect(s.region));
  switch (choice(s.type, 4)) {
    case PROJECTION_CUBIC: {
      const CubicRule rule(layout, ext, s.param1, s.param2, s.param3);
      overPolygons(AffineRun<CubicRule, Sink>(rule, f, place, sink), mesh, limit);
      break;
    }
    case PROJECTION_SPHERICAL: {
      const SphereRule rule(layout, s.param1);
      overPolygons(CurvedRun<SphereRule, Sink>{rule, f, place, sink}, mesh, limit);
      break;
    }
    case PROJECTION_CYLINDRICAL: {
      const CylinderRule rule(layout, ext.x, capRadius(s.cylRad, axis), s.param1, s.param2, s.param3);
      overPolygons(CurvedRun<CylinderRule, Sink>{rule, f, place, sink}, mesh, limit);
      break;
    }
    default: {
      const FlatRule rule(layout, ext);
      overPolygons(AffineRun<FlatRule, Sink>(rule, f, place, sink), mesh, limit);
      break;
    }
  }
}

}  // namespace

void projectToTag(const Settings& s, const Mesh& mesh, UVWTag* tag) {
  if (!tag || !mesh.polygons || !mesh.points) return;
  run(s, mesh, std::min(mesh.polygonCount, tag->GetDataCount()), TagSink{UVWWriter(tag)});
}

void projectToPoints(const Settings& s, const Mesh& mesh, const CPolygon* uvwPolygons, LONG uvwPolygonCount,
                     Vector* uvwPoints, LONG uvwPointCount) {
  if (!uvwPolygons || !uvwPoints || !mesh.polygons || !mesh.points) return;
  run(s, mesh, std::min(mesh.polygonCount, uvwPolygonCount),
      PointSink{uvwPolygons, uvwPoints, ULONG(std::max<LONG>(uvwPointCount, 0))});
}

}  // namespace projection

// ---- The tool's engine ------------------------------------------------------------------------

namespace {

projection::Settings settingsOf(const BaseContainer& bc) {
  projection::Settings s;
  s.axis = bc.GetLong(UVMAPTOOL_AXIS);
  s.type = bc.GetLong(UVMAPTOOL_PROJECTION);
  s.layout = bc.GetLong(UVMAPTOOL_LAYOUT);
  s.region.region = bc.GetLong(UVMAPTOOL_REGION);
  s.orientation = bc.GetLong(UVMAPTOOL_ORIENTATION);
  s.param1 = bc.GetReal(UVMAPTOOL_PARAM1);
  s.param2 = bc.GetReal(UVMAPTOOL_PARAM2);
  s.param3 = bc.GetReal(UVMAPTOOL_PARAM3);
  s.region.tilesU = bc.GetLong(UVMAPTOOL_TILES_U, 1);
  s.region.tilesV = bc.GetLong(UVMAPTOOL_TILES_V, 1);
  s.region.tile = bc.GetLong(UVMAPTOOL_TILE, 1);
  s.region.left = bc.GetReal(UVMAPTOOL_RECT_U);
  s.region.top = bc.GetReal(UVMAPTOOL_RECT_V);
  s.region.width = bc.GetReal(UVMAPTOOL_RECT_WIDTH);
  s.region.height = bc.GetReal(UVMAPTOOL_RECT_HEIGHT);
  s.region.border = bc.GetReal(UVMAPTOOL_BORDER);
  s.rotation = bc.GetVector(UVMAPTOOL_ROTATION, zero);
  return s;
}

}  // namespace

void UVMapTool::updateUVW(Bool onlyIfRealtime) {
  if (!target || !data) return;
  if (onlyIfRealtime && !data->GetBool(UVMAPTOOL_REALTIME, false)) return;

  // A UVW object that no longer holds a polygon for every target polygon gets nothing.
  PolygonObject* uvwObject = nullptr;
  if (!uvwTag) {
    uvwObject = static_cast<PolygonObject*>(data->GetLink(UVMAPTOOL_UVWOBJECT, GetActiveDocument(), Opolygon));
    if (!uvwObject || uvwObject == target || uvwObject->GetPolygonCount() < target->GetPolygonCount()) return;
  }

  projection::Settings s = settingsOf(*data);
  s.coord = coord;
  s.rad = rad;
  s.cylRad = cylRad;
  projection::Mesh mesh;
  mesh.polygonCount = target->GetPolygonCount();
  mesh.polygons = target->GetPolygonR();
  mesh.points = target->GetPointR();
  mesh.mp = target->GetMp();
  if (data->GetBool(UVMAPTOOL_SELECTED)) mesh.selection = target->GetPolygonS();

  if (uvwTag) {
    projection::projectToTag(s, mesh, uvwTag);
    target->Message(MSG_POINTS_CHANGED);
  } else {
    projection::projectToPoints(s, mesh, uvwObject->GetPolygonR(), uvwObject->GetPolygonCount(),
                                uvwObject->GetPointW(), uvwObject->GetPointCount());
    uvwObject->Message(MSG_POINTS_CHANGED);
  }
}
