#pragma once
// The services of one game: build settings, the remote-configuration client, the analytics
// sink and the advertising backend, advanced once a frame on the main thread.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/subsystem.h"
#include "game/services/analytics.h"
#include "game/services/house_ad_view.h"
#include "game/services/house_ads.h"
#include "game/services/remote_config_service.h"
#include "game/services/services_config.h"

namespace sl {
class Engine;
struct AppOptions;
}  // namespace sl

namespace sl::game {

// The engine's command line as the services need it: the data folder of the analytics log
// and the screen size. The game's own options (the remote address) come through
// applyGameOptions (game_options.h).
void applyServicesOptions(Engine& engine, const AppOptions& options);

class ServicesHub : public Subsystem {
 public:
  explicit ServicesHub(Engine& engine);
  ~ServicesHub() override;

  ServicesConfig& config() { return config_; }

  // Created on first use from the settings above, unless one was put in before.
  RemoteConfigService& remoteConfig();
  void setRemoteConfig(std::unique_ptr<RemoteConfigService> s) { remote_ = std::move(s); }
  AnalyticsSink& analytics();
  void setAnalytics(std::unique_ptr<AnalyticsSink> s) { analytics_ = std::move(s); }
  AdService& ads();
  void setAds(std::unique_ptr<AdService> s) { ads_ = std::move(s); }
  // The house backend when that is the one in use, else nullptr.
  HouseAdService* houseAds();

  int screenWidth = 1280, screenHeight = 720;
  // Puts the house ads on screen; by default widgets on a canvas of their own (headless too).
  std::function<void(const std::vector<AdSurface>&)> adView;
  HouseAdView* houseAdView() { return view_.get(); }

  void frameStep() override;

 private:
  Engine& engine_;
  ServicesConfig config_;
  std::unique_ptr<RemoteConfigService> remote_;
  std::unique_ptr<AnalyticsSink> analytics_;
  std::unique_ptr<AdService> ads_;
  std::unique_ptr<HouseAdView> view_;
};

}  // namespace sl::game
