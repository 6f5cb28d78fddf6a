#pragma once
// The level editor's document and its operations, without a window: the ground as a profile
// of points with straight or smooth segments, start, checkpoints, finish and placed templates;
// every change goes through one call that can be undone and redone. The editor scene draws
// this model and feeds it the mouse, keys and pad.
#include <cstddef>
#include <string>
#include <vector>

#include "game/levels/level_data.h"
#include "game/levels/level_file.h"
#include "game/levels/level_rules.h"

namespace sl::game::editor {

// One point of the ground; `smooth` eases the segment to the next point (level at both ends).
struct ProfilePoint {
  double x = 0, y = 0;
  bool smooth = false;
  bool operator==(const ProfilePoint&) const = default;
};

// What the editor edits: the world, the profile and what stands on it. Whatever stands on the
// ground is set down on it again whenever the ground changes.
struct Draft {
  int world = 0;
  std::vector<ProfilePoint> profile;
  levels::Point2 spawn{5, 0.02};
  std::vector<levels::Point2> checkpoints;  // kept in order along x
  bool hasFinish = false;
  levels::Point2 finish;
  std::vector<levels::Placed> objects;
  std::optional<levels::LevelMedals> medals;  // a shipped level's, until the copy is changed
  bool operator==(const Draft&) const = default;
};

// Points a smooth segment is drawn with (and written as): enough that no kink shows.
inline constexpr int kSmoothSteps = 8;
// Steps of undo kept; older ones are dropped.
inline constexpr std::size_t kUndoSteps = 200;
// Points closer than this along x are one point.
inline constexpr double kMinPointGap = 0.2;

// The level a draft makes: smooth segments written out as points, heights from the ground.
levels::LevelData bake(const Draft& d);
// A level opened in the editor (a shipped one as a copy): every point a straight segment.
Draft draftOf(const levels::LevelData& level);
// A new level: 200 m of level ground in the given world.
Draft emptyDraft(int world);

class EditorModel {
 public:
  explicit EditorModel(const levels::RuleBook& rules, Draft start = emptyDraft(0));

  const Draft& draft() const { return draft_; }
  const levels::RuleBook& rules() const { return rules_; }

  // Grid snap, in metres (0 turns it off). Positions given to the operations are snapped.
  void setGrid(double metres) { grid_ = metres; }
  double grid() const { return grid_; }
  double snap(double v) const;

  // --- operations: each returns false (and changes nothing) when it cannot apply ---
  bool setWorld(int world);
  // A point inserted at its place along x; its index, or -1.
  int addPoint(double x, double y);
  // Moves point i, held between its neighbours. Moves of one point in a row (a drag) are one
  // undo step until another operation or endDrag().
  bool movePoint(std::size_t i, double x, double y);
  void endDrag() { dragging_ = -1; }
  bool deletePoint(std::size_t i);  // two points always stay
  bool setSmooth(std::size_t i, bool smooth);
  bool setStart(double x);
  bool addCheckpoint(double x);
  bool moveCheckpoint(std::size_t i, double x);
  bool deleteCheckpoint(std::size_t i);
  bool setFinish(double x);
  bool clearFinish();
  // A template from the palette at x, standing on the ground; its index, or -1.
  int placeObject(const std::string& templ, double x, double z = 0);
  bool moveObject(std::size_t i, double x);
  bool flipObject(std::size_t i);  // turns it about the vertical axis by 180 degrees
  bool deleteObject(std::size_t i);

  bool undo();
  bool redo();
  std::size_t undoDepth() const { return undo_.size(); }
  std::size_t redoDepth() const { return redo_.size(); }

  // The level as it would be saved or ridden, and the rules it breaks, for the markers.
  levels::LevelData level() const { return bake(draft_); }
  std::vector<levels::RuleBreak> ruleBreaks() const { return levels::checkLevel(level(), rules_); }
  // The templates the palette offers in the draft's world: obstacles, scenery, its props.
  std::vector<std::string> palette(const std::string& assetsDir) const;

  // Changes since the last save (the autosave and the leave prompt ask).
  bool dirty() const { return dirty_; }
  void markSaved() { dirty_ = false; }

 private:
  // Keeps the state before a change for undo; a drag of one point keeps only its first.
  void remember(int dragPoint = -1);
  // Sets the spawn, checkpoints, finish and objects down on the ground as it is now.
  void settle();
  double trackStart() const { return draft_.profile.front().x; }
  double trackEnd() const { return draft_.profile.back().x; }
  bool onTrack(double x) const { return x >= trackStart() && x <= trackEnd(); }

  const levels::RuleBook& rules_;
  Draft draft_;
  std::vector<Draft> undo_, redo_;
  double grid_ = 0.5;
  int dragging_ = -1;
  bool dirty_ = false;
};

}  // namespace sl::game::editor
