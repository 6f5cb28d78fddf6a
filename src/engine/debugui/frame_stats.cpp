/*
 * Keeps recent frame durations for the frame-rate counter and picks the log lines the viewer
 * shows.
 */
#include "engine/debugui/frame_stats.h"

#include <algorithm>
#include <cctype>

namespace sl {

void FrameStats::add(double seconds, int physicsSteps, int drawCalls) {
  lastMs_ = seconds * 1000.0;
  if (recent_.size() < kWindow)
    recent_.push_back(lastMs_);
  else
    recent_[next_] = lastMs_;
  // Wraps to 0 after the 120th frame, from where new values replace the oldest.
  next_ = (next_ + 1) % kWindow;
  steps_ = physicsSteps;
  drawCalls_ = drawCalls;
}

double FrameStats::framesPerSecond() const {
  double total = 0;
  for (double ms : recent_) total += ms;
  // Frames divided by total time, not a mean of rates: 10 ms and 30 ms give 50.
  return total > 0 ? 1000.0 * static_cast<double>(recent_.size()) / total : 0;
}

double FrameStats::recentMaxMs() const {
  return recent_.empty() ? 0 : *std::max_element(recent_.begin(), recent_.end());
}

std::vector<LogLine> filterLog(const std::vector<LogLine>& lines, const LogFilter& filter) {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string want = lower(filter.text);
  std::vector<LogLine> out;
  for (const LogLine& l : lines) {
    // Every level other than Info follows the errors switch.
    if (l.level == LogLevel::Info ? !filter.info : !filter.errors) continue;
    if (!want.empty() && lower(l.text).find(want) == std::string::npos) continue;
    out.push_back(l);
  }
  return out;
}

}  // namespace sl
