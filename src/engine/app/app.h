#pragma once
// The program's entry: command line, settings store, first scene and the frame loop.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sl {

class Engine;

struct AppOptions {
  bool headless = false;
  long frames = -1;   // run this many frames, then exit 0
  std::string scene;  // start here instead of build index 0
  std::string dataDir;
  std::string inputFile;
  bool printSettings = false;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string dumpFile;
  std::string screenshotFile;
  bool benchmark = false;  // uncapped frames, no sleeping
  std::string assetsDir;
  double headlessFrameTime = 1.0 / 60.0;
  int width = 1280, height = 720;
  std::string remoteConfigUrl;
  bool help = false;
};

// Throws std::invalid_argument with a message for bad arguments.
AppOptions parseArgs(int argc, char** argv);
std::string usage();

// Drives frames: the window (real clock, events, presentation) or the headless loop.
class FrameDriver {
 public:
  virtual ~FrameDriver() = default;
  // Runs frames until the engine quits or the frame budget is spent; returns an exit code.
  virtual int run(Engine& engine, const AppOptions& options) = 0;
};

// Provided by the window layer; returns nullptr where no window can be made.
std::unique_ptr<FrameDriver> makeWindowDriver(Engine& engine, const AppOptions& options);
std::unique_ptr<FrameDriver> makeHeadlessDriver();

// Hooks the game installs before the first scene (component set-up, statics).
using StartupHook = void (*)(Engine&, const AppOptions&);
void addStartupHook(StartupHook hook);

int runApp(int argc, char** argv);

}  // namespace sl
