/*
 * Ties advertising calls to the life of scene components: enabling or disabling one requests,
 * shows or hides a placement through the shared `AdsPlugin`. Every call goes through `withAds`,
 * which looks the plugin up at that moment and does nothing without it. Flags and IDs registered
 * as fields choose the behaviour, and some components also offer show and hide as named
 * operations. Where a handler both requests and shows an ad, the request comes first.
 */
#include "game/services/ad_placements.h"

#include "engine/scene/registry.h"
#include "game/services/mediation_settings.h"

namespace sl::game {

namespace {
// Placements do nothing when no advertising service exists (a scene tried on its own).
template <class F>
void withAds(F&& f) {
  // The callable runs before `withAds` returns and isn't stored, so the lambdas can safely capture
  // `this` by reference.
  if (AdsPlugin* ads = AdsPlugin::get()) f(*ads);
}
}  // namespace

// `ShowBanner` sets the direction: when true the banner is up while this component is enabled,
// when false it is hidden for that time.
void BannerEnableAndDisableScript::onEnable() {
  withAds([&](AdsPlugin& a) {
    if (ShowBanner) {
      a.requestBannerAd();
      a.showBannerAd();
    } else {
      a.hideBannerAd();
    }
  });
}

// The mirror of `onEnable`: with `ShowBanner` false, disabling requests and shows the banner
// again.
void BannerEnableAndDisableScript::onDisable() {
  withAds([&](AdsPlugin& a) {
    if (ShowBanner) {
      a.hideBannerAd();
    } else {
      a.requestBannerAd();
      a.showBannerAd();
    }
  });
}

// `EnableCheck` decides only what enabling does and `DisableCheck` only what disabling does. With
// both true the banner is shown at either event; with both false it is hidden at either.
void BannerGamePlayEnable::onEnable() {
  withAds([&](AdsPlugin& a) {
    if (EnableCheck) {
      a.requestGameBanner(ID);
      a.showGameBanner(ID);
    } else {
      a.hideGameBanner(ID);
    }
    // Done whichever branch ran, so a component that has just hidden its banner is registered as
    // well.
    a.registerForShowAll(this);
  });
}

void BannerGamePlayEnable::onDisable() {
  withAds([&](AdsPlugin& a) {
    if (DisableCheck) {
      a.requestGameBanner(ID);
      a.showGameBanner(ID);
    } else {
      a.hideGameBanner(ID);
    }
    // Pairs with the registration in `onEnable`; keep the two together, since the plugin is handed
    // a pointer to this component.
    a.unregisterFromShowAll(this);
  });
}

// Shows without a request of its own and ignores both check flags.
void BannerGamePlayEnable::ShowAd() {
  withAds([&](AdsPlugin& a) { a.showGameBanner(ID); });
}
void BannerGamePlayEnable::HideAd() {
  withAds([&](AdsPlugin& a) { a.hideGameBanner(ID); });
}

// No flag here: enabling always requests and shows, disabling always hides.
void ExtraBigBannerLeftEnableAndDisableScript::onEnable() {
  withAds([](AdsPlugin& a) {
    a.requestExtraBigBannerAdLeft();
    a.showExtraBigBannerAdLeft();
  });
}
void ExtraBigBannerLeftEnableAndDisableScript::onDisable() {
  withAds([](AdsPlugin& a) { a.hideExtraBigBannerAdLeft(); });
}
void ExtraBigBannerLeftEnableAndDisableScript::ShowAd() {
  withAds([](AdsPlugin& a) { a.showExtraBigBannerAdLeft(); });
}
void ExtraBigBannerLeftEnableAndDisableScript::HideAd() {
  withAds([](AdsPlugin& a) { a.hideExtraBigBannerAdLeft(); });
}

void ExtraBigBannerRightEnableAndDisableScript::onEnable() {
  withAds([](AdsPlugin& a) {
    a.requestExtraBigBannerAdRight();
    a.showExtraBigBannerAdRight();
  });
}
void ExtraBigBannerRightEnableAndDisableScript::onDisable() {
  withAds([](AdsPlugin& a) { a.hideExtraBigBannerAdRight(); });
}
// Shows again without a new request; the request is made in `onEnable`.
void ExtraBigBannerRightEnableAndDisableScript::ShowAd() {
  withAds([](AdsPlugin& a) { a.showExtraBigBannerAdRight(); });
}

// One flag drives both events, as with `ShowBanner`: when set, the banner for `ID` shows on enable
// and hides on disable; when clear, the two are swapped.
void extraBigBannerWithIDLeftEnableDisable::onEnable() {
  withAds([&](AdsPlugin& a) {
    if (ShowExtraBigBanner) {
      a.requestExtraBigBannerAdRightWithID(ID);
      a.showExtraBigBannerAdRightWithID(ID);
    } else {
      a.hideExtraBigBannerAdRightWithID(ID);
    }
    a.registerForShowAll(this);
  });
}
void extraBigBannerWithIDLeftEnableDisable::onDisable() {
  withAds([&](AdsPlugin& a) {
    if (ShowExtraBigBanner) {
      a.hideExtraBigBannerAdRightWithID(ID);
    } else {
      a.requestExtraBigBannerAdRightWithID(ID);
      a.showExtraBigBannerAdRightWithID(ID);
    }
    // Runs for either flag value, matching the unconditional registration in `onEnable`.
    a.unregisterFromShowAll(this);
  });
}
void extraBigBannerWithIDLeftEnableDisable::ShowAd() {
  withAds([&](AdsPlugin& a) { a.showExtraBigBannerAdRightWithID(ID); });
}
void extraBigBannerWithIDLeftEnableDisable::HideAd() {
  withAds([&](AdsPlugin& a) { a.hideExtraBigBannerAdRightWithID(ID); });
}

void extraBigBannerWithIDRightEnableDisable::onEnable() {
  withAds([&](AdsPlugin& a) {
    if (ShowExtraBigBanner) {
      a.requestExtraBigBannerAdLeftWithID(ID);
      a.showExtraBigBannerAdLeftWithID(ID);
    } else {
      a.hideExtraBigBannerAdLeftWithID(ID);
    }
    a.registerForShowAll(this);
  });
}
// Reverses the choice made in `onEnable`, so `ShowExtraBigBanner` should keep its value while the
// component is enabled.
void extraBigBannerWithIDRightEnableDisable::onDisable() {
  withAds([&](AdsPlugin& a) {
    if (ShowExtraBigBanner) {
      a.hideExtraBigBannerAdLeftWithID(ID);
    } else {
      a.requestExtraBigBannerAdLeftWithID(ID);
      a.showExtraBigBannerAdLeftWithID(ID);
    }
    a.unregisterFromShowAll(this);
  });
}
void extraBigBannerWithIDRightEnableDisable::ShowAd() {
  withAds([&](AdsPlugin& a) { a.showExtraBigBannerAdLeftWithID(ID); });
}
void extraBigBannerWithIDRightEnableDisable::HideAd() {
  withAds([&](AdsPlugin& a) { a.hideExtraBigBannerAdLeftWithID(ID); });
}

// Acts on enable only; disabling this component doesn't bring the banner back.
void hide::onEnable() {
  withAds([](AdsPlugin& a) { a.hideExtraBigBannerAdRight(); });
}

// Each enable makes a new request and show, so switching the object off and on repeats both. The
// placement comes from `MediationSettings`, not from a field.
void InterstitailEnableAndDisableScript::onEnable() {
  withAds([](AdsPlugin& a) {
    a.requestInterstitialAd(MediationSettings::interOnModeSelection);
    a.showInterstitialAd(MediationSettings::interOnModeSelection);
  });
}

// Acts on disable only: enabling it makes no advertising call.
void AdsActivatorDeActovatorScript::onDisable() {
  withAds([](AdsPlugin& a) { a.showAllAds(); });
}

SL_REGISTER_COMPONENT(BannerEnableAndDisableScript) { reg.field("ShowBanner", &BannerEnableAndDisableScript::ShowBanner); }

// The names given here are strings separate from the C++ members, so renaming a member leaves the
// registered name as it was.
SL_REGISTER_COMPONENT(BannerGamePlayEnable) {
  reg.field("ID", &BannerGamePlayEnable::ID)
      .field("EnableCheck", &BannerGamePlayEnable::EnableCheck)
      .field("DisableCheck", &BannerGamePlayEnable::DisableCheck)
      .op("ShowAd", &BannerGamePlayEnable::ShowAd)
      .op("HideAd", &BannerGamePlayEnable::HideAd);
}

SL_REGISTER_COMPONENT(ExtraBigBannerLeftEnableAndDisableScript) {
  reg.op("ShowAd", &ExtraBigBannerLeftEnableAndDisableScript::ShowAd)
      .op("HideAd", &ExtraBigBannerLeftEnableAndDisableScript::HideAd);
}

// `ShowAd` is the only operation registered for this type.
SL_REGISTER_COMPONENT(ExtraBigBannerRightEnableAndDisableScript) {
  reg.op("ShowAd", &ExtraBigBannerRightEnableAndDisableScript::ShowAd);
}

SL_REGISTER_COMPONENT(extraBigBannerWithIDLeftEnableDisable) {
  reg.field("ShowExtraBigBanner", &extraBigBannerWithIDLeftEnableDisable::ShowExtraBigBanner)
      .field("ID", &extraBigBannerWithIDLeftEnableDisable::ID)
      .op("ShowAd", &extraBigBannerWithIDLeftEnableDisable::ShowAd)
      .op("HideAd", &extraBigBannerWithIDLeftEnableDisable::HideAd);
}

SL_REGISTER_COMPONENT(extraBigBannerWithIDRightEnableDisable) {
  reg.field("ShowExtraBigBanner", &extraBigBannerWithIDRightEnableDisable::ShowExtraBigBanner)
      .field("ID", &extraBigBannerWithIDRightEnableDisable::ID)
      .op("ShowAd", &extraBigBannerWithIDRightEnableDisable::ShowAd)
      .op("HideAd", &extraBigBannerWithIDRightEnableDisable::HideAd);
}

// Empty bodies register the type alone: these three have no fields or operations and work purely
// through their enable or disable handlers.
SL_REGISTER_COMPONENT(hide) {}
SL_REGISTER_COMPONENT(InterstitailEnableAndDisableScript) {}
SL_REGISTER_COMPONENT(AdsActivatorDeActovatorScript) {}

}  // namespace sl::game
