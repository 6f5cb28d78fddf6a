// The real binary: an attempt recorded headless plays back to the same final state in a real
// window under Xvfb (the window's own clock, whatever frame rate it gets) and headless at 30
// and 144 frames a second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "engine/replay/replay_file.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

// "matches all N checksums, final state X" from the game's log, or empty.
std::string finalState(const std::string& err) {
  std::smatch m;
  if (!std::regex_search(
          err, m, std::regex("replay ended after (\\d+) steps: matches all (\\d+) checksums, final state ([0-9a-f]+)")))
    return {};
  return m[1].str() + "/" + m[2].str() + "/" + m[3].str();
}

TEST(ReplayWindow, ARecordedAttemptPlaysBackIdenticallyInAWindowAndHeadless) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  const std::string dir = sl::test::tempDir("replay_window");
  std::ofstream(dir + "/ride.txt") << "10 keydown Up\n260 keydown Left\n290 keyup Left\n480 keyup Up\n";
  auto rec = sl::test::run(sl::test::game({"--headless", "--scene", "Practice", "--data-dir", dir + "/data", "--input",
                                           dir + "/ride.txt", "--frames", "540"}));
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/data/replays/Practice")) file = e.path().string();
  ASSERT_FALSE(file.empty()) << "the attempt was not saved";

  struct Way {
    const char* name;
    std::vector<std::string> args;
  };
  const Way ways[] = {{"headless 30 fps", {"--headless", "--frame-time", "0.0333333"}},
                      {"headless 144 fps", {"--headless", "--frame-time", "0.00694444"}},
                      {"window", {"--size", "640x360"}}};
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  std::string first;
  for (const Way& w : ways) {
    std::vector<std::string> args = w.args;
    for (const char* a : {"--replay", file.c_str(), "--data-dir"}) args.emplace_back(a);
    args.push_back(dir + "/play");
    auto r = sl::test::run(sl::test::game(args), 120, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
    EXPECT_EQ(r.exitCode, 0) << w.name << ": " << r.err;
    const std::string state = finalState(r.err);
    ASSERT_FALSE(state.empty()) << w.name << ": " << r.err;
    if (first.empty()) first = state;
    EXPECT_EQ(state, first) << w.name;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_LT(bytes.size(), 65536u * 9 / 60) << "nine seconds of riding, within a minute's 64 KB";
}

}  // namespace

namespace {

// --benchmark --replay: the replay plays uncapped in the window and the figures a peer's
// replay benchmark is compared with are printed, after a playback that matched.
TEST(ReplayWindow, TheBenchmarkPlaysTheReplayAndPrintsItsFigures) {
  if (!sl::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  const std::string dir = sl::test::tempDir("replay_bench");
  std::ofstream(dir + "/ride.txt") << "10 keydown Up\n";
  auto rec = sl::test::run(sl::test::game({"--headless", "--scene", "Practice", "--data-dir", dir + "/data", "--input",
                                           dir + "/ride.txt", "--frames", "150"}));
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/data/replays/Practice")) file = e.path().string();
  ASSERT_FALSE(file.empty());
  sl::test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  auto r =
      sl::test::run(sl::test::game({"--benchmark", "--replay", file, "--data-dir", dir + "/play", "--size", "640x360"}),
                    120, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(finalState(r.err).empty()) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("frame time over \\d+ frames: [0-9.]+ fps, median [0-9.]+ ms, p95 [0-9.]+ ms, p99 [0-9.]+ ms, "
                        "max [0-9.]+ ms")))
      << r.err;
}

}  // namespace

namespace {

// A replay whose checksums stop matching (here: one second's changed as a changed tuning would
// change it) is played up to that second, says so, and the game exits 5 without playing on.
TEST(ReplayWindow, ADivergingReplayStopsAtTheSecondItDiverges) {
  const std::string dir = sl::test::tempDir("replay_diverge");
  std::ofstream(dir + "/ride.txt") << "10 keydown Up\n";
  auto rec = sl::test::run(sl::test::game({"--headless", "--scene", "Practice", "--data-dir", dir + "/data", "--input",
                                           dir + "/ride.txt", "--frames", "420"}));
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/data/replays/Practice")) file = e.path().string();
  ASSERT_FALSE(file.empty());
  sl::Replay r = sl::Replay::load(file);
  ASSERT_GE(r.checksums.size(), 6u);
  for (std::size_t second : {3u, 6u}) {
    sl::Replay changed = r;
    changed.checksums[second - 1] ^= 1;
    const std::string path = dir + "/changed" + std::to_string(second) + ".slreplay";
    changed.save(path);
    auto p = sl::test::run(sl::test::game({"--headless", "--replay", path, "--data-dir", dir + "/play"}));
    EXPECT_EQ(p.exitCode, 5) << p.err;
    EXPECT_NE(p.err.find("replay diverges at " + std::to_string(second) + " s"), std::string::npos) << p.err;
    EXPECT_EQ(p.err.find("replay ended"), std::string::npos) << "it played on past the divergence: " << p.err;
  }
}

}  // namespace
