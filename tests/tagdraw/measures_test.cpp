// The distortion display's measures on plain values: sizes, the four measures and the colours.
#include <cmath>
#include <limits>

#include "tagdraw_fixture.h"

namespace {

const double kTol = sizeof(Real) == 4 ? 1e-5 : 1e-12;
const Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// The 2 by 2 square of the tests, corner by corner.
const Vector kSquare[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

struct SizeCase {
  const char* what;
  LVector a, b, c, d;
  bool quad;
  double want;
};

TEST(CalcSize, IsTwiceTheAreaAndNeverBelowItsFloor) {
  const LVector p(5, 5, 5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SizeCase cases[] = {
      {"triangle", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {}, false, 6},
      {"triangle standing in w", {0, 0, 0}, {2, 0, 0}, {0, 0, 3}, {}, false, 6},
      {"quad split along a-c", {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, true, 8},
      {"quad whose second half is flat", {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 2, 0}, true, 4 + 1e-12},
      {"triangle on one point", p, p, p, {}, false, 1e-12},
      {"quad on one point", p, p, p, p, true, 1e-12},
      {"not a number", {nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}, false, 1e-12},
      {"small and far from the origin, in double precision at either level", {1e8, 0, 0}, {1e8 + 0.5, 0, 0},
       {1e8, 0.5, 0}, {}, false, 0.25},
  };
  for (const SizeCase& c : cases) {
    const Real got = calcSize(&c.a, &c.b, &c.c, c.quad ? &c.d : nullptr);
    EXPECT_NEAR(got, c.want, kTol * std::max(1.0, c.want)) << c.what;
    EXPECT_GE(got, Real(1e-12)) << c.what;
  }
}

TEST(AreaDistortion, IsSignedByTheShareOfTheUVArea) {
  // Two polygons of equal 3D size whose UV sizes stand 2 to 1 (means over both).
  EXPECT_NEAR(areaDistortion(Real(0.5), 8, Real(0.375), 8), 0.25, kTol);
  EXPECT_NEAR(areaDistortion(Real(0.25), 8, Real(0.375), 8), -1.0 / 3, kTol);
  EXPECT_NEAR(areaDistortion(Real(0.5), 8, Real(0.5), 8), 0, kTol);
  EXPECT_EQ(areaDistortion(0, 0, 0, 0), 1) << "a ratio that is not a number is the largest distortion";
}

struct LengthCase {
  const char* what;
  Vector uv[4];
  Vector scale;
  double edges, centre;  // the two measures' g
};

TEST(LengthDistortion, ComparesEdgesAndCentreDistances) {
  const Vector uvwScale(100, -100, 100);
  const LengthCase cases[] = {
      // Edge ratios 4/3 and 2/3: f values 1/4 and 1/3; the centre distances all agree.
      {"2 by 1 rectangle", {{0, 0, 0}, {1, 0, 0}, {1, Real(0.5), 0}, {0, Real(0.5), 0}}, uvwScale, 7.0 / 24, 0},
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, uvwScale, 0, 0},
      // w counts as u and v do.
      {"2 by 1 rectangle standing in w", {{0, 0, 0}, {1, 0, 0}, {1, 0, Real(0.5)}, {0, 0, Real(0.5)}}, uvwScale,
       7.0 / 24, 0},
      // Only the edge measure scales the UVWs: a UVW object squeezed along v stretches its edges.
      {"square on a squeezed object", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, Vector(100, -50, 100), 7.0 / 24, 0},
      // No UV length at all: every ratio is 0 / 0, the largest distortion.
      {"all UVs on one point", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, uvwScale, 1, 1},
  };
  for (const LengthCase& c : cases) {
    EXPECT_NEAR(lengthDistortion(kSquare, c.uv, 4, true, c.scale), c.edges, kTol) << c.what;
    EXPECT_NEAR(lengthDistortion(kSquare, c.uv, 4, false, c.scale), c.centre, kTol) << c.what;
  }
}

TEST(LengthDistortion, AZeroLengthEdgeGivesAFiniteValue) {
  const Vector points[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const Vector uv[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const Real g = lengthDistortion(points, uv, 4, true, Vector(1));
  EXPECT_TRUE(std::isfinite(g));
  EXPECT_GE(g, 0);
  EXPECT_LE(g, 1);
}

TEST(AngleDistortion, SumsTheCornerAngleDifferences) {
  const Vector square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const Real h = Real(std::sqrt(3.0) / 2);
  // A rhombus of 60 and 120 degrees: every corner differs by 30 degrees, 4 x pi/6 over 4 x pi/2.
  const Vector rhombus[4] = {{0, 0, 0}, {1, 0, 0}, {Real(1.5), h, 0}, {Real(0.5), h, 0}};
  const Vector nan[4] = {{kNaN, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  EXPECT_NEAR(angleDistortion(kSquare, square, 4), 0, kTol);
  EXPECT_NEAR(angleDistortion(kSquare, rhombus, 4), 1.0 / 3, kTol);
  // Three corners see the corner that is not a number; each differs by pi, the most two angles can.
  EXPECT_NEAR(angleDistortion(kSquare, nan, 4), 1.5, kTol);
  // A triangle whose UV edge has no length: that corner's UV angle counts as 0.
  const Vector triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const Vector flat[3] = {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}};
  const Real g = angleDistortion(triangle, flat, 3);
  EXPECT_TRUE(std::isfinite(g));
  EXPECT_GT(g, 0);
}

struct ColorCase {
  const char* what;
  Real g, contrast;
  double factor;
};

TEST(DistortionColor, IsTheBaseTimesTheContrastedValuePlusOne) {
  const ColorCase cases[] = {
      {"no distortion", 0, 0, 1},
      {"g 7/24", Real(7.0 / 24), 0, 31.0 / 24},
      {"contrast -1 leaves the base", Real(0.75), -1, 1},
      {"contrast 1 doubles g", Real(0.25), 1, 1.5},
      {"negative g darkens", Real(-1.0 / 3), 0, 2.0 / 3},
      {"not a number gives the base", kNaN, 0, 1},
  };
  for (const ColorCase& c : cases) expectColor(LVector(distortionColor(kBase, c.g, c.contrast)), kBase, c.factor, c.what);
}

TEST(DistortionColor, AHugeContrastStaysANumber) {
  for (Real contrast : {MAXREALr, -MAXREALr, std::numeric_limits<Real>::infinity()}) {
    const Vector c = distortionColor(kBase, 2, contrast);
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(std::isnan(c[k])) << contrast;
    EXPECT_EQ(c.y, 0) << "a zero component stays zero";
  }
}

}  // namespace
