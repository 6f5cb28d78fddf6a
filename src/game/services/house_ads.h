#pragma once
// The local house-ad service: the desktop's stand-in for a mediation SDK. Ads "load" after a
// short real-time delay; banners are panels of their size at their screen corner, the
// interstitial is a full-screen panel with a close control, the rewarded video a full-screen
// panel with a countdown that grants the reward when it runs out. It draws nothing itself:
// surfaces() says what is on screen and an AdView puts it there.
#include <functional>
#include <optional>

#include "game/services/ad_service.h"

namespace sl::game {

struct AdRect {
  float x = 0, y = 0, w = 0, h = 0;  // pixels, origin bottom-left
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

struct AdSurface {
  enum class Kind { Banner, Interstitial, RewardedVideo };
  Kind kind;
  std::string adUnitId;
  AdRect rect;
  AdRect closeRect;          // full-screen kinds only
  float secondsLeft = 0;     // rewarded video only
};

class HouseAdService : public AdService {
 public:
  HouseAdService(float loadSeconds, float rewardedSeconds) : loadSeconds_(loadSeconds), rewardedSeconds_(rewardedSeconds) {}

  void initialize(const std::string& applicationId, bool personalisedConsent) override;
  void setListener(AdServiceListener* listener) override { listener_ = listener; }

  bool hasBanner(const std::string& id) const override { return banners_.count(id) != 0; }
  void createBanner(const std::string& id, AdSize size, AdPosition position, const AdRequest& request) override;
  void showBanner(const std::string& id) override;
  void hideBanner(const std::string& id) override;

  void loadInterstitial(const std::string& id, const AdRequest& request) override;
  bool interstitialLoaded(const std::string& id) const override;
  bool interstitialLoading(const std::string& id) const override;
  void showInterstitial(const std::string& id) override;

  void loadRewarded(const std::string& id, const AdRequest& request) override;
  bool rewardedLoaded() const override { return rewarded_.state == State::Loaded; }
  bool rewardedLoading() const override { return rewarded_.state == State::Loading; }
  void showRewarded() override;

  const std::vector<AdRequestRecord>& requests() const override { return requests_; }
  void update(double realSeconds) override;

  // What is on a screen of this size now, bottom first (banners, then a full-screen ad).
  std::vector<AdSurface> surfaces(int screenWidth, int screenHeight) const;
  // A press at a screen point: on the close control of a full-screen ad, closes it.
  bool press(float x, float y, int screenWidth, int screenHeight);
  // The player closes the full-screen ad (the close control or the back key).
  void closeFullScreen();
  bool fullScreenShowing() const { return !showing_.empty(); }

  bool initialized() const { return initialized_; }
  bool consent() const { return consent_; }
  const std::string& applicationId() const { return appId_; }
  bool bannerVisible(const std::string& id) const;
  std::optional<AdSize> bannerSize(const std::string& id) const;
  std::optional<AdPosition> bannerPosition(const std::string& id) const;
  int bannerShowCount(const std::string& id) const;

 private:
  enum class State { None, Loading, Loaded, Showing };
  struct Banner {
    AdSize size;
    AdPosition position;
    State state = State::Loading;
    double loadLeft = 0;
    bool visible = false;  // shown once loaded, unless hidden first
    int shows = 0;
  };
  struct FullScreen {
    State state = State::None;
    double loadLeft = 0;
    double playLeft = 0;
  };
  static AdRect place(AdSize size, AdPosition p, int sw, int sh);

  float loadSeconds_, rewardedSeconds_;
  AdServiceListener* listener_ = nullptr;
  bool initialized_ = false, consent_ = false;
  std::string appId_;
  std::map<std::string, Banner> banners_;
  std::map<std::string, FullScreen> interstitials_;
  FullScreen rewarded_;
  std::string rewardedId_;
  std::string showing_;  // id of the full-screen ad on screen, "" when none
  bool showingRewarded_ = false;
  std::vector<AdRequestRecord> requests_;
};

}  // namespace sl::game
