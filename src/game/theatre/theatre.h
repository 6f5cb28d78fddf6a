#pragma once
// The replay theatre's player: plays a replay on its level with pause, single steps, speeds
// from 0.25x to 4x, seeking by time, the follow or a free camera and an overlay of the inputs.
// A seek backwards loads the level again and plays the steps up to the point in a few frames;
// a seek forwards plays on from where it is. While it plays, the viewer's keys, pad and mouse
// go to the theatre alone (the level never sees them), the game's store is swapped for a
// copy in memory (a watched finish writes no score, medal or progress) and no run is kept.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/subsystem.h"
#include "engine/input/input.h"
#include "engine/replay/replay_file.h"

namespace sl {
class Engine;
class Object;
class Text;
class Panel;
}  // namespace sl

namespace sl::game {

// The list screen's scene.
inline constexpr const char* kTheatreScene = "Theatre";

class Theatre : public Subsystem {
 public:
  static constexpr float kSpeeds[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
  // The most steps one seeking frame plays (the engine's cap on steps per frame).
  static constexpr int kSeekChunk = 400;
  // The most a seek plays a frame once a quick seek stopped matching (one step, as recorded).
  static constexpr int kCarefulChunk = 1;

  explicit Theatre(Engine& engine);
  ~Theatre() override;

  // The data folder (replays/ and exports/ are under it); taken from the replay folder when
  // not set.
  void setDataDir(std::string dir) { dataDir_ = std::move(dir); }
  std::string dataDir() const;

  // Checks the replay can be played here (its version, its level); "" when it can, else a
  // message naming the file and the fault.
  std::string refusal(const Replay& r, const std::string& source) const;
  // Starts playing: the level loads at the end of this frame. Returns refusal()'s message
  // (and plays nothing) when it cannot.
  std::string play(Replay r, std::string source);
  // Loads the file and plays it; a file that cannot be read gives the reader's message.
  std::string playFile(const std::string& path);
  bool active() const { return active_; }
  // Stops and goes back to the list.
  void leave();

  // Controls (keys, pad and the on-screen buttons all end here).
  void setPaused(bool p) {
    paused_ = p;
    applyClock();
  }
  bool paused() const { return paused_; }
  void togglePause();
  // One physics step, then paused.
  void stepOnce();
  void setSpeedIndex(int i);
  void faster(int direction);
  float speed() const { return kSpeeds[speedIndex_]; }
  // To a step (kept within the replay); a step before the current one plays from the start.
  void seekToStep(std::int64_t step);
  void seekBy(double seconds);
  void seekToFraction(double f);
  bool seeking() const { return target_.has_value() || reloadPending_; }
  void toggleFreeCamera();
  bool freeCamera() const { return free_; }
  void panCamera(float dx, float dy);
  void zoomCamera(float factor);
  // Writes the replay to the export folder; returns what to tell the viewer.
  std::string exportCurrent();

  // Steps of the replay played so far, and its length.
  std::int64_t position() const;
  std::int64_t length() const { return static_cast<std::int64_t>(replay_.steps.size()); }
  double stepSeconds() const { return replay_.header.fixedDeltaTime; }
  const Replay& replay() const { return replay_; }
  const std::string& source() const { return source_; }
  // The step input the bike is riding on now (the last one played).
  StepInput currentInput() const;
  // The last message for the viewer (an export's path, a refusal).
  const std::string& message() const { return message_; }
  // Frames the last seek took (from its request to landing).
  int lastSeekFrames() const { return lastSeekFrames_; }

  // The viewer's input while the theatre plays (the level sees none of it).
  const RawInput& viewer() const { return viewer_; }
  bool viewerKeyDown(Key k) const;
  bool viewerPadDown(int b) const;

  void lateFrame() override;
  void endFrame() override;
  void sceneUnloaded() override;

 private:
  class Filter;
  void startLoad();
  void restoreGame();
  void applyClock();
  void handleInput();
  void buildOverlay();
  void updateOverlay();
  void placeCamera();

  Engine& engine_;
  std::shared_ptr<Filter> filter_;
  RawInput viewer_, viewerPrev_;
  std::string dataDir_;
  Replay replay_;
  std::string source_;
  std::string message_;
  bool active_ = false, paused_ = false, reloadPending_ = false, free_ = false, ended_ = false;
  bool careful_ = false;   // seeks in frames of one step throughout
  bool ownStore_ = false;  // the store was the disk's and is opened again on leaving
  std::string savedFolder_;
  std::map<std::string, std::variant<std::int32_t, float, std::string>> savedValues_;
  int speedIndex_ = 2;
  std::optional<std::int64_t> target_;
  std::optional<std::int64_t> stepTarget_;
  int seekFrames_ = 0, lastSeekFrames_ = 0;
  float savedMaxFrame_ = 1.0f / 3.0f;
  float camX_ = 0, camY_ = 0, camFov_ = 60, followFov_ = 60;
  bool camTaken_ = false;
  int savedVehicle_ = 0;
  float dragX_ = -1, dragY_ = -1;
  Ref<Object> overlay_;
  Ref<Object> cameraObject_;  // the camera the follow view's field of view was read from
  Ref<Object> timeline_;
  // Parts of the overlay (their objects; the overlay outlives the level's loads).
  Ref<Object> timeText_, stateText_, messageText_, playLabel_, timeFill_;
  Ref<Object> lamps_[4];  // lean back, brake, gas, lean forward
};

}  // namespace sl::game
