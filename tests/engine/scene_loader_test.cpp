// Scene and template files: every field kind set through the registry, and clear errors.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "support/fixture_engine.h"

// In a named namespace: the test component list (tests/support/test_components.cpp) names it.
namespace sl::test {

struct TestHolder : sl::Component {
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  sl::Vec3 offset;
  sl::Color tint;
  sl::Ref<TestHolder> other;
  sl::Ref<sl::Object> peer;
  sl::TemplateRef spawn;
  sl::AssetRef clip;
  std::vector<float> speeds;
  std::vector<sl::Ref<sl::Object>> peers;
  sl::Event onClick;
  int bumped = 0;
  int fieldsAppliedCalls = 0;
  void bump(int by) { bumped += by; }
  void onFieldsApplied() override { ++fieldsAppliedCalls; }
};

SL_REGISTER_COMPONENT(TestHolder) {
  reg.field("flag", &TestHolder::flag)
      .field("count", &TestHolder::count)
      .field("speed", &TestHolder::speed)
      .field("label", &TestHolder::label)
      .field("offset", &TestHolder::offset)
      .field("tint", &TestHolder::tint)
      .field("other", &TestHolder::other)
      .field("peer", &TestHolder::peer)
      .field("spawn", &TestHolder::spawn)
      .field("clip", &TestHolder::clip)
      .field("speeds", &TestHolder::speeds)
      .field("peers", &TestHolder::peers)
      .field("onClick", &TestHolder::onClick)
      .op("bump", &TestHolder::bump);
}

}  // namespace sl::test

namespace {
using sl::test::fixtureEngine;
using sl::test::TestHolder;
}  // namespace

TEST(SceneLoader, SetsEveryFieldKindAndResolvesReferences) {
  auto e = fixtureEngine();
  e->loadSceneNow("Holders");
  sl::Object* a = e->find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, "Player");
  EXPECT_EQ(a->layer(), 9);
  EXPECT_NEAR(a->transform().eulerAngles().z, 90, 1e-3);
  auto* h = a->getComponent<TestHolder>();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, 7);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->label, "hi");
  EXPECT_EQ(h->offset, (sl::Vec3{1, 2, 3}));
  EXPECT_EQ(h->tint, (sl::Color{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(h->other.get(), e->find("B")->getComponent<TestHolder>());
  EXPECT_EQ(h->peer.get(), e->find("B"));
  EXPECT_EQ(h->spawn.path, "templates/thing.json");
  EXPECT_EQ(h->clip.path, "sounds/blip.wav");
  EXPECT_EQ(h->speeds, (std::vector<float>{1, 2.5f}));
  ASSERT_EQ(h->peers.size(), 2u);
  EXPECT_EQ(h->peers[1].get(), e->find("B"));
  EXPECT_EQ(h->fieldsAppliedCalls, 1);
  EXPECT_EQ(e->find("B")->layer(), 8);

  h->onClick.invoke();
  EXPECT_EQ(e->find("B")->getComponent<TestHolder>()->bumped, 5) << "events call registered operations by name";

  auto* kid = e->find("A/Kid")->getComponent<TestHolder>();
  EXPECT_FALSE(kid->enabled());
  EXPECT_FALSE(kid->created()) << "inactive objects are not created yet";
}

TEST(SceneLoader, TemplateInstancesKeepTheirOwnReferences) {
  auto e = fixtureEngine();
  e->loadSceneNow("Holders");
  sl::Object* inst = e->find("Inst");
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->tag, "hurdle");
  EXPECT_EQ(inst->transform().position(), (sl::Vec3{5, 0, 0}));
  auto* h = inst->getComponent<TestHolder>();
  EXPECT_EQ(h->peer.get(), e->find("Inst/Part"));

  sl::Object* spawned = e->instantiate("templates/thing.json", {0, 10, 0}, sl::Quat::euler({0, 0, 180}));
  EXPECT_TRUE(spawned->getComponent<TestHolder>()->created()) << "creation runs at once";
  sl::Vec3 part = e->find("Thing/Part")->transform().position();
  EXPECT_NEAR(part.y, 9, 1e-4) << "children follow the root's rotation";
}

TEST(SceneLoader, BadFilesGiveAClearMessage) {
  struct Case {
    const char* file;
    std::vector<const char*> mentions;
  };
  const Case cases[] = {
      {"bad_json", {"broken/bad_json.json", "invalid JSON", "line 1"}},
      {"unknown_type", {"object \"A\"", "registered component type", "NoSuchThing"}},
      {"unknown_field", {"object \"A\"", "TestHolder.sped", "unknown field"}},
      {"wrong_type", {"object \"A\"", "TestHolder.speed", "expected a number", "found a string \"fast\""}},
      {"dangling", {"object \"A/B\"", "TestHolder.other", "dangling reference", "A/Nope"}},
      {"short_vector", {"TestHolder.offset", "3-vector", "[1,2]"}},
      {"bad_layer", {"field \"layer\"", "Nowhere"}},
      {"missing_asset", {"TestHolder.clip", "exists under assets/", "sounds/missing.wav"}},
      {"unknown_op", {"onClick[0].op", "operation of TestHolder", "fly"}},
      {"bad_arg", {"onClick[0].arg", "integer argument", "\"x\""}},
      {"unknown_key", {"object \"A\"", "unknown key \\\"colour\\\""}},
      {"array_element", {"object \"A/B\"", "peers[1]", "object path", "4"}},
      {"no_objects", {"broken/no_objects.json", "\"objects\""}},
      {"keep_child", {"object \"A/B\"", "keepAcrossLoads", "only root objects"}},
      {"ref_without_component", {"TestHolder.other", "an object with a TestHolder", "A/C"}},
  };
  for (const Case& c : cases) {
    auto e = fixtureEngine();
    std::size_t before = e->objectCount();
    try {
      sl::SceneLoader(*e).loadScene(std::string("broken/") + c.file + ".json");
      ADD_FAILURE() << c.file << " loaded without error";
    } catch (const sl::ContentError& err) {
      std::string msg = err.what();
      for (const char* m : c.mentions)
        EXPECT_NE(msg.find(m), std::string::npos) << c.file << ": " << msg << "\n  lacks: " << m;
    }
    EXPECT_EQ(e->objectCount(), before) << c.file << ": a failed load leaves nothing behind";
  }
}

TEST(SceneLoader, RegistryCreatesByNameAndRejectsUnknownTypes) {
  sl::Engine e;
  sl::Object* o = e.createObject("o");
  EXPECT_NE(sl::addComponentByName(*o, "TestHolder"), nullptr);
  EXPECT_EQ(sl::addComponentByName(*o, "Nope"), nullptr);
  const sl::TypeInfo* t = sl::ComponentRegistry::global().find("TestHolder");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->field("peers")->kind, sl::FieldKind::ObjectRef);
  EXPECT_TRUE(t->field("peers")->isArray);
  EXPECT_EQ(t->op("bump")->param, sl::OpParam::Int);
}
