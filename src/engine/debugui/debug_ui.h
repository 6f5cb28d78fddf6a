#pragma once
// The diagnostics overlay on Dear ImGui: a frame-rate counter (F3) and a log viewer (F4), both
// off at the start, and short notes (where F12 put its screenshot). Drawn over the finished
// frame, after the renderer, by ImGui's own OpenGL 3 backend; its input comes from the engine
// (window, scripts and replays alike). Nothing in gameplay knows about it.
#include <memory>
#include <string>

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
  // Shows text at the bottom of the screen for a few seconds (real time).
  void notify(std::string text, float seconds = 4.0f);
  const std::string& note() const { return note_; }
  // Lets go of the GL objects while the window's context is still there.
  void stopGpu();

  void beginFrame() override;
  void lateFrame() override;
  void endFrame() override;

 private:
  void build();
  Engine& engine_;
  FrameStats stats_;
  LogFilter filter_;
  char filterText_[64] = {};
  bool showStats_ = false, showLog_ = false;
  long long stepsAtFrameStart_ = 0;
  void* context_ = nullptr;  // ImGuiContext
  bool glStarted_ = false, glFailed_ = false;
  std::string note_;
  float noteLeft_ = 0;
};

}  // namespace sl
