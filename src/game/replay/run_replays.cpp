#include "game/replay/run_replays.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_system.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game {

namespace fs = std::filesystem;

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
    return b && b->isKinematic ? 1 : 0;
  };
  replay.applyGame = [](std::uint8_t bits) {
    GameplayManger* m = GameplayManger::inst.get();
    RigidBody* b = m ? m->rb.get() : nullptr;
    const bool held = (bits & 1) != 0;
    if (b && b->isKinematic != held) b->setKinematic(held);
  };
}

std::map<std::string, std::string> rideSettings(Engine& engine) {
  std::map<std::string, std::string> out;
  const Settings& s = engine.settings();
  if (s.hasKey(GameConstant::currentLevelpref))
    out[GameConstant::currentLevelpref] = std::to_string(s.getInt(GameConstant::currentLevelpref, 1));
  out["vehicle"] = std::to_string(GameConstant::vehicle_no);
  return out;
}

void applyRideSettings(Engine& engine, const ReplayHeader& header) {
  auto number = [&](const std::string& key, int& out) {
    auto it = header.settings.find(key);
    if (it == header.settings.end()) return false;
    try {
      out = std::stoi(it->second);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  int v = 0;
  if (number(GameConstant::currentLevelpref, v)) engine.settings().setInt(GameConstant::currentLevelpref, v);
  if (number("vehicle", v)) GameConstant::vehicle_no = v;
}

std::string runLevelName(const ReplayHeader& header) {
  auto it = header.settings.find(GameConstant::currentLevelpref);
  return it == header.settings.end() ? header.level : header.level + "-" + it->second;
}

bool betterRun(const ReplayHeader& a, const ReplayHeader& b) {
  if (a.finished != b.finished) return a.finished;
  if (a.score != b.score) return a.score > b.score;
  return a.seconds < b.seconds;
}

std::vector<std::string> pruneRuns(const std::string& folder) {
  struct Run {
    fs::path path;
    ReplayHeader header;
  };
  std::vector<Run> runs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".slreplay") continue;
    try {
      runs.push_back({entry.path(), Replay::load(entry.path().string()).header});
    } catch (const ReplayError& e) {
      log::error(std::string("replays: left alone, ") + e.what());
    }
  }
  std::vector<std::string> kept;
  if (runs.empty()) return kept;
  const Run* newest = &runs.front();
  const Run* best = nullptr;
  for (const Run& r : runs) {
    if (r.header.recordedAtMs > newest->header.recordedAtMs) newest = &r;
    if (r.header.finished && (!best || betterRun(r.header, best->header))) best = &r;
  }
  for (const Run& r : runs) {
    if (&r == newest || &r == best) {
      kept.push_back(r.path.string());
      continue;
    }
    fs::remove(r.path, ec);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

RunReplays::RunReplays(Engine& engine) : engine_(engine) {
  hookRideReplays(engine_.system<ReplaySystem>());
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
  std::string bestPath;
  ReplayHeader best;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".slreplay") continue;
    try {
      ReplayHeader h = Replay::load(entry.path().string()).header;
      if (h.finished && (bestPath.empty() || betterRun(h, best))) {
        best = h;
        bestPath = entry.path().string();
      }
    } catch (const ReplayError&) {
    }
  }
  return bestPath;
}

void RunReplays::beginFrame() {
  auto& replay = engine_.system<ReplaySystem>();
  if (!armed_ || replay.playing() || replay.recording() || !Motorcycle_Controller::inst) return;
  armed_ = false;
  ReplayHeader h;
  h.gameVersion = kGameVersion;
  h.level = engine_.activeSceneName();
  h.bike = Motorcycle_Controller::inst->object().name;
  h.settings = rideSettings(engine_);
  h.recordedAtMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  replay.startRecording(std::move(h));
  makeGhost();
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
  const std::string best = bestRunFile(runLevelName(here));
  if (!bike || best.empty()) return;
  try {
    ghostRun_ = Replay::load(best);
  } catch (const ReplayError& e) {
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
  const double at = static_cast<double>(engine_.system<ReplaySystem>().step()) / ghostRun_.header.poseEvery;
  const std::size_t i0 = std::min(samples - 1, static_cast<std::size_t>(at));
  const std::size_t i1 = std::min(samples - 1, i0 + 1);
  const float t = i1 == i0 ? 0.0f : static_cast<float>(at - static_cast<double>(i0));
  for (const GhostPart& p : ghostParts_) {
    Object* g = p.object.get();
    if (!g) continue;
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
  if (replay.recording() && BodyTrigger::finish) endRun(true);
}

void RunReplays::sceneUnloaded() {
  if (engine_.system<ReplaySystem>().recording()) endRun(false);
  ghostParts_.clear();  // its objects went with the scene
  ghostRoot_.reset();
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
  const std::string path = (fs::path(folder) / (std::to_string(run.header.recordedAtMs) + ".slreplay")).string();
  try {
    run.save(path);
    lastSaved_ = path;
    pruneRuns(folder);
  } catch (const ReplayError& e) {
    log::error(std::string("replays: ") + e.what());
    // Closing the game mid-ride ends the run too; then there is no screen left to tell.
    if (!engine_.shuttingDown())
      engine_.system<UiSystem>().notice().post(
          kSaveTroubleTopic, kSaveTroubleTitle,
          "The ride's replay could not be written: the disk may be full or the data folder read-only. Play goes on.");
  }
}

}  // namespace sl::game
