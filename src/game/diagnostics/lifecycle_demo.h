#pragma once
#include <string>

#include "engine/core/component.h"

namespace sl::game {

// A small visible proof of the frame loop: logs its lifecycle, counts starts in the
// settings store and runs a routine that ticks once a second.
class LifecycleDemo : public Component {
 public:
  std::string label = "demo";
  float tickSeconds = 1.0f;
  int ticks = 0;

  void onCreate() override;
  void onEnable() override;
  void onFirstFrame() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  Routine tick();
};

}  // namespace sl::game
