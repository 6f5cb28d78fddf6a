#pragma once
// A rider part that must not touch anything: the first contact is a crash. Touching the
// finish object ("ss") ends the ride with a win text and waits for a tap or space. Both reach
// the level as ride events.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {
class AudioSource;
class Text;
}  // namespace sl

namespace sl::game {

class Motorcycle_Controller;

class BodyTrigger : public Component {
 public:
  static inline bool finish = false;

  // The bike let its rider go after a crash contact: the level hears of the crash.
  static void crashResponded(Motorcycle_Controller& bike);

  AssetRef bonesCrackSound, hitSound, oohCrowdSound;
  Ref<AudioSource> bonesCrackSC, hitSC, oohCrowdSC;
  Ref<Text> winText;
  bool nextLevel = false;
  Ref<Text> crashText;
  Color winTextColor, crashTextColor;

  void onFirstFrame() override;
  void onFrame() override;
  void onTriggerEnter(const Contact& contact) override;

 private:
  bool finishedHere_ = false;
};

}  // namespace sl::game
