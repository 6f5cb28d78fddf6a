// Engine::findComponent answers from an index by type; it must answer exactly what a walk over
// every object in creation order would: the first component of the type (or one derived from
// it) on an object active in the hierarchy, through activation, new components on old objects,
// destruction and reparenting.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/engine.h"

namespace sl {
namespace {

struct Base : Component {};
struct Derived : Base {};
struct Other : Component {};

// The walk the index replaces, over the objects the test made, in the order it made them.
template <class T>
T* walk(const std::vector<Ref<Object>>& made) {
  for (const auto& r : made)
    if (Object* o = r.get(); o && !o->destroyed() && o->activeInHierarchy())
      if (T* t = o->getComponent<T>()) return t;
  return nullptr;
}

TEST(FindComponent, FollowsObjectOrderActivationAndDestruction) {
  Engine e;
  Object* first = e.createObject("first");
  Object* second = e.createObject("second");
  auto* late = second->addComponent<Derived>();
  EXPECT_EQ(e.findComponent<Base>(), late) << "a derived component answers for its base";
  EXPECT_EQ(e.findComponent<Derived>(), late);
  EXPECT_EQ(e.findComponent<Other>(), nullptr);

  // Added after the question was first asked, on an object made earlier: it comes first.
  auto* early = first->addComponent<Base>();
  EXPECT_EQ(e.findComponent<Base>(), early) << "object order, not the order components were added";
  EXPECT_EQ(e.findComponent<Derived>(), late) << "a base is no derived";

  first->setActive(false);
  EXPECT_EQ(e.findComponent<Base>(), late) << "an inactive object is skipped";
  first->setActive(true);
  EXPECT_EQ(e.findComponent<Base>(), early);

  early->setEnabled(false);
  EXPECT_EQ(e.findComponent<Base>(), early) << "a disabled component on an active object still counts";

  Object* parent = e.createObject("parent");
  second->transform().setParent(parent);
  parent->setActive(false);
  EXPECT_EQ(e.findComponent<Derived>(), nullptr) << "an inactive parent hides it";
  parent->setActive(true);

  early->destroy();
  EXPECT_EQ(e.findComponent<Base>(), late) << "destroyed, even before the end of the frame";
  e.flushDestroyed();
  EXPECT_EQ(e.findComponent<Base>(), late);
  parent->destroy();
  e.flushDestroyed();
  EXPECT_EQ(e.findComponent<Base>(), nullptr);
  auto* again = e.createObject("again")->addComponent<Derived>();
  EXPECT_EQ(e.findComponent<Base>(), again) << "the index keeps taking new components after a flush";
}

TEST(FindComponent, AgreesWithAWalkOverEveryObjectThroughRandomChanges) {
  for (unsigned seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    Engine e;
    std::mt19937 rng(seed);
    std::vector<Ref<Object>> made;
    auto pick = [&]() -> Object* {
      if (made.empty()) return nullptr;
      return made[std::uniform_int_distribution<std::size_t>(0, made.size() - 1)(rng)].get();
    };
    // Base is asked for from the start; Other only halfway, so its index is built late.
    for (int step = 0; step < 600; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 9)(rng);
      Object* o = pick();
      if (op <= 2 || !o) {
        Object* parent = op == 0 ? pick() : nullptr;
        made.push_back(
            e.createObject("o" + std::to_string(step), parent && !parent->destroyed() ? parent : nullptr)->ref());
      } else if (o->destroyed()) {
        e.flushDestroyed();
      } else if (op == 3) {
        o->addComponent<Base>();
      } else if (op == 4) {
        o->addComponent<Derived>();
      } else if (op == 5) {
        o->addComponent<Other>();
      } else if (op == 6) {
        o->setActive(!o->activeSelf());
      } else if (op == 7) {
        if (auto cs = o->getComponents<Component>(); !cs.empty()) cs.front()->destroy();
      } else if (op == 8) {
        if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) o->destroy();
      } else {
        Object* p = pick();
        o->transform().setParent(p && !p->destroyed() ? p : nullptr);
      }
      if (step % 50 == 49) e.flushDestroyed();
      std::erase_if(made, [](const Ref<Object>& r) { return !r; });
      ASSERT_EQ(e.findComponent<Base>(), walk<Base>(made)) << "step " << step;
      ASSERT_EQ(e.findComponent<Derived>(), walk<Derived>(made)) << "step " << step;
      if (step >= 300) {
        ASSERT_EQ(e.findComponent<Other>(), walk<Other>(made)) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace sl
