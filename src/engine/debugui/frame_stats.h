#pragma once
// What the frame-rate counter shows, kept apart from drawing so that it can be checked alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace sl {

class FrameStats {
 public:
  // One frame: its real duration, the physics steps it ran and the draw calls it made.
  void add(double seconds, int physicsSteps, int drawCalls);
  double framesPerSecond() const;  // over the recent window
  double frameMs() const { return lastMs_; }
  double recentMaxMs() const;  // the longest frame of the recent window
  int physicsSteps() const { return steps_; }
  int drawCalls() const { return drawCalls_; }
  static constexpr std::size_t kWindow = 120;  // frames

 private:
  std::vector<double> recent_;  // ms, a ring of kWindow
  std::size_t next_ = 0;
  double lastMs_ = 0;
  int steps_ = 0, drawCalls_ = 0;
};

// The log viewer's lines: the levels it shows and the text it looks for (letter case ignored).
struct LogFilter {
  bool info = true;
  bool errors = true;
  std::string text;
};
std::vector<LogLine> filterLog(const std::vector<LogLine>& lines, const LogFilter& filter);

}  // namespace sl
