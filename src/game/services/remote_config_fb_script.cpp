/*
 * Asks the remote configuration for the ads switch and keeps the answer in the engine settings.
 * The first frame starts a fetch, unless there is no address or the dependency check fails; its
 * completion logs the outcome. Only a successful status writes the setting, so every other path
 * leaves the previously stored value in force.
 */
#include "game/services/remote_config_fb_script.h"

#include <cmath>
#include <ctime>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/services/services_hub.h"

namespace sl::game {

std::string formatUtc(double epochSeconds) {
  // Floor, unlike a plain cast, also rounds times before the epoch down: -0.5 becomes -1, giving
  // 1969-12-31 23:59:59Z.
  std::time_t t = static_cast<std::time_t>(std::floor(epochSeconds));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%SZ", &tm);
  return buf;
}

void RemoteConfig_FB_Script::onFirstFrame() {
  Engine& e = engine();
  RemoteConfigService& service = e.system<ServicesHub>().remoteConfig();
  if (!service.hasAddress()) {
    log::info("remote config: no address given; the remote switch is off (RemoteConfigCheck keeps its value)");
    return;
  }
  DependencyStatus status = service.checkAndFixDependencies();
  if (status != DependencyStatus::Available) {
    log::error(std::string("Could not resolve all remote config dependencies: ") + dependencyStatusName(status));
    return;
  }
  // Set before the fetch because the default also fixes the type the server's value must have.
  service.setDefaults({{kShowAdsKey, FlatValue(true)}});
  log::info("RemoteConfig configured and ready!");
  log::info("Fetching data...");
  Engine* ep = &e;
  RemoteConfigService* sp = &service;
  // An expiry of 0 keeps an earlier fetch from counting as fresh. The lambda captures no component
  // pointer, but engine and service must outlive the fetch.
  service.fetch(0.0, [ep, sp](const FetchInfo& info) { handleFetchCompletion(*ep, *sp, info); });
}

void RemoteConfig_FB_Script::handleFetchCompletion(Engine& engine, RemoteConfigService& service,
                                                   const FetchInfo& info) {
  switch (info.task) {
    case FetchTaskState::Canceled: log::info("Fetch canceled."); break;
    case FetchTaskState::Faulted: log::info("Fetch encountered an error."); break;
    case FetchTaskState::Completed: log::info("Fetch completed successfully!"); break;
  }
  switch (info.status) {
    case LastFetchStatus::Success: {
      // Must precede getBool, which would otherwise not see the values just fetched.
      service.activate();
      log::info("Remote data loaded and ready (last fetch time " + formatUtc(info.fetchTime) + ").");
      log::info("Current Data:");
      bool show = service.getBool(kShowAdsKey);
      log::info(kShowAdsKey + ": " + (show ? "true" : "false"));
      engine.settings().setInt(kCheckKey, show ? 1 : 0);
      break;
    }
    case LastFetchStatus::Pending: log::info("Latest Fetch call still pending."); break;
    case LastFetchStatus::Failure:
      // A failure with reason None logs nothing here.
      if (info.reason == FetchFailureReason::Throttled) {
        log::info("Fetch throttled until " + formatUtc(info.throttledEndTime));
      } else if (info.reason == FetchFailureReason::Error) {
        log::info("Fetch failed for unknown reason");
        if (!info.detail.empty()) log::error("remote config: " + info.detail);
      }
      break;
  }
}

SL_REGISTER_COMPONENT(RemoteConfig_FB_Script) {}

}  // namespace sl::game
