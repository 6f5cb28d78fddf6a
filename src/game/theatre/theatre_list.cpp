#include "game/theatre/theatre_list.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/theatre/theatre.h"

namespace sl::game {

namespace fs = std::filesystem;

SL_REGISTER_COMPONENT(TheatreList) {
  reg.field("rows", &TheatreList::rows)
      .field("pageText", &TheatreList::pageText)
      .field("messageText", &TheatreList::messageText)
      .field("tabText", &TheatreList::tabText)
      .field("backScene", &TheatreList::backScene)
      .op("openRow", &TheatreList::openRow)
      .op("page", &TheatreList::page)
      .op("showFiles", &TheatreList::showFiles)
      .op("toggleFiles", &TheatreList::toggleFiles)
      .op("back", &TheatreList::back)
      .op("refresh", &TheatreList::refresh);
}

namespace {
void setLabel(Object* o, const std::string& s) {
  if (!o) return;
  Text* t = o->getComponent<Text>();
  if (!t) t = o->getComponentInChildren<Text>(true);
  if (t) t->setText(s);
}
}  // namespace

int TheatreList::pageCount() const {
  return std::max<int>(1, (static_cast<int>(entries_.size()) + kRowsPerPage - 1) / kRowsPerPage);
}

void TheatreList::onFirstFrame() {
  Theatre& theatre = engine().system<Theatre>();
  refresh();
  // Another screen (the records card) hands a replay over by its path in the data folder.
  Settings& s = engine().settings();
  const std::string handed = s.getString(kTheatreReplayKey, "");
  if (!handed.empty() || s.hasKey(kTheatreReplayKey)) {
    s.setString(kTheatreReplayKey, "");
    std::string why;
    const std::string path = dataRelativePath(theatre.dataDir(), handed, why);
    if (path.empty()) {
      message_ = handed.empty() ? "" : "cannot play " + why;
    } else {
      open(path);
      return;
    }
  }
  fill();
}

void TheatreList::refresh() {
  Theatre& theatre = engine().system<Theatre>();
  const std::string dir = theatre.dataDir();
  entries_ = dir.empty() ? std::vector<TheatreEntry>{}
             : files_    ? listReplayFiles((fs::path(dir) / kExportFolder).string())
                         : listKeptRuns((fs::path(dir) / "replays").string());
  page_ = std::clamp(page_, 0, pageCount() - 1);
  std::size_t damaged = 0;
  for (const TheatreEntry& e : entries_) damaged += e.readable ? 0 : 1;
  log::info("theatre: " + std::to_string(entries_.size()) + (files_ ? " exported files" : " kept runs") + " listed, " +
            std::to_string(damaged) + " damaged");
  fill();
}

void TheatreList::fill() {
  Object* holder = rows.get();
  if (holder) {
    const auto kids = holder->transform().children();
    for (std::size_t i = 0; i < kids.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(page_ * kRowsPerPage) + i;
      Object* row = kids[i];
      const bool has = i < static_cast<std::size_t>(kRowsPerPage) && at < entries_.size();
      row->setActive(has);
      if (!has) continue;
      const TheatreEntry& e = entries_[at];
      setLabel(row->transform().find("Label"), describe(e));
      if (UiImage* img = row->getComponent<UiImage>())
        img->color = e.readable ? Color{0.19f, 0.22f, 0.30f, 1} : Color{0.45f, 0.14f, 0.12f, 1};
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "PAGE %d / %d", page_ + 1, pageCount());
  setLabel(pageText.get(), buf);
  const std::string dir = engine().system<Theatre>().dataDir();
  setLabel(tabText.get(), files_ ? "EXPORTED FILES  ·  " + (fs::path(dir) / kExportFolder).string()
                                 : "KEPT RUNS  ·  the last and the best of each level");
  std::string msg = message_;
  if (msg.empty() && entries_.empty())
    msg = files_ ? "No exported replays yet: export one while watching it." : "No runs kept yet: ride a level first.";
  setLabel(messageText.get(), msg);
}

void TheatreList::openRow(int i) {
  const long long at = static_cast<long long>(page_) * kRowsPerPage + i;
  if (i < 0 || i >= kRowsPerPage || at >= static_cast<long long>(entries_.size())) return;
  const TheatreEntry& e = entries_[static_cast<std::size_t>(at)];
  if (!e.readable) {
    message_ = "cannot play " + e.fault;
    fill();
    return;
  }
  open(e.path);
}

void TheatreList::open(const std::string& path) {
  const std::string why = engine().system<Theatre>().playFile(path);
  if (why.empty()) return;
  message_ = why;
  fill();
}

void TheatreList::page(int direction) {
  page_ = std::clamp(page_ + (direction > 0 ? 1 : -1), 0, pageCount() - 1);
  fill();
}

void TheatreList::showFiles(bool files) {
  files_ = files;
  page_ = 0;
  message_.clear();
  refresh();
}

void TheatreList::back() { engine().loadScene(backScene); }

void TheatreList::onFrame() {
  // The pad's shoulders turn the page (the arrows move the focus ring); Escape, pad B or Back
  // goes back.
  const Input& in = engine().input();
  if (in.gamepadButtonDown(9)) page(-1);
  if (in.gamepadButtonDown(10)) page(1);
  if (in.keyDown(Key::Escape) || in.gamepadButtonDown(1) || in.gamepadButtonDown(4)) back();
}

}  // namespace sl::game
