// Frame overhead of the object model, routine resumption and settings writes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/settings/settings.h"

namespace {

struct Spinner : sl::Component {
  float angle = 0;
  void onFrame() override { angle += 1.0f; }
};

void BM_FrameWith10kObjects(benchmark::State& state) {
  sl::Engine engine;
  for (int i = 0; i < 10000; ++i) engine.createObject("o")->addComponent<Spinner>();
  engine.runFrame(0.016);
  for (auto _ : state) engine.runFrame(0.016);
}
BENCHMARK(BM_FrameWith10kObjects)->Unit(benchmark::kMicrosecond);

// 100 live objects beside hidden levels of 10 000 objects, three deep (as the gameplay scene
// keeps its stunt levels): the frame should cost about as much as with no hidden ones.
void BM_FrameWithHiddenLevels(benchmark::State& state) {
  sl::Engine engine;
  for (int i = 0; i < 100; ++i) engine.createObject("live")->addComponent<Spinner>();
  const int hidden = static_cast<int>(state.range(0));
  for (int l = 0; l < hidden / 1000; ++l) {
    sl::Object* level = engine.createObject("level");
    level->setActive(false);
    for (int g = 0; g < 10; ++g) {
      sl::Object* group = engine.createObject("group", level);
      for (int i = 0; i < 100; ++i) engine.createObject("piece", group)->addComponent<Spinner>();
    }
  }
  engine.runFrame(0.016);
  for (auto _ : state) engine.runFrame(0.016);
  state.SetLabel(std::to_string(hidden) + " hidden");
}
BENCHMARK(BM_FrameWithHiddenLevels)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

struct Waiter : sl::Component {
  sl::Routine loop() {
    for (;;) co_await sl::waitFrame();
  }
  void onFirstFrame() override { startRoutine(loop()); }
};

void BM_Resume10kRoutines(benchmark::State& state) {
  sl::Engine engine;
  for (int i = 0; i < 10000; ++i) engine.createObject("w")->addComponent<Waiter>();
  engine.runFrame(0.016);
  for (auto _ : state) engine.runFrame(0.016);
}
BENCHMARK(BM_Resume10kRoutines)->Unit(benchmark::kMicrosecond);

void BM_SettingsWrite(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "stuntline-bench-settings";
  std::filesystem::remove_all(dir);
  auto s = sl::Settings::open(dir.string());
  int i = 0;
  for (auto _ : state) s->setInt("XP", ++i);
  s.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Unloading a big scene: every root destroyed at the end of one frame.
void BM_Destroy10kObjects(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    sl::Engine engine;
    for (int i = 0; i < 10000; ++i) engine.createObject("w")->addComponent<Waiter>();
    engine.runFrame(0.016);
    state.ResumeTiming();
    for (sl::Object* o : engine.roots()) o->destroy();
    engine.runFrame(0.016);
  }
}
BENCHMARK(BM_Destroy10kObjects)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

namespace {

// Lookup by name and by tag beside N other objects (levels hidden in the gameplay scene): the
// engine's index keeps it at the cost of the few objects of that name or tag, whatever N is.
void BM_FindByNameAndTag(benchmark::State& state) {
  sl::Engine engine;
  const int others = static_cast<int>(state.range(0));
  for (int i = 0; i < others; ++i) {
    sl::Object* o = engine.createObject("Level_" + std::to_string(i % 100));
    o->tag = i % 2 ? "Ground" : "Untagged";
  }
  sl::Object* player = engine.createObject("Player");
  player->tag = "Player";
  engine.createObject("Hud", player);
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.find("Player/Hud"));
    benchmark::DoNotOptimize(engine.findWithTag("Player"));
  }
}
BENCHMARK(BM_FindByNameAndTag)->Arg(100)->Arg(10000)->Unit(benchmark::kNanosecond);

}  // namespace
