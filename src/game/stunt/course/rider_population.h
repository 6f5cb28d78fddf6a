#pragma once
// A population of simple scripted riders, the measure of how hard a stunt level is for people
// who have not learned it: one holds the gas, one pulses it, one taps the leans, and seeded
// random riders tap a lean or the brake now and then. After a crash each presses C to go on
// from the last checkpoint, as a new player would. Every rider is seeded, so a table of who
// finishes is the same on every run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/stunt/course/course_ride.h"

namespace sl::game {

enum class RiderKind { HoldGas, GasPulses, LeanTaps, Random };

struct SimpleRider {
  RiderKind kind = RiderKind::HoldGas;
  unsigned seed = 0;  // random riders only
  std::string name() const;
};

// The three plain strategies, then `randomRiders` random ones with seeds 1..randomRiders.
std::vector<SimpleRider> riderPopulation(int randomRiders = 20);

struct PopulationOptions {
  int level = 1;
  int vehicle = 0;
  double frameTime = 1.0 / 60.0;
  double maxSeconds = 150;  // the countdown included; a rider slower than this has given up
  std::string assetsDir;
  // Plays this proof script until the bike has passed `fromCheckpoint` checkpoints, then hands
  // over to the rider: the ride from a checkpoint a player reached. Empty: from the start.
  std::string proofScript;
  int fromCheckpoint = 0;
  // Ends the ride once the rider has met the same crash this many times in a row (0: never).
  int stopAfterSameCrashes = 0;
};

// Where a rider died after coming back at a checkpoint.
struct RespawnCrash {
  int checkpoint = 0;  // the respawn point, by number (0: the start)
  double x = 0;        // where the crash happened
};

struct PopulationRide {
  bool finished = false;
  double seconds = 0;  // to the finish, or how long it rode
  int crashes = 0;
  double furthestX = 0;
  bool handedOver = false;  // the proof part reached the checkpoint asked for
  // The bike stopped without a crash (in a pit, against a wall) for 8 s: the rider gave up there.
  bool stuck = false;
  double stuckX = 0;
  std::vector<RespawnCrash> respawnCrashes;
  // The longest run of crashes in a row from one checkpoint within 15 m of each other: a rider
  // who meets the same end every time he comes back.
  int sameCrashRun = 0;
  double sameCrashX = 0;
  int sameCrashCheckpoint = 0;
};

PopulationRide rideSimpleRider(const SimpleRider& rider, const PopulationOptions& options);

}  // namespace sl::game
