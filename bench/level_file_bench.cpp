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

namespace {

namespace fs = std::filesystem;
using namespace sl::game;
const std::string kAssets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";

const levels::RuleBook& rules() {
  static const levels::RuleBook r = levels::RuleBook::load(kAssets + "/levels/rules.json");
  return r;
}

// Hills, kickers and pits every 100 m for 2 km, a checkpoint every 250 m, a prop every 20 m,
// smooth segments on the hills.
editor::Draft twoKilometres() {
  editor::Draft d = editor::emptyDraft(2);
  d.profile = {{-40, 0, false}, {0, 0, false}};
  for (double x = 60; x < 2000; x += 100) {
    const double y = d.profile.back().y;
    d.profile.push_back({x, y, true});
    d.profile.push_back({x + 20, y + 3, false});
    d.profile.push_back({x + 30, y + 3, false});
    d.profile.push_back({x + 30.3, y - 2, false});
    d.profile.push_back({x + 37.7, y - 2, false});
    d.profile.push_back({x + 38, y + 2.5, true});
    d.profile.push_back({x + 60, y, false});
  }
  d.profile.push_back({2100, d.profile.back().y, false});
  for (double x = 250; x < 2000; x += 250) d.checkpoints.push_back({x, 0});
  d.hasFinish = true;
  d.finish = {2050, 0};
  int n = 0;
  for (double x = 10; x < 2000; x += 20)
    d.objects.push_back({"Prop" + std::to_string(++n), "templates/props/snow/pine_snowy.json", x, 0, 3, 0});
  return d;
}

void BM_SaveLevel2km(benchmark::State& state) {
  const levels::LevelData level = editor::bake(twoKilometres());
  const fs::path file = fs::temp_directory_path() / ("bench-level-" + std::to_string(::getpid()) + ".json");
  for (auto _ : state) {
    std::ofstream(file) << levels::writeLevel(level, "Level_User", rules());
  }
  state.counters["points"] = static_cast<double>(level.ground.size());
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  fs::remove(file);
}
BENCHMARK(BM_SaveLevel2km)->Unit(benchmark::kMillisecond);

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
    m.movePoint(500, m.draft().profile[500].x, 1.0 + (++k % 20) * 0.5);
    benchmark::DoNotOptimize(m.ruleBreaks());
  }
}
BENCHMARK(BM_EditorDragFrame2km)->Unit(benchmark::kMillisecond);

}  // namespace
