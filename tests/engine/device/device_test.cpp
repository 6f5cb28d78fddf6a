/*
 * Checks which web addresses the device services agree to open, how an accepted one reaches
 * xdg-open, and the small calls for vibration, memory and quitting. The address tests work at
 * three depths: a launcher callback that records the argument list, a direct spawn of a real
 * program, and a fake xdg-open script found through PATH. The log is shared state across engines
 * here, so a test clears it before the call whose lines it reads.
 */
#include "engine/device/device.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace sl {
namespace {

TEST(AddressOpener, OpensOnlyPlainWebAddressesWithoutAShell) {
  struct Case {
    std::string url;
    bool opens;
  };
  // Scheme case does not matter, and ports, queries, fragments and percent escapes pass. Other
  // schemes, a missing or dash-led host, whitespace anywhere and shell specials such as ; $ ` |
  // are refused, while & passes because query strings need it.
  const std::vector<Case> cases = {
      {"https://example.com/privacy", true},
      {"http://example.com", true},
      {"HTTPS://Example.com/a?b=c&d=e#top", true},
      {"https://play.example.com/store/apps/details?id=com.example.game", true},
      {"https://example.com:8443/x%20y", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com/file", false},
      {"market://details?id=x", false},
      {"mailto:a@example.com", false},
      {"http://x; rm -rf ~", false},
      {"http://x;rm", false},
      {"https://example.com/a b", false},
      {"https://example.com/\nsecond", false},
      {"https://example.com/\t", false},
      {"https://example.com/$(reboot)", false},
      {"https://example.com/`id`", false},
      {"https://example.com/\"quoted\"", false},
      {"https://example.com/a|b", false},
      {"https://example.com/<x>", false},
      {"https://example.com/back\\slash", false},
      {"https://", false},
      {"http:///path", false},
      {"https://-flag", false},
      {"--help", false},
      {"", false},
      {" https://example.com", false},
  };
  Engine e;
  auto& dev = e.system<DeviceServices>();
  std::vector<std::vector<std::string>> launched;
  // Stands in for the real spawn, so no program starts; returning true is what lets openAddress
  // report success for the accepted cases.
  dev.setLauncher([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Both records start empty for each case, so the size of 1 and the last log line below can
    // come from this address alone.
    log::clear();
    launched.clear();
    EXPECT_EQ(isOpenableAddress(c.url), c.opens);
    EXPECT_EQ(dev.openAddress(c.url), c.opens);
    if (c.opens) {
      ASSERT_EQ(launched.size(), 1u);
      // The address is one argument of its own, never part of a command line.
      EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.url}));
    } else {
      EXPECT_TRUE(launched.empty());
      auto lines = log::recent();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back().level, LogLevel::Error);
      EXPECT_NE(lines.back().text.find("Refused"), std::string::npos);
    }
  }
}

TEST(AddressOpener, AFailedLaunchIsReported) {
  Engine e;
  auto& dev = e.system<DeviceServices>();
  dev.setLauncher([](const std::vector<std::string>&) { return false; });
  log::clear();
  EXPECT_FALSE(dev.openAddress("https://example.com"));
  ASSERT_FALSE(log::recent().empty());
  EXPECT_EQ(log::recent().back().level, LogLevel::Error);
}

TEST(AddressOpener, TheRealSpawnStartsAProgramWithArgumentsAsGiven) {
  // A harmless program instead of a browser: the argument with shell specials reaches it intact.
  EXPECT_TRUE(DeviceServices::spawnDetached({"true", "a; false"}));
  EXPECT_FALSE(DeviceServices::spawnDetached({"stuntline-no-such-program-here"}));
  // An empty argument list names no program, so it must report failure like the unknown name
  // above.
  EXPECT_FALSE(DeviceServices::spawnDetached({}));
}

// Puts a stand-in xdg-open first on PATH that writes each argument on a line of a file.
class FakeBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("stuntline_xdg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    record = dir / "args.txt";
    // The script writes to a .tmp file and then renames it, so the record appears complete or not
    // at all, and a reader polling for it cannot catch half an address. The temporary stream
    // closes at the end of this statement, before anything runs the script.
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                    << record.string() << ".tmp\"\nmv \"" << record.string() << ".tmp\" \""
                                    << record.string() << "\"\n";
    std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new folder because the script itself still needs mv.
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(dir);
  }
  // Polls every 10 ms until the record exists or the time is up. With no record the stream fails
  // to open and the result is an empty string, which the headless test relies on.
  std::string recorded(double waitSeconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir, record;
  std::string oldPath;
};

TEST_F(FakeBrowser, AWindowedGameHandsTheAddressToXdgOpenAsOneArgument) {
  EngineOptions opt;
  opt.headless = false;
  Engine e(opt);
  const std::string url = "https://example.com/a?b=c&d=e";
  EXPECT_TRUE(e.system<DeviceServices>().openAddress(url));
  // One line per argument: an address split at & or ? would not match this single line.
  EXPECT_EQ(recorded(10), url + "\n");
}

TEST_F(FakeBrowser, AHeadlessGameStartsNoBrowser) {
  Engine e;  // headless
  // Headless still reports success; the difference shows in the missing record, after the full 0.3
  // s wait.
  EXPECT_TRUE(e.system<DeviceServices>().openAddress("https://example.com"));
  EXPECT_EQ(recorded(0.3), "");
}

TEST(DeviceServicesTest, VibrateCountsMemoryIsKnownAndQuitEndsTheLoop) {
  Engine e;
  auto& dev = e.system<DeviceServices>();
  log::clear();
  dev.vibrate();
  dev.vibrate();
  EXPECT_EQ(dev.vibrations(), 2);
  EXPECT_TRUE(log::recent().empty()) << "a vibration is felt, not logged";
  EXPECT_GT(dev.systemMemoryMB(), 64);
  EXPECT_FALSE(e.quitRequested());
  dev.quit();
  EXPECT_TRUE(e.quitRequested());
  EXPECT_EQ(e.exitCode(), 0);
}

}  // namespace
}  // namespace sl
