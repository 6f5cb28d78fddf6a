/*
 * Lists the player's proven levels five to a page and lets them be ridden, exported or imported.
 * refresh() rereads the library into levels_ and redraws the rows from it, and play() and
 * exportRow() then turn a row back into an index with the same page_, so the list and the widgets
 * must change together. An import runs as a separate job: importLevels() starts it and onFrame()
 * picks up its end. A level to ride is handed on through the GameConstant statics, which must be
 * set before the menu is called.
 */
#include "game/frontend/my_levels_card.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/frontend/menus_script_handler.h"
#include "game/state/game_constant.h"
#include "game/trials/ride_time.h"

namespace sl::game {

namespace fs = std::filesystem;

// This block needs its partner line SL_ADD_COMPONENT(registry, MyLevelsCard) in
// game_components.cpp.
SL_REGISTER_COMPONENT(MyLevelsCard) {
  reg.field("dialog", &MyLevelsCard::dialog)
      .field("title", &MyLevelsCard::title)
      .field("empty", &MyLevelsCard::empty)
      .field("status", &MyLevelsCard::status)
      .field("rows", &MyLevelsCard::rows)
      .field("playButtons", &MyLevelsCard::playButtons)
      .field("exportButtons", &MyLevelsCard::exportButtons)
      .field("prevButton", &MyLevelsCard::prevButton)
      .field("nextButton", &MyLevelsCard::nextButton);
  // The number play and exportRow take is a row on the current page, 0 to 4, not an index into the
  // whole list.
  reg.op("open", &MyLevelsCard::open)
      .op("close", &MyLevelsCard::close)
      .op("step", &MyLevelsCard::step)
      .op("play", &MyLevelsCard::play)
      .op("exportRow", &MyLevelsCard::exportRow)
      .op("importLevels", &MyLevelsCard::importLevels);
}

namespace {
// Indexed by the level's world number, so the order matters; a further world also needs the clamp
// in myLevelRowText raised.
const char* const kWorlds[] = {"FOREST", "DESERT", "SNOW"};

}  // namespace

std::string myLevelRowText(const levels::UserLevelInfo& l) {
  std::string s = l.name + "  \u00b7  " + kWorlds[std::clamp(l.world, 0, 2)];
  // A time of the player's own takes the place of the gold target; with neither, the row ends
  // after the world.
  if (l.bestCentis > 0) {
    s += "  \u00b7  BEST " + trials::formatRideTime(l.bestCentis);
    if (l.bestMedal > 0) s += std::string(" ") + trials::medalName(static_cast<trials::Medal>(l.bestMedal));
  } else if (l.medals) {
    s += "  \u00b7  GOLD " + trials::formatRideTime(l.medals->gold);
  }
  return s;
}

// Drops the last part of the replays folder, so /data/replays gives /data. Callers must test for
// an empty result before they build paths on it.
std::string MyLevelsCard::dataDir(const Engine& engine) {
  const ReplaySystem* r = engine.findSystem<ReplaySystem>();
  if (!r || r->folder().empty()) return {};
  return fs::path(r->folder()).parent_path().string();
}

// Built anew for each call, rule file included, so nothing is cached between a refresh and an
// export.
levels::UserLevels MyLevelsCard::library() const {
  return levels::UserLevels(dataDir(engine()), engine().assetsDir(),
                            levels::RuleBook::load(engine().assetPath("levels/rules.json")));
}

void MyLevelsCard::onFirstFrame() {
  if (!openOnStart) return;
  // The flag is static and outlives the scene, so it is cleared here or the card would open at
  // each later menu start.
  openOnStart = false;
  if (Menus_Script_Handler* m = Menus_Script_Handler::msh.get()) m->DataIatialize();
  open();
}

void MyLevelsCard::onFrame() {
  if (!job_.finished()) return;
  std::string report;
  for (const std::string& l : job_.results(3)) report += (report.empty() ? "" : "\n") + l;
  log::info("my levels: import ended: " + report);
  // The list is reread first so that freshly imported levels show along with the result; refresh()
  // leaves the status line alone.
  refresh();
  setStatus(report.empty() ? std::string("Nothing imported (") + job_.report() + ")" : report);
}

void MyLevelsCard::open() {
  if (Object* d = dialog.get()) d->setActive(true);
  page_ = 0;
  refresh();
  // A running import keeps its message when the card is closed and opened again.
  if (!importing()) setStatus("");
  log::info("my levels: " + std::to_string(levels_.size()) + " proven levels");
}

void MyLevelsCard::close() {
  if (Object* d = dialog.get()) d->setActive(false);
}

bool MyLevelsCard::isOpen() const {
  const Object* d = dialog.get();
  return d && d->activeInHierarchy();
}

void MyLevelsCard::step(int direction) {
  // Rounds up: 11 levels give (11 + 4) / 5 = 3 pages. An empty list counts as one page, which
  // keeps the modulo below from dividing by zero.
  const int pages = std::max(1, (static_cast<int>(levels_.size()) + kRows - 1) / kRows);
  // Going back adds pages - 1 so the value never turns negative: from page 0 of 3, (0 + 2) % 3 is
  // 2, the last page.
  page_ = (page_ + (direction < 0 ? pages - 1 : 1)) % pages;
  refresh();
}

void MyLevelsCard::refresh() {
  levels_.clear();
  const std::string dir = dataDir(engine());
  if (!dir.empty()) {
    // A failure in loading the rules or listing the levels is logged and leaves the list empty,
    // and the card is still drawn.
    try {
      std::vector<std::string> problems;
      for (auto& l : library().list(&engine().settings(), &problems))
        if (l.proven) levels_.push_back(std::move(l));
      for (const std::string& p : problems) log::error("my levels: " + p);
    } catch (const std::exception& e) {
      log::error(std::string("my levels: ") + e.what());
    }
  }
  const int pages = std::max(1, (static_cast<int>(levels_.size()) + kRows - 1) / kRows);
  // The list may have shrunk since the last draw: on page 2 with 11 levels cut to 10, two pages
  // remain and page_ drops to 1.
  page_ = std::clamp(page_, 0, pages - 1);
  for (const Ref<Object>* b : {&prevButton, &nextButton})
    if (Object* o = b->get()) o->setActive(pages > 1);
  if (Text* t = title.get())
    t->setText(pages > 1 ? "MY LEVELS  \u00b7  " + std::to_string(page_ + 1) + "/" + std::to_string(pages)
                         : std::string("MY LEVELS"));
  if (Text* t = empty.get()) {
    t->object().setActive(levels_.empty());
    t->setText(
        "No levels of your own yet.\nMake one with CREATE on the home screen: ride it to the finish "
        "and save it.\nOr put a .stuntlevel file in " +
        (dir.empty() ? std::string("the import folder") : (fs::path(dir) / "import").string()) + " and press IMPORT.");
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Page 1, row 2 shows level 1 * 5 + 2 = 7, the same sum play() and exportRow() use.
    const std::size_t at = static_cast<std::size_t>(page_) * kRows + i;
    const bool has = at < levels_.size();
    if (Text* t = rows[i].get()) t->setText(has ? myLevelRowText(levels_[at]) : std::string());
    if (i < playButtons.size())
      if (Object* b = playButtons[i].get()) b->setActive(has);
    if (i < exportButtons.size())
      if (Object* b = exportButtons[i].get()) b->setActive(has);
  }
}

void MyLevelsCard::setStatus(const std::string& s) {
  if (Text* t = status.get()) t->setText(s);
}

std::string MyLevelsCard::statusText() const {
  const Text* t = status.get();
  return t ? t->text : std::string();
}

void MyLevelsCard::play(int row) {
  // The bounds test also covers the blank rows of a part-filled last page.
  const int at = page_ * kRows + row;
  if (row < 0 || row >= kRows || at >= static_cast<int>(levels_.size())) return;
  const levels::UserLevelInfo& l = levels_[static_cast<std::size_t>(at)];
  GameConstant::userLevelFile = l.file;
  GameConstant::userLevelName = l.name;
  log::info("my levels: play " + l.name);
  close();
  if (Menus_Script_Handler* m = Menus_Script_Handler::msh.get()) m->PlayUserLevel();
}

void MyLevelsCard::exportRow(int row) {
  const int at = page_ * kRows + row;
  if (row < 0 || row >= kRows || at >= static_cast<int>(levels_.size())) return;
  const auto saved = library().exportLevel(levels_[static_cast<std::size_t>(at)].name);
  log::info("my levels: " + saved.message);
  setStatus(saved.ok ? "Exported to " + (fs::path(dataDir(engine())) / "export" /
                                         (levels_[static_cast<std::size_t>(at)].name + ".stuntlevel"))
                                            .string()
                     : saved.message);
}

void MyLevelsCard::importLevels() {
  if (importing()) return;
  const std::string dir = dataDir(engine());
  if (dir.empty()) {
    setStatus("There is no data folder to import into");
    return;
  }
  const fs::path in = fs::path(dir) / "import";
  // With an error code, a folder that can't be made or read doesn't throw; the search finds
  // nothing and the player gets the hint below.
  std::error_code ec;
  fs::create_directories(in, ec);
  bool any = false;
  // Stops at the first match, since only the presence of a file matters here; the extension is
  // compared with its case.
  for (fs::directory_iterator it(in, ec), end; !ec && it != end && !any; it.increment(ec))
    any = it->path().extension() == ".stuntlevel";
  if (!any) {
    setStatus("Put .stuntlevel files in " + in.string() + ", then press IMPORT");
    return;
  }
  std::string error;
  if (!job_.start({"--import-level", "--data-dir", dir, "--assets", engine().assetsDir()},
                  (in / "import-report.txt").string(), &error)) {
    setStatus("The import could not start (" + error + ")");
    return;
  }
  log::info("my levels: importing from " + in.string());
  // Stays up until onFrame() sees the job end and replaces it with the outcome.
  setStatus("Importing from " + in.string() + ": riding each proof...");
}

}  // namespace sl::game
