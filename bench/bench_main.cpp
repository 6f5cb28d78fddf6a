// The benchmark binary's start-up: the component lists main() uses, then the benchmarks.
#include <benchmark/benchmark.h>

#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"

int main(int argc, char** argv) {
  sl::registerEngineComponents(sl::ComponentRegistry::global());
  sl::game::registerGameComponents(sl::ComponentRegistry::global());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
