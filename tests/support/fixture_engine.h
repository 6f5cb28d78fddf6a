#pragma once
// Start-up for tests and benchmarks: the same registration and installation lists main() uses,
// and an engine over the test content in tests/fixtures/assets (its own build list and layers).
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/engine_components.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/game_subsystems.h"

namespace sl::test {

// Component types defined by tests themselves (tests/support/test_components.cpp).
void registerTestComponents(ComponentRegistry& registry);

// Every component type a test may meet; the test binary's main() calls it once.
inline void registerAllComponents() {
  ComponentRegistry& r = ComponentRegistry::global();
  registerEngineComponents(r);
  game::registerGameComponents(r);
  registerTestComponents(r);
}

inline std::unique_ptr<Engine> fixtureEngine() {
  EngineOptions o;
  o.assetsDir = std::string(STUNTLINE_TEST_DIR) + "/fixtures/assets";
  auto e = std::make_unique<Engine>(o);
  loadProject(*e);
  return e;
}

}  // namespace sl::test
