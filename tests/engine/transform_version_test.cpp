// Transform versions: every write of a local value or of the parent gives a later number,
// reads give none, and a chain's version is the latest up to its root. Caches of world poses
// (physics) trust these numbers instead of comparing the values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace sl {
namespace {

struct Write {
  const char* name;
  void (*apply)(Object* o, Object* elsewhere);
};

const Write kWrites[] = {
    {"setLocalPosition",
     [](Object* o, Object*) {
       o->transform().setLocalPosition({1, 2, 3});
     }},
    {"setLocalRotation",
     [](Object* o, Object*) {
       o->transform().setLocalRotation(Quat::euler({0, 0, 30}));
     }},
    {"setLocalScale",
     [](Object* o, Object*) {
       o->transform().setLocalScale({2, 2, 2});
     }},
    {"setPosition",
     [](Object* o, Object*) {
       o->transform().setPosition({4, 0, 0});
     }},
    {"setRotation",
     [](Object* o, Object*) {
       o->transform().setRotation(Quat::euler({10, 0, 0}));
     }},
    {"setEulerAngles",
     [](Object* o, Object*) {
       o->transform().setEulerAngles({0, 45, 0});
     }},
    {"setLocalEulerAngles",
     [](Object* o, Object*) {
       o->transform().setLocalEulerAngles({0, 0, 90});
     }},
    {"the same value again",
     [](Object* o, Object*) { o->transform().setLocalPosition(o->transform().localPosition()); }},
    {"setParent", [](Object* o, Object* elsewhere) { o->transform().setParent(elsewhere); }},
    {"setParent to the root", [](Object* o, Object*) { o->transform().setParent(nullptr); }},
};

TEST(TransformVersion, EveryWriteAnywhereUpTheChainGivesALaterNumber) {
  Engine e;
  for (const Write& w : kWrites)
    for (const bool onParent : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (onParent ? " on the parent" : " on the object"));
      Object* root = e.createObject("Root");
      Object* mid = e.createObject("Mid", root);
      Object* leaf = e.createObject("Leaf", mid);
      Object* elsewhere = e.createObject("Elsewhere");
      Object* target = onParent ? mid : leaf;
      const std::uint64_t stamp = Transform::latestVersion();
      const std::uint64_t own = target->transform().version();
      ASSERT_LE(leaf->transform().chainVersion(), stamp);
      w.apply(target, elsewhere);
      EXPECT_GT(target->transform().version(), own);
      EXPECT_GT(Transform::latestVersion(), stamp);
      EXPECT_GT(leaf->transform().chainVersion(), stamp);
      root->destroy();
      elsewhere->destroy();
      e.flushDestroyed();
    }
}

TEST(TransformVersion, ReadsAndOtherObjectsLeaveAChainAlone) {
  Engine e;
  Object* root = e.createObject("Root");
  Object* leaf = e.createObject("Leaf", root);
  Object* sibling = e.createObject("Sibling", root);
  leaf->transform().setLocalPosition({1, 0, 0});
  const std::uint64_t stamp = Transform::latestVersion();
  const std::uint64_t v = leaf->transform().version();
  (void)leaf->transform().position();
  (void)leaf->transform().rotation();
  (void)leaf->transform().lossyScale();
  (void)leaf->transform().eulerAngles();
  (void)leaf->transform().transformPoint({1, 1, 1});
  EXPECT_EQ(Transform::latestVersion(), stamp) << "reads write nothing";
  sibling->transform().setLocalPosition({5, 0, 0});
  EXPECT_EQ(leaf->transform().version(), v);
  EXPECT_LE(leaf->transform().chainVersion(), stamp) << "a sibling's move is not in this chain";
  EXPECT_GT(sibling->transform().chainVersion(), stamp);
}

TEST(TransformVersion, AnObjectMadeLaterNeverShowsAnEarlierNumber) {
  // A cache keyed by an object's address must not mistake a new object at a freed address
  // for the old one: the new one's number is above anything handed out before it.
  Engine e;
  Object* old = e.createObject("Old");
  old->transform().setLocalPosition({3, 0, 0});
  const std::uint64_t stamp = Transform::latestVersion();
  old->destroy();
  e.flushDestroyed();
  for (int i = 0; i < 8; ++i) {
    Object* fresh = e.createObject("Fresh");
    EXPECT_GT(fresh->transform().version(), stamp);
    EXPECT_GT(fresh->transform().chainVersion(), stamp);
  }
}

// The engine's list of moved objects, which the physics sync reads instead of every record:
// each write lists the written object once, a destroyed one drops out, taking restarts it.
TEST(MovedObjects, EveryWriteListsItsObjectOnceUntilTheListIsTaken) {
  Engine e;
  std::vector<Object*> moved;
  Object* before = e.createObject("Before");
  before->transform().setLocalPosition({1, 0, 0});
  e.trackMoves();
  e.takeMoved(moved);
  EXPECT_TRUE(moved.empty()) << "nothing is listed before tracking starts";
  for (const Write& w : kWrites) {
    SCOPED_TRACE(w.name);
    Object* root = e.createObject("Root");
    Object* leaf = e.createObject("Leaf", root);
    Object* elsewhere = e.createObject("Elsewhere");
    e.takeMoved(moved);
    w.apply(leaf, elsewhere);
    w.apply(leaf, elsewhere);  // twice: still one entry
    e.takeMoved(moved);
    EXPECT_EQ(moved, std::vector<Object*>{leaf});
    e.takeMoved(moved);
    EXPECT_TRUE(moved.empty()) << "taken: the list starts again";
    root->destroy();
    elsewhere->destroy();
    e.flushDestroyed();
  }
}

TEST(MovedObjects, ADestroyedObjectLeavesTheListAndManyDestroyedOnesDoNotPileUp) {
  Engine e;
  e.trackMoves();
  Object* keep = e.createObject("Keep");
  keep->transform().setLocalPosition({1, 0, 0});
  std::vector<Object*> doomed;
  // More than the list keeps holes for before it squeezes them out, in rounds.
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 1000; ++i) {
      Object* o = e.createObject("Gone");
      o->transform().setLocalPosition({float(i), 0, 0});
      doomed.push_back(o);
    }
    for (Object* o : doomed) o->destroy();
    e.flushDestroyed();
    doomed.clear();
  }
  Object* last = e.createObject("Last");
  last->transform().setLocalRotation(Quat::euler({0, 0, 10}));
  keep->transform().setLocalScale({2, 2, 2});  // already listed: not again
  std::vector<Object*> moved;
  e.takeMoved(moved);
  EXPECT_EQ(moved, (std::vector<Object*>{keep, last}));
}

}  // namespace
}  // namespace sl
