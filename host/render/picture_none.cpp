// The picture back end of a build without an off-screen OpenGL renderer: pictures are refused.
#include "host_picture.h"

namespace host {

bool pictureRendererAvailable() { return false; }

bool rasterise(const PictureScene&, Canvas&, std::string& error) {
  error = "this host was built without a picture renderer (OSMesa)";
  return false;
}

}  // namespace host
