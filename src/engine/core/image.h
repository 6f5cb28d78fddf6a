#pragma once
// An RGBA8 picture in memory: textures, UI pictures, rendered text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sl {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
  std::uint64_t id = nextId();     // unique per image, for GPU texture caches
  std::uint32_t version = 0;       // bump after editing pixels so caches re-upload

  static std::uint64_t nextId();
};

// The widest and tallest picture loadImage accepts: 4096 x 4096 is 64 MiB of pixels, more than
// any texture of the game needs; a bigger one is refused before its pixels are decoded.
constexpr int kMaxImageSide = 4096;

// Loads a PNG/JPEG/TGA/BMP file; nullptr (and an error line) when it cannot, or when it is
// wider or taller than kMaxImageSide.
std::shared_ptr<Image> loadImage(const std::string& path);

}  // namespace sl
