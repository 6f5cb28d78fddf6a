/*
 * Turns an RGBA image into a PNG file through stb_image_write, refusing sizes that the pixel
 * buffer cannot fill.
 */
#include <stb/stb_image_write.h>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace sl {

bool writePng(const Image& image, const std::string& path) {
  // Widening to size_t before multiplying keeps a large picture from overflowing int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    log::error("screenshot: no picture to write");
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    log::error("screenshot: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace sl
