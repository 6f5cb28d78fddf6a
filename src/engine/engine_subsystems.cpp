#include "engine/engine_subsystems.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/debugui/debug_ui.h"
#include "engine/device/device.h"
#include "engine/fx/particle_system.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"
#include "engine/replay/replay_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"

namespace sl {

// The order of this list is the order of every frame hook. Physics first (its events reach
// components before anything animates), then the replay (its checksums see the state each
// step left), then tweens, so the UI lays out the values the tweens
// just set; audio follows the frame's positions; the renderer draws; the
// diagnostics overlay goes over the finished frame.
void installEngineSubsystems(Engine& engine) {
  engine.install<PhysicsWorld>("physics");
  engine.install<ReplaySystem>("replay");
  engine.install<TweenSystem>("tweens");
  engine.install<UiSystem>("ui");
  engine.install<AudioSystem>("audio");
  engine.install<ParticleWorld>("particles");
  engine.install<DeviceServices>("device");
  engine.install<Renderer>("renderer");
  engine.install<DebugUi>("diagnostics");
}

}  // namespace sl
