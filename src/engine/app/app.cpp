#include "engine/app/app.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/scene/project.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"

namespace sl {

namespace {
std::vector<StartupHook>& hooks() {
  static std::vector<StartupHook> h;
  return h;
}

void applySet(Settings& s, const std::string& key, const std::string& value) {
  static const std::regex intRe(R"(^[+-]?\d+$)");
  static const std::regex floatRe(R"(^[+-]?(\d+\.\d*|\.\d+)([eE][+-]?\d+)?$)");
  if (std::regex_match(value, intRe)) {
    long long v = std::stoll(value);
    if (v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument("--set " + key + ": integer out of 32-bit range");
    s.setInt(key, static_cast<std::int32_t>(v));
  } else if (std::regex_match(value, floatRe)) {
    s.setFloat(key, std::stof(value));
  } else {
    s.setString(key, value);
  }
}

void printSettings(const Settings& s) {
  for (auto& [k, v] : s.all()) {
    if (auto* i = std::get_if<std::int32_t>(&v))
      std::printf("%s\tint\t%d\n", k.c_str(), *i);
    else if (auto* f = std::get_if<float>(&v))
      std::printf("%s\tfloat\t%g\n", k.c_str(), static_cast<double>(*f));
    else
      std::printf("%s\tstring\t%s\n", k.c_str(), std::get<std::string>(v).c_str());
  }
}

class HeadlessDriver : public FrameDriver {
 public:
  int run(Engine& engine, const AppOptions& o) override {
    for (long i = 0; (o.frames < 0 || i < o.frames) && !engine.quitRequested(); ++i)
      engine.runFrame(o.headlessFrameTime);
    return engine.exitCode();
  }
};
}  // namespace

std::unique_ptr<FrameDriver> makeHeadlessDriver() { return std::make_unique<HeadlessDriver>(); }

void addStartupHook(StartupHook hook) { hooks().push_back(hook); }

std::string usage() {
  return "usage: stuntline [options]\n"
         "  --headless            no window, no GL, no audio device\n"
         "  --frames N            run N frames, then exit 0\n"
         "  --scene NAME          start in this scene instead of build index 0\n"
         "  --data-dir DIR        where the settings store lives\n"
         "  --input FILE          scripted input (see docs/input-scripts.md)\n"
         "  --settings            print every stored key as key<TAB>type<TAB>value and exit\n"
         "  --set KEY=VALUE       write a key before the first scene (repeatable)\n"
         "  --dump FILE           at exit, write the scene tree as JSON\n"
         "  --screenshot FILE     write the last frame as PNG (with --frames)\n"
         "  --size WxH            window size (default 1280x720)\n"
         "  --benchmark           uncapped frames, no sleeping\n"
         "  --remote-config URL   remote configuration address\n"
         "  --assets DIR          content folder (default: the build's assets/)\n"
         "  --help                this text\n";
}

AppOptions parseArgs(int argc, char** argv) {
  AppOptions o;
  auto need = [&](int& i, const std::string& flag) -> std::string {
    if (i + 1 >= argc) throw std::invalid_argument(flag + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless")
      o.headless = true;
    else if (a == "--frames") {
      std::string v = need(i, a);
      try {
        o.frames = std::stol(v);
      } catch (...) {
        throw std::invalid_argument("--frames expects a number, found \"" + v + "\"");
      }
      if (o.frames < 0) throw std::invalid_argument("--frames must not be negative");
    } else if (a == "--scene")
      o.scene = need(i, a);
    else if (a == "--data-dir")
      o.dataDir = need(i, a);
    else if (a == "--input")
      o.inputFile = need(i, a);
    else if (a == "--settings")
      o.printSettings = true;
    else if (a == "--set") {
      std::string kv = need(i, a);
      auto eq = kv.find('=');
      if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("--set expects KEY=VALUE, found \"" + kv + "\"");
      o.sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (a == "--dump")
      o.dumpFile = need(i, a);
    else if (a == "--screenshot")
      o.screenshotFile = need(i, a);
    else if (a == "--benchmark")
      o.benchmark = true;
    else if (a == "--assets")
      o.assetsDir = need(i, a);
    else if (a == "--remote-config")
      o.remoteConfigUrl = need(i, a);
    else if (a == "--size") {
      std::string v = need(i, a);
      if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 16 || o.height < 16)
        throw std::invalid_argument("--size expects WxH, found \"" + v + "\"");
    } else if (a == "--help" || a == "-h")
      o.help = true;
    else
      throw std::invalid_argument("unknown option \"" + a + "\" (see --help)");
  }
  return o;
}

int runApp(int argc, char** argv) {
  AppOptions o;
  try {
    o = parseArgs(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "stuntline: %s\n", e.what());
    return 2;
  }
  if (o.help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  EngineOptions eo;
  eo.assetsDir = o.assetsDir;
  eo.headless = o.headless;
  Engine engine(eo);
  std::string dataDir = o.dataDir.empty() ? Settings::defaultDataDir() : o.dataDir;
  engine.setSettings(Settings::open(dataDir));
  try {
    for (auto& [k, v] : o.sets) applySet(engine.settings(), k, v);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "stuntline: %s\n", e.what());
    return 2;
  }
  if (o.printSettings) {
    printSettings(engine.settings());
    return 0;
  }
  std::shared_ptr<ScriptedInput> script;
  if (!o.inputFile.empty()) {
    try {
      script = std::make_shared<ScriptedInput>(ScriptedInput::load(o.inputFile));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "stuntline: %s\n", e.what());
      return 2;
    }
  }
  int code = 0;
  try {
    loadProject(engine);
    for (StartupHook h : hooks()) h(engine, o);
    std::unique_ptr<FrameDriver> driver;
    if (!o.headless) driver = makeWindowDriver(engine, o);
    if (!driver) {
      if (!o.headless) log::info("no window available; running headless");
      driver = makeHeadlessDriver();
      if (!o.screenshotFile.empty()) log::error("--screenshot needs a window; " + o.screenshotFile + " is not written");
    }
    if (script) engine.input().addSource(script);
    if (o.scene.empty()) {
      if (engine.buildList().empty()) throw ContentError("project.json: the build list is empty");
      engine.loadSceneNow(engine.buildList().front());
    } else {
      if (engine.sceneIndexOf(o.scene) < 0 && !std::ifstream(engine.assetPath("scenes/" + o.scene + ".json")))
        throw ContentError("no scene named \"" + o.scene + "\"");
      engine.loadSceneNow(o.scene);
    }
    code = driver->run(engine, o);
  } catch (const ContentError& e) {
    log::error(e.what());
    return 3;
  }
  if (!o.dumpFile.empty()) {
    std::ofstream out(o.dumpFile);
    out << dumpScene(engine) << "\n";
    if (!out) {
      log::error("cannot write " + o.dumpFile);
      return 4;
    }
  }
  return code;
}

}  // namespace sl
