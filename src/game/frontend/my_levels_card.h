#pragma once
// MY LEVELS, opened from the level strip: the player's proven levels (<data-dir>/levels/), a
// page of five at a time, each with PLAY (the gameplay scene plays its file in the level slot,
// through the garage like a shipped level) and EXPORT (<data-dir>/export/NAME.stuntlevel). IMPORT
// takes every .stuntlevel in <data-dir>/import/; riding each proof runs a game of its own, so
// it runs as a second process of this program (`--import-level`) while the menu goes on.
// Without a level the card says how to make one.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/frontend/level_job.h"
#include "game/levels/user_levels.h"

namespace sl {
class Text;
class Engine;
}  // namespace sl

namespace sl::game {

class MyLevelsCard : public Component {
 public:
  static constexpr int kRows = 5;
  // Open over the strip when the menu starts (back from a player's level's RECORDS button).
  static inline bool openOnStart = false;

  Ref<Object> dialog;
  Ref<Text> title, empty, status;
  std::vector<Ref<Text>> rows;
  std::vector<Ref<Object>> playButtons, exportButtons;
  Ref<Object> prevButton, nextButton;  // shown when there is more than one page

  void onFirstFrame() override;
  void onFrame() override;

  void open();
  void close();
  bool isOpen() const;
  void step(int direction);  // the page before (-1) or after (+1)
  void play(int row);
  void exportRow(int row);
  void importLevels();  // starts the import; its result shows when it ends
  bool importing() const { return job_.running(); }

  const std::vector<levels::UserLevelInfo>& shown() const { return levels_; }
  int page() const { return page_; }
  std::string statusText() const;

  // <data-dir> as the game uses it (the replays folder's parent); empty when there is none.
  static std::string dataDir(const Engine& engine);

 private:
  void refresh();
  void setStatus(const std::string& s);
  levels::UserLevels library() const;
  std::vector<levels::UserLevelInfo> levels_;
  int page_ = 0;
  LevelJob job_;
};

// "NAME  ·  FOREST  ·  BEST 00:31.20 GOLD" (or the gold time to beat when never finished)
std::string myLevelRowText(const levels::UserLevelInfo& level);

}  // namespace sl::game
