#include "game/stunt/gameplay_manger.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/frontend/control_bindings.h"
#include "game/frontend/menu_focus.h"
#include "game/replay/run_replays.h"
#include "game/riding/body_trigger.h"
#include "game/riding/callouts.h"
#include "game/riding/checkpoint.h"
#include "game/riding/drive_buttons.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_pause.h"
#include "game/services/ads_plugin.h"
#include "game/services/mediation_settings.h"
#include "game/state/economy.h"
#include "game/state/game_constant.h"
#include "game/state/progress.h"
#include "game/stunt/scenery/scenery_effects.h"
#include "game/stunt/stunt_flow.h"
#include "game/trials/ghost_splits.h"
#include "game/trials/ride_clock.h"
#include "game/trials/trials_flow.h"

namespace sl::game {

using GM = GameplayManger;

SL_REGISTER_COMPONENT(GameplayManger) {
  reg.field("bikes", &GM::bikes)
      .field("bikeTemplates", &GM::bikeTemplates)
      .field("spawn_Point", &GM::spawn_Point)
      .field("level", &GM::level)
      .field("win", &GM::win)
      .field("failed", &GM::failed)
      .field("countDown", &GM::countDown)
      .field("cover", &GM::cover)
      .field("pause_dailoug", &GM::pause_dailoug)
      .field("level_fail", &GM::level_fail)
      .field("level_complete", &GM::level_complete)
      .field("rb", &GM::rb)
      .field("touchControls", &GM::touchControls)
      .field("levelLabel", &GM::levelLabel)
      .field("levelTitles", &GM::levelTitles)
      .field("nextButton", &GM::nextButton)
      .field("continueButton", &GM::continueButton)
      .field("failHint", &GM::failHint)
      .field("completeHint", &GM::completeHint)
      .field("focusLayer", &GM::focusLayer)
      .field("pausePrimary", &GM::pausePrimary)
      .field("completePrimary", &GM::completePrimary)
      .field("restartPrimary", &GM::restartPrimary)
      .field("failPrimary", &GM::failPrimary)
      .field("pauseNote", &GM::pauseNote)
      .field("restartHold", &GM::restartHold)
      .field("restartHoldFill", &GM::restartHoldFill);
  reg.op("pause_game_play", &GM::pause_game_play)
      .op("resume_game_play", &GM::resume_game_play)
      .op("restart", &GM::restart)
      .op("restart_game_play", &GM::restart_game_play)
      .op("home", &GM::home)
      .op("ads", &GM::ads)
      .op("leve1", &GM::leve1)
      .op("next_level", &GM::next_level)
      .op("continue_from_checkpoint", &GM::continue_from_checkpoint)
      .op("level_complete_dailoug", &GM::level_complete_dailoug)
      .op("level_fail_dailoug", &GM::level_fail_dailoug)
      .op("accerate", &GM::accerate)
      .op("deaccerate", &GM::deaccerate)
      .op("brakec", &GM::brakec)
      .op("braked", &GM::braked)
      .op("leftmove", &GM::leftmove)
      .op("leftdmove", &GM::leftdmove)
      .op("rightmove", &GM::rightmove)
      .op("rightdmove", &GM::rightdmove);
}

namespace {

SoundManager_Script* sound() { return SoundManager_Script::get(); }

void setLabel(Text* t, const std::string& s) {
  if (t) t->setText(s);
}

void setActive(const Ref<Object>& o, bool on) {
  if (Object* p = o.get()) p->setActive(on);
}

template <class V>
auto* at(const V& list, int i) {
  return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)].get() : nullptr;
}

// The key a riding action is bound to, as the hints name it ("C", "Up").
std::string boundKey(const Settings& s, ControlBindings::Action a) {
  std::string name(keyName(ControlBindings::load(s).keys[static_cast<std::size_t>(a)]));
  if (name.size() == 1) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

std::string ridingKeysLine(const Settings& s) {
  using CB = ControlBindings;
  const CB b = CB::load(s);
  const std::string respawn = boundKey(s, CB::kRespawn) + ": last checkpoint";
  if (b.keys[CB::kGas] == Key::Up && b.keys[CB::kBrake] == Key::Down && b.keys[CB::kLeanBack] == Key::Left &&
      b.keys[CB::kLeanForward] == Key::Right)
    return "Arrows or WASD ride  \u00b7  " + respawn;
  return boundKey(s, CB::kGas) + " gas, " + boundKey(s, CB::kBrake) + " brake, " + boundKey(s, CB::kLeanBack) + "/" +
         boundKey(s, CB::kLeanForward) + " lean  \u00b7  " + respawn;
}

}  // namespace

// --- start-up ---

void GM::onCreate() {
  engine().setTimeScale(1);
  inst = refAs<GM>();
  Motorcycle_Controller::levelTakesRestart = true;
  Motorcycle_Controller::respawnAsked = false;

  Settings& settings = engine().settings();
  if (ridingFile()) {
    // The player's selected level stays as it is: this ride is of the file alone.
    GameConstant::level_no = 0;
    if (Object* slot = at(level, 0)) SceneLoader(engine()).defer(*slot, rideFile);
  } else if (GameConstant::playsUserLevel()) {
    playUserLevelFile();
  }
  const bool stored = settings.hasKey(GameConstant::currentLevelpref);
  const int selected = settings.getInt(GameConstant::currentLevelpref, 0);
  const int playable = ridingFile() ? 1 : playableLevel(stored ? selected : 0, levelCount());
  if (!ridingFile() && playable != selected && levelCount() > 0) {
    // A number that names no level plays level 1, and the store says so, so that the unlock
    // rule and the next-level button see the level actually played.
    log::error("Selected Level " + (stored ? std::to_string(selected) : std::string("missing")) +
               " names no stunt level; playing level " + std::to_string(playable));
    settings.setInt(GameConstant::currentLevelpref, playable);
  }
  GameConstant::level_no = playable - 1;
  pause_.focusLost(engine().input());  // a focus lost before the level counts for nothing

  // Every attempt (a first start, a restart, the next level) scores from nothing.
  Motorcycle_Controller::score = 0;
  Checkpoint::scoreAtLastPoint = 0;
  trials::clearLastFinish();

  bikeIndex_ = GameConstant::vehicle_no;
  if (!bikes.empty() && !at(bikes, bikeIndex_)) {
    log::error("vehicle_no " + std::to_string(bikeIndex_) + " names no bike of this level; riding bike 0");
    bikeIndex_ = 0;
  }
  buildLevel(GameConstant::level_no);
  if (Object* bike = at(bikes, bikeIndex_)) {
    bikeName_ = bike->name;
    // Placed before it wakes so that its bodies are built where it starts.
    if (Object* spawn = spawnPoint(GameConstant::level_no))
      bike->transform().setPosition(spawn->transform().position());
    bike->setActive(true);
    hasBike_ = true;
  }
}

// --- the level's content ---

void GM::playUserLevelFile() {
  // A player's level plays in the first level's slot, built from its file like a shipped
  // one; what it keeps (records, replays) goes under its own name, never level 1's.
  Object* slot = at(level, 0);
  try {
    if (!slot) throw ContentError("the scene has no level slot");
    SceneLoader(engine()).defer(*slot, GameConstant::userLevelFile);
    engine().settings().setInt(GameConstant::currentLevelpref, 1);
    log::info("stunt level: playing the player's level " + GameConstant::userLevelName);
  } catch (const std::exception& e) {
    log::error(std::string("the player's level cannot be played: ") + e.what());
    GameConstant::userLevelFile.clear();
    GameConstant::userLevelName.clear();
  }
}

void GM::buildLevel(int n) {
  // Only the level played is built, from its own file; the scene holds the others as bare
  // slots. It is built here, inactive, before the bike: so its parts come before the bike's in
  // the engine's order, as when every level was built with the scene.
  if (Object* course = at(level, n)) SceneLoader(engine()).realize(*course);
}

Object* GM::spawnPoint(int n) {
  const bool own = ridingFile() || (GameConstant::playsUserLevel() && n == 0);
  if (Object* spawn = own ? nullptr : at(spawn_Point, n)) return spawn;
  // A level without a spawn point in the scene (one loaded from a player's file) brings its own.
  Object* course = at(level, n);
  if (!course) return nullptr;
  SceneLoader(engine()).realize(*course);
  return course->transform().find("Spawn");
}

void GM::onFirstFrame() {
  if (SoundManager_Script* s = sound()) s->playMusic_Sound(s->gpSound);
  const int n = GameConstant::level_no;
  if (Object* spawn = spawnPoint(n)) spawn->setActive(true);
  if (Object* course = at(level, n)) course->setActive(true);

  const bool own = !ridingFile() && GameConstant::playsUserLevel();
  std::string title = ridingFile() ? std::string("TEST RIDE") : "LEVEL " + std::to_string(n + 1);
  if (own) {
    title = GameConstant::userLevelName;
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  setLabel(levelLabel.get(), title);
  for (auto& t : levelTitles) setLabel(t.get(), title);
  setActive(nextButton, !own && n + 1 < levelCount());
  if (own || n + 1 >= levelCount())
    setLabel(completeHint.get(), "Arrows choose  \u00b7  Enter or R: restart  \u00b7  Esc: home");
  setActive(touchControls, touchSeen);

  Object* bike = at(bikes, bikeIndex_);
  if (!bike) {
    // Nothing to ride (a scene without the stunt level's content): no hold, no countdown.
    phase_ = Phase::Riding;
    setActive(countDown ? countDown->object().ref() : Ref<Object>(), false);
    return;
  }
  if (Object* spawn = spawnPoint(n)) {
    const Vec3 p = spawn->transform().position();
    if (!(bike->transform().position() == p)) bike->transform().setPosition(p);
  }
  if (auto* c = bike->getComponent<Motorcycle_Controller>()) {
    ActiveBikE_Controller = c->refAs<Motorcycle_Controller>();
    if (!rb && c->body) rb = c->body;
  }
  log::info("stunt level " + std::to_string(n + 1) + " starts on bike " + std::to_string(bikeIndex_));
  startRoutine(countdownRoutine(attempt_));
  startRoutine(uncoverRoutine());
}

Routine GM::uncoverRoutine() {
  // A frame on, once the cover's Fade has taken its starting opacity.
  co_await waitSeconds(0);
  if (Fade* f = cover.get()) f->FadeOut();
}

Motorcycle_Controller* GM::activeBike() {
  if (Motorcycle_Controller* c = ActiveBikE_Controller.get()) return c;
  if (!hasBike_) return nullptr;
  // The bike the level started with is gone: a checkpoint respawn made a new one.
  Motorcycle_Controller* now = Motorcycle_Controller::inst.get();
  if (now) {
    ActiveBikE_Controller = now->refAs<Motorcycle_Controller>();
    if (now->body) rb = now->body;
  }
  return now;
}

void GM::holdBike(bool held) {
  activeBike();
  // A playback holds and lets go of the bike at the steps it was recorded at. The countdown
  // resumes on the frame clock, so at another frame rate it would let go a step early or late,
  // and the replay would take it back: each change takes the body out of the physics world and
  // puts it back, and Bullet then solves the bodies in another order.
  if (const ReplaySystem* replay = engine().findSystem<ReplaySystem>(); replay && replay->playing()) return;
  if (RigidBody* b = rb.get()) b->setKinematic(held);
}

Routine GM::countdownRoutine(int attempt) {
  phase_ = Phase::Starting;
  for (const char* step : {"1", "2", "3", "Go"}) {
    setLabel(countDown.get(), step);
    if (step[0] == '1') holdBike(true);
    co_await waitSeconds(1);
    if (attempt != attempt_) co_return;
  }
  letGo();
}

Routine GM::countInRoutine(int attempt) {
  phase_ = Phase::Starting;
  Text* label = countDown.get();
  if (label && countDownSize_ == 0) countDownSize_ = label->fontSize;
  const int size = countDownSize_;
  if (label) {
    label->object().setActive(true);
    label->fontSize = size * 2 / 5;  // the word is wider than a figure
  }
  setLabel(label, "Ready");
  holdBike(true);
  co_await waitSeconds(kCountIn / 2);
  if (attempt != attempt_) co_return;
  if (label) label->fontSize = size;
  setLabel(label, "Go");
  co_await waitSeconds(kCountIn / 2);
  if (attempt != attempt_) co_return;
  letGo();
}

void GM::letGo() {
  if (countDown) countDown->object().setActive(false);
  countdownDone_ = true;
  // The hold ends unless the level ended meanwhile (the complete flow keeps the bike held).
  if (phase_ != Phase::Completed) holdBike(false);
  if (phase_ == Phase::Starting) phase_ = Phase::Riding;
}

// --- every frame ---

void GM::onFrame() {
  const Input& in = engine().input();
  if (!touchSeen && fingerCount(in) > 0) {
    touchSeen = true;
    setActive(touchControls, true);
  }
  // The respawn makes the bike of this level's choice, not whatever the checkpoint names.
  if (bikeIndex_ >= 0 && bikeIndex_ < static_cast<int>(bikeTemplates.size()) &&
      !bikeTemplates[static_cast<std::size_t>(bikeIndex_)].empty())
    Checkpoint::moto = bikeTemplates[static_cast<std::size_t>(bikeIndex_)];

  if (phase_ == Phase::Completed) quietBikeFinish();

  // The window lost its focus (the player switched away): the ride waits paused.
  if (pause_.focusLost(in) && (phase_ == Phase::Starting || phase_ == Phase::Riding)) pause_game_play();

  // Behind the complete and fail dialogs the back key goes back one step: home.
  const bool endDialog = (level_complete && level_complete->activeSelf()) || (level_fail && level_fail->activeSelf());
  if ((phase_ == Phase::Completed || phase_ == Phase::Failed) && endDialog &&
      (in.keyDown(Key::Escape) || in.gamepadButtonDown(kPadB))) {
    home();
    return;
  }
  if (ridingFile() && (in.keyDown(Key::Escape) || in.gamepadButtonDown(kPadB))) {
    // A test ride has no pause: Escape is straight back to the level being made.
    RidePause::leave(engine(), rideBackScene);
    return;
  }
  const bool pauseKey = in.keyDown(Key::Escape) || in.keyDown(Key::P) || in.gamepadButtonDown(kPadStart);
  if (pauseKey) {
    if (phase_ == Phase::Paused)
      resume_game_play();
    else if (phase_ == Phase::Starting || phase_ == Phase::Riding)
      pause_game_play();
  }
  restartKeys(in);
  if (rebuildPending_) return;

  if (phase_ == Phase::Failed) {
    // The crashed bike respawned itself at the checkpoint (C before the dialog came up).
    if (hasBike_ && failedBikeGone()) {
      rideOnAfterRespawn();
      return;
    }
    // Behind the dialog the bike is hidden and cannot hear C: the dialog takes it.
    const bool dialogUp = level_fail && level_fail->activeSelf();
    if (dialogUp && in.keyDown(Key::C) && Checkpoint::lastPoint) {
      continue_from_checkpoint();
      return;
    }
  }
  // With the ring shown, Enter and A press the focused button instead (the focus does that).
  const bool choose =
      !focusTakesKeys() && (in.keyDown(Key::Return) || (phase_ == Phase::Failed && in.gamepadButtonDown(kPadA)));
  if (choose) {
    if (phase_ == Phase::Paused)
      resume_game_play();
    else if (phase_ == Phase::Completed && nextButton && nextButton->activeSelf())
      next_level();
    else if (phase_ == Phase::Completed)
      restart_game_play();  // the last level: what its hint and its focused button say
    else if (phase_ == Phase::Failed && Checkpoint::lastPoint)
      continue_from_checkpoint();
    else if (phase_ == Phase::Failed)
      restart_game_play();
  }
}

void GM::onEnable() {
  crashes_ = RideEvents::Crashes::subscribe(*this, [this](const RiderCrashed&) { level_fail_dailoug(); });
  finishes_ = RideEvents::Finishes::subscribe(*this, [this](const RiderFinished&) { level_complete_dailoug(); });
}

void GM::onDisable() {
  crashes_.reset();
  finishes_.reset();
}

void GM::onDestroy() {
  if (inst.get() == this) {
    inst.reset();
    Motorcycle_Controller::levelTakesRestart = false;
  }
}

// --- outcomes ---

void GM::level_complete_dailoug() {
  if (phase_ == Phase::Completed || phase_ == Phase::Failed) return;
  if (phase_ == Phase::Paused) resume_game_play();
  phase_ = Phase::Completed;
  Settings& settings = engine().settings();
  // This ride's score; the stored "sc" is the running total of every ride and stays as it is.
  setLabel(win.get(), std::to_string(Motorcycle_Controller::score));
  if (SoundManager_Script* s = sound()) {
    s->gp_Sound_Stop();
    s->levelFail_Or_CompleteSound(s->levelComplete);
  }
  // A test ride keeps nothing; a player's own level keeps its times but opens no shipped level
  // and pays nothing (it could be made easy).
  if (!ridingFile()) trials::finishStuntRide(engine());
  if (!ridingFile() && !GameConstant::playsUserLevel()) {
    unlockNextLevelOnCompletion(settings);
    economy::payStuntFinish(settings, GameConstant::level_no + 1,
                            trials::lastFinish() ? static_cast<int>(trials::lastFinish()->medal) : 0);
  }
  engine().system<DeviceServices>().vibrate();
  holdBike(true);
  // The bike may cross the line before any part of the rider does: the ride is over either way,
  // and a later touch of the rider must not count as a crash.
  BodyTrigger::finish = true;
  quietBikeFinish();
  setActive(level_complete, true);
  focusDialog(nextButton && nextButton->activeSelf() ? completePrimary.get() : restartPrimary.get());
  Callouts::announce(CalloutKind::Finish);
  startRoutine(completeRoutine());
}

Routine GM::completeRoutine() {
  const int attempt = attempt_;
  co_await waitSeconds(2);
  if (attempt != attempt_) co_return;
  if (Motorcycle_Controller* b = activeBike()) b->object().setActive(false);
  showInterstitial(MediationSettings::interOnSelectionAdUnitId);
  RidePause::freeze(engine());
}

void GM::level_fail_dailoug() {
  if (phase_ == Phase::Completed || phase_ == Phase::Failed) return;
  phase_ = Phase::Failed;
  setLabel(failed.get(), std::to_string(Motorcycle_Controller::score));
  if (SoundManager_Script* s = sound()) {
    s->gp_Sound_Stop();
    s->levelFail_Or_CompleteSound(s->levelFail);
  }
  engine().system<DeviceServices>().vibrate();
  Motorcycle_Controller* b = activeBike();
  failedBike_ = b ? b->object().ref() : Ref<Object>();
  // Runs with or without a sound manager: without one the player would be left on a
  // crashed rider with no dialog and no way on.
  startRoutine(failRoutine(++failSerial_));
}

namespace {
// Lays a dialog's buttons side by side around the card's centre, the shown ones first and with
// the gaps the layout gave them: the crash dialog's row, built for three, stays centred when the
// checkpoint button is hidden.
void centreShownButtons(const std::vector<Object*>& row) {
  std::vector<Object*> order;
  for (Object* b : row)
    if (b && b->activeSelf()) order.push_back(b);
  for (Object* b : row)
    if (b && !b->activeSelf()) order.push_back(b);
  if (order.size() < 2) return;
  auto width = [](Object* b) {
    const RectTransform* r = b->getComponent<RectTransform>();
    return r ? r->size.x : 0.0f;
  };
  auto left = [&](Object* b) { return b->transform().localPosition().x - width(b) / 2; };
  const float gap = left(row[1]) - (left(row[0]) + width(row[0]));
  float shownWidth = -gap;
  for (Object* b : order)
    if (b->activeSelf()) shownWidth += width(b) + gap;
  float x = -shownWidth / 2;
  for (Object* b : order) {
    Vec3 p = b->transform().localPosition();
    p.x = x + width(b) / 2;
    b->transform().setLocalPosition(p);
    x += width(b) + gap;
  }
}
}  // namespace

Routine GM::failRoutine(int serial) {
  co_await waitSeconds(1);
  if (serial != failSerial_ || phase_ != Phase::Failed) co_return;
  if (failedBikeGone()) {
    // The rider tapped to start again at a checkpoint before the dialog came up: ride on.
    rideOnAfterRespawn();
    co_return;
  }
  // C in the very frame the dialog is due: the bike, hidden by the dialog before its next step,
  // would never hear it, and the dialog only hears presses from the next frame on.
  if (Checkpoint::lastPoint && engine().input().keyDown(Key::C)) {
    continue_from_checkpoint();
    co_return;
  }
  const bool checkpoint = static_cast<bool>(Checkpoint::lastPoint);
  setActive(continueButton, checkpoint);
  if (Object* cont = continueButton.get()) {
    if (Object* card = cont->transform().parent())
      centreShownButtons({card->transform().find("Home"), card->transform().find("Restart"), cont});
  }
  const std::string respawnKey = boundKey(engine().settings(), ControlBindings::kRespawn);
  setLabel(failHint.get(),
           checkpoint ? respawnKey + " or Enter: continue from checkpoint  \u00b7  R: restart  \u00b7  Esc: home"
                      : std::string("Enter or R: restart  \u00b7  Esc: home"));
  setActive(level_fail, true);
  focusDialog(checkpoint ? continueButton.get() : failPrimary.get());
  if (Object* b = failedBike_.get()) b->setActive(false);
  co_await waitSeconds(1);
  if (serial != failSerial_ || phase_ != Phase::Failed) co_return;
  showInterstitial(MediationSettings::interOnSelectionAdUnitId);
  RidePause::freeze(engine());
}

// The crashed bike respawned itself: gone, or going at the end of this frame (C in the very
// frame the dialog was due would otherwise bring the dialog up over the new bike and freeze it).
bool GM::failedBikeGone() const {
  const Object* b = failedBike_.get();
  return !b || b->destroyed();
}

void GM::rideOnAfterRespawn() {
  if (phase_ != Phase::Failed) return;
  ++failSerial_;
  phase_ = Phase::Riding;
  if (SoundManager_Script* s = sound()) s->gp_Sound_Resume();
}

void GM::continue_from_checkpoint() {
  if (phase_ != Phase::Failed || !Checkpoint::lastPoint) return;
  clickSound();
  engine().setTimeScale(1);
  setActive(level_fail, false);
  unfocusDialogs();
  if (Object* b = failedBike_.get()) b->destroy();
  failedBike_ = {};
  ActiveBikE_Controller = {};
  if (Object* fresh = Checkpoint::Reset()) {
    if (auto* c = fresh->getComponent<Motorcycle_Controller>()) {
      ActiveBikE_Controller = c->refAs<Motorcycle_Controller>();
      rb = c->body;
    }
  }
  rideOnAfterRespawn();
}

// --- pause ---

void GM::pause_game_play() {
  if (phase_ == Phase::Paused || phase_ == Phase::Completed || phase_ == Phase::Failed) return;
  resumePhase_ = phase_;
  phase_ = Phase::Paused;
  // Frozen, the level shows its interstitial.
  startRoutine(pause_.pause(engine(), [this] { showInterstitial(MediationSettings::interOnSelectionAdUnitId); }));
  setLabel(pauseNote.get(), ridingKeysLine(engine().settings()));
  setActive(pause_dailoug, true);
  focusDialog(pausePrimary.get());
}

void GM::resume_game_play() {
  if (phase_ != Phase::Paused) return;
  pause_.resume(engine());
  setActive(pause_dailoug, false);
  unfocusDialogs();
  phase_ = countdownDone_ ? Phase::Riding : resumePhase_;
}

// --- leaving ---

void GM::restart() {
  clickSound();
  restartFromStart();
}

void GM::restart_game_play() {
  clickSound();
  // A test ride from the editor starts its own scene again; a level of the game restarts in place.
  if (ridingFile()) {
    RidePause::leave(engine(), engine().activeSceneName());
    return;
  }
  restartFromStart();
}

// --- starting again in place ---

void GM::restartKeys(const Input& in) {
  // A playback's steps carry what the rider did; the viewer's R is not the ride's.
  if (const ReplaySystem* replay = engine().findSystem<ReplaySystem>(); replay && replay->playing()) return;
  const bool held = in.key(Key::R) || in.gamepadButton(kPadBack);
  if (!held) {
    // Let go before the hold was up: a tap, back to the checkpoint.
    if (restartHeld_ >= 0 && !restartHoldDone_) restartFromCheckpoint();
    restartHeld_ = -1;
    restartHoldDone_ = false;
    showHold(-1);
    return;
  }
  if (restartHoldDone_) return;
  // Past a checkpoint a tap and a hold differ; otherwise the press itself restarts.
  const bool toCheckpoint = Checkpoint::lastPoint && phase_ != Phase::Completed && !rebuildPending_;
  if (restartHeld_ < 0) {
    restartHeld_ = 0;
    if (!toCheckpoint) {
      restartHoldDone_ = true;
      restartFromStart();
      return;
    }
  } else {
    restartHeld_ += engine().time().realDeltaTime;
  }
  if (restartHeld_ >= kHoldForStart) {
    restartHoldDone_ = true;
    showHold(-1);
    restartFromStart();
    return;
  }
  showHold(restartHeld_ / kHoldForStart);
}

void GM::showHold(float share) {
  if (Object* hint = restartHold.get(); hint && hint->activeSelf() != (share >= 0)) hint->setActive(share >= 0);
  if (share < 0) return;
  if (RectTransform* fill = restartHoldFill.get()) {
    const RectTransform* track = fill->object().transform().parent()
                                     ? fill->object().transform().parent()->getComponent<RectTransform>()
                                     : nullptr;
    fill->size.x = (track ? track->size.x : 0) * std::min(share, 1.0f);
  }
}

void GM::restartFromCheckpoint() {
  if (!Checkpoint::lastPoint || phase_ == Phase::Completed || !hasBike_ || rebuildPending_) {
    restartFromStart();
    return;
  }
  if (phase_ == Phase::Paused) resume_game_play();
  // Behind the fail dialog the bike is hidden: the dialog's own way back.
  if (phase_ == Phase::Failed && level_fail && level_fail->activeSelf()) {
    continue_from_checkpoint();
    return;
  }
  // The bike goes back at its next step, as for C; a replay records the step.
  Motorcycle_Controller::respawnAsked = true;
}

void GM::restartFromStart() {
  if (!hasBike_) {
    // Nothing this manager built: the scene itself starts again.
    RidePause::leave(engine(), engine().activeSceneName());
    return;
  }
  if (rebuildPending_) return;
  ++attempt_;
  ++failSerial_;
  ++restarts_;
  engine().setTimeScale(1);
  if (phase_ == Phase::Paused) pause_.resume(engine());
  SoundManager_Script::restorePlayerVolume(engine());
  for (const Ref<Object>* d : {&pause_dailoug, &level_fail, &level_complete}) setActive(*d, false);
  unfocusDialogs();
  showHold(-1);

  // Everything the attempt counted.
  Motorcycle_Controller::score = 0;
  Motorcycle_Controller::crash = false;
  Motorcycle_Controller::crashed = false;
  Motorcycle_Controller::isControllable = true;
  Motorcycle_Controller::respawnAsked = false;
  Checkpoint::lastPoint.reset();
  Checkpoint::scoreAtLastPoint = 0;
  BodyTrigger::finish = false;
  trials::clearLastFinish();
  if (auto* clock = engine().findSystem<trials::RideClock>()) clock->reset();
  if (auto* replays = engine().findSystem<RunReplays>()) replays->newAttempt();
  if (Callouts* c = Callouts::inst.get()) c->hide();
  if (auto* splits = object().getComponent<GhostSplits>()) splits->newAttempt();

  // The level and every bike go; a new physics world needs all of them gone.
  for (Object* root : engine().roots())
    if (!root->getComponentsInChildren<Motorcycle_Controller>(true).empty()) root->destroy();
  if (Object* b = failedBike_.get()) b->destroy();
  if (Object* course = at(level, GameConstant::level_no)) SceneLoader(engine()).release(*course);
  failedBike_ = {};
  ActiveBikE_Controller = {};
  rb = {};
  Motorcycle_Controller::inst.reset();
  countdownDone_ = false;
  phase_ = Phase::Starting;
  rebuildPending_ = true;
  log::info("stunt level " + std::to_string(GameConstant::level_no + 1) + " starts again");
  startRoutine(rebuildRoutine(attempt_));
}

Routine GM::rebuildRoutine(int attempt) {
  // The old level and bike go at the end of the frame they were let go in (a frame on when the
  // restart came from within one).
  for (int frame = 0; frame < 3; ++frame) {
    co_await waitSeconds(0);
    if (attempt != attempt_) co_return;
    const PhysicsWorld::Census left = engine().system<PhysicsWorld>().census();
    if (left.bodies == 0 && left.colliders == 0 && left.joints == 0) break;
  }
  rebuild();
}

void GM::rebuild() {
  rebuildPending_ = false;
  // With nothing physical left, Bullet starts afresh as for a new scene: its pair cache and
  // manifold order would otherwise carry the last attempt into this one.
  auto& physics = engine().system<PhysicsWorld>();
  if (const PhysicsWorld::Census left = physics.census(); left.bodies || left.colliders || left.joints)
    log::error("restart: " + std::to_string(left.bodies) + " bodies and " + std::to_string(left.colliders) +
               " colliders outside the level stay; the new attempt may not ride as a first start does");
  physics.sceneUnloaded();
  const int n = GameConstant::level_no;
  // The same order as the first start: the level built inactive, the bike made and placed,
  // then the level woken and the bike held.
  buildLevel(n);
  Object* spawn = spawnPoint(n);
  const TemplateRef* tpl = bikeIndex_ >= 0 && bikeIndex_ < static_cast<int>(bikeTemplates.size())
                               ? &bikeTemplates[static_cast<std::size_t>(bikeIndex_)]
                               : nullptr;
  Object* bike = tpl && !tpl->empty()
                     ? engine().instantiate(tpl->path, spawn ? spawn->transform().position() : Vec3{}, Quat{})
                     : nullptr;
  if (bike) {
    if (!bikeName_.empty()) bike->name = bikeName_;  // the replay's header names the bike by it
    if (auto* c = bike->getComponent<Motorcycle_Controller>()) {
      ActiveBikE_Controller = c->refAs<Motorcycle_Controller>();
      rb = c->body;
    }
  }
  if (spawn) spawn->setActive(true);
  // At a first start the level wakes in the manager's first frame, after the bike's (whose look
  // at the ground then finds no level yet), and before any step: a cue made after the bike comes
  // after it in the first-frame pass and does the same.
  engine().createObject("RestartCue")->addComponent<RestartCue>()->attempt = attempt_;
}

void GM::beginAttempt(int attempt) {
  // A cue of an attempt restarted again before its first frame wakes nothing.
  if (attempt != attempt_) return;
  if (Object* course = at(level, GameConstant::level_no)) course->setActive(true);
  if (SoundManager_Script* s = sound()) s->playMusic_Sound(s->gpSound);
  startRoutine(countInRoutine(attempt_));
}

void RestartCue::onFirstFrame() {
  if (GameplayManger* m = GameplayManger::inst.get()) m->beginAttempt(attempt);
  object().destroy();
}

void GM::leve1(int i) {
  GameConstant::level_no = i;
  GameConstant::userLevelFile.clear();
  GameConstant::userLevelName.clear();
  // The reloaded scene plays the level stored in "Selected Level": store the one asked for.
  engine().settings().setInt(GameConstant::currentLevelpref, i + 1);
  RidePause::leave(engine(), "level1");
}

void GM::next_level() {
  clickSound();
  leve1(GameConstant::level_no + 1);
}

void GM::home() {
  clickSound();
  GameConstant::isHomeScreen = true;
  GameConstant::isModeScreen = false;
  if (ridingFile()) return RidePause::leave(engine(), rideBackScene);
  showInterstitial(MediationSettings::interOnSelectionAdUnitId);
  RidePause::leave(engine(), "Main_Menu");
}

void GM::ads() { showInterstitial(MediationSettings::interOnModeSelection); }

// --- riding buttons ---

void GM::accerate() { pressDriveButton(activeBike(), DriveButton::Gas, true); }
void GM::deaccerate() { pressDriveButton(activeBike(), DriveButton::Gas, false); }
void GM::brakec() { pressDriveButton(activeBike(), DriveButton::Brake, true); }
void GM::braked() { pressDriveButton(activeBike(), DriveButton::Brake, false); }
void GM::leftmove() { pressDriveButton(activeBike(), DriveButton::LeanBack, true); }
void GM::leftdmove() { pressDriveButton(activeBike(), DriveButton::LeanBack, false); }
void GM::rightmove() { pressDriveButton(activeBike(), DriveButton::LeanForward, true); }
void GM::rightdmove() { pressDriveButton(activeBike(), DriveButton::LeanForward, false); }

// --- helpers ---

void GM::clickSound() {
  if (SoundManager_Script* s = sound()) s->buttonClickSound();
}

void GM::showInterstitial(const std::string& adUnitId) {
  if (AdsPlugin* a = AdsPlugin::get()) {
    a->requestInterstitialPreLoadAd(adUnitId);
    a->showInterstitialPreLoadAd(adUnitId);
  }
}

void GM::quietBikeFinish() {
  // The bike's own finish prompt belongs to the practice ground ("press space for the next
  // level" loads the next scene of the build); here the level's dialog leads on. The finish
  // flag itself stays up: it is what the rest of the game reads as "the rider got there".
  Motorcycle_Controller* b = activeBike();
  if (!b) return;
  for (BodyTrigger* t : b->object().getComponentsInChildren<BodyTrigger>(true)) {
    if (t->enabled()) t->setEnabled(false);
    if (Text* text = t->winText.get()) text->object().setActive(false);
  }
}

void GM::focusDialog(Object* primary) {
  Object* layer = focusLayer.get();
  if (!layer) return;
  layer->setActive(true);
  auto* focus = layer->getComponent<MenuFocus>();
  if (!focus || !primary) return;
  for (Button* b : primary->getComponentsInChildren<Button>()) {
    focus->focus(b);
    break;
  }
}

void GM::unfocusDialogs() { setActive(focusLayer, false); }

bool GM::focusTakesKeys() const {
  Object* layer = focusLayer.get();
  auto* focus = layer && layer->activeInHierarchy() ? layer->getComponent<MenuFocus>() : nullptr;
  return focus && focus->ringVisible();
}

}  // namespace sl::game
