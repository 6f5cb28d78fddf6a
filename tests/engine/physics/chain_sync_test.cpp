// Colliders without a body (static ground, triggers) keep their world pose cached between
// syncs and re-read it only when a transform up their chain changed. These cases change the
// chain in every way a game does - at any depth, several links at once, a new parent at run
// time, a scale, a deactivation - and ask the very next query where the collider is.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "physics_fixture.h"

namespace sl::test {
namespace {

struct Chain {
  Object* root;   // Root
  Object* mid;    // Root/Mid
  Object* leaf;   // Root/Mid/Leaf: the collider
  Object* other;  // a second root, somewhere else
};

void shift(Object* o, const Vec3& by) { o->transform().setLocalPosition(o->transform().localPosition() + by); }

struct ChainCase {
  const char* name;
  void (*change)(const Chain& c);
};

const ChainCase kChainCases[] = {
    {"leaf moved",
     [](const Chain& c) {
       shift(c.leaf, {5, 0, 0});
     }},
    {"parent moved",
     [](const Chain& c) {
       shift(c.mid, {5, 0, 0});
     }},
    {"grandparent moved",
     [](const Chain& c) {
       shift(c.root, {5, 0, 0});
     }},
    {"leaf and parent moved",
     [](const Chain& c) {
       shift(c.mid, {3, 0, 0});
       shift(c.leaf, {4, 0, 0});
     }},
    {"grandparent rotated",
     [](const Chain& c) {
       c.root->transform().setLocalRotation(Quat::euler({0, 180, 0}));
     }},
    {"grandparent scaled",
     [](const Chain& c) {
       c.root->transform().setLocalScale({3, 1, 1});
     }},
    {"leaf given a new parent", [](const Chain& c) { c.leaf->transform().setParent(c.other, false); }},
    {"parent given a new parent", [](const Chain& c) { c.mid->transform().setParent(c.other, false); }},
    {"grandparent put under a moved root",
     [](const Chain& c) {
       c.root->transform().setParent(c.other, false);
       shift(c.other, {2, 0, 0});
     }},
    {"grandparent moved, with many more objects under it than colliders in the world",
     [](const Chain& c) {
       for (int i = 0; i < 200; ++i) c.root->engine().createObject("Filler", i % 2 ? c.mid : c.root);
       shift(c.root, {5, 0, 0});
     }},
    {"parent moved back and forth, then for real",
     [](const Chain& c) {
       shift(c.mid, {9, 0, 0});
       shift(c.mid, {-9, 0, 0});
       shift(c.mid, {6, 0, 0});
     }},
};

class ChainSync : public PhysicsTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(ChainSync, AColliderIsFoundWhereItsChainNowPutsIt) {
  const bool trigger = std::get<0>(GetParam());
  const ChainCase& cs = kChainCases[std::get<1>(GetParam())];
  Chain c;
  c.root = object("Root", {0, 0, 0});
  c.mid = object("Mid", {1, 0, 0}, c.root);
  c.leaf = object("Leaf", {1, 0, 0}, c.mid);
  c.other = object("Other", {20, 0, 0});
  c.leaf->tag = "Leaf";
  auto* box = c.leaf->addComponent<BoxCollider>();
  box->size = {1, 1, 1};
  box->isTrigger = trigger;
  run(0.1);
  auto tagAt = [&](float x) { return world.raycast({x, 10, 0}, {0, -1, 0}, 20, ~0u, true).tag; };
  ASSERT_EQ(tagAt(2), "Leaf");
  ASSERT_EQ(tagAt(2), "Leaf") << "a second query with nothing moved";

  cs.change(c);
  const Vec3 now = c.leaf->transform().position();
  const float half = 0.5f * c.leaf->transform().lossyScale().x;
  ASSERT_GT(std::fabs(now.x - 2) - half, 0.6f) << "the case must move the collider off its old place";
  EXPECT_EQ(tagAt(now.x), "Leaf") << "the next query, no step between";
  EXPECT_EQ(tagAt(now.x + half - 0.05f), "Leaf") << "at its edge: its size follows the scale";
  EXPECT_EQ(tagAt(2), "") << "nothing left where it was";
  run(0.1);
  EXPECT_EQ(tagAt(now.x), "Leaf") << "after steps";
  EXPECT_EQ(tagAt(2), "");

  shift(c.leaf, {0, 0, 30});  // and once more after the cache was refreshed
  EXPECT_EQ(tagAt(now.x), "");
}

// The same changes with steps and no query between: the step alone reshapes and places it.
TEST_P(ChainSync, TheNextStepPutsItWhereItsChainNowPutsIt) {
  const bool trigger = std::get<0>(GetParam());
  const ChainCase& cs = kChainCases[std::get<1>(GetParam())];
  Chain c;
  c.root = object("Root", {0, 0, 0});
  c.mid = object("Mid", {1, 0, 0}, c.root);
  c.leaf = object("Leaf", {1, 0, 0}, c.mid);
  c.other = object("Other", {20, 0, 0});
  c.leaf->tag = "Leaf";
  auto* box = c.leaf->addComponent<BoxCollider>();
  box->size = {1, 1, 1};
  box->isTrigger = trigger;
  run(0.1);
  cs.change(c);
  run(0.1);
  auto tagAt = [&](float x) { return world.raycast({x, 10, 0}, {0, -1, 0}, 20, ~0u, true).tag; };
  const Vec3 now = c.leaf->transform().position();
  const float half = 0.5f * c.leaf->transform().lossyScale().x;
  EXPECT_EQ(tagAt(now.x), "Leaf");
  EXPECT_EQ(tagAt(now.x + half - 0.05f), "Leaf") << "at its edge: its size follows the scale";
  EXPECT_EQ(tagAt(2), "") << "nothing left where it was";
}

INSTANTIATE_TEST_SUITE_P(Changes, ChainSync,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Range(0, static_cast<int>(std::size(kChainCases)))),
                         [](const auto& info) {
                           std::string n = std::string(std::get<0>(info.param) ? "trigger_" : "solid_") +
                                           kChainCases[std::get<1>(info.param)].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A body resting on ground whose parent is moved from a script: the ground goes, the body
// falls, and it lands on the ground's new place.
TEST_F(PhysicsTest, ABodyFallsWhenTheGroundsParentIsMovedAway) {
  Object* holder = object("Holder", {0, 0, 0});
  Object* g = object("Ground", {0, -0.5f, 0}, holder);
  g->addComponent<BoxCollider>()->size = {4, 1, 4};
  auto [ball, rb] = body<SphereCollider>("Ball", {0, 0.5f, 0});
  run(0.5);
  ASSERT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  holder->transform().setLocalPosition({0, -3, 0});
  run(1.5);
  EXPECT_NEAR(ball->transform().position().y, -2.5f, 0.05f) << "resting on the ground where it now is";
}

// Deactivating any ancestor takes the collider out; activating it again brings it back where
// the chain has it then.
TEST_F(PhysicsTest, AColliderUnderADeactivatedGrandparentIsGoneUntilItComesBack) {
  Object* root = object("Root", {0, 0, 0});
  Object* mid = object("Mid", {0, 0, 0}, root);
  Object* leaf = object("Leaf", {0, 0, 0}, mid);
  leaf->tag = "Leaf";
  leaf->addComponent<BoxCollider>();
  run(0.1);
  auto tagAt = [&](float x) { return world.raycast({x, 10, 0}, {0, -1, 0}, 20).tag; };
  ASSERT_EQ(tagAt(0), "Leaf");
  root->setActive(false);
  EXPECT_EQ(tagAt(0), "");
  mid->transform().setLocalPosition({7, 0, 0});  // moved while out
  run(0.1);
  EXPECT_EQ(tagAt(7), "");
  root->setActive(true);
  EXPECT_EQ(tagAt(7), "Leaf");
  EXPECT_EQ(tagAt(0), "");
}

}  // namespace
}  // namespace sl::test
