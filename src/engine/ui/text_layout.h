#pragma once
// Text shaping for the UI (private to src/engine/ui): markup parsing, word wrap and
// rendering of runs with SDL2_ttf. No window or GL is needed.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"

namespace sl {

struct TextSegment {
  std::string text;
  int link = -1;  // index into the link names, -1 for plain text
};

// Splits rich-text markup into segments; fills names with the link names in order.
// <link="name">...</link> (quotes optional) makes a link; <b>, <i>, <u>, <color=...>, <size=...>
// and their closings are dropped. Anything else stays as text.
std::vector<TextSegment> parseRichText(const std::string& markup, std::vector<std::string>& names);

struct TextRun {
  std::shared_ptr<Image> image;  // white glyphs, coverage in alpha
  float x = 0, y = 0;            // pixels from the block's top-left, y downward
  float w = 0, h = 0;
  int line = 0;
  int link = -1;
};

struct TextBlock {
  std::vector<TextRun> runs;
  std::vector<float> lineWidths;
  float lineHeight = 0;
  float height = 0;  // all lines
  float width = 0;   // widest line
  bool ok = false;   // false: no font
};

// Lays out and renders segments at a pixel size; wrapWidth <= 0 does not wrap.
TextBlock layoutText(const std::vector<TextSegment>& segments, const std::string& fontPath, int pixelSize, bool bold,
                     float wrapWidth);

// Fonts held open (one per font file, whatever sizes were drawn).
int openFontCount();

// The default UI font file: the project's assets/fonts, then Debian's DejaVu Sans, whichever
// opens as a font first (a bad copy in assets/fonts is passed over with an error line); empty
// with an error line when neither does.
std::string defaultFontPath(const std::string& assetsDir, bool bold);
// fontPath when it opens as a font, else the default font.
std::string usableFontPath(const std::string& fontPath, const std::string& assetsDir, bool bold);

}  // namespace sl
