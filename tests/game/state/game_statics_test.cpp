// A second game in one process starts like the first: whatever the first left in the game's
// process-wide state (a touch seen, a crash, a checkpoint, a key capture, the chosen bike, the
// running score), a new engine begins from a fresh start, on the real scenes.
#include <gtest/gtest.h>

#include <filesystem>

#include "../frontend/frontend_fixture.h"
#include "game/frontend/control_bindings.h"
#include "game/frontend/menus_script_handler.h"
#include "game/garage/vehicle_selection.h"
#include "game/riding/body_trigger.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;

TEST(GameStatics, ASecondEngineInOneProcessStartsLikeTheFirst) {
  const std::string dir = sl::test::tempDir("statics");
  {
    auto first = makeGame(dir);
    first->settings().setInt("Selected Level", 2);
    first->loadSceneNow("Level1");
    first->runFrames(3);
    ASSERT_NE(GameplayManger::inst.get(), nullptr);
    // What a ride leaves behind.
    GameplayManger::touchSeen = true;
    Motorcycle_Controller::crash = Motorcycle_Controller::crashed = true;
    Motorcycle_Controller::isControllable = false;
    Motorcycle_Controller::score = 450;
    Checkpoint::lastPoint = first->find("Levels/Level_02/Checkpoint1")->ref();
    Checkpoint::scoreAtLastPoint = 300;
    BodyTrigger::finish = true;
    ControlBindings::capturing = true;
    ControlBindings::captureEndFrame = 7;
    GameConstant::vehicle_no = 3;
    GameConstant::isModeScreen = true;
  }
  auto second = makeGame(dir + "/second");
  EXPECT_FALSE(GameplayManger::touchSeen);
  EXPECT_FALSE(GameplayManger::inst);
  EXPECT_FALSE(Motorcycle_Controller::crash || Motorcycle_Controller::crashed);
  EXPECT_TRUE(Motorcycle_Controller::isControllable);
  EXPECT_EQ(Motorcycle_Controller::score, 0);
  EXPECT_EQ(Checkpoint::scoreAtLastPoint, 0);
  EXPECT_FALSE(BodyTrigger::finish);
  EXPECT_FALSE(ControlBindings::keysTaken(7));
  EXPECT_EQ(GameConstant::vehicle_no, 0);
  EXPECT_FALSE(GameConstant::isModeScreen);
  // And it plays like the first: the menu's back key works (no capture left over), and the
  // stunt level starts its countdown with the riding buttons hidden.
  second->loadSceneNow("Main_Menu");
  second->runFrames(20);
  second->input().raw().keys[static_cast<std::size_t>(Key::Escape)] = true;
  second->runFrames(1);
  second->input().raw().keys[static_cast<std::size_t>(Key::Escape)] = false;
  second->runFrames(1);
  EXPECT_TRUE(second->find("Canvas/ExitDialog")->activeInHierarchy());
  second->loadSceneNow("Level1");
  second->runFrames(3);
  EXPECT_FALSE(second->find("Hud/Controls")->activeSelf());
  ASSERT_NE(GameplayManger::inst.get(), nullptr);
  EXPECT_EQ(GameplayManger::inst->phase(), GameplayManger::Phase::Starting);
  second.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sl::game
