// Icons read by a small reader of uncompressed baseline TIFF (8-bit grey or RGB, with or without
// alpha, in strips), for targets without libtiff. The plug-in's icons are of this kind; a
// compressed or otherwise unusual TIFF is refused as not readable.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "host_resource.h"

namespace host {
namespace {

// Decodes an uncompressed strip TIFF held in memory into straight-alpha RGBA rows, top first. The
// byte order comes from the header, then the directory's entries are gathered into local settings,
// those settings are checked, and only then are pixels copied strip by strip. Offsets and counts
// come from the file, so a range is tested with has() before the unchecked u16 and u32 or the
// pixel loop read it.
struct TiffFile {
  const std::string& bytes;
  bool bigEndian = false;

  // Subtracts instead of adding, so a huge size cannot wrap round. In a 100-byte file, offset 96
  // with size 8 fails because only 4 bytes are left.
  bool has(uint64_t offset, uint64_t size) const { return offset <= bytes.size() && size <= bytes.size() - offset; }
  uint32_t u16(uint64_t at) const {
    const auto b = [&](uint64_t i) { return uint32_t(static_cast<unsigned char>(bytes[size_t(at + i)])); };
    return bigEndian ? (b(0) << 8 | b(1)) : (b(1) << 8 | b(0));
  }
  uint32_t u32(uint64_t at) const {
    return bigEndian ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
  }
};

// One directory entry's values (SHORT or LONG), inline or at their offset; false when malformed.
bool entryValues(const TiffFile& f, uint64_t entry, std::vector<uint32_t>& values) {
  // The caller has checked that the entry's 12 bytes lie in the file: tag, type, count, then the
  // value or its offset.
  const uint32_t type = f.u16(entry + 2), count = f.u32(entry + 4);
  const uint32_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
  // The cap limits what one entry can make the vector allocate, and refusing a count of 0 lets
  // callers read values[0].
  if (size == 0 || count == 0 || count > (1u << 20)) return false;
  uint64_t at = entry + 8;
  // Values of up to 4 bytes sit in the entry itself. Three SHORTs need 6 bytes, so the field holds
  // their offset instead.
  if (uint64_t(count) * size > 4) at = f.u32(entry + 8);
  if (!f.has(at, uint64_t(count) * size)) return false;
  values.resize(count);
  for (uint32_t i = 0; i < count; ++i) values[i] = size == 2 ? f.u16(at + 2 * i) : f.u32(at + 4 * i);
  return true;
}

}  // namespace

bool loadImageRGBA(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba,
                   std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    error = path + ": file not found";
    return false;
  }
  std::string bytes;
  if (!readRegularFile(path, bytes, error)) return false;
  const auto unreadable = [&](const char* why) {
    error = path + ": not a readable TIFF image (" + why + ")";
    return false;
  };
  TiffFile f{bytes};
  // The length is passed explicitly because both marks contain a NUL byte.
  if (!f.has(0, 8) || !(bytes.compare(0, 4, "II*\0", 4) == 0 || bytes.compare(0, 4, "MM\0*", 4) == 0))
    return unreadable("no TIFF header");
  // Has to be set before the first u16 or u32, which depend on it.
  f.bigEndian = bytes[0] == 'M';
  const uint64_t dir = f.u32(4);
  if (!f.has(dir, 2) || !f.has(dir + 2, uint64_t(f.u16(dir)) * 12)) return unreadable("directory out of the file");

  // These values stand when a tag is absent: no compression, one sample per pixel and a single
  // strip for the whole image. The photometric default matches no accepted kind, so a file without
  // that tag is refused.
  uint32_t w = 0, h = 0, compression = 1, photometric = 99, spp = 1, planar = 1, rowsPerStrip = UINT32_MAX;
  std::vector<uint32_t> bits{8}, offsets, counts, extra;
  for (uint32_t i = 0, n = f.u16(dir); i < n; ++i) {
    const uint64_t entry = dir + 2 + 12 * uint64_t(i);
    std::vector<uint32_t> v;
    const uint32_t tag = f.u16(entry);
    const bool known = tag == 256 || tag == 257 || tag == 258 || tag == 259 || tag == 262 || tag == 273 ||
                       tag == 277 || tag == 278 || tag == 279 || tag == 284 || tag == 338;
    // Skipped before its values are read, so an unused tag of another type, such as a rational
    // resolution, does not fail the file.
    if (!known) continue;
    if (!entryValues(f, entry, v)) return unreadable("malformed directory entry");
    switch (tag) {
      case 256: w = v[0]; break;
      case 257: h = v[0]; break;
      case 258: bits = v; break;
      case 259: compression = v[0]; break;
      case 262: photometric = v[0]; break;
      case 273: offsets = v; break;
      case 277: spp = v[0]; break;
      case 278: rowsPerStrip = v[0]; break;
      case 279: counts = v; break;
      case 284: planar = v[0]; break;
      case 338: extra = v; break;
    }
  }
  // Checked before any pixel is decoded: the header alone decides what the raster costs.
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) {
    error = path + ": image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels refused (at most " +
            std::to_string(kMaxImageSide) + "x" + std::to_string(kMaxImageSide) + ")";
    return false;
  }
  const uint32_t colours = photometric == 2 ? 3 : 1;
  if (compression != 1) return unreadable("compressed");
  if (photometric != 1 && photometric != 2) return unreadable("neither grey nor RGB");
  if (planar != 1 || spp < colours || spp > 8) return unreadable("unsupported sample layout");
  for (uint32_t b : bits)
    if (b != 8) return unreadable("not 8 bits per sample");
  if (rowsPerStrip == 0) return unreadable("no rows per strip");
  // Rounds up: 100 rows at 32 per strip give (100 + 31) / 32 = 4 strips. Limiting rowsPerStrip to
  // h makes the absent-tag default give 1.
  const uint64_t strips = (uint64_t(h) + std::min<uint64_t>(rowsPerStrip, h) - 1) / std::min<uint64_t>(rowsPerStrip, h);
  if (offsets.size() < strips || counts.size() < strips) return unreadable("strips missing");

  // The first sample after the colours is taken as alpha; further ones are stepped over. Only an
  // extra-sample value of 1 marks the colours as premultiplied.
  const bool alpha = spp > colours;
  const bool premultiplied = alpha && !extra.empty() && extra[0] == 1;
  const uint64_t rowBytes = uint64_t(w) * spp, perStrip = std::min<uint64_t>(rowsPerStrip, h);
  std::vector<unsigned char> pixels(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    const uint64_t strip = y / perStrip, within = (y % perStrip) * rowBytes;
    // The row must fit both the strip's stated byte count and the file. With 32 rows per strip,
    // row 40 is in strip 1, 8 rows in.
    if (within + rowBytes > counts[size_t(strip)] || !f.has(offsets[size_t(strip)] + within, rowBytes)) {
      error = path + ": cannot decode TIFF image (a strip is cut short)";
      return false;
    }
    const unsigned char* src = reinterpret_cast<const unsigned char*>(bytes.data()) + offsets[size_t(strip)] + within;
    for (uint32_t x = 0; x < w; ++x, src += spp) {
      unsigned char* dst = &pixels[(size_t(y) * w + x) * 4];
      const unsigned a = alpha ? src[colours] : 255;
      for (int k = 0; k < 3; ++k) {
        // Grey repeats sample 0 in all three channels. For premultiplied colour, 64 at alpha 128
        // becomes (64 * 255 + 64) / 128 = 128; alpha 0 is left out to avoid dividing by zero.
        unsigned v = src[colours == 3 ? k : 0];
        // Straight alpha for callers, as from libtiff.
        if (premultiplied && a > 0 && a < 255) v = std::min(255u, (v * 255 + a / 2) / a);
        dst[k] = static_cast<unsigned char>(v);
      }
      dst[3] = static_cast<unsigned char>(a);
    }
  }
  // The outputs are set only here, so a failed call leaves the caller's size and pixels as they
  // were.
  width = int(w);
  height = int(h);
  rgba = std::move(pixels);
  return true;
}

}  // namespace host
