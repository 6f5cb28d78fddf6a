// What the overlay shows, without a window: the counter's figures and the log viewer's filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debugui/frame_stats.h"

namespace sl {
namespace {

// The rate is the number of frames divided by their total time, not the mean of each frame's own
// rate. A long frame therefore weighs by its length: 60 / 0.640 gives 93.75 frames per second.
TEST(FrameStats, AveragesTheRecentWindowAndKeepsItsLongestFrame) {
  FrameStats s;
  for (int i = 0; i < 50; ++i) s.add(0.010, 0, 0);
  s.add(0.050, 3, 42);  // a hitch
  for (int i = 0; i < 9; ++i) s.add(0.010, 1, 40);
  EXPECT_NEAR(s.framesPerSecond(), 60.0 / 0.640, 1e-6);  // 59 frames of 10 ms and one of 50
  EXPECT_NEAR(s.recentMaxMs(), 50.0, 1e-9);
  // These three figures describe the latest frame only, so the hitch's 50 ms, 3 steps and 42 draw
  // calls no longer show, though its length still counts in the maximum above.
  EXPECT_NEAR(s.frameMs(), 10.0, 1e-9);
  EXPECT_EQ(s.physicsSteps(), 1);
  EXPECT_EQ(s.drawCalls(), 40);
  // Once the hitch has left the window, the maximum forgets it.
  for (std::size_t i = 0; i < FrameStats::kWindow; ++i) s.add(0.020, 1, 40);
  EXPECT_NEAR(s.recentMaxMs(), 20.0, 1e-9);
  EXPECT_NEAR(s.framesPerSecond(), 50.0, 1e-6);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits,
// without spaces.
struct FilterCase {
  const char* name;
  bool info, errors;
  const char* text;
  std::vector<std::string> shown;
};

class LogViewerFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LogViewerFilter, ShowsTheLinesItShould) {
  const std::vector<LogLine> lines = {{LogLevel::Info, "renderer: llvmpipe"},
                                      {LogLevel::Error, "settings store: damaged"},
                                      {LogLevel::Info, "screenshot written"},
                                      {LogLevel::Error, "Replay diverges at 5 s"}};
  std::vector<std::string> shown;
  LogFilter filter;
  // Level and text must both match. With only info lines on and the text "s", "renderer: llvmpipe"
  // drops out for lack of an s and both error lines for their level. An empty text lets every line
  // of the chosen levels through.
  filter.info = GetParam().info;
  filter.errors = GetParam().errors;
  filter.text = GetParam().text;
  for (const LogLine& l : filterLog(lines, filter)) shown.push_back(l.text);
  // Comparing whole vectors also checks that the lines keep their original order.
  EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogViewerFilter,
    ::testing::Values(FilterCase{"Everything",
                                 true,
                                 true,
                                 "",
                                 {"renderer: llvmpipe", "settings store: damaged", "screenshot written",
                                  "Replay diverges at 5 s"}},
                      FilterCase{"ErrorsOnly", false, true, "", {"settings store: damaged", "Replay diverges at 5 s"}},
                      FilterCase{"InfoOnly", true, false, "", {"renderer: llvmpipe", "screenshot written"}},
                      FilterCase{"TextIgnoresCase", true, true, "REPLAY", {"Replay diverges at 5 s"}},
                      FilterCase{"TextAndLevel", true, false, "s", {"screenshot written"}},
                      FilterCase{"Nothing", false, false, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl
