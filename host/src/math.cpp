// The host's mathematics. Everything is computed in double; the single-precision overloads
// convert in and out, so both levels agree up to the final rounding.
#include <algorithm>
#include <cmath>

#include "c4d_types.h"

namespace {

const LReal kPi = 3.14159265358979323846;
const LReal kTwoPi = 2 * kPi;

// Below this |cos pitch| heading and bank turn about the same axis; the double level's matrices
// carry about 1e-16 of noise, the float level's about 1e-7.
const LReal kGimbalDouble = 1e-12;
const LReal kGimbalFloat = 1e-6;

LMatrix hpbToMatrix(const LVector& hpb) {
  const LReal ch = std::cos(hpb.x), sh = std::sin(hpb.x);
  const LReal cp = std::cos(hpb.y), sp = std::sin(hpb.y);
  const LReal cb = std::cos(hpb.z), sb = std::sin(hpb.z);
  // Columns of RotY(h) * RotX(p); bank then turns the first two about the third.
  const LVector a1(ch, 0, -sh);
  const LVector a2(sh * sp, cp, ch * sp);
  const LVector a3(sh * cp, -sp, ch * cp);
  return LMatrix(LVector(), a1 * cb + a2 * sb, a2 * cb - a1 * sb, a3);
}

LVector matrixToHpb(const LMatrix& m, LReal gimbal) {
  const LVector v1 = m.v1.GetNormalized(), v3 = m.v3.GetNormalized();
  const LReal cp = std::hypot(v3.x, v3.z);
  const LReal p = std::atan2(-v3.y, cp);
  if (cp < gimbal) {
    // Gimbal lock: the whole turn about Y goes into heading, read from the first axis.
    return LVector(std::atan2(-v1.z, v1.x), p, 0);
  }
  const LReal h = std::atan2(v3.x, v3.z);
  // Bank from what remains after undoing heading and pitch; this absorbs the error that h has
  // close to the gimbal lock.
  const LReal ch = std::cos(h), sh = std::sin(h), spp = std::sin(p), cpp = std::cos(p);
  const LVector a1(ch, 0, -sh);
  const LVector a2(sh * spp, cpp, ch * spp);
  return LVector(h, p, std::atan2(Dot(a2, v1), Dot(a1, v1)));
}

LVector vectorToHpb(const LVector& v) {
  if (v.x == 0 && v.y == 0 && v.z == 0) return LVector();
  return LVector(std::atan2(v.x, v.z), std::atan2(-v.y, std::hypot(v.x, v.z)), 0);
}

// a shifted by a multiple of 2 pi to lie as close as possible to ref.
LReal nearest(LReal ref, LReal a) { return a + kTwoPi * std::round((ref - a) / kTwoPi); }

LVector nearestTriple(const LVector& ref, const LVector& a) {
  return LVector(nearest(ref.x, a.x), nearest(ref.y, a.y), nearest(ref.z, a.z));
}

LReal distance(const LVector& a, const LVector& b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

// Closeness is the sum of absolute angle differences; on a tie the unflipped triple wins.
LVector optimalAngle(const LVector& oldHpb, const LVector& newHpb) {
  const LVector direct = nearestTriple(oldHpb, newHpb);
  const LVector flipped = nearestTriple(oldHpb, LVector(newHpb.x + kPi, kPi - newHpb.y, newHpb.z + kPi));
  return distance(flipped, oldHpb) < distance(direct, oldHpb) ? flipped : direct;
}

LReal determinant(const LMatrix& m) { return Dot(m.v1, Cross(m.v2, m.v3)); }

LMatrix inverseWith(const LMatrix& m, LReal det) {
  if (det == 0) return LMatrix();
  // Rows of the inverse of the axis part.
  const LVector r1 = Cross(m.v2, m.v3) / det;
  const LVector r2 = Cross(m.v3, m.v1) / det;
  const LVector r3 = Cross(m.v1, m.v2) / det;
  const LVector off(-Dot(r1, m.off), -Dot(r2, m.off), -Dot(r3, m.off));
  return LMatrix(off, LVector(r1.x, r2.x, r3.x), LVector(r1.y, r2.y, r3.y), LVector(r1.z, r2.z, r3.z));
}

}  // namespace

LMatrix MatrixMove(const LVector& t) { return LMatrix(t, LVector(1, 0, 0), LVector(0, 1, 0), LVector(0, 0, 1)); }

LMatrix MatrixScale(const LVector& s) {
  return LMatrix(LVector(), LVector(s.x, 0, 0), LVector(0, s.y, 0), LVector(0, 0, s.z));
}

// Only the HPB order exists in this host; other orders are treated as HPB.
LMatrix HPBToMatrix(const LVector& hpb, LONG) { return hpbToMatrix(hpb); }
LVector MatrixToHPB(const LMatrix& m, LONG) { return matrixToHpb(m, kGimbalDouble); }
LVector VectorToHPB(const LVector& v) { return vectorToHpb(v); }
LVector GetOptimalAngle(const LVector& oldHpb, const LVector& newHpb, LONG) { return optimalAngle(oldHpb, newHpb); }
LMatrix Inverse(const LMatrix& m) { return inverseWith(m, determinant(m)); }
LReal Determinant(const LMatrix& m) { return determinant(m); }

#ifdef API_R115
SMatrix MatrixMove(const SVector& t) { return SMatrix(MatrixMove(LVector(t))); }
SMatrix MatrixScale(const SVector& s) { return SMatrix(MatrixScale(LVector(s))); }
SMatrix HPBToMatrix(const SVector& hpb, LONG) { return SMatrix(hpbToMatrix(LVector(hpb))); }
SVector MatrixToHPB(const SMatrix& m, LONG) { return SVector(matrixToHpb(LMatrix(m), kGimbalFloat)); }
SVector VectorToHPB(const SVector& v) { return SVector(vectorToHpb(LVector(v))); }
SVector GetOptimalAngle(const SVector& oldHpb, const SVector& newHpb, LONG) {
  return SVector(optimalAngle(LVector(oldHpb), LVector(newHpb)));
}
// The singular test uses the determinant as this level reports it, so the two always agree.
SMatrix Inverse(const SMatrix& m) {
  const LMatrix lm(m);
  const LReal det = determinant(lm);
  return SReal(det) == 0 ? SMatrix() : SMatrix(inverseWith(lm, det));
}
SReal Determinant(const SMatrix& m) { return SReal(determinant(LMatrix(m))); }
#endif

// In double, so that small float polygons do not underflow to a zero normal.
Vector CalcFaceNormal(const Vector* points, const CPolygon& polygon) {
  const LVector a(points[polygon.a]), b(points[polygon.b]), c(points[polygon.c]);
  const LVector n = polygon.IsTriangle() ? Cross(b - a, c - a) : Cross(b - LVector(points[polygon.d]), c - a);
  return Vector(n.GetNormalized());
}
