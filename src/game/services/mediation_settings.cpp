/*
 * Copies the advertising identifiers from the build settings into static members shared by the
 * whole process, and empties them again on reset.
 */
#include "game/services/mediation_settings.h"

#include "game/services/services_config.h"

namespace sl::game {

void MediationSettings::configure(const ServicesConfig& c) {
  // Later calls change nothing, even with another config, until resetForNewProcess clears this
  // flag and lets the next call copy again.
  if (configured_) return;
  configured_ = true;
  applicationId = c.applicationId;
  bannerAdUnitId = c.bannerAdUnitId;
  interOnModeSelection = c.interOnModeSelection;
  interOnSelectionAdUnitId = c.interOnSelectionAdUnitId;
  rewardedAdUnitId = c.rewardedAdUnitId;
  ExtraBigbannerLeftAdUnitId = c.ExtraBigbannerLeftAdUnitId;
  ExtraBigbannerRightAdUnitId = c.ExtraBigbannerRightAdUnitId;
}

void MediationSettings::resetForNewProcess() {
  configured_ = false;
  userConsent = false;
  for (std::string* s : {&applicationId, &bannerAdUnitId, &interOnModeSelection, &interOnSelectionAdUnitId,
                         &rewardedAdUnitId, &ExtraBigbannerLeftAdUnitId, &ExtraBigbannerRightAdUnitId})
    s->clear();
}

}  // namespace sl::game
