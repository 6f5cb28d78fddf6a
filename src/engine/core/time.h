#pragma once
#include <cstdint>

namespace sl {

// The step lengths the engine runs (a shorter one would take thousands of steps a frame, a
// longer one is no simulation), and the most steps one frame runs: 1/3 s of game time at the
// shortest step fits, so nothing but a hitch at that step ever meets the cap.
inline constexpr float kMinFixedDeltaTime = 0.001f;
inline constexpr float kMaxFixedDeltaTime = 0.1f;
inline constexpr int kMaxPhysicsStepsPerFrame = 400;

// The frame clock as components see it. Scaled values follow timeScale; real ones do not.
struct Time {
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;  // length of one physics step, scaled time
  float deltaTime = 0.0f;        // scaled duration of the current frame
  float realDeltaTime = 0.0f;    // real duration of the current frame
  double time = 0.0;             // scaled time since start
  double realTime = 0.0;         // real time since start
  std::int64_t frameCount = 0;   // frames completed before the current one
  std::int64_t physicsStepCount = 0;
  // Scaled time of the physics steps taken so far: the clock to read inside a step, where
  // `time` still says where the frame began. Its spacings are the same at any frame rate.
  double fixedTime = 0.0;
  float maxFrameTime = 1.0f / 3.0f;  // hitch clamp on scaled time per frame
};

}  // namespace sl
