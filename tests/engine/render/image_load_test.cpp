// Pictures from files: a picture past the size limit is refused from its header, before its
// pixels are decoded; pictures within it load as they are.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "support/process.h"

namespace sl {
namespace {

std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void be32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xff);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  be32(out, crc32(body));
}

// A PNG that claims w x h RGBA pixels and carries none: what a hostile file needs to make a
// decoder allocate w * h * 4 bytes.
void writeHeaderOnlyPng(const std::string& path, std::uint32_t w, std::uint32_t h) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, not interlaced
  chunk(png, "IHDR", ihdr);
  chunk(png, "IEND", "");
  std::ofstream(path, std::ios::binary) << png;
}

void writeRealPng(const std::string& path, int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = 200;
    img.rgba[i + 3] = 255;
  }
  ASSERT_TRUE(writePng(img, path));
}

std::string imageLog() {
  std::string text;
  for (auto& l : log::recent(50))
    if (l.text.find("cannot load image") != std::string::npos) text += l.text + "\n";
  return text;
}

TEST(ImageLoad, PicturesPastTheSizeLimitAreRefusedBeforeDecoding) {
  static_assert(kMaxImageSide == 4096);
  enum class Kind { Real, HeaderOnly };
  struct Case {
    const char* name;
    Kind kind;
    int w, h;
    bool loads;
    const char* says;  // in the error line when it does not
  };
  const Case cases[] = {
      {"square at the limit's width", Kind::Real, 4096, 8, true, ""},
      {"tall at the limit", Kind::Real, 8, 4096, true, ""},
      {"one column too wide", Kind::Real, 4097, 2, false, "4097 x 2 pixels is past the limit of 4096 x 4096"},
      {"one row too tall", Kind::Real, 2, 4097, false, "2 x 4097 pixels is past the limit of 4096 x 4096"},
      {"a 16384 square claimed", Kind::HeaderOnly, 16384, 16384, false, "16384 x 16384 pixels is past the limit"},
      {"wide and flat claimed", Kind::HeaderOnly, 1000000, 1, false, "1000000 x 1 pixels is past the limit"},
      // Within the limit the decoder itself finds the missing pixels.
      {"within the limit, no pixels", Kind::HeaderOnly, 4096, 4096, false, "cannot load image"},
  };
  const std::string dir = test::tempDir("image-load");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/picture.png";
    if (c.kind == Kind::Real)
      writeRealPng(path, c.w, c.h);
    else
      writeHeaderOnlyPng(path, static_cast<std::uint32_t>(c.w), static_cast<std::uint32_t>(c.h));
    log::clear();
    auto img = loadImage(path);
    if (c.loads) {
      ASSERT_TRUE(img) << imageLog();
      EXPECT_EQ(img->width, c.w);
      EXPECT_EQ(img->height, c.h);
      EXPECT_EQ(img->rgba.size(), static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h) * 4);
      EXPECT_EQ(img->rgba[0], 200);
      EXPECT_EQ(imageLog(), "");
    } else {
      EXPECT_FALSE(img);
      const std::string said = imageLog();
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      EXPECT_NE(said.find(path), std::string::npos) << "the line names the file: " << said;
      if (c.w <= kMaxImageSide && c.h <= kMaxImageSide) {
        EXPECT_EQ(said.find("past the limit"), std::string::npos) << said;
      }
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sl
