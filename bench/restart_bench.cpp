// Starting a stunt level again: the in-place restart (R, the dialogs' RESTART) against loading
// the gameplay scene again, on level 1 and on the heaviest level, each from the middle of a
// ride. Wall time from the key to the first frame of the new bike (budget 0.3 s).
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/replay/replay_system.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/gameplay_manger.h"

namespace {

using sl::game::GameplayManger;
using sl::game::Motorcycle_Controller;
constexpr double kFrame = 1.0 / 60;

// Ten seconds into the level with the gas held: past the countdown, the bike well on its way.
void rideIntoTheLevel(sl::game::CourseRide& ride) {
  ride.engine().input().raw().keys[static_cast<std::size_t>(sl::Key::Up)] = true;
  for (int i = 0; i < 600; ++i) ride.frame();
}

void BM_InstantRestart(benchmark::State& state) {
  sl::game::CourseRide ride({"Level1", static_cast<int>(state.range(0))}, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    rideIntoTheLevel(ride);
    state.ResumeTiming();
    GameplayManger::inst->restartFromStart();
    ride.frame();  // the old level and bike go at its end
    ride.frame();  // the new ones are built
    ride.frame();  // their first frame
    if (GameplayManger::inst->restarting() || !Motorcycle_Controller::inst) state.SkipWithError("not rebuilt");
  }
}
BENCHMARK(BM_InstantRestart)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a restart cost before: the whole gameplay scene loaded again.
void BM_SceneReloadRestart(benchmark::State& state) {
  sl::game::CourseRide ride({"Level1", static_cast<int>(state.range(0))}, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    rideIntoTheLevel(ride);
    state.ResumeTiming();
    ride.engine().loadScene("Level1");
    ride.frame();  // the load happens at its end
    ride.frame();  // the new scene's first frame
  }
}
BENCHMARK(BM_SceneReloadRestart)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
