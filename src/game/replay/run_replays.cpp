#include "game/replay/run_replays.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_system.h"
#include "game/race/race_manager.h"
#include "game/race/race_rules.h"
#include "game/race/race_scene.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"
#include "game/trials/record_runs.h"

namespace sl::game {

namespace fs = std::filesystem;

// Each body's 13 floats are folded into the running hash, so the order of the bodies matters as
// well as their values. Without a bike the hash is 0.
std::uint64_t bikeStateHash() {
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  if (!bike) return 0;
  std::uint64_t h = 1469598103934665603ull;
  for (RigidBody* b : bike->object().getComponentsInChildren<RigidBody>()) {
    const Vec3 p = b->position(), v = b->velocity(), w = b->angularVelocity();
    const Quat q = b->rotation();
    const float f[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z};
    h = hashFloats(f, std::size(f), h);
  }
  return h;
}

// Poses are appended in body order without clearing the list, and makeGhost and lateFrame look
// them up by that index.
void bikePoses(std::vector<BodyPose>& out) {
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  if (!bike) return;
  for (RigidBody* b : bike->object().getComponentsInChildren<RigidBody>())
    out.push_back({b->position(), b->rotation()});
}

void hookRideReplays(ReplaySystem& replay) {
  replay.setStateHash(&bikeStateHash);
  replay.setPoseSource(&bikePoses);
  replay.captureGame = []() -> std::uint8_t {
    GameplayManger* m = GameplayManger::inst.get();
    RigidBody* b = m ? m->rb.get() : nullptr;
    Gameplay_Script_Handler* race = Gameplay_Script_Handler::gsh.get();
    return static_cast<std::uint8_t>((b && b->isKinematic ? 1 : 0) | (race && race->raceStarted() ? 2 : 0) |
                                     (Motorcycle_Controller::respawnAsked ? 4 : 0));
  };
  replay.applyGame = [](std::uint8_t bits) {
    GameplayManger* m = GameplayManger::inst.get();
    RigidBody* b = m ? m->rb.get() : nullptr;
    const bool held = (bits & 1) != 0;
    if (b && b->isKinematic != held) b->setKinematic(held);
    // Bit 2: a tap of the restart key sends the rider back to the last checkpoint at this step
    // (the key itself is the viewer's, not the ride's).
    if (bits & 4) Motorcycle_Controller::respawnAsked = true;
    // Bit 1: the race's racers have gone (a replay from before this bit starts no race).
    if (Gameplay_Script_Handler* race = Gameplay_Script_Handler::gsh.get()) {
      race->startHeldByReplay = false;
      if ((bits & 2) && !race->raceStarted()) race->RccControlsActive();
      race->startHeldByReplay = true;
    }
  };
}

namespace {
// The settings a ride depends on beyond the bike: which flow the gameplay scene plays, the
// level, the race's world and its opponent's pace, how the bike reads a pad and the gas. Each as
// the game reads it, default included.
struct RideKey {
  std::string key;
  int fallback;
};
const std::vector<RideKey>& rideKeys() {
  static const std::vector<RideKey> keys = {
      {GameConstant::ModePref, kModeStunt},
      {GameConstant::Season, 0},
      {GameConstant::Deficulti, 1},
      {Motorcycle_Controller::kPadDeadZoneKey, Motorcycle_Controller::kPadDeadZoneDefault},
      {Motorcycle_Controller::kGasToggleKey, 0}};
  return keys;
}

// The header's setting that names a player's own level.
const std::string kUserLevelKey = "User Level";

bool plainUserLevelName(const std::string& n) {
  if (n.empty() || n.size() > 64) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// A whole number from a ride setting; false for anything else.
bool settingNumber(const ReplayHeader& header, const std::string& key, long long& out) {
  auto it = header.settings.find(key);
  if (it == header.settings.end() || it->second.empty() || it->second.size() > 12) return false;
  try {
    std::size_t used = 0;
    out = std::stoll(it->second, &used);
    return used == it->second.size();
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

std::map<std::string, std::string> rideSettings(Engine& engine) {
  std::map<std::string, std::string> out;
  const Settings& s = engine.settings();
  if (s.hasKey(GameConstant::currentLevelpref))
    out[GameConstant::currentLevelpref] = std::to_string(s.getInt(GameConstant::currentLevelpref, 1));
  out["vehicle"] = std::to_string(GameConstant::vehicle_no);
  for (const RideKey& k : rideKeys()) out[k.key] = std::to_string(s.getInt(k.key, k.fallback));
  if (playsRace(s.getInt(GameConstant::ModePref, kModeStunt)))
    out[kRaceSeedKey] = std::to_string(raceSeed());
  else if (GameConstant::playsUserLevel())
    out[kUserLevelKey] = GameConstant::userLevelName;
  return out;
}

void applyRideSettings(Engine& engine, const ReplayHeader& header) {
  long long v = 0;
  auto in32 = [](long long x) { return x >= INT32_MIN && x <= INT32_MAX; };
  if (settingNumber(header, GameConstant::currentLevelpref, v) && in32(v))
    engine.settings().setInt(GameConstant::currentLevelpref, static_cast<int>(v));
  if (settingNumber(header, "vehicle", v) && in32(v)) GameConstant::vehicle_no = static_cast<int>(v);
  // A replay from before these were kept rode the stunt flow with the defaults.
  for (const RideKey& k : rideKeys())
    engine.settings().setInt(k.key, settingNumber(header, k.key, v) && in32(v) ? static_cast<int>(v) : k.fallback);
  if (settingNumber(header, kRaceSeedKey, v) && v >= 0 && v <= UINT32_MAX) holdRaceSeed(static_cast<std::uint32_t>(v));
  // A run on a player's own level replays on that level, from the data folder's levels/.
  GameConstant::userLevelFile.clear();
  GameConstant::userLevelName.clear();
  if (auto own = header.settings.find(kUserLevelKey); own != header.settings.end() && plainUserLevelName(own->second)) {
    const std::string& replays = engine.system<ReplaySystem>().folder();
    if (!replays.empty()) {
      GameConstant::userLevelFile = (fs::path(replays).parent_path() / "levels" / (own->second + ".json")).string();
      GameConstant::userLevelName = own->second;
    }
  }
}

std::string runLevelName(const ReplayHeader& header) {
  // Every part is a number read back from the settings, so the name is a plain folder name.
  long long mode = kModeStunt, level = 0, world = 0, pace = 1, seed = 0;
  settingNumber(header, GameConstant::ModePref, mode);
  const bool hasLevel = settingNumber(header, GameConstant::currentLevelpref, level);
  settingNumber(header, GameConstant::Season, world);
  settingNumber(header, GameConstant::Deficulti, pace);
  const std::string tail = "-world" + std::to_string(world) + "-difficulty" + std::to_string(pace);
  if (mode == kModeRaceLevels) return header.level + "-race" + std::to_string(level) + tail;
  if (mode == kModeRace) {
    // The two-racer race's track is its seed's draw.
    const bool hasSeed = settingNumber(header, kRaceSeedKey, seed) && seed >= 0 && seed <= UINT32_MAX;
    return header.level + "-duel" + (hasSeed ? std::to_string(twoRacerTrack(static_cast<std::uint32_t>(seed))) : "") +
           tail;
  }
  // A player's own level keeps its runs apart from the shipped level whose slot it plays in;
  // a name that is not a plain folder name keeps them nowhere.
  if (auto own = header.settings.find(kUserLevelKey); own != header.settings.end())
    return plainUserLevelName(own->second) ? header.level + "-user-" + own->second : std::string();
  // The stunt levels keep the name they always had: a level is its world and has no opponent.
  return hasLevel ? header.level + "-" + std::to_string(level) : header.level;
}

// A finished run beats an unfinished one, then the higher score wins, then the shorter time. A
// full tie is false both ways, so callers keep the run they already hold.
bool betterRun(const ReplayHeader& a, const ReplayHeader& b) {
  if (a.finished != b.finished) return a.finished;
  if (a.score != b.score) return a.score > b.score;
  return a.seconds < b.seconds;
}

namespace {

struct OwnRun {
  std::string name;
  std::uint32_t crc = 0;
};

// The game's own file names: a number, nothing else, so a line of the record cannot point
// outside the folder.
bool ownRunName(const std::string& name, std::uint64_t* number = nullptr) {
  const std::string ext = ".slreplay";
  if (name.size() <= ext.size() || name.size() > 18 + ext.size() ||
      name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  std::uint64_t n = 0;
  for (std::size_t i = 0; i + ext.size() < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  if (number) *number = n;
  return true;
}

std::vector<OwnRun> readOwnRuns(const std::string& folder) {
  std::vector<OwnRun> out;
  const fs::path path = fs::path(folder) / kOwnRunsFile;
  std::error_code ec;
  if (!fs::exists(path, ec)) return out;
  std::string text;
  try {
    text = readRegularFile(path.string(), 1u << 20, "record of runs");
  } catch (const std::exception& e) {
    log::error(std::string("replays: ") + e.what() + "; the folder's runs count as another's");
    return out;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string line = text.substr(at, nl - at);
    at = nl + 1;
    const std::size_t sp = line.find(' ');
    if (sp == std::string::npos || !ownRunName(line.substr(0, sp)) || line.size() - sp - 1 != 8) continue;
    std::uint32_t crc = 0;
    bool hex = true;
    for (std::size_t i = sp + 1; i < line.size(); ++i) {
      const char c = line[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) hex = false;
      crc = crc << 4 | static_cast<std::uint32_t>(d < 0 ? 0 : d);
    }
    if (hex) out.push_back({line.substr(0, sp), crc});
  }
  return out;
}

void writeOwnRuns(const std::string& folder, const std::vector<OwnRun>& runs) {
  const fs::path path = fs::path(folder) / kOwnRunsFile;
  const fs::path tmp = path.string() + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    char crc[16];
    for (const OwnRun& r : runs) {
      std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(r.crc));
      out << r.name << ' ' << crc << '\n';
    }
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      throw ReplayError(tmp.string() + ": cannot write the record of runs");
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) throw ReplayError(path.string() + ": cannot write the record of runs (" + ec.message() + ")");
}

struct FolderRun {
  fs::path path;
  ReplayHeader header;
  std::uint32_t crc = 0;
  fs::file_time_type written;
  int ownOrder = -1;  // place in the record of the game's own runs; -1 for another's
};

// Every replay in the folder that reads, with the game's own marked; the others are named in
// the log and left alone.
std::vector<FolderRun> folderRuns(const std::string& folder) {
  std::vector<FolderRun> runs;
  const std::vector<OwnRun> own = readOwnRuns(folder);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".slreplay") continue;
    FolderRun r;
    r.path = entry.path();
    try {
      // Replay::load refuses pipes, devices and links to them without reading.
      const Replay replay = Replay::load(entry.path().string());
      r.header = replay.header;
      r.crc = replay.fileCrc;
    } catch (const std::exception& e) {
      log::error(std::string("replays: left alone, ") + e.what());
      continue;
    }
    std::error_code tec;
    r.written = fs::last_write_time(entry.path(), tec);
    const std::string name = entry.path().filename().string();
    for (std::size_t i = 0; i < own.size(); ++i)
      if (own[i].name == name && own[i].crc == r.crc) r.ownOrder = static_cast<int>(i);
    runs.push_back(std::move(r));
  }
  return runs;
}

KeptRuns keptOf(const std::vector<FolderRun>& runs) {
  const FolderRun* newest = nullptr;
  const FolderRun* best = nullptr;
  bool ownFinished = false;
  for (const FolderRun& r : runs) ownFinished = ownFinished || (r.ownOrder >= 0 && r.header.finished);
  for (const FolderRun& r : runs) {
    if (r.ownOrder >= 0 && (!newest || newest->ownOrder < 0 || r.ownOrder > newest->ownOrder)) newest = &r;
    // Without a run of its own the folder's order is the files' own: when they were written.
    if (r.ownOrder < 0 &&
        (!newest || (newest->ownOrder < 0 &&
                     (r.written > newest->written || (r.written == newest->written && r.path > newest->path)))))
      newest = &r;
    if (!r.header.finished || (ownFinished && r.ownOrder < 0)) continue;
    if (!best || betterRun(r.header, best->header)) best = &r;
  }
  KeptRuns out;
  if (newest) out.newest = newest->path.string();
  if (best) out.best = best->path.string();
  return out;
}

}  // namespace

KeptRuns keptRuns(const std::string& folder) { return keptOf(folderRuns(folder)); }

std::string saveOwnRun(const std::string& folder, const Replay& run) {
  std::vector<OwnRun> own = readOwnRuns(folder);
  std::uint64_t next = 1;
  for (const OwnRun& r : own) {
    std::uint64_t n = 0;
    if (ownRunName(r.name, &n) && n >= next) next = n + 1;
  }
  std::error_code ec;
  fs::path path;
  for (;; ++next) {
    path = fs::path(folder) / (std::to_string(next) + ".slreplay");
    if (!fs::exists(fs::symlink_status(path, ec))) break;
  }
  const std::string bytes = run.encode();
  run.save(path.string());
  // The encoding ends with its CRC: the same four bytes a reader finds.
  std::uint32_t crc = 0;
  for (int i = 0; i < 4; ++i)
    crc |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - 4 + static_cast<std::size_t>(i)]))
           << (8 * i);
  own.push_back({path.filename().string(), crc});
  writeOwnRuns(folder, own);
  return path.string();
}

std::vector<std::string> pruneRuns(const std::string& folder) {
  const std::vector<FolderRun> runs = folderRuns(folder);
  std::vector<std::string> kept;
  if (runs.empty()) return kept;
  const KeptRuns keep = keptOf(runs);
  std::error_code ec;
  for (const FolderRun& r : runs) {
    if (r.path.string() == keep.newest || r.path.string() == keep.best) {
      kept.push_back(r.path.string());
      continue;
    }
    fs::remove(r.path, ec);
  }
  // The record lists only what is still there.
  std::vector<OwnRun> own = readOwnRuns(folder);
  const std::size_t before = own.size();
  own.erase(std::remove_if(own.begin(), own.end(),
                           [&](const OwnRun& o) { return !fs::exists(fs::path(folder) / o.name, ec); }),
            own.end());
  if (own.size() != before) {
    try {
      writeOwnRuns(folder, own);
    } catch (const ReplayError& e) {
      log::error(std::string("replays: ") + e.what());
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

int removePartFiles(const std::string& root) {
  int removed = 0;
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return 0;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".part") continue;
    std::error_code rec;
    if (it->is_directory(rec)) continue;
    if (fs::remove(p, rec)) {
      ++removed;
      log::info("replays: removed the half-written " + p.filename().string());
    }
  }
  return removed;
}

RunReplays::RunReplays(Engine& engine) : engine_(engine) {
  hookRideReplays(engine_.system<ReplaySystem>());
  // The callback captures this object, so the destructor has to clear it before the engine could
  // call it again.
  engine_.system<ReplaySystem>().prepare = [this](const ReplayHeader& h) { applyRideSettings(engine_, h); };
}

RunReplays::~RunReplays() {
  if (auto* r = engine_.findSystem<ReplaySystem>()) r->prepare = nullptr;
  // The game closing mid-attempt still keeps that attempt as the last one.
  if (auto* r = engine_.findSystem<ReplaySystem>(); r && r->recording()) endRun(false);
}

std::string RunReplays::levelFolder(const std::string& level) const {
  const std::string& root = engine_.system<ReplaySystem>().folder();
  if (root.empty() || level.empty()) return {};
  return (fs::path(root) / level).string();
}

std::string RunReplays::bestRunFile(const std::string& level) const {
  const std::string folder = levelFolder(level);
  if (folder.empty()) return {};
  return keptRuns(folder).best;
}

void RunReplays::beginFrame() {
  auto& replay = engine_.system<ReplaySystem>();
  if (!cleaned_ && !replay.playing()) {
    // Once a start: a game killed while saving, or a full disk, leaves NAME.part behind.
    cleaned_ = true;
    removePartFiles(replay.folder());
  }
  // The ghost needs the bike awake; a race's wakes in its level's first frame, after this.
  if (ghostPending_ && replay.recording() && Motorcycle_Controller::inst) {
    ghostPending_ = false;
    makeGhost();
  }
  if (!armed_ || replay.playing() || replay.recording()) return;
  Object* bike = rideBike();
  if (!bike) return;
  armed_ = false;
  ReplayHeader h;
  h.gameVersion = kGameVersion;
  h.level = engine_.activeSceneName();
  h.bike = bike->name;
  h.settings = rideSettings(engine_);
  h.recordedAtMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // From the scene's first step, as a playback starts: a first frame long enough for a step
  // (a window's, or a low frame rate's) would otherwise ride on without being recorded, and
  // the world (the race's traffic) would be a step ahead of the bike in every playback.
  replay.startRecording(std::move(h));
  ghostPending_ = !Motorcycle_Controller::inst;
  if (!ghostPending_) makeGhost();
}

Object* RunReplays::rideBike() const {
  if (Motorcycle_Controller* b = Motorcycle_Controller::inst.get()) return &b->object();
  // The race's bike is chosen as the scene loads and woken by its level's first frame.
  if (Gameplay_Script_Handler* race = Gameplay_Script_Handler::gsh.get()) return race->Player.get();
  return nullptr;
}

// The ghost is the current bike's look, every mesh made translucent and without a collider,
// moved each frame to where the best run had the body it hangs from.
void RunReplays::makeGhost() {
  ghostParts_.clear();
  ghostRoot_.reset();
  if (engine_.settings().getInt(kGhostKey, 1) == 0) return;
  Motorcycle_Controller* bike = Motorcycle_Controller::inst.get();
  ReplayHeader here;
  here.level = engine_.activeSceneName();
  here.settings = rideSettings(engine_);
  // The record the player chose to race, else the best run.
  const std::string best = trials::chosenGhost(engine_, bestRunFile(runLevelName(here)));
  if (!bike || best.empty()) return;
  try {
    ghostRun_ = Replay::load(best);
  } catch (const std::exception& e) {
    log::error(std::string("ghost: ") + e.what());
    return;
  }
  const std::vector<RigidBody*> bodies = bike->object().getComponentsInChildren<RigidBody>();
  if (ghostRun_.poseBodies != bodies.size() || ghostRun_.poseSamples() == 0 || ghostRun_.header.poseEvery == 0) return;
  Object* root = engine_.createObject("Ghost");
  ghostRoot_ = root->ref();
  for (MeshRenderer* mr : bike->object().getComponentsInChildren<MeshRenderer>()) {
    Object* o = &mr->object();
    std::size_t body = bodies.size();
    for (Object* up = o; up && body == bodies.size(); up = up->transform().parent())
      for (std::size_t i = 0; i < bodies.size(); ++i)
        if (&bodies[i]->object() == up) body = i;
    if (body == bodies.size()) continue;
    const Quat inv = bodies[body]->rotation().conjugate();
    GhostPart part;
    part.body = body;
    part.offset = inv.rotate(o->transform().position() - bodies[body]->position());
    part.turn = inv * o->transform().rotation();
    Object* g = engine_.createObject(o->name, root);
    g->transform().setLocalScale(o->transform().lossyScale());
    auto* look = g->addComponent<MeshRenderer>();
    look->setMeshData(mr->meshData());
    if (Material* m = mr->sharedMaterial()) {
      auto* see = g->addComponent<Material>();
      see->copyFrom(*m);
      see->color.a = 0.35f;
      see->transparent = true;
      look->setMaterial(see);
    }
    part.object = g->ref();
    ghostParts_.push_back(part);
  }
  lateFrame();
}

void RunReplays::lateFrame() {
  if (ghostParts_.empty() || !ghostRoot_) return;
  const std::size_t samples = ghostRun_.poseSamples(), n = ghostRun_.poseBodies;
  // The current step is turned into a fractional sample: with poseEvery 5, step 12 gives 2.4,
  // which blends samples 2 and 3 with weight 0.4.
  const double at = static_cast<double>(engine_.system<ReplaySystem>().step()) / ghostRun_.header.poseEvery;
  // Both indices are clamped, so once the best run is over the ghost holds its last pose.
  const std::size_t i0 = std::min(samples - 1, static_cast<std::size_t>(at));
  const std::size_t i1 = std::min(samples - 1, i0 + 1);
  const float t = i1 == i0 ? 0.0f : static_cast<float>(at - static_cast<double>(i0));
  for (const GhostPart& p : ghostParts_) {
    Object* g = p.object.get();
    if (!g) continue;
    // Samples lie one after another with all their bodies together: with 3 bodies, body 1 of
    // sample 2 is at index 7.
    const BodyPose& a = ghostRun_.poses[i0 * n + p.body];
    const BodyPose& b = ghostRun_.poses[i1 * n + p.body];
    const Vec3 pos = a.position + (b.position - a.position) * t;
    const Quat rot = slerp(a.rotation, b.rotation, t);
    g->transform().setPosition(pos + rot.rotate(p.offset));
    g->transform().setRotation(rot * p.turn);
  }
}

void RunReplays::physicsStep(float) {
  auto& replay = engine_.system<ReplaySystem>();
  if (!replay.recording()) return;
  if (BodyTrigger::finish) {
    endRun(true);
    return;
  }
  // A race's run ends at the step its outcome is decided (over the line, or the bike wrecked),
  // before the result's slow motion and freeze, which run on the frame clock: the steps after
  // it are the game's ending, not the ride.
  Gameplay_Script_Handler* race = Gameplay_Script_Handler::gsh.get();
  if (!race) return;
  if (race->playerCrossedLine) {
    endRun(true);
    return;
  }
  // Lost: the clock ran out or the opponent finished first (both found on the frame clock, the
  // ending follows some tenths of a second later), or the result is up.
  if (race->resultDecided() || race->timeoverToFail || race->secondposToFail) {
    endRun(false);
    return;
  }
  Object* player = race->Player.get();
  Object* body = player ? player->transform().find("Body") : nullptr;
  PlayerHit* hit = body ? body->getComponent<PlayerHit>() : nullptr;
  if (hit && hit->wrecks() > 0) endRun(false);
}

void RunReplays::sceneUnloaded() {
  if (engine_.system<ReplaySystem>().recording()) endRun(false);
  ghostParts_.clear();  // its objects went with the scene
  ghostRoot_.reset();
  ghostPending_ = false;
  armed_ = true;
}

void RunReplays::newAttempt() {
  if (engine_.system<ReplaySystem>().recording()) endRun(false);
  if (Object* g = ghostRoot_.get()) g->destroy();
  ghostParts_.clear();
  ghostRoot_.reset();
  ghostPending_ = false;
  armed_ = true;
}

void RunReplays::endRun(bool finished) {
  auto& system = engine_.system<ReplaySystem>();
  Replay run = system.stopRecording();
  run.header.finished = finished;
  run.header.score = Motorcycle_Controller::score;
  run.header.seconds = static_cast<float>(run.steps.size()) * run.header.fixedDeltaTime;
  const std::string folder = levelFolder(runLevelName(run.header));
  if (folder.empty() || run.steps.empty()) return;
  if (system.recordingFull()) run.header.finished = false;  // its steps stop before the finish
  try {
    lastSaved_ = saveOwnRun(folder, run);
    pruneRuns(folder);
    if (run.header.finished) trials::keepRecordReplay(engine_, lastSaved_);
  } catch (const std::exception& e) {
    log::error(std::string("replays: ") + e.what());
    // Closing the game mid-ride ends the run too; then there is no screen left to tell.
    if (!engine_.shuttingDown())
      engine_.system<UiSystem>().notice().post(
          kSaveTroubleTopic, kSaveTroubleTitle,
          "The ride's replay could not be written: the disk may be full or the data folder read-only. Play goes on.");
  }
}

}  // namespace sl::game
