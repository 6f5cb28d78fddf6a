#pragma once
// The game's single door to the advertising service. One instance lives for the process;
// copies created when its scene loads again remove themselves.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/services/ad_service.h"

namespace sl::game {

// A list of handlers raised on the main thread; subscribers add on enable and remove on disable.
class RewardEvent {
 public:
  int add(std::function<void()> fn);
  void remove(int token);
  void raise();
  std::size_t size() const { return handlers_.size(); }
  void clear() { handlers_.clear(); }

 private:
  int next_ = 1;
  std::vector<std::pair<int, std::function<void()>>> handlers_;
};

// A placement that show-all can ask to show its banner again.
class ShowAllPlacement {
 public:
  virtual ~ShowAllPlacement() = default;
  virtual void ShowAd() = 0;
};

class AdsPlugin : public Component, public AdServiceListener {
 public:
  static inline Ref<AdsPlugin> instance;
  static inline RewardEvent onCompleteRewardedVideo;
  // A rewarded video left the screen (after the reward, closed early, or never came): a screen
  // that held its clock for it lets go.
  static inline RewardEvent onRewardedVideoClosed;
  static AdsPlugin* get() { return instance.get(); }

  // Scene field: the "loading ad" image shown before a preloaded interstitial.
  Ref<Object> loadingOverlay;

  void initiliazePlugin(bool userConsent);

  void requestBannerAd(const std::string& id, AdSize size, AdPosition position);
  void showBannerAd(const std::string& id);
  void hideBannerAd(const std::string& id);

  void requestBannerAd();
  void showBannerAd();
  void hideBannerAd();
  void requestExtraBigBannerAdLeft();
  void showExtraBigBannerAdLeft();
  void hideExtraBigBannerAdLeft();
  void requestExtraBigBannerAdRight();
  void showExtraBigBannerAdRight();
  void hideExtraBigBannerAdRight();
  void requestExtraBigBannerAdLeftWithID(const std::string& id);
  void showExtraBigBannerAdLeftWithID(const std::string& id);
  void hideExtraBigBannerAdLeftWithID(const std::string& id);
  void requestExtraBigBannerAdRightWithID(const std::string& id);
  void showExtraBigBannerAdRightWithID(const std::string& id);
  void hideExtraBigBannerAdRightWithID(const std::string& id);
  void requestGameBanner(const std::string& id);
  void showGameBanner(const std::string& id);
  void hideGameBanner(const std::string& id);

  void requestInterstitialPreLoadAd(const std::string& id);
  void showInterstitialPreLoadAd(const std::string& id);
  void requestInterstitialAd(const std::string& id);
  void showInterstitialAd(const std::string& id);

  void requestRewardedVideo(const std::string& id);
  void showRewardedVideo();

  void showAllAds();
  void registerForShowAll(Component* placement);
  void unregisterFromShowAll(Component* placement);
  std::size_t showAllCount() const { return showAll_.size(); }

  // The request every load carries: keyword "game", extra "npa" from the consent.
  static AdRequest buildRequest();
  // Banners and interstitials only while the remote switch allows ads.
  bool adsAllowed() const;

  void onCreate() override;
  void onDestroy() override;
  void onInterstitialClosed(const std::string& id) override;
  void onRewardEarned(const std::string& id) override;
  void onRewardedClosed(const std::string& id) override;
  // A press while the video still loads waits this long (real seconds) for it.
  static constexpr float kRewardedWaitSeconds = 5.0f;

  // Back to the state of a fresh process.
  static void resetForNewProcess();

 private:
  AdService& service() const;
  Routine showPreloadedWhenReady(std::string id);
  Routine showPlainWhenReady(std::string id);
  Routine showRewardedWhenReady();
  void setOverlay(bool on);

  std::set<std::string> preloadArmed_;  // requested, not yet shown
  std::set<std::string> preloadRetrying_;
  std::set<std::string> plainIds_;  // reload on close
  std::set<std::string> plainRetrying_;
  std::vector<Ref<Component>> showAll_;
  bool rewardedListening_ = false;
  bool rewardedWaiting_ = false;
};

}  // namespace sl::game
