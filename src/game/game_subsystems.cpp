#include "game/game_subsystems.h"

#include "engine/core/engine.h"
#include "game/frontend/control_bindings.h"
#include "game/replay/run_replays.h"
#include "game/services/services_hub.h"
#include "game/state/game_statics.h"
#include "game/theatre/theatre.h"
#include "game/trials/ride_clock.h"

namespace sl::game {

void installGameSubsystems(Engine& engine) {
  // Whatever an earlier game of this process left behind (tests and benchmarks run many).
  resetGameStatics();
  engine.install<ServicesHub>("services");
  engine.install<RunReplays>("replays");
  engine.install<trials::RideClock>("trials");
  // Made now: a clock made on first use would miss the steps before it.
  engine.system<trials::RideClock>();
  engine.install<Theatre>("theatre");
}

void startGame(Engine& engine, const AppOptions& options) {
  installGameSubsystems(engine);
  installControlBindings(engine);
  applyServicesOptions(engine, options);
  // Made now: it records from the first scene on, before anything asks for it.
  engine.system<RunReplays>();
}

}  // namespace sl::game
