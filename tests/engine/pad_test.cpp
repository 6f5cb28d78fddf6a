// A game pad through the window's own input source, with SDL's virtual joystick standing in for
// a real pad: the stick and triggers arrive as amounts, the d-pad as the arrows' axes, and the
// dead zone reading gives the share of travel past it.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/platform/sdl_input.h"

namespace sl {
namespace {

struct VirtualPad {
  VirtualPad() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ok = SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
    if (!ok) return;
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ok = device >= 0;
    if (ok) joystick = SDL_JoystickOpen(device);
    ok = ok && joystick && SDL_IsGameController(device);
  }
  ~VirtualPad() {
    if (joystick) SDL_JoystickClose(joystick);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  }
  // Feeds every waiting event to the source and samples one frame.
  void frame(SdlInput& src, Input& in, std::int64_t& n) {
    SDL_JoystickUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) src.handle(e);
    in.beginFrame(n++);
  }
  bool ok = false;
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST(Pad, AVirtualPadsStickTriggersAndDpadReachTheInput) {
  VirtualPad pad;
  ASSERT_TRUE(pad.ok) << SDL_GetError();
  auto src = std::make_shared<SdlInput>();
  src->openFirstGamepad();
  Input in;
  in.addSource(src);
  std::int64_t n = 0;
  pad.frame(*src, in, n);

  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, -13107);  // 40 % left
  // A joystick's trigger runs the whole axis; the controller layer reads its middle as half.
  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  pad.frame(*src, in, n);
  EXPECT_NEAR(in.stickX(), -0.4f, 1e-3f);
  EXPECT_NEAR(in.triggerRight(), 0.5f, 1e-3f);
  EXPECT_EQ(in.triggerLeft(), 1.0f);
  EXPECT_EQ(in.axisRaw("Horizontal"), 0.0f) << "40 % of the stick is no press on the menus' axis";

  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  pad.frame(*src, in, n);
  EXPECT_EQ(in.stickX(), 1.0f);
  EXPECT_EQ(in.axisRaw("Horizontal"), 1.0f);
  EXPECT_EQ(in.axisRaw("Horizontal", false), 0.0f);

  SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  pad.frame(*src, in, n);
  EXPECT_EQ(in.stickX(), 0.0f);
  EXPECT_EQ(in.axisRaw("Horizontal", false), -1.0f) << "the d-pad leans as the arrows do";
  EXPECT_TRUE(in.gamepadButton(kPadDpadLeft));

  // Focus lost: the triggers let go with everything else.
  src->releaseAll();
  pad.frame(*src, in, n);
  EXPECT_EQ(in.triggerRight(), 0.0f);
  EXPECT_EQ(in.triggerLeft(), 0.0f);
  src->closeDevices();
}

TEST(Pad, TheDeadZoneReadsTheShareOfTravelPastIt) {
  const struct {
    float v, dz, want;
  } cases[] = {{0.1f, 0.15f, 0},      {-0.15f, 0.15f, 0},      {1.0f, 0.15f, 1},   {-1.0f, 0.15f, -1},
               {0.575f, 0.15f, 0.5f}, {-0.575f, 0.15f, -0.5f}, {0.5f, 0.0f, 0.5f}, {1.7f, 0.15f, 1},
               {0.3f, 2.0f, 0},       {std::nanf(""), 0.1f, 0}};
  for (const auto& c : cases) EXPECT_NEAR(deadZoned(c.v, c.dz), c.want, 1e-6f) << c.v << " past " << c.dz;
}

}  // namespace
}  // namespace sl

namespace sl {
// The wheel through the window's source: notches (fine fractions too) add up within a frame,
// a flipped wheel reads the other way, and the next frame reads 0 unless it turned again.
TEST(Pad, WheelNotchesReachTheInputOncePerFrame) {
  auto src = std::make_shared<SdlInput>();
  Input in;
  in.addSource(src);
  auto wheel = [&](float y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.preciseY = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    src->handle(e);
  };
  wheel(1, false);
  wheel(0.5f, false);
  in.beginFrame(0);
  EXPECT_FLOAT_EQ(in.wheel(), 1.5f);
  in.beginFrame(1);
  EXPECT_EQ(in.wheel(), 0.0f) << "a still wheel reads nothing the next frame";
  wheel(2, true);
  in.beginFrame(2);
  EXPECT_FLOAT_EQ(in.wheel(), -2.0f);
  wheel(3, false);
  src->releaseAll();  // focus lost: what was turned before it is dropped
  in.beginFrame(3);
  EXPECT_EQ(in.wheel(), 0.0f);
}

}  // namespace sl
