/*
 * Turns marked-up text into positioned images ready to draw. parseRichText() splits the markup
 * into segments that each carry a link index; layoutText() cuts them into words, measures and
 * wraps them, then renders neighbouring words as runs. The path functions pick a font file by
 * trying to open it. Whatever touches a font goes through one process-wide cache that has no lock,
 * so those calls must not overlap.
 */
#include "engine/ui/text_layout.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/log.h"

namespace sl {

namespace {

bool startsWithAt(const std::string& s, std::size_t i, const char* p) { return s.compare(i, std::strlen(p), p) == 0; }

// One open font per file for the life of the process, set to the size each layout asks for.
// A face per pixel size would cost FreeType and HarfBuzz tables for every size an animated
// label passes through (a pulsing score opens dozens), and those were never closed.
struct FontCache {
  struct Open {
    TTF_Font* font = nullptr;  // null: the file is not a font that can draw letters
    int size = 0;
  };
  std::map<std::string, Open> fonts;
  bool ready = false, failed = false;
  // Fonts have to be closed before TTF_Quit(), which runs only if the library did start.
  ~FontCache() {
    for (auto& [k, f] : fonts)
      if (f.font) TTF_CloseFont(f.font);
    if (ready) TTF_Quit();
  }
};

FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

// size 0 leaves an open font at the size it has.
TTF_Font* openFont(const std::string& path, int size) {
  FontCache& cache = fontCache();
  // Starting the library is tried once; after a failure every call returns null without another
  // attempt or log line.
  if (!cache.ready && !cache.failed) {
    if (TTF_Init() != 0) {
      log::error(std::string("Text: SDL_ttf failed to start: ") + TTF_GetError());
      cache.failed = true;
    } else {
      cache.ready = true;
    }
  }
  if (!cache.ready || path.empty()) return nullptr;
  auto it = cache.fonts.find(path);
  if (it == cache.fonts.end()) {
    const int first = size > 0 ? size : 16;
    FontCache::Open f{TTF_OpenFont(path.c_str(), first), first};
    if (!f.font) {
      log::error("Text: cannot open font " + path + ": " + TTF_GetError());
    } else if (!TTF_GlyphIsProvided(f.font, 'A')) {
      // FreeType takes some damaged files whose faces draw nothing: every label would be blank.
      log::error("Text: font " + path + " has no letters to draw");
      TTF_CloseFont(f.font);
      f.font = nullptr;
    }
    it = cache.fonts.emplace(path, f).first;  // a font that failed is reported once
  }
  FontCache::Open& f = it->second;
  // The font is shared and keeps its last size, so a caller has to finish with one size before
  // asking for another on the same path.
  if (f.font && size > 0 && f.size != size) {
    if (TTF_SetFontSize(f.font, size) != 0) {
      log::error("Text: cannot size font " + path + " to " + std::to_string(size) + ": " + TTF_GetError());
      return nullptr;
    }
    f.size = size;
  }
  return f.font;
}

}  // namespace

int openFontCount() {
  int n = 0;
  for (auto& [path, f] : fontCache().fonts) n += f.font ? 1 : 0;
  return n;
}

namespace {

// Width in pixels at the font's current size and style; 0 for empty text or when SDL_ttf fails.
float measure(TTF_Font* f, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return static_cast<float>(w);
}

std::shared_ptr<Image> renderRun(TTF_Font* f, const std::string& s) {
  SDL_Surface* surf = TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surf) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(surf);
  if (!rgba) return nullptr;
  auto img = std::make_shared<Image>();
  img->width = rgba->w;
  img->height = rgba->h;
  img->rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  // Copied row by row because a surface's pitch can be larger than width * 4, while the image is
  // tightly packed.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(img->rgba.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                static_cast<const Uint8*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return img;
}

struct Word {
  std::string text;
  int link;
  bool spaceAfter;
  bool breakAfter;
};

}  // namespace

// A segment's link is an index into names, or -1 outside a link. Text a, then b inside a link to
// shop, gives segments (a, -1) and (b, 0), with names holding shop. Tags not recognised here, and
// an opening bracket with no closing one after it, stay in the text as written.
std::vector<TextSegment> parseRichText(const std::string& m, std::vector<std::string>& names) {
  names.clear();
  std::vector<TextSegment> out;
  int link = -1;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) out.push_back({cur, link});
    cur.clear();
  };
  static const char* dropped[] = {"<b>", "</b>", "<i>", "</i>", "<u>", "</u>", "</color>", "</size>"};
  for (std::size_t i = 0; i < m.size();) {
    if (m[i] == '<') {
      std::size_t close = m.find('>', i);
      if (close != std::string::npos) {
        std::string tag = m.substr(i, close - i + 1);
        if (startsWithAt(tag, 0, "<link=") || startsWithAt(tag, 0, "<link =")) {
          std::string name = tag.substr(tag.find('=') + 1);
          name.pop_back();  // '>'
          while (!name.empty() && name.front() == ' ') name.erase(0, 1);
          if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
          // Text gathered so far belongs to the previous link, so it goes out before link changes.
          flush();
          names.push_back(name);
          link = static_cast<int>(names.size()) - 1;
          i = close + 1;
          continue;
        }
        if (tag == "</link>") {
          flush();
          link = -1;
          i = close + 1;
          continue;
        }
        // Dropped tags do not flush, so the text on both sides stays in one segment.
        bool drop = startsWithAt(tag, 0, "<color=") || startsWithAt(tag, 0, "<size=");
        for (const char* d : dropped) drop = drop || tag == d;
        if (drop) {
          i = close + 1;
          continue;
        }
      }
    }
    cur += m[i++];
  }
  flush();
  return out;
}

std::string defaultFontPath(const std::string& assetsDir, bool bold) {
  // Asked every frame by every label: remember the answer per assets folder.
  static std::map<std::pair<std::string, bool>, std::string> known;
  auto key = std::make_pair(assetsDir, bold);
  if (auto it = known.find(key); it != known.end()) return it->second;
  // operator[] stores an empty path at once; if the search finds nothing, that entry stays and
  // later calls return it without searching again.
  std::string& found = known[key];
  const char* file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  std::vector<std::string> places;
  if (!assetsDir.empty()) places.push_back(assetsDir + "/fonts/" + file);
  places.push_back(std::string("/usr/share/fonts/truetype/dejavu/") + file);
  // A file that is there but does not open as a font (empty, garbage, cut short) is passed
  // over for the next place, so labels are never left blank by a bad copy.
  std::string passedOver;
  for (const auto& p : places) {
    if (!std::filesystem::is_regular_file(p)) continue;
    // Size 0 tests the file without resizing a font already open.
    if (!openFont(p, 0)) {
      if (passedOver.empty()) passedOver = p;
      continue;
    }
    if (!passedOver.empty()) log::error("Text: " + passedOver + " is not a usable font; using " + p + " instead");
    return found = p;
  }
  static std::once_flag once;
  std::call_once(once, [] {
    log::error(
        "Text: no UI font found. Install Debian's fonts-dejavu-core (scripts/setup.sh does) or put "
        "DejaVuSans.ttf into assets/fonts/");
  });
  return {};
}

std::string usableFontPath(const std::string& fontPath, const std::string& assetsDir, bool bold) {
  if (openFont(fontPath, 0)) return fontPath;
  return defaultFontPath(assetsDir, bold);
}

TextBlock layoutText(const std::vector<TextSegment>& segments, const std::string& fontPath, int pixelSize, bool bold,
                     float wrapWidth) {
  TextBlock block;
  if (pixelSize < 1) pixelSize = 1;
  TTF_Font* font = openFont(fontPath, pixelSize);
  if (!font) return block;
  // The style stays on the shared font, so it is set for each layout, and before measuring because
  // it affects widths. Bold is synthesised only when the path does not name a Bold face.
  TTF_SetFontStyle(font, bold && fontPath.find("Bold") == std::string::npos ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL);
  block.ok = true;
  block.lineHeight = static_cast<float>(TTF_FontLineSkip(font));

  // Words, each remembering whether a space or a line break follows it.
  std::vector<Word> words;
  for (const auto& seg : segments) {
    std::string w;
    // Ends the current word. A space with no word before it marks the previous word instead, so
    // several spaces count as one and a space that opens a segment still separates it from the
    // last one. A line break is stored even with an empty word, which keeps blank lines.
    auto push = [&](bool space, bool brk) {
      if (!w.empty() || brk)
        words.push_back({w, seg.link, space, brk});
      else if (space && !words.empty())
        words.back().spaceAfter = true;
      w.clear();
    };
    for (char c : seg.text) {
      if (c == ' ')
        push(true, false);
      else if (c == '\n')
        push(false, true);
      else if (c != '\r')
        w += c;
    }
    if (!w.empty()) words.push_back({w, seg.link, false, false});
  }

  const float space = measure(font, " ");
  struct Placed {
    const Word* word;
    float x;
    int line;
  };
  std::vector<Placed> placed;
  float x = 0;
  int line = 0;
  bool lineEmpty = true;
  for (const auto& w : words) {
    float ww = measure(font, w.text);
    // A word wider than the wrap width stays whole, because an empty line never wraps. With a
    // width of 100 and x at 60, a word of 40 fits, while one of 41 reaches 101, past 100.5, and
    // starts the next line.
    if (wrapWidth > 0 && !lineEmpty && x + ww > wrapWidth + 0.5f) {
      ++line;
      x = 0;
      lineEmpty = true;
    }
    // Placed points into words, so words must not grow from here on.
    if (!w.text.empty()) placed.push_back({&w, x, line});
    x += ww;
    lineEmpty = lineEmpty && w.text.empty();
    if (w.spaceAfter) x += space;
    if (w.breakAfter) {
      ++line;
      x = 0;
      lineEmpty = true;
    }
  }
  // A trailing line break counts as one more, empty line, and empty text still gives one line of
  // zero width.
  int lines = line + 1;
  block.lineWidths.assign(static_cast<std::size_t>(lines), 0.0f);

  // Consecutive words on a line with the same link become one rendered run.
  for (std::size_t i = 0; i < placed.size();) {
    std::size_t j = i;
    std::string text = placed[i].word->text;
    while (j + 1 < placed.size() && placed[j + 1].line == placed[i].line &&
           placed[j + 1].word->link == placed[i].word->link) {
      // The space belongs to the word before, so it is added before j moves on; a space after the
      // run's last word is not rendered.
      if (placed[j].word->spaceAfter) text += ' ';
      ++j;
      text += placed[j].word->text;
    }
    TextRun run;
    run.image = renderRun(font, text);
    run.x = placed[i].x;
    run.y = static_cast<float>(placed[i].line) * block.lineHeight;
    // When rendering fails the run keeps its measured size with a null image, so the line widths
    // still hold.
    run.w = run.image ? static_cast<float>(run.image->width) : measure(font, text);
    run.h = run.image ? static_cast<float>(run.image->height) : block.lineHeight;
    run.line = placed[i].line;
    run.link = placed[i].word->link;
    auto& lw = block.lineWidths[static_cast<std::size_t>(run.line)];
    lw = std::max(lw, run.x + run.w);
    block.runs.push_back(std::move(run));
    i = j + 1;
  }
  for (float w : block.lineWidths) block.width = std::max(block.width, w);
  block.height = block.lineHeight * static_cast<float>(lines);
  return block;
}

}  // namespace sl
