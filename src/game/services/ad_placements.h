#pragma once
// Placement components: screens and dialogs carry them to request, show and hide banners
// (and one interstitial) as they are enabled and disabled.
#include <string>

#include "engine/core/component.h"
#include "game/services/ads_plugin.h"

namespace sl::game {

class BannerEnableAndDisableScript : public Component {
 public:
  bool ShowBanner = false;
  void onEnable() override;
  void onDisable() override;
};

class BannerGamePlayEnable : public Component, public ShowAllPlacement {
 public:
  std::string ID;
  bool EnableCheck = false;
  bool DisableCheck = false;
  void onEnable() override;
  void onDisable() override;
  void ShowAd() override;
  void HideAd();
};

class ExtraBigBannerLeftEnableAndDisableScript : public Component {
 public:
  void onEnable() override;
  void onDisable() override;
  void ShowAd();
  void HideAd();
};

class ExtraBigBannerRightEnableAndDisableScript : public Component {
 public:
  void onEnable() override;
  void onDisable() override;
  void ShowAd();
};

// Named for the left, placed bottom right (and the right one bottom left): the names were
// given before the banners swapped sides, and scenes rely on where they appear.
class extraBigBannerWithIDLeftEnableDisable : public Component, public ShowAllPlacement {
 public:
  bool ShowExtraBigBanner = false;
  std::string ID;
  void onEnable() override;
  void onDisable() override;
  void ShowAd() override;
  void HideAd();
};

class extraBigBannerWithIDRightEnableDisable : public Component, public ShowAllPlacement {
 public:
  bool ShowExtraBigBanner = false;
  std::string ID;
  void onEnable() override;
  void onDisable() override;
  void ShowAd() override;
  void HideAd();
};

class hide : public Component {
 public:
  void onEnable() override;
};

class InterstitailEnableAndDisableScript : public Component {
 public:
  void onEnable() override;
};

class AdsActivatorDeActovatorScript : public Component {
 public:
  void onDisable() override;
};

}  // namespace sl::game
