/*
 * Turns the command line into a configured engine, runs it and gives back the process's exit
 * status. parseArgs fills an AppOptions or throws std::invalid_argument; runApp then finds the
 * content, opens the settings store, loads the project, runs the start-up hooks, picks a frame
 * driver, loads the first scene and hands control to the driver until it returns. The order
 * matters: settings are in place before a scene loads, and a replay supplies the scene name and
 * plays on a copy of the store. Failures on the way end the run early with their own exit status.
 */
#include "engine/app/app.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/debugui/debug_ui.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/project.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"

namespace sl {

namespace {
// An input script is text: far below this however long the ride.
constexpr std::uint64_t kMaxInputScriptBytes = 4ull << 20;

// The list is built at the first call, so a static initialiser in another source file can add a
// hook before main, whatever order the files are initialised in.
std::vector<StartupHook>& hooks() {
  static std::vector<StartupHook> h;
  return h;
}

// The text without a leading '+' (from_chars takes none).
const char* afterPlus(const std::string& v) { return v.c_str() + (!v.empty() && v[0] == '+' ? 1 : 0); }

// A whole decimal integer, nothing before or after it ("1e3", "0x10", "5abc" are not).
bool wholeLong(const std::string& v, long& out) {
  if (v.empty() || v[0] == '+') return false;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  // Reading stops at the first character that is no digit, so "5abc" gives 5 with the end pointer
  // at 'a', and comparing the ends refuses it. The output may already be written by then: use it
  // only when this returns true.
  return ec == std::errc() && end == v.data() + v.size();
}

// The text alone decides the stored type: "+5" is the int 5, "5.0" and "5e0" are floats, "5abc"
// and the empty text are strings. Numbers that do not fit throw std::invalid_argument instead of
// falling through to the next type.
void applySet(Settings& s, const std::string& key, const std::string& value) {
  static const std::regex intRe(R"(^[+-]?\d+$)");
  // "1e39" is a number as much as "1.0e39": an exponent alone makes a float.
  static const std::regex floatRe(R"(^[+-]?(\d+\.\d*|\.\d+|\d+)([eE][+-]?\d+)?$)");
  const std::string where = "--set " + key + "=" + value;
  if (std::regex_match(value, intRe)) {
    const char* first = afterPlus(value);
    long long v = 0;
    auto [end, ec] = std::from_chars(first, value.c_str() + value.size(), v);
    // An int that does not fit is refused, not kept as a float: 3000000000 fits the long long but
    // throws here. Text too long even for long long comes back as an error from from_chars.
    if (ec != std::errc() || v < INT32_MIN || v > INT32_MAX)
      throw std::invalid_argument(where + ": integer outside the 32-bit range -2147483648 to 2147483647");
    (void)end;
    s.setInt(key, static_cast<std::int32_t>(v));
  } else if (std::regex_match(value, floatRe)) {
    const char* first = afterPlus(value);
    double d = 0;
    auto [end, ec] = std::from_chars(first, value.c_str() + value.size(), d);
    (void)end;
    // The range is checked while the value is still a double, because converting a double beyond
    // FLT_MAX to float is undefined. "1e39" stops here.
    if (ec != std::errc() || !std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX))
      throw std::invalid_argument(where + ": number outside the 32-bit float range (largest 3.4e38)");
    auto f = static_cast<float>(d);
    // "1e-50" is a non-zero double that rounds to 0 as a float, so it is refused; a typed "0.0"
    // has d equal to 0 and passes.
    if (d != 0 && f == 0)
      throw std::invalid_argument(where + ": number too small for a 32-bit float (smallest 1.4e-45); it would read 0");
    s.setFloat(key, f);
  } else {
    s.setString(key, value);
  }
}

// Each key takes exactly one line of three tab-separated fields. That holds because tabs and
// newlines inside keys and string values are escaped first. Floats are printed with %g, so six
// significant digits: 0.1234567 shows as 0.123457.
void printSettings(const Settings& s) {
  for (auto& [k, v] : s.all()) {
    std::string key = escapeSettingText(k);
    if (auto* i = std::get_if<std::int32_t>(&v))
      std::printf("%s\tint\t%d\n", key.c_str(), *i);
    else if (auto* f = std::get_if<float>(&v))
      std::printf("%s\tfloat\t%g\n", key.c_str(), static_cast<double>(*f));
    else
      std::printf("%s\tstring\t%s\n", key.c_str(), escapeSettingText(std::get<std::string>(v)).c_str());
  }
}

// The program's own path (symbolic links resolved); empty where the system cannot say.
std::filesystem::path executablePath() {
  std::error_code ec;
  // This link exists on Linux. Where it cannot be read the path is empty, and
  // assetFolderCandidates then offers the source tree's content alone.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

// Compares the folders themselves and not their spelling, so a path through a symbolic link still
// matches. A folder that does not exist gives false instead of an exception, as when the build
// folder is absent on the machine.
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

class HeadlessDriver : public FrameDriver {
 public:
  int run(Engine& engine, const AppOptions& o) override {
    // A negative frame count means no limit; parseArgs refuses one typed by the user. The quit
    // request is looked at before each frame, so a quit made while the scene was loading runs no
    // frame at all.
    for (long i = 0; (o.frames < 0 || i < o.frames) && !engine.quitRequested(); ++i)
      engine.runFrame(o.headlessFrameTime);
    return engine.exitCode();
  }
};
}  // namespace

// Candidates come in order of preference, the installed place first. The path is tidied as text
// without touching the disk, so it may name a folder that does not exist: from /opt/g/bin,
// "../share/stuntline/assets" becomes /opt/g/share/stuntline/assets.
std::vector<std::string> assetFolderCandidates(const std::string& executable) {
  std::vector<std::string> out;
  if (executable.empty()) return {std::string(STUNTLINE_SOURCE_DIR) + "/assets"};
  const std::filesystem::path bin = std::filesystem::path(executable).parent_path();
  // Installed: the content sits beside the program's prefix, wherever the prefix was moved.
  out.push_back((bin / STUNTLINE_ASSETS_FROM_BIN).lexically_normal().string());
  // The program the build made uses the source tree's content.
  if (sameFolder(bin, STUNTLINE_BUILD_DIR)) out.push_back(std::string(STUNTLINE_SOURCE_DIR) + "/assets");
  return out;
}

// A folder counts as content when it holds project.json, and the first such candidate wins. The
// folders passed over are gathered in looked, separated by commas, for the caller's error message;
// an empty result means none fitted.
std::string findAssetsFolder(const std::string& executable, std::string& looked) {
  looked.clear();
  for (const std::string& dir : assetFolderCandidates(executable)) {
    if (std::filesystem::is_regular_file(std::filesystem::path(dir) / "project.json")) return dir;
    looked += (looked.empty() ? "" : ", ") + dir;
  }
  return {};
}

std::unique_ptr<FrameDriver> makeHeadlessDriver() { return std::make_unique<HeadlessDriver>(); }

// One to 64 characters, the first neither a space nor '-'. Neither '/' nor '.' matches, so a name
// cannot add folders to the "scenes/NAME.json" path that runApp builds. The same test serves
// --scene and the level named inside a replay.
bool isSceneName(const std::string& name) {
  static const std::regex re(R"(^[A-Za-z0-9_][A-Za-z0-9_ -]{0,63}$)");
  return std::regex_match(name, re);
}

std::string escapeSettingText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed: without the cast a byte from 0x80 up would be negative, count as
    // below 0x20 and index the hex digits out of range. As it is, UTF-8 text passes through
    // unchanged.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      // The backslash is escaped too, so a stored backslash followed by 't' prints differently
      // from a real tab and the output can be turned back without doubt.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          static const char* hex = "0123456789abcdef";
          out += "\\x";
          // High half first, then low: byte 0x1b gives digits 1 and b, written \x1b.
          out += hex[u >> 4];
          out += hex[u & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

// A hook has effect only if it is added before runApp walks the list; hooks run in the order they
// were added.
void addStartupHook(StartupHook hook) { hooks().push_back(hook); }

const char* gameVersion() { return STUNTLINE_VERSION; }

std::string usage(const std::vector<GameOption>& gameOptions) {
  std::string text =
      "usage: stuntline [options]   (--opt VALUE and --opt=VALUE alike)\n"
      "  --headless            no window, no GL, no audio device\n"
      "  --frames N            run N frames, then exit 0\n"
      "  --scene NAME          start in this scene instead of build index 0\n"
      "  --data-dir DIR        where the settings store lives\n"
      "  --input FILE          scripted input (see docs/input-scripts.md)\n"
      "  --replay FILE         play a replay (docs/replays.md), then exit: 0 when it matched\n"
      "                        throughout, 5 when it diverged, 6 when it held no checksum to\n"
      "                        verify, 2 for a file that cannot be read\n"
      "  --settings            print every stored key as key<TAB>type<TAB>value and exit\n"
      "                        (\\\\, \\t, \\n, \\r and \\xHH stand for a backslash, tab, newline,\n"
      "                        carriage return and other control bytes in keys and values)\n"
      "  --set KEY=VALUE       write a key before the first scene (repeatable)\n"
      "  --dump FILE           at exit, write the scene tree as JSON\n"
      "  --screenshot FILE     write the last frame as PNG (with --frames)\n"
      "  --size WxH            window size (default: the last window's, else 1280x720)\n"
      "  --benchmark           uncapped frames, no sleeping\n"
      "  --frame-time SECONDS  time each frame advances: headless default 1/60, at most 1; given\n"
      "                        with a window, its frames advance exactly this much too\n"
      "  --assets DIR          content folder (default: ../share/stuntline/assets beside the\n"
      "                        program when installed, the source tree's assets/ in a build)\n"
      "  --version             print the game's version and exit\n"
      "  --help                this text\n";
  for (const GameOption& g : gameOptions) {
    std::string head = "  " + g.flag + " " + g.valueName;
    // Help texts start at column 24, in line with the built-in ones. A head of 15 characters gets
    // 9 spaces; one of 24 or more gets a single space and its help starts further right.
    if (head.size() < 24)
      head.resize(24, ' ');
    else
      head += ' ';
    text += head + g.help + "\n";
  }
  text +=
      "exit status:\n"
      "  0  the game ended normally (or --frames ran out)\n"
      "  2  a bad option or value, an input script or replay that cannot be read\n"
      "  3  the game's content cannot be used: no assets folder, a missing or damaged file,\n"
      "     an unknown scene\n"
      "  4  the --dump file cannot be written\n"
      "  5  a --replay stopped matching its recording\n";
  return text;
}

// Throws std::invalid_argument on the first bad word, which runApp turns into exit status 2. A
// repeated option overwrites its earlier value, except --set, whose pairs add up in order.
AppOptions parseArgs(int argc, char** argv, const std::vector<GameOption>& gameOptions) {
  AppOptions o;
  // "--opt=value" carries its value in the same word; "--opt value" in the next one.
  std::optional<std::string> inlineValue;
  // Gives the value from the same word if there was one, else steps i on so that the loop skips
  // the word used. The next word is taken whatever it looks like, which is how "--frames -5"
  // reaches its own check for negative numbers.
  auto need = [&](int& i, const std::string& flag) -> std::string {
    if (inlineValue) return *std::exchange(inlineValue, std::nullopt);
    if (i + 1 >= argc) throw std::invalid_argument(flag + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    inlineValue.reset();
    // Splits at the first '=' only, so "--set=a=b=c" leaves "a=b=c" as the value, and --set in
    // turn splits that into key "a" and value "b=c".
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = a.substr(eq + 1);
      a.resize(eq);
    }
    // A flag without a value must not swallow one given with '='.
    auto flagOnly = [&](bool& field) {
      if (inlineValue) throw std::invalid_argument(a + " takes no value, found \"" + *inlineValue + "\"");
      field = true;
    };
    if (a == "--headless")
      flagOnly(o.headless);
    else if (a == "--frames") {
      std::string v = need(i, a);
      long n = 0;
      if (!wholeLong(v, n))
        throw std::invalid_argument("--frames expects a number: a whole count of frames, found \"" + v + "\"");
      if (n < 0) throw std::invalid_argument("--frames must not be negative");
      o.frames = n;
    } else if (a == "--frame-time") {
      std::string v = need(i, a);
      double t = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), t, std::chars_format::general);
      // from_chars also reads "inf" and "nan". A NaN would slip past both comparisons, since each
      // is false for it, so isfinite has to be asked as well.
      if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(t) || t <= 0 || t > 1)
        throw std::invalid_argument(
            "--frame-time expects seconds greater than 0 and at most 1 (60 fps, the default, is "
            "0.016666666666666666: a shorter form such as 0.0166667 plays a different ride), found \"" +
            v + "\"");
      o.headlessFrameTime = t;
      o.fixedFrameTime = true;
    } else if (a == "--scene") {
      o.scene = need(i, a);
      if (!isSceneName(o.scene))
        throw std::invalid_argument("--scene expects a scene name (letters, digits, '_', '-', spaces), found \"" +
                                    o.scene + "\"");
    } else if (a == "--data-dir")
      o.dataDir = need(i, a);
    else if (a == "--input")
      o.inputFile = need(i, a);
    else if (a == "--replay")
      o.replayFile = need(i, a);
    else if (a == "--settings")
      flagOnly(o.printSettings);
    else if (a == "--set") {
      std::string kv = need(i, a);
      auto eq = kv.find('=');
      // An empty key is refused, but an empty value is allowed: "name=" stores an empty string.
      if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("--set expects KEY=VALUE, found \"" + kv + "\"");
      o.sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (a == "--dump")
      o.dumpFile = need(i, a);
    else if (a == "--screenshot")
      o.screenshotFile = need(i, a);
    else if (a == "--benchmark")
      flagOnly(o.benchmark);
    else if (a == "--assets")
      o.assetsDir = need(i, a);
    else if (a == "--size") {
      std::string v = need(i, a);
      auto x = v.find('x');
      long w = 0, h = 0;
      // The test for a missing 'x' must come first, as the substr calls depend on its position.
      // "1280x720x2" fails because its second part, "720x2", is not a whole number. The limits are
      // checked as long, before the narrowing to int.
      if (x == std::string::npos || !wholeLong(v.substr(0, x), w) || !wholeLong(v.substr(x + 1), h) || w < 16 ||
          h < 16 || w > 16384 || h > 16384)
        throw std::invalid_argument("--size expects WxH, each from 16 to 16384, found \"" + v + "\"");
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
      o.sizeGiven = true;
    } else if (a == "--help" || a == "-h")
      flagOnly(o.help);
    else if (a == "--version")
      flagOnly(o.version);
    else {
      const GameOption* g = nullptr;
      // Reached after the built-in names, so a game option with a built-in's flag is never seen.
      // If two game options share a flag, the later one in the list wins.
      for (const GameOption& candidate : gameOptions)
        if (candidate.flag == a) g = &candidate;
      if (!g) throw std::invalid_argument("unknown option \"" + a + "\" (see --help)");
      std::string v = need(i, a);
      // The game's handler runs during parsing, so it has already acted if a later word is refused
      // or --help is given. An option without a handler still uses up its value.
      if (g->take) g->take(v);
    }
  }
  return o;
}

int runApp(int argc, char** argv, const GameEntry& game) {
  AppOptions o;
  try {
    o = parseArgs(argc, argv, game.options);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "stuntline: %s\n", e.what());
    return 2;
  }
  if (o.help) {
    std::fputs(usage(game.options).c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("stuntline %s\n", gameVersion());
    return 0;
  }
  // A run that plays keeps its log in a file as well; one that only prints the store leaves
  // the last runs' logs as they are.
  if (!o.printSettings) {
    const std::string logDir = defaultStateDir();
    if (!logDir.empty() && !log::toFile(logDir)) log::info("log: cannot write to " + logDir + "; no log file this run");
  }
  // A replay that cannot be read stops here, before the store opens or anything loads.
  std::optional<Replay> replay;
  if (!o.replayFile.empty()) {
    try {
      replay = Replay::load(o.replayFile);
    } catch (const std::exception& e) {  // ReplayError, or anything the reader did not foresee
      std::fprintf(stderr, "stuntline: %s\n", e.what());
      return 2;
    }
    // The level name comes from the replay file, so it passes the same test as a typed --scene
    // before it becomes part of a path. It then replaces any --scene given.
    if (!isSceneName(replay->header.level)) {
      std::fprintf(stderr, "stuntline: %s: the level \"%s\" is not a scene name\n", o.replayFile.c_str(),
                   replay->header.level.c_str());
      return 2;
    }
    o.scene = replay->header.level;
  }
  EngineOptions eo;
  if (o.assetsDir.empty()) {
    std::string looked;
    eo.assetsDir = findAssetsFolder(executablePath().string(), looked);
    if (eo.assetsDir.empty()) {
      log::error("no game content found (looked for project.json in " + looked +
                 "); give the content folder with --assets DIR");
      return 3;
    }
  } else {
    eo.assetsDir = o.assetsDir;
    if (!std::filesystem::is_regular_file(std::filesystem::path(eo.assetsDir) / "project.json")) {
      log::error("--assets " + eo.assetsDir + ": no game content there (project.json is missing)");
      return 3;
    }
  }
  eo.headless = o.headless;
  log::info("content: " + eo.assetsDir);
  Engine engine(eo);
  std::string dataDir = o.dataDir.empty() ? Settings::defaultDataDir() : o.dataDir;
  o.dataDir = dataDir;  // the window keeps its screenshots there
  engine.setSettings(Settings::open(dataDir));
  if (replay) {
    // A playback writes nothing to the player's store (scores, progress): it plays on a copy.
    auto copy = Settings::inMemory();
    // The copy is filled from the store the engine holds now, so it has to be complete before
    // setSettings puts it in that store's place.
    for (auto& [k, v] : engine.settings().all()) {
      if (auto* i = std::get_if<std::int32_t>(&v))
        copy->setInt(k, *i);
      else if (auto* f = std::get_if<float>(&v))
        copy->setFloat(k, *f);
      else
        copy->setString(k, std::get<std::string>(v));
    }
    engine.setSettings(std::move(copy));
  }
  engine.system<ReplaySystem>().setFolder(dataDir + "/replays");
  try {
    // Applied after the swap above, so during a playback --set changes the copy and not the
    // player's store. Pairs go in as typed: the last one for a key wins, and those before a
    // refused one have already been set. --settings prints the result, these changes included.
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
      // Like a replay: a regular file of bounded size, read once (a pipe or /dev/zero is refused).
      script = std::make_shared<ScriptedInput>(
          ScriptedInput::parse(readRegularFile(o.inputFile, kMaxInputScriptBytes, "input script"), o.inputFile));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "stuntline: %s\n", e.what());
      return 2;
    }
  }
  int code = 0;
  try {
    loadProject(engine);
    // Hooks and then the game's own start run with the project loaded but no scene yet, so what
    // they set up is there when the first scene loads.
    for (StartupHook h : hooks()) h(engine, o);
    if (game.start) game.start(engine, o);
    std::unique_ptr<FrameDriver> driver;
    if (!o.headless) driver = makeWindowDriver(engine, o);
    // A window driver that comes back null is not an error: the run goes on headless, and a
    // requested screenshot is reported as not written.
    if (!driver) {
      if (!o.headless) log::info("no window available; running headless");
      driver = makeHeadlessDriver();
      if (!o.screenshotFile.empty()) log::error("--screenshot needs a window; " + o.screenshotFile + " is not written");
    }
    engine.system<DebugUi>();  // the overlay's keys work from the first frame
    if (script) engine.input().addSource(script);
    // Must come before the scene loads, so that the level starts under what the header asks for,
    // and before the replay is moved into the player below.
    if (replay && engine.system<ReplaySystem>().prepare) engine.system<ReplaySystem>().prepare(replay->header);
    if (o.scene.empty()) {
      if (engine.buildList().empty()) throw ContentError("project.json: the build list is empty");
      engine.loadSceneNow(engine.buildList().front());
    } else {
      // A scene outside the build list is accepted if its file exists under scenes/.
      if (engine.sceneIndexOf(o.scene) < 0 && !std::ifstream(engine.assetPath("scenes/" + o.scene + ".json")))
        throw ContentError("no scene named \"" + o.scene + "\"");
      engine.loadSceneNow(o.scene);
    }
    if (replay) {
      auto& player = engine.system<ReplaySystem>();
      // 6: every step played, but the file held no checksum to show the ride was the recorded one.
      player.onEnd = [&engine, &player] {
        // Divergence is asked first, so a ride that stopped matching reports 5 even if other
        // answers would apply. The headless driver returns this number through engine.exitCode().
        engine.quit(player.divergedAtSecond() ? 5 : player.verifiedNothing() ? 6 : 0);
      };
      // What would follow is another ride: the playback stops where it stopped matching.
      player.onDiverge = [&engine](std::uint32_t) { engine.quit(5); };
      // Both callbacks are set before playback starts, so neither event can come without a
      // listener. The replay is moved away here and must not be read afterwards.
      player.startPlayback(std::move(*replay));
    }
    code = driver->run(engine, o);
  } catch (const ContentError& e) {
    // Covers loading as well as the run itself, so bad content met in the middle of play also ends
    // with 3, and no dump is written.
    log::error(e.what());
    return 3;
  }
  // The driver is already destroyed here, while the engine and its scene are still alive to be
  // written out. A failed dump returns 4 in place of the run's own status, even a playback's 5.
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
