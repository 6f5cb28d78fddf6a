// Rides every race level with the opponent at each difficulty, headless, and writes the fastest
// time of each level as assets/levels/race/opponent_times.json (centiseconds): the pace that
// tools/race/race_content.py turns into the race levels' medal times (docs/time-trials.md). Run it after a race level
// or the opponent changes:
//
//   race_opponent_times                  every assets/levels/race/race_*.json
//   race_opponent_times --assets DIR     another content folder
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/trials/race_medals.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  sl::registerEngineComponents(sl::ComponentRegistry::global());
  sl::game::registerGameComponents(sl::ComponentRegistry::global());
  std::string assets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc) {
      assets = argv[++i];
    } else {
      std::fputs("usage: race_opponent_times [--assets DIR]\n", stderr);
      return 2;
    }
  }
  const fs::path dir =
      (assets.empty() ? fs::path(STUNTLINE_SOURCE_DIR) / "assets" : fs::path(assets)) / "levels" / "race";
  auto name = [](int n) {
    char b[16];
    std::snprintf(b, sizeof b, "race_%02d", n);
    return std::string(b);
  };
  std::string json = "{\n";
  int failed = 0, count = 0;
  for (int n = 1; fs::exists(dir / (name(n) + ".json")); ++n) {
    try {
      const std::int64_t pace = sl::game::trials::raceMedalPace(n, assets);
      if (pace <= 0) {
        std::fprintf(stderr, "%s: the opponent finishes at no difficulty\n", name(n).c_str());
        ++failed;
        continue;
      }
      std::printf("%s: the opponent's fastest ride %.2f s\n", name(n).c_str(), static_cast<double>(pace) / 100.0);
      json += std::string(count++ ? ",\n" : "") + "  \"" + name(n) + "\": " + std::to_string(pace);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", name(n).c_str(), e.what());
      ++failed;
    }
  }
  json += "\n}\n";
  if (failed || count == 0) return 1;
  std::ofstream out(dir / "opponent_times.json");
  out << json;
  return out ? 0 : 1;
}
