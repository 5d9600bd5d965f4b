// The host's mathematics at the level's precision.
#include <gtest/gtest.h>

#include <random>

#include "c4d.h"

namespace {

// The cast lets one literal serve both precisions of Real.
const Real kPi = Real(3.14159265358979323846);

// Tolerances that follow the level's precision.
Real tol() {
#ifdef API_R12
  return 1e-9;
#else
  return 1e-4f;
#endif
}
// Tighter than tol(), and used only for the random round trips, which compare a matrix with its
// own rebuild.
Real roundTripTol() {
#ifdef API_R12
  return 1e-12;
#else
  return 1e-5f;
#endif
}

// The text in what identifies the table row in a failure message, since the loops run many cases
// through the same lines.
void expectNear(const Vector& a, const Vector& b, Real eps, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}
void expectNear(const Matrix& a, const Matrix& b, Real eps, const std::string& what) {
  expectNear(a.off, b.off, eps, what + " off");
  expectNear(a.v1, b.v1, eps, what + " v1");
  expectNear(a.v2, b.v2, eps, what + " v2");
  expectNear(a.v3, b.v3, eps, what + " v3");
}
std::string str(const Vector& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Pins the signs: positive heading turns the Z axis towards +X, positive pitch tips it towards -Y,
// and positive bank turns the X axis towards +Y. The other angle tests rely on these directions.
TEST(Math, RotationConventions) {
  const Real a = Real(0.7);
  expectNear(HPBToMatrix(Vector(a, 0, 0)).v3, Vector(std::sin(a), 0, std::cos(a)), tol(), "heading");
  expectNear(HPBToMatrix(Vector(0, a, 0)).v3, Vector(0, -std::sin(a), std::cos(a)), tol(), "pitch");
  expectNear(HPBToMatrix(Vector(0, 0, a)).v1, Vector(std::cos(a), std::sin(a), 0), tol(), "bank");
  // Bank first, then pitch, then heading.
  const Vector hpb(Real(0.3), Real(-0.4), Real(1.1));
  const Matrix composed = HPBToMatrix(Vector(hpb.x, 0, 0)) * HPBToMatrix(Vector(0, hpb.y, 0)) *
                          HPBToMatrix(Vector(0, 0, hpb.z));
  expectNear(HPBToMatrix(hpb), composed, tol(), "composition");
  // A determinant of 1 rules out scaling and mirroring, which comparing the two products would not
  // reveal if both had it.
  EXPECT_NEAR(Determinant(HPBToMatrix(hpb)), 1, tol());
}

// The two fields differ where a rotation has several triples and MatrixToHPB has to settle on one
// of them.
struct HpbCase {
  Vector hpb;     // the rotation
  Vector expect;  // what MatrixToHPB answers for it
};

TEST(Math, HpbRoundTrip) {
  const Real h = kPi / 2;
  // At the poles heading and bank turn about the same axis and merge. With pitch +pi/2 they
  // subtract, 1.0 - 0.4 = 0.6; with -pi/2 they add, 1.0 + 0.4 = 1.4.
  const HpbCase cases[] = {
      {Vector(0, 0, 0), Vector(0, 0, 0)},
      {Vector(Real(0.3), Real(0.2), Real(0.1)), Vector(Real(0.3), Real(0.2), Real(0.1))},
      {Vector(Real(-2.5), Real(1.2), Real(3.0)), Vector(Real(-2.5), Real(1.2), Real(3.0))},
      {Vector(Real(3.0), Real(-1.5), Real(-3.0)), Vector(Real(3.0), Real(-1.5), Real(-3.0))},
      // Pitch past the pole comes back as the equivalent triple with pitch inside [-pi/2, pi/2].
      {Vector(0, Real(2.0), 0), Vector(kPi, kPi - Real(2.0), kPi)},
      // Gimbal lock: heading takes the whole turn about Y, bank is 0.
      {Vector(Real(1.0), h, Real(0.4)), Vector(Real(0.6), h, 0)},
      {Vector(Real(1.0), -h, Real(0.4)), Vector(Real(1.4), -h, 0)},
      {Vector(0, h, 0), Vector(0, h, 0)},
  };
  for (const HpbCase& c : cases) {
    const Matrix m = HPBToMatrix(c.hpb);
    const Vector back = MatrixToHPB(m);
    expectNear(HPBToMatrix(back), m, tol(), "round trip of " + str(c.hpb));
    // Angles of pi may come back as -pi; compare through the nearest equivalent.
    expectNear(GetOptimalAngle(c.expect, back), c.expect, tol(), "angles of " + str(c.hpb));
    // Checked on the raw result, because GetOptimalAngle above would also accept an equivalent
    // triple whose pitch is out of range.
    EXPECT_LE(std::fabs(back.y), kPi / 2 + tol());
  }
}

TEST(Math, HpbRoundTripRandom) {
  // The fixed seed repeats the same 2000 rotations on each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  // Ten radians is more than one and a half turns, so the inputs include angles far outside the
  // range that comes back.
  std::uniform_real_distribution<double> angle(-10, 10);
  for (int i = 0; i < 2000; ++i) {
    const Vector hpb(Real(angle(rng)), Real(angle(rng)), Real(angle(rng)));
    const Matrix m = HPBToMatrix(hpb);
    const Vector back = MatrixToHPB(m);
    // Only matrices are compared, as the angles may legitimately differ from the input.
    expectNear(HPBToMatrix(back), m, roundTripTol(), "random " + str(hpb));
    ASSERT_LE(std::fabs(back.y), kPi / 2 + roundTripTol());
  }
}

TEST(Math, MatrixToHpbIgnoresScaleAndOffset) {
  const Vector hpb(Real(0.5), Real(-0.3), Real(2.0));
  // The scale applies first, along the local axes, so it changes the lengths of v1, v2 and v3 but
  // not their directions. The angles lie inside the returned range and can be compared directly.
  const Matrix m = MatrixMove(Vector(4, 5, 6)) * HPBToMatrix(hpb) * MatrixScale(Vector(2, Real(0.5), 7));
  expectNear(MatrixToHPB(m), hpb, tol(), "scaled");
}

TEST(Math, VectorToHpb) {
  const Real h = kPi / 2;
  const struct {
    Vector v, hpb;
  } cases[] = {
      {Vector(0, 0, 1), Vector(0, 0, 0)},  {Vector(0, 0, -1), Vector(kPi, 0, 0)},
      {Vector(1, 0, 0), Vector(h, 0, 0)},  {Vector(-1, 0, 0), Vector(-h, 0, 0)},
      {Vector(0, 1, 0), Vector(0, -h, 0)}, {Vector(0, -1, 0), Vector(0, h, 0)},
      {Vector(0, 0, 0), Vector(0, 0, 0)},
  };
  for (const auto& c : cases) {
    const Vector hpb = VectorToHPB(c.v);
    expectNear(hpb, c.hpb, tol(), "direction " + str(c.v));
    // A direction says nothing about the roll around it, so bank must be exactly 0.
    EXPECT_EQ(hpb.z, 0);
    // The zero vector is answered with zero angles, whose Z axis is (0, 0, 1), so there is no
    // direction to compare it with.
    if (c.v.GetLength() > 0) expectNear(HPBToMatrix(hpb).v3, c.v, tol(), "axis of " + str(c.v));
  }
  const Vector v(3, -4, Real(0.5));
  const Vector hpb = VectorToHPB(v);
  EXPECT_EQ(hpb.z, 0);
  expectNear(HPBToMatrix(hpb).v3, v.GetNormalized(), tol(), "general direction");
}

TEST(Math, GetOptimalAngle) {
  const Real tau = 2 * kPi;
  // Whole turns are added to land nearest the old angle. From 10, the value 0.5 becomes 13.07
  // after two turns, 3.07 away, whereas one turn gives 6.78, 3.22 away.
  const struct {
    Vector oldHpb, newHpb, expect;
  } cases[] = {
      {Vector(0, 0, 0), Vector(tau - Real(0.1), 0, 0), Vector(Real(-0.1), 0, 0)},
      {Vector(0, 0, 0), Vector(Real(0.2), Real(-0.3), Real(0.4)), Vector(Real(0.2), Real(-0.3), Real(0.4))},
      {Vector(10, 0, 0), Vector(Real(0.5), 0, 0), Vector(Real(0.5) + 2 * tau, 0, 0)},
      {Vector(0, 0, -20), Vector(0, 0, Real(0.25)), Vector(0, 0, Real(0.25) - 3 * tau)},
      // The flipped family describes the same rotation and lies closer.
      {Vector(0, 0, 0), Vector(kPi + Real(0.1), kPi - Real(0.2), kPi + Real(0.3)),
       Vector(Real(0.1), Real(0.2), Real(0.3))},
      {Vector(Real(3.0), Real(3.0), Real(3.0)), Vector(Real(-0.1), Real(0.1), Real(-0.2)),
       Vector(kPi - Real(0.1), kPi - Real(0.1), kPi - Real(0.2))},
  };
  for (const auto& c : cases) {
    const Vector got = GetOptimalAngle(c.oldHpb, c.newHpb);
    expectNear(got, c.expect, tol() * 10, "from " + str(c.oldHpb) + " to " + str(c.newHpb));
    // Being nearest is not enough: the chosen triple must still describe the rotation that was
    // passed in.
    expectNear(HPBToMatrix(got), HPBToMatrix(c.newHpb), tol() * 10, "same rotation " + str(c.newHpb));
  }
}

TEST(Math, MoveAndScaleCompose) {
  const Vector t(1, 2, 3), s(2, 3, 4), p(5, -1, Real(0.5));
  const Matrix move = MatrixMove(t), scale = MatrixScale(s);
  EXPECT_EQ(move, Matrix(t, Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)));
  EXPECT_EQ(scale, Matrix(Vector(), Vector(2, 0, 0), Vector(0, 3, 0), Vector(0, 0, 4)));
  // In a product the right factor acts first. Here p is scaled to (10, -3, 2) and then moved to
  // (11, -1, 5); the reverse order below gives (12, 3, 14). These values are exact in binary, so
  // no tolerance is needed.
  EXPECT_EQ((move * scale) * p, t + Mul(s, p));
  EXPECT_EQ((scale * move) * p, Mul(s, p + t));
  EXPECT_EQ(Determinant(scale), 24);
}

TEST(Math, Inverse) {
  // Three ways to lose a dimension: one axis twice another, all axes zero, and a scale of 0 along
  // Y.
  const Matrix singular[] = {
      Matrix(Vector(1, 2, 3), Vector(1, 2, 3), Vector(2, 4, 6), Vector(0, 0, 1)),
      Matrix(Vector(5, 5, 5), Vector(), Vector(), Vector()),
      MatrixScale(Vector(1, 0, 1)),
  };
  for (const Matrix& m : singular) {
    EXPECT_EQ(Determinant(m), 0);
    // A matrix without an inverse yields the identity, and its offset is dropped too.
    EXPECT_EQ(Inverse(m), Matrix());
  }
  const Matrix m = MatrixMove(Vector(1, -2, 3)) * HPBToMatrix(Vector(Real(0.3), Real(0.4), Real(0.5))) *
                   MatrixScale(Vector(2, Real(0.5), 3));
  expectNear(Inverse(m) * m, Matrix(), tol(), "inverse * m");
  expectNear(m * !m, Matrix(), tol(), "m * inverse");
  const Vector p(Real(0.25), 7, -3);
  expectNear(Inverse(m) * (m * p), p, tol(), "point");
}

TEST(Math, CalcFaceNormal) {
  // The polygons below index into this list. Points 6 and 7 are only 1e-20 from the origin.
  const Vector pts[] = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0),
                        Vector(2, 0, 0), Vector(0, 1, 1), Vector(Real(1e-20), 0, 0), Vector(0, Real(1e-20), 0)};
  // Reversing the winding flips the normal, and degenerate polygons give the zero vector. In the
  // tiny triangle the cross product is about 1e-40, whose square underflows in single precision,
  // so a plain length test would wrongly call it degenerate.
  const struct {
    CPolygon poly;
    Vector normal;
  } cases[] = {
      {CPolygon(0, 1, 2, 3), Vector(0, 0, 1)},
      {CPolygon(0, 3, 2, 1), Vector(0, 0, -1)},
      {CPolygon(0, 1, 2), Vector(0, 0, 1)},
      // Non-planar quad: (b - d) x (c - a) = (2, -1, -1) x (1, 1, 0) = (1, -1, 3).
      {CPolygon(0, 4, 2, 5), Vector(1, -1, 3).GetNormalized()},
      {CPolygon(0, 1, 4), Vector()},         // collinear
      {CPolygon(0, 0, 0, 0), Vector()},      // one point
      {CPolygon(0, 6, 7), Vector(0, 0, 1)},  // tiny but not degenerate
  };
  for (const auto& c : cases) {
    const Vector n = CalcFaceNormal(pts, c.poly);
    expectNear(n, c.normal, tol(),
               "polygon " + std::to_string(c.poly.a) + std::to_string(c.poly.b) + std::to_string(c.poly.c) +
                   std::to_string(c.poly.d));
  }
}

}  // namespace
