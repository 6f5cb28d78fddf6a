// The real binary: races recorded in a real window under Xvfb play back headless exactly (exit
// 0, every checksum matched): a race level at 30, 60 and 144 frames a second, the two-racer race
// at 60 and 144. A first frame long enough to hold a physics step used to ride on unrecorded in a
// race, leaving the traffic a step ahead of the bike in every playback.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/process.h"
#include "support/xvfb.h"

namespace {

struct RaceCase {
  const char* name;
  std::vector<std::string> settings;  // --set values
  int fps;
};

int checksumsMatched(const std::string& err) {
  std::smatch m;
  if (!std::regex_search(err, m, std::regex("replay ended after \\d+ steps: matches all (\\d+) checksums"))) return -1;
  return std::stoi(m[1].str());
}

class RaceReplayWindow : public ::testing::TestWithParam<RaceCase> {};

TEST_P(RaceReplayWindow, ARaceRecordedInAWindowPlaysBackExactlyHeadless) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  const RaceCase& c = GetParam();
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  const std::string dir = sl::test::tempDir("race_replay_window");
  // Gas from 3.5 s (past the countdown) to the end: 16 s of game time, the traffic met.
  std::ofstream(dir + "/ride.txt") << std::lround(3.5 * c.fps) << " keydown Up\n";
  std::vector<std::string> args = {"--scene", "Level1",          "--data-dir",   dir + "/data",
                                   "--input", dir + "/ride.txt", "--frames",     std::to_string(16 * c.fps),
                                   "--size",  "640x360",         "--frame-time", std::to_string(1.0 / c.fps)};
  for (const std::string& s : c.settings) {
    args.push_back("--set");
    args.push_back(s);
  }
  auto rec = sl::test::run(sl::test::game(args), 280, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  std::string file;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir + "/data/replays"))
    if (e.path().extension() == ".slreplay") file = e.path().string();
  ASSERT_FALSE(file.empty()) << "the race was not saved";
  auto play = sl::test::run(sl::test::game({"--headless", "--replay", file, "--data-dir", dir + "/play"}), 280);
  EXPECT_EQ(play.exitCode, 0) << play.err;
  EXPECT_GE(checksumsMatched(play.err), 10) << "ten seconds of the race, and more, checked: " << play.err;
  std::filesystem::remove_all(dir);
}

const std::vector<std::string> kRaceLevel = {"Mode=2", "Selected Level=1"};
const std::vector<std::string> kTwoRacers = {"Mode=1", "Deficulti_Level=2"};
INSTANTIATE_TEST_SUITE_P(
    Races, RaceReplayWindow,
    ::testing::Values(RaceCase{"RaceLevel30fps", kRaceLevel, 30}, RaceCase{"RaceLevel60fps", kRaceLevel, 60},
                      RaceCase{"RaceLevel144fps", kRaceLevel, 144}, RaceCase{"TwoRacers30fps", kTwoRacers, 30},
                      RaceCase{"TwoRacers60fps", kTwoRacers, 60}, RaceCase{"TwoRacers144fps", kTwoRacers, 144}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
