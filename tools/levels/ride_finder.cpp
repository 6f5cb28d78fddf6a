// Finds an input script that rides a stunt level from the spawn to the finish, headless, and
// writes it as assets/levels/proofs/level_NN.txt.
//
// The rider is a feedback autopilot: on the ground it holds a target speed and keeps the bike
// parallel to the ground; in the air it predicts where it lands and turns the bike toward the
// slope there. The keys it presses each frame are recorded. What it does not know is how fast
// to ride each stretch, so the search varies a target speed per 10 m of track: after a failed
// ride (crash, stuck, too slow) it changes the speeds before the place of failure and keeps a
// change that gets further. The game is deterministic, so the recorded keys replay exactly; the
// finder replays every script it writes and writes nothing that does not finish.
//
//   ride_finder --level 3                 one level
//   ride_finder --all --jobs 6            every assets/levels/level_*.json, six at a time
//   ride_finder --level 2 --respawn 1     crash after checkpoint 1, press C, finish anyway
//                                         (writes level_02_respawn.txt)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/engine_components.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/riding/body_trigger.h"
#include "game/riding/checkpoint.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"

extern char** environ;

namespace {

using sl::Key;
using sl::Vec3;
using sl::game::CourseRide;
using sl::game::CourseRideOptions;
using sl::game::Motorcycle_Controller;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 9.81;

// The ground's top edge as the level file gives it, for looking ahead without touching the
// physics world (a query could change what the simulation does and the replay would differ).
struct Profile {
  std::vector<std::pair<double, double>> pts;

  double height(double x) const {
    if (pts.empty()) return 0;
    if (x <= pts.front().first) return pts.front().second;
    auto it = std::lower_bound(pts.begin(), pts.end(), std::make_pair(x, -1e9));
    if (it == pts.end()) return pts.back().second;
    auto prev = it - 1;
    const double dx = it->first - prev->first;
    return dx <= 0 ? it->second : prev->second + (it->second - prev->second) * (x - prev->first) / dx;
  }
  // Slope in degrees over a wheelbase-sized window.
  double slope(double x) const { return std::atan2(height(x + 0.6) - height(x - 0.6), 1.2) * 180.0 / kPi; }
  double endX() const { return pts.empty() ? 0 : pts.back().first; }
};

void collectProfile(const nlohmann::json& obj, Vec3 offset, Profile& out) {
  if (obj.contains("position")) {
    auto& p = obj["position"];
    offset = {offset.x + p[0].get<float>(), offset.y + p[1].get<float>(), 0};
  }
  if (obj.contains("components"))
    for (auto& c : obj["components"]) {
      const std::string type = c.value("type", "");
      const char* field = type == "Terrain" ? "points" : type == "MeshCollider" ? "profile" : nullptr;
      if (field && c.contains(field) && obj.value("tag", "") == "Ground")
        for (auto& p : c[field]) out.pts.emplace_back(p[0].get<double>() + offset.x, p[1].get<double>() + offset.y);
    }
  if (obj.contains("children"))
    for (auto& ch : obj["children"]) collectProfile(ch, offset, out);
}

Profile loadProfile(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file);
  nlohmann::json doc = nlohmann::json::parse(in);
  Profile p;
  for (auto& o : doc["objects"]) collectProfile(o, {0, 0, 0}, p);
  std::stable_sort(p.pts.begin(), p.pts.end(), [](auto& a, auto& b) { return a.first < b.first; });
  if (p.pts.empty()) throw std::runtime_error(file + ": no ground profile");
  return p;
}

float signedPitch(float z) { return z > 180.0f ? z - 360.0f : z; }

// What the search varies: a target speed per bucket of track.
struct Plan {
  static constexpr double kBucket = 10.0;
  std::vector<double> speed;
  std::vector<int> flip;  // buckets whose take-off is ridden as a back flip
  static int bucket(double x) { return std::max(0, static_cast<int>(std::floor(x / kBucket))); }
  bool flipAt(double x) const {
    const auto i = static_cast<std::size_t>(bucket(x));
    return i < flip.size() && flip[i];
  }
  double speedAt(double x) const {
    if (speed.empty()) return 18;
    const int i = std::clamp(static_cast<int>(std::floor(x / kBucket)), 0, static_cast<int>(speed.size()) - 1);
    return speed[static_cast<std::size_t>(i)];
  }
};

enum : unsigned { kGas = 1, kBrake = 2, kBack = 4, kFwd = 8, kRespawn = 16 };

struct Pilot {
  const Profile* profile = nullptr;
  Plan plan;
  int respawnAfter = 0;  // crash on purpose after passing this many checkpoints; 0: never
  // Run state.
  bool crashDone = false;  // the crash on purpose has happened
  int crashStart = -1;     // frame the crash on purpose began
  int crashFrame = -1;
  unsigned lastKeys = 0;
  bool wasInAir = false;
  bool flipping = false;
  double turned = 0;              // degrees turned since the flip began
  std::vector<int> flipTakeOffs;  // buckets of take-offs with air for a full turn
  double frameTime = 1.0 / 60.0;

  // Keys for this frame from the state the last frame left.
  unsigned decide(CourseRide& ride) {
    Motorcycle_Controller* b = ride.bike();
    const std::int64_t f = ride.frameCount();
    if (!b || !b->body) return 0;
    if (Motorcycle_Controller::crash) {
      if (crashStart >= 0) crashDone = true;
      // Tap C once the crash has settled; the new bike appears at the last checkpoint.
      if (crashFrame < 0) crashFrame = static_cast<int>(f);
      return f - crashFrame >= 20 && f - crashFrame < 24 ? static_cast<unsigned>(kRespawn) : 0u;
    }
    crashFrame = -1;
    // A brake zone locks the rear wheel until the brake key is next let go: tap it.
    if (b->brake && !(lastKeys & kBrake)) return lastKeys = kBrake;
    lastKeys = steer(*b, ride);
    return lastKeys;
  }

  unsigned steer(Motorcycle_Controller& bike, CourseRide& ride) {
    Motorcycle_Controller* b = &bike;
    sl::RigidBody& body = *b->body;
    const Vec3 p = body.position(), v = body.velocity();
    const double pitch = signedPitch(body.eulerAngles().z);
    const double omega = body.angularVelocity().z * 180.0 / kPi;
    unsigned keys = 0;

    if (respawnAfter > 0 && !crashDone && passed() >= respawnAfter) {
      // Crash on purpose: pull the front up hard, then throw the bike over the bars, until
      // the rider touches the ground.
      if (crashStart < 0) crashStart = static_cast<int>(ride.frameCount());
      // In the air, spin back through the landing: a held lean back on the ground only
      // balances a wheelie.
      if (b->inAir()) return kGas | kBack;
      const int t = (static_cast<int>(ride.frameCount()) - crashStart) % 150;
      return t < 75 ? (kGas | kBack) : (kBrake | kFwd);
    }

    const bool airborne = b->inAir();
    const bool takeOff = airborne && !wasInAir;
    wasInAir = airborne;
    if (airborne) {
      // Where and how steep the ground is where the arc meets it.
      double x = p.x, y = p.y, vx = v.x, vy = v.y, t = 0;
      const double dt = 0.04;
      while (t < 4.0 && y > profile->height(x) + 0.6) {
        x += vx * dt;
        vy -= kGravity * dt;
        y += vy * dt;
        t += dt;
      }
      if (takeOff && t >= 1.3) {
        flipTakeOffs.push_back(Plan::bucket(p.x));
        if (plan.flipAt(p.x)) {
          flipping = true;
          turned = 0;
        }
      }
      if (flipping) {
        // Hold the lean back until most of the turn is done; the landing control finishes it.
        turned += omega * frameTime;
        if (turned < 250) return kBack | (v.x < plan.speedAt(p.x) ? kGas : 0u);
        flipping = false;
      }
      const double target = std::clamp(profile->slope(x), -40.0, 40.0);
      const double want = std::clamp((target - pitch) * (t > 0.3 ? 2.5 : 5.0), -220.0, 220.0);
      if (omega < want - 25)
        keys |= kBack;
      else if (omega > want + 25)
        keys |= kFwd;
      if (v.x < plan.speedAt(p.x)) keys |= kGas;
      return keys;
    }

    flipping = false;
    const double vt = plan.speedAt(p.x + 4.0);
    if (v.x < vt)
      keys |= kGas;
    else if (v.x > vt + 4.0)
      keys |= kBrake;
    const double err = pitch - profile->slope(p.x);
    if (err > 14 || (err > 6 && omega > 30))
      keys |= kFwd;
    else if (err < -10 || (err < -4 && omega < -30))
      keys |= kBack;
    return keys;
  }

  static int passed() {
    sl::Object* last = sl::game::Checkpoint::lastPoint.get();
    if (!last) return 0;
    const std::string& n = last->name;  // "CheckpointN"
    return n.rfind("Checkpoint", 0) == 0 ? std::atoi(n.c_str() + 10) : 1;
  }
};

// Writes the pilot's keys into the raw input each frame and records them.
class PilotInput : public sl::InputSource {
 public:
  PilotInput(Pilot& pilot, CourseRide** ride) : pilot_(pilot), ride_(ride) {}
  void sample(sl::RawInput& raw, std::int64_t frame) override {
    const unsigned k = *ride_ ? pilot_.decide(**ride_) : 0;
    auto set = [&](Key key, bool on) { raw.keys[static_cast<std::size_t>(key)] = on; };
    set(Key::Up, k & kGas);
    set(Key::Down, (k & kBrake) && !(k & kGas));
    set(Key::Left, k & kBack);
    set(Key::Right, (k & kFwd) && !(k & kBack));
    set(Key::C, k & kRespawn);
    if (frames.size() <= static_cast<std::size_t>(frame)) frames.resize(static_cast<std::size_t>(frame) + 1, 0);
    frames[static_cast<std::size_t>(frame)] = k;
  }
  std::vector<unsigned> frames;

 private:
  Pilot& pilot_;
  CourseRide** ride_;
};

struct Outcome {
  bool finished = false;
  double progress = 0;  // furthest x reached
  double failX = 0;     // where it went wrong
  double seconds = 0;
  std::int64_t finishFrame = 0;
  std::string why;
  std::vector<unsigned> frames;
  bool respawned = false;
  std::vector<int> flipTakeOffs;
  int score = 0;
};

struct Job {
  CourseRideOptions ride;
  Profile profile;
  double finishX = 0;
  double maxSeconds = 170;
  int respawnAfter = 0;
  bool flips = true;
};

Outcome ridePilot(const Job& job, const Plan& plan) {
  Pilot pilot;
  pilot.profile = &job.profile;
  pilot.plan = plan;
  pilot.respawnAfter = job.respawnAfter;
  pilot.frameTime = job.ride.frameTime;
  CourseRide* current = nullptr;
  auto input = std::make_shared<PilotInput>(pilot, &current);
  CourseRide ride(job.ride, input);
  current = &ride;
  Outcome out;
  double stillSince = 0, lastX = -1e9;
  int crashes = 0, afterFinish = 0;
  // Frames, not scaled time: an end dialog freezes the scene and time would hardly pass.
  auto clock = [&] { return static_cast<double>(ride.frameCount()) * job.ride.frameTime; };
  while (clock() < job.maxSeconds) {
    ride.frame();
    const Vec3 p = ride.position();
    if (ride.finished()) {
      out.finished = true;
      out.finishFrame = ride.frameCount();
      break;
    }
    // Touching the finish is itself a rider contact: give the complete dialog a moment.
    if (sl::game::BodyTrigger::finish) {
      if (++afterFinish > 120) {
        out.why = "no complete dialog";
        out.failX = p.x;
        break;
      }
      continue;
    }
    if (Motorcycle_Controller::crash && pilot.crashStart < 0) {
      out.why = "crash";
      out.failX = p.x;
      break;
    }
    if (Motorcycle_Controller::crash && pilot.crashStart >= 0 && crashes == 0) crashes = 1;
    if (!Motorcycle_Controller::crash && crashes == 1) {
      crashes = 2;
      out.respawned = true;
    }
    if (crashes == 2 && Motorcycle_Controller::crash) {
      out.why = "crash after respawn";
      out.failX = p.x;
      break;
    }
    if (crashes == 1 && clock() - stillSince > 8) {
      out.why = "no respawn";
      out.failX = p.x;
      break;
    }
    out.progress = std::max(out.progress, static_cast<double>(p.x));
    if (std::fabs(p.x - lastX) > 1.0) {
      lastX = p.x;
      stillSince = clock();
    } else if (clock() - stillSince > 6.0) {
      out.why = "stuck";
      out.failX = p.x;
      break;
    }
  }
  if (out.finished && job.respawnAfter > 0 && !out.respawned) {
    out.finished = false;
    out.why = "no crash after the checkpoint";
  }
  if (!out.finished && out.why.empty()) {
    out.why = "too slow";
    out.failX = ride.position().x;
  }
  out.seconds = clock();
  out.flipTakeOffs = pilot.flipTakeOffs;
  out.score = Motorcycle_Controller::score;
  out.frames = input->frames;
  if (out.finished) out.frames.resize(static_cast<std::size_t>(out.finishFrame) + 1, 0);
  return out;
}

std::string keyName(unsigned bit) {
  switch (bit) {
    case kGas: return "Up";
    case kBrake: return "Down";
    case kBack: return "Left";
    case kFwd: return "Right";
    default: return "C";
  }
}

// Effective key bits as the input saw them (brake gives way to gas, forward to back).
unsigned effective(unsigned k) {
  if (k & kGas) k &= ~kBrake;
  if (k & kBack) k &= ~kFwd;
  return k;
}

std::string scriptText(const Outcome& o, const std::string& header) {
  std::ostringstream s;
  s << header;
  unsigned prev = 0;
  for (std::size_t f = 0; f <= o.frames.size(); ++f) {
    const unsigned k = f < o.frames.size() ? effective(o.frames[f]) : 0;
    for (unsigned bit : {kGas, kBrake, kBack, kFwd, kRespawn}) {
      if ((k & bit) && !(prev & bit)) s << f << " keydown " << keyName(bit) << "\n";
      if (!(k & bit) && (prev & bit)) s << f << " keyup " << keyName(bit) << "\n";
    }
    prev = k;
  }
  return s.str();
}

// Plays a script as the tests do; returns the frame of the finish or -1.
std::int64_t replay(const Job& job, const std::string& text, std::int64_t maxFrames) {
  auto script = std::make_shared<sl::ScriptedInput>(sl::ScriptedInput::parse(text, "proof"));
  CourseRide ride(job.ride, script);
  while (ride.frameCount() < maxFrames) {
    ride.frame();
    if (ride.finished()) return ride.frameCount();
  }
  return -1;
}

int findLevel(const Job& job, const std::string& outFile, int attempts, unsigned seed, bool verbose) {
  const auto buckets = static_cast<std::size_t>(std::ceil(job.profile.endX() / Plan::kBucket)) + 1;
  Plan best;
  best.speed.assign(buckets, 20.0);
  Outcome bestOut = ridePilot(job, best);
  std::mt19937 rng(seed);
  int tries = 1;
  auto report = [&](const Outcome& o, const char* what) {
    if (verbose)
      std::fprintf(stderr, "[%s] try %d %s: %s at x=%.1f, best %.1f, %.1f s\n", outFile.c_str(), tries, what,
                   o.finished ? "finished" : o.why.c_str(), o.failX, o.progress, o.seconds);
  };
  report(bestOut, "start");
  while (!bestOut.finished && tries < attempts) {
    Plan cand = best;
    std::uniform_real_distribution<double> uni(0, 1);
    // Change the speeds over a stretch before the failure: a slower approach, a faster one,
    // or a fresh random profile there.
    const int failB = static_cast<int>(bestOut.failX / Plan::kBucket);
    const int span = 1 + static_cast<int>(uni(rng) * 7);
    const int from = std::max(0, failB - span - static_cast<int>(uni(rng) * 3)), to = std::max(from, failB);
    const double mode = uni(rng);
    const double factor = 0.55 + uni(rng) * 0.8;
    // A hazard that needs time (a net that drops, a ladder that slides in) wants one slow
    // speed over a long approach.
    const double slow = 3.0 + uni(rng) * 9.0;
    const int first = mode < 0.75 ? from : std::max(0, failB - 12);
    for (int i = first; i <= to && i < static_cast<int>(buckets); ++i) {
      double& s = cand.speed[static_cast<std::size_t>(i)];
      if (mode < 0.4)
        s = std::clamp(s * factor, 3.0, 30.0);
      else if (mode < 0.75)
        s = 4.0 + uni(rng) * 24.0;
      else
        s = slow;
    }
    Outcome o = ridePilot(job, cand);
    ++tries;
    const bool better = o.finished || o.progress > bestOut.progress + 0.5 ||
                        (std::fabs(o.progress - bestOut.progress) <= 0.5 && o.failX >= bestOut.failX);
    if (better) {
      best = cand;
      bestOut = o;
      report(o, "kept");
    }
  }
  // A finished ride: try a back flip off each jump with the air for one, keeping those that
  // still finish, so that the proof shows the flips the level rewards.
  if (bestOut.finished && job.flips) {
    best.flip.assign(buckets, 0);
    for (int b : std::vector<int>(bestOut.flipTakeOffs)) {
      Plan cand = best;
      if (static_cast<std::size_t>(b) >= cand.flip.size()) continue;
      cand.flip[static_cast<std::size_t>(b)] = 1;
      Outcome o = ridePilot(job, cand);
      ++tries;
      if (o.finished && o.score > bestOut.score) {
        best = cand;
        bestOut = o;
        report(o, "flip kept");
      }
    }
  }
  if (!bestOut.finished) {
    std::fprintf(stderr, "%s: not found after %d rides; got to x=%.1f (%s)\n", outFile.c_str(), tries, bestOut.progress,
                 bestOut.why.c_str());
    return 1;
  }
  std::ostringstream header;
  header << "# Proof ride: played on Level1 with \"Selected Level\" = " << job.ride.level << " and bike "
         << job.ride.vehicle << ", it reaches the finish at frame " << bestOut.finishFrame << " ("
         << bestOut.finishFrame * job.ride.frameTime << " s at " << 1.0 / job.ride.frameTime << " frames a second).\n"
         << "# Written by tools/levels/ride_finder";
  if (job.respawnAfter > 0) header << " --respawn " << job.respawnAfter;
  header << "; do not edit by hand.\n";
  const std::string text = scriptText(bestOut, header.str());
  const std::int64_t at = replay(job, text, bestOut.finishFrame + 600);
  if (at < 0) {
    std::fprintf(stderr, "%s: the recorded keys did not replay to the finish\n", outFile.c_str());
    return 1;
  }
  fs::create_directories(fs::path(outFile).parent_path());
  std::ofstream(outFile) << text;
  std::printf("%s: finished in %.1f s after %d rides, score %d%s\n", outFile.c_str(), at * job.ride.frameTime, tries,
              bestOut.score, bestOut.respawned ? " (with a respawn)" : "");
  return 0;
}

int usage() {
  std::fputs(
      "usage: ride_finder (--level N | --all) [--respawn K] [--jobs J] [--attempts A] [--seed S]\n"
      "                   [--scene NAME] [--frame-time S] [--out DIR] [--quiet] [--no-flips]\n"
      "Writes assets/levels/proofs/level_NN.txt (level_NN_respawn.txt with --respawn).\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sl::registerEngineComponents(sl::ComponentRegistry::global());
  sl::game::registerGameComponents(sl::ComponentRegistry::global());
  std::vector<int> levels;
  bool all = false, verbose = true, flips = true;
  int jobs = 1, attempts = 400, respawn = 0;
  unsigned seed = 1;
  std::string scene = "Level1", outDir, assets;
  double frameTime = 1.0 / 60.0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--level")
        levels.push_back(std::stoi(next()));
      else if (a == "--all")
        all = true;
      else if (a == "--jobs")
        jobs = std::max(1, std::stoi(next()));
      else if (a == "--attempts")
        attempts = std::stoi(next());
      else if (a == "--seed")
        seed = static_cast<unsigned>(std::stoul(next()));
      else if (a == "--respawn")
        respawn = std::stoi(next());
      else if (a == "--scene")
        scene = next();
      else if (a == "--frame-time")
        frameTime = std::stod(next());
      else if (a == "--out")
        outDir = next();
      else if (a == "--assets")
        assets = next();
      else if (a == "--quiet")
        verbose = false;
      else if (a == "--no-flips")
        flips = false;
      else
        return usage();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ride_finder: %s\n", e.what());
      return usage();
    }
  }
  const fs::path assetsDir = assets.empty() ? fs::path(STUNTLINE_SOURCE_DIR) / "assets" : fs::path(assets);
  if (outDir.empty()) outDir = (assetsDir / "levels" / "proofs").string();
  if (all) {
    for (int n = 1;; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "level_%02d.json", n);
      if (!fs::exists(assetsDir / "levels" / name)) break;
      levels.push_back(n);
    }
  }
  if (levels.empty()) return usage();

  if (levels.size() > 1) {
    // One process per level, at most `jobs` at a time.
    std::vector<pid_t> running;
    int failed = 0;
    auto reap = [&] {
      int status = 0;
      const pid_t pid = wait(&status);
      running.erase(std::remove(running.begin(), running.end(), pid), running.end());
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    };
    for (int n : levels) {
      while (static_cast<int>(running.size()) >= jobs) reap();
      std::vector<std::string> args = {argv[0],
                                       "--level",
                                       std::to_string(n),
                                       "--attempts",
                                       std::to_string(attempts),
                                       "--seed",
                                       std::to_string(seed),
                                       "--scene",
                                       scene,
                                       "--out",
                                       outDir,
                                       "--respawn",
                                       std::to_string(respawn),
                                       "--assets",
                                       assetsDir.string()};
      if (!verbose) args.push_back("--quiet");
      if (!flips) args.push_back("--no-flips");
      std::vector<char*> cargv;
      for (auto& s : args) cargv.push_back(s.data());
      cargv.push_back(nullptr);
      pid_t pid = 0;
      if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, cargv.data(), environ) != 0) {
        std::perror("ride_finder: posix_spawn");
        return 1;
      }
      running.push_back(pid);
    }
    while (!running.empty()) reap();
    if (failed) std::fprintf(stderr, "ride_finder: %d level(s) without a proof\n", failed);
    return failed ? 1 : 0;
  }

  const int n = levels.front();
  Job job;
  job.ride.scene = scene;
  job.ride.level = scene == "Level1" ? n : 0;
  job.ride.frameTime = frameTime;
  job.ride.assetsDir = assetsDir.string();
  job.respawnAfter = respawn;
  job.flips = flips;
  char name[64];
  std::snprintf(name, sizeof name, "level_%02d.json", n);
  const fs::path levelFile = scene == "Level1" ? assetsDir / "levels" / name : assetsDir / "scenes" / (scene + ".json");
  try {
    job.profile = loadProfile(levelFile.string());
    std::snprintf(name, sizeof name, respawn > 0 ? "level_%02d_respawn.txt" : "level_%02d.txt", n);
    return findLevel(job, (fs::path(outDir) / name).string(), attempts, seed, verbose);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ride_finder: level %d: %s\n", n, e.what());
    return 1;
  }
}
