// Scene loads: deferred to the end of the frame, by name in any letter case or by index,
// with root objects that outlive them.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "support/fixture_engine.h"
#include "support/spy.h"

namespace {
using sl::test::fixtureEngine;

// Asks for a scene load from inside a frame, then looks at once whether the old scene's root can
// still be found. Clearing the target makes the request a one-off, and an empty target leaves the
// component idle. The result pointer must be set before a frame runs with a target.
struct Loader : sl::Component {
  std::string target;
  bool* sawOldSceneAfterRequest = nullptr;  // the loader goes with the old scene
  void onFrame() override {
    if (target.empty()) return;
    engine().loadScene(target);
    target.clear();
    *sawOldSceneAfterRequest = engine().find("StartRoot") != nullptr;
  }
};
}  // namespace

TEST(Scenes, NamesMatchWithoutRegardToLetterCase) {
  auto e = fixtureEngine();
  for (const char* name : {"Level1", "level1", "LEVEL1", "main_menu"}) EXPECT_GE(e->sceneIndexOf(name), 0) << name;
  EXPECT_EQ(e->sceneIndexOf("level1"), 2);
  EXPECT_EQ(e->sceneIndexOf("Level2"), -1);
  EXPECT_FALSE(e->loadScene("Level2"));
  EXPECT_FALSE(e->loadScene(99));
}

TEST(Scenes, LoadTakesEffectAtTheEndOfTheFrameAndKeptRootsSurvive) {
  struct Case {
    const char* request;
    const char* expectedRoot;
  };
  const Case cases[] = {{"level1", "Level1Root"}, {"MAIN_MENU", "Main_MenuRoot"}};
  for (const Case& c : cases) {
    sl::test::CallLog log;
    auto e = fixtureEngine();
    e->loadSceneNow("Start");
    sl::Object* keeper = e->createObject("Keeper");
    keeper->keepAcrossLoads();
    sl::test::addSpy(keeper, log, "k");
    sl::Object* child = e->createObject("NotKept", e->find("StartRoot"));
    child->keepAcrossLoads();  // refused: not a root
    bool sawOldScene = false;
    auto* loader = e->createObject("Loader")->addComponent<Loader>();
    loader->target = c.request;
    loader->sawOldSceneAfterRequest = &sawOldScene;
    e->runFrame(0.02);

    EXPECT_TRUE(sawOldScene) << "the old scene lasts until the frame ends";
    EXPECT_EQ(e->find("StartRoot"), nullptr);
    // The loader is a root too, but it never asked to be kept, so it goes with the old scene.
    EXPECT_EQ(e->find("Loader"), nullptr);
    EXPECT_NE(e->find(c.expectedRoot), nullptr);
    EXPECT_NE(e->find("Keeper"), nullptr);
    EXPECT_TRUE(log.of("k:destroy").empty());
    // Cuts the four letters of "Root" off the expected name: "Level1Root" has 10 characters, so
    // the first 6 give "Level1". The active name thus has the scene's own letter case, not that of
    // the request "level1".
    EXPECT_EQ(e->activeSceneName(), std::string(c.expectedRoot).substr(0, std::string(c.expectedRoot).size() - 4));
  }
}

TEST(Scenes, LoadByBuildIndexAndMovingAChildToTheRootLetsItSurvive) {
  auto e = fixtureEngine();
  e->loadSceneNow("Start");
  sl::Object* child = e->find("StartRoot/Child");
  // Must come before keepAcrossLoads(), which is refused for an object that still has a parent.
  child->transform().setParent(nullptr);
  child->keepAcrossLoads();
  ASSERT_TRUE(e->loadScene(2));
  e->runFrame(0.02);
  EXPECT_EQ(e->activeSceneIndex(), 2);
  EXPECT_NE(e->find("Child"), nullptr);
  EXPECT_NE(e->find("Level1Root"), nullptr);
}
