// A race headless: 60 s of the single-player race on the gameplay scene with the opponent
// riding, and the player holding the throttle.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/scene/project.h"
#include "engine/settings/settings.h"
#include "game/frontend/control_bindings.h"
#include "game/game_subsystems.h"
#include "game/race/race_manager.h"
#include "game/riding/motorcycle_controller.h"

namespace {

// Each pass starts from a new engine and a freshly loaded scene; set-up and tear-down run with the
// timer paused.
void BM_Race60sWithOpponent(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sl::game::Motorcycle_Controller::resetForNewProcess();
    {
      sl::Engine engine;
      sl::game::installGameSubsystems(engine);
      sl::game::installControlBindings(engine);
      sl::loadProject(engine);
      auto& s = engine.settings();
      // The settings are written before the scene loads, so they are in place when its objects
      // start.
      s.setInt("Mode", 2);
      s.setInt("Selected Level", 10);
      s.setInt("Deficulti_Level", 1);
      engine.loadSceneNow("Level1");
      state.ResumeTiming();
      // 3000 frames of 0.02 s make the 60 s.
      for (int f = 0; f < 3000; ++f) {
        // Frame 160 is 3.2 s in; the throttle key goes down one frame later and stays down.
        if (f == 160)
          if (auto* g = sl::game::Gameplay_Script_Handler::gsh.get()) g->StartEngine();
        engine.input().raw().keys[static_cast<std::size_t>(sl::Key::Up)] = f > 160;
        engine.runFrame(0.02);
      }
      // Pausing inside the block keeps the engine's destruction out of the time.
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Race60sWithOpponent)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
