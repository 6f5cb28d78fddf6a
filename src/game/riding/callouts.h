#pragma once
// Short words on screen for what just happened on the bike: a flip scored, a checkpoint passed,
// a crash (with how to go on) and the finish. Bold text near the top centre pops in, holds and
// fades, in one colour per kind, with the kind's sound from the sound manager. Without a level
// manager (the practice ground) the crash words stay until the rider goes on. Lives in the
// template templates/hud/callouts.json, which a scene instances once.
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl {
class Text;
}

namespace sl::game {

// Warning: a sign by the track says how to ride what comes next (slow down, brake).
enum class CalloutKind { BackFlip, FrontFlip, Checkpoint, Crash, Finish, Warning };

// The look of a callout t seconds after it was shown.
struct CalloutLook {
  float scale = 1;  // of the banner, popping from small to a touch past 1 and back
  float alpha = 0;
  bool visible = false;
};
constexpr float kCalloutPopIn = 0.15f;
constexpr float kCalloutHold = 0.8f;
constexpr float kCalloutFadeOut = 0.3f;
CalloutLook calloutLookAt(float t);

// The words for a kind. The crash callout says how to go on: tap or C back to the last
// checkpoint when there is one, R to restart the level (tap alone on a touch screen).
std::string calloutWords(CalloutKind kind, bool haveCheckpoint, bool forMobile);

class Callouts : public Component {
 public:
  static inline Ref<Callouts> inst;  // the scene's callouts, if it has any

  Ref<Object> banner;  // scaled for the pop; hidden between callouts
  Ref<Text> text;
  Ref<Text> shadow;  // the same words in dark, just behind, so they read over any sky
  Color flipColor{1.0f, 0.82f, 0.15f, 1};
  Color checkpointColor{0.35f, 1.0f, 0.45f, 1};
  Color crashColor{1.0f, 0.32f, 0.25f, 1};
  Color finishColor{0.45f, 0.85f, 1.0f, 1};
  Color warningColor{1.0f, 0.42f, 0.05f, 1};

  // Shows a callout on the scene's callouts; does nothing in a scene without them.
  static void announce(CalloutKind kind, const std::string& words);
  static void announce(CalloutKind kind);

  void show(CalloutKind kind, const std::string& words);
  // Takes the callout down at once (the level starts again).
  void hide();
  bool showing() const { return showing_; }
  CalloutKind kind() const { return kind_; }
  const std::string& words() const { return words_; }
  Color colorOf(CalloutKind kind) const;

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onDestroy() override;

 private:
  void apply(const CalloutLook& look);
  bool showing_ = false;
  CalloutKind kind_ = CalloutKind::Checkpoint;
  std::string words_;
  float age_ = 0;
};

}  // namespace sl::game
