#pragma once
// The program's entry: command line, settings store, first scene and the frame loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sl {

class Engine;

// What the engine itself reads from the command line. Options only the game uses live in
// the game (see GameOption).
struct AppOptions {
  bool headless = false;
  long frames = -1;   // run this many frames, then exit 0
  std::string scene;  // start here instead of build index 0
  std::string dataDir;
  std::string inputFile;
  std::string replayFile;  // play this replay (its level, its inputs), then exit
  bool printSettings = false;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string dumpFile;
  std::string screenshotFile;
  bool benchmark = false;  // uncapped frames, no sleeping
  std::string assetsDir;
  double headlessFrameTime = 1.0 / 60.0;  // real seconds each headless frame advances
  // Given on the command line: a window's frames advance exactly headlessFrameTime too, so a
  // scripted ride plays the same in a window as headless (pacing still follows the clock).
  bool fixedFrameTime = false;
  int width = 1280, height = 720;
  bool sizeGiven = false;  // --size: the remembered window size does not apply
  bool help = false;
  bool version = false;
};

// An option of the game's own. The engine's parser only routes it: the game's handler gets
// the value and keeps it where the game wants it.
struct GameOption {
  std::string flag;                                    // "--remote-config"
  std::string valueName;                               // "URL" (every game option takes one value)
  std::string help;                                    // one line for --help
  std::function<void(const std::string& value)> take;  // throws std::invalid_argument on a bad value
};

// The game on top of the engine: its options and its start-up.
struct GameEntry {
  std::vector<GameOption> options;
  // Runs after the start-up hooks, before the first scene.
  std::function<void(Engine&, const AppOptions&)> start;
};

// The game's version, as --version prints it and replays record it.
const char* gameVersion();

// Where the program looks for its content without --assets, in order: beside an installed
// program (../share/stuntline/assets from its folder), then, for the program a build made, the
// source tree's assets/.
std::vector<std::string> assetFolderCandidates(const std::string& executable);

// Throws std::invalid_argument with a message for bad arguments.
AppOptions parseArgs(int argc, char** argv, const std::vector<GameOption>& gameOptions = {});
std::string usage(const std::vector<GameOption>& gameOptions = {});

// Scene names on the command line: letters, digits, '_', '-' and spaces, nothing that could
// reach outside the content folder.
bool isSceneName(const std::string& name);

// A value as --settings prints it: backslash, tab, newline, carriage return and other
// control bytes as \\, \t, \n, \r and \xHH, so each key stays on one line of three fields.
std::string escapeSettingText(const std::string& text);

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

int runApp(int argc, char** argv, const GameEntry& game = {});

}  // namespace sl
