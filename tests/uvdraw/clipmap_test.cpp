// GeClipMap over the host canvas, and the picture viewer behind ShowBitmap.
#include <gtest/gtest.h>

#include "c4d.h"
#include "host.h"
#include "host_viewer.h"

namespace {

// Checks drawing into a GeClipMap pixel by pixel, and what ShowBitmap leaves in the picture
// viewer. A case allocates a map, calls Init for size and depth, paints between BeginDraw and
// EndDraw, then reads the result through GetBitmap. The viewer's pictures and the
// allocation-failure setting belong to the host and outlast a case, so the fixture resets them.
// The holder frees its map on leaving scope, also when an ASSERT returns early.
struct ClipMapHolder {
  GeClipMap* map = GeClipMap::Alloc();
  ~ClipMapHolder() { GeClipMap::Free(map); }
};

class ClipMap : public ::testing::Test {
 protected:
  void SetUp() override { host::clearPictureViewer(); }
  void TearDown() override {
    // Cancels a failure that was armed but not used up, for instance after an early ASSERT, so
    // that the next case can allocate.
    host::failAllocations(0, 0);
    host::clearPictureViewer();
  }
};

TEST_F(ClipMap, InitChecksItsArguments) {
  ClipMapHolder h;
  ASSERT_TRUE(h.map);
  const LONG bad[][3] = {{0, 5, 24}, {5, 0, 32}, {-1, 5, 24}, {5, 5, 16}, {5, 5, 8}};
  for (const auto& b : bad) EXPECT_EQ(h.map->Init(b[0], b[1], b[2]), IMAGERESULT_PARAM_ERROR) << b[0] << b[1] << b[2];
  EXPECT_EQ(h.map->GetBitmap(), nullptr);
  EXPECT_EQ(h.map->Init(7, 3, 24), IMAGERESULT_OK);
  EXPECT_EQ(h.map->GetBw(), 7);
  EXPECT_EQ(h.map->GetBh(), 3);
  // Makes the next allocation fail, which Init has to report without giving up the 7 by 3 bitmap
  // it already holds.
  host::failAllocations(0, 1);
  EXPECT_EQ(h.map->Init(4, 4, 32), IMAGERESULT_OUTOFMEMORY);
  EXPECT_EQ(h.map->GetBw(), 7);  // left as it was
}

TEST_F(ClipMap, AllocAndFreeFollowTheHostsAllocator) {
  host::failAllocations(0, 1);
  EXPECT_EQ(GeClipMap::Alloc(), nullptr);
  GeClipMap* map = GeClipMap::Alloc();
  ASSERT_TRUE(map);
  GeClipMap::Free(map);
  EXPECT_EQ(map, nullptr);
  GeClipMap::Free(map);  // freeing null is fine
}

TEST_F(ClipMap, DrawsOnlyBetweenBeginAndEnd) {
  ClipMapHolder h;
  ASSERT_EQ(h.map->Init(4, 2, 24), IMAGERESULT_OK);
  h.map->SetColor(10, 20, 30);
  // The pen set before BeginDraw is kept, but this fill is dropped: otherwise pixel (0,0) would be
  // 10,20,30 and not black.
  h.map->FillRect(0, 0, 3, 1);  // not drawing yet
  h.map->BeginDraw();
  // Both corners belong to the rectangle, so 1,0 to 1,0 paints one pixel.
  h.map->FillRect(1, 0, 1, 0);
  const GE_POINT2D line[2] = {{0, 1}, {3, 1}};
  h.map->SetColor(1, 2, 3, 255);
  h.map->PolyLine(2, line);
  h.map->EndDraw();
  // If this still drew, row 0 would turn to 1,2,3 as well.
  h.map->FillRect(0, 0, 3, 1);
  BaseBitmap* bmp = h.map->GetBitmap();
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->GetBt(), 24);
  const std::vector<unsigned char>& px = bmp->Pixels();
  // Four columns by two rows at four bytes make 32 bytes, so a 24-bit map has an alpha byte here
  // too.
  ASSERT_EQ(px.size(), 4u * 2 * 4);
  // Row 0: black, the pen, black, black; row 1: the line. Alpha is opaque at 24 bits.
  const unsigned char expected[] = {0, 0, 0, 255, 10, 20, 30, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                    1, 2, 3, 255, 1, 2, 3, 255,    1, 2, 3, 255, 1, 2, 3, 255};
  EXPECT_EQ(std::vector<unsigned char>(px.begin(), px.end()),
            std::vector<unsigned char>(std::begin(expected), std::end(expected)));
}

TEST_F(ClipMap, PolygonsFillInsideAndBoundaryAndBlend) {
  ClipMapHolder h;
  ASSERT_EQ(h.map->Init(5, 5, 32), IMAGERESULT_OK);
  h.map->BeginDraw();
  h.map->SetColor(0, 0, 0, 255);
  h.map->FillRect(0, 0, 4, 4);
  const GE_POINT2D tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  h.map->SetColor(200, 100, 50, 255);
  h.map->FillPolygon(3, tri);
  // A half-transparent pen, halved again by the blend mode.
  h.map->SetDrawMode(GE_CM_DRAWMODE_BLEND, 128);
  // White at blend value 128 over black gives 255 * 128 / 255 = 128. Pixel (4,4) lies outside the
  // triangle, so the black fill is what it blends with.
  h.map->SetColor(255, 255, 255, 255);
  h.map->FillRect(4, 4, 4, 4);
  h.map->SetDrawMode(GE_CM_DRAWMODE_COPY, 0);
  h.map->EndDraw();
  const std::vector<unsigned char>& px = h.map->GetBitmap()->Pixels();
  auto at = [&](int x, int y, int c) { return px[size_t(4 * (5 * y + x) + c)]; };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // The slanted edge joins (4,0) and (0,4), so its pixels have x + y = 4 and count as filled.
      bool inside = x + y <= 4;
      EXPECT_EQ(at(x, y, 0), inside ? 200 : (x == 4 && y == 4 ? 128 : 0)) << x << "," << y;
      EXPECT_EQ(at(x, y, 3), 255);
    }
}

TEST_F(ClipMap, ShowBitmapKeepsACopyAtTheBitmapsDepth) {
  for (LONG bits : {24, 32}) {
    SCOPED_TRACE(bits);
    host::clearPictureViewer();
    GeClipMap* map = GeClipMap::Alloc();
    ASSERT_EQ(map->Init(3, 2, bits), IMAGERESULT_OK);
    map->BeginDraw();
    map->SetColor(9, 8, 7, 255);
    map->FillRect(2, 1, 2, 1);
    map->EndDraw();
    EXPECT_TRUE(ShowBitmap(map->GetBitmap()));
    GeClipMap::Free(map);  // the viewer's copy outlives the bitmap
    const host::Canvas* shown = host::lastShownPicture();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->bitsPerPixel(), bits);
    EXPECT_EQ(shown->width(), 3);
    EXPECT_EQ(shown->height(), 2);
    host::Canvas::Pixel p = shown->pixel(2, 1), q = shown->pixel(0, 0);
    EXPECT_EQ(p.r, 9);
    EXPECT_EQ(p.g, 8);
    EXPECT_EQ(p.b, 7);
    EXPECT_EQ(p.a, 255);
    EXPECT_EQ(q.r, 0);
    // A pixel nobody painted is opaque at 24 bits, but keeps alpha 0 at 32.
    EXPECT_EQ(q.a, bits == 24 ? 255 : 0);
  }
}

TEST_F(ClipMap, ViewerKeepsTheLastPictures) {
  EXPECT_FALSE(ShowBitmap(nullptr));
  BaseBitmap* empty = BaseBitmap::Alloc();
  EXPECT_FALSE(ShowBitmap(empty));
  BaseBitmap::Free(empty);
  EXPECT_TRUE(host::shownPictures().empty());

  ClipMapHolder h;
  // The width tells the pictures apart: with two more than the capacity, widths 1 and 2 drop out
  // and 3 is the oldest left.
  for (LONG w = 1; w <= LONG(host::kViewerCapacity) + 2; ++w) {
    ASSERT_EQ(h.map->Init(w, 1, 24), IMAGERESULT_OK);
    ASSERT_TRUE(ShowBitmap(h.map->GetBitmap()));
  }
  const std::vector<host::Canvas>& shown = host::shownPictures();
  ASSERT_EQ(shown.size(), host::kViewerCapacity);
  EXPECT_EQ(shown.front().width(), 3);
  EXPECT_EQ(shown.back().width(), LONG(host::kViewerCapacity) + 2);
}

TEST_F(ClipMap, BitmapAllocationFailureGivesNull) {
  ClipMapHolder h;
  ASSERT_EQ(h.map->Init(3, 3, 24), IMAGERESULT_OK);
  // Armed after Init, which allocates too and would use up the failure. The next GetBitmap
  // succeeds, so a failed call is not remembered.
  host::failAllocations(0, 1);
  EXPECT_EQ(h.map->GetBitmap(), nullptr);
  EXPECT_TRUE(h.map->GetBitmap());
}

}  // namespace
