// A 2 km level made in the editor: saving it (the level file written to disk), loading it
// (read and checked against the limits), the rules on it, and one frame's worth of editing
// (a point dragged, the markers found again).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/editor/editor_model.h"
#include "game/levels/level_file.h"
#include "game/levels/level_rules.h"
#include "two_km_draft.h"

namespace {

namespace fs = std::filesystem;
using namespace sl::game;
const std::string kAssets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";

// The rule file is read on the first call only; later calls return the same book, so the
// benchmarks share one copy.
const levels::RuleBook& rules() {
  static const levels::RuleBook r = levels::RuleBook::load(kAssets + "/levels/rules.json");
  return r;
}

editor::Draft twoKilometres() { return sl::bench::twoKilometreDraft(); }

// The level is baked before the loop, so the time covers turning it into text and writing that to
// disk. The stream is a temporary that closes at the end of its statement, so each pass includes
// the flush and replaces the previous file.
void BM_SaveLevel2km(benchmark::State& state) {
  const levels::LevelData level = editor::bake(twoKilometres());
  // The process id keeps two runs at the same time from writing to one file.
  const fs::path file = fs::temp_directory_path() / ("bench-level-" + std::to_string(::getpid()) + ".json");
  for (auto _ : state) {
    std::ofstream(file) << levels::writeLevel(level, "Level_User", rules());
  }
  state.counters["points"] = static_cast<double>(level.ground.size());
  // The size has to be read before the file is removed.
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  fs::remove(file);
}
BENCHMARK(BM_SaveLevel2km)->Unit(benchmark::kMillisecond);

// The file is written once, untimed; each pass then reads it again from its path.
void BM_LoadLevel2km(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / ("bench-level-" + std::to_string(::getpid()) + ".json");
  std::ofstream(file) << levels::writeLevel(editor::bake(twoKilometres()), "Level_User", rules());
  for (auto _ : state) benchmark::DoNotOptimize(levels::readLevelFile(file.string(), rules(), kAssets));
  fs::remove(file);
}
BENCHMARK(BM_LoadLevel2km)->Unit(benchmark::kMillisecond);

void BM_RulesOnLevel2km(benchmark::State& state) {
  const levels::LevelData level = editor::bake(twoKilometres());
  for (auto _ : state) benchmark::DoNotOptimize(levels::checkLevel(level, rules()));
}
BENCHMARK(BM_RulesOnLevel2km)->Unit(benchmark::kMillisecond);

void BM_EditorDragFrame2km(benchmark::State& state) {
  editor::EditorModel m(rules(), twoKilometres());
  int k = 0;
  for (auto _ : state) {
    // Passing the point's own x back changes its height only: 1.5 on the first pass, up to 10.5 on
    // the 19th, 1.0 on the 20th. Consecutive passes never repeat a height, so every one is a real
    // edit.
    m.movePoint(500, m.draft().profile[500].x, 1.0 + (++k % 20) * 0.5);
    benchmark::DoNotOptimize(m.ruleBreaks());
  }
}
BENCHMARK(BM_EditorDragFrame2km)->Unit(benchmark::kMillisecond);

}  // namespace
