/*
 * Turns JSON keyframe text into a clip and plays it onto the transforms of the player's object and
 * of objects found by path from it. Enabling the component starts playback from zero; each frame
 * then advances the clock by scaled delta time and samples every track at that time. Loading is
 * cached by source, so play() and sample() can both ask for it cheaply. Parsing reports bad input
 * by throwing, and load() turns that into a log entry and a player that stays still.
 */
#include "engine/anim/animation_player.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace sl {

namespace {
Vec3 vec3Of(const nlohmann::json& v, const char* what) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    throw std::runtime_error(std::string("animation clip: ") + what + " must be [x, y, z]");
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}
}  // namespace

AnimationClip parseAnimationClip(const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("animation clip: ") + e.what());
  }
  if (!j.is_object() || !j.contains("tracks") || !j["tracks"].is_array())
    throw std::runtime_error("animation clip: expected {\"length\", \"tracks\": [...]}");
  AnimationClip clip;
  // Latest key time over all tracks, starting from zero; it stands in for a length that is absent,
  // not a number, or not positive.
  float lastKey = 0;
  for (const auto& tj : j["tracks"]) {
    AnimationTrack tr;
    if (tj.contains("path")) {
      if (!tj["path"].is_string()) throw std::runtime_error("animation clip: a track's path must be a string");
      tr.path = tj["path"].get<std::string>();
    }
    if (!tj.contains("keys") || !tj["keys"].is_array() || tj["keys"].empty())
      throw std::runtime_error("animation clip: track \"" + tr.path + "\" needs keys");
    for (const auto& kj : tj["keys"]) {
      AnimationKey k;
      if (!kj.contains("t") || !kj["t"].is_number())
        throw std::runtime_error("animation clip: every key needs a time \"t\"");
      k.t = kj["t"].get<float>();
      if (kj.contains("position")) k.hasPosition = true, k.position = vec3Of(kj["position"], "position");
      // Euler angles become a quaternion once, at parse time, so sampling can slerp between keys
      // directly.
      if (kj.contains("rotation")) k.hasRotation = true, k.rotation = Quat::euler(vec3Of(kj["rotation"], "rotation"));
      if (kj.contains("scale")) k.hasScale = true, k.scale = vec3Of(kj["scale"], "scale");
      lastKey = std::max(lastKey, k.t);
      tr.keys.push_back(k);
    }
    // Sampling relies on ascending times. Stability keeps file order for equal times, which allows
    // a jump: with A then B both at 1, times just before 1 blend towards A and time 1 gives B.
    std::stable_sort(tr.keys.begin(), tr.keys.end(),
                     [](const AnimationKey& a, const AnimationKey& b) { return a.t < b.t; });
    clip.tracks.push_back(std::move(tr));
  }
  clip.length = j.contains("length") && j["length"].is_number() ? j["length"].get<float>() : lastKey;
  if (clip.length <= 0) clip.length = lastKey;
  return clip;
}

bool AnimationPlayer::load() {
  // Loaded again only when the clip's source changed (fields set after creation).
  std::string key = clipData.empty() ? "file:" + clip.path : "inline:" + clipData;
  // A failed source is remembered too, so a bad clip is logged once and not on every sample.
  if (loaded_ && key == loadedKey_) return clip_ != nullptr;
  loaded_ = true;
  loadedKey_ = key;
  clip_.reset();
  std::string text = clipData;
  std::string source = "inline clip of " + object().path();
  if (text.empty() && !clip.empty()) {
    source = clip.path;
    std::ifstream in(engine().assetPath(clip.path));
    if (!in) {
      log::error("AnimationPlayer: cannot read " + clip.path);
      return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  if (text.empty()) return false;
  try {
    clip_ = std::make_shared<AnimationClip>(parseAnimationClip(text));
  } catch (const std::exception& e) {
    log::error(source + ": " + e.what());
    return false;
  }
  return true;
}

void AnimationPlayer::play() {
  time_ = 0;
  playing_ = load();
  // Applies the starting pose at once, without waiting for the next onFrame().
  if (playing_) sample(0);
}

void AnimationPlayer::onEnable() { play(); }

void AnimationPlayer::onFrame() {
  if (!playing_ || !clip_) return;
  time_ += engine().time().deltaTime * speed;
  // A clip without duration is posed once and stopped; this also keeps a zero divisor out of the
  // fmod below.
  if (clip_->length <= 0) {
    sample(0);
    playing_ = false;
    return;
  }
  if (time_ >= clip_->length) {
    if (loop) {
      // The overshoot carries into the next round: with length 2, a time of 2.3 becomes 0.3.
      time_ = std::fmod(time_, clip_->length);
    } else {
      // Clamping lets the sample below land exactly on the final pose before playback ends.
      time_ = clip_->length;
      playing_ = false;
    }
  }
  sample(time_);
}

void AnimationPlayer::sample(float t) {
  if (!load()) return;
  for (const auto& tr : clip_->tracks) {
    Object* target = tr.path.empty() ? &object() : object().transform().find(tr.path);
    // A path that finds nothing skips only its own track.
    if (!target) continue;
    Transform& x = target->transform();
    // Each channel interpolates between the keys that carry it.
    auto channel = [&](auto has, auto apply) {
      // The nearest carrying keys on either side of t. With keys at 0, 1 and 3 and t = 1.5, before
      // is 1, after is 3 and f is 0.25.
      const AnimationKey* before = nullptr;
      const AnimationKey* after = nullptr;
      for (const auto& k : tr.keys) {
        if (!has(k)) continue;
        if (k.t <= t) before = &k;
        if (k.t >= t && !after) after = &k;
      }
      if (!before && !after) return;
      // Outside the keyed range the nearest key is held, as both ends become the same key.
      if (!before) before = after;
      if (!after) after = before;
      float span = after->t - before->t;
      float f = span > 1e-6f ? (t - before->t) / span : 0.0f;
      apply(*before, *after, f);
    };
    channel([](const AnimationKey& k) { return k.hasPosition; },
            [&](const AnimationKey& a, const AnimationKey& b, float f) {
              x.setLocalPosition(lerp(a.position, b.position, f));
            });
    channel([](const AnimationKey& k) { return k.hasRotation; },
            [&](const AnimationKey& a, const AnimationKey& b, float f) {
              x.setLocalRotation(slerp(a.rotation, b.rotation, f));
            });
    channel([](const AnimationKey& k) { return k.hasScale; },
            [&](const AnimationKey& a, const AnimationKey& b, float f) { x.setLocalScale(lerp(a.scale, b.scale, f)); });
  }
}

// The clip and clipData fields are the two sources load() chooses between; when both are set,
// clipData wins.
SL_REGISTER_COMPONENT(AnimationPlayer) {
  reg.field("clip", &AnimationPlayer::clip);
  reg.field("clipData", &AnimationPlayer::clipData);
  reg.field("loop", &AnimationPlayer::loop);
  reg.field("speed", &AnimationPlayer::speed);
  reg.op("play", &AnimationPlayer::play);
  reg.op("stop", &AnimationPlayer::stop);
}

}  // namespace sl
