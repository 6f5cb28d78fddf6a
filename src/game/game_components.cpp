#include "game/game_components.h"

#include "engine/scene/registry.h"

namespace sl::game {

// One line per SL_REGISTER_COMPONENT in src/game; scripts/check-components.sh compares the two.
void registerGameComponents(ComponentRegistry& registry) {
  // Riding
  SL_ADD_COMPONENT(registry, Motorcycle_Controller);
  SL_ADD_COMPONENT(registry, PracticeControls);
  SL_ADD_COMPONENT(registry, BodyTrigger);
  SL_ADD_COMPONENT(registry, Checkpoint);
  SL_ADD_COMPONENT(registry, CameraFollow2D);
  // Front end and sound
  SL_ADD_COMPONENT(registry, SceneLink);
  SL_ADD_COMPONENT(registry, SoundManager_Script);
  // Services: remote configuration, analytics, advertising
  SL_ADD_COMPONENT(registry, RemoteConfig_FB_Script);
  SL_ADD_COMPONENT(registry, FireBaseAnalyticsScript);
  SL_ADD_COMPONENT(registry, AdsPlugin);
  SL_ADD_COMPONENT(registry, BannerEnableAndDisableScript);
  SL_ADD_COMPONENT(registry, BannerGamePlayEnable);
  SL_ADD_COMPONENT(registry, ExtraBigBannerLeftEnableAndDisableScript);
  SL_ADD_COMPONENT(registry, ExtraBigBannerRightEnableAndDisableScript);
  SL_ADD_COMPONENT(registry, extraBigBannerWithIDLeftEnableDisable);
  SL_ADD_COMPONENT(registry, extraBigBannerWithIDRightEnableDisable);
  SL_ADD_COMPONENT(registry, hide);
  SL_ADD_COMPONENT(registry, InterstitailEnableAndDisableScript);
  SL_ADD_COMPONENT(registry, AdsActivatorDeActovatorScript);
  // Diagnostics scenes
  SL_ADD_COMPONENT(registry, ShowcaseBoard);
  SL_ADD_COMPONENT(registry, LifecycleDemo);
}

}  // namespace sl::game
