// PNG through the header-only stb_image and stb_image_write, for targets without libpng.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "png_codec.h"

namespace host::png {
namespace {

void writeToFile(void* context, void* data, int size) {
  std::fwrite(data, 1, size_t(size), static_cast<std::FILE*>(context));
}

}  // namespace

bool encode(std::FILE* file, int width, int height, int bpp, const unsigned char* pixels, std::string& reason) {
  if (stbi_write_png_to_func(&writeToFile, file, width, height, bpp, pixels, width * bpp)) return true;
  reason = "out of memory";
  return false;
}

bool decode(std::FILE* file, int64_t maxPixels, Image& image, std::string& reason) {
  // stb reads the stream from its start, signature included.
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  int w = 0, h = 0, components = 0;
  if (!stbi_info_from_file(file, &w, &h, &components)) {
    reason = stbi_failure_reason();
    return false;
  }
  if (w < 1 || h < 1 || int64_t(w) * h > maxPixels) {
    reason = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is too large";
    return false;
  }
  // Grey becomes RGB, and alpha (grey + alpha, RGBA) is kept, as with libpng's expansion.
  const int channels = components == 2 || components == 4 ? 4 : 3;
  unsigned char* data = stbi_load_from_file(file, &w, &h, &components, channels);
  if (!data) {
    reason = stbi_failure_reason();
    return false;
  }
  try {
    image.pixels.assign(data, data + size_t(w) * size_t(h) * size_t(channels));
  } catch (const std::bad_alloc&) {
    stbi_image_free(data);
    reason = "out of memory";
    return false;
  }
  stbi_image_free(data);
  image.width = w;
  image.height = h;
  image.bpp = channels;
  return true;
}

}  // namespace host::png
