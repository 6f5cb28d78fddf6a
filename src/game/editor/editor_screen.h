#pragma once
// The level editor's screen: draws the editor's model in a side view (sky, ground in the world's
// colours, points, start, checkpoints, finish, placed pieces, rule markers with the rule named)
// and turns the mouse, the keys and the pad into the model's operations. The level being made,
// the view, the selection and the history live in a session that outlives the scene, so a test
// ride in the real gameplay scene comes back to the editor exactly as it was left.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/editor/draft_file.h"
#include "game/editor/editor_camera.h"
#include "game/editor/editor_model.h"
#include "game/frontend/level_job.h"

namespace sl {
class Camera;
class Text;
class UiShapes;
}  // namespace sl

namespace sl::game::editor {

enum class Tool { Select, AddPoint, Start, Checkpoint, Finish, Place, Count };

struct Selection {
  enum class Kind { None, Point, Object, Checkpoint } kind = Kind::None;
  std::size_t index = 0;
  bool operator==(const Selection&) const = default;
};

// What the editor keeps between its scene and a test ride (one per process).
struct EditorSession {
  std::unique_ptr<levels::RuleBook> rules;
  std::unique_ptr<EditorModel> model;
  std::unique_ptr<Autosave> autosave;
  std::optional<Draft> offered;  // a draft from an earlier run, waiting for yes or no
  double cx = 0, cy = 0, mpp = 0;
  bool hasView = false;
  Tool tool = Tool::Select;
  Selection selection;
  int paletteIndex = 0;
  std::string name;  // the level's file name (levels/drafts, levels/): level-1, level-2, ...
  // The test ride under way, and what it started from.
  bool riding = false, rideFromStart = false;
  levels::LevelData rodeLevel;
  std::string lastProof;  // the proof written after the last finished ride from the start
};
EditorSession& editorSession();
// Drops the session (leaving the editor, tests).
void resetEditorSession();

// The scene a test ride plays in, and the file its level is written to (in levels/drafts).
inline constexpr const char* kTestRideScene = "EditorRide";
inline constexpr const char* kTestRideFile = "testride.level.json";

class EditorScreen : public Component {
 public:
  Ref<Object> view;    // a UiShapes filling the screen
  Ref<Object> labels;  // Text labels are made under it as needed
  Ref<Text> status, toolText, help;
  Ref<Object> offerDialog;  // "a draft was left: open it?"
  Ref<Camera> sky;          // cleared to the world's sky colour
  std::string backScene = "Main_Menu";

  // Buttons and keys.
  void setTool(int t);
  void undo();
  void redo();
  void save();
  void rideFromStart() { ride(true); }
  void rideFromCamera() { ride(false); }
  void nextWorld();
  void paletteStep(int d);
  void toggleSmooth();
  void toggleGrid();
  void deleteSelected();
  void flipSelected();
  void back();
  void takeDraft(bool yes);

  void ride(bool fromStart);
  const std::vector<std::string>& palette() const { return palette_; }
  EditorModel& model() { return *editorSession().model; }
  const EditorCamera& camera() const { return camera_; }
  // The folder drafts go in: <data-dir>/levels/drafts (empty without a data folder).
  std::string draftsFolder() const;
  const std::string& message() const { return message_; }
  // A save is proving the level in a second process; its result comes to the footer.
  bool proving() const { return job_.running(); }

  void onCreate() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  void pointer(double px, double py, bool pressed, bool held, bool released);
  void keys();
  void draw();
  void label(std::size_t& used, double px, double py, const std::string& text, const Color& c, int size = 15);
  // Names of pieces are shown only this near: far out they would be a wall of words (and a
  // draw call each).
  static constexpr double kNamesMetresPerPixel = 0.3;
  void say(std::string m);
  void keepView();
  void cameBackFromRide();
  void refreshPalette();
  void frameDraft();
  bool overWidget(double px, double py) const;

  EditorCamera camera_{1280, 720};
  std::vector<std::string> palette_;
  std::vector<Ref<Object>> labelPool_;
  std::string message_;
  LevelJob job_;
  double lastPx_ = 0, lastPy_ = 0;
  bool dragging_ = false;
  bool leftOnEditor_ = false;  // the press began on the view, not on a button
  bool padUsed_ = false;       // the pad was used last: its cross shows
  double dragObjectDx_ = 0;
  bool cached_ = false;
  Draft cachedDraft_;
  levels::LevelData cachedLevel_;
  std::vector<levels::RuleBreak> cachedBreaks_;
};

}  // namespace sl::game::editor
