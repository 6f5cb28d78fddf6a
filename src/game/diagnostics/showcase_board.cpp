/*
 * Leaves a log line for each widget event and watched key change, and stores clicks and slider
 * values in the settings. Widget events come in through the operations registered by name, while
 * keys are polled in onFrame.
 */
#include "game/diagnostics/showcase_board.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"

namespace sl::game {

SL_REGISTER_COMPONENT(ShowcaseBoard) {
  reg.op("buttonClicked", &ShowcaseBoard::buttonClicked)
      .op("sliderMoved", &ShowcaseBoard::sliderMoved)
      .op("linkClicked", &ShowcaseBoard::linkClicked);
}

void ShowcaseBoard::buttonClicked() {
  ++clicks;
  // The stored total carries on from earlier runs while clicks starts at 0: with 7 stored, the
  // first click stores 8 and logs 1.
  engine().settings().setInt("showcaseClicks", engine().settings().getInt("showcaseClicks", 0) + 1);
  log::info("showcase: button clicked (" + std::to_string(clicks) + ")");
}

void ShowcaseBoard::sliderMoved(float value) {
  engine().settings().setFloat("showcaseSlider", value);
  char buf[64];
  // Rounding affects the log only: 0.456 is logged as 0.46 but stored in full.
  std::snprintf(buf, sizeof buf, "showcase: slider value %.2f", static_cast<double>(value));
  log::info(buf);
}

void ShowcaseBoard::onFrame() {
  const Input& in = engine().input();
  for (Key k : {Key::Space, Key::Return, Key::Escape, Key::Left, Key::Right, Key::A, Key::F1}) {
    if (in.keyDown(k)) log::info("showcase: key " + std::string(keyName(k)) + " down");
    if (in.keyUp(k)) log::info("showcase: key " + std::string(keyName(k)) + " up");
  }
}

void ShowcaseBoard::linkClicked() { log::info("showcase: link clicked"); }

}  // namespace sl::game
