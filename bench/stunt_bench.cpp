// The stunt gameplay scene: opening it (every level and bike of the game, inactive, plus the
// chosen ones woken) and the restart a player presses after a crash.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/scene/project.h"
#include "engine/settings/settings.h"
#include "game/frontend/control_bindings.h"
#include "game/game_subsystems.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"

namespace {

using sl::game::GameplayManger;

void resetStatics() {
  sl::game::Motorcycle_Controller::resetForNewProcess();
  sl::game::GameConstant::resetForNewProcess();
  GameplayManger::inst.reset();
}

// From the load to the first frame with the level's world and the bike awake.
void BM_Level1OpenAndFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    resetStatics();
    {
      sl::Engine engine;
      sl::game::installGameSubsystems(engine);
      sl::game::installControlBindings(engine);
      sl::loadProject(engine);
      engine.settings().setInt("Selected Level", static_cast<int>(state.range(0)));
      state.ResumeTiming();
      engine.loadSceneNow("Level1");
      engine.runFrame(0.02);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Level1OpenAndFirstFrame)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(10);

// The restart button: the level and bike built again in place (bench/restart_bench.cpp times it
// to the new bike's first frame, against loading the scene again).
void BM_Level1Restart(benchmark::State& state) {
  resetStatics();
  sl::Engine engine;
  sl::game::installGameSubsystems(engine);
  sl::game::installControlBindings(engine);
  sl::loadProject(engine);
  engine.settings().setInt("Selected Level", 1);
  engine.loadSceneNow("Level1");
  engine.runFrames(2);
  for (auto _ : state) {
    GameplayManger::inst->restart_game_play();
    engine.runFrame(0.02);  // the old level and bike go at the end of this frame
    engine.runFrame(0.02);  // the new ones are built
  }
}
BENCHMARK(BM_Level1Restart)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
