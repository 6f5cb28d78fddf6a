/*
 * Keeps the last enabled ground in `inst`; disabling an older one leaves the newer in place.
 */
#include "game/riding/ground_dust.h"

#include "engine/scene/registry.h"

namespace sl::game {

SL_REGISTER_COMPONENT(GroundDust) { reg.field("spray", &GroundDust::spray).field("dust", &GroundDust::dust); }

void GroundDust::onEnable() { inst = refAs<GroundDust>(); }

void GroundDust::onDisable() {
  if (inst.get() == this) inst = {};
}

}  // namespace sl::game
