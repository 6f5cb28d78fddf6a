// Loading a world as a level does: the preview scenes (world, 280 m of Terrain, props) built
// and made live, and the first frame that merges their still scenery; and a Terrain rebuilt
// along a 1.5 km track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/render/static_batch.h"
#include "engine/scene/project.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/world/terrain.h"

namespace {

const char* const kWorlds[] = {"forest", "desert", "snow"};

void BM_WorldPreviewLoadAndBatch(benchmark::State& state) {
  const std::string scene = std::string("WorldPreview_") + kWorlds[state.range(0)];
  int merged = 0;
  for (auto _ : state) {
    sl::game::Motorcycle_Controller::inst.reset();
    sl::Engine engine;
    sl::loadProject(engine);
    engine.loadSceneNow(scene);
    engine.runFrames(1);
    merged = engine.find("Preview/World")->getComponent<sl::StaticBatch>()->merged();
    state.PauseTiming();
    sl::game::Motorcycle_Controller::inst.reset();
    sl::game::Checkpoint::lastPoint.reset();
    state.ResumeTiming();
  }
  state.SetLabel(kWorlds[state.range(0)]);
  state.counters["merged"] = merged;
}
BENCHMARK(BM_WorldPreviewLoadAndBatch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A rolling 1.5 km ground with a point every 5 m: mesh and 310 collider pieces.
void BM_TerrainRebuild1500m(benchmark::State& state) {
  sl::Engine engine;
  sl::Object* o = engine.createObject("Ground");
  auto* t = o->addComponent<sl::game::Terrain>();
  for (float x = -50; x <= 1500; x += 5) t->points.push_back({x, 3.0f * std::sin(x / 40.0f), 0});
  for (auto _ : state) {
    t->rebuild();
    benchmark::DoNotOptimize(t->renderer());
  }
  state.counters["pieces"] = static_cast<double>(t->pieces().size());
}
BENCHMARK(BM_TerrainRebuild1500m)->Unit(benchmark::kMillisecond);

}  // namespace
