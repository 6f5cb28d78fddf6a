// The heaviest stunt level (the largest level file): loading the gameplay scene with it
// selected, and 60 s of its proof ride headless; loading a race; and how much of the gameplay
// scene is in memory at the start of each (objects, components, colliders, the live share).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/project.h"
#include "engine/settings/settings.h"
#include "game/riding/motorcycle_controller.h"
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

// The race the project's race benchmark rides: single-player race level 10 (a race track).
std::unique_ptr<sl::Engine> startRace() {
  sl::game::resetCourseStatics();
  auto engine = std::make_unique<sl::Engine>();
  sl::loadProject(*engine);
  auto& s = engine->settings();
  s.setInt("Mode", 2);
  s.setInt("Selected Level", 10);
  s.setInt("Deficulti_Level", 1);
  engine->loadSceneNow("Level1");
  engine->runFrame(0.02);
  return engine;
}

void BM_LoadRace(benchmark::State& state) {
  for (auto _ : state) {
    auto engine = startRace();
    benchmark::DoNotOptimize(engine->objectCount());
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.SetLabel("race level 10");
}
BENCHMARK(BM_LoadRace)->Unit(benchmark::kMillisecond)->Iterations(10);

struct Census {
  double objects = 0, components = 0, colliders = 0, liveColliders = 0;
};

Census census(const sl::Engine& e) {
  Census c;
  std::vector<sl::Object*> stack = e.roots();
  while (!stack.empty()) {
    sl::Object* o = stack.back();
    stack.pop_back();
    c.objects += 1;
    c.components += static_cast<double>(o->components().size());
    for (auto* col : o->getComponents<sl::Collider>()) {
      c.colliders += 1;
      if (col->isActiveAndEnabled()) c.liveColliders += 1;
    }
    for (sl::Object* ch : o->transform().children()) stack.push_back(ch);
  }
  return c;
}

void report(benchmark::State& state, const Census& c) {
  state.counters["objects"] = c.objects;
  state.counters["components"] = c.components;
  state.counters["colliders"] = c.colliders;
  state.counters["live_colliders"] = c.liveColliders;
}

// A count, not a time: the content of the gameplay scene after the first frame of the heaviest
// stunt level (argument 0) and of the race (argument 1).
void BM_SceneContentAtStart(benchmark::State& state) {
  Census c;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      sl::game::CourseRideOptions o;
      o.level = heaviestLevel();
      sl::game::CourseRide ride(o, nullptr);
      ride.frame();
      c = census(ride.engine());
    } else {
      c = census(*startRace());
    }
  }
  report(state, c);
  state.SetLabel(state.range(0) == 0 ? "stunt level " + std::to_string(heaviestLevel()) : "race level 10");
}
BENCHMARK(BM_SceneContentAtStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
