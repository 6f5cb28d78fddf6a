/*
 * Exposes the level's moving parts to scene content under the quoted field names. The hooks in the
 * header keep inst on the level that started last, and disabling an older level leaves a newer
 * one's registration alone.
 */
#include "game/stunt/obstacles/animation_controller.h"

#include "engine/scene/registry.h"

namespace sl::game {

SL_REGISTER_COMPONENT(animation_controller) {
  reg.field("celling1", &animation_controller::celling1)
      .field("celling2", &animation_controller::celling2)
      .field("tower_stunts", &animation_controller::tower_stunts)
      .field("tower", &animation_controller::tower)
      .field("beachup", &animation_controller::beachup)
      .field("beach_move", &animation_controller::beach_move)
      .field("boat1", &animation_controller::boat1)
      .field("swing_boat", &animation_controller::swing_boat)
      .field("lader", &animation_controller::lader)
      .field("lader2", &animation_controller::lader2)
      .field("pillar", &animation_controller::pillar);
}

}  // namespace sl::game
