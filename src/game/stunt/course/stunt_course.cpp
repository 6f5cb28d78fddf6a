/*
 * Rejects a level root whose area is outside 0 to 2 and publishes a valid one in
 * GameConstant::area on enabling.
 */
#include "game/stunt/course/stunt_course.h"

#include <string>

#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "game/state/game_constant.h"

namespace sl::game {

SL_REGISTER_COMPONENT(StuntCourse) { reg.field("area", &StuntCourse::area); }

void StuntCourse::onFieldsApplied() {
  if (area < 0 || area > 2)
    throw ContentError("object \"" + object().path() + "\", field \"StuntCourse.area\": expected 0 (forest), " +
                       "1 (desert) or 2 (snow), found " + std::to_string(area));
}

// The root enabled last wins; disabling a root leaves its value in place.
void StuntCourse::onEnable() { GameConstant::area = area; }

}  // namespace sl::game
