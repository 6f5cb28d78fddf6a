/*
 * Fills a component registry with the engine's own component types, one macro call per type,
 * grouped by area. It keeps no state of its own: everything goes into the registry the caller
 * passes in. Types are given by name alone, and their headers are not included here.
 */
#include "engine/engine_components.h"

#include "engine/scene/registry.h"

namespace sl {

// One line per SL_REGISTER_COMPONENT in src/engine; scripts/check-components.sh compares the two.
void registerEngineComponents(ComponentRegistry& registry) {
  // UI
  SL_ADD_COMPONENT(registry, RectTransform);
  SL_ADD_COMPONENT(registry, Canvas);
  SL_ADD_COMPONENT(registry, UiImage);
  SL_ADD_COMPONENT(registry, Panel);
  SL_ADD_COMPONENT(registry, Text);
  SL_ADD_COMPONENT(registry, RichText);
  SL_ADD_COMPONENT(registry, Button);
  SL_ADD_COMPONENT(registry, Slider);
  SL_ADD_COMPONENT(registry, UiShapes);
  // Audio
  SL_ADD_COMPONENT(registry, AudioSource);
  SL_ADD_COMPONENT(registry, AudioListener);
  // Physics
  SL_ADD_COMPONENT(registry, RigidBody);
  SL_ADD_COMPONENT(registry, BoxCollider);
  SL_ADD_COMPONENT(registry, SphereCollider);
  SL_ADD_COMPONENT(registry, CapsuleCollider);
  SL_ADD_COMPONENT(registry, CylinderCollider);
  SL_ADD_COMPONENT(registry, MeshCollider);
  SL_ADD_COMPONENT(registry, HingeJoint);
  SL_ADD_COMPONENT(registry, ConfigurableJoint);
  // Rendering, particles, animation
  SL_ADD_COMPONENT(registry, Material);
  SL_ADD_COMPONENT(registry, MeshRenderer);
  SL_ADD_COMPONENT(registry, Camera);
  SL_ADD_COMPONENT(registry, Light);
  SL_ADD_COMPONENT(registry, RenderSettings);
  SL_ADD_COMPONENT(registry, StaticBatch);
  SL_ADD_COMPONENT(registry, SmoothFollow);
  SL_ADD_COMPONENT(registry, StaticBatch);
  // This is the component placed on objects. ParticleWorld, which steps these systems each frame,
  // is a subsystem and is installed by installEngineSubsystems instead.
  SL_ADD_COMPONENT(registry, ParticleSystem);
  SL_ADD_COMPONENT(registry, AnimationPlayer);
}

}  // namespace sl
