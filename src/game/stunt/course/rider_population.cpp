/*
 * Rides a level with players that press keys by simple rules, and measures how far they get and
 * where they keep crashing. For each frame the input source either passes on the proof script's
 * keys or, after the hand-over, turns the frame number and the crash state into key bits. The ride
 * loop runs a frame, then reads finish, crash and position, until the rider finishes, gets stuck,
 * repeats a crash too often or runs out of frames. Crashes are counted, and a standstill ends the
 * ride, only after the hand-over. Checkpoint and crash state are process-wide, so rides must run
 * one after another.
 */
#include "game/stunt/course/rider_population.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"

namespace sl::game {

namespace {

// Bits, so that keys combine: kGas | kBack is 5, gas with a lean back.
enum : unsigned { kGas = 1, kBrake = 2, kBack = 4, kFwd = 8, kGoOn = 16, kRestart = 32 };

// The number of the last checkpoint passed ("CheckpointN"), 0 before the first.
int checkpointsPassed() {
  const Object* last = Checkpoint::lastPoint.get();
  if (!last) return 0;
  const std::string& n = last->name;
  // The digits start after the ten letters of the prefix: "Checkpoint12" gives 12. A checkpoint
  // with another name still counts as one passed.
  return n.rfind("Checkpoint", 0) == 0 ? std::atoi(n.c_str() + 10) : 1;
}

// A small generator of our own: the standard distributions differ between libraries, and the
// table must not.
struct Dice {
  std::uint64_t state;
  // The + 1 keeps seed 0 from giving state 0, from which the shifts below would never get away.
  explicit Dice(unsigned seed) : state(0x9E3779B97F4A7C15ull * (seed + 1)) {}
  double uniform(double lo, double hi) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The upper 53 bits fit a double exactly, so the fraction runs from 0 to just under 1.
    return lo + (hi - lo) * static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
  }
};

class RiderInput : public InputSource {
 public:
  RiderInput(const SimpleRider& rider, const PopulationOptions& o)
      : rider_(rider), frameTime_(o.frameTime), dice_(rider.seed), handOverAt_(o.fromCheckpoint) {
    if (!o.proofScript.empty()) proof_ = std::make_unique<ScriptedInput>(ScriptedInput::parse(o.proofScript, "proof"));
    nextTap_ = secondsToFrames(dice_.uniform(0.5, 2.0));
  }

  bool handedOver() const { return !proof_; }

  void sample(RawInput& raw, std::int64_t frame) override {
    // The hand-over waits until the bike is not crashed, so the rider never inherits a crash of
    // the script's.
    if (proof_ && checkpointsPassed() >= handOverAt_ && !Motorcycle_Controller::crash) {
      proof_.reset();
      riderStart_ = frame;
    }
    if (proof_) {
      proof_->sample(raw, frame);
      return;
    }
    // Counted from the hand-over, so each rider's pattern starts at frame 0 wherever the script
    // ended.
    const unsigned k = decide(frame - riderStart_);
    auto set = [&](Key key, bool on) { raw.keys[static_cast<std::size_t>(key)] = on; };
    set(Key::Up, k & kGas);
    set(Key::Down, k & kBrake);
    set(Key::Left, k & kBack);
    set(Key::Right, k & kFwd);
    set(Key::C, k & kGoOn);
    set(Key::R, k & kRestart);
  }

 private:
  std::int64_t secondsToFrames(double s) const { return static_cast<std::int64_t>(std::lround(s / frameTime_)); }

  unsigned decide(std::int64_t f) {
    if (Motorcycle_Controller::crash) {
      // Look at the crash for a second, then press C, or R before the first checkpoint.
      if (crashFrame_ < 0) crashFrame_ = f;
      const std::int64_t since = f - crashFrame_, wait = secondsToFrames(1.0);
      const unsigned key = checkpointsPassed() > 0 ? kGoOn : kRestart;
      // At 1/60 s the key is down for frames 60 to 63 of the crash and then released; it is not
      // pressed again for the same crash.
      return since >= wait && since < wait + 4 ? key : 0u;
    }
    // Forgotten as soon as the rider is up, so the next crash gets its own full second.
    crashFrame_ = -1;
    switch (rider_.kind) {
      case RiderKind::HoldGas: return kGas;
      case RiderKind::GasPulses: {
        // A second on, half a second off.
        const std::int64_t period = secondsToFrames(1.5);
        return f % period < secondsToFrames(1.0) ? static_cast<unsigned>(kGas) : 0u;
      }
      case RiderKind::LeanTaps: {
        // Gas held; every second a short tap, back and forward in turn.
        const std::int64_t period = secondsToFrames(1.0), tap = secondsToFrames(0.15);
        // At 1/60 s a period is 60 frames and a tap its last 9: frames 51 to 59 lean back, 111 to
        // 119 forward.
        const std::int64_t n = f / period;
        if (f % period >= period - tap) return kGas | (n % 2 == 0 ? kBack : kFwd);
        return kGas;
      }
      case RiderKind::Random: break;
    }
    // Gas held; every 0.5-2 s a tap of 0.07-0.33 s on a lean or the brake (gas let go then).
    if (f >= nextTap_ && tapEnd_ <= f) {
      // The order of the draws (key, length, pause) is part of the result: changing it changes
      // every random rider's ride. The pause counts from the tap's end, so taps cannot overlap. A
      // tap that falls due during a crash starts once the rider is up again.
      const double pick = dice_.uniform(0, 3);
      tapKey_ = pick < 1 ? kBack : pick < 2 ? kFwd : kBrake;
      tapEnd_ = f + std::max<std::int64_t>(1, secondsToFrames(dice_.uniform(0.07, 0.33)));
      nextTap_ = tapEnd_ + secondsToFrames(dice_.uniform(0.5, 2.0));
    }
    if (f < tapEnd_) return tapKey_ == kBrake ? static_cast<unsigned>(kBrake) : kGas | tapKey_;
    return kGas;
  }

  SimpleRider rider_;
  double frameTime_;
  Dice dice_;
  int handOverAt_;
  std::unique_ptr<ScriptedInput> proof_;
  std::int64_t riderStart_ = 0, crashFrame_ = -1, nextTap_ = 0, tapEnd_ = 0;
  unsigned tapKey_ = 0;
};

}  // namespace

std::string SimpleRider::name() const {
  switch (kind) {
    case RiderKind::HoldGas: return "hold gas";
    case RiderKind::GasPulses: return "gas pulses";
    case RiderKind::LeanTaps: return "lean taps";
    case RiderKind::Random: return "random " + std::to_string(seed);
  }
  return "?";
}

std::vector<SimpleRider> riderPopulation(int randomRiders) {
  std::vector<SimpleRider> out = {{RiderKind::HoldGas, 0}, {RiderKind::GasPulses, 0}, {RiderKind::LeanTaps, 0}};
  for (int i = 1; i <= randomRiders; ++i) out.push_back({RiderKind::Random, static_cast<unsigned>(i)});
  return out;
}

PopulationRide rideSimpleRider(const SimpleRider& rider, const PopulationOptions& o) {
  CourseRideOptions ro;
  ro.level = o.level;
  ro.vehicle = o.vehicle;
  ro.frameTime = o.frameTime;
  ro.assetsDir = o.assetsDir;
  // Kept here as well as given to the ride, because the loop asks it whether the hand-over has
  // happened.
  auto input = std::make_shared<RiderInput>(rider, o);
  CourseRide ride(ro, input);
  PopulationRide out;
  bool wasCrashed = false;
  int runCheckpoint = -1;
  double runX = 0;
  int run = 0;
  // Far from any real position, so the first frame counts as movement and starts the standstill
  // clock.
  double stillX = -1e9;
  std::int64_t stillSince = 0;
  // Counted in frames: an end dialog freezes scaled time.
  const auto maxFrames = static_cast<std::int64_t>(o.maxSeconds / o.frameTime);
  while (ride.frameCount() < maxFrames) {
    ride.frame();
    if (ride.finished()) {
      out.finished = true;
      break;
    }
    const bool crashed = ride.crashed();
    const Vec3 p = ride.position();
    // Frames spent crashed are left out, so a bike sliding on after a crash gains no distance.
    if (!crashed) out.furthestX = std::max(out.furthestX, static_cast<double>(p.x));
    // Only the first frame of a crash counts, however long the flag stays up.
    if (crashed && !wasCrashed && input->handedOver()) {
      ++out.crashes;
      const int cp = checkpointsPassed();
      out.respawnCrashes.push_back({cp, p.x});
      // Measured from the first crash of the run, not the one before, so a run cannot drift along
      // the level: after crashes at 100 and 110, one at 120 is 20 m from the first and starts a
      // new run.
      if (cp == runCheckpoint && std::fabs(p.x - runX) <= 15.0) {
        ++run;
      } else {
        run = 1;
        runCheckpoint = cp;
        runX = p.x;
      }
      if (run > out.sameCrashRun) {
        out.sameCrashRun = run;
        out.sameCrashX = runX;
        out.sameCrashCheckpoint = runCheckpoint;
      }
      if (o.stopAfterSameCrashes > 0 && run >= o.stopAfterSameCrashes) break;
    }
    wasCrashed = crashed;
    // The mark moves only after more than 1 m, so slow progress adds up: at 0.5 m/s the clock
    // restarts about every 2 s. A crash restarts it too, which keeps the wait for a respawn from
    // counting as stuck.
    if (crashed || std::fabs(p.x - stillX) > 1.0) {
      stillX = p.x;
      stillSince = ride.frameCount();
    } else if (input->handedOver() && (ride.frameCount() - stillSince) * o.frameTime > 8.0) {
      out.stuck = true;
      out.stuckX = p.x;
      break;
    }
  }
  out.handedOver = input->handedOver();
  out.seconds = static_cast<double>(ride.frameCount()) * o.frameTime;
  return out;
}

}  // namespace sl::game
