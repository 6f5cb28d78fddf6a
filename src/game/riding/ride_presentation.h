#pragma once
// The few calls the riding components make on text and sound, in one place.
#include <string>

#include "engine/core/ref.h"
#include "engine/scene/field_types.h"

namespace sl {
class Object;
class Text;
class AudioSource;
}  // namespace sl

namespace sl::game {

void setText(Text* text, const std::string& value);
// Shows a hidden text with a new value (enables the widget and its object).
void showText(Text* text, const std::string& value);
// The engine sound on the bike body.
Ref<AudioSource> engineSoundOf(Object& body);
Ref<AudioSource> soundOf(Object& o);
// A crash sound player: not playing on creation, linear roll-off.
Ref<AudioSource> addCrashSound(Object& o, const AssetRef& clip);
void play(AudioSource* s);
void setPitch(AudioSource* s, float pitch);

}  // namespace sl::game
