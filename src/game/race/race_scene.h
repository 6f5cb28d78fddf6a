#pragma once
// What the gameplay scene needs around a race: the switch between the stunt flow and the race
// flow, and the moving traffic and hurdles of the race tracks.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl::game {

// "Mode" as the menu stores it, for the gameplay scene: 0 plays the stunt levels, 1 the race
// against the opponent on one of the two race tracks, 2 the single-player race levels.
constexpr int kModeStunt = 0;
constexpr int kModeRace = 1;
constexpr int kModeRaceLevels = 2;
bool playsRace(int mode);

// The seed of a race's random draws (which track the two-racer race rides). Each attempt gets
// a fresh one (newRaceSeed, when the scene goes); a replay keeps it as its ride setting
// kRaceSeedKey and holds it while it plays, so the same track comes again.
inline constexpr const char* kRaceSeedKey = "race seed";
std::uint32_t raceSeed();
void newRaceSeed();  // a no-op while a playback holds the seed
void holdRaceSeed(std::uint32_t seed);
void releaseRaceSeed();
// The track the two-racer race rides for a seed: race level 10 or 11.
int twoRacerTrack(std::uint32_t seed);

// First in the gameplay scene: before anything else wakes, it leaves exactly one flow active.
class Gameplay_Mode_Select : public Component {
 public:
  std::vector<Ref<Object>> stunt;  // the stunt flow's roots
  Ref<Object> race;                // the race flow's root, inactive in the scene

  void onCreate() override;
};

// Traffic and hurdles: a kinematic body that travels to `travel` and back, eased at both ends.
class RaceMover : public Component {
 public:
  Vec3 travel{0, 0, 0};
  float period = 4;  // seconds for there and back
  float phase = 0;   // 0..1 share of the period at the start

  void onFirstFrame() override;
  void onPhysicsStep() override;

 private:
  Vec3 start_;
  double t_ = 0;
};

}  // namespace sl::game
