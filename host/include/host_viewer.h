// The stand-in host's picture viewer: what ShowBitmap showed, for tests and the host program.
#pragma once

#include <cstddef>
#include <vector>

#include "host_canvas.h"

namespace host {

// The viewer keeps the last pictures shown, oldest first, each a copy at the bitmap's depth
// (24 bits: RGB, else RGBA).
constexpr size_t kViewerCapacity = 8;
const std::vector<Canvas>& shownPictures();
// The picture shown last, or null.
const Canvas* lastShownPicture();
// How many pictures were shown since the last clear, those dropped included.
size_t shownPictureCount();
void clearPictureViewer();

}  // namespace host
