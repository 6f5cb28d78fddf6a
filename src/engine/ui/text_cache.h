#pragma once
// The rendered form of a Text, kept until what it depends on changes (private to the UI).
#include <string>
#include <vector>

#include "engine/ui/text_layout.h"
#include "engine/ui/widgets.h"

namespace sl {

struct Text::Cache {
  std::string text, font;
  int pixelSize = 0;
  bool bold = false, rich = false;
  int wrap = 0;
  TextBlock block;
  std::vector<std::string> links;
};

// The laid-out text of a widget at a pixel scale and wrap width (pixels, <= 0: none).
const Text::Cache& textCache(Text& t, float scale, float wrapWidth);

// Offset of a block's top-left inside a rectangle for an alignment, and of a line inside it.
struct TextPlacement {
  float left = 0, top = 0;  // screen pixels: rectangle-relative x, and y of the block top
};

}  // namespace sl
