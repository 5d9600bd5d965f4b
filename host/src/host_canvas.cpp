#include "host_canvas.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <unistd.h>

#include "files.h"
#include "png_codec.h"

namespace host {

namespace {

constexpr int64_t kMaxPixels = int64_t(1) << 28;

int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct QuotRem {
  int64_t q, r;
};

// Products of two coordinate differences reach 2^65; only these few places need more than
// 64 bits: GCC's __int128 where the target has it, two 64-bit halves on 32-bit targets.
#ifdef __SIZEOF_INT128__
__extension__ typedef __int128 Wide;

bool sameProducts(int64_t a, int64_t b, int64_t c, int64_t d) { return Wide(a) * b == Wide(c) * d; }

QuotRem wideMulAddDivMod(int64_t m, int64_t f, int64_t c, int64_t d) {
  const Wide n = Wide(m) * f + c;
  Wide q = n / d, r = n % d;
  if (r < 0) {
    --q;
    r += d;
  }
  return {int64_t(q), int64_t(r)};
}
#else
// A 128-bit two's complement integer.
struct Wide {
  uint64_t hi, lo;
  bool operator==(const Wide& o) const { return hi == o.hi && lo == o.lo; }
  bool negative() const { return hi >> 63; }
  Wide negated() const { return {~hi + (lo == 0 ? 1 : 0), ~lo + 1}; }
};

Wide product(int64_t a, int64_t b) {
  const uint64_t ua = a < 0 ? 0 - uint64_t(a) : uint64_t(a), ub = b < 0 ? 0 - uint64_t(b) : uint64_t(b);
  const uint64_t a0 = ua & 0xffffffffu, a1 = ua >> 32, b0 = ub & 0xffffffffu, b1 = ub >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
  const Wide magnitude{p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
  return (a < 0) != (b < 0) ? magnitude.negated() : magnitude;
}

bool sameProducts(int64_t a, int64_t b, int64_t c, int64_t d) { return product(a, b) == product(c, d); }

QuotRem wideMulAddDivMod(int64_t m, int64_t f, int64_t c, int64_t d) {
  Wide n = product(m, f);
  const uint64_t lo = n.lo + uint64_t(c);
  n.hi += (lo < n.lo ? 1 : 0) + (c < 0 ? ~uint64_t(0) : 0);
  n.lo = lo;
  // Long division of the magnitude, a bit at a time: d and the quotient are far below 2^63.
  const bool negative = n.negative();
  const Wide magnitude = negative ? n.negated() : n;
  uint64_t q = 0, r = 0;
  for (int bit = 127; bit >= 0; --bit) {
    const uint64_t next = bit >= 64 ? (magnitude.hi >> (bit - 64)) & 1 : (magnitude.lo >> bit) & 1;
    r = (r << 1) | next;
    q <<= 1;
    if (r >= uint64_t(d)) {
      r -= uint64_t(d);
      q |= 1;
    }
  }
  int64_t sq = negative ? -int64_t(q) : int64_t(q), sr = negative ? -int64_t(r) : int64_t(r);
  if (sr < 0) {
    --sq;
    sr += d;
  }
  return {sq, sr};
}
#endif

// floor((m*f + c) / d) and its remainder in [0, d), for d > 0 and all magnitudes below 2^34:
// 64-bit while the product surely fits, 128-bit beyond.
QuotRem mulAddDivMod(int64_t m, int64_t f, int64_t c, int64_t d) {
  const int64_t lim = int64_t(1) << 30;
  if (m > -lim && m < lim && f > -lim && f < lim) {
    const int64_t n = m * f + c;
    int64_t q = n / d, r = n % d;
    if (r < 0) {
      --q;
      r += d;
    }
    return {q, r};
  }
  return wideMulAddDivMod(m, f, c, d);
}

}  // namespace

bool Canvas::init(int width, int height, int bitsPerPixel) {
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  if (width < 1 || height < 1 || int64_t(width) * height > kMaxPixels) return false;
  const int bpp = bitsPerPixel / 8;
  std::vector<unsigned char> fresh;
  try {
    fresh.assign(size_t(width) * size_t(height) * size_t(bpp), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  data_.swap(fresh);
  width_ = width;
  height_ = height;
  bytesPerPixel_ = bpp;
  return true;
}

void Canvas::setColor(int r, int g, int b, int a) {
  pen_[0] = static_cast<unsigned char>(clampByte(r));
  pen_[1] = static_cast<unsigned char>(clampByte(g));
  pen_[2] = static_cast<unsigned char>(clampByte(b));
  pen_[3] = static_cast<unsigned char>(clampByte(a));
}

Canvas::Pixel Canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  const unsigned char* p = &data_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(bytesPerPixel_)];
  return {p[0], p[1], p[2], bytesPerPixel_ == 4 ? p[3] : static_cast<unsigned char>(255)};
}

void Canvas::fillSpan(int64_t y, int64_t xl, int64_t xr) {
  const int a = pen_[3];
  if (a == 0) return;  // a fully transparent pen changes nothing
  const int bpp = bytesPerPixel_;
  unsigned char* p = &data_[(size_t(y) * size_t(width_) + size_t(xl)) * size_t(bpp)];
  const size_t n = size_t(xr - xl + 1);
  if (a == 255) {
    if (bpp == 4) {
      uint32_t v;
      std::memcpy(&v, pen_, 4);
      for (size_t i = 0; i < n; ++i) std::memcpy(p + 4 * i, &v, 4);
    } else {
      for (size_t i = 0; i < n; ++i, p += 3) {
        p[0] = pen_[0];
        p[1] = pen_[1];
        p[2] = pen_[2];
      }
    }
    return;
  }
  const int ia = 255 - a;
  const int sr = pen_[0] * a + 127, sg = pen_[1] * a + 127, sb = pen_[2] * a + 127;
  for (size_t i = 0; i < n; ++i, p += bpp) {
    p[0] = static_cast<unsigned char>((sr + p[0] * ia) / 255);
    p[1] = static_cast<unsigned char>((sg + p[1] * ia) / 255);
    p[2] = static_cast<unsigned char>((sb + p[2] * ia) / 255);
    if (bpp == 4) p[3] = static_cast<unsigned char>(a + p[3] * ia / 255);
  }
}

void Canvas::plot(int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (pen_[3] != 255) {
    fillSpan(y, x, x);
    return;
  }
  // Lines are mostly opaque single pixels: the short way.
  unsigned char* p = &data_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(bytesPerPixel_)];
  std::memcpy(p, pen_, size_t(bytesPerPixel_));
}

void Canvas::fillRect(int x1, int y1, int x2, int y2) {
  if (data_.empty()) return;
  const int xl = std::max(std::min(x1, x2), 0), xr = std::min(std::max(x1, x2), width_ - 1);
  const int yt = std::max(std::min(y1, y2), 0), yb = std::min(std::max(y1, y2), height_ - 1);
  if (xl > xr || yt > yb) return;
  fillSpan(yt, xl, xr);
  if (pen_[3] == 255) {
    // Opaque rows are all alike: copy the first.
    const size_t stride = size_t(width_) * size_t(bytesPerPixel_);
    const size_t off = size_t(xl) * size_t(bytesPerPixel_);
    const size_t len = size_t(xr - xl + 1) * size_t(bytesPerPixel_);
    const unsigned char* src = &data_[size_t(yt) * stride + off];
    for (int y = yt + 1; y <= yb; ++y) std::memcpy(&data_[size_t(y) * stride + off], src, len);
  } else {
    for (int y = yt + 1; y <= yb; ++y) fillSpan(y, xl, xr);
  }
}

void Canvas::line(int x1, int y1, int x2, int y2) { drawLine(x1, y1, x2, y2, false); }

void Canvas::polyLine(const CanvasPoint* points, int count) {
  if (!points) return;
  for (int i = 0; i + 1 < count; ++i)
    drawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, i > 0);
}

// Step i (0..da) of the walk is at major = a0 + sa*i, minor = b0 + sb*k(i) with
// k(i) = floor((2*i*db + da) / (2*da)). Clipping solves for the range of i inside the canvas
// on both axes, then walks only that range, so huge end points cost nothing extra and the
// pixels are exactly those of the unclipped walk.
void Canvas::drawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool skipFirst) {
  if (data_.empty()) return;
  const int64_t adx = x2 >= x1 ? x2 - x1 : x1 - x2, ady = y2 >= y1 ? y2 - y1 : y1 - y2;
  const bool xMajor = adx >= ady;
  const int64_t a0 = xMajor ? x1 : y1, b0 = xMajor ? y1 : x1;
  const int64_t sa = (xMajor ? x2 >= x1 : y2 >= y1) ? 1 : -1;
  const int64_t sb = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
  const int64_t da = xMajor ? adx : ady, db = xMajor ? ady : adx;
  const int64_t limA = xMajor ? width_ : height_, limB = xMajor ? height_ : width_;

  int64_t lo = skipFirst ? 1 : 0, hi = da;
  if (sa > 0) {
    lo = std::max(lo, -a0);
    hi = std::min(hi, limA - 1 - a0);
  } else {
    lo = std::max(lo, a0 - (limA - 1));
    hi = std::min(hi, a0);
  }
  if (lo > hi) return;

  int64_t kmin = sb > 0 ? -b0 : b0 - (limB - 1), kmax = sb > 0 ? limB - 1 - b0 : b0;
  kmin = std::max<int64_t>(kmin, 0);
  kmax = std::min(kmax, db);
  if (kmin > kmax) return;
  // k(i) >= kmin  <=>  i >= ceil((2*kmin - 1)*da / (2*db));  k(i) <= kmax  <=>  2*i*db < (2*kmax + 1)*da.
  if (kmin > 0) lo = std::max(lo, mulAddDivMod(2 * kmin - 1, da, 2 * db - 1, 2 * db).q);
  if (kmax < db) hi = std::min(hi, mulAddDivMod(2 * kmax + 1, da, -1, 2 * db).q);
  if (lo > hi) return;

  int64_t k = 0, r = da;  // r: remainder of the k(i) division, in [0, 2*da)
  if (lo > 0) {
    const QuotRem start = mulAddDivMod(2 * lo, db, da, 2 * da);
    k = start.q;
    r = start.r;
  }
  int64_t a = a0 + sa * lo, b = b0 + sb * k;
  for (int64_t i = lo; i <= hi; ++i) {
    if (xMajor) plot(a, b); else plot(b, a);  // always inside; plot's check is insurance
    a += sa;
    r += 2 * db;
    if (r >= 2 * da) {
      r -= 2 * da;
      b += sb;
    }
  }
}

// Scanline fill. On each row the filled set is the union of the closed intervals between
// paired edge crossings (half-open rule: an edge crosses rows y0 <= y < y1), the horizontal
// edges on that row and the edges' top ends on that row: exactly interior plus boundary.
// Crossings are exact rationals, so lattice points on edges are never lost to rounding.
void Canvas::fillPolygon(const CanvasPoint* points, int count) {
  if (!points || count <= 0 || data_.empty()) return;
  if (count == 1) {
    plot(points[0].x, points[0].y);
    return;
  }

  int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  bool collinear = true;
  int ref = -1;  // first point different from points[0]
  for (int i = 1; i < count; ++i) {
    const CanvasPoint& p = points[i];
    minX = std::min<int64_t>(minX, p.x);
    maxX = std::max<int64_t>(maxX, p.x);
    minY = std::min<int64_t>(minY, p.y);
    maxY = std::max<int64_t>(maxY, p.y);
    if (!collinear) continue;
    if (ref < 0) {
      if (p.x != points[0].x || p.y != points[0].y) ref = i;
      continue;
    }
    const int64_t ux = int64_t(points[ref].x) - points[0].x, uy = int64_t(points[ref].y) - points[0].y;
    const int64_t vx = int64_t(p.x) - points[0].x, vy = int64_t(p.y) - points[0].y;
    if (!sameProducts(ux, vy, uy, vx)) collinear = false;
  }
  if (collinear) {
    // No area: what it covers is the segment between its extreme points.
    auto less = [](const CanvasPoint& l, const CanvasPoint& r) { return l.x != r.x ? l.x < r.x : l.y < r.y; };
    const CanvasPoint* lo = std::min_element(points, points + count, less);
    const CanvasPoint* hi = std::max_element(points, points + count, less);
    drawLine(lo->x, lo->y, hi->x, hi->y, false);
    return;
  }

  const int64_t yFirst = std::max<int64_t>(minY, 0), yLast = std::min<int64_t>(maxY, height_ - 1);
  if (yFirst > yLast || maxX < 0 || minX >= width_) return;

  // Grown only, never per row: at most one edge and one flat per point.
  if (edges_.size() < size_t(count)) {
    edges_.resize(size_t(count));
    flats_.resize(size_t(count));
    active_.resize(size_t(count));
    crossings_.resize(size_t(count));
    spans_.resize(2 * size_t(count));
  }
  Edge* const edges = edges_.data();
  Flat* const flats = flats_.data();
  size_t* const active = active_.data();
  Crossing* const crossings = crossings_.data();
  Span* const spans = spans_.data();

  size_t nEdges = 0, nFlats = 0;
  for (int i = 0; i < count; ++i) {
    const CanvasPoint& p = points[i];
    const CanvasPoint& q = points[i + 1 < count ? i + 1 : 0];
    if (p.y == q.y) {
      if (p.y >= yFirst && p.y <= yLast) flats[nFlats++] = {p.y, std::min(p.x, q.x), std::max(p.x, q.x)};
      continue;
    }
    const CanvasPoint& l = p.y < q.y ? p : q;
    const CanvasPoint& u = p.y < q.y ? q : p;
    if (u.y >= yFirst && u.y <= yLast) flats[nFlats++] = {u.y, u.x, u.x};
    if (u.y > yFirst && l.y <= yLast) edges[nEdges++] = {l.x, l.y, u.x, u.y};
  }
  std::sort(edges, edges + nEdges, [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
  std::sort(flats, flats + nFlats, [](const Flat& l, const Flat& r) { return l.y < r.y; });

  const int64_t right = width_ - 1;
  size_t nSpans = 0;
  auto addSpan = [&](int64_t xl, int64_t xr) {
    xl = std::max<int64_t>(xl, 0);
    xr = std::min(xr, right);
    if (xl <= xr) spans[nSpans++] = {xl, xr};
  };

  size_t nActive = 0, nextEdge = 0, nextFlat = 0;
  for (int64_t y = yFirst; y <= yLast; ++y) {
    while (nextEdge < nEdges && edges[nextEdge].y0 <= y) active[nActive++] = nextEdge++;
    size_t kept = 0;
    for (size_t i = 0; i < nActive; ++i)
      if (edges[active[i]].y1 > y) active[kept++] = active[i];
    nActive = kept;
    if (nActive == 0 && nextFlat == nFlats && nextEdge == nEdges) break;

    for (size_t i = 0; i < nActive; ++i) {
      const Edge& e = edges[active[i]];
      const int64_t dy = e.y1 - e.y0;  // 0 < dy < 2^32
      const QuotRem x = mulAddDivMod(y - e.y0, e.x1 - e.x0, 0, dy);
      crossings[i] = {e.x0 + x.q, uint64_t(x.r), uint64_t(dy)};
    }
    std::sort(crossings, crossings + nActive, [](const Crossing& l, const Crossing& r) {
      return l.whole != r.whole ? l.whole < r.whole : l.rem * r.den < r.rem * l.den;
    });

    nSpans = 0;
    for (size_t i = 0; i + 1 < nActive; i += 2)
      addSpan(crossings[i].whole + (crossings[i].rem > 0 ? 1 : 0), crossings[i + 1].whole);
    for (; nextFlat < nFlats && flats[nextFlat].y == y; ++nextFlat) addSpan(flats[nextFlat].xl, flats[nextFlat].xr);
    if (nSpans == 0) continue;

    // Merge overlapping runs so each pixel is drawn once.
    std::sort(spans, spans + nSpans, [](const Span& l, const Span& r) { return l.xl < r.xl; });
    Span cur = spans[0];
    for (size_t i = 1; i < nSpans; ++i) {
      if (spans[i].xl <= cur.xr + 1) {
        cur.xr = std::max(cur.xr, spans[i].xr);
      } else {
        fillSpan(y, cur.xl, cur.xr);
        cur = spans[i];
      }
    }
    fillSpan(y, cur.xl, cur.xr);
  }
}

// ---- PNG ------------------------------------------------------------------------------------
// The codec itself is the build's back end (host/image/png_*.cpp).

bool writePng(std::FILE* file, const Canvas& canvas, std::string& reason) {
  if (canvas.data().empty()) {
    reason = "the canvas has no pixels";
    return false;
  }
  std::string message;
  if (png::encode(file, canvas.width(), canvas.height(), canvas.bitsPerPixel() / 8, canvas.data().data(), message))
    return true;
  // A failing write of the file itself shows in ferror and errno; the caller names it.
  if (!std::ferror(file)) reason = message;
  return false;
}

bool writePng(const std::string& path, const Canvas& canvas, std::string& error) {
  std::string reason;
  if (canvas.data().empty()) reason = "the canvas has no pixels";
  else if (writeFileAtomically(path, [&](std::FILE* f, std::string& why) { return writePng(f, canvas, why); }, reason))
    return true;
  error = path + ": " + reason;
  return false;
}

bool readPng(const std::string& path, Canvas& canvas, std::string& error) {
  const int fd = openRegularFile(path, error);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (!file) {
    if (fd >= 0) {
      error = path + ": cannot open: " + std::strerror(errno);
      close(fd);
    }
    return false;
  }
  unsigned char sig[8];
  if (std::fread(sig, 1, 8, file) != 8 || std::memcmp(sig, png::kSignature, 8) != 0) {
    std::fclose(file);
    error = path + ": not a PNG file";
    return false;
  }
  png::Image image;
  std::string message;
  const bool ok = png::decode(file, kMaxPixels, image, message);
  std::fclose(file);
  if (!ok) {
    error = path + ": " + message;
    return false;
  }
  canvas.data_.swap(image.pixels);
  canvas.width_ = image.width;
  canvas.height_ = image.height;
  canvas.bytesPerPixel_ = image.bpp;
  return true;
}

}  // namespace host
