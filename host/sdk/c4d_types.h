// Basic types of the host interface. TESSARY_API selects the interface level:
// 12 (double-precision Real, Vector, Matrix) or 115 (single precision; LVector
// and LMatrix stay double at both levels).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#ifndef TESSARY_API
#error "TESSARY_API must be 12 or 115"
#endif
#if TESSARY_API == 12
#define API_R12 1
#elif TESSARY_API == 115
#define API_R115 1
#else
#error "TESSARY_API must be 12 or 115"
#endif

typedef bool Bool;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LLONG;
typedef char CHAR;
typedef double LReal;
typedef float SReal;
#ifdef API_R12
typedef double Real;
#else
typedef float Real;
#endif

// The level's largest real, used for unbounded numeric fields.
#ifdef API_R12
static const Real MAXREALr = 1.0e308;
#else
static const Real MAXREALr = 9.0e18f;
#endif

template <class T>
struct Vec3 {
  T x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}
  constexpr explicit Vec3(T all) : x(all), y(all), z(all) {}
  // Conversions between precisions are explicit.
  template <class U>
  constexpr explicit Vec3(const Vec3<U>& v) : x(T(v.x)), y(T(v.y)), z(T(v.z)) {}

  T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  T operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  Vec3& operator+=(const Vec3& b) { x += b.x; y += b.y; z += b.z; return *this; }
  Vec3& operator-=(const Vec3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  Vec3& operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
  friend Vec3 operator+(Vec3 a, const Vec3& b) { return a += b; }
  friend Vec3 operator-(Vec3 a, const Vec3& b) { return a -= b; }
  friend Vec3 operator-(const Vec3& a) { return Vec3(-a.x, -a.y, -a.z); }
  friend Vec3 operator*(Vec3 a, T s) { return a *= s; }
  friend Vec3 operator*(T s, Vec3 a) { return a *= s; }
  friend Vec3 operator/(const Vec3& a, T s) { return Vec3(a.x / s, a.y / s, a.z / s); }
  friend bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  friend bool operator!=(const Vec3& a, const Vec3& b) { return !(a == b); }

  T GetSquaredLength() const { return x * x + y * y + z * z; }
  T GetLength() const { return std::sqrt(GetSquaredLength()); }
  // Unit vector; the zero vector stays zero.
  Vec3 GetNormalized() const {
    T len = GetLength();
    return len == T(0) ? Vec3() : *this * (T(1) / len);
  }
};

template <class T>
inline T Dot(const Vec3<T>& a, const Vec3<T>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <class T>
inline Vec3<T> Cross(const Vec3<T>& a, const Vec3<T>& b) {
  return Vec3<T>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Componentwise product.
template <class T>
inline Vec3<T> Mul(const Vec3<T>& a, const Vec3<T>& b) { return Vec3<T>(a.x * b.x, a.y * b.y, a.z * b.z); }

// An affine matrix: offset and three axis vectors; p' = off + v1*p.x + v2*p.y + v3*p.z.
template <class T>
struct Mat {
  Vec3<T> off, v1{1, 0, 0}, v2{0, 1, 0}, v3{0, 0, 1};
  constexpr Mat() = default;
  constexpr Mat(const Vec3<T>& o, const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& c) : off(o), v1(a), v2(b), v3(c) {}
  template <class U>
  constexpr explicit Mat(const Mat<U>& m) : off(m.off), v1(m.v1), v2(m.v2), v3(m.v3) {}

  Vec3<T> TransformVector(const Vec3<T>& p) const { return v1 * p.x + v2 * p.y + v3 * p.z; }
  friend Vec3<T> operator*(const Mat& m, const Vec3<T>& p) { return m.off + m.TransformVector(p); }
  friend Mat operator*(const Mat& a, const Mat& b) {
    return Mat(a * b.off, a.TransformVector(b.v1), a.TransformVector(b.v2), a.TransformVector(b.v3));
  }
  friend bool operator==(const Mat& a, const Mat& b) {
    return a.off == b.off && a.v1 == b.v1 && a.v2 == b.v2 && a.v3 == b.v3;
  }
  friend bool operator!=(const Mat& a, const Mat& b) { return !(a == b); }
};

typedef Vec3<LReal> LVector;
typedef Vec3<SReal> SVector;
typedef Vec3<Real> Vector;
typedef Mat<LReal> LMatrix;
typedef Mat<SReal> SMatrix;
typedef Mat<Real> Matrix;

// The host's string; UTF-8 inside.
class String {
 public:
  String() = default;
  String(const char* s) : s_(s ? s : "") {}
  String(std::string s) : s_(std::move(s)) {}
  const std::string& str() const { return s_; }
  const char* c_str() const { return s_.c_str(); }
  LONG GetLength() const { return LONG(s_.size()); }
  Bool Content() const { return !s_.empty(); }
  String& operator+=(const String& b) { s_ += b.s_; return *this; }
  friend String operator+(String a, const String& b) { return a += b; }
  friend bool operator==(const String& a, const String& b) { return a.s_ == b.s_; }
  friend bool operator!=(const String& a, const String& b) { return a.s_ != b.s_; }
  friend bool operator<(const String& a, const String& b) { return a.s_ < b.s_; }

 private:
  std::string s_;
};

// Rotation order of HPBToMatrix and MatrixToHPB: heading about Y, then pitch about X, then bank about Z.
enum { ROTATIONORDER_HPB = 3 };

// Bounds of the host's integer fields.
static const LONG MAXLONGl = 2147483647;
static const LONG MINLONGl = -2147483647;

// Host type IDs.
enum {
  Opolygon = 5100,
  Ospline = 5101,
  Opoint = 5124,
  Obend = 5128,
  Otaper = 5131,
  Onull = 5140,
  Obase = 5155,
  Ttexture = 5616,
  Tuvw = 5671,
  Tpolygonselection = 5673,
  Tpointselection = 5674,
  Tbase = 5700
};

// Mathematics of the host (implemented by the host library).
LMatrix MatrixMove(const LVector& t);
LMatrix MatrixScale(const LVector& s);
LMatrix HPBToMatrix(const LVector& hpb, LONG rotationOrder = ROTATIONORDER_HPB);
LVector MatrixToHPB(const LMatrix& m, LONG rotationOrder = ROTATIONORDER_HPB);
LVector VectorToHPB(const LVector& v);
LVector GetOptimalAngle(const LVector& oldHpb, const LVector& newHpb, LONG rotationOrder = ROTATIONORDER_HPB);
// Affine inverse; a matrix whose axes have determinant exactly 0 inverts to the identity.
LMatrix Inverse(const LMatrix& m);
LReal Determinant(const LMatrix& m);
#ifdef API_R115
SMatrix MatrixMove(const SVector& t);
SMatrix MatrixScale(const SVector& s);
SMatrix HPBToMatrix(const SVector& hpb, LONG rotationOrder = ROTATIONORDER_HPB);
SVector MatrixToHPB(const SMatrix& m, LONG rotationOrder = ROTATIONORDER_HPB);
SVector VectorToHPB(const SVector& v);
SVector GetOptimalAngle(const SVector& oldHpb, const SVector& newHpb, LONG rotationOrder = ROTATIONORDER_HPB);
SMatrix Inverse(const SMatrix& m);
SReal Determinant(const SMatrix& m);
#endif
inline Matrix operator!(const Matrix& m) { return Inverse(m); }

struct CPolygon {
  LONG a = 0, b = 0, c = 0, d = 0;
  CPolygon() = default;
  CPolygon(LONG ia, LONG ib, LONG ic) : a(ia), b(ib), c(ic), d(ic) {}
  CPolygon(LONG ia, LONG ib, LONG ic, LONG id) : a(ia), b(ib), c(ic), d(id) {}
  Bool IsTriangle() const { return c == d; }
};

// Unit normal of a polygon: quad (b - d) x (c - a), triangle (b - a) x (c - a); zero length stays zero.
Vector CalcFaceNormal(const Vector* points, const CPolygon& polygon);
