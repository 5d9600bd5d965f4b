// The PNG codec behind host::writePng and host::readPng; each build links one back end
// (libpng, or stb where the target has no libpng).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host::png {

inline constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

struct Image {
  int width = 0, height = 0, bpp = 0;  // bpp: 3 (RGB) or 4 (RGBA) bytes per pixel
  std::vector<unsigned char> pixels;   // rows top first
};

// Writes 8-bit RGB (bpp 3) or RGBA (bpp 4) rows, top first, to file as one PNG. On failure
// reason says why, unless the stream itself failed (the caller sees that in ferror).
bool encode(std::FILE* file, int width, int height, int bpp, const unsigned char* pixels, std::string& reason);

// Decodes the PNG whose 8-byte signature has just been read from file (and checked) into RGB or
// RGBA rows: grey becomes RGB, a palette or 16-bit samples 8-bit colour, transparency alpha. An
// image of more than maxPixels pixels is refused before its pixels are decoded.
bool decode(std::FILE* file, int64_t maxPixels, Image& image, std::string& reason);

}  // namespace host::png
