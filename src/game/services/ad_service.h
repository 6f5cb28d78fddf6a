#pragma once
// The advertising service as AdsPlugin drives it: banners by ad unit, interstitials and
// rewarded videos that load and then show. Events come back on the main thread through the
// listener. HouseAdService (house_ads.h) is the desktop backend; a phone build puts its
// mediation SDK behind the same interface.
#include <map>
#include <string>
#include <vector>

namespace sl::game {

struct AdSize {
  int width = 0, height = 0;
  bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* adPositionName(AdPosition p);

// What every request carries to the networks.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

enum class AdFormat { Banner, Interstitial, RewardedVideo };

struct AdRequestRecord {
  AdFormat format;
  std::string adUnitId;
  AdRequest request;
};

class AdServiceListener {
 public:
  virtual ~AdServiceListener() = default;
  virtual void onInterstitialClosed(const std::string& /*adUnitId*/) {}
  virtual void onRewardEarned(const std::string& /*adUnitId*/) {}
  virtual void onRewardedClosed(const std::string& /*adUnitId*/) {}
};

class AdService {
 public:
  virtual ~AdService() = default;
  virtual void initialize(const std::string& applicationId, bool personalisedConsent) = 0;
  virtual void setListener(AdServiceListener* listener) = 0;

  virtual bool hasBanner(const std::string& id) const = 0;
  // Creates the banner and loads it; it shows once loaded (as the mobile services do).
  virtual void createBanner(const std::string& id, AdSize size, AdPosition position, const AdRequest& request) = 0;
  virtual void showBanner(const std::string& id) = 0;
  virtual void hideBanner(const std::string& id) = 0;

  virtual void loadInterstitial(const std::string& id, const AdRequest& request) = 0;
  virtual bool interstitialLoaded(const std::string& id) const = 0;
  virtual bool interstitialLoading(const std::string& id) const = 0;
  virtual void showInterstitial(const std::string& id) = 0;

  virtual void loadRewarded(const std::string& id, const AdRequest& request) = 0;
  virtual bool rewardedLoaded() const = 0;
  virtual bool rewardedLoading() const = 0;
  virtual void showRewarded() = 0;

  // Every request made so far, oldest first.
  virtual const std::vector<AdRequestRecord>& requests() const = 0;
  // Main thread, once a frame, with the frame's real duration.
  virtual void update(double realSeconds) = 0;
};

}  // namespace sl::game
