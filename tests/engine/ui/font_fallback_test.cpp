// The UI font: a bad copy in the project's fonts folder (empty, garbage, cut short) gives way to
// Debian's DejaVu Sans with an error line, and labels still draw their letters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "engine/core/log.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_fixture.h"
#include "support/process.h"

namespace sl {
namespace {

namespace fs = std::filesystem;
// Ends in a slash because the tests append bare file names to it.
const std::string kSystemFonts = "/usr/share/fonts/truetype/dejavu/";

// Reads the whole file in binary mode, so font bytes come through unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Joins those of the last 100 log entries that contain "Text:", so messages from other parts of
// the engine cannot upset a check for silence. Callers clear the log first, or lines from an
// earlier case would count too.
std::string textLog() {
  std::string text;
  for (auto& l : log::recent(100))
    if (l.text.find("Text:") != std::string::npos) text += l.text + "\n";
  return text;
}

// Glyph quads drawn for one label in an engine on the given assets folder.
std::size_t glyphVertices(const std::string& assetsDir, bool bold, const std::string& namedFont = "") {
  EngineOptions eo;
  eo.assetsDir = assetsDir;
  Engine engine(eo);
  test::setScreen(engine, 640, 360);
  Object* canvas = engine.createObject("Canvas");
  canvas->addComponent<Canvas>();
  Object* label = engine.createObject("Label", canvas);
  test::place(*label, {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0, 0, 0});
  Text* t = label->addComponent<Text>();
  t->text = "PLAY";
  t->fontSize = 40;
  t->bold = bold;
  // An empty name leaves the component's own font setting as it was, which is how the default font
  // gets tested.
  if (!namedFont.empty()) t->font.path = namedFont;
  engine.runFrame(1.0 / 60);
  UiDrawList out;
  engine.service<UiDrawProvider>()->buildDrawList(out, 640, 360);
  std::size_t n = 0;
  for (const auto& b : out.batches)
    if (b.image) n += b.triangles.size();
  return n;
}

TEST(FontFallback, ABadProjectFontGivesWayToTheSystemFont) {
  if (!fs::exists(kSystemFonts + "DejaVuSans.ttf")) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  // The fixed seed makes the garbage bytes the same on every run.
  std::mt19937 rng(17);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(rng() & 0xff);
  struct Case {
    const char* name;
    bool bold;
    std::function<std::string(const std::string& file)> contents;  // of the project's copy
    bool projectCopyUsed;
  };
  const Case cases[] = {
      {"zero bytes", false, [](const std::string&) { return std::string(); }, false},
      {"zero bytes, bold", true, [](const std::string&) { return std::string(); }, false},
      {"garbage", false, [&](const std::string&) { return noise; }, false},
      {"a font cut short", false, [](const std::string& f) { return slurp(kSystemFonts + f).substr(0, 4096); }, false},
      {"a text file", true, [](const std::string&) { return std::string("not a font\n"); }, false},
      // A sound copy is still the project's first choice.
      {"a good font", false, [](const std::string&) { return slurp(kSystemFonts + "DejaVuSerif.ttf"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = test::tempDir("font-fallback");
    const std::string file = c.bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    fs::create_directories(dir + "/fonts");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the font lookup reads it.
    std::ofstream(dir + "/fonts/" + file, std::ios::binary) << c.contents(file);
    log::clear();
    const std::string chosen = defaultFontPath(dir, c.bold);
    // For "zero bytes, bold" this expects DejaVuSans-Bold.ttf from the system folder; for "a good
    // font", DejaVuSans.ttf in the temporary folder, though its bytes are the serif face.
    EXPECT_EQ(chosen, c.projectCopyUsed ? dir + "/fonts/" + file : kSystemFonts + file);
    EXPECT_GT(glyphVertices(dir, c.bold), 0u) << "the label draws its letters";
    const std::string said = textLog();
    if (c.projectCopyUsed) {
      // A usable project copy must cause no "Text:" line at all, neither from the direct lookup
      // nor from drawing.
      EXPECT_EQ(said, "");
    } else {
      EXPECT_NE(said.find(dir + "/fonts/" + file + " is not a usable font; using " + kSystemFonts + file),
                std::string::npos)
          << said;
    }
    fs::remove_all(dir);
  }
}

TEST(FontFallback, ALabelWithABadFontOfItsOwnDrawsInTheDefaultFont) {
  if (!fs::exists(kSystemFonts + "DejaVuSans.ttf")) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::string dir = test::tempDir("font-named");
  fs::create_directories(dir + "/fonts");
  // Only Title.ttf is written: 300 letters that are no font. Missing.ttf below is never created,
  // so both an unreadable and an absent font are covered.
  std::ofstream(dir + "/fonts/Title.ttf", std::ios::binary) << std::string(300, 'x');
  log::clear();
  EXPECT_GT(glyphVertices(dir, false, "fonts/Title.ttf"), 0u);
  EXPECT_GT(glyphVertices(dir, false, "fonts/Missing.ttf"), 0u);
  const std::string said = textLog();
  // The label gave a relative path; the message must show it resolved against the assets folder.
  EXPECT_NE(said.find("cannot open font " + dir + "/fonts/Title.ttf"), std::string::npos) << said;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sl
