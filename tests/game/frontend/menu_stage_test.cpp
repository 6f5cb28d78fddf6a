// The live stage behind the main menu and the garage, on the real Main_Menu scene headless:
// the world's pieces are there, the stage shows the bike last chosen to ride (and follows a
// new choice), the garage browses on the same turntable, the camera drifts and the renderer
// is told to draw the drift at the stage's low rate over a cached world, it comes to rest when left alone, and
// reduced motion keeps it all still.
#include <cmath>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "frontend_fixture.h"
#include "game/frontend/menu_stage.h"
#include "game/garage/vehicle_selection.h"
#include "game/state/progress.h"
#include "game/world/terrain.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using MenuStageIn = FrontEnd;

const std::string kStage = "Garage/Stage";
std::string bike(int i) { return kStage + "/Turntable/Bike" + std::to_string(i); }

// The one bike of the five that is drawn, or -1 when none or several are.
int shownBike(Engine& e) {
  int shown = -1, count = 0;
  for (int i = 0; i < 5; ++i)
    if (Object* o = e.find(bike(i)); o && o->activeInHierarchy()) {
      shown = i;
      ++count;
    }
  return count == 1 ? shown : -1;
}

float distance(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST_F(MenuStageIn, TheMenuStandsInTheForestWithTheChosenBike) {
  struct Case {
    const char* what;
    int lastBike;  // -1: never chosen
    bool owned;
    int shown;
  };
  const Case cases[] = {
      {"fresh install: the first bike", -1, false, 0},
      {"the bike last ridden", 2, true, 2},
      {"a bike chosen once, no longer owned: the first", 3, false, 0},
      {"the last bike", 4, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    next();
    if (c.lastBike >= 0) store().setInt(VehicleSelection::kLastBikeKey, c.lastBike);
    if (c.owned) store().setInt(garageKey(c.lastBike), 1);
    menu();
    EXPECT_TRUE(shown("Canvas/Home"));
    EXPECT_EQ(shownBike(game()), c.shown);
    // The world's real pieces: its sky and look, the ground, props and far layers, drawn by the
    // stage's camera.
    Camera* cam = Camera::mainCamera(game());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(&cam->object(), find(kStage + "/Camera"));
    EXPECT_TRUE(shown(kStage + "/Scenery/World/Background/Far"));
    Object* ground = find(kStage + "/Scenery/Ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_NE(ground->getComponent<Terrain>(), nullptr);
    int props = 0;
    for (Object* p : find(kStage + "/Scenery/Props")->transform().children()) props += p->activeInHierarchy();
    EXPECT_GE(props, 8);
    EXPECT_TRUE(game().system<Renderer>().fog()) << "the world's look applies";
  }

  // A new choice (the garage stores it when the player rides) shows on the stage at once.
  store().setInt(garageKey(1), 1);
  store().setInt(VehicleSelection::kLastBikeKey, 1);
  frames(1);
  EXPECT_EQ(shownBike(game()), 1);
}

TEST_F(MenuStageIn, TheGarageBrowsesOnTheSameTurntableAndTheCameraMovesToIt) {
  store().setInt("Levels Unlocked", 2);
  store().setInt(garageKey(2), 1);
  store().setInt(VehicleSelection::kLastBikeKey, 2);
  Menus_Script_Handler& m = menu();
  auto* stage = game().find(kStage)->getComponent<MenuStage>();
  ASSERT_NE(stage, nullptr);
  Object* view = find(kStage + "/Camera");
  const Vec3 inMenu = view->transform().position();
  EXPECT_FALSE(stage->inGarage());

  m.playButton();
  m.PlayLevel(1);
  frames(2);
  ASSERT_TRUE(shown("Garage/Showcase"));
  EXPECT_TRUE(stage->inGarage());
  EXPECT_EQ(shownBike(game()), 2) << "the garage opens on the bike the menu showed";
  seconds(1.5);  // the camera's move to the garage
  const Vec3 inGarage = view->transform().position();
  EXPECT_GT(distance(inMenu, inGarage), 1.0f) << "the camera moved to the garage's pose";
  EXPECT_LT(distance(inGarage, stage->garagePosition), 0.8f) << "within the drift of the garage's pose";

  struct Step {
    void (VehicleSelection::*op)();
    int shown;
  };
  for (const Step& s : {Step{&VehicleSelection::OnNextButton, 3}, Step{&VehicleSelection::OnNextButton, 4},
                        Step{&VehicleSelection::OnBackButton, 3}}) {
    (VehicleSelection::instance.get()->*s.op)();
    seconds(0.2);
    EXPECT_EQ(shownBike(game()), s.shown) << "browsing changes the bike on the stage";
    EXPECT_EQ(stage->shownBike(), s.shown);
  }

  // Back to the menu: the bike chosen to ride again, the camera back at the menu's pose.
  VehicleSelection::instance->BackButton();
  VehicleSelection::instance->compoentoff();
  seconds(1.5);
  EXPECT_FALSE(stage->inGarage());
  EXPECT_EQ(shownBike(game()), 2);
  EXPECT_LT(distance(view->transform().position(), inMenu), 0.8f);
}

TEST_F(MenuStageIn, TheStageDriftsAtALowDrawRateAndReducedMotionHoldsItStill) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    next();
    if (reduced) store().setInt("reducedMotion", 1);
    menu();
    seconds(1);  // past the full-rate beat after the bike first shows
    auto* stage = game().find(kStage)->getComponent<MenuStage>();
    ASSERT_NE(stage, nullptr);
    Object* view = find(kStage + "/Camera");
    Object* table = find(kStage + "/Turntable");
    const Vec3 at = view->transform().position();
    const Quat turn = table->transform().localRotation();
    const float rate = game().system<Renderer>().sceneDrawRate();
    seconds(3);
    const float moved = distance(view->transform().position(), at);
    const Vec3 x0 = turn.rotate({1, 0, 0}), x1 = table->transform().localRotation().rotate({1, 0, 0});
    const float turned = std::acos(std::fmin(1.0f, x0.x * x1.x + x0.y * x1.y + x0.z * x1.z)) * 57.29578f;
    if (reduced) {
      EXPECT_EQ(moved, 0.0f) << "no drift";
      EXPECT_EQ(turned, 0.0f) << "the table holds still";
      EXPECT_EQ(rate, 0.0f) << "nothing moves, so a still picture is not drawn again anyway";
    } else {
      EXPECT_GT(moved, 0.05f) << "the camera drifts";
      EXPECT_NEAR(turned, stage->spinSpeed * 3, 1.0f) << "the table turns at its speed";
      EXPECT_EQ(rate, stage->sceneRate) << "the drift alone is drawn at the stage's low rate";
      EXPECT_EQ(game().system<Renderer>().sceneResolutionLimit(), stage->resolution) << "a soft backdrop";
      EXPECT_EQ(game().system<Renderer>().backdropForeground(), table) << "the world behind the table is cached";
      EXPECT_EQ(game().system<Renderer>().backdropRate(), stage->backdropRate);
      // A held pointer (a drag) draws at the full rate.
      game().input().raw().mouse[0] = true;
      frames(2);
      EXPECT_EQ(game().system<Renderer>().sceneDrawRate(), 0.0f);
      game().input().raw().mouse[0] = false;
      frames(2);

      // Left alone, the stage comes to rest (nothing changes, so nothing is drawn again); a key
      // sets it going again.
      seconds(stage->restAfter + stage->easeSeconds + 0.2);
      EXPECT_EQ(stage->motion(), 0.0f);
      const Vec3 rest = view->transform().position();
      const Quat restTurn = table->transform().localRotation();
      seconds(2);
      EXPECT_EQ(distance(view->transform().position(), rest), 0.0f) << "at rest";
      EXPECT_TRUE(table->transform().localRotation() == restTurn) << "at rest";
      tap(Key::Right);
      seconds(2);
      EXPECT_EQ(stage->motion(), 1.0f);
      EXPECT_GT(distance(view->transform().position(), rest), 0.01f) << "moving again after a key";
    }
  }
  // Leaving the menu gives the renderer back its full rate.
  game().loadSceneNow("Practice");
  frames(2);
  EXPECT_EQ(game().system<Renderer>().sceneDrawRate(), 0.0f);
  EXPECT_EQ(game().system<Renderer>().sceneResolutionLimit(), 1.0f);
  EXPECT_EQ(game().system<Renderer>().backdropForeground(), nullptr);
}

}  // namespace
}  // namespace sl::game
