/*
 * Logs each lifecycle callback under the component's label, then counts ticks in a routine started
 * on the first frame.
 */
#include "game/diagnostics/lifecycle_demo.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"

namespace sl::game {

SL_REGISTER_COMPONENT(LifecycleDemo) {
  reg.field("label", &LifecycleDemo::label).field("tickSeconds", &LifecycleDemo::tickSeconds);
}

void LifecycleDemo::onCreate() { log::info(label + ": created"); }
void LifecycleDemo::onEnable() { log::info(label + ": enabled"); }

void LifecycleDemo::onFirstFrame() {
  auto& s = engine().settings();
  // A missing entry reads as 0, so the first run stores and logs 1.
  s.setInt("demoStarts", s.getInt("demoStarts", 0) + 1);
  log::info(label + ": first frame, start number " + std::to_string(s.getInt("demoStarts", 0)));
  startRoutine(tick());
}

void LifecycleDemo::onDisable() { log::info(label + ": disabled"); }
void LifecycleDemo::onDestroy() { log::info(label + ": destroyed"); }

Routine LifecycleDemo::tick() {
  // The loop has no exit; co_await is what hands control back between ticks.
  for (;;) {
    co_await waitSeconds(tickSeconds);
    ++ticks;
    log::info(label + ": tick " + std::to_string(ticks));
  }
}

}  // namespace sl::game
