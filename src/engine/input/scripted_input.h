#pragma once
// Input from a script: which keys, buttons and touches change at which frame.
// The text format is documented in docs/input-scripts.md.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace sl {

struct InputEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    MouseDown,
    MouseUp,
    MouseMove,
    PadDown,
    PadUp,
    PadStick,
    PadTrigger,
    Touch,
    Accel,
    Wheel,
    Quit
  };
  Type type = Type::KeyDown;
  Key key = Key::None;
  int button = 0;
  float x = 0, y = 0, z = 0;  // window pixels with origin top-left; or acceleration
  TouchPhase phase = TouchPhase::Began;
};

class ScriptedInput : public InputSource {
 public:
  // Parses the text format; throws std::runtime_error naming the line on bad input.
  static ScriptedInput parse(const std::string& text, const std::string& sourceName = "script");
  static ScriptedInput load(const std::string& path);

  void add(std::int64_t frame, InputEvent e) { events_[frame].push_back(e); }
  // The frame of the last event (-1 for none): where the script stops acting.
  std::int64_t lastFrame() const { return events_.empty() ? -1 : events_.rbegin()->first; }
  void sample(RawInput& raw, std::int64_t frame) override;

 private:
  std::map<std::int64_t, std::vector<InputEvent>> events_;
};

}  // namespace sl
