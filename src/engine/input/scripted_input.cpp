/*
 * Reads lines such as "12 keydown Right" into events filed by frame number, then plays them into
 * the raw input state when that frame is sampled. Parsing stops with an exception at the first bad
 * line. It also checks key names and button ranges, which sampling then uses as array indices
 * without looking again, so events passed straight to add must keep the same ranges. An event
 * changes the state once, and the raw state carries it on until another event or source changes
 * it.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sl {

namespace {
// ok tells an unknown word apart from a real "began", since both return Began.
TouchPhase phaseFrom(const std::string& s, bool& ok) {
  ok = true;
  if (s == "began") return TouchPhase::Began;
  if (s == "moved") return TouchPhase::Moved;
  if (s == "stationary") return TouchPhase::Stationary;
  if (s == "ended") return TouchPhase::Ended;
  if (s == "cancelled") return TouchPhase::Cancelled;
  ok = false;
  return TouchPhase::Began;
}
}  // namespace

ScriptedInput ScriptedInput::parse(const std::string& text, const std::string& sourceName) {
  ScriptedInput s;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    auto hash = line.find('#');
    // Cuts the comment off before parsing, so a line holding nothing but a comment counts as
    // blank.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::int64_t frame;
    std::string verb;
    if (!(ls >> frame)) {
      // Blank lines are skipped but still counted in lineNo, so errors name the right line. The \r
      // covers files with Windows line ends.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      throw std::runtime_error(sourceName + ":" + std::to_string(lineNo) + ": expected a frame number");
    }
    auto fail = [&](const std::string& what) {
      throw std::runtime_error(sourceName + ":" + std::to_string(lineNo) + ": " + what);
    };
    if (frame < 0) fail("frame must not be negative");
    if (!(ls >> verb)) fail("expected an action after the frame number");
    InputEvent e;
    using T = InputEvent::Type;
    if (verb == "keydown" || verb == "keyup") {
      std::string k;
      ls >> k;
      e.type = verb == "keydown" ? T::KeyDown : T::KeyUp;
      e.key = keyFromName(k);
      if (e.key == Key::None) fail("unknown key \"" + k + "\"");
    } else if (verb == "mousedown" || verb == "mouseup") {
      e.type = verb == "mousedown" ? T::MouseDown : T::MouseUp;
      if (!(ls >> e.button >> e.x >> e.y)) fail(verb + " needs: button x y");
      if (e.button < 0 || e.button >= kMaxMouseButtons) fail("mouse button out of range");
    } else if (verb == "mousemove") {
      e.type = T::MouseMove;
      if (!(ls >> e.x >> e.y)) fail("mousemove needs: x y");
    } else if (verb == "paddown" || verb == "padup") {
      e.type = verb == "paddown" ? T::PadDown : T::PadUp;
      if (!(ls >> e.button) || e.button < 0 || e.button >= kMaxGamepadButtons) fail(verb + " needs a button 0..19");
    } else if (verb == "padstick") {
      e.type = T::PadStick;
      // Written as a negated range test so that a NaN, for which each comparison is false, would
      // be refused too.
      if (!(ls >> e.x >> e.y) || !(e.x >= -1 && e.x <= 1 && e.y >= -1 && e.y <= 1))
        fail("padstick needs: x y, each -1..1");
    } else if (verb == "padtrigger") {
      e.type = T::PadTrigger;
      if (!(ls >> e.x >> e.y) || !(e.x >= 0 && e.x <= 1 && e.y >= 0 && e.y <= 1))
        fail("padtrigger needs: left right, each 0..1");
    } else if (verb == "touch") {
      std::string ph;
      e.type = T::Touch;
      if (!(ls >> e.button >> ph >> e.x >> e.y)) fail("touch needs: id phase x y");
      bool ok;
      e.phase = phaseFrom(ph, ok);
      if (!ok) fail("unknown touch phase \"" + ph + "\"");
    } else if (verb == "accel") {
      e.type = T::Accel;
      if (!(ls >> e.x >> e.y >> e.z)) fail("accel needs: x y z");
    } else if (verb == "wheel") {
      e.type = T::Wheel;
      if (!(ls >> e.x) || !(e.x >= -100 && e.x <= 100)) fail("wheel needs notches, -100..100 (+ away from the player)");
    } else if (verb == "quit") {
      e.type = T::Quit;
    } else {
      fail("unknown action \"" + verb + "\"");
    }
    // Events of one frame keep their order in the script, and the frames themselves may come in
    // any order.
    s.add(frame, e);
  }
  return s;
}

ScriptedInput ScriptedInput::load(const std::string& path) {
  std::ifstream f(path);
  if (!f) throw std::runtime_error("cannot read input script " + path);
  std::stringstream ss;
  ss << f.rdbuf();
  return parse(ss.str(), path);
}

// Acts on events filed under exactly this frame, so a frame number that is never sampled has its
// events passed over. Within a frame the last write wins: a keydown followed by a keyup of the
// same key leaves it up, and the press is not seen.
void ScriptedInput::sample(RawInput& raw, std::int64_t frame) {
  // Touches that ended last frame are gone now; the rest stand still unless moved again.
  std::erase_if(raw.touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled; });
  for (Touch& t : raw.touches) t.phase = TouchPhase::Stationary;
  auto it = events_.find(frame);
  if (it == events_.end()) return;
  // Scripts measure y from the top and the engine from the bottom: with a height of 720, a script
  // y of 100 becomes 620.
  const float h = static_cast<float>(raw.screenHeight);
  for (const InputEvent& e : it->second) {
    using T = InputEvent::Type;
    switch (e.type) {
      case T::KeyDown: raw.keys[static_cast<std::size_t>(e.key)] = true; break;
      case T::KeyUp: raw.keys[static_cast<std::size_t>(e.key)] = false; break;
      case T::MouseDown:
      case T::MouseUp:
        raw.mouse[static_cast<std::size_t>(e.button)] = e.type == T::MouseDown;
        raw.pointerX = e.x;
        raw.pointerY = h - e.y;
        break;
      case T::MouseMove:
        raw.pointerX = e.x;
        raw.pointerY = h - e.y;
        break;
      case T::PadDown: raw.gamepad[static_cast<std::size_t>(e.button)] = true; break;
      case T::PadUp: raw.gamepad[static_cast<std::size_t>(e.button)] = false; break;
      case T::PadStick:
        raw.stickX = e.x;
        raw.stickY = e.y;
        break;
      case T::PadTrigger:
        raw.triggerLeft = e.x;
        raw.triggerRight = e.y;
        break;
      case T::Touch: {
        Touch t{e.button, e.phase, e.x, h - e.y};
        // One entry per id: a later event for the same finger replaces its position and phase, and
        // a new id adds a touch.
        auto found = std::find_if(raw.touches.begin(), raw.touches.end(), [&](const Touch& o) { return o.id == t.id; });
        if (found != raw.touches.end())
          *found = t;
        else
          raw.touches.push_back(t);
        break;
      }
      case T::Accel:
        raw.acceleration = {e.x, e.y, e.z};
        raw.hasAccelerometer = true;
        break;
      // Adds up, so two "wheel 1" lines in one frame read as 2; Input zeroes the wheel after each
      // frame.
      case T::Wheel: raw.wheel += e.x; break;
      case T::Quit: raw.quit = true; break;
    }
  }
}

}  // namespace sl
