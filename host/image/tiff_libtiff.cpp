// Icons read with libtiff.
#include <unistd.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>

#include "files.h"
#include "host_resource.h"

namespace host {
namespace {

// libtiff reports through callbacks; keep the first message for our own error text.
#if TIFFLIB_VERSION >= 20221213
int tiffError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
  auto* msg = static_cast<std::string*>(user);
  if (msg->empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    *msg = buf;
  }
  return 1;
}
int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
#endif

}  // namespace

bool loadImageRGBA(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba,
                   std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    error = path + ": file not found";
    return false;
  }
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  std::string msg;
#if TIFFLIB_VERSION >= 20221213
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, &tiffError, &msg);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, &tiffWarning, nullptr);
  TIFF* tif = TIFFFdOpenExt(fd, path.c_str(), "r", opts);
  TIFFOpenOptionsFree(opts);
#else
  TIFF* tif = TIFFFdOpen(fd, path.c_str(), "r");
#endif
  auto withReason = [&](const std::string& what) { return path + ": " + what + (msg.empty() ? "" : " (" + msg + ")"); };
  if (!tif) {
    close(fd);  // TIFFClose would own it; a failed open leaves it to us
    error = withReason("not a readable TIFF image");
    return false;
  }
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  // Checked before any pixel is decoded: the header alone decides what the raster costs.
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) {
    TIFFClose(tif);
    error = path + ": image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels refused (at most " +
            std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide) + ")";
    return false;
  }
  std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
  int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  if (!ok) {
    error = withReason("cannot decode TIFF image");
    return false;
  }
  // libtiff hands back premultiplied colour; undo it so callers get straight alpha.
  std::vector<unsigned char> pixels(raster.size() * 4);
  for (size_t i = 0; i < raster.size(); ++i) {
    uint32_t p = raster[i];
    unsigned a = TIFFGetA(p), c[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
    for (int k = 0; k < 3; ++k) {
      unsigned v = c[k];
      if (a > 0 && a < 255) v = std::min(255u, (v * 255 + a / 2) / a);
      pixels[i * 4 + k] = static_cast<unsigned char>(v);
    }
    pixels[i * 4 + 3] = static_cast<unsigned char>(a);
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  rgba = std::move(pixels);
  return true;
}

}  // namespace host
