#pragma once
// Four fixed analytics events, bound to buttons where a scene wants them.
#include "engine/core/component.h"

namespace sl::game {

class FireBaseAnalyticsScript : public Component {
 public:
  static inline const char* kSampleGroupId = "stuntline_riders";
  void Event1();
  void Event2();
  void Event3();
  void Event4();
};

}  // namespace sl::game
