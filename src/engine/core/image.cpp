#include "engine/core/image.h"

#include <stb/stb_image.h>

#include <atomic>

#include "engine/core/log.h"

namespace sl {

std::uint64_t Image::nextId() {
  static std::atomic<std::uint64_t> counter{1};
  return counter++;
}

std::shared_ptr<Image> loadImage(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // The header alone gives the size; a file too big is never decoded (two 16384-square
  // pictures would take over 3 GB before the first frame).
  if (stbi_info(path.c_str(), &w, &h, &n) && (w > kMaxImageSide || h > kMaxImageSide)) {
    log::error("cannot load image " + path + ": " + std::to_string(w) + " x " + std::to_string(h) +
               " pixels is past the limit of " + std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide));
    return nullptr;
  }
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    log::error("cannot load image " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
    return nullptr;
  }
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(data);
  return img;
}

}  // namespace sl
