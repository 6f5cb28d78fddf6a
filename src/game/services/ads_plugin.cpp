/*
 * Stands between the game's screens and the AdService backend, deciding whether a request goes
 * through, when a loaded ad is shown and when the next one is loaded. Banner and interstitial
 * calls first ask adsAllowed(); rewarded videos skip that check. An interstitial or video that is
 * not ready is left to a coroutine that polls the service, with a set or flag keeping a second
 * waiter from starting. The service reports back through the listener methods, which load the next
 * ad and raise the static reward events.
 */
#include "game/services/ads_plugin.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/services/mediation_settings.h"
#include "game/services/services_hub.h"

namespace sl::game {

int RewardEvent::add(std::function<void()> fn) {
  handlers_.emplace_back(next_, std::move(fn));
  // Tokens are not reused: two adds return 1 and 2, and after remove(1) the next returns 3.
  // clear() leaves next_ alone too, so an old token cannot remove a newer handler.
  return next_++;
}

// An unknown or already removed token changes nothing.
void RewardEvent::remove(int token) {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](auto& h) { return h.first == token; }),
                  handlers_.end());
}

void RewardEvent::raise() {
  // A handler removed by another during this raise is therefore still called this once, and one
  // added during it waits for the next raise.
  auto copy = handlers_;  // a handler may unsubscribe
  for (auto& [t, fn] : copy)
    if (fn) fn();
}

AdService& AdsPlugin::service() const { return engine().system<ServicesHub>().ads(); }

void AdsPlugin::onCreate() {
  if (!instance) {
    instance = refAs<AdsPlugin>();
    MediationSettings::configure(engine().system<ServicesHub>().config());
    service().setListener(this);
  } else if (instance.get() != this) {
    object().destroy();
  }
  object().keepAcrossLoads();
  setOverlay(false);
}

void AdsPlugin::onDestroy() {
  // Only the registered instance detaches the listener; a copy going away must leave the live one
  // connected.
  if (instance.get() == this) {
    if (auto* hub = engine().findSystem<ServicesHub>()) hub->ads().setListener(nullptr);
    instance.reset();
  }
}

void AdsPlugin::resetForNewProcess() {
  instance.reset();
  onCompleteRewardedVideo.clear();
  onRewardedVideoClosed.clear();
  MediationSettings::resetForNewProcess();
}

void AdsPlugin::initiliazePlugin(bool userConsent) {
  // Stored before anything is requested, because buildRequest() reads it for the rewarded video
  // loaded below.
  MediationSettings::userConsent = userConsent;
  AdService& ads = service();
  ads.initialize(MediationSettings::applicationId, userConsent);
  ads.setListener(this);
  rewardedListening_ = true;
  // Loaded ahead, so the first "watch a video" press plays one.
  requestRewardedVideo(MediationSettings::rewardedAdUnitId);
  // Mobile builds ask for storage access here; nothing depends on the answer and the
  // desktop has nothing to ask.
}

AdRequest AdsPlugin::buildRequest() {
  AdRequest r;
  r.keywords.push_back("game");
  // The value is a one-character string: "0" with consent to personalised ads, "1" without.
  r.extras.emplace("npa", std::string(1, MediationSettings::userConsent ? '0' : '1'));
  return r;
}

// A missing setting reads as 0, so ads stay off until the value 1 has been stored.
bool AdsPlugin::adsAllowed() const { return engine().settings().getInt("RemoteConfigCheck", 0) == 1; }

// --- banners ---

void AdsPlugin::requestBannerAd(const std::string& id, AdSize size, AdPosition position) {
  // One banner per id: a repeated request keeps the existing banner, with the size and position it
  // was first given.
  if (!adsAllowed() || service().hasBanner(id)) return;
  service().createBanner(id, size, position, buildRequest());
}
void AdsPlugin::showBannerAd(const std::string& id) {
  if (adsAllowed()) service().showBanner(id);
}
void AdsPlugin::hideBannerAd(const std::string& id) {
  if (adsAllowed()) service().hideBanner(id);
}

void AdsPlugin::requestBannerAd() {
  requestBannerAd(MediationSettings::bannerAdUnitId, MediationSettings::bannerSize, MediationSettings::bannerPosition);
}
void AdsPlugin::showBannerAd() { showBannerAd(MediationSettings::bannerAdUnitId); }
void AdsPlugin::hideBannerAd() { hideBannerAd(MediationSettings::bannerAdUnitId); }

void AdsPlugin::requestExtraBigBannerAdLeft() {
  requestBannerAd(MediationSettings::ExtraBigbannerLeftAdUnitId, MediationSettings::ExtraBigBannerSize,
                  MediationSettings::ExtraBannerPositionLeft);
}
void AdsPlugin::showExtraBigBannerAdLeft() { showBannerAd(MediationSettings::ExtraBigbannerLeftAdUnitId); }
void AdsPlugin::hideExtraBigBannerAdLeft() { hideBannerAd(MediationSettings::ExtraBigbannerLeftAdUnitId); }

void AdsPlugin::requestExtraBigBannerAdRight() {
  requestBannerAd(MediationSettings::ExtraBigbannerRightAdUnitId, MediationSettings::ExtraBigBannerSizeSmall,
                  MediationSettings::ExtraBannerPositionright);
}
void AdsPlugin::showExtraBigBannerAdRight() { showBannerAd(MediationSettings::ExtraBigbannerRightAdUnitId); }
void AdsPlugin::hideExtraBigBannerAdRight() { hideBannerAd(MediationSettings::ExtraBigbannerRightAdUnitId); }

// Both variants that take an id use the small size, unlike the plain left banner, which has the
// larger setting to itself.
void AdsPlugin::requestExtraBigBannerAdLeftWithID(const std::string& id) {
  requestBannerAd(id, MediationSettings::ExtraBigBannerSizeSmall, MediationSettings::ExtraBannerPositionLeft);
}
void AdsPlugin::showExtraBigBannerAdLeftWithID(const std::string& id) { showBannerAd(id); }
void AdsPlugin::hideExtraBigBannerAdLeftWithID(const std::string& id) { hideBannerAd(id); }

void AdsPlugin::requestExtraBigBannerAdRightWithID(const std::string& id) {
  requestBannerAd(id, MediationSettings::ExtraBigBannerSizeSmall, MediationSettings::ExtraBannerPositionright);
}
void AdsPlugin::showExtraBigBannerAdRightWithID(const std::string& id) { showBannerAd(id); }
void AdsPlugin::hideExtraBigBannerAdRightWithID(const std::string& id) { hideBannerAd(id); }

void AdsPlugin::requestGameBanner(const std::string& id) {
  requestBannerAd(id, MediationSettings::BannerGamePlay, AdPosition::BottomLeft);
}
void AdsPlugin::showGameBanner(const std::string& id) { showBannerAd(id); }
void AdsPlugin::hideGameBanner(const std::string& id) { hideBannerAd(id); }

// --- interstitials ---

void AdsPlugin::requestInterstitialPreLoadAd(const std::string& id) {
  // Checked before arming: a request refused here leaves no mark, so a later show is ignored even
  // if ads have been allowed in between.
  if (!adsAllowed()) return;
  // The id stays armed until a show takes it out, which pairs each show with one request.
  if (!preloadArmed_.insert(id).second) return;  // a second request before the show
  AdService& ads = service();
  if (!ads.interstitialLoaded(id) && !ads.interstitialLoading(id)) ads.loadInterstitial(id, buildRequest());
}

void AdsPlugin::showInterstitialPreLoadAd(const std::string& id) {
  if (!adsAllowed()) return;
  // Erasing both tests and uses up the mark, so a second show without a new request does nothing.
  if (preloadArmed_.erase(id) == 0) return;  // no request before it
  startRoutine(showPreloadedWhenReady(id));
}

// The id is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first wait.
Routine AdsPlugin::showPreloadedWhenReady(std::string id) {
  // The overlay stays up for one real second even when the ad is already loaded.
  setOverlay(true);
  co_await waitRealSeconds(1.0f);
  setOverlay(false);
  if (!preloadRetrying_.insert(id).second) co_return;  // an earlier show is already waiting
  while (!service().interstitialLoaded(id)) co_await waitRealSeconds(0.1f);
  // Released before showing, so a later request and show of the same id can wait afresh.
  preloadRetrying_.erase(id);
  service().showInterstitial(id);
}

void AdsPlugin::requestInterstitialAd(const std::string& id) {
  if (!adsAllowed()) return;
  // Marks the id for onInterstitialClosed, which loads it again after each close. Ids that were
  // only preloaded are not in this set and need a new request.
  plainIds_.insert(id);
  AdService& ads = service();
  if (!ads.interstitialLoaded(id) && !ads.interstitialLoading(id)) ads.loadInterstitial(id, buildRequest());
}

void AdsPlugin::showInterstitialAd(const std::string& id) {
  if (!adsAllowed()) return;
  if (service().interstitialLoaded(id)) {
    service().showInterstitial(id);
    return;
  }
  // Presses made while one waiter is polling add no second one, so the ad is shown once when it
  // arrives.
  if (plainRetrying_.insert(id).second) startRoutine(showPlainWhenReady(id));
}

Routine AdsPlugin::showPlainWhenReady(std::string id) {
  while (!service().interstitialLoaded(id)) co_await waitSeconds(0.1f);
  plainRetrying_.erase(id);
  service().showInterstitial(id);
}

void AdsPlugin::onInterstitialClosed(const std::string& id) {
  if (plainIds_.count(id)) service().loadInterstitial(id, buildRequest());
}

void AdsPlugin::setOverlay(bool on) {
  // The overlay is an optional scene field; without it the wait runs with no image.
  if (Object* o = loadingOverlay.get()) o->setActive(on);
}

// --- rewarded videos (not behind the remote switch) ---

void AdsPlugin::requestRewardedVideo(const std::string& id) {
  AdService& ads = service();
  // Whether a video is loaded or loading is asked without an id, so there is one rewarded slot: a
  // request for another id is dropped while it is taken.
  if (!ads.rewardedLoaded() && !ads.rewardedLoading()) ads.loadRewarded(id, buildRequest());
}

void AdsPlugin::showRewardedVideo() {
  if (service().rewardedLoaded()) {
    service().showRewarded();
    return;
  }
  // One press is enough: a video still loading plays as soon as it is there.
  log::info("Reward based video ad is not ready yet");
  // Starts a load if none is under way, for instance after an earlier one failed; otherwise it
  // does nothing.
  requestRewardedVideo(MediationSettings::rewardedAdUnitId);
  if (!rewardedWaiting_) startRoutine(showRewardedWhenReady());
}

// Polls every 0.1 s up to kRewardedWaitSeconds, about 50 looks in 5 s, and stops early once the
// video is loaded.
Routine AdsPlugin::showRewardedWhenReady() {
  rewardedWaiting_ = true;
  // Not for ever: a video that turns up long after the press would surprise the player.
  for (float waited = 0; waited < kRewardedWaitSeconds && !service().rewardedLoaded(); waited += 0.1f)
    co_await waitRealSeconds(0.1f);
  rewardedWaiting_ = false;
  // Asked again because the loop ends either way. On a timeout the closed event is raised though
  // nothing was shown, so a screen that stopped its clock for the video is released.
  if (service().rewardedLoaded())
    service().showRewarded();
  else
    onRewardedVideoClosed.raise();
}

void AdsPlugin::onRewardEarned(const std::string&) {
  onCompleteRewardedVideo.raise();
  requestRewardedVideo(MediationSettings::rewardedAdUnitId);  // the next one, ahead
}

void AdsPlugin::onRewardedClosed(const std::string&) {
  onRewardedVideoClosed.raise();
  // A video watched to the end may bring both the reward and the close event; the second request
  // is dropped if the first is already loading.
  requestRewardedVideo(MediationSettings::rewardedAdUnitId);
}

// --- show-all ---

void AdsPlugin::registerForShowAll(Component* placement) {
  // A placement enabled twice is still listed once, so show-all asks it once.
  for (auto& r : showAll_)
    if (r.get() == placement) return;
  showAll_.push_back(placement->ref());
}

void AdsPlugin::unregisterFromShowAll(Component* placement) {
  // Entries whose component is already gone are swept out along with the one named.
  showAll_.erase(std::remove_if(showAll_.begin(), showAll_.end(),
                                [&](const Ref<Component>& r) { return !r || r.get() == placement; }),
                 showAll_.end());
}

void AdsPlugin::showAllAds() {
  // Works on a copy, since ShowAd() may register or unregister placements and that would
  // invalidate the loop. The cast gives null for a dead reference or a component that is no
  // ShowAllPlacement, and both are passed over.
  auto list = showAll_;
  for (auto& r : list)
    if (auto* p = dynamic_cast<ShowAllPlacement*>(r.get())) p->ShowAd();
}

SL_REGISTER_COMPONENT(AdsPlugin) {
  reg.field("loadingOverlay", &AdsPlugin::loadingOverlay);
  reg.op("initiliazePlugin", &AdsPlugin::initiliazePlugin);
  // The banner calls are overloaded, so the cast picks the version without arguments.
  reg.op("requestBannerAd", static_cast<void (AdsPlugin::*)()>(&AdsPlugin::requestBannerAd));
  reg.op("showBannerAd", static_cast<void (AdsPlugin::*)()>(&AdsPlugin::showBannerAd));
  reg.op("hideBannerAd", static_cast<void (AdsPlugin::*)()>(&AdsPlugin::hideBannerAd));
  reg.op("requestExtraBigBannerAdLeft", &AdsPlugin::requestExtraBigBannerAdLeft);
  reg.op("showExtraBigBannerAdLeft", &AdsPlugin::showExtraBigBannerAdLeft);
  reg.op("hideExtraBigBannerAdLeft", &AdsPlugin::hideExtraBigBannerAdLeft);
  reg.op("requestExtraBigBannerAdRight", &AdsPlugin::requestExtraBigBannerAdRight);
  reg.op("showExtraBigBannerAdRight", &AdsPlugin::showExtraBigBannerAdRight);
  reg.op("hideExtraBigBannerAdRight", &AdsPlugin::hideExtraBigBannerAdRight);
  reg.op("showRewardedVideo", &AdsPlugin::showRewardedVideo);
  reg.op("showAllAds", &AdsPlugin::showAllAds);
}

}  // namespace sl::game
