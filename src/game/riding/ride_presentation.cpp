/*
 * Wraps text and sound calls so that riding code can pass widgets or sources that may be absent:
 * null ones are skipped. `soundOf` returns an empty reference when the object has no source.
 */
#include "game/riding/ride_presentation.h"

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace sl::game {

void setText(Text* text, const std::string& value) {
  if (text) text->setText(value);
}

void showText(Text* text, const std::string& value) {
  if (!text) return;
  // The value is set before the widget and its object are switched on.
  text->setText(value);
  text->setEnabled(true);
  text->object().setActive(true);
}

Ref<AudioSource> engineSoundOf(Object& body) { return soundOf(body); }

Ref<AudioSource> soundOf(Object& o) {
  AudioSource* s = o.getComponent<AudioSource>();
  return s ? s->refAs<AudioSource>() : Ref<AudioSource>();
}

// Adds a new source on every call, so call it once per sound and keep the reference.
Ref<AudioSource> addCrashSound(Object& o, const AssetRef& clip) {
  auto* s = o.addComponent<AudioSource>();
  s->playOnAwake = false;
  s->spatial = true;  // linear roll-off with distance from the listener
  s->setClip(clip);
  return s->refAs<AudioSource>();
}

void play(AudioSource* s) {
  if (s) s->play();
}

void setPitch(AudioSource* s, float pitch) {
  if (s) s->pitch = pitch;
}

}  // namespace sl::game
