// A 2D canvas for plug-ins to draw into, and the host's picture viewer.
#pragma once

#include "c4d_plugin.h"
#include "c4d_types.h"

namespace host { struct ClipMapState; }

struct GE_POINT2D {
  LONG x = 0, y = 0;
};

#ifdef API_R12
enum IMAGERESULT { IMAGERESULT_OK = 1, IMAGERESULT_OUTOFMEMORY = 3, IMAGERESULT_PARAM_ERROR = 4 };
enum GE_CM_DRAWMODE { GE_CM_DRAWMODE_COPY = 0, GE_CM_DRAWMODE_BLEND = 1 };
#else
typedef LONG IMAGERESULT;
enum { IMAGERESULT_OK = 1, IMAGERESULT_OUTOFMEMORY = 3, IMAGERESULT_PARAM_ERROR = 4 };
typedef LONG GE_CM_DRAWMODE;
enum { GE_CM_DRAWMODE_COPY = 0, GE_CM_DRAWMODE_BLEND = 1 };
#endif

// Drawing happens between BeginDraw and EndDraw; outside them the drawing calls do nothing.
// Everything is clipped to the canvas. A pen alpha below 255 blends with what lies beneath;
// GE_CM_DRAWMODE_BLEND scales the pen's alpha by its parameter / 255 as well.
class GeClipMap {
 public:
  static GeClipMap* Alloc();
  static void Free(GeClipMap*& map);
  GeClipMap(const GeClipMap&) = delete;
  GeClipMap& operator=(const GeClipMap&) = delete;

  // 24 or 32 bits a pixel, width and height from 1; the new canvas is black (alpha 0 at 32).
  IMAGERESULT Init(LONG w, LONG h, LONG bits = 32);
  LONG GetBw() const;
  LONG GetBh() const;

  void SetDrawMode(GE_CM_DRAWMODE mode, LONG par);
  void BeginDraw();
  void EndDraw();
  // Components 0..255; the pen starts opaque white.
  void SetColor(LONG r, LONG g, LONG b, LONG a = 255);
  // Inclusive corners.
  void FillRect(LONG x1, LONG y1, LONG x2, LONG y2);
  // The closed polygon through cnt points, inside and boundary.
  void FillPolygon(LONG cnt, const GE_POINT2D* p);
  // cnt - 1 segments from point to point.
  void PolyLine(LONG cnt, const GE_POINT2D* p);

  // The canvas as a bitmap, owned by the clip map and valid until the next GetBitmap, Init or
  // Free; null before a successful Init or when memory is short.
  BaseBitmap* GetBitmap();

 private:
  GeClipMap() = default;
  ~GeClipMap();
  host::ClipMapState* state_ = nullptr;
};

// Shows a copy of the bitmap in the host's picture viewer; the caller keeps the bitmap.
// False for a null or empty bitmap.
Bool ShowBitmap(BaseBitmap* bm);
