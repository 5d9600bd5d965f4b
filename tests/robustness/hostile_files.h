// Files a hostile user hands the host: special files, and a copy of the plug-in's res/ folder to
// break.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "temp_folder.h"

// A FIFO at path (no writer ever opens it: a reader that waits for one hangs).
inline std::filesystem::path makeFifo(const std::filesystem::path& path) {
#ifdef _WIN32
  if (true)  // no FIFOs in Windows' file systems: the tests that make one are skipped there
#else
  if (mkfifo(path.c_str(), 0644) != 0)
#endif
 throw std::runtime_error("cannot make the FIFO " + path.string());
  return path;
}

// A plug-in folder of its own holding a copy of the plug-in's res/, to break one file of.
class PluginFolderCopy {
 public:
  PluginFolderCopy() {
    std::filesystem::copy(std::string(TESSARY_SOURCE_DIR) + "/res", res(), std::filesystem::copy_options::recursive);
  }
  std::string folder() const { return temp_.path().string(); }
  std::filesystem::path res() const { return temp_.path() / "res"; }
  // Replaces res/<rel> with text.
  std::filesystem::path put(const std::string& rel, const std::string& text) const {
    std::filesystem::remove(res() / rel);
    return temp_.write("res/" + rel, text);
  }

 private:
  TempFolder temp_{"tessary-plugin"};
};

// A little-endian TIFF of a few hundred bytes whose header claims width x height 8-bit grey
// pixels in one strip.
inline std::string tiffClaiming(uint32_t width, uint32_t height) {
  std::string t = std::string("II*\0", 4);
  auto u16 = [&](uint16_t v) { t += char(v & 0xff); t += char(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xffff)); u16(uint16_t(v >> 16)); };
  const uint16_t kShort = 3, kLong = 4;
  struct Tag {
    uint16_t id, type;
    uint32_t value;
  };
  const uint32_t data = 8 + 2 + 9 * 12 + 4;
  const Tag tags[] = {{256, kLong, width}, {257, kLong, height}, {258, kShort, 8},      {259, kShort, 1},
                      {262, kShort, 1},    {273, kLong, data},   {277, kShort, 1},      {278, kLong, height},
                      {279, kLong, 1024}};
  u32(8);
  u16(9);
  for (const Tag& tag : tags) {
    u16(tag.id);
    u16(tag.type);
    u32(1);
    if (tag.type == kShort) {
      u16(uint16_t(tag.value));
      u16(0);
    } else {
      u32(tag.value);
    }
  }
  u32(0);
  return t + std::string(1024, '\x7f');
}
