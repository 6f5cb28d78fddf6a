/*
 * Shows one level's stored runs and starts a ride against one of them or its replay. openLevel and
 * step pick the level, and refresh loads its records into records_, the copy that the row numbers
 * given to race and watch index. RecordsLink reaches the card across a scene change through the
 * static openOnStart, which onFirstFrame reads in the menu.
 */
#include "game/trials/records_card.h"

#include <algorithm>
#include <ctime>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/frontend/menus_script_handler.h"
#include "game/frontend/my_levels_card.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"
#include "game/trials/record_runs.h"

namespace sl::game {

SL_REGISTER_COMPONENT(RecordsCard) {
  reg.field("dialog", &RecordsCard::dialog)
      .field("title", &RecordsCard::title)
      .field("rows", &RecordsCard::rows)
      .field("raceButtons", &RecordsCard::raceButtons)
      .field("watchButtons", &RecordsCard::watchButtons)
      .field("levelCount", &RecordsCard::levelCount);
  reg.op("open", &RecordsCard::open)
      .op("openLevel", &RecordsCard::openLevel)
      .op("step", &RecordsCard::step)
      .op("close", &RecordsCard::close)
      .op("race", &RecordsCard::race)
      .op("raceTarget", &RecordsCard::raceTarget)
      .op("watch", &RecordsCard::watch);
}

std::string recordRowText(int rank, const trials::RunRecord& r) {
  char date[32] = "";
  const std::time_t t = static_cast<std::time_t>(r.dateSec);
  std::tm tm{};
  // The date stays empty if the time cannot be converted.
  if (localtime_r(&t, &tm)) std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
  // Bikes are stored from 0 and shown from 1.
  return std::to_string(rank) + ".  " + trials::formatRideTime(r.centis) + "  \u00b7  " + std::to_string(r.score) +
         " PTS  \u00b7  BIKE " + std::to_string(r.bike + 1) + "  \u00b7  " + date;
}

void RecordsCard::onFirstFrame() {
  if (openOnStart <= 0) return;
  const int n = openOnStart;
  // Cleared before the card opens, so a later return to the menu does not open it again.
  openOnStart = 0;
  // Back from a finished level: the strip, with the card over it.
  if (Menus_Script_Handler* m = Menus_Script_Handler::msh.get()) m->DataIatialize();
  openLevel(n);
}

void RecordsCard::open() { openLevel(engine().settings().getInt(GameConstant::currentLevelpref, 1)); }

void RecordsCard::openLevel(int level) {
  // The inner max keeps the upper bound at 1 or more, which clamp needs when levelCount is 0. With
  // 12 levels, a request for 15 shows 12.
  level_ = std::clamp(level, 1, std::max(1, levelCount));
  if (Object* d = dialog.get()) d->setActive(true);
  refresh();
  log::info("records card: level " + std::to_string(level_) + ", " + std::to_string(records_.size()) + " runs");
}

void RecordsCard::step(int direction) {
  const int n = std::max(1, levelCount);
  // Wraps at both ends by working from 0. With 12 levels, back from 1 gives (0 + 11) % 12 + 1 =
  // 12, and on from 12 gives 12 % 12 + 1 = 1. A direction of 0 counts as forward.
  level_ = (level_ - 1 + (direction < 0 ? n - 1 : 1)) % n + 1;
  refresh();
}

void RecordsCard::close() {
  if (Object* d = dialog.get()) d->setActive(false);
}

bool RecordsCard::isOpen() const {
  const Object* d = dialog.get();
  // Tests the whole hierarchy, so the card counts as closed while a parent of the dialog is
  // hidden.
  return d && d->activeInHierarchy();
}

void RecordsCard::refresh() {
  const std::string key = trials::stuntLevelKey(level_);
  records_ = trials::loadRecords(engine().settings(), key);
  if (Text* t = title.get()) t->setText("RECORDS  \u00b7  LEVEL " + std::to_string(level_));
  // The number of row widgets sets how many runs are shown. The first row also carries the message
  // for an empty list.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool has = i < records_.size();
    if (Text* t = rows[i].get())
      t->setText(has      ? recordRowText(static_cast<int>(i) + 1, records_[i])
                 : i == 0 ? std::string("No finished run yet: finish the level to set a record")
                          : std::string());
    // A row whose replay is gone can still be read, not raced or watched.
    const bool file = has && !trials::recordFile(engine(), key, records_[i]).empty();
    // The button lists may be shorter than the rows.
    if (i < raceButtons.size())
      if (Object* b = raceButtons[i].get()) b->setActive(file);
    if (i < watchButtons.size())
      if (Object* b = watchButtons[i].get()) b->setActive(file);
  }
}

void RecordsCard::race(int row) {
  if (row < 0 || row >= static_cast<int>(records_.size())) return;
  // The ghost has to be stored before PlayLevel starts the level. If the file has gone since the
  // last refresh, chosenGhost falls back to its default.
  trials::chooseGhost(engine(), trials::stuntLevelKey(level_), records_[static_cast<std::size_t>(row)]);
  close();
  if (Menus_Script_Handler* m = Menus_Script_Handler::msh.get()) m->PlayLevel(level_);
}

void RecordsCard::raceTarget() {
  // Whether the level has a proof ride is not checked here; chosenGhost uses its fallback when
  // there is none.
  trials::chooseTarget(engine(), trials::stuntLevelKey(level_));
  close();
  if (Menus_Script_Handler* m = Menus_Script_Handler::msh.get()) m->PlayLevel(level_);
}

void RecordsCard::watch(int row) {
  if (row < 0 || row >= static_cast<int>(records_.size())) return;
  // The card stays open, and watchRecord itself posts a notice on failure, so the result is not
  // needed.
  trials::watchRecord(engine(), trials::stuntLevelKey(level_), records_[static_cast<std::size_t>(row)]);
}

SL_REGISTER_COMPONENT(RecordsLink) { reg.op("open", &RecordsLink::open); }

// The flag must be set before home() leaves the level, as the menu reads it on its first frame.
// level_no counts from 0 and the card from 1, so 4 opens level 5.
void RecordsLink::open() {
  // A player's level keeps its records apart: back to MY LEVELS, where its best shows.
  if (GameConstant::playsUserLevel())
    MyLevelsCard::openOnStart = true;
  else
    RecordsCard::openOnStart = GameConstant::level_no + 1;
  if (GameplayManger* m = GameplayManger::inst.get()) m->home();
}

}  // namespace sl::game
