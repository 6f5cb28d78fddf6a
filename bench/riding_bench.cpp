// The practice ground ridden headless: a 60-s scripted ride, and one physics step with the
// bike and its rider.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/scene/project.h"
#include "game/riding/motorcycle_controller.h"

namespace {

using sl::game::Motorcycle_Controller;

void resetStatics() { Motorcycle_Controller::resetForNewProcess(); }

void setKey(sl::Engine& e, sl::Key k, bool on) { e.input().raw().keys[static_cast<std::size_t>(k)] = on; }

// 60 s of scaled time at 50 frames a second: throttle, wheelies, a flip attempt off the
// kicker, braking; a crash, if one comes, just ends the riding part.
void BM_PracticeRide60s(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    resetStatics();
    {
      sl::Engine engine;
      sl::loadProject(engine);
      engine.loadSceneNow("Practice");
      state.ResumeTiming();
      for (int f = 0; f < 3000; ++f) {
        const int t = f % 600;
        setKey(engine, sl::Key::Up, t < 400);
        setKey(engine, sl::Key::Left, t >= 250 && t < 330);
        setKey(engine, sl::Key::Down, t >= 450 && t < 520);
        engine.runFrame(0.02);
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PracticeRide60s)->Unit(benchmark::kMillisecond)->Iterations(5);

// The bike stands braked on the flat with its rider held: every body awake, every joint live.
void BM_PhysicsStepBikeAndRider(benchmark::State& state) {
  resetStatics();
  sl::Engine engine;
  sl::loadProject(engine);
  engine.loadSceneNow("Practice");
  setKey(engine, sl::Key::Down, true);
  engine.runFor(1.0);
  // One frame of exactly one physics step: components' physics steps, the world step, events.
  for (auto _ : state) engine.runFrame(engine.time().fixedDeltaTime);
}
BENCHMARK(BM_PhysicsStepBikeAndRider)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
