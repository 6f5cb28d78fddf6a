// Writes assets/levels/proofs/<proof>.slreplay from each proof script there: the script played
// on its level at 60 frames a second, recorded step by step (docs/replays.md). Run it after
// the proofs change: `build/tools/make_proof_replays [assets/levels/proofs]`.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/replay/proof_replay.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::path(STUNTLINE_SOURCE_DIR) / "assets/levels/proofs";
  sl::registerEngineComponents(sl::ComponentRegistry::global());
  sl::game::registerGameComponents(sl::ComponentRegistry::global());
  const std::regex name(R"(level_(\d+)(_respawn)?\.txt)");
  int failed = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::smatch m;
    const std::string file = e.path().filename().string();
    if (!std::regex_match(file, m, name)) continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    try {
      const sl::Replay r = sl::game::recordProof(std::stoi(m[1].str()), 0, text.str(), file);
      const fs::path out = fs::path(e.path()).replace_extension(".slreplay");
      r.save(out.string());
      std::printf("%s: %zu steps, %zu checksums, %zu bytes\n", out.filename().c_str(), r.steps.size(),
                  r.checksums.size(), r.encode().size());
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "%s\n", ex.what());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
