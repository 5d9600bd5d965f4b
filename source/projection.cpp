// The UV map tool's projection engine: flat, cubic, spherical and cylindrical rules, the
// orientation and region steps, and the run over the target's polygons.
#include "projection.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "uvw.h"

#if defined(TESSARY_VECTOR_MATH)
// The C library's vector math (glibc's libmvec) has variants of atan and acos that take several
// values at once; declared so, the angle loops marked TESSARY_SIMD below call them. Without it
// (other platforms, other compilers) the same loops run one value at a time.
extern "C" {
#pragma omp declare simd notinbranch
double atan(double) noexcept;
#pragma omp declare simd notinbranch
float atanf(float) noexcept;
#pragma omp declare simd notinbranch
double acos(double) noexcept;
#pragma omp declare simd notinbranch
float acosf(float) noexcept;
}
#define TESSARY_SIMD _Pragma("omp simd")
// The angle loops also in a version for processors with AVX2 (twice the values per instruction,
// and libmvec's variants for them), picked once when the library loads.
#define TESSARY_SIMD_CLONES __attribute__((target_clones("avx2", "default")))
// Helpers of those loops that must be inlined for the loops to vectorise.
#define TESSARY_INLINE __attribute__((always_inline)) inline
#else
#define TESSARY_SIMD
#define TESSARY_SIMD_CLONES
#define TESSARY_INLINE inline
#endif

namespace projection {

namespace {

const Real kPi = Real(3.14159265358979323846);
const Real kInvTwoPi = Real(0.15915494309189535);

// The angle between (x, y, z) and the +x' axis as a fraction of a half turn: 0 along +x', 1
// along -x' (and 0 for the zero vector); acos never sees a value outside its range. Written with
// selects only, so that a loop of them vectorises. In the vector's own precision: the level's
// for a corner, LReal for a face normal.
template <class T>
inline T angleOf(T x, T y, T z) {
  const T len = std::sqrt(x * x + y * y + z * z);
  const T c = x / (len != 0 ? len : T(1));
  const T a = std::acos(c > 1 ? T(1) : c < -1 ? T(-1) : c) / T(kPi);
  const T pole = c <= -1 ? T(1) : T(0);
  return (len == 0) | (c >= 1) | (c <= -1) ? pole : a;
}

template <class T>
T axisAngle(const Vec3<T>& v) {
  return angleOf(v.x, v.y, v.z);
}

// The side coordinate of one corner, with selects only (see sideCoordinate): every candidate is
// computed, then one is picked.
inline Real sideOf(Real y, Real z, Real offset) {
  const Real t = std::atan(y / (z != 0 ? z : Real(1))) * kInvTwoPi;
  const Real front = t - Real(0.25), back = t + Real(0.25), edge = y < 0 ? Real(0.5) : Real(0);
  const Real u = z > 0 ? front : z < 0 ? back : edge;
  const Real w = u + offset, down = w - 1, up = w + 1;
  const Real wrapped = w > Real(0.5) ? down : w <= Real(-0.5) ? up : w;
  return offset == 0 ? u : wrapped;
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

void Placement::applyAll(LONG count, Real* u, Real* v) const {
  const Real su = su_, ou = ou_, sv = sv_, ov = ov_;
  if (swap_) {
    TESSARY_SIMD
    for (LONG k = 0; k < count; ++k) {
      const Real s = v[k], t = u[k];
      u[k] = su * s + ou;
      v[k] = sv * t + ov;
    }
  } else {
    TESSARY_SIMD
    for (LONG k = 0; k < count; ++k) {
      u[k] = su * u[k] + ou;
      v[k] = sv * v[k] + ov;
    }
  }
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

namespace {

// A pair of neighbouring corners lying across the seam (not on its far side near +-0.5).
inline Bool seamPair(Real a, Real b) { return ((a < 0) != (b < 0)) & (std::fabs(a) + std::fabs(b) < Real(0.5)); }

// One corner after the seam repair (seam: the polygon has a seam pair) and the final shift: with
// a seam every corner goes to the side where the sum lies, then every negative u moves up by 1.
inline Real repaired(Real u, Bool seam, Real sum) {
  const Real up = u >= 0 ? u + 1 : u, down = u < 0 ? u - 1 : u;
  const Real r = seam ? (sum < 0 ? up : down) : u;
  return r < 0 ? r + 1 : r;
}

// A corner's u without its polygon's poles or triangle slot: 0 where it doesn't count.
inline Real counted(Real u, Bool counts) { return counts ? u : Real(0); }

// The u of a polygon's four slots.
struct Slots {
  Real u0, u1, u2, u3;
};

// The seam repair of one polygon's four slots, given which corners are poles; quad false makes
// slot 3 a triangle's repeat of corner 2. Then pair (0, 3) is the triangle's pair (0, 2) and
// pair (3, 2) is never a seam pair, so the quad's four pairs serve both. Values in and out, and
// always inlined, so that a loop over polygons vectorises.
TESSARY_INLINE Slots repairCorners(Slots s, Bool quad, Bool p0, Bool p1, Bool p2, Bool p3) {
  const Real sum = ((counted(s.u0, !p0) + counted(s.u1, !p1)) + counted(s.u2, !p2)) + counted(s.u3, quad & !p3);
  const Bool seam = (!(p0 | p3) & seamPair(s.u0, s.u3)) | (!(p1 | p0) & seamPair(s.u1, s.u0)) |
                    (!(p2 | p1) & seamPair(s.u2, s.u1)) | (!(p3 | p2) & seamPair(s.u3, s.u2));
  return Slots{repaired(s.u0, seam, sum), repaired(s.u1, seam, sum), repaired(s.u2, seam, sum),
               repaired(s.u3, seam, sum)};
}

// Points from target coordinates into the frame, as rows of coordinates: m p as the matrix
// computes it, several points at a time.
TESSARY_SIMD_CLONES void toFrame(const Vector* p, LONG count, const Matrix& m, Real* x, Real* y, Real* z) {
  const Real ox = m.off.x, oy = m.off.y, oz = m.off.z;
  const Real ax = m.v1.x, ay = m.v1.y, az = m.v1.z, bx = m.v2.x, by = m.v2.y, bz = m.v2.z;
  const Real cx = m.v3.x, cy = m.v3.y, cz = m.v3.z;
  TESSARY_SIMD
  for (LONG i = 0; i < count; ++i) {
    const Real px = p[i].x, py = p[i].y, pz = p[i].z;
    x[i] = ox + ((ax * px + bx * py) + cx * pz);
    y[i] = oy + ((ay * px + by * py) + cy * pz);
    z[i] = oz + ((az * px + bz * py) + cz * pz);
  }
}

// The block's face normals turned into the frame, in place, as NormalTurn turns them.
TESSARY_SIMD_CLONES void blockTurnNormals(CornerBlock& b, LONG count, const LMatrix& m) {
  const LReal ax = m.v1.x, ay = m.v1.y, az = m.v1.z, bx = m.v2.x, by = m.v2.y, bz = m.v2.z;
  const LReal cx = m.v3.x, cy = m.v3.y, cz = m.v3.z;
  TESSARY_SIMD
  for (LONG j = 0; j < count; ++j) {
    const LReal nx = b.nx[j], ny = b.ny[j], nz = b.nz[j];
    b.nx[j] = (ax * nx + bx * ny) + cx * nz;
    b.ny[j] = (ay * nx + by * ny) + cy * nz;
    b.nz[j] = (az * nx + bz * ny) + cz * nz;
  }
}

// Both angles of the sphere for count points: the side coordinate into u, the axis angle into v.
TESSARY_SIMD_CLONES void sphereAngles(const Real* x, const Real* y, const Real* z, LONG count, Real offset, Real* u,
                                      Real* v) {
  TESSARY_SIMD
  for (LONG i = 0; i < count; ++i) {
    u[i] = sideOf(y[i], z[i], offset);
    v[i] = angleOf(x[i], y[i], z[i]);
  }
}

// The sphere's polygons, from their corners' angles: per polygon the poles and the seam repair,
// the pole rule of the layout (0 none, 1 the mean of the neighbours, else the previous
// neighbour), then the placement.
TESSARY_SIMD_CLONES void spherePolygons(CornerBlock& b, LONG count, LONG layout, const Placement& place) {
  TESSARY_SIMD
  for (LONG j = 0; j < count; ++j) {
    const Real v0 = b.v[0][j], v1 = b.v[1][j], v2 = b.v[2][j], v3 = b.v[3][j];
    // A corner with v = 0 or 1 (on the axis, or at the origin) is a pole.
    const Bool p0 = (v0 == 0) | (v0 == 1), p1 = (v1 == 0) | (v1 == 1), p2 = (v2 == 0) | (v2 == 1),
               p3 = (v3 == 0) | (v3 == 1);
    const Slots r = repairCorners(Slots{b.u[0][j], b.u[1][j], b.u[2][j], b.u[3][j]}, b.quad[j] != 0, p0, p1, p2, p3);
    b.u[0][j] = r.u0;
    b.u[1][j] = r.u1;
    b.u[2][j] = r.u2;
    b.u[3][j] = r.u3;
    b.pole[j] = p0 | p1 | p2 | p3 ? Real(1) : Real(0);
  }
  if (layout != 0) {
    // Poles by layout, corner by corner, in the few polygons that have one: an earlier pole
    // already carries its new u.
    for (LONG j = 0; j < count; ++j) {
      if (b.pole[j] == 0) continue;
      const LONG n = b.quad[j] != 0 ? 4 : 3;
      for (LONG k = 0; k < n; ++k) {
        if (b.v[k][j] != 0 && b.v[k][j] != 1) continue;
        const Real prev = b.u[k == 0 ? n - 1 : k - 1][j];
        b.u[k][j] = layout == 1 ? (prev + b.u[k == n - 1 ? 0 : k + 1][j]) * Real(0.5) : prev;
      }
      if (n == 3) b.u[3][j] = b.u[2][j];
    }
  }
  for (LONG k = 0; k < 4; ++k) place.applyAll(count, b.u[k], b.v[k]);
}

// What the cylinder's block loop needs of the rule.
struct CylinderShape {
  Bool caps;
  Real kc, sideUScale, sideVScale;
  LReal top, bottom;
  UV topCentre, bottomCentre;
};

// The cylinder's side values for count points: the side coordinate into u, 0.5 - x' kv into v.
TESSARY_SIMD_CLONES void cylinderAngles(const Real* x, const Real* y, const Real* z, LONG count, Real offset, Real kv,
                                        Real* u, Real* v) {
  TESSARY_SIMD
  for (LONG i = 0; i < count; ++i) {
    u[i] = sideOf(y[i], z[i], offset);
    v[i] = Real(0.5) - x[i] * kv;
  }
}

// The cylinder's polygons, from their corners' side values (and in layouts with caps their
// frame coordinates): the seam repair of every polygon, in layouts with caps the part each
// polygon's normal sends it to and every corner's side or cap values, then the placement.
TESSARY_SIMD_CLONES void cylinderPolygons(CornerBlock& b, LONG count, const CylinderShape& shape,
                                          const Placement& place) {
  TESSARY_SIMD
  for (LONG j = 0; j < count; ++j) {
    const Slots r = repairCorners(Slots{b.u[0][j], b.u[1][j], b.u[2][j], b.u[3][j]}, b.quad[j] != 0, false, false, false,
                                  false);
    b.u[0][j] = r.u0;
    b.u[1][j] = r.u1;
    b.u[2][j] = r.u2;
    b.u[3][j] = r.u3;
  }
  if (shape.caps) {
    // 0 side, 1 top cap, 2 bottom cap.
    Real* part = b.part;
    const LReal top = shape.top, bottom = shape.bottom;
    TESSARY_SIMD
    for (LONG j = 0; j < count; ++j) {
      const LReal a = angleOf(b.nx[j], b.ny[j], b.nz[j]);
      part[j] = a <= top ? Real(1) : a >= bottom ? Real(2) : Real(0);
    }
    const Real kc = shape.kc, sideUScale = shape.sideUScale, sideVScale = shape.sideVScale;
    const UV tc = shape.topCentre, bc = shape.bottomCentre;
    for (LONG k = 0; k < 4; ++k) {
      const Real* y = b.y[k];
      const Real* z = b.z[k];
      Real* u = b.u[k];
      Real* v = b.v[k];
      TESSARY_SIMD
      for (LONG j = 0; j < count; ++j) {
        const Real sideU = u[j] * sideUScale, sideV = v[j] * sideVScale;
        // The bottom cap is mirrored left to right against the top cap.
        const Real topU = tc.u + z[j] * kc, bottomU = bc.u - z[j] * kc, topV = tc.v - y[j] * kc,
                   bottomV = bc.v - y[j] * kc;
        u[j] = part[j] == 1 ? topU : part[j] == 2 ? bottomU : sideU;
        v[j] = part[j] == 1 ? topV : part[j] == 2 ? bottomV : sideV;
      }
    }
  }
  for (LONG k = 0; k < 4; ++k) place.applyAll(count, b.u[k], b.v[k]);
}

}  // namespace

Real sideCoordinate(Real y, Real z, Real offset) { return sideOf(y, z, offset); }

void seamRepair(Real* u, LONG n, const Bool* pole) {
  const Bool quad = n == 4;
  const auto isPole = [&](LONG k) { return pole != nullptr && pole[k]; };
  const Slots r = repairCorners(Slots{u[0], u[1], u[2], quad ? u[3] : u[2]}, quad, isPole(0), isPole(1), isPole(2),
                                isPole(quad ? 3 : 2));
  u[0] = r.u0;
  u[1] = r.u1;
  u[2] = r.u2;
  if (quad) u[3] = r.u3;
}

namespace {

// The angles of the block's corners, row by row.
template <class Rule>
void cornerAngles(const Rule& rule, CornerBlock& b, LONG count) {
  for (LONG k = 0; k < 4; ++k) rule.angles(b.x[k], b.y[k], b.z[k], count, b.u[k], b.v[k]);
}

// One polygon as a block of one, placed nowhere: the rules' single-polygon form.
template <class Rule>
void mapOne(const Rule& rule, LONG n, const Vector* p, const LVector& normal, UV* uv) {
  CornerBlock b{};
  for (LONG k = 0; k < 4; ++k) b.set(0, k, p[k < n ? k : n - 1]);
  b.quad[0] = n == 4 ? Real(1) : Real(0);
  b.setNormal(0, normal);
  cornerAngles(rule, b, 1);
  rule.polygons(b, 1, Placement(0, Region{}));
  for (LONG k = 0; k < n; ++k) uv[k] = UV{b.u[k][0], b.v[k][0]};
}

}  // namespace

void SphereRule::map(LONG n, const Vector* p, const LVector& normal, UV* uv) const { mapOne(*this, n, p, normal, uv); }

void SphereRule::angles(const Real* x, const Real* y, const Real* z, LONG count, Real* u, Real* v) const {
  sphereAngles(x, y, z, count, offset_, u, v);
}

void SphereRule::polygons(CornerBlock& b, LONG count, const Placement& place) const {
  spherePolygons(b, count, layout_, place);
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
  mapOne(*this, n, p, normal, uv);
}

void CylinderRule::angles(const Real* x, const Real* y, const Real* z, LONG count, Real* u, Real* v) const {
  cylinderAngles(x, y, z, count, offset_, kv_, u, v);
}

void CylinderRule::polygons(CornerBlock& b, LONG count, const Placement& place) const {
  // In layouts 1 and 2 the polygons facing along the axis go to the caps; the side's halves.
  const CylinderShape shape{layout_ != 0,
                            kc_,
                            layout_ == 2 ? Real(0.5) : Real(1),
                            layout_ == 1 ? Real(0.5) : Real(1),
                            top_,
                            bottom_,
                            topCentre_,
                            bottomCentre_};
  cylinderPolygons(b, count, shape, place);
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

// The angles of every point of a mesh, worked out once for all the corners that share it: the
// rule's u and v of point i at u[i] and v[i], and its frame coordinates y' and z' at y[i] and
// z[i] where the rule's polygons read them. u null when the run works them out per corner.
struct PointAngles {
  const Real* u = nullptr;
  const Real* v = nullptr;
  const Real* y = nullptr;
  const Real* z = nullptr;
};

// The angles of the mesh's points, in memory, when the polygons to project have at least twice
// as many corners as the mesh has points (so each point's angles serve two corners or more) and
// there is memory for them.
template <class Rule>
PointAngles pointAngles(const Rule& rule, const Mesh& mesh, LONG polygons, const Matrix& m, std::vector<Real>& memory) {
  const LONG n = mesh.pointCount;
  if (n <= 0 || LLONG(polygons) * 2 < LLONG(n)) return PointAngles();
  const Bool frame = rule.needsCorners();
  const size_t rowSize = size_t(n), rows = frame ? 4 : 2;
  try {
    if (memory.size() < rows * rowSize) memory.resize(rows * rowSize);
  } catch (const std::bad_alloc&) {
    return PointAngles();
  }
  Real* u = memory.data();
  Real* v = u + rowSize;
  Real* fy = frame ? v + rowSize : nullptr;
  Real* fz = frame ? fy + rowSize : nullptr;
  const LONG size = 256;
  Real x[size], y[size], z[size];
  for (LONG first = 0; first < n; first += size) {
    const LONG count = std::min<LONG>(size, n - first);
    toFrame(mesh.points + first, count, m, x, y, z);
    rule.angles(x, y, z, count, u + first, v + first);
    if (frame) {
      std::copy(y, y + count, fy + first);
      std::copy(z, z + count, fz + first);
    }
  }
  return PointAngles{u, v, fy, fz};
}

// The spherical and cylindrical rules, a block of polygons at a time: the corners' angles (and
// frame coordinates where the rule reads them) from the points' where the run has them, else from
// the corners' points, the rule's polygon step with the placement, then the output.
template <class Rule, class Sink>
struct CurvedRun {
  void range(const Mesh& mesh, LONG first, LONG last) const {
    const Vector* pts = mesh.points;
    const CPolygon* polys = mesh.polygons;
    const Bool normals = rule.needsNormal();
    const Real* pointU = angles.u;
    const Real* pointV = angles.v;
    const Real* pointY = angles.y;
    const Real* pointZ = angles.z;
    const Bool corners = !pointU;
    const LONG size = CornerBlock::kPolygons;
    CornerBlock& b = block;
    for (LONG begin = first; begin <= last; begin += size) {
      const LONG count = last - begin < size ? last - begin + 1 : size;
      for (LONG j = 0; j < count; ++j) {
        const CPolygon& poly = polys[begin + j];
        const LONG index[4] = {poly.a, poly.b, poly.c, poly.d};
        if (corners)
          for (LONG k = 0; k < 4; ++k) b.points[k][j] = pts[index[k]];
        if (pointU)
          for (LONG k = 0; k < 4; ++k) {
            b.u[k][j] = pointU[index[k]];
            b.v[k][j] = pointV[index[k]];
          }
        if (pointY)
          for (LONG k = 0; k < 4; ++k) {
            b.y[k][j] = pointY[index[k]];
            b.z[k][j] = pointZ[index[k]];
          }
        b.quad[j] = poly.c != poly.d ? Real(1) : Real(0);
        if (normals) b.setNormal(j, faceNormal(pts, poly));
      }
      if (corners)
        for (LONG k = 0; k < 4; ++k) toFrame(b.points[k], count, frame.points, b.x[k], b.y[k], b.z[k]);
      if (normals) blockTurnNormals(b, count, frame.normals.matrix());
      if (!pointU) cornerAngles(rule, b, count);
      rule.polygons(b, count, place);
      for (LONG j = 0; j < count; ++j) {
        // A triangle's fourth slot repeats its third corner.
        const Bool quad = b.quad[j] != 0;
        const LONG d = quad ? 3 : 2;
        const Vector c[4] = {Vector(b.u[0][j], b.v[0][j], 0), Vector(b.u[1][j], b.v[1][j], 0),
                             Vector(b.u[2][j], b.v[2][j], 0), Vector(b.u[d][j], b.v[d][j], 0)};
        sink.put(begin + j, quad ? 4 : 3, c);
      }
      if (count < size) break;  // the last block; begin can't step past last
    }
  }
  const Rule& rule;
  const Frame& frame;
  const Placement& place;
  const Sink& sink;
  CornerBlock& block;  // one per run, so that a selection's many ranges don't each set one up
  PointAngles angles;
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

// The curved rules' run: one block for all its ranges, the points' angles where they pay (in the
// caller's memory when there is one, kept for the next run).
template <class Rule, class Sink>
void curvedRun(const Rule& rule, const Frame& f, const Placement& place, const Sink& sink, const Mesh& mesh,
               LONG limit, std::vector<Real>* memory) {
  CornerBlock block{};
  std::vector<Real> own;
  const BaseSelect* sel = mesh.selection;
  const LONG polygons = sel && sel->GetCount() != 0 ? std::min(sel->GetCount(), limit) : limit;
  const PointAngles angles = pointAngles(rule, mesh, polygons, f.points, memory ? *memory : own);
  overPolygons(CurvedRun<Rule, Sink>{rule, f, place, sink, block, angles}, mesh, limit);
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
void run(const Settings& s, const Mesh& mesh, LONG limit, const Sink& sink, std::vector<Real>* memory) {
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
    case PROJECTION_SPHERICAL:
      curvedRun(SphereRule(layout, s.param1), f, place, sink, mesh, limit, memory);
      break;
    case PROJECTION_CYLINDRICAL:
      curvedRun(CylinderRule(layout, ext.x, capRadius(s.cylRad, axis), s.param1, s.param2, s.param3), f, place, sink,
                mesh, limit, memory);
      break;
    default: {
      const FlatRule rule(layout, ext);
      overPolygons(AffineRun<FlatRule, Sink>(rule, f, place, sink), mesh, limit);
      break;
    }
  }
}

}  // namespace

void projectToTag(const Settings& s, const Mesh& mesh, UVWTag* tag, std::vector<Real>* memory) {
  if (!tag || !mesh.polygons || !mesh.points) return;
  run(s, mesh, std::min(mesh.polygonCount, tag->GetDataCount()), TagSink{UVWWriter(tag)}, memory);
}

void projectToPoints(const Settings& s, const Mesh& mesh, const CPolygon* uvwPolygons, LONG uvwPolygonCount,
                     Vector* uvwPoints, LONG uvwPointCount, std::vector<Real>* memory) {
  if (!uvwPolygons || !uvwPoints || !mesh.polygons || !mesh.points) return;
  run(s, mesh, std::min(mesh.polygonCount, uvwPolygonCount),
      PointSink{uvwPolygons, uvwPoints, ULONG(std::max<LONG>(uvwPointCount, 0))}, memory);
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
  mesh.pointCount = target->GetPointCount();
  mesh.mp = target->GetMp();
  if (data->GetBool(UVMAPTOOL_SELECTED)) mesh.selection = target->GetPolygonS();

  if (uvwTag) {
    projection::projectToTag(s, mesh, uvwTag, &projectionMemory);
    target->Message(MSG_POINTS_CHANGED);
  } else {
    projection::projectToPoints(s, mesh, uvwObject->GetPolygonR(), uvwObject->GetPolygonCount(),
                                uvwObject->GetPointW(), uvwObject->GetPointCount(), &projectionMemory);
    uvwObject->Message(MSG_POINTS_CHANGED);
  }
}
