/*
 * Sends four events with fixed contents to the hub's analytics sink, each from a method without
 * arguments that is registered as an operation.
 */
#include "game/services/firebase_analytics_script.h"

#include "engine/core/engine.h"
#include "engine/scene/registry.h"
#include "game/services/services_hub.h"

namespace sl::game {

using namespace analytics_names;

void FireBaseAnalyticsScript::Event1() { engine().system<ServicesHub>().analytics().logEvent(kLogin, {}); }

void FireBaseAnalyticsScript::Event2() {
  // The value is a double, so the JSON sink writes it as 0.4.
  engine().system<ServicesHub>().analytics().logEvent("progress", {{"percent", 0.4}});
}

void FireBaseAnalyticsScript::Event3() {
  // The L suffix matches the variant's long alternative, and the score is written as the integer
  // 42.
  engine().system<ServicesHub>().analytics().logEvent(kPostScore, {{kScore, 42L}});
}

void FireBaseAnalyticsScript::Event4() {
  // The explicit std::string matches the variant's text alternative.
  engine().system<ServicesHub>().analytics().logEvent(kJoinGroup, {{kGroupId, std::string(kSampleGroupId)}});
}

SL_REGISTER_COMPONENT(FireBaseAnalyticsScript) {
  reg.op("Event1", &FireBaseAnalyticsScript::Event1)
      .op("Event2", &FireBaseAnalyticsScript::Event2)
      .op("Event3", &FireBaseAnalyticsScript::Event3)
      .op("Event4", &FireBaseAnalyticsScript::Event4);
}

}  // namespace sl::game
