/*
 * Plays one stunt level in an engine of its own: the constructor stores the settings, installs the
 * subsystems and loads project and scene, and each later frame call moves the ride on by the fixed
 * frame time. Whether the rider finished or crashed, and which bike is current, is read from
 * process-wide statics, so two rides alive at once would mix their state. Those statics are
 * cleared before a ride is set up and again when it is destroyed.
 */
#include "game/stunt/course/course_ride.h"

#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/project.h"
#include "engine/settings/settings.h"
#include "game/frontend/control_bindings.h"
#include "game/game_subsystems.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/state/game_statics.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game {

namespace {
EngineOptions engineOptions(const CourseRideOptions& o) {
  EngineOptions e;
  e.assetsDir = o.assetsDir;
  e.headless = true;
  return e;
}
}  // namespace

void resetCourseStatics() { resetGameStatics(); }

CourseRide::CourseRide(const CourseRideOptions& o, std::shared_ptr<InputSource> input) : engine_(engineOptions(o)) {
  resetCourseStatics();
  engine_.setSettings(Settings::inMemory());
  if (o.level > 0) engine_.settings().setInt(GameConstant::currentLevelpref, o.level);
  // Stored after the level, so a pair with the same key replaces the level set above.
  for (const auto& [key, value] : o.settings) engine_.settings().setInt(key, value);
  installGameSubsystems(engine_);  // a fresh game's statics: the bike is chosen after it
  GameConstant::vehicle_no = o.vehicle;
  GameConstant::userLevelFile = o.levelFile;
  GameConstant::userLevelName = o.levelFile.empty() ? std::string() : o.levelName;
  // What startGame installs for the ride itself, control bindings included, so a ride here
  // costs what it costs in the game.
  installControlBindings(engine_);
  loadProject(engine_);
  if (input) engine_.input().addSource(std::move(input));
  engine_.loadSceneNow(o.scene);
  frameTime_ = o.frameTime;
}

CourseRide::~CourseRide() { resetCourseStatics(); }

void CourseRide::frame() { engine_.runFrame(frameTime_); }

// With a manager the statics are not consulted: a completed level whose dialog is missing or
// hidden still counts as unfinished.
bool CourseRide::finished() const {
  if (GameplayManger* m = GameplayManger::inst.get())
    return m->phase() == GameplayManger::Phase::Completed && m->level_complete &&
           m->level_complete->activeInHierarchy();
  return BodyTrigger::finish;
}

bool CourseRide::crashed() const { return Motorcycle_Controller::crash; }

// A bike that still exists but is switched off, as the fail dialog leaves a crashed one, counts as
// none.
Motorcycle_Controller* CourseRide::bike() const {
  Motorcycle_Controller* b = Motorcycle_Controller::inst.get();
  return b && b->object().activeInHierarchy() ? b : nullptr;
}

Vec3 CourseRide::position() const {
  // The fallback is refreshed only by calls made while a bike is there, so call this every frame
  // if the last position matters.
  if (Motorcycle_Controller* b = bike())
    if (b->body) lastPos_ = b->body->position();
  return lastPos_;
}

}  // namespace sl::game
