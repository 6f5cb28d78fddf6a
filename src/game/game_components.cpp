/*
 * Gathers the game's component types into the engine's registry in a single function, one macro
 * line per type, grouped by the part of the game they serve. A line here goes with the
 * registration block in the component's own source file, where its fields and operations are bound
 * to names, as my_levels_card.cpp does for MyLevelsCard. Adding, renaming or removing a component
 * therefore means changing both places together.
 */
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
  SL_ADD_COMPONENT(registry, CameraLookAhead);
  SL_ADD_COMPONENT(registry, Callouts);
  SL_ADD_COMPONENT(registry, RideEffects);
  SL_ADD_COMPONENT(registry, GroundDust);
  // Worlds
  SL_ADD_COMPONENT(registry, Terrain);
  // Stunt levels: the manager and the course root
  SL_ADD_COMPONENT(registry, GameplayManger);
  SL_ADD_COMPONENT(registry, StuntCourse);
  // Timed runs: a level's medal times, the HUD clock, the complete dialog's result
  SL_ADD_COMPONENT(registry, LevelMedals);
  SL_ADD_COMPONENT(registry, RideClockLabel);
  SL_ADD_COMPONENT(registry, TrialResultCard);
  SL_ADD_COMPONENT(registry, LevelStripBest);
  SL_ADD_COMPONENT(registry, RecordsCard);
  // The card starts a ride through Menus_Script_Handler::msh; without that component in the scene
  // its PLAY button still stores the level and closes the card, but no ride begins.
  SL_ADD_COMPONENT(registry, MyLevelsCard);
  SL_ADD_COMPONENT(registry, RecordsLink);
  SL_ADD_COMPONENT(registry, GhostSplits);
  SL_ADD_COMPONENT(registry, GhostGapSwitch);
  // The argument is the C++ type's own name, so the mixed case and odd spellings from here on must
  // match the classes letter for letter.
  SL_ADD_COMPONENT(registry, animation_controller);
  SL_ADD_COMPONENT(registry, celling_triger);
  SL_ADD_COMPONENT(registry, celling2);
  SL_ADD_COMPONENT(registry, towersimple);
  SL_ADD_COMPONENT(registry, towerstunts);
  SL_ADD_COMPONENT(registry, ladder);
  // A type apart from ladder above, despite the near-identical name; both lines are needed.
  SL_ADD_COMPONENT(registry, lader2);
  SL_ADD_COMPONENT(registry, pillar);
  SL_ADD_COMPONENT(registry, boatanmation);
  SL_ADD_COMPONENT(registry, swing_wood);
  SL_ADD_COMPONENT(registry, beach);
  SL_ADD_COMPONENT(registry, jali);
  SL_ADD_COMPONENT(registry, opengate);
  SL_ADD_COMPONENT(registry, barell_floating);
  SL_ADD_COMPONENT(registry, jali_collion);
  SL_ADD_COMPONENT(registry, object_active);
  SL_ADD_COMPONENT(registry, object_trans);
  SL_ADD_COMPONENT(registry, Transparent_object);
  SL_ADD_COMPONENT(registry, finish_line);
  SL_ADD_COMPONENT(registry, RiderCue);
  SL_ADD_COMPONENT(registry, Finish_triger);
  SL_ADD_COMPONENT(registry, TurnCameras);
  SL_ADD_COMPONENT(registry, Fade);
  SL_ADD_COMPONENT(registry, Rotate);
  SL_ADD_COMPONENT(registry, rotatingyaxis);
  SL_ADD_COMPONENT(registry, WaterFall_Texture);
  SL_ADD_COMPONENT(registry, SideStoneMatChange);
  // Races: the manager, the race rules, the level timers and the opponent
  SL_ADD_COMPONENT(registry, Gameplay_Script_Handler);
  SL_ADD_COMPONENT(registry, Gameplay_Mode_Select);
  SL_ADD_COMPONENT(registry, LevelViewModel_Handler);
  SL_ADD_COMPONENT(registry, OpponentSelect);
  SL_ADD_COMPONENT(registry, PlayerHit);
  SL_ADD_COMPONENT(registry, PlayerHitRelay);
  SL_ADD_COMPONENT(registry, EnemyHit);
  SL_ADD_COMPONENT(registry, DistanceCovered);
  SL_ADD_COMPONENT(registry, DistanceCalculate);
  SL_ADD_COMPONENT(registry, FinishLineScript);
  SL_ADD_COMPONENT(registry, LevelfailTriger);
  SL_ADD_COMPONENT(registry, TimeScript);
  SL_ADD_COMPONENT(registry, RewardTimer);
  SL_ADD_COMPONENT(registry, RacePath);
  SL_ADD_COMPONENT(registry, OpponentRider);
  SL_ADD_COMPONENT(registry, RaceMover);
  // Front end and sound
  SL_ADD_COMPONENT(registry, SceneLink);
  // Sits on one object with VehicleSelection, which is listed under the garage; the garage finds
  // this menu by its GarageHost base, so the two types work as a pair.
  SL_ADD_COMPONENT(registry, Menus_Script_Handler);
  SL_ADD_COMPONENT(registry, MenuFocus);
  SL_ADD_COMPONENT(registry, UserConsentManager);
  // Shares a header with UserConsentManager but is a component of its own, so it needs its own
  // line: the list goes by type, not by file.
  SL_ADD_COMPONENT(registry, SplashVideo);
  SL_ADD_COMPONENT(registry, HrefManager);
  SL_ADD_COMPONENT(registry, CrossPromoLinks);
  SL_ADD_COMPONENT(registry, ControlsRebind);
  SL_ADD_COMPONENT(registry, SoundManager_Script);
  SL_ADD_COMPONENT(registry, TheatreList);
  SL_ADD_COMPONENT(registry, MenuStage);
  // Garage
  SL_ADD_COMPONENT(registry, VehicleSelection);
  SL_ADD_COMPONENT(registry, StatesHandler);
  SL_ADD_COMPONENT(registry, ObjectRotator);
  // Goes on the root of the garage template and passes button presses to VehicleSelection, because
  // the template's events can't name an object outside it.
  SL_ADD_COMPONENT(registry, GarageButtons);
  // The other GarageHost: it takes the place of Menus_Script_Handler in the garage's own preview
  // scene.
  SL_ADD_COMPONENT(registry, GaragePreviewMenu);
  // Services: remote configuration, analytics, advertising
  SL_ADD_COMPONENT(registry, RemoteConfig_FB_Script);
  SL_ADD_COMPONENT(registry, FireBaseAnalyticsScript);
  SL_ADD_COMPONENT(registry, AdsPlugin);
  SL_ADD_COMPONENT(registry, BannerEnableAndDisableScript);
  SL_ADD_COMPONENT(registry, BannerGamePlayEnable);
  SL_ADD_COMPONENT(registry, ExtraBigBannerLeftEnableAndDisableScript);
  SL_ADD_COMPONENT(registry, ExtraBigBannerRightEnableAndDisableScript);
  // Differs from the ExtraBigBanner types above by its small first letter as well as by WithID, so
  // take care when copying a line.
  SL_ADD_COMPONENT(registry, extraBigBannerWithIDLeftEnableDisable);
  SL_ADD_COMPONENT(registry, extraBigBannerWithIDRightEnableDisable);
  // Menus_Script_Handler has a method of the same name; inside that class a bare hide means the
  // method, not this type.
  SL_ADD_COMPONENT(registry, hide);
  SL_ADD_COMPONENT(registry, InterstitailEnableAndDisableScript);
  SL_ADD_COMPONENT(registry, AdsActivatorDeActovatorScript);
  // The level editor
  SL_ADD_COMPONENT(registry, EditorScreen);
  // Diagnostics scenes
  SL_ADD_COMPONENT(registry, ShowcaseBoard);
  SL_ADD_COMPONENT(registry, LifecycleDemo);
}

}  // namespace sl::game
