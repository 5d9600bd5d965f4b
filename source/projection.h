// The UV map tool's projection rules, free of the scene: the tool gathers its settings and the
// target's geometry, these turn polygon corners into UV coordinates.
#pragma once

#include <cmath>
#include <vector>

#include "c4d.h"

namespace projection {

// a / b, and 0 when b is exactly 0.
inline Real quotient(Real a, Real b) { return b == 0 ? Real(0) : a / b; }

// A value outside 0 .. count - 1 acts as 0, so nothing indexes a table out of range.
inline LONG choice(LONG value, LONG count) { return value >= 0 && value < count ? value : 0; }

struct UV {
  Real u, v;
};

// Bounding-box half sizes along x', y', z' of the frame of a projection axis (0 to 5).
Vector frameExtents(const Vector& rad, LONG axis);
// Radius of the bounding cylinder about a projection axis, from the radii about x, y and z.
Real capRadius(const Vector& cylRad, LONG axis);

// ---- Where the result goes in UV space ------------------------------------------------------
struct RegionSettings {
  LONG region = 0;  // 0 whole square, 1 tile, 2 rectangle
  LONG tilesU = 1, tilesV = 1, tile = 1;
  Real left = 0, top = 0, width = 1, height = 1;
  Real border = 0;
};
// mapped false leaves (u, v) as they are.
struct Region {
  Bool mapped = false;
  Real left = 0, top = 0, width = 1, height = 1;
};
// Columns and rows below 1 act as 1, the tile number is clamped to the grid.
Region regionRect(const RegionSettings& s);

// (u, v) as an affine function of a point p: o + x p.x + y p.y + z p.z (u and v side by side, so
// both are computed at once).
struct UVForm {
  UV x, y, z, o;
  UV at(const Vector& p) const {
    return UV{o.u + (x.u * p.x + y.u * p.y + z.u * p.z), o.v + (x.v * p.x + y.v * p.y + z.v * p.z)};
  }
  // The same form of the point m p, as a form of p.
  UVForm through(const Matrix& m) const;
};

// The orientation step (0 to 7; other values leave (u, v)) followed by the region step, one
// affine map per run.
class Placement {
 public:
  Placement(LONG orientation, const Region& region);
  UV apply(Real u, Real v) const {
    const Real s = swap_ ? v : u, t = swap_ ? u : v;
    return UV{su_ * s + ou_, sv_ * t + ov_};
  }
  // apply on count values side by side, in place.
  void applyAll(LONG count, Real* u, Real* v) const;
  // The form placed: apply(f.at(p)) as one form of p.
  UVForm after(const UVForm& f) const;

 private:
  Bool swap_;
  Real su_, ou_, sv_, ov_;
};

// ---- Face normals ----------------------------------------------------------------------------
// A polygon's unit face normal as the host computes it (CalcFaceNormal: its corners subtracted
// and crossed in LReal, normalised, then in the level's reals; the zero vector for no area), so
// that the engine's choices agree with the host's own normals. In LReal for the turn.
inline LVector faceNormal(const Vector* pts, const CPolygon& poly) { return LVector(CalcFaceNormal(pts, poly)); }

// Turns face normals into the projection frame (the rotation's inverse, then the axis's).
class NormalTurn {
 public:
  NormalTurn() = default;
  explicit NormalTurn(const Matrix& m) : m_(m), x_(m_.v1.x, m_.v2.x, m_.v3.x) {}
  LVector operator()(const LVector& n) const { return m_.TransformVector(n); }
  const LMatrix& matrix() const { return m_; }
  // The x' component alone: the first row of the matrix against n.
  LReal x(const LVector& n) const { return Dot(x_, n); }

 private:
  LMatrix m_;
  LVector x_;
};

// ---- Per-polygon rules ----------------------------------------------------------------------
// Each rule is built once per run and reads a polygon's unit face normal where needsNormal()
// says so; the zero vector stands for no area.
//
// The flat and the cubic rule give every polygon one of a few affine forms, chosen by its normal:
// form(formFor(turn, normal)) maps each of its corners (frame coordinates), from the normal
// before its turn into the frame; formFor turns only what the choice reads. The spherical and
// the cylindrical rule's map turns the n (3 or 4) corners p (frame coordinates) of one polygon
// into uv, given its turned normal.

class FlatRule {
 public:
  FlatRule(LONG layout, const Vector& extents);
  Bool needsNormal() const { return needsNormal_; }
  // From the x' component of the turned normal: 0 front (facing along the axis, or no area), 1
  // back.
  LONG choose(LReal nx) const { return nx < 0 ? 1 : 0; }
  LONG formFor(const NormalTurn& turn, const LVector& normal) const { return choose(turn.x(normal)); }
  static constexpr LONG kForms = 2;
  const UVForm& form(LONG side) const { return forms_[side]; }

 private:
  UVForm forms_[kForms];
  Bool needsNormal_;
};

// The weight of a face axis from its parameter (-1 to 1).
Real cubicWeight(Real p);
struct CubicLayout {
  Real a, b, su, sv;
};
CubicLayout cubicLayout(LONG layout, const Vector& extents);

class CubicRule {
 public:
  CubicRule(LONG layout, const Vector& extents, Real p1, Real p2, Real p3);
  Bool needsNormal() const { return true; }
  // The face: 0 +x', 1 -x', 2 +y', 3 -y', 4 +z', 5 -z'. x' wins ties with y' and z', y' wins
  // ties with z'; the zero vector gives +x'.
  LONG choose(const LVector& n) const {
    const LReal gx = std::fabs(n.x) * wx_, gy = std::fabs(n.y) * wy_, gz = std::fabs(n.z) * wz_;
    if (gx >= gy) return gz > gx ? (n.z < 0 ? 5 : 4) : (n.x < 0 ? 1 : 0);
    return gz > gy ? (n.z < 0 ? 5 : 4) : (n.y < 0 ? 3 : 2);
  }
  LONG formFor(const NormalTurn& turn, const LVector& normal) const { return choose(turn(normal)); }
  static constexpr LONG kForms = 6;
  const UVForm& form(LONG face) const { return forms_[face]; }

 private:
  LReal wx_, wy_, wz_;  // the level's weights, compared in LReal with the normal
  UVForm forms_[kForms];
};

// The angle about the x' axis in turns, with the seam offset, from -0.5 to 0.5.
Real sideCoordinate(Real y, Real z, Real offset);
// The engine's seam repair of one polygon's u (n 3 or 4 corners): keeps a polygon lying across
// the seam in one piece (pairs with a pole corner are skipped; pole may be null), then moves
// every negative u up by 1.
void seamRepair(Real* u, LONG n, const Bool* pole);

// The frame coordinates of the corners of up to kPolygons polygons, corner k of polygon j at
// [k][j] (a triangle's fourth slot repeats its third), and what a curved rule makes of them. The
// runs hand the rules a block at a time, so that each step is one loop over every corner or
// polygon of it, which the compiler can turn into instructions on several values at once (with
// the C library's vector atan and acos where the platform has them). Those may differ from one
// value at a time in the last bits; the pole, seam and cap decisions stay exact comparisons.
struct CornerBlock {
  static constexpr LONG kPolygons = 64;
  Real x[4][kPolygons], y[4][kPolygons], z[4][kPolygons];
  Vector points[4][kPolygons];  // the corners' points before the frame, where a run gathers them
  Real quad[kPolygons];  // 1 for a quad, 0 for a triangle (Reals, like the corners, for the loops)
  // The turned face normals, where the rule needs them, one row per component.
  LReal nx[kPolygons], ny[kPolygons], nz[kPolygons];
  // Results: (u, v) of each corner, slots as above.
  Real u[4][kPolygons], v[4][kPolygons];
  // Scratch of the rules.
  Real pole[kPolygons];  // 1 when the polygon has a pole corner
  Real part[kPolygons];
  // Corner k of polygon j from a point in the frame.
  void set(LONG j, LONG k, const Vector& p) {
    x[k][j] = p.x;
    y[k][j] = p.y;
    z[k][j] = p.z;
  }
  void setNormal(LONG j, const LVector& n) {
    nx[j] = n.x;
    ny[j] = n.y;
    nz[j] = n.z;
  }
};

class SphereRule {
 public:
  SphereRule(LONG layout, Real offset) : layout_(layout), offset_(offset) {}
  Bool needsNormal() const { return false; }
  void map(LONG n, const Vector* p, const LVector& normal, UV* uv) const;
  // The rule in two steps. The angles of count points from their frame coordinates (rows x, y,
  // z): u and v. They depend on the point alone, so a run may work them out once per point of
  // the mesh, or else per corner. Then polygons 0 to count - 1 of a block from their corners'
  // angles (and, where needsCorners() says so, frame coordinates y' and z'), placed.
  Bool needsCorners() const { return false; }
  void angles(const Real* x, const Real* y, const Real* z, LONG count, Real* u, Real* v) const;
  void polygons(CornerBlock& b, LONG count, const Placement& place) const;

 private:
  LONG layout_;
  Real offset_;
};

class CylinderRule {
 public:
  enum Part { SIDE, TOP, BOTTOM };
  CylinderRule(LONG layout, Real ex, Real rc, Real p1, Real p2, Real p3);
  Bool needsNormal() const { return layout_ != 0; }
  Part part(const LVector& normal) const;
  void map(LONG n, const Vector* p, const LVector& normal, UV* uv) const;
  // As the sphere's: the angles are the side's u and v; in layouts with caps the polygons also
  // read their corners' frame coordinates y' and z'.
  Bool needsCorners() const { return layout_ != 0; }
  void angles(const Real* x, const Real* y, const Real* z, LONG count, Real* u, Real* v) const;
  void polygons(CornerBlock& b, LONG count, const Placement& place) const;
  Real topThreshold() const { return top_; }
  Real bottomThreshold() const { return bottom_; }

 private:
  LONG layout_;
  Real offset_, top_, bottom_, kv_, kc_;
  UV topCentre_, bottomCentre_;
};

// ---- A whole run ----------------------------------------------------------------------------
// The settings of one run; values outside their sets act as 0 (orientation: unchanged).
struct Settings {
  LONG type = 0, axis = 0, layout = 0, orientation = 0;
  Real param1 = 0, param2 = 0, param3 = 0;
  RegionSettings region;
  Matrix coord;     // projection matrix in the object frame
  Vector rotation;  // heading, pitch, bank: turns the normals
  Vector rad, cylRad;
};

// The target's geometry. selection null: every polygon.
struct Mesh {
  LONG polygonCount = 0;
  const CPolygon* polygons = nullptr;
  const Vector* points = nullptr;
  LONG pointCount = 0;  // 0 for not known: the curved rules then work out every corner by itself
  Vector mp;            // bounding-box centre
  const BaseSelect* selection = nullptr;
};

// Tag mode: entry i of the tag for polygon i, up to the tag's end. memory, where given, is
// working memory the run may grow and leaves for the next run (the curved rules' angles of the
// mesh's points), so that repeated runs don't each fault in fresh pages.
void projectToTag(const Settings& s, const Mesh& mesh, UVWTag* tag, std::vector<Real>* memory = nullptr);
// UVW object mode: corner k of polygon i goes to the point of the UVW object's polygon i, k;
// polygons beyond the UVW object's and point indices beyond its points are skipped.
void projectToPoints(const Settings& s, const Mesh& mesh, const CPolygon* uvwPolygons, LONG uvwPolygonCount,
                     Vector* uvwPoints, LONG uvwPointCount, std::vector<Real>* memory = nullptr);

}  // namespace projection
