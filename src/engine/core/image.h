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

// Loads a PNG/JPEG/TGA/BMP file; nullptr (and an error line) when it cannot.
std::shared_ptr<Image> loadImage(const std::string& path);

}  // namespace sl
