// The heaviest stunt level (the largest level file): loading the gameplay scene with it
// selected, and 60 s of its proof ride headless.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics_world.h"
#include "game/stunt/course/course_ride.h"

namespace {

namespace fs = std::filesystem;
const fs::path kLevels = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels";

int heaviestLevel() {
  int best = 1;
  std::uintmax_t size = 0;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", n);
    if (!fs::exists(kLevels / name)) break;
    if (fs::file_size(kLevels / name) > size) {
      size = fs::file_size(kLevels / name);
      best = n;
    }
  }
  return best;
}

std::shared_ptr<sl::ScriptedInput> proof(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "level_%02d.txt", level);
  std::ifstream in(kLevels / "proofs" / name);
  std::stringstream s;
  s << in.rdbuf();
  return std::make_shared<sl::ScriptedInput>(sl::ScriptedInput::parse(s.str(), name));
}

void BM_LoadHeaviestLevel(benchmark::State& state) {
  sl::game::CourseRideOptions o;
  o.level = heaviestLevel();
  for (auto _ : state) {
    auto ride = std::make_unique<sl::game::CourseRide>(o, nullptr);
    ride->frame();  // the level is activated and its ground built when play starts
    benchmark::DoNotOptimize(ride->frameCount());
    state.PauseTiming();
    ride.reset();  // tear-down is not loading
    state.ResumeTiming();
  }
  state.SetLabel("level " + std::to_string(o.level));
}
BENCHMARK(BM_LoadHeaviestLevel)->Unit(benchmark::kMillisecond)->Iterations(10);

// 60 s of scaled time at the headless binary's 60 frames a second, keys from the proof ride.
void BM_HeaviestLevelRide60s(benchmark::State& state) {
  sl::game::CourseRideOptions o;
  o.level = heaviestLevel();
  for (auto _ : state) {
    state.PauseTiming();
    {
      sl::game::CourseRide ride(o, proof(o.level));
      state.ResumeTiming();
      for (int f = 0; f < 3600; ++f) ride.frame();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetLabel("level " + std::to_string(o.level));
}
BENCHMARK(BM_HeaviestLevelRide60s)->Unit(benchmark::kMillisecond)->Iterations(5);

// What showing a hidden level costs, and hiding it again: its colliders, bodies and joints are
// built into the physics world when it shows and dropped when it hides (a stunt level's start
// and end, without the level's own first-frame work, which runs once).
void BM_ShowAndHideALevel(benchmark::State& state) {
  sl::game::CourseRideOptions o;
  o.level = 1;
  sl::game::CourseRide ride(o, nullptr);
  sl::Engine& e = ride.engine();
  sl::Object* level = e.instantiate("levels/level_12.json", {0, -2000, 0}, sl::Quat{});
  ride.frame();
  auto& world = e.system<sl::PhysicsWorld>();
  for (auto _ : state) {
    level->setActive(true);
    world.syncNow();
    level->setActive(false);
    world.syncNow();
  }
  state.SetLabel("level 12");
}
BENCHMARK(BM_ShowAndHideALevel)->Unit(benchmark::kMillisecond);

}  // namespace
