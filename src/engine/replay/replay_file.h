#pragma once
// A replay: the inputs the game acted on at each physics step, with what it needs to play the
// same ride again (version, level, bike, ride settings) and a checksum of the bike's state
// every second so that a playback that no longer matches can say where. Format: docs/replays.md.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/input/input.h"

namespace sl {

// A replay file that cannot be read: damaged, truncated, another format or a newer version.
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Version 2 added the pad's stick and triggers to each step; version 1 files still load (their
// steps read the pad at rest).
constexpr std::uint16_t kReplayFormatVersion = 2;
constexpr std::uint16_t kOldestReplayFormatVersion = 1;

// What a reader accepts. A step length outside the engine's range, a ride longer than an hour
// of game time or a file past 16 MiB is refused before anything is allocated for it: a real
// hour-long ride at the default step is about 3 MB.
constexpr double kMaxRideSeconds = 3600.0;
constexpr std::uint64_t kMaxReplayFileBytes = 16ull << 20;
// The most steps a ride of kMaxRideSeconds holds at the given step length.
std::uint64_t maxRideSteps(float fixedDeltaTime);

// What the game read at one physics step: the ride keys, gamepad buttons 0..15, the
// accelerometer's x (the only axis the bike reads), the pad's stick and triggers as read (the
// bike leans and drives in proportion to them), and the game's own bits.
struct StepInput {
  std::uint16_t keys = 0;
  std::uint16_t pad = 0;
  float accelX = 0;
  // Bits the game records of its own state where that state is set between frames but acts
  // on the ride (a countdown's hold on the bike); the engine only carries them.
  std::uint8_t game = 0;
  float stickX = 0, stickY = 0;
  float triggerLeft = 0, triggerRight = 0;
  bool operator==(const StepInput&) const = default;
};

// The keys a replay carries, in bit order. Escape and R stay out: leaving a playback or
// restarting the level are the viewer's, not the ride's.
const std::vector<Key>& replayKeys();
StepInput captureStep(const RawInput& raw);
// Writes the step's keys, buttons, stick, triggers and acceleration over raw; other keys stay
// as they are.
void applyStep(const StepInput& step, RawInput& raw);

// Where one body of the bike was: a ghost of the run is drawn from these.
struct BodyPose {
  Vec3 position;
  Quat rotation;
};

struct ReplayHeader {
  std::string gameVersion;
  std::string level;
  std::string bike;
  std::map<std::string, std::string> settings;  // the settings that change the ride, as text
  float fixedDeltaTime = 0.02f;
  std::uint32_t checksumEvery = 50;  // steps between checksums (one second at 0.02 s)
  std::uint32_t poseEvery = 10;      // steps between pose samples (5 a second at 0.02 s)
  bool finished = false;
  float seconds = 0;  // the run's time when finished
  std::int32_t score = 0;
  std::int64_t recordedAtMs = 0;  // wall clock, for pruning and the list of runs
};

struct Replay {
  ReplayHeader header;
  std::vector<StepInput> steps;
  std::vector<std::uint64_t> checksums;  // after step (i + 1) * checksumEvery - 1
  // The bike's bodies, poseBodies of them per sample; sample i is the state after step
  // i * poseEvery (sample 0 before the first step). Positions to the millimetre near the first
  // body, rotations to about 1/30000.
  std::uint16_t poseBodies = 0;
  std::vector<BodyPose> poses;
  std::size_t poseSamples() const { return poseBodies ? poses.size() / poseBodies : 0; }

  // The CRC-32 a decoded file ended with (0 for a replay that was not read from bytes): the
  // file's identity for the record of the game's own runs.
  std::uint32_t fileCrc = 0;

  std::string encode() const;
  // Throws ReplayError with a message naming what is wrong: every header field is checked for
  // its type and range, and the counts (steps, checksums, pose samples) against the header and
  // the file's size before anything is made of them.
  static Replay decode(const std::string& bytes, const std::string& name = "replay");
  // Opens regular files only (a pipe, a device or a link to one is refused without reading),
  // refuses one past kMaxReplayFileBytes before reading, and reads it once.
  static Replay load(const std::string& path);
  // Writes to a temporary file and renames it, so a crash never leaves half a replay.
  void save(const std::string& path) const;
};

// The whole of a regular file of at most maxBytes, read once; throws ReplayError naming the path
// for anything else (missing, a directory, a pipe, a device, too large).
std::string readRegularFile(const std::string& path, std::uint64_t maxBytes, const char* what = "replay");

// FNV-1a over the bits of the given floats: equal only when the state is bit-identical.
std::uint64_t hashFloats(const float* values, std::size_t count, std::uint64_t seed = 1469598103934665603ull);

}  // namespace sl
