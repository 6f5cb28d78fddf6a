#pragma once
// Ad unit identifiers, banner sizes and positions, and the player's advertising consent.
// The identifiers are settings of the build (assets/config/services.json), set once when
// the advertising service first starts.
#include <string>

#include "game/services/ad_service.h"

namespace sl::game {

struct ServicesConfig;

struct MediationSettings {
  static inline std::string applicationId;
  static inline std::string bannerAdUnitId;
  static inline std::string interOnModeSelection;
  static inline std::string interOnSelectionAdUnitId;
  static inline std::string rewardedAdUnitId;
  static inline std::string ExtraBigbannerLeftAdUnitId;
  static inline std::string ExtraBigbannerRightAdUnitId;

  static inline const AdSize bannerSize{300, 40};
  static inline const AdPosition bannerPosition = AdPosition::TopRight;
  static inline const AdSize ExtraBigBannerSize{300, 40};
  static inline const AdSize ExtraBigBannerSizeSmall{250, 250};
  static inline const AdPosition ExtraBannerPositionLeft = AdPosition::BottomLeft;
  static inline const AdPosition ExtraBannerPositionright = AdPosition::BottomRight;
  static inline const AdSize BannerGamePlay{250, 50};

  static inline bool userConsent = false;

  // Takes the identifiers from the build settings the first time only.
  static void configure(const ServicesConfig& config);
  static bool configured() { return configured_; }
  // Back to the state of a fresh process (tests run many games in one process).
  static void resetForNewProcess();

 private:
  static inline bool configured_ = false;
};

}  // namespace sl::game
