// The start-up lists: registering every component type, and an engine with its subsystems
// installed (declared, not yet made).
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/game_subsystems.h"

namespace {

void BM_RegisterEveryComponentType(benchmark::State& state) {
  for (auto _ : state) {
    sl::ComponentRegistry r;
    sl::registerEngineComponents(r);
    sl::game::registerGameComponents(r);
    benchmark::DoNotOptimize(r.find("Motorcycle_Controller"));
  }
}
BENCHMARK(BM_RegisterEveryComponentType)->Unit(benchmark::kMicrosecond);

void BM_EngineWithGameSubsystemsInstalled(benchmark::State& state) {
  for (auto _ : state) {
    sl::Engine e;
    sl::game::installGameSubsystems(e);
    e.runFrame(0.016);
    benchmark::DoNotOptimize(e.subsystemOrder().size());
  }
}
BENCHMARK(BM_EngineWithGameSubsystemsInstalled)->Unit(benchmark::kMicrosecond);

}  // namespace
