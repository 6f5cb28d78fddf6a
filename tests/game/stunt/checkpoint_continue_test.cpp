// Back to the last checkpoint: after a crash past it, whenever C comes (before the fail dialog,
// on it, or long after the game froze behind it), and in the middle of a ride that has not
// crashed. Level 2 ridden on the real "Level1" with its respawn proof's keys up to the crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/object.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"
#include "game/frontend/menu_focus.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
using Phase = GameplayManger::Phase;

// The respawn proof of level 2 without its C press and what follows: it crashes after
// checkpoint 1 and then lies there.
std::shared_ptr<ScriptedInput> rideToTheCrash() {
  std::ifstream in(fs::path(STUNTLINE_TEST_DIR) / ".." / "assets" / "levels" / "proofs" / "level_02_respawn.txt");
  std::stringstream kept;
  std::string line;
  // Once set, this never goes back to false, so the first line with a C press and every line after
  // it are dropped, whatever they hold.
  bool cut = false;
  while (std::getline(in, line)) {
    if (line.find("keydown C") != std::string::npos) cut = true;
    if (!cut) kept << line << "\n";
  }
  // This also fails when the file cannot be opened: no line is read, so the flag stays false.
  EXPECT_TRUE(cut) << "the respawn proof presses C after its crash";
  return std::make_shared<ScriptedInput>(ScriptedInput::parse(kept.str(), "level 2 up to the crash"));
}

// Holds the key for two frames: pressed at the given frame, released at frame + 2. Callers pass
// frameCount() + 1, so the press falls in a frame that has not run yet. The ride shares this input
// object, which is how keys added in mid-ride reach it.
void press(ScriptedInput& input, std::int64_t frame, Key k) {
  InputEvent down;
  down.type = InputEvent::Type::KeyDown;
  down.key = k;
  InputEvent up = down;
  up.type = InputEvent::Type::KeyUp;
  input.add(frame, down);
  input.add(frame + 2, up);
}

// Looks the instance up on every call instead of keeping it, so a manager replaced by a restart is
// found too. It throws when there is none, which lets the tests use the result without a null
// check.
GameplayManger& manager() {
  GameplayManger* m = GameplayManger::inst.get();
  if (!m) throw std::runtime_error("no stunt manager");
  return *m;
}

// A path that finds nothing gives false, just like a hidden object, so a renamed object has to be
// renamed in these tests as well. An inactive parent also counts as hidden.
bool shown(Engine& e, const std::string& path) {
  Object* o = e.find(path);
  return o && o->activeInHierarchy();
}

TEST(StuntCheckpoint, CAfterACrashPastCheckpointOneRidesOnFromItWhenItComes) {
  struct Case {
    double after;   // seconds after the crash
    bool dialogUp;  // the fail dialog is on the screen by then
  };
  // At 60 frames a second these waits are 30, 102 and 300 frames. The first ends before the dialog
  // opens, the other two after it.
  for (const Case& c : {Case{0.5, false}, Case{1.7, true}, Case{5.0, true}}) {
    SCOPED_TRACE("C " + std::to_string(c.after) + " s after the crash");
    auto input = rideToTheCrash();
    CourseRide ride({"Level1", 2}, input);
    Engine& e = ride.engine();
    while (!ride.crashed() && ride.time() < 90) ride.frame();
    ASSERT_TRUE(ride.crashed()) << "the ride crashes";
    ASSERT_EQ(manager().phase(), Phase::Failed);
    Object* point = Checkpoint::lastPoint.get();
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->name, "Checkpoint1");
    // The position is copied before the respawn, so the later checks do not depend on the
    // checkpoint object.
    const float pointX = point->transform().position().x;

    // Rounding instead of truncating keeps a product just below a whole number from losing a
    // frame.
    for (int f = 0; f < static_cast<int>(std::lround(c.after * 60)); ++f) ride.frame();
    ASSERT_EQ(shown(e, "Hud/LevelFail"), c.dialogUp);
    if (c.dialogUp) {
      EXPECT_TRUE(shown(e, "Hud/LevelFail/Card/Continue")) << "a checkpoint was passed";
      EXPECT_NE(e.find("Hud/LevelFail/Card/Hint")->getComponent<Text>()->text.find("continue from checkpoint"),
                std::string::npos);
    }
    press(*input, ride.frameCount() + 1, Key::C);
    for (int f = 0; f < 10; ++f) ride.frame();

    EXPECT_EQ(manager().phase(), Phase::Riding);
    EXPECT_FALSE(shown(e, "Hud/LevelFail"));
    // The game is frozen behind the dialog, so continuing has to set time running again as well as
    // hide the dialog.
    EXPECT_FLOAT_EQ(e.time().timeScale, 1.0f);
    Motorcycle_Controller* bike = ride.bike();
    ASSERT_NE(bike, nullptr) << "a bike rides";
    EXPECT_FALSE(Motorcycle_Controller::crash);
    EXPECT_TRUE(Motorcycle_Controller::isControllable);
    EXPECT_NEAR(bike->body->position().x, pointX, 3.0f) << "it starts at the checkpoint";
    EXPECT_EQ(manager().activeBike(), bike);
    // It rides on from there: gas moves it along the track.
    InputEvent gas;
    // No release is added, so the gas stays down for all 120 frames that follow.
    gas.type = InputEvent::Type::KeyDown;
    gas.key = Key::Up;
    input->add(ride.frameCount() + 1, gas);
    for (int f = 0; f < 120; ++f) ride.frame();
    ASSERT_NE(ride.bike(), nullptr);
    EXPECT_GT(ride.bike()->body->position().x, pointX + 2.0f);
    EXPECT_EQ(manager().phase(), Phase::Riding);
  }
}

TEST(StuntCheckpoint, CInTheMiddleOfARideGoesBackToTheLastCheckpointWithoutACrash) {
  auto input = rideToTheCrash();
  CourseRide ride({"Level1", 2}, input);
  Engine& e = ride.engine();
  while (!Checkpoint::lastPoint && ride.time() < 90) ride.frame();
  // The loop above also ends after 90 seconds without a checkpoint; this tells the two endings
  // apart.
  ASSERT_NE(Checkpoint::lastPoint.get(), nullptr);
  const float pointX = Checkpoint::lastPoint->transform().position().x;
  // Two seconds on, well past the checkpoint, still riding.
  for (int f = 0; f < 120; ++f) ride.frame();
  ASSERT_FALSE(ride.crashed());
  Motorcycle_Controller* before = ride.bike();
  ASSERT_NE(before, nullptr);
  // The 5 units are more than the tolerance of 3 used below, so a bike that merely stayed where it
  // was could not pass as one put back.
  ASSERT_GT(before->body->position().x, pointX + 5.0f);
  press(*input, ride.frameCount() + 1, Key::C);
  for (int f = 0; f < 4; ++f) ride.frame();
  Motorcycle_Controller* after = ride.bike();
  ASSERT_NE(after, nullptr);
  // The old pointer serves only for this comparison and is not followed after the respawn.
  EXPECT_NE(after, before) << "a new bike at the checkpoint";
  EXPECT_NEAR(after->body->position().x, pointX, 3.0f);
  EXPECT_EQ(manager().phase(), Phase::Riding);
  EXPECT_FALSE(shown(e, "Hud/LevelFail"));
  EXPECT_EQ(manager().activeBike(), after);
}

// The middle of the shown buttons of the crash dialog's row, in card units (0: centred).
float shownRowCentre(Engine& e) {
  // The limits start inverted, so the first shown button sets both. Buttons 80 wide at -100 and
  // 100 give -140 and 140, hence a centre of 0. With none shown the starting values cancel, which
  // gives 0 too.
  float lo = 1e9f, hi = -1e9f;
  for (const char* name : {"Home", "Restart", "Continue"}) {
    Object* b = e.find(std::string("Hud/LevelFail/Card/") + name);
    if (!b || !b->activeSelf()) continue;
    const float half = b->getComponent<RectTransform>()->size.x / 2, x = b->transform().localPosition().x;
    lo = std::min(lo, x - half);
    hi = std::max(hi, x + half);
  }
  return (lo + hi) / 2;
}

TEST(StuntCheckpoint, TheFailDialogOffersTheCheckpointOnlyWhenOneWasPassedAndEachWayChoosesIt) {
  struct Case {
    const char* how;
    // A plain function pointer, so the lambdas below cannot capture and get all they need as
    // arguments, even where one ignores some of them.
    void (*choose)(Engine&, ScriptedInput&, std::int64_t frame);
  };
  const Case cases[] = {
      {"Enter", [](Engine&, ScriptedInput& in, std::int64_t f) { press(in, f, Key::Return); }},
      {"pad A",
       [](Engine&, ScriptedInput& in, std::int64_t f) {
         InputEvent a;
         a.type = InputEvent::Type::PadDown;
         a.button = 0;
         in.add(f, a);
         a.type = InputEvent::Type::PadUp;
         in.add(f + 2, a);
       }},
      {"the button", [](Engine& e, ScriptedInput&,
                        std::int64_t) { e.find("Hud/LevelFail/Card/Continue")->getComponent<Button>()->click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto input = rideToTheCrash();
    CourseRide ride({"Level1", 2}, input);
    Engine& e = ride.engine();
    while (!ride.crashed() && ride.time() < 90) ride.frame();
    // 150 frames are 2.5 seconds, past the 1.7 at which the first test already finds the dialog
    // open.
    for (int f = 0; f < 150; ++f) ride.frame();
    ASSERT_TRUE(shown(e, "Hud/LevelFail/Card/Continue"));
    EXPECT_NEAR(shownRowCentre(e), 0, 0.5f) << "the row is centred on the card";
    auto* focus = e.findComponent<MenuFocus>();
    ASSERT_NE(focus, nullptr);
    ASSERT_NE(focus->focused(), nullptr);
    EXPECT_EQ(focus->focused()->object().path(), "Hud/LevelFail/Card/Continue") << "the dialog's main choice";
    c.choose(e, *input, ride.frameCount() + 1);
    for (int f = 0; f < 10; ++f) ride.frame();
    // Riding tells continuing from a restart, which would give Starting as at the end of this
    // test; the scene name below rules out having left the level.
    EXPECT_EQ(manager().phase(), Phase::Riding);
    EXPECT_NE(ride.bike(), nullptr);
    EXPECT_EQ(e.activeSceneName(), "Level1");
  }
  // No checkpoint passed: no such button, and Enter restarts.
  auto input = std::make_shared<ScriptedInput>();
  // An empty script, so no checkpoint is reached. The cases above did pass one, and this new ride
  // must not inherit it.
  CourseRide ride({"Level1", 2}, input);
  Engine& e = ride.engine();
  for (int f = 0; f < 260; ++f) ride.frame();
  // Nothing crashes here, so the test opens the fail dialog itself.
  manager().level_fail_dailoug();
  for (int f = 0; f < 90; ++f) ride.frame();
  ASSERT_TRUE(shown(e, "Hud/LevelFail"));
  EXPECT_FALSE(shown(e, "Hud/LevelFail/Card/Continue"));
  EXPECT_NEAR(shownRowCentre(e), 0, 0.5f) << "HOME and RESTART stay centred without the checkpoint button";
  EXPECT_EQ(e.find("Hud/LevelFail/Card/Hint")->getComponent<Text>()->text.find("checkpoint"), std::string::npos);
  // C comes before Enter because Enter leaves the dialog. The five frames after it also cover the
  // release of C.
  press(*input, ride.frameCount() + 1, Key::C);
  for (int f = 0; f < 5; ++f) ride.frame();
  EXPECT_EQ(manager().phase(), Phase::Failed) << "C without a checkpoint does nothing";
  press(*input, ride.frameCount() + 1, Key::Return);
  for (int f = 0; f < 5; ++f) ride.frame();
  EXPECT_EQ(manager().phase(), Phase::Starting) << "Enter restarted the level";
}

}  // namespace
}  // namespace sl::game
