#pragma once
// A test level built like the real ones: a level root carrying the animation_controller, flat
// static ground, obstacle templates from assets/ placed as its children, real Bullet, headless.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "engine/tween/tween.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_fixture.h"
#include "game/state/game_constant.h"
#include "game/stunt/obstacles/animation_controller.h"

namespace sl::game::testing {

inline std::string obstacleTemplate(const std::string& file) { return "templates/obstacles/" + file; }

class ObstacleCourse {
 public:
  // The ground runs from x -60 to 140 with the gaps given (x from, x to).
  explicit ObstacleCourse(std::vector<std::pair<float, float>> gaps = {}) {
    resetRidingStatics();
    animation_controller::inst.reset();
    GameConstant::resetForNewProcess();
    loadProject(engine);
    level = engine.createObject("Level_T");
    float from = -60;
    gaps.push_back({140, 140});
    for (auto [a, b] : gaps) {
      Object* ground = engine.createObject("Ground", level);
      ground->tag = "Ground";
      ground->transform().setLocalPosition({(from + a) / 2, -1, 0});
      ground->addComponent<BoxCollider>()->size = {a - from, 2, 8};
      from = b;
    }
    registry = level->addComponent<animation_controller>();
  }
  ~ObstacleCourse() {
    resetRidingStatics();
    animation_controller::inst.reset();
  }

  // Places a template under the level root with the instance name given.
  Object* place(const std::string& file, const std::string& name, Vec3 at = {}) {
    Object* o = engine.instantiate(obstacleTemplate(file), at, Quat{}, level);
    o->name = name;
    return o;
  }
  Object* find(const std::string& pathBelowLevel) { return engine.find("Level_T/" + pathBelowLevel); }

  // Sets one of the registry's parts by its scene field name, as a level file does.
  void wire(const std::string& field, Object* part) {
    const TypeInfo* t = ComponentRegistry::global().find("animation_controller");
    ASSERT_NE(t, nullptr);
    const FieldInfo* f = t->field(field);
    ASSERT_NE(f, nullptr) << field;
    ASSERT_EQ(f->kind, FieldKind::ObjectRef) << field;
    *static_cast<Ref<Object>*>(f->access(registry)) = part ? part->ref() : Ref<Object>();
  }

  // A small dynamic ball, free of gravity unless asked, standing in for a collider of the bike.
  Object* probe(Vec3 at, const std::string& tag = "Player", const std::string& layer = "Motorcycle",
                bool gravity = false, float radius = 0.3f) {
    Object* o = engine.createObject("Probe" + std::to_string(++probes_));
    o->tag = tag;
    o->setLayer(engine.layerNumber(layer) < 0 ? 0 : engine.layerNumber(layer));
    o->transform().setLocalPosition(at);
    auto* rb = o->addComponent<RigidBody>();
    rb->useGravity = gravity;
    o->addComponent<SphereCollider>()->radius = radius;
    return o;
  }

  void seconds(double s) { engine.runFor(s); }
  void frames(int n) { engine.runFrames(n); }
  double now() const { return engine.time().time; }

  // Puts the real bike template on the ground at x, facing +x.
  Motorcycle_Controller& spawnBike(float x, int index = 0) {
    engine.instantiate("templates/bike_" + std::to_string(index) + ".json", {x, 0.02f, 0}, Quat{});
    engine.runFrames(1);
    Motorcycle_Controller* b = Motorcycle_Controller::inst.get();
    if (!b) throw std::runtime_error("no bike");
    return *b;
  }
  void key(Key k, bool down) { engine.input().raw().keys[static_cast<std::size_t>(k)] = down; }
  template <class Pred>
  bool until(Pred pred, double maxSeconds) {
    const double end = engine.time().time + maxSeconds;
    while (engine.time().time < end) {
      engine.runFrame(0.02);
      if (pred()) return true;
    }
    return false;
  }

  Engine engine;
  Object* level = nullptr;
  animation_controller* registry = nullptr;

 private:
  int probes_ = 0;
};

}  // namespace sl::game::testing
