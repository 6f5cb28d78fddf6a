// Lookup by name (Engine::find) and by tag (findWithTag) goes through an index that names, tags,
// creation, destruction and a lazily built instance keep; it must answer what a walk over every
// object in the engine's order would.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/scene/scene_loader.h"
#include "support/process.h"

namespace {

// What a walk would find: the objects in creation order (the engine's order without lazy
// instances), each looked at as the old lookup did.
struct Walk {
  std::vector<sl::Ref<sl::Object>> made;
  sl::Object* find(const std::string& name) const {
    for (auto& r : made)
      if (sl::Object* o = r.get(); o && !o->destroyed() && !o->transform().parent() && o->name == name) return o;
    return nullptr;
  }
  sl::Object* withTag(const std::string& tag) const {
    for (auto& r : made)
      if (sl::Object* o = r.get(); o && !o->destroyed() && o->tag == tag && o->activeInHierarchy()) return o;
    return nullptr;
  }
  sl::Object* any(std::mt19937& rng) const {
    std::vector<sl::Object*> live;
    for (auto& r : made)
      if (sl::Object* o = r.get(); o && !o->destroyed()) live.push_back(o);
    return live.empty() ? nullptr : live[rng() % live.size()];
  }
};

TEST(ObjectLookup, AgreesWithAWalkOverEveryObjectThroughRenamesRetagsAndDestruction) {
  const std::vector<std::string> names = {"Bike", "Body", "Canvas", "Wheel"};
  const std::vector<std::string> tags = {"Untagged", "Player", "Ground", "ss"};
  std::mt19937 rng(7);
  sl::Engine e;
  Walk walk;
  int checks = 0, found = 0;
  for (int op = 0; op < 3000; ++op) {
    sl::Object* pick = walk.any(rng);
    switch (rng() % 8) {
      case 0:
      case 1: {
        // A root, or a child of any live object (children are never found by name).
        sl::Object* o = e.createObject(names[rng() % names.size()], rng() % 3 == 0 ? pick : nullptr);
        if (rng() % 2) o->tag = tags[rng() % tags.size()];
        walk.made.push_back(o->ref());
        break;
      }
      case 2:
        if (pick) pick->name = names[rng() % names.size()];
        break;
      case 3:
        if (pick) pick->tag = tags[rng() % tags.size()];
        break;
      case 4:
        if (pick) pick->destroy();  // still listed until the frame ends, but not found
        break;
      case 5:
        if (pick) pick->setActive(!pick->activeSelf());
        break;
      case 6:
        if (pick) pick->transform().setParent(rng() % 2 ? nullptr : walk.any(rng));
        break;
      default: e.runFrames(1); break;
    }
    for (const std::string& n : names) {
      EXPECT_EQ(e.find(n), walk.find(n)) << "name " << n << " after op " << op;
      found += walk.find(n) != nullptr;
      ++checks;
    }
    for (const std::string& t : tags) {
      EXPECT_EQ(e.findWithTag(t), walk.withTag(t)) << "tag " << t << " after op " << op;
      found += walk.withTag(t) != nullptr;
      ++checks;
    }
    if (HasFailure()) return;
  }
  // The walk found something most of the time, and missed now and then: both sides were checked.
  EXPECT_GT(found, checks / 2);
  EXPECT_LT(found, checks);
}

TEST(ObjectLookup, PathsGoFromTheFirstRootOfTheNameThatHasThem) {
  sl::Engine e;
  sl::Object* first = e.createObject("Canvas");
  sl::Object* second = e.createObject("Canvas");
  sl::Object* button = e.createObject("Button", second);
  EXPECT_EQ(e.find("Canvas"), first);
  EXPECT_EQ(e.find("Canvas/Button"), button) << "the second root of the name has the path";
  e.createObject("Button", first);
  EXPECT_EQ(e.find("Canvas/Button"), first->transform().children().front()) << "now the first has it";
  first->name = "Menu";
  EXPECT_EQ(e.find("Canvas/Button"), button);
  EXPECT_EQ(e.find("Menu/Button"), first->transform().children().front());
  EXPECT_EQ(e.find("Canvas/Nothing"), nullptr);
  EXPECT_EQ(e.find("Nothing"), nullptr);
}

// The objects of a lazily built instance take their place after it in the engine's order, as if
// the scene had built them there: they come before objects made after the instance's slot.
TEST(ObjectLookup, ALazyInstancesObjectsComeWhereTheSceneWouldHaveBuiltThem) {
  const std::string file = sl::test::tempDir("lookup-lazy") + "/part.json";
  std::ofstream(file) << R"({"objects":[{"name":"Part","children":[{"name":"Marker","tag":"Marked"}]}]})";
  sl::Engine e;
  sl::SceneLoader loader(e);
  sl::Object* slot = e.createObject("Slot");
  slot->setActive(false);
  loader.defer(*slot, file);
  sl::Object* later = e.createObject("Later");
  later->tag = "Marked";
  EXPECT_EQ(e.findWithTag("Marked"), later);
  slot->setActive(true);
  sl::Object* marker = e.find("Slot/Marker");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(e.findWithTag("Marked"), marker) << "the instance's object is earlier in the engine's order";
  loader.release(*slot);
  e.flushDestroyed();
  EXPECT_EQ(e.findWithTag("Marked"), later) << "released with its slot";
  EXPECT_EQ(e.find("Slot/Marker"), nullptr);
}

}  // namespace
