#pragma once
// Fetches the remote switch for ads once each time its scene starts and stores it in
// "RemoteConfigCheck", which the advertising service checks before every banner and
// interstitial.
#include <string>

#include "engine/core/component.h"
#include "game/services/remote_config_service.h"

namespace sl {
class Engine;
}

namespace sl::game {

class RemoteConfig_FB_Script : public Component {
 public:
  static inline const std::string kShowAdsKey = "ShowAdsAndroid";
  static inline const std::string kCheckKey = "RemoteConfigCheck";

  void onFirstFrame() override;

  // The fetch outcome, applied on the main thread. It needs only the engine: the scene that
  // started the fetch is usually gone by the time the answer comes.
  static void handleFetchCompletion(Engine& engine, RemoteConfigService& service, const FetchInfo& info);
};

// Seconds since the epoch as "2026-12-23 16:40:05Z".
std::string formatUtc(double epochSeconds);

}  // namespace sl::game
