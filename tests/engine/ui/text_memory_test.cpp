// What the UI's text keeps in memory: one open font per font file whatever sizes are drawn,
// and runs that render as a font freshly opened at their size would.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/engine.h"
#include "engine/ui/text_layout.h"

namespace sl {
namespace {

// The run as SDL_ttf draws it with a font opened just for this size: the reference.
std::vector<std::uint8_t> freshRender(const std::string& font, int px, const std::string& s, int& w, int& h) {
  TTF_Font* f = TTF_OpenFont(font.c_str(), px);
  EXPECT_NE(f, nullptr) << TTF_GetError();
  if (!f) return {};
  SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(surf);
  TTF_CloseFont(f);
  w = rgba->w;
  h = rgba->h;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    std::memcpy(out.data() + static_cast<std::size_t>(y) * w * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(w) * 4);
  SDL_FreeSurface(rgba);
  return out;
}

TEST(TextFonts, APulsingLabelKeepsOneFontOpenAndEverySizeRendersAsAFreshFont) {
  Engine engine;
  const std::string font = defaultFontPath(engine.assetsDir(), false);
  ASSERT_FALSE(font.empty()) << "install fonts-dejavu-core (scripts/setup.sh)";
  const std::vector<TextSegment> score{{"SCORE : 200", -1}};
  ASSERT_TRUE(layoutText(score, font, 30, false, 0).ok);
  const int open = openFontCount();
  // A score pulse: up through the sizes and back down, then sizes revisited out of order.
  std::vector<int> sizes;
  for (int px = 30; px <= 48; ++px) sizes.push_back(px);
  for (int px = 48; px >= 30; --px) sizes.push_back(px);
  for (int px : {12, 72, 31, 30}) sizes.push_back(px);
  for (int px : sizes) {
    SCOPED_TRACE(px);
    TextBlock b = layoutText(score, font, px, false, 0);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.runs.size(), 1u);
    ASSERT_TRUE(b.runs[0].image);
    int w = 0, h = 0;
    auto ref = freshRender(font, px, "SCORE : 200", w, h);
    EXPECT_EQ(b.runs[0].image->width, w);
    EXPECT_EQ(b.runs[0].image->height, h);
    EXPECT_TRUE(b.runs[0].image->rgba == ref) << "the glyphs of the size before must not linger";
    EXPECT_EQ(openFontCount(), open) << "a size is not a font of its own";
  }
}

}  // namespace
}  // namespace sl
