// A 2 km level among the player's own levels: saving it as the data folder keeps it (the level
// file and its proof), exporting it to one shared file, reading a shared file back within the
// limits, and listing the folder. The proof ride that saving and importing also run is a
// ride of the level, measured by the riding benchmarks, not here.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/editor/draft_file.h"
#include "game/editor/editor_model.h"
#include "game/levels/level_file.h"
#include "game/levels/user_levels.h"
#include "two_km_draft.h"

namespace {

namespace fs = std::filesystem;
using namespace sl::game;
const std::string kAssets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";

const levels::RuleBook& rules() {
  static const levels::RuleBook r = levels::RuleBook::load(kAssets + "/levels/rules.json");
  return r;
}

// The shared 2 km level with a proof of a minute's riding, a key change every half second.
levels::LevelData twoKilometres() {
  const editor::Draft d = sl::bench::twoKilometreDraft();
  levels::LevelData level = editor::bake(d);
  level.medals = levels::LevelMedals{7800, 6600, 6000, 5820};
  return level;
}

std::string proof() {
  std::ostringstream s;
  s << "0 keydown Up\n";
  for (int f = 30; f < 3600; f += 60) s << f << " keydown Left\n" << f + 30 << " keyup Left\n";
  s << "3600 keyup Up\n";
  return s.str();
}

struct Folder {
  std::string data = (fs::temp_directory_path() / ("bench-user-levels-" + std::to_string(::getpid()))).string();
  levels::UserLevels lib{data, kAssets, rules()};
  levels::LevelData level = twoKilometres();
  Folder() {
    fs::create_directories(lib.folder());
    save();
  }
  ~Folder() { fs::remove_all(data); }
  // What saving a proven level writes, once its proof has finished it.
  void save() const {
    editor::writeFileAtomically(lib.proofFile("long"), proof());
    editor::writeFileAtomically(lib.levelFile("long"), levels::writeLevel(level, "Level_User", rules()));
  }
};

void BM_SaveUserLevel2km(benchmark::State& state) {
  Folder f;
  for (auto _ : state) f.save();
  state.counters["bytes"] = static_cast<double>(fs::file_size(f.lib.levelFile("long")));
}
BENCHMARK(BM_SaveUserLevel2km)->Unit(benchmark::kMillisecond);

void BM_ExportUserLevel2km(benchmark::State& state) {
  Folder f;
  for (auto _ : state) benchmark::DoNotOptimize(f.lib.exportLevel("long"));
}
BENCHMARK(BM_ExportUserLevel2km)->Unit(benchmark::kMillisecond);

void BM_ReadSharedLevel2km(benchmark::State& state) {
  Folder f;
  std::string file;
  f.lib.exportLevel("long", &file);
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    benchmark::DoNotOptimize(levels::parseShared(s.str(), file, rules(), kAssets));
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_ReadSharedLevel2km)->Unit(benchmark::kMillisecond);

void BM_ListUserLevels2km(benchmark::State& state) {
  Folder f;
  for (auto _ : state) benchmark::DoNotOptimize(f.lib.list());
}
BENCHMARK(BM_ListUserLevels2km)->Unit(benchmark::kMillisecond);

}  // namespace
