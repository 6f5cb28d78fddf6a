/*
 * Publishes which world the level belongs to when its root is enabled, then watches the current
 * bike. When a different bike object replaces one seen earlier, the obstacles ahead of the new
 * bike's position are sent home.
 */
#include "game/stunt/course/stunt_course.h"

#include <string>

#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/obstacles/trigger_tweens.h"

namespace sl::game {

SL_REGISTER_COMPONENT(StuntCourse) { reg.field("area", &StuntCourse::area); }

void StuntCourse::onFieldsApplied() {
  if (area < 0 || area > 2)
    throw ContentError("object \"" + object().path() + "\", field \"StuntCourse.area\": expected 0 (forest), " +
                       "1 (desert) or 2 (snow), found " + std::to_string(area));
}

void StuntCourse::onEnable() { GameConstant::area = area; }

void StuntCourse::onFrame() {
  Motorcycle_Controller* mc = Motorcycle_Controller::inst.get();
  // Between bikes the old reference is kept.
  if (!mc) return;
  Object* bike = &mc->object();
  if (bike_.get() == bike) return;
  // Read before the flag is set, so the level's first bike does not count as a respawn.
  const bool respawn = seenBike_;
  seenBike_ = true;
  bike_ = bike->ref();
  if (respawn) sendPartsHomeAhead(object(), bike->transform().position().x);
}

}  // namespace sl::game
