// PNG through libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>

#include "png_codec.h"

namespace host::png {
namespace {

// Encodes and decodes PNG streams with libpng, turning its longjmp errors into a false result and
// a reason. The public functions own a Status and hand it to the stream functions, which register
// it with libpng; the error callback writes its text there and jumps back to the setjmp point,
// where the libpng structs are freed. Only after that return is the text copied into the caller's
// std::string.
struct Status {
  char message[256];
};

// Must not return, since libpng cannot go on after an error. The text is copied first because the
// jump leaves the frames below.
void onError(png_structp png, png_const_charp msg) {
  auto* status = static_cast<Status*>(png_get_error_ptr(png));
  std::snprintf(status->message, sizeof status->message, "%s", msg ? msg : "libpng error");
  png_longjmp(png, 1);
}

// Silences warnings, which libpng would otherwise print to stderr; they do not stop the work.
void onWarning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors: libpng reports errors by longjmp.
bool writeStream(FILE* file, int width, int height, int bpp, const unsigned char* pixels, Status& status) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &status, onError, onWarning);
  if (!png) {
    std::snprintf(status.message, sizeof status.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(status.message, sizeof status.message, "out of memory");
    return false;
  }
  // Every later libpng error lands here with a nonzero value, so both structs must exist before
  // this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               bpp == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = size_t(width) * size_t(bpp);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + size_t(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The image lives in the caller's frame, so changing it after setjmp is safe.
bool readStream(FILE* file, int64_t maxPixels, Image& image, Status& status) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &status, onError, onWarning);
  if (!png) {
    std::snprintf(status.message, sizeof status.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(status.message, sizeof status.message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  // The caller has already consumed the 8 signature bytes, so libpng must not look for them again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
  if (w < 1 || h < 1 || uint64_t(w) * h > uint64_t(maxPixels)) {
    std::snprintf(status.message, sizeof status.message, "image of %lux%lu pixels is too large",
                  static_cast<unsigned long>(w), static_cast<unsigned long>(h));
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // An interlaced image takes 7 passes over the same rows, each filling in more pixels, so the
  // whole image is held in memory; otherwise there is one pass.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Asked only after png_read_update_info, so the count reflects the conversions above: plain grey
  // gives 3, grey with alpha 4.
  const int channels = png_get_channels(png, info);
  if (channels != 3 && channels != 4) png_error(png, "unsupported pixel layout");
  image.width = int(w);
  image.height = int(h);
  image.bpp = channels;
  // Caught here so that the exception cannot skip destroying the libpng structs.
  try {
    image.pixels.assign(size_t(w) * h * size_t(channels), 0);
  } catch (const std::bad_alloc&) {
    std::snprintf(status.message, sizeof status.message, "out of memory");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const size_t stride = size_t(w) * size_t(channels);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, image.pixels.data() + y * stride, nullptr);
  // Reads on to the end of the PNG; an error here still fails the call, though image is already
  // filled.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool encode(std::FILE* file, int width, int height, int bpp, const unsigned char* pixels, std::string& reason) {
  Status status{};
  if (writeStream(file, width, height, bpp, pixels, status)) return true;
  reason = status.message;
  return false;
}

bool decode(std::FILE* file, int64_t maxPixels, Image& image, std::string& reason) {
  Status status{};
  if (readStream(file, maxPixels, image, status)) return true;
  reason = status.message;
  return false;
}

}  // namespace host::png
