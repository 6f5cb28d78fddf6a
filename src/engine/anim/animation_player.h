#pragma once
// Plays a clip of keyframed local transforms while enabled. A clip names child objects by
// path (empty: the player's own object) and gives each position, rotation (Euler degrees)
// and scale keys; values between keys are interpolated (rotation along the shortest arc).
// Clip format (a file under assets/ or the same JSON inline in clipData):
//   {"length": 2.0, "tracks": [{"path": "Fan", "keys": [
//       {"t": 0, "rotation": [0,0,0]}, {"t": 2, "rotation": [0,0,180]}]}]}
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/scene/field_types.h"

namespace sl {

struct AnimationKey {
  float t = 0;
  bool hasPosition = false, hasRotation = false, hasScale = false;
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

struct AnimationTrack {
  std::string path;
  std::vector<AnimationKey> keys;  // sorted by time
};

struct AnimationClip {
  float length = 0;
  std::vector<AnimationTrack> tracks;
};

// Parses clip JSON; throws std::runtime_error with a message on bad content.
AnimationClip parseAnimationClip(const std::string& json);

class AnimationPlayer : public Component {
 public:
  AssetRef clip;         // a clip file; used when clipData is empty
  std::string clipData;  // inline clip JSON
  bool loop = true;
  float speed = 1;

  bool isPlaying() const { return playing_; }
  float time() const { return time_; }
  // Restarts from the beginning.
  void play();
  void stop() { playing_ = false; }
  // Applies the clip's pose at a time (seconds) to the tracks' objects.
  void sample(float t);

  void onEnable() override;
  void onFrame() override;

 private:
  bool load();
  std::shared_ptr<AnimationClip> clip_;
  bool loaded_ = false;
  bool playing_ = false;
  float time_ = 0;
};

}  // namespace sl
