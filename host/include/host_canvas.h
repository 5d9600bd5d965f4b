// The stand-in host's 2D canvas: backs GeClipMap and the picture viewer. Integer pixel grid,
// everything clipped, no write outside the buffer whatever the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct CanvasPoint {
  int x, y;
};

class Canvas {
 public:
  struct Pixel {
    unsigned char r, g, b, a;
  };

  // 24 (RGB) or 32 (RGBA) bits; width, height >= 1 and width*height <= 2^28. A new canvas is
  // all zero bytes: black, and alpha 0 at 32 bits. On failure the canvas is left as it was.
  // Before the first successful init the canvas is 0x0 with 0 bits and drawing does nothing.
  bool init(int width, int height, int bitsPerPixel);
  int width() const { return width_; }
  int height() const { return height_; }
  int bitsPerPixel() const { return bytesPerPixel_ * 8; }

  // The pen; components clamped to 0..255. Default: opaque white. Alpha 255 replaces pixels,
  // alpha < 255 blends each channel as (src*a + dst*(255-a) + 127)/255 and, at 32 bits, sets
  // the pixel's alpha to a + dst_a*(255-a)/255. Every primitive touches a pixel once at most
  // (except where a polyline crosses itself), so translucent shapes blend evenly.
  void setColor(int r, int g, int b, int a);

  // Inclusive corners, in any order.
  void fillRect(int x1, int y1, int x2, int y2);

  // Closed polygon (last point joins the first), even-odd rule. Pixel (x, y) is filled when
  // the point (x, y) lies inside or on the boundary. Zero-area polygons (all points on one
  // line, or equal) draw the segment between their two extreme points as a line; 1 point draws
  // a pixel, 2 points a line.
  void fillPolygon(const CanvasPoint* points, int count);

  // count-1 segments, points[i] to points[i+1]; fewer than 2 points draw nothing. Joints are
  // drawn once.
  void polyLine(const CanvasPoint* points, int count);

  // Bresenham from (x1, y1) to (x2, y2), both ends drawn, ties rounded away from the start.
  // Clipping is exact: the pixels drawn are those of the unclipped walk that fall inside.
  void line(int x1, int y1, int x2, int y2);

  // {0, 0, 0, 0} outside the canvas; a = 255 at 24 bits.
  Pixel pixel(int x, int y) const;

  // Rows top to bottom, 3 (RGB) or 4 (RGBA) bytes a pixel, no row padding.
  const std::vector<unsigned char>& data() const { return data_; }
  // The same bytes for a renderer that fills the whole canvas at once.
  unsigned char* bytes() { return data_.data(); }

 private:
  friend bool readPng(const std::string& path, Canvas& canvas, std::string& error);

  struct Edge {  // non-horizontal polygon edge, y0 < y1
    int64_t x0, y0, x1, y1;
  };
  struct Flat {  // boundary run lying on one row: a horizontal edge or an edge's top end
    int64_t y, xl, xr;
  };
  struct Crossing {  // exact x = whole + rem/den, 0 <= rem < den
    int64_t whole;
    uint64_t rem, den;
  };
  struct Span {
    int64_t xl, xr;
  };

  void drawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool skipFirst);
  void fillSpan(int64_t y, int64_t xl, int64_t xr);  // already clipped
  void plot(int64_t x, int64_t y);

  int width_ = 0, height_ = 0, bytesPerPixel_ = 0;
  unsigned char pen_[4] = {255, 255, 255, 255};
  std::vector<unsigned char> data_;

  // Scratch for fillPolygon, kept to reuse its capacity.
  std::vector<Edge> edges_;
  std::vector<size_t> active_;
  std::vector<Flat> flats_;
  std::vector<Crossing> crossings_;
  std::vector<Span> spans_;
};

// libpng, 8 bits a channel, RGB or RGBA as the canvas. Replaces path atomically
// (writeFileAtomically); on failure nothing is left behind and error says "path: reason".
bool writePng(const std::string& path, const Canvas& canvas, std::string& error);
// The same into an open file; the reason names no path.
bool writePng(std::FILE* file, const Canvas& canvas, std::string& reason);

// Any PNG libpng reads, converted to 8-bit RGB (24 bits) or RGBA (32 bits, when the file has
// alpha or transparency). On failure the canvas is unchanged and error says "path: reason".
bool readPng(const std::string& path, Canvas& canvas, std::string& error);

}  // namespace host
