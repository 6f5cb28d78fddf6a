// The scene and template reader on arbitrary text, with every engine and game component
// registered and the real templates, meshes and textures beside it: bad content is a
// ContentError naming the file; any other exception, a crash or a sanitizer report is a
// finding.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "game/game_components.h"
#include "game/game_subsystems.h"

namespace fs = std::filesystem;

namespace {
// An assets folder whose scenes/ is the fuzzer's and everything else links to the real one.
std::string assetsDir() {
  static const std::string dir = [] {
    const fs::path root = fs::temp_directory_path() / ("stuntline-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    for (const auto& e : fs::directory_iterator(fs::path(STUNTLINE_SOURCE_DIR) / "assets"))
      if (e.path().filename() != "scenes") fs::create_symlink(e.path(), root / e.path().filename());
    sl::registerEngineComponents(sl::ComponentRegistry::global());
    sl::game::registerGameComponents(sl::ComponentRegistry::global());
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("stuntline-fuzz-" + std::to_string(::getpid())), ec);
    });
    return root.string();
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = assetsDir();
  {
    std::ofstream out(dir + "/scenes/fuzz.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  sl::EngineOptions o;
  o.assetsDir = dir;
  sl::Engine engine(o);
  sl::game::installGameSubsystems(engine);
  sl::SceneLoader::clearCache();
  try {
    sl::SceneLoader(engine).loadScene("scenes/fuzz.json");
    engine.runFrames(2, 1.0 / 60);
  } catch (const sl::ContentError&) {
  }
  sl::log::clear();
  return 0;
}
