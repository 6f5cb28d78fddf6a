// Input: edges between frames, the named axes, the mouse as touch 0, and scripts.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"

using sl::Key;
using sl::TouchPhase;

TEST(Input, ScriptedKeysGiveDownHeldAndUpEdges) {
  sl::Engine e;
  // Key names match whatever their case: the release on frame 3 is spelled right, yet it must lift
  // the key that Right pressed.
  auto script = std::make_shared<sl::ScriptedInput>(
      sl::ScriptedInput::parse("# accelerate for two frames\n1 keydown Right\n3 keyup right\n3 keydown a\n"));
  e.input().addSource(script);
  struct Expect {
    bool held, down, up;
    float horizontal;
  };
  // The row index is the script's frame number, and the first runFrame is frame 0, so row 0 is
  // idle. On frame 3 Right comes up while A goes down, and the axis swings from 1 to -1 with no 0
  // between. By frame 4 the up edge is over, but A still holds the axis.
  const Expect frames[] = {{false, false, false, 0},
                           {true, true, false, 1},
                           {true, false, false, 1},
                           {false, false, true, -1},
                           {false, false, false, -1}};
  for (int f = 0; f < 5; ++f) {
    e.runFrame(0.02);
    auto& in = e.input();
    EXPECT_EQ(in.key(Key::Right), frames[f].held) << f;
    EXPECT_EQ(in.keyDown(Key::Right), frames[f].down) << f;
    EXPECT_EQ(in.keyUp(Key::Right), frames[f].up) << f;
    EXPECT_EQ(in.axisRaw("Horizontal"), frames[f].horizontal) << f;
  }
}

TEST(Input, MouseActsAsTouchZeroWithPhases) {
  sl::Engine e;
  auto script = std::make_shared<sl::ScriptedInput>(
      sl::ScriptedInput::parse("0 mousedown 0 100 620\n1 mousemove 110 620\n3 mouseup 0 110 620\n"));
  e.input().addSource(script);
  // Five frames give only four phases. Frame 2 has no script line, but the held button keeps its
  // touch, now Stationary; the release on frame 3 still shows as a touch, Ended, and frame 4 has
  // none.
  std::vector<TouchPhase> phases;
  for (int f = 0; f < 5; ++f) {
    e.runFrame(0.02);
    for (auto& t : e.input().touches()) phases.push_back(t.phase);
  }
  EXPECT_EQ(phases,
            (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended}));
  EXPECT_FLOAT_EQ(e.input().pointer().y, 100) << "script y is from the top; the engine's from the bottom";
}

// A script's wheel turns for the frame it names (two on one frame add up); the editor's keys
// (Delete, Minus, Plus) have names a script and the bindings can use.
TEST(Input, ScriptedWheelTurnsForOneFrameAndEditorKeysHaveNames) {
  sl::Engine e;
  auto script = std::make_shared<sl::ScriptedInput>(
      sl::ScriptedInput::parse("1 wheel 1\n1 wheel 0.5\n3 wheel -2\n3 keydown plus\n4 keydown Delete\n"));
  e.input().addSource(script);
  // Frame 1 adds its two lines, 1 + 0.5 = 1.5. Frame 2 must fall back to 0 by itself, since the
  // script has no line that stops the wheel.
  const float want[] = {0, 1.5f, 0, -2, 0};
  for (int f = 0; f < 5; ++f) {
    e.runFrame(0.02);
    EXPECT_FLOAT_EQ(e.input().wheel(), want[f]) << f;
  }
  // Plus went down on frame 3 and has no keyup, so it is still held. Delete went down on frame 4,
  // the last frame run, so its down edge can still be read here.
  EXPECT_TRUE(e.input().key(Key::Plus));
  EXPECT_TRUE(e.input().keyDown(Key::Delete));
  for (Key k : {Key::Delete, Key::Minus, Key::Plus}) EXPECT_EQ(sl::keyFromName(sl::keyName(k)), k);
}

TEST(Input, ReleaseAllClearsHeldKeys) {
  sl::Engine e;
  e.input().raw().keys[static_cast<std::size_t>(Key::Left)] = true;
  e.runFrame(0.02);
  EXPECT_TRUE(e.input().key(Key::Left));
  // The release reaches key() and keyUp() through the next frame, so a key let go this way still
  // gives its up edge.
  e.input().releaseAll();
  e.runFrame(0.02);
  EXPECT_FALSE(e.input().key(Key::Left));
  EXPECT_TRUE(e.input().keyUp(Key::Left));
}

TEST(Input, BadScriptLinesNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"1 keydown Nope", "line 1: unknown key"},       {"\n\nx keydown A", ":3: expected a frame number"},
      {"2 touch 1 wiggle 0 0", "unknown touch phase"}, {"2 jump", "unknown action"},
      {"2 mousedown 7 0 0", "out of range"},           {"2 wheel", "wheel needs notches"},
      {"2 wheel 1e9", "wheel needs notches"}};
  for (auto& [text, want] : cases) {
    try {
      sl::ScriptedInput::parse(text, "line");
      // Reached only when parse accepts the bad line; without it such a case would pass unnoticed.
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      std::string msg = e.what();
      std::string wanted = want;
      if (wanted.rfind("line ", 0) == 0) wanted = ":1: " + wanted.substr(8);
      EXPECT_NE(msg.find(wanted), std::string::npos) << msg;
    }
  }
}

// A pad rides and steers like the arrows: its d-pad and its left stick drive the named axes.
TEST(Input, PadDpadAndStickDriveTheNamedAxes) {
  // The axes come out as whole steps: a stick at -0.6 gives a full -1, while 0.3 and -0.4 give 0.
  // Opposite inputs from different devices cancel, as d-pad right with the Left key does.
  struct Case {
    const char* script;
    float horizontal, vertical;
  } cases[] = {
      {"0 paddown 14\n", 1, 0},
      {"0 paddown 13\n", -1, 0},
      {"0 paddown 11\n", 0, 1},
      {"0 paddown 12\n", 0, -1},
      {"0 padstick 0.8 0\n", 1, 0},
      {"0 padstick -0.6 0.9\n", -1, 1},
      {"0 padstick 0.3 -0.4\n", 0, 0},  // inside the press threshold
      {"0 paddown 14\n0 keydown Left\n", 0, 0},
      {"0 padstick 0 -1\n0 keydown W\n", 0, 0},
  };
  for (const Case& c : cases) {
    sl::Engine e;
    e.input().addSource(std::make_shared<sl::ScriptedInput>(sl::ScriptedInput::parse(c.script)));
    e.runFrame(0.02);
    EXPECT_EQ(e.input().axisRaw("Horizontal"), c.horizontal) << c.script;
    EXPECT_EQ(e.input().axisRaw("Vertical"), c.vertical) << c.script;
  }
  EXPECT_THROW(sl::ScriptedInput::parse("0 padstick 2 0\n"), std::runtime_error);
  EXPECT_THROW(sl::ScriptedInput::parse("0 padstick 0.5\n"), std::runtime_error);
}
