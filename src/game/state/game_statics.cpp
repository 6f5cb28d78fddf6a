#include "game/state/game_statics.h"

#include "game/audio/sound_manager_script.h"
#include "game/frontend/control_bindings.h"
#include "game/frontend/menus_script_handler.h"
#include "game/frontend/my_levels_card.h"
#include "game/garage/vehicle_selection.h"
#include "game/race/race_manager.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_events.h"
#include "game/services/ads_plugin.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"
#include "game/stunt/obstacles/animation_controller.h"
#include "game/trials/records_card.h"
#include "game/trials/trials_flow.h"
#include "game/trials/trials_widgets.h"

namespace sl::game {

void resetGameStatics() {
  GameConstant::resetForNewProcess();
  // The bike's flags and score, the checkpoints, the rider triggers and the callouts.
  Motorcycle_Controller::resetForNewProcess();
  // Listeners of the ride's crash and finish left by the last game's levels.
  RideEvents::reset();
  GameplayManger::inst.reset();
  GameplayManger::touchSeen = false;
  Gameplay_Script_Handler::gsh.reset();
  animation_controller::inst.reset();
  Menus_Script_Handler::msh.reset();
  VehicleSelection::resetForNewProcess();
  SoundManager_Script::_instance.reset();
  ControlBindings::capturing = false;
  ControlBindings::captureEndFrame = -1;
  // The advertising plugin and the ad units and consent it configured.
  AdsPlugin::resetForNewProcess();
  // The timed runs: the last result, the level's medal times, a records card waiting to open.
  trials::clearLastFinish();
  LevelMedals::current.reset();
  RecordsCard::openOnStart = 0;
  MyLevelsCard::openOnStart = false;
}

}  // namespace sl::game
