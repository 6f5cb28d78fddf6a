#include "engine/scene/registry.h"
#include "support/fixture_engine.h"

// One line per SL_REGISTER_COMPONENT under tests/; scripts/check-components.sh compares the
// two. Each entry sits in a function in the namespace of its type.
namespace sl {
void registerTestComponentsOfSl(ComponentRegistry& registry) { SL_ADD_COMPONENT(registry, UiProbe); }
}  // namespace sl

namespace sl::test {

void registerTestComponents(ComponentRegistry& registry) {
  SL_ADD_COMPONENT(registry, TestHolder);
  registerTestComponentsOfSl(registry);
}

}  // namespace sl::test
