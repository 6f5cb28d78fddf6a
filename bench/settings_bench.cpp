// Opening the settings store (with its integrity check) at growing sizes, and the nesting
// scan every JSON reader runs before parsing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/scene/json_limits.h"
#include "engine/settings/settings.h"

namespace {

void BM_SettingsOpen(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "stuntline-bench-settings-open";
  std::filesystem::remove_all(dir);
  {
    // Filling happens in an inner scope, so this store is destroyed before the timed loop opens
    // the same directory again.
    auto s = sl::Settings::open(dir.string());
    for (int i = 0; i < state.range(0); ++i) s->setInt("progress/level-" + std::to_string(i) + "/best", i);
  }
  // Each pass times the destruction of the opened store as well as the opening, since s dies at
  // the end of the loop body.
  for (auto _ : state) {
    auto s = sl::Settings::open(dir.string());
    benchmark::DoNotOptimize(s->all().size());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsOpen)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_JsonNestingScanOneMegabyte(benchmark::State& state) {
  // The tag value holds brackets and braces inside a quoted string, which are not nesting; the
  // real depth is four, down to the position array.
  std::string text = "{\"objects\": [";
  while (text.size() < (1u << 20)) text += R"({"name": "Prop", "position": [1, 2, 3], "tag": "a [quoted] {text}"},)";
  // The empty object follows the last comma, so the array stays valid JSON.
  text += "{}]}";
  for (auto _ : state) benchmark::DoNotOptimize(sl::jsonNestingProblem(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonNestingScanOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
