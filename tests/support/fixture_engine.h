#pragma once
// An engine over the test content in tests/fixtures/assets (its own build list and layers).
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/scene/project.h"

namespace sl::test {

inline std::unique_ptr<Engine> fixtureEngine() {
  EngineOptions o;
  o.assetsDir = std::string(STUNTLINE_TEST_DIR) + "/fixtures/assets";
  auto e = std::make_unique<Engine>(o);
  loadProject(*e);
  return e;
}

}  // namespace sl::test
