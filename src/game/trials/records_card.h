#pragma once
// The records card of the main menu: a level's five best runs (time, score, bike, date), each
// with RACE (ride the level against it as the ghost) and WATCH (open it in the replay theatre),
// and arrows to the level before and after. Opened from the level strip, or from the complete
// dialog's RECORDS button (RecordsLink), which returns to the menu with it open.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/trials/trial_records.h"

namespace sl {
class Text;
}

namespace sl::game {

class RecordsCard : public Component {
 public:
  // The level to show when the menu opens (set by the complete dialog's button); 0: none.
  static inline int openOnStart = 0;

  Ref<Object> dialog;  // shown and hidden
  Ref<Text> title;
  std::vector<Ref<Text>> rows;
  std::vector<Ref<Object>> raceButtons, watchButtons;
  int levelCount = 12;

  void onFirstFrame() override;

  void open();                // the level last selected
  void openLevel(int level);  // 1-based
  void step(int direction);   // the level before (-1) or after (+1)
  void close();
  bool isOpen() const;
  void race(int row);
  // Rides the level against its proof ride as the ghost.
  void raceTarget();
  void watch(int row);

  int level() const { return level_; }
  const std::vector<trials::RunRecord>& shown() const { return records_; }

 private:
  void refresh();
  int level_ = 1;
  std::vector<trials::RunRecord> records_;
};

// "1.  00:55.14  ·  100 PTS  ·  BIKE 1  ·  2027-01-02" (the date in local time)
std::string recordRowText(int rank, const trials::RunRecord& r);

// The complete dialog's RECORDS button: back to the menu with the level's records open.
class RecordsLink : public Component {
 public:
  void open();
};

}  // namespace sl::game
