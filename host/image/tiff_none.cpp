// Builds without libtiff (Windows: mingw-w64 has no libtiff package) read no icons. A missing
// icon never fails a registration: the host leaves it out and says so on its diagnostics.
#include "host_resource.h"

namespace host {

bool loadImageRGBA(const std::string& path, int&, int&, std::vector<unsigned char>&, std::string& error) {
  error = path + ": TIFF images are not read by this build (no libtiff)";
  return false;
}

}  // namespace host
