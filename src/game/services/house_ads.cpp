/*
 * Simulates an ad network in memory: loads are countdowns that update runs down, and what should
 * be visible is worked out on demand by surfaces. Banners and interstitials are kept by id, each
 * with its own state, while rewarded videos share a single slot. One full-screen ad can be up at a
 * time, and showing_ holds its id, empty when there is none. A full-screen ad goes from None
 * through Loading and Loaded to Showing, and back to None when it closes, which is when the
 * listener is told.
 */
#include "game/services/house_ads.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"

namespace sl::game {

const char* adPositionName(AdPosition p) {
  switch (p) {
    case AdPosition::Top: return "top";
    case AdPosition::Bottom: return "bottom";
    case AdPosition::TopLeft: return "top left";
    case AdPosition::TopRight: return "top right";
    case AdPosition::BottomLeft: return "bottom left";
    case AdPosition::BottomRight: return "bottom right";
    case AdPosition::Center: return "center";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

void HouseAdService::initialize(const std::string& applicationId, bool personalisedConsent) {
  initialized_ = true;
  appId_ = applicationId;
  consent_ = personalisedConsent;
  log::info("house ads: started for " + applicationId + (personalisedConsent ? " (personalised)" : " (not personalised)"));
}

void HouseAdService::createBanner(const std::string& id, AdSize size, AdPosition position, const AdRequest& request) {
  // An existing banner keeps its size, position and load progress, and no second request is
  // recorded.
  if (banners_.count(id)) return;
  Banner b;
  b.size = size;
  b.position = position;
  b.loadLeft = loadSeconds_;
  // Visible from the start, so the banner appears as soon as it has loaded without a call to
  // showBanner.
  b.visible = true;
  banners_[id] = b;
  requests_.push_back({AdFormat::Banner, id, request});
  // With no load time the banner is ready at once, without waiting for an update.
  if (loadSeconds_ <= 0) banners_[id].state = State::Loaded;
}

void HouseAdService::showBanner(const std::string& id) {
  auto it = banners_.find(id);
  if (it == banners_.end()) return;
  it->second.visible = true;
  // Counts calls, including those made while the banner is loading or already visible.
  ++it->second.shows;
}

void HouseAdService::hideBanner(const std::string& id) {
  auto it = banners_.find(id);
  // Hiding does not stop a load: the banner still becomes Loaded, but stays off screen until
  // showBanner.
  if (it != banners_.end()) it->second.visible = false;
}

bool HouseAdService::bannerVisible(const std::string& id) const {
  auto it = banners_.find(id);
  return it != banners_.end() && it->second.state == State::Loaded && it->second.visible;
}

std::optional<AdSize> HouseAdService::bannerSize(const std::string& id) const {
  auto it = banners_.find(id);
  if (it == banners_.end()) return std::nullopt;
  return it->second.size;
}

std::optional<AdPosition> HouseAdService::bannerPosition(const std::string& id) const {
  auto it = banners_.find(id);
  if (it == banners_.end()) return std::nullopt;
  return it->second.position;
}

int HouseAdService::bannerShowCount(const std::string& id) const {
  auto it = banners_.find(id);
  return it == banners_.end() ? 0 : it->second.shows;
}

void HouseAdService::loadInterstitial(const std::string& id, const AdRequest& request) {
  // Indexing creates an entry in state None for a new id, which then passes the check below.
  FullScreen& f = interstitials_[id];
  if (f.state != State::None) return;  // loading, loaded or on screen: keep it
  requests_.push_back({AdFormat::Interstitial, id, request});
  f.state = loadSeconds_ <= 0 ? State::Loaded : State::Loading;
  f.loadLeft = loadSeconds_;
}

bool HouseAdService::interstitialLoaded(const std::string& id) const {
  auto it = interstitials_.find(id);
  return it != interstitials_.end() && it->second.state == State::Loaded;
}

bool HouseAdService::interstitialLoading(const std::string& id) const {
  auto it = interstitials_.find(id);
  return it != interstitials_.end() && it->second.state == State::Loading;
}

void HouseAdService::showInterstitial(const std::string& id) {
  auto it = interstitials_.find(id);
  // A show that comes too early, or while another full-screen ad is up, is ignored and not queued;
  // a loaded ad stays loaded for a later try.
  if (it == interstitials_.end() || it->second.state != State::Loaded || !showing_.empty()) return;
  it->second.state = State::Showing;
  showing_ = id;
  showingRewarded_ = false;
}

void HouseAdService::loadRewarded(const std::string& id, const AdRequest& request) {
  // One slot serves every id, so a second id is turned away until the current video has closed.
  if (rewarded_.state != State::None) return;
  requests_.push_back({AdFormat::RewardedVideo, id, request});
  rewardedId_ = id;
  rewarded_.state = loadSeconds_ <= 0 ? State::Loaded : State::Loading;
  rewarded_.loadLeft = loadSeconds_;
}

void HouseAdService::showRewarded() {
  if (rewarded_.state != State::Loaded || !showing_.empty()) return;
  rewarded_.state = State::Showing;
  // The playing time starts at the show, not at the load, so a video can stay loaded for any
  // length of time.
  rewarded_.playLeft = rewardedSeconds_;
  showing_ = rewardedId_;
  showingRewarded_ = true;
}

void HouseAdService::closeFullScreen() {
  if (showing_.empty()) return;
  // Emptying showing_ before the callbacks lets a listener show another full-screen ad from inside
  // them.
  std::string id = std::exchange(showing_, std::string());
  if (showingRewarded_) {
    rewarded_ = FullScreen{};  // closed early: no reward
    if (listener_) listener_->onRewardedClosed(id);
  } else {
    // Back to None before the listener runs; otherwise a reload made from onInterstitialClosed
    // would be refused by loadInterstitial.
    interstitials_[id] = FullScreen{};
    if (listener_) listener_->onInterstitialClosed(id);
  }
}

void HouseAdService::update(double realSeconds) {
  // The time is subtracted only while loading, as the state is tested first. A load of 0.5 s with
  // frames of 0.2 s leaves 0.3, 0.1 and then -0.1, so it is ready on the third update.
  for (auto& [id, b] : banners_)
    if (b.state == State::Loading && (b.loadLeft -= realSeconds) <= 0) b.state = State::Loaded;
  for (auto& [id, f] : interstitials_)
    if (f.state == State::Loading && (f.loadLeft -= realSeconds) <= 0) f.state = State::Loaded;
  if (rewarded_.state == State::Loading && (rewarded_.loadLeft -= realSeconds) <= 0) rewarded_.state = State::Loaded;
  if (rewarded_.state == State::Showing && (rewarded_.playLeft -= realSeconds) <= 0) {
    // Watched to the end: the reward, then the video closes by itself.
    std::string id = std::exchange(showing_, std::string());
    // The slot is cleared before the callbacks, so a handler can request the next video straight
    // away.
    rewarded_ = FullScreen{};
    if (listener_) listener_->onRewardEarned(id);
    // Tested again because the reward handler may have removed the listener.
    if (listener_) listener_->onRewardedClosed(id);
  }
}

// The origin is the bottom left corner with y going up. A 320x50 banner at Top on a 1280x720
// screen gets x = (1280 - 320) / 2 = 480 and y = 720 - 50 = 670.
AdRect HouseAdService::place(AdSize s, AdPosition p, int sw, int sh) {
  float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
  float W = static_cast<float>(sw), H = static_cast<float>(sh);
  switch (p) {
    case AdPosition::Top: return {(W - w) / 2, H - h, w, h};
    case AdPosition::Bottom: return {(W - w) / 2, 0, w, h};
    case AdPosition::TopLeft: return {0, H - h, w, h};
    case AdPosition::TopRight: return {W - w, H - h, w, h};
    case AdPosition::BottomLeft: return {0, 0, w, h};
    case AdPosition::BottomRight: return {W - w, 0, w, h};
    case AdPosition::Center: return {(W - w) / 2, (H - h) / 2, w, h};
  }
  return {};
}

std::vector<AdSurface> HouseAdService::surfaces(int sw, int sh) const {
  std::vector<AdSurface> out;
  for (auto& [id, b] : banners_)
    if (b.state == State::Loaded && b.visible)
      out.push_back({AdSurface::Kind::Banner, id, place(b.size, b.position, sw, sh), {}, 0});
  // The full-screen ad is added after the banners; press relies on finding it last.
  if (!showing_.empty()) {
    AdSurface f{showingRewarded_ ? AdSurface::Kind::RewardedVideo : AdSurface::Kind::Interstitial, showing_,
                {0, 0, static_cast<float>(sw), static_cast<float>(sh)}, {}, 0};
    // The close button is a square of 8% of the shorter side, at least 48, set 16 in from the top
    // right. At 1280x720 it measures 57.6 with its corner at (1206.4, 646.4); a shorter side of
    // 480 would give 38.4, so 48 is used.
    float c = std::max(48.0f, static_cast<float>(std::min(sw, sh)) * 0.08f);
    f.closeRect = {static_cast<float>(sw) - c - 16, static_cast<float>(sh) - c - 16, c, c};
    if (showingRewarded_) f.secondsLeft = static_cast<float>(std::max(0.0, rewarded_.playLeft));
    out.push_back(f);
  }
  return out;
}

// Takes a point in the coordinates of surfaces and returns true only when it closed an ad. Presses
// elsewhere on a full-screen ad, or on banners, return false.
bool HouseAdService::press(float x, float y, int sw, int sh) {
  auto s = surfaces(sw, sh);
  if (s.empty() || s.back().kind == AdSurface::Kind::Banner) return false;
  if (!s.back().closeRect.contains(x, y)) return false;
  closeFullScreen();
  return true;
}

}  // namespace sl::game
