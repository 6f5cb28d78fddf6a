#pragma once
// The diagnostics overlay on Dear ImGui: a frame-rate counter (F3) and a log viewer (F4), both
// off at the start. Drawn over the finished frame, after the renderer; nothing in gameplay
// knows about it.
#include <memory>

#include "engine/core/subsystem.h"
#include "engine/debugui/frame_stats.h"

namespace sl {

class Engine;

class DebugUi : public Subsystem {
 public:
  explicit DebugUi(Engine& engine);
  ~DebugUi() override;

  bool frameRateShown() const { return showStats_; }
  bool logShown() const { return showLog_; }
  void showFrameRate(bool on) { showStats_ = on; }
  void showLog(bool on) { showLog_ = on; }
  const FrameStats& stats() const { return stats_; }
  LogFilter& logFilter() { return filter_; }

  void beginFrame() override;
  void lateFrame() override;
  void endFrame() override;

 private:
  class Gl;
  void build();
  Engine& engine_;
  FrameStats stats_;
  LogFilter filter_;
  char filterText_[64] = {};
  bool showStats_ = false, showLog_ = false;
  long long stepsAtFrameStart_ = 0;
  void* context_ = nullptr;  // ImGuiContext
  std::unique_ptr<Gl> gl_;
  bool glFailed_ = false;
};

}  // namespace sl
