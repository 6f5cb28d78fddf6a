#include "game/race/opponent_rider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/race/race_manager.h"
#include "game/race/race_rules.h"
#include "game/race/race_scene.h"
#include "game/riding/ride_logic.h"
#include "game/state/game_constant.h"

namespace sl::game {

SL_REGISTER_COMPONENT(RacePath) { reg.field("points", &RacePath::points); }

SL_REGISTER_COMPONENT(OpponentRider) {
  reg.field("body", &OpponentRider::body)
      .field("frontWheel", &OpponentRider::frontWheel)
      .field("rearWheel", &OpponentRider::rearWheel)
      .field("path", &OpponentRider::path)
      .field("speed", &OpponentRider::speed)
      .field("groundedWeightFactor", &OpponentRider::groundedWeightFactor)
      .field("inAirRotationSpeed", &OpponentRider::inAirRotationSpeed)
      .field("wheelSpinLimit", &OpponentRider::wheelSpinLimit)
      .field("kp", &OpponentRider::kp)
      .field("kd", &OpponentRider::kd)
      .field("recoverDelay", &OpponentRider::recoverDelay);
}

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kGravity = 9.81f;
// Traffic: how far ahead it watches a crossing car, how far either side of the car's middle
// along the track a wheel would touch it (half its length, a wheel's radius, a little room),
// the lane's half width either side of the bike, the time it keeps between the car and itself
// (seconds, and more per second ahead), and the braking and the pick-up it counts on (m/s²,
// less than a locked rear wheel or the throttle give).
constexpr float kCarLook = 80.0f, kCarReach = 2.6f, kCarLaneHalfWidth = 1.5f;
constexpr double kCarRoom = 0.4, kCarRoomGrowth = 0.08, kBrakeDecel = 2.5, kThrottleAccel = 2.0;
constexpr float kBalanceDelay = 0.06f;  // seconds from a pitch it sees to its lean
}  // namespace

// --- the line ---

float RacePath::heightAt(float x) const {
  if (points.empty()) return 0;
  if (x <= points.front().x) return points.front().y;
  if (x >= points.back().x) return points.back().y;
  // The points run along x: the first one beyond x closes the segment.
  const auto b = std::upper_bound(points.begin(), points.end(), x, [](float v, const Vec3& p) { return v < p.x; });
  const Vec3& hi = *b;
  const Vec3& lo = *(b - 1);
  const float t = hi.x > lo.x ? (x - lo.x) / (hi.x - lo.x) : 0;
  return lo.y + (hi.y - lo.y) * t;
}

float RacePath::slopeAt(float x) const {
  if (points.size() < 2) return 0;
  // Over a bike length, so that one short step of the line does not swing the rider.
  const float h = 1.0f;
  return std::atan2(heightAt(x + h) - heightAt(x - h), 2 * h);
}

float RacePath::speedAt(float x) const {
  if (points.empty()) return 0;
  const auto p = std::lower_bound(points.begin(), points.end(), x, [](const Vec3& q, float v) { return q.x < v; });
  return p == points.end() ? points.back().z : p->z;
}

OpponentPace opponentPace(int difficulty) {
  switch (difficulty) {
    case 0: return {0.62f, 0.25f};
    case 2: return {1.0f, 0.06f};
    default: return {0.74f, 0.15f};
  }
}

// --- the rider ---

RacePath* OpponentRider::line() const {
  Object* p = path.get();
  // A template cannot name its level's path: the level that holds the bike says which it is.
  for (Object* o = object().transform().parent(); !p && o; o = o->transform().parent())
    if (auto* level = o->getComponent<LevelViewModel_Handler>()) p = level->path.get();
  return p ? p->getComponent<RacePath>() : nullptr;
}

void OpponentRider::onFirstFrame() {
  pace_ = opponentPace(engine().settings().getInt(GameConstant::Deficulti, 1));
  rootStart_ = object().transform().position();
  checkpoint_ = rootStart_;
  poses_.clear();
  for (RigidBody* b : object().getComponentsInChildren<RigidBody>())
    poses_.push_back({b->refAs<RigidBody>(), b->position() - rootStart_, b->rotation()});
  auto& physics = engine().system<PhysicsWorld>();
  auto colliderOf = [](RigidBody* b) { return b ? b->object().getComponent<Collider>() : nullptr; };
  if (Collider* bodyCol = colliderOf(body.get()))
    for (RigidBody* wheel : {frontWheel.get(), rearWheel.get()})
      if (Collider* wheelCol = colliderOf(wheel)) physics.ignoreCollision(wheelCol, bodyCol);
  const float topSpin = wheelSpinLimit > 0 ? wheelSpinLimit : speed;
  for (RigidBody* w : {frontWheel.get(), rearWheel.get()})
    if (w) w->maxAngularVelocity = topSpin;
  if (!object().getComponent<DistanceCovered>()) object().addComponent<DistanceCovered>();
  traffic_.clear();
  Object* level = nullptr;
  for (Object* o = object().transform().parent(); o && !level; o = o->transform().parent())
    if (o->getComponent<LevelViewModel_Handler>()) level = o;
  if (level)
    for (RaceMover* m : level->getComponentsInChildren<RaceMover>())
      if (m->object().tag == "TrafficCar" && m->period > 0 && dot(m->travel, m->travel) > 0)
        traffic_.push_back({m->object().ref(), m->travel, m->period, 0, 0, {}, -1, 0});
}

void OpponentRider::watchTraffic() {
  // On the steps' clock (the end of this step), as the cars' own movers count their time.
  const float dt = engine().time().fixedDeltaTime;
  const double now = engine().time().fixedTime + dt;
  for (Crossing& c : traffic_) {
    Object* car = c.car.get();
    if (!car) continue;
    const Vec3 at = car->transform().position();
    const float q = dot(at, c.travel);
    // It came back to where its run starts and turned out again at the last look.
    if (c.seen >= 2 && c.lastQ < c.prevQ && q > c.lastQ) {
      c.turnTime = now - dt;
      c.turnAt = at - c.travel * (0.5f - 0.5f * std::cos(6.2831853f * dt / c.period));
    }
    c.prevQ = c.lastQ;
    c.lastQ = q;
    ++c.seen;
  }
}

bool OpponentRider::carInLane(const Crossing& c, double t) const {
  // Its run there and back is a smooth swing from the turning point.
  const double share = 0.5 - 0.5 * std::cos(6.283185307 * (t - c.turnTime) / c.period);
  const float z = c.turnAt.z + c.travel.z * static_cast<float>(share);
  return std::abs(z - body->position().z) < kCarLaneHalfWidth;
}

float OpponentRider::trafficTarget(float target) {
  RigidBody* b = body.get();
  RigidBody* front = frontWheel.get();
  RigidBody* rear = rearWheel.get();
  if (!b || !front || !rear) return target;
  const double now = engine().time().fixedTime + engine().time().fixedDeltaTime;
  const float v = std::max(b->velocity().x, 1.0f);
  // Only the next car ahead: its pace past one car is what it planned for that car.
  Crossing* next = nullptr;
  for (Crossing& c : traffic_) {
    Object* car = c.car.get();
    if (!car || c.turnTime < 0) continue;
    const float far = car->transform().position().x + kCarReach - rear->position().x;
    if (far >= 0 && (!next || car->transform().position().x < next->car->transform().position().x)) next = &c;
  }
  if (next) {
    Crossing& c = *next;
    // From the front wheel to the car's near side, and from the rear wheel past its far side.
    const float cx = c.car->transform().position().x;
    const float near = cx - kCarReach - front->position().x, far = cx + kCarReach - rear->position().x;
    // Already alongside it (it rides on through), or not yet in sight.
    if (near <= 0 || near > kCarLook) {
      c.arriveAt = -1;
      return target;
    }
    // Reaching the car's path t seconds from now at an even pace, is the lane clear while the
    // bike is on it, with room either side? The room grows with the time ahead, since the bike
    // will not keep to an even pace (hills, a knock on a hurdle).
    auto clearIn = [&](double t, double share) {
      const double speed = std::max(near / t, 3.0);
      const double until = t + (far - near) / speed;
      const double room = share * (kCarRoom + kCarRoomGrowth * t);
      for (double s = t - room; s <= until + room; s += 0.05)
        if (carInLane(c, now + s)) return false;
      return true;
    };
    // The latest it can get there braking all the way; it cannot wait longer than that.
    const double latest =
        v * v > 2 * kBrakeDecel * near ? (v - std::sqrt(v * v - 2 * kBrakeDecel * near)) / kBrakeDecel : 1e9;
    // And the soonest, on full throttle.
    const double soonest = (std::sqrt(v * v + 2 * kThrottleAccel * near) - v) / kThrottleAccel;
    // A plan holds while the lane stays clear then, and also when it gets there as late as it
    // can if it cannot slow enough to keep to it; one it has fallen too far behind for (a knock
    // on a hurdle) is made again.
    if (c.arriveAt > now) {
      const double wait = c.arriveAt - now;
      if (wait >= soonest && clearIn(wait, 0.5) && clearIn(std::min(wait, latest), 0.5))
        return std::min(target, static_cast<float>(near / wait));
      c.arriveAt = -1;
    }
    const double natural = near / v;
    if (clearIn(natural, 1)) return target;
    // The first time it can make with the most room it can have (the car's crossings leave a
    // long clear spell between them).
    const double last = std::min(latest, natural + c.period);
    for (double share : {1.0, 2.0 / 3, 1.0 / 3})
      for (double t = std::min(soonest, natural); t <= last; t += 0.05)
        if (clearIn(t, share)) {
          c.arriveAt = now + t;
          return std::min(target, static_cast<float>(near / t));
        }
    // None: on full throttle or braking as hard as it can, whichever keeps it in the car's way
    // for the shorter time.
    auto inTheWay = [&](double t) {
      int n = 0;
      const double until = t + (far - near) / std::max(near / t, 3.0);
      for (double s = t; s <= until; s += 0.02) n += carInLane(c, now + s);
      return n;
    };
    return inTheWay(soonest) <= inTheWay(std::min(latest, natural + c.period)) ? target : 0;
  }
  return target;
}

bool OpponentRider::raceRunning() const {
  Gameplay_Script_Handler* g = Gameplay_Script_Handler::gsh.get();
  return !g || g->raceStarted();
}

OpponentRider::Command OpponentRider::decide(float dt) {
  Command c;
  RacePath* l = line();
  RigidBody* b = body.get();
  if (!l || !b || l->points.empty()) return c;
  const Vec3 p = b->position(), v = b->velocity();
  if (finished_ || p.x > l->endX()) {
    c.brake = true;
    return c;
  }
  // The target a short way ahead, so it slows before a jump rather than on its lip.
  const float pace = l->speedAt(p.x + std::max(2.0f, v.x * 0.5f)) * pace_.speedScale;
  const float target = trafficTarget(pace);
  c.throttle = v.x < target;
  // Above the line's pace it brakes: a few m/s too fast into a kicker with a hump behind it throws
  // the bike over backwards. Waiting for a car it brakes as soon as it is too fast.
  c.brake = onGround_ && (v.x > target + 1.5f || (target < pace && v.x > target + 0.5f));

  float desired = l->slopeAt(p.x);
  if (!onGround_) {
    // Where the current arc meets the line: aim the bike at the slope there.
    float x = p.x, y = p.y, vy = v.y;
    for (float t = 0; t < 3.0f; t += 0.05f) {
      x += v.x * 0.05f;
      vy -= kGravity * 0.05f;
      y += vy * 0.05f;
      if (vy < 0 && y <= l->heightAt(x)) break;
    }
    desired = l->slopeAt(x);
  }
  desired_ = desired;
  const float pitch = signedPitchDegrees(b->eulerAngles().z) * kPi / 180.0f;
  const float rate = b->angularVelocity().z;
  c.lean = std::clamp(kp * (desired - pitch) - kd * rate, -1.0f, 1.0f);
  (void)dt;
  return c;
}

void OpponentRider::apply(const Command& c, float dt) {
  RigidBody* b = body.get();
  RigidBody* rear = rearWheel.get();
  if (!b || !rear) return;
  if (c.throttle) {
    if (rearLocked_) {
      rear->setFreezeRotation(false);
      rearLocked_ = false;
    }
    rear->addTorque({0, 0, -speed * dt}, ForceMode::Impulse);
  }
  if (c.brake != rearLocked_) {
    rear->setFreezeRotation(c.brake);
    rearLocked_ = c.brake;
  }
  // The rider's lean, no stronger than a player's held key.
  const float factor = onGround_ ? groundedWeightFactor : inAirRotationSpeed;
  b->addTorque({0, 0, c.lean * leanTorque(dt, 1, factor)});
}

void OpponentRider::onPhysicsStep() {
  RigidBody* b = body.get();
  if (!b || !rearWheel) return;
  const float dt = engine().time().fixedDeltaTime;
  // It watches the traffic from the start line, as a rider waiting for the off would.
  watchTraffic();
  if (!raceRunning()) return;
  if (!started_) {
    started_ = true;
    startTime_ = engine().time().fixedTime;  // the steps' clock: the same at any frame rate
  }
  const Vec3 down = -b->object().transform().up();
  const RaycastHit hit = engine().system<PhysicsWorld>().raycast(rearWheel->position(), down, 0.5f);
  onGround_ = hit.hit;

  if (RacePath* l = line(); l && !finished_ && b->position().x >= l->endX()) {
    finished_ = true;
    finishTime_ = engine().time().fixedTime - startTime_;
  }
  if (auto* d = object().getComponent<DistanceCovered>()) {
    if (d->restart.x > checkpoint_.x) checkpoint_ = d->restart;
  }

  watchForCrash(dt);
  if (down_) return;

  // What it decides about the pace now, it does after its reaction delay; its balance is a
  // reflex, as quick at every difficulty (a slow lean would only throw it off, not slow it).
  pending_.push_back(decide(dt));
  const float step = std::max(dt, 1e-4f);
  const std::size_t lag = static_cast<std::size_t>(std::lround(pace_.reactionDelay / step));
  const std::size_t balanceLag = std::min(lag, static_cast<std::size_t>(std::lround(kBalanceDelay / step)));
  while (pending_.size() > lag + 1) pending_.pop_front();
  if (pending_.size() > lag) {
    Command c = pending_.front();
    c.lean = pending_[pending_.size() - 1 - balanceLag].lean;
    apply(c, dt);
    pending_.pop_front();
  }
}

void OpponentRider::watchForCrash(float dt) {
  RigidBody* b = body.get();
  const Vec3 up = b->object().transform().up();
  if (down_) {
    downFor_ += dt;
    if (downFor_ >= recoverDelay) recover();
    return;
  }
  upsideDown_ = up.y < 0.1f ? upsideDown_ + dt : 0;
  stuck_ = (!finished_ && std::abs(b->velocity().x) < 0.5f) ? stuck_ + dt : 0;
  RacePath* l = line();
  const bool fell = l && b->position().y < l->heightAt(b->position().x) - 8;
  if (upsideDown_ > 0.4f || stuck_ > 3.0f || fell) {
    down_ = true;
    downFor_ = 0;
    ++crashes_;
    if (rearLocked_) {
      rearWheel->setFreezeRotation(false);
      rearLocked_ = false;
    }
    pending_.clear();
  }
}

void OpponentRider::recover() {
  // Back on its wheels at the last checkpoint it passed, as a player's respawn puts them.
  RacePath* l = line();
  Vec3 bodyOffset{0, 0, 0};
  for (const Pose& p : poses_)
    if (p.body.get() == body.get()) bodyOffset = p.offset;
  const float x = checkpoint_.x;
  const float y = l ? l->heightAt(x) + 0.3f : checkpoint_.y + bodyOffset.y;
  const Vec3 shift = Vec3{x, y, rootStart_.z + bodyOffset.z} - bodyOffset;
  for (Pose& p : poses_)
    if (RigidBody* r = p.body.get()) {
      r->setPosition(shift + p.offset);
      r->setRotation(p.rotation);
      r->setVelocity({0, 0, 0});
      r->setAngularVelocity({0, 0, 0});
    }
  down_ = false;
  upsideDown_ = stuck_ = 0;
}

}  // namespace sl::game
