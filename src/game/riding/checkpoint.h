#pragma once
// A checkpoint volume along a level: passing it makes it the respawn point and records the
// running score; after a crash the rider taps to start again here.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {
class AudioSource;
}

namespace sl::game {

class Checkpoint : public Component {
 public:
  static inline Ref<Object> lastPoint;     // the last checkpoint passed, or none
  static inline TemplateRef moto;          // the bike the respawn creates
  static inline int scoreAtLastPoint = 0;  // the running score when lastPoint was passed

  TemplateRef bike;  // this checkpoint's bike template, handed to moto at start
  std::string tagToCheck = "Player";
  Color activatedColor{0, 1, 0, 1};
  Ref<Object> objectToChange;  // shown when passed
  Ref<Object> ToChangeobject;  // hidden when passed
  Ref<AudioSource> audioSource;

  void onFirstFrame() override;
  void onTriggerEnter(const Contact& contact) override;

  // Creates a new bike from moto at the last checkpoint and restores the score recorded there.
  // Returns the new bike's root, or nullptr when there is no last checkpoint.
  static Object* Reset();
};

}  // namespace sl::game
