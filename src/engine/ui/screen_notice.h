#pragma once
// Words for the player that outlive scenes: a plate along the bottom of the screen, on a canvas of
// its own above every other, that never takes a touch, so play goes on under it. It pops in,
// holds and fades on real time (a paused scene does not hold it up). Each topic is told once
// a run, however often its trouble comes back.
#include <set>
#include <string>

#include "engine/core/ref.h"

namespace sl {

class Engine;
class Object;

class ScreenNotice {
 public:
  static constexpr float kHoldSeconds = 8.0f;
  static constexpr float kFadeSeconds = 1.0f;

  explicit ScreenNotice(Engine& engine) : engine_(engine) {}
  // Puts a title and its words on screen at the next frame step, unless this topic was told
  // already; true when it will be shown. Safe from any hook of the main thread.
  bool post(const std::string& topic, const std::string& title, const std::string& words);
  // Shows what was posted, and advances the fade by a frame's real time.
  void frameStep(float realDeltaTime);

  bool showing() const;
  bool told(const std::string& topic) const { return told_.count(topic) != 0; }
  // The plate on screen now, if any.
  Object* plate() const;

 private:
  void show(const std::string& title, const std::string& words);
  void apply(float alpha);
  Engine& engine_;
  std::string pendingTitle_, pendingWords_;
  bool pending_ = false;
  Ref<Object> root_, plate_;
  std::set<std::string> told_;
  float age_ = 0;
};

// The topic and words of the notice shown when the settings store stops reaching the disk.
inline constexpr const char* kSaveTroubleTopic = "progress-not-saved";
inline constexpr const char* kSaveTroubleTitle = "PROGRESS CANNOT BE SAVED";
// The store's reason ("The disk is full.") with what it means for the player.
std::string saveTroubleWords(const std::string& reason);

}  // namespace sl
