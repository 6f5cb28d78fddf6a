/*
 * Puts the camera at its target's x and y, each frame and whenever other code calls follow;
 * without a target the camera stays where it is.
 */
#include "game/riding/camera_follow_2d.h"

#include "engine/core/object.h"
#include "engine/scene/registry.h"

namespace sl::game {

SL_REGISTER_COMPONENT(CameraFollow2D) { reg.field("target", &CameraFollow2D::target); }

void CameraFollow2D::onFirstFrame() { cam = object().ref(); }

void CameraFollow2D::onFrame() { follow(); }

void CameraFollow2D::follow() {
  Object* t = target.get();
  // follow can be called before onFirstFrame has filled cam, and this object stands in then.
  Object* c = cam ? cam.get() : &object();
  if (!t) return;
  const Vec3 p = t->transform().position();
  const Vec3 own = c->transform().position();
  c->transform().setPosition({p.x, p.y, own.z});
}

}  // namespace sl::game
