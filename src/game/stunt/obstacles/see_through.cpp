/*
 * Swaps the material of nearby containers to a see-through one while the player is in a trigger
 * volume, and puts the normal look back on exit. object_trans handles three containers with a
 * normal look each; Transparent_object handles two that share one look and also starts an
 * animation on exit. Both check their list sizes when fields are applied and again on each player
 * contact, before indexing.
 */
#include "game/stunt/obstacles/see_through.h"

#include <string>

#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "game/stunt/obstacles/trigger_tweens.h"

namespace sl::game {

SL_REGISTER_COMPONENT(object_trans) {
  reg.field("container", &object_trans::container)
      .field("container_trans", &object_trans::container_trans)
      .field("MContainer", &object_trans::MContainer);
}
SL_REGISTER_COMPONENT(Transparent_object) {
  reg.field("container", &Transparent_object::container)
      .field("container_trans", &Transparent_object::container_trans)
      .field("MContainer", &Transparent_object::MContainer)
      .field("airduct", &Transparent_object::airduct);
}

namespace {
bool isPlayer(const Contact& c) { return c.otherObject && c.otherObject->tag == "Player"; }

// An unset object or one without a MeshRenderer is skipped, so one gap does not stop the other
// containers from changing.
void setLook(const Ref<Object>& o, Material* m) {
  if (!o) return;
  if (auto* r = o->getComponent<MeshRenderer>()) r->setMaterial(m);
}

// Three containers with two looks, where three of each are needed, ends in "found 3 and 2".
std::string shortage(const Component& c, std::size_t containers, std::size_t need, std::size_t looks,
                     std::size_t needLooks) {
  return "object \"" + c.object().path() + "\": " + c.typeName() + " needs " + std::to_string(need) +
         " containers and " + std::to_string(needLooks) + " normal looks (MContainer), found " +
         std::to_string(containers) + " and " + std::to_string(looks);
}
}  // namespace

void object_trans::onCreate() { keepRiderTriggersOut(engine()); }
void Transparent_object::onCreate() { keepRiderTriggersOut(engine()); }

// Guards the fixed indices 0 to 2 used by the handlers. The flag is shared by entry and exit, so a
// short list is logged once per component, with the contact that met it first.
bool object_trans::complete(const char* when) {
  if (container.size() >= 3 && MContainer.size() >= 3) return true;
  if (!reported_) log::error(shortage(*this, container.size(), 3, MContainer.size(), 3) + " (" + when + ")");
  reported_ = true;
  return false;
}

void object_trans::onFieldsApplied() {
  if (container.size() < 3 || MContainer.size() < 3)
    throw ContentError(shortage(*this, container.size(), 3, MContainer.size(), 3));
}

void object_trans::onTriggerEnter(const Contact& c) {
  if (!isPlayer(c) || !complete("entry")) return;
  for (int i = 0; i < 3; ++i) setLook(container[i], container_trans.get());
}

void object_trans::onTriggerExit(const Contact& c) {
  if (!isPlayer(c) || !complete("exit")) return;
  // Looks pair with containers by index, so both lists must keep the same order.
  for (int i = 0; i < 3; ++i) setLook(container[i], MContainer[i].get());
}

// Only the container count decides. An unset MContainer shows up as 0 in the message but does not
// fail the check by itself.
bool Transparent_object::complete(const char* when) {
  if (container.size() >= 2) return true;
  if (!reported_) log::error(shortage(*this, container.size(), 2, MContainer ? 1 : 0, 1) + " (" + when + ")");
  reported_ = true;
  return false;
}

void Transparent_object::onFieldsApplied() {
  if (container.size() < 2) throw ContentError(shortage(*this, container.size(), 2, MContainer ? 1 : 0, 1));
}

void Transparent_object::onTriggerEnter(const Contact& c) {
  if (!isPlayer(c) || !complete("entry")) return;
  setLook(container[1], container_trans.get());
  setLook(container[0], container_trans.get());
}

void Transparent_object::onTriggerExit(const Contact& c) {
  if (!isPlayer(c) || !complete("exit")) return;
  setLook(container[1], MContainer.get());
  setLook(container[0], MContainer.get());
  // Enabled again on every player exit; nothing here switches the animation off on entry.
  if (airduct)
    if (auto* anim = airduct->getComponent<AnimationPlayer>()) anim->setEnabled(true);
}

}  // namespace sl::game
