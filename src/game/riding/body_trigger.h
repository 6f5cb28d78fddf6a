#pragma once
// A rider part that must not touch anything: the first contact is a crash. Touching the
// finish object ("ss") ends the ride with a win text and waits for a tap or space.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {
class AudioSource;
class Text;
}  // namespace sl

namespace sl::game {

class BodyTrigger : public Component {
 public:
  static inline bool finish = false;

  AssetRef bonesCrackSound, hitSound, oohCrowdSound;
  Ref<AudioSource> bonesCrackSC, hitSC, oohCrowdSC;
  Ref<Text> winText;
  bool nextLevel = false;
  Ref<Text> crashText;
  Color winTextColor, crashTextColor;

  void onFirstFrame() override;
  void onFrame() override;
  void onTriggerEnter(const Contact& contact) override;
};

}  // namespace sl::game
