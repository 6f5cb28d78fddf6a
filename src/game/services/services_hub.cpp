/*
 * Owns the game's remote configuration, analytics and advertising services and creates each on
 * first use, unless one was set before. The constructor reads the settings file, and each service
 * takes its settings when it is created, so changes to the config must come earlier. The frame
 * step delivers remote answers first, then advances the ads and hands their surfaces to a view.
 */
#include "game/services/services_hub.h"

#include <fstream>

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/settings/settings.h"

namespace sl::game {

namespace {

// Without a data folder the events still show in the log.
class LogAnalytics : public AnalyticsSink {
 public:
  void logEvent(const std::string& name, const std::vector<AnalyticsParam>& params) override {
    std::string line = "analytics: " + name;
    for (auto& [k, v] : params) {
      line += " " + k + "=";
      if (auto* l = std::get_if<long>(&v))
        line += std::to_string(*l);
      else if (auto* d = std::get_if<double>(&v))
        line += std::to_string(*d);
      else
        line += std::get<std::string>(v);
    }
    log::info(line);
  }
};

}  // namespace

void applyServicesOptions(Engine& engine, const AppOptions& o) {
  ServicesHub& hub = engine.system<ServicesHub>();
  // Must run before the first analytics() call, which picks the log file or the plain log by this
  // folder.
  hub.config().dataDir = o.dataDir.empty() ? Settings::defaultDataDir() : o.dataDir;
  hub.screenWidth = o.width;
  hub.screenHeight = o.height;
}

ServicesHub::ServicesHub(Engine& engine) : engine_(engine) {
  std::string path = engine.assetPath("config/services.json");
  std::string error;
  // A file that can't be opened is skipped silently and the defaults stay; only one that opens but
  // fails to load is logged.
  if (std::ifstream(path) && !config_.loadFile(path, &error)) log::error("services settings: " + error);
}

// Members are destroyed in reverse order of declaration, so view_, which was given a reference to
// the house ads, goes before ads_.
ServicesHub::~ServicesHub() = default;

RemoteConfigService& ServicesHub::remoteConfig() {
  if (!remote_)
    remote_ = std::make_unique<HttpRemoteConfig>(config_.remoteConfigUrl, config_.remoteConfigTimeoutMs,
                                                 config_.remoteConfigMaxBytes);
  return *remote_;
}

AnalyticsSink& ServicesHub::analytics() {
  if (!analytics_) {
    if (config_.dataDir.empty())
      analytics_ = std::make_unique<LogAnalytics>();
    else
      analytics_ = std::make_unique<JsonLinesAnalytics>(config_.dataDir + "/analytics.jsonl");
  }
  return *analytics_;
}

AdService& ServicesHub::ads() {
  if (!ads_) ads_ = std::make_unique<HouseAdService>(config_.houseAdLoadSeconds, config_.houseRewardedSeconds);
  return *ads_;
}

// Gives nullptr both for another backend and before ads() has created one.
HouseAdService* ServicesHub::houseAds() { return dynamic_cast<HouseAdService*>(ads_.get()); }

void ServicesHub::frameStep() {
  // Tests the pointer instead of calling remoteConfig(), so a frame never creates the service.
  if (remote_) remote_->poll();
  if (!ads_) return;
  ads_->update(engine_.time().realDeltaTime);
  if (HouseAdService* house = houseAds()) {
    // The back key closes a full-screen ad; its close control is a button of the view.
    if (house->fullScreenShowing() && engine_.input().keyDown(Key::Escape)) house->closeFullScreen();
    auto surfaces = house->surfaces(screenWidth, screenHeight);
    if (adView) {
      // The view is created with the first surface. After that it gets empty lists too, which tell
      // it that nothing is on screen any more.
      adView(surfaces);
    } else if (view_ || !surfaces.empty()) {
      if (!view_) view_ = std::make_unique<HouseAdView>(engine_, *house, screenWidth, screenHeight);
      view_->present(surfaces);
    }
  }
}

}  // namespace sl::game
