// GeClipMap over the host's canvas, and the picture viewer behind ShowBitmap.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "c4d.h"
#include "host_alloc.h"
#include "host_canvas.h"
#include "host_viewer.h"

namespace host {

// Holds what a GeClipMap draws with. The mode, its parameter and the pen are stored as the caller
// gave them, so the effective alpha can be worked out afresh whenever one of them changes.
struct ClipMapState {
  Canvas canvas;
  BaseBitmap* bitmap = nullptr;
  bool drawing = false;
  LONG mode = GE_CM_DRAWMODE_COPY, par = 0;
  LONG pen[4] = {255, 255, 255, 255};
  std::vector<CanvasPoint> points;  // scratch, kept for its capacity

  // The returned pointer refers to the shared scratch vector, so it holds only until the next
  // call. Callers check for a positive count and a non-null array first.
  const CanvasPoint* convert(LONG cnt, const GE_POINT2D* p) {
    points.resize(size_t(cnt));
    for (LONG i = 0; i < cnt; ++i) points[size_t(i)] = {p[i].x, p[i].y};
    return points.data();
  }
  void applyPen() {
    LONG a = pen[3];
    // Blending scales the pen's alpha by par, clamped to 0..255: alpha 200 with par 128 gives 200
    // * 128 / 255 = 100. The result goes only to the canvas, so repeated calls don't compound.
    if (mode == GE_CM_DRAWMODE_BLEND) a = a * std::min<LONG>(std::max<LONG>(par, 0), 255) / 255;
    canvas.setColor(pen[0], pen[1], pen[2], a);
  }
};

namespace {

std::vector<Canvas>& viewer() {
  static std::vector<Canvas> pictures;
  return pictures;
}
// Counts pictures shown since the last clear, including those already dropped from the viewer, so
// it can exceed the viewer's size.
size_t shownTotal = 0;

// Canvas hands out its pixels read-only; the buffer itself belongs to a non-const canvas, so
// writing through it is sound.
unsigned char* writablePixels(Canvas& c) { return const_cast<unsigned char*>(c.data().data()); }

}  // namespace

const std::vector<Canvas>& shownPictures() { return viewer(); }
const Canvas* lastShownPicture() { return viewer().empty() ? nullptr : &viewer().back(); }
size_t shownPictureCount() { return shownTotal; }
void clearPictureViewer() {
  viewer().clear();
  shownTotal = 0;
}

}  // namespace host

GeClipMap* GeClipMap::Alloc() {
  if (!host::allocationAllowed()) return nullptr;
  GeClipMap* map = new (std::nothrow) GeClipMap;
  if (!map) return nullptr;
  map->state_ = new (std::nothrow) host::ClipMapState;
  if (!map->state_) {
    delete map;
    return nullptr;
  }
  return map;
}

void GeClipMap::Free(GeClipMap*& map) {
  delete map;
  map = nullptr;
}

GeClipMap::~GeClipMap() {
  // The state is null here when Alloc could not allocate it and deletes the half-built map.
  if (state_) BaseBitmap::Free(state_->bitmap);
  delete state_;
}

IMAGERESULT GeClipMap::Init(LONG w, LONG h, LONG bits) {
  if (w < 1 || h < 1 || (bits != 24 && bits != 32)) return IMAGERESULT_PARAM_ERROR;
  if (!host::allocationAllowed() || !state_->canvas.init(w, h, bits)) return IMAGERESULT_OUTOFMEMORY;
  // The bitmap of the previous canvas goes only once the new canvas is ready; a pointer from an
  // earlier GetBitmap is invalid after a successful Init.
  BaseBitmap::Free(state_->bitmap);
  return IMAGERESULT_OK;
}

LONG GeClipMap::GetBw() const { return state_->canvas.width(); }
LONG GeClipMap::GetBh() const { return state_->canvas.height(); }

void GeClipMap::SetDrawMode(GE_CM_DRAWMODE mode, LONG par) {
  state_->mode = mode == GE_CM_DRAWMODE_BLEND ? GE_CM_DRAWMODE_BLEND : GE_CM_DRAWMODE_COPY;
  state_->par = par;
  state_->applyPen();
}

void GeClipMap::BeginDraw() { state_->drawing = true; }
void GeClipMap::EndDraw() { state_->drawing = false; }

void GeClipMap::SetColor(LONG r, LONG g, LONG b, LONG a) {
  state_->pen[0] = r;
  state_->pen[1] = g;
  state_->pen[2] = b;
  state_->pen[3] = a;
  state_->applyPen();
}

void GeClipMap::FillRect(LONG x1, LONG y1, LONG x2, LONG y2) {
  // Drawing calls are silently ignored outside BeginDraw and EndDraw.
  if (state_->drawing) state_->canvas.fillRect(x1, y1, x2, y2);
}

void GeClipMap::FillPolygon(LONG cnt, const GE_POINT2D* p) {
  if (state_->drawing && p && cnt > 0) state_->canvas.fillPolygon(state_->convert(cnt, p), cnt);
}

void GeClipMap::PolyLine(LONG cnt, const GE_POINT2D* p) {
  if (state_->drawing && p && cnt > 1) state_->canvas.polyLine(state_->convert(cnt, p), cnt);
}

// Copies the canvas into a bitmap that the map keeps and owns. Later drawing shows up in it only
// after another call, which refills the same bitmap; before a successful Init the result is null.
BaseBitmap* GeClipMap::GetBitmap() {
  const host::Canvas& c = state_->canvas;
  if (c.width() < 1) return nullptr;
  BaseBitmap*& bmp = state_->bitmap;
  if (!bmp) bmp = BaseBitmap::Alloc();
  if (!bmp || !bmp->Init(c.width(), c.height(), c.bitsPerPixel())) {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  const size_t count = size_t(c.width()) * size_t(c.height());
  const unsigned char* src = c.data().data();
  unsigned char* dst = bmp->Pixels().data();
  if (c.bitsPerPixel() == 32) {
    std::copy(src, src + 4 * count, dst);
  } else {
    // A 24-bit canvas packs three bytes a pixel while the bitmap stores four, so each pixel is
    // widened and made opaque.
    for (size_t i = 0; i < count; ++i, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 255;
    }
  }
  return bmp;
}

Bool ShowBitmap(BaseBitmap* bm) {
  if (!bm || bm->GetBw() < 1 || bm->GetBh() < 1) return false;
  const size_t count = size_t(bm->GetBw()) * size_t(bm->GetBh());
  // The copy below reads four bytes per pixel whatever the depth, so a shorter buffer is refused.
  if (bm->Pixels().size() < 4 * count) return false;
  const int bits = bm->GetBt() == 24 ? 24 : 32;
  host::Canvas picture;
  if (!picture.init(bm->GetBw(), bm->GetBh(), bits)) return false;
  const unsigned char* src = bm->Pixels().data();
  unsigned char* dst = host::writablePixels(picture);
  if (bits == 32) {
    std::copy(src, src + 4 * count, dst);
  } else {
    for (size_t i = 0; i < count; ++i, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  std::vector<host::Canvas>& pictures = host::viewer();
  // At capacity the oldest picture makes room. Erasing and appending can move the others, so a
  // pointer from lastShownPicture should not be kept across this call.
  if (pictures.size() >= host::kViewerCapacity) pictures.erase(pictures.begin());
  pictures.push_back(std::move(picture));
  ++host::shownTotal;
  return true;
}
