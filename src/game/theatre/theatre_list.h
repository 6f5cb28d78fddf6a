#pragma once
// The theatre's list screen: the kept runs (level folder by level folder) or the exported
// files, a page of rows at a time; a row plays its replay, a damaged one says what is wrong
// with it. On entry it plays the replay another screen named in kTheatreReplayKey.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/theatre/theatre_runs.h"

namespace sl::game {

class TheatreList : public Component {
 public:
  static constexpr int kRowsPerPage = 7;

  Ref<Object> rows;  // its children are the row buttons, each with a "Label" text child
  Ref<Object> pageText;
  Ref<Object> messageText;
  Ref<Object> tabText;  // says which list shows
  std::string backScene = "Main_Menu";

  // Ops for the buttons.
  void openRow(int i);
  void page(int direction);
  void showFiles(bool files);
  void toggleFiles() { showFiles(!files_); }
  void back();
  void refresh();

  bool showingFiles() const { return files_; }
  int pageIndex() const { return page_; }
  int pageCount() const;
  const std::vector<TheatreEntry>& entries() const { return entries_; }
  const std::string& message() const { return message_; }
  // Plays a file (as a row does); the message says why when it cannot.
  void open(const std::string& path);

  void onFirstFrame() override;
  void onFrame() override;

 private:
  void fill();
  std::vector<TheatreEntry> entries_;
  std::string message_;
  bool files_ = false;
  int page_ = 0;
};

}  // namespace sl::game
