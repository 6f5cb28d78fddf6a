// The gameplay scene's loading cover and each level's probe volumes, on the real scene: the
// cover hides the world as a level appears and has faded before the countdown ends; the camera
// volume by the finish sees the player's bike arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/scripted_input.h"
#include "engine/ui/widgets.h"
#include "game/stunt/course/course_ride.h"
#include "game/stunt/obstacles/level_triggers.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
// Rides the real scene frame by frame through CourseRide and reads live components between frames.
// The cover test rides without a script and follows one image's alpha over the first frames; the
// volume test feeds proof scripts from this folder until the ride finishes or its frame limit runs
// out.
const fs::path kProofs = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs";

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LoadingCover, HidesTheWorldAsTheLevelAppearsAndIsGoneBeforeTheCountdownEnds) {
  CourseRide ride({"Level1", 3}, nullptr);
  ride.frame();
  Object* cover = ride.engine().find("Hud/Cover");
  ASSERT_NE(cover, nullptr);
  const UiImage* image = cover->getComponent<UiImage>();
  ASSERT_NE(image, nullptr);
  EXPECT_GT(image->color.a, 0.9f) << "opaque on the first frame";
  EXPECT_FALSE(image->raycastTarget) << "the cover never takes a tap";
  float previous = image->color.a;
  // The first frame's alpha is the starting bound and each reading becomes the next one, so a held
  // value passes while a rise of any size fails.
  for (int f = 0; f < 60; ++f) {
    ride.frame();
    EXPECT_LE(image->color.a, previous) << "fades one way only, frame " << f;
    previous = image->color.a;
  }
  EXPECT_LT(image->color.a, 0.02f) << "clear after a second, with three seconds of countdown to go";
}

TEST(ProbeVolumes, EveryLevelsCameraVolumeSeesTheProofRideReachTheFinish) {
  for (int level : {1, 6, 12}) {
    SCOPED_TRACE("level " + std::to_string(level));
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.txt", level);
    // The script is parsed before the buffer is reused below for the level's object path, so level
    // 6 reads level_06.txt and then looks under Levels/Level_06.
    auto script = std::make_shared<ScriptedInput>(ScriptedInput::parse(readFile(kProofs / name), name));
    CourseRide ride({"Level1", level}, script);
    std::snprintf(name, sizeof name, "Levels/Level_%02d", level);
    Object* zone = nullptr;
    int most = 0;
    // At 60 frames a second this allows 90 seconds, 5400 frames, so a ride that never finishes
    // ends in the assertion below instead of looping forever.
    while (!ride.finished() && ride.frameCount() < 60 * 90) {
      ride.frame();
      if (!zone) zone = ride.engine().find(std::string(name) + "/CameraZone");
      // The highest count is kept because the bike may have left the volume again by the time the
      // ride finishes.
      if (zone) most = std::max(most, zone->getComponent<TurnCameras>()->playerContacts());
    }
    ASSERT_TRUE(ride.finished());
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(ride.engine().find(std::string(name) + "/FinishZone")->getComponent<Finish_triger>(), nullptr);
    EXPECT_GT(most, 0) << "the player's bike entered the camera volume";
  }
}

}  // namespace
}  // namespace sl::game
