#pragma once
// Small helpers for physics tests: a fresh engine, objects with bodies and colliders, and a
// spy component that records contact events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace sl::test {

struct ContactLog : Component {
  struct Entry {
    std::string kind;   // "trigger enter", "trigger exit", "collision enter", "collision exit"
    std::string other;  // the other collider's object name
    std::string tag;
    std::int64_t step;
  };
  std::vector<Entry> entries;
  void add(const char* kind, const Contact& c) {
    entries.push_back({kind, c.otherObject ? c.otherObject->name.str() : "",
                       c.otherObject ? c.otherObject->tag.str() : "", engine().time().physicsStepCount});
  }
  void onTriggerEnter(const Contact& c) override { add("trigger enter", c); }
  void onTriggerExit(const Contact& c) override { add("trigger exit", c); }
  void onCollisionEnter(const Contact& c) override { add("collision enter", c); }
  void onCollisionExit(const Contact& c) override { add("collision exit", c); }
  int count(const std::string& kind) const {
    int n = 0;
    for (auto& e : entries) n += e.kind == kind;
    return n;
  }
};

class PhysicsTest : public ::testing::Test {
 public:
  Engine engine;
  PhysicsWorld& world = engine.system<PhysicsWorld>();

  Object* object(const std::string& name, const Vec3& pos, Object* parent = nullptr) {
    Object* o = engine.createObject(name, parent);
    o->transform().setLocalPosition(pos);
    return o;
  }
  // A static box whose top face is at y = top.
  Object* ground(float top = 0, const Vec3& size = {40, 1, 40}) {
    Object* g = object("Ground", {0, top - size.y / 2, 0});
    g->tag = "Ground";
    g->addComponent<BoxCollider>()->size = size;
    return g;
  }
  template <class C = BoxCollider>
  std::pair<Object*, RigidBody*> body(const std::string& name, const Vec3& pos, float mass = 1) {
    Object* o = object(name, pos);
    o->addComponent<C>();
    auto* rb = o->addComponent<RigidBody>();
    rb->mass = mass;
    return {o, rb};
  }
  void run(double seconds) { engine.runFor(seconds); }
};

}  // namespace sl::test
