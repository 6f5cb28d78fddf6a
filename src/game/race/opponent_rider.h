#pragma once
// The computer opponent: a garage bike on the same physics as the player's, ridden by a
// controller that follows the level's path. Throttle and brake track the path's target speed
// ahead; the lean holds the bike's pitch near the slope under it on the ground and near the
// slope of the landing ahead in the air. The difficulty scales the target speeds and the
// reaction delay; nothing here looks at the player.
#include <deque>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl {
class RigidBody;
}

namespace sl::game {

// The line a good ride of the track took: x, y of the bike body and the speed there (z, m/s).
class RacePath : public Component {
 public:
  std::vector<Vec3> points;

  // Height of the line at x (clamped to its ends) and its slope angle there, radians.
  float heightAt(float x) const;
  float slopeAt(float x) const;
  // Target speed of the first point at or beyond x.
  float speedAt(float x) const;
  float endX() const { return points.empty() ? 0 : points.back().x; }
};

struct OpponentPace {
  float speedScale;     // share of the path's target speeds
  float reactionDelay;  // seconds between seeing and acting
};
// "Deficulti_Level": 0 easy, 1 normal, 2 expert; out-of-range values read as normal.
OpponentPace opponentPace(int difficulty);

class OpponentRider : public Component {
 public:
  Ref<RigidBody> body, frontWheel, rearWheel;
  Ref<Object> path;  // carries a RacePath
  // The garage bike's own tuning (copied from its template).
  float speed = 60;
  float groundedWeightFactor = 20;
  float inAirRotationSpeed = 10;
  float wheelSpinLimit = 0;
  // Lean rule: torque share = kp * pitch error - kd * pitch rate, within -1..1.
  float kp = 2.5f, kd = 0.45f;
  float recoverDelay = 1.5f;  // seconds on the ground after a crash before it rides on

  void onFirstFrame() override;
  void onPhysicsStep() override;

  int crashes() const { return crashes_; }
  bool finished() const { return finished_; }
  double finishTime() const { return finishTime_; }  // race seconds from the start, when finished
  bool started() const { return started_; }
  const OpponentPace& pace() const { return pace_; }
  float desiredPitch() const { return desired_; }

 private:
  struct Command {
    bool throttle = false, brake = false;
    float lean = 0;
  };
  // A car crossing the track, as the rider sees it: where and when it last turned back.
  struct Crossing {
    Ref<Object> car;
    Vec3 travel;
    float period = 0;
    float lastQ = 0, prevQ = 0;
    Vec3 turnAt;
    double turnTime = -1;
    int seen = 0;
    double arriveAt = -1;  // when it means to reach the car's path, once it has to wait
  };
  struct Pose {
    Ref<RigidBody> body;
    Vec3 offset;
    Quat rotation;
  };
  RacePath* line() const;
  void watchTraffic();
  bool carInLane(const Crossing& c, double t) const;
  float trafficTarget(float target);
  bool raceRunning() const;
  Command decide(float dt);
  void apply(const Command& c, float dt);
  void watchForCrash(float dt);
  void recover();

  OpponentPace pace_{0.9f, 0.15f};
  std::deque<Command> pending_;
  std::vector<Pose> poses_;
  std::vector<Crossing> traffic_;
  Vec3 rootStart_;
  Vec3 checkpoint_;
  bool onGround_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool down_ = false;
  int crashes_ = 0;
  float upsideDown_ = 0, stuck_ = 0, downFor_ = 0;
  double startTime_ = 0, finishTime_ = 0;
  float desired_ = 0;
  bool rearLocked_ = false;
};

}  // namespace sl::game
