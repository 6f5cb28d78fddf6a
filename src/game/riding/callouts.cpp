/*
 * Shows one callout at a time, with its look worked out from its age alone. `announce` passes the
 * words to the instance in `inst`, where `show` restarts the age, sets both texts and plays a
 * sound. From then on `onFrame` adds the frame time, asks `calloutLookAt` for the look and hands
 * it to `apply`, until the look turns invisible. A new callout replaces the one on screen; nothing
 * is queued.
 */
#include "game/riding/callouts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_events.h"
#include "game/riding/ride_logic.h"

namespace sl::game {

SL_REGISTER_COMPONENT(Callouts) {
  reg.field("banner", &Callouts::banner)
      .field("text", &Callouts::text)
      .field("shadow", &Callouts::shadow)
      .field("flipColor", &Callouts::flipColor)
      .field("checkpointColor", &Callouts::checkpointColor)
      .field("crashColor", &Callouts::crashColor)
      .field("finishColor", &Callouts::finishColor);
}

CalloutLook calloutLookAt(float t) {
  CalloutLook l;
  // Outside 0 to 1.25 s the default look goes back: not visible, alpha 0. `onFrame` takes that as
  // the end.
  if (t < 0 || t >= kCalloutPopIn + kCalloutHold + kCalloutFadeOut) return l;
  l.visible = true;
  if (t < kCalloutPopIn) {
    // Grows from 0.6 past full size and settles back (an ease-out with a little overshoot).
    const float u = t / kCalloutPopIn, back = 1.7f;
    // At u = 0 this gives s = 0, so scale 0.6; it peaks near u = 0.58 at a scale of about 1.04 and
    // lands on exactly 1 at u = 1.
    const float s = 1.0f + (back + 1.0f) * std::pow(u - 1.0f, 3.0f) + back * std::pow(u - 1.0f, 2.0f);
    l.scale = 0.6f + 0.4f * s;
    l.alpha = u;
    return l;
  }
  // Full until 0.95 s, then linear: at t = 1.1 the alpha is 1 - 0.15 / 0.3 = 0.5.
  l.alpha = t < kCalloutPopIn + kCalloutHold ? 1.0f : 1.0f - (t - kCalloutPopIn - kCalloutHold) / kCalloutFadeOut;
  return l;
}

std::string calloutWords(CalloutKind kind, bool haveCheckpoint, bool forMobile) {
  switch (kind) {
    case CalloutKind::BackFlip: return "BACK FLIP +" + std::to_string(flipPoints(FlipResult::BackFlip));
    case CalloutKind::FrontFlip: return "FRONT FLIP +" + std::to_string(flipPoints(FlipResult::FrontFlip));
    case CalloutKind::Checkpoint: return "CHECKPOINT";
    case CalloutKind::Finish: return "FINISH";
    case CalloutKind::Warning: return "SLOW DOWN";
    case CalloutKind::Crash:
      if (forMobile) return haveCheckpoint ? "CRASH!\nTAP TO GO ON FROM THE CHECKPOINT" : "CRASH!";
      // In a level R past a checkpoint is a tap back to it or a hold for the start.
      if (haveCheckpoint && Motorcycle_Controller::levelTakesRestart)
        return "CRASH!\nTAP, C OR R TO GO ON\nHOLD R TO RESTART";
      return haveCheckpoint ? "CRASH!\nTAP OR PRESS C TO GO ON\nR TO RESTART" : "CRASH!\nPRESS R TO RESTART";
  }
  return "";
}

void Callouts::announce(CalloutKind kind, const std::string& words) {
  if (Callouts* c = inst.get()) c->show(kind, words);
}

// Only the crash words depend on the two flags, so passing false for both is exact for the other
// kinds.
void Callouts::announce(CalloutKind kind) { announce(kind, calloutWords(kind, false, false)); }

void Callouts::onCreate() { inst = refAs<Callouts>(); }

void Callouts::onDestroy() {
  // Another instance may have taken `inst` since; only its current holder clears it.
  if (inst.get() == this) inst.reset();
}

void Callouts::onFirstFrame() {
  // A callout announced before this first frame must not be hidden again.
  if (!showing_) apply({});
}

Color Callouts::colorOf(CalloutKind kind) const {
  switch (kind) {
    case CalloutKind::BackFlip:
    case CalloutKind::FrontFlip: return flipColor;
    case CalloutKind::Checkpoint: return checkpointColor;
    case CalloutKind::Crash: return crashColor;
    case CalloutKind::Finish: return finishColor;
    case CalloutKind::Warning: return warningColor;
  }
  return finishColor;
}

void Callouts::show(CalloutKind kind, const std::string& words) {
  // Set before `apply`, which picks the text colour from `kind_`.
  kind_ = kind;
  words_ = words;
  age_ = 0;
  showing_ = true;
  if (text) text->setText(words);
  if (shadow) shadow->setText(words);
  apply(calloutLookAt(0));

  // Each kind's sound; a scene started on its own has no sound manager, and then it is quiet.
  SoundManager_Script* sm = SoundManager_Script::get();
  if (!sm) return;
  switch (kind) {
    case CalloutKind::BackFlip:
    case CalloutKind::FrontFlip: sm->cashAddupSound(); break;
    case CalloutKind::Checkpoint:
    case CalloutKind::Warning: sm->dingSoundEffect(); break;
    case CalloutKind::Crash: sm->DeathSoundEffect(); break;
    case CalloutKind::Finish: sm->levelFail_Or_CompleteSound(sm->levelComplete); break;
  }
}

void Callouts::hide() {
  showing_ = false;
  apply({});
}

void Callouts::apply(const CalloutLook& look) {
  if (Object* b = banner.get()) {
    b->transform().setLocalScale({look.scale, look.scale, 1});
    b->setActive(look.visible);
  }
  if (Text* t = text.get()) {
    Color c = colorOf(kind_);
    // Scales a fresh copy of the kind's colour, so the fade does not build up from frame to frame.
    c.a *= look.alpha;
    t->color = c;
  }
  if (Text* s = shadow.get()) s->color = {0, 0, 0, 0.6f * look.alpha};
}

void Callouts::onFrame() {
  if (!showing_) return;
  age_ += engine().time().deltaTime;
  // Where no level dialog takes over, the crash words stay until the rider goes on, so the
  // way to go on is there to read.
  if (kind_ == CalloutKind::Crash && Motorcycle_Controller::crashed && !RideEvents::Crashes::heard())
    age_ = std::min(age_, kCalloutPopIn + kCalloutHold);
  // A held crash sits at age 0.95, where the fade is just starting and alpha is still 1; once the
  // hold ends, the 0.3 s fade runs from there.
  const CalloutLook look = calloutLookAt(age_);
  apply(look);
  // Cleared after `apply`, so the banner has already been switched off.
  if (!look.visible) showing_ = false;
}

}  // namespace sl::game
