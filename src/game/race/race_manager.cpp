#include "game/race/race_manager.h"

#include <cstdlib>
#include <random>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/frontend/menu_focus.h"
#include "game/race/level_timers.h"
#include "game/race/race_rules.h"
#include "game/race/race_scene.h"
#include "game/riding/drive_buttons.h"
#include "game/riding/motorcycle_controller.h"
#include "game/riding/ride_pause.h"
#include "game/services/ads_plugin.h"
#include "game/services/mediation_settings.h"
#include "game/state/economy.h"
#include "game/state/game_constant.h"
#include "game/state/progress.h"
#include "game/trials/trials_flow.h"
#include "game/trials/trials_widgets.h"

namespace sl::game {

using GSH = Gameplay_Script_Handler;

// The strings are the names by which these members are looked up from outside the code, so a
// string has to stay the same even when its member is renamed.
SL_REGISTER_COMPONENT(Gameplay_Script_Handler) {
  reg.field("objective_dailoug", &GSH::objective_dailoug)
      .field("objectives", &GSH::objectives)
      .field("gp_1", &GSH::gp_1)
      .field("gp_2", &GSH::gp_2)
      .field("gp_3", &GSH::gp_3)
      .field("engineButton", &GSH::engineButton)
      .field("loadingScreenObject", &GSH::loadingScreenObject)
      .field("pause_dailoug", &GSH::pause_dailoug)
      .field("level_fail", &GSH::level_fail)
      .field("level_complete_canvas", &GSH::level_complete_canvas)
      .field("primary_Canvas", &GSH::primary_Canvas)
      .field("totalLevels_Parent", &GSH::totalLevels_Parent)
      .field("VehicleNo", &GSH::VehicleNo)
      .field("level_complete_test", &GSH::level_complete_test)
      .field("level_fail_test", &GSH::level_fail_test)
      .field("isRewardedVideo_hit", &GSH::isRewardedVideo_hit)
      .field("isRewardedVideo_timeover", &GSH::isRewardedVideo_timeover)
      .field("hitReason", &GSH::hitReason)
      .field("timeoverReason", &GSH::timeoverReason)
      .field("secondReason", &GSH::secondReason)
      .field("rate_us_dialoug", &GSH::rate_us_dialoug)
      .field("healthFiller", &GSH::healthFiller)
      .field("player_DistanceFiller", &GSH::player_DistanceFiller)
      .field("enemy_DistanceFiller", &GSH::enemy_DistanceFiller)
      .field("rccControls", &GSH::rccControls)
      .field("steeringButton", &GSH::steeringButton)
      .field("tiltButton", &GSH::tiltButton)
      .field("arrowButton", &GSH::arrowButton)
      .field("timeBar", &GSH::timeBar)
      .field("countDown", &GSH::countDown)
      .field("Xptext", &GSH::Xptext)
      .field("forestSkybox", &GSH::forestSkybox)
      .field("desertSkybox", &GSH::desertSkybox)
      .field("snowSkybox", &GSH::snowSkybox)
      .field("snowlight", &GSH::snowlight)
      .field("desertlight", &GSH::desertlight)
      .field("forestlight", &GSH::forestlight)
      .field("fogcolor_forest", &GSH::fogcolor_forest)
      .field("fogcolor_desert", &GSH::fogcolor_desert)
      .field("fogcolor_snow", &GSH::fogcolor_snow)
      .field("forestWorld", &GSH::forestWorld)
      .field("desertWorld", &GSH::desertWorld)
      .field("snowWorld", &GSH::snowWorld)
      .field("RewardedVideoDialogue", &GSH::RewardedVideoDialogue)
      .field("RewardedVideoDialogue_timeover", &GSH::RewardedVideoDialogue_timeover)
      .field("timerFiller_sprite", &GSH::timerFiller_sprite)
      .field("timeAllow", &GSH::timeAllow)
      .field("rank_first_image", &GSH::rank_first_image)
      .field("rank_second_image", &GSH::rank_second_image)
      .field("watchVideo_reward_doublexp", &GSH::watchVideo_reward_doublexp)
      .field("rateUsAddress", &GSH::rateUsAddress)
      .field("crossPromoAddresses", &GSH::crossPromoAddresses)
      .field("playerDamageRate", &GSH::playerDamageRate)
      .field("playerMarker", &GSH::playerMarker)
      .field("enemyMarker", &GSH::enemyMarker)
      .field("vehicleTemplates", &GSH::vehicleTemplates)
      .field("dialogFocus", &GSH::dialogFocus);
  // Operations that can be called by name. level_complete_dailoug_Multiple and
  // RespawnAfterReward_Hit are not among them and are reached from code alone.
  reg.op("pause_game_play", &GSH::pause_game_play)
      .op("resume_game_play", &GSH::resume_game_play)
      .op("restart_game_play", &GSH::restart_game_play)
      .op("home", &GSH::home)
      .op("next_button_pressed", &GSH::next_button_pressed)
      .op("Ok_dailoug_pressed", &GSH::Ok_dailoug_pressed)
      .op("StartEngine", &GSH::StartEngine)
      .op("ArrowsControlsActive", &GSH::ArrowsControlsActive)
      .op("TiltControlsActive", &GSH::TiltControlsActive)
      .op("SteeringControlsActive", &GSH::SteeringControlsActive)
      .op("ChangeCameraButton", &GSH::ChangeCameraButton)
      .op("ResetCarButton", &GSH::ResetCarButton)
      .op("rateUSButton", &GSH::rateUSButton)
      .op("not_now_rate", &GSH::not_now_rate)
      .op("dont_like_rate", &GSH::dont_like_rate)
      .op("CrossButton", &GSH::CrossButton)
      .op("RewardedVideoComplete", &GSH::RewardedVideoComplete)
      .op("WatchVideoClicked_Hit", &GSH::WatchVideoClicked_Hit)
      .op("WatchVideoClicked_Time", &GSH::WatchVideoClicked_Time)
      .op("WatchVideoClicked_DoubleXp", &GSH::WatchVideoClicked_DoubleXp)
      .op("RespawnAfterReward_Time", &GSH::RespawnAfterReward_Time)
      .op("AfterReward_DoubleXP", &GSH::AfterReward_DoubleXP)
      .op("crossPromo", &GSH::crossPromo)
      .op("level_complete_dailoug", &GSH::level_complete_dailoug)
      .op("level_fail_dailoug", &GSH::level_fail_dailoug)
      .op("showSecondaryObjectives", &GSH::showSecondaryObjectives)
      .op("accerate", &GSH::accerate)
      .op("deaccerate", &GSH::deaccerate)
      .op("brakec", &GSH::brakec)
      .op("braked", &GSH::braked)
      .op("leftmove", &GSH::leftmove)
      .op("leftdmove", &GSH::leftdmove)
      .op("rightmove", &GSH::rightmove)
      .op("rightdmove", &GSH::rightdmove);
}

// Mode 1 is the race against an opponent; any other stored value counts as single player.
bool raceMultiplayer(int mode) { return mode == 1; }

namespace {

// May be null, so callers test the result before playing anything; a race runs without sound too.
SoundManager_Script* sound() { return SoundManager_Script::get(); }

void show(const Ref<Object>& o, bool on) {
  if (Object* p = o.get()) p->setActive(on);
}

// The bars are passed as their filler images; the parent is what holds the whole bar, so that is
// what gets switched.
void showParent(Component* c, bool on) {
  if (!c) return;
  if (Object* p = c->object().transform().parent()) p->setActive(on);
}

void showChild(const Ref<Object>& o, std::size_t i, bool on) {
  if (Object* p = o.get())
    if (Object* c = p->transform().child(i)) c->setActive(on);
}

}  // namespace

// Read from the settings on each call, with 0 (single player) when nothing is stored.
bool GSH::multiplayer() const { return raceMultiplayer(engine().settings().getInt(GameConstant::ModePref, 0)); }

void GSH::clickSound() {
  if (SoundManager_Script* s = sound()) s->buttonClickSound();
}

// --- set-up ---

void GSH::onCreate() {
  gsh = refAs<GSH>();
  Engine& e = engine();
  pause_.focusLost(e.input());  // a focus lost before the race counts for nothing
  auto& renderer = e.system<Renderer>();
  renderer.setQualityLevel(e.system<DeviceServices>().systemMemoryMB() <= 3100 ? 1 : 3);
  renderer.setVSyncCount(0);
  renderer.setAntiAliasing(0);

  Settings& settings = e.settings();
  show(totalLevels_Parent, true);
  // The store may hold any number: 0 (the placeholder) and anything past the last level name
  // no race level, and the arithmetic below must not overflow.
  selectedLevel_Prefs = clampLevel(settings.getInt(GameConstant::currentLevelpref, 1), 0, 1 << 20);
  totalLevels.clear();
  if (Object* parent = totalLevels_Parent.get())
    for (Object* c : parent->transform().children()) totalLevels.push_back(c->ref());
  unlockedLevel_Prefs = unlockedLevels(settings);

  const bool multi = multiplayer();
  if (multi) {
    selectedLevel_Prefs = twoRacerTrack(raceSeed());  // the attempt's seed: a replay draws the same track
  }
  buildRaceContent();
  if (selectedLevel_Prefs >= 1 && selectedLevel_Prefs < static_cast<int>(totalLevels.size()))
    loadNextLevel(selectedLevel_Prefs);
  else
    log::error("race level " + std::to_string(selectedLevel_Prefs) + " is not in this scene");

  startRoutine(loadScreenDisplay());

  const int v = GameConstant::vehicle_no;
  if (v >= 0 && v < static_cast<int>(VehicleNo.size())) Player = VehicleNo[static_cast<std::size_t>(v)];
  if (Object* p = Player.get())
    fitForRace(p, v >= 0 && v < static_cast<int>(vehicleTemplates.size())
                      ? vehicleTemplates[static_cast<std::size_t>(v)]
                      : TemplateRef{});

  if (SoundManager_Script* s = sound()) s->playMusic_Sound(s->gpSound_2);
  e.setTimeScale(1);

  if (multi) {
    showParent(player_DistanceFiller.get(), true);
    showParent(healthFiller.get(), true);
  } else {
    showParent(healthFiller.get(), true);
    showParent(player_DistanceFiller.get(), false);
    show(timeBar, true);
    const int i = selectedLevel_Prefs - 1;
    if (TimeScript* t = levelTimer()) {
      if (i >= 0 && i < static_cast<int>(timeAllow.size()))
        t->TimerVal = static_cast<float>(timeAllow[static_cast<std::size_t>(i)]);
      // The clock starts with the race, not while the bike waits at the line.
      t->hold(true);
    }
  }
  // The offers' videos are asked for ahead, so one press on an offer plays one.
  if (AdsPlugin* ads = AdsPlugin::get()) ads->requestRewardedVideo(MediationSettings::rewardedAdUnitId);

  switch (settings.getInt(GameConstant::Season, 0)) {
    case 0: ForestScene(); break;
    case 1: DesertScene(); break;
    case 2: SnowScene(); break;
    default: break;
  }
}

// Can be run again on the same bike: each component is added only if absent. The result is the
// bike's PlayerHit, or null when it has no child called "Body".
PlayerHit* GSH::fitForRace(Object* bike, const TemplateRef& vehicleTemplate) {
  // The stunt score has no place in a race, on the first bike or on a fresh one.
  if (Object* score = bike->transform().find("Hud")) score->setActive(false);
  // The race rules ride along on the bike: its progress record and its health.
  if (!bike->getComponent<DistanceCovered>()) bike->addComponent<DistanceCovered>();
  Object* body = bike->transform().find("Body");
  if (!body) return nullptr;
  PlayerHit* hit = body->getComponent<PlayerHit>();
  // Damage rate and template are filled in only on a newly added component; one that is already
  // there keeps its own values.
  if (!hit) {
    hit = body->addComponent<PlayerHit>();
    hit->damageRate = playerDamageRate;
    hit->vehicleTemplate = vehicleTemplate;
  }
  return hit;
}

// The timer has to sit on the first child of the time bar. Any gap on the way gives null, which
// callers take as a race without a time limit.
TimeScript* GSH::levelTimer() const {
  Object* bar = timeBar.get();
  Object* first = bar ? bar->transform().child(0) : nullptr;
  return first ? first->getComponent<TimeScript>() : nullptr;
}

void GSH::buildRaceContent() {
  // The scene holds the bikes and the worlds as bare slots, each built from its file when
  // activated. The bike ridden and the world shown are built here, inactive, ahead of the level
  // (which its activation builds): the bike's parts come first in the engine's order, then the
  // world's, then the level's, as when the scene built them all. The rules fit the bike for the
  // race before it is shown, so it has to be there.
  SceneLoader loader(engine());
  const int v = GameConstant::vehicle_no;
  if (v >= 0 && v < static_cast<int>(VehicleNo.size()))
    if (Object* bike = VehicleNo[static_cast<std::size_t>(v)].get()) loader.realize(*bike);
  Object* worlds[] = {forestWorld.get(), desertWorld.get(), snowWorld.get()};
  const int season = engine().settings().getInt(GameConstant::Season, 0);
  if (season >= 0 && season < 3 && worlds[season]) loader.realize(*worlds[season]);
}

// Precondition: n lies within totalLevels. onCreate tests that before calling, as there is no
// check here.
void GSH::loadNextLevel(int n) {
  if (Object* l = totalLevels[static_cast<std::size_t>(n)].get()) l->setActive(true);
}

LevelViewModel_Handler* GSH::returnCurrentLevelViewModel() {
  const int n = selectedLevel_Prefs;
  // The range is tested again because onCreate goes on even when the selected level is not in the
  // scene.
  if (n < 0 || n >= static_cast<int>(totalLevels.size())) return nullptr;
  Object* l = totalLevels[static_cast<std::size_t>(n)].get();
  return l ? l->getComponent<LevelViewModel_Handler>() : nullptr;
}

void GSH::worldLook(int area, Material* sky, Light* sun, const Color& fog, Object* world) {
  GameConstant::area = area;
  for (Object* w : {forestWorld.get(), desertWorld.get(), snowWorld.get()})
    if (w) w->setActive(w == world);
  // A scene that names no sky or sun for the world takes the world's own.
  if (world && !sky)
    if (Object* m = world->transform().find("Materials/Sky")) sky = m->getComponent<Material>();
  if (world && !sun)
    if (Object* l = world->transform().find("Sun")) sun = l->getComponent<Light>();
  auto& renderer = engine().system<Renderer>();
  if (sky) renderer.setSkyMaterial(sky);
  if (sun) {
    sun->object().setActive(true);
    sun->setEnabled(true);
    renderer.setSun(sun);
  }
  renderer.setFogColor(fog);
}

void GSH::ForestScene() { worldLook(0, forestSkybox.get(), forestlight.get(), fogcolor_forest, forestWorld.get()); }
void GSH::DesertScene() { worldLook(1, desertSkybox.get(), desertlight.get(), fogcolor_desert, desertWorld.get()); }
void GSH::SnowScene() { worldLook(2, snowSkybox.get(), snowlight.get(), fogcolor_snow, snowWorld.get()); }

Routine GSH::loadScreenDisplay() {
  show(loadingScreenObject, true);
  // Gives up control once while the loading screen is up; without a wait it would be shown and
  // hidden in the same step.
  co_await waitSeconds(0);
  show(loadingScreenObject, false);
  LevelViewModel_Handler* level = returnCurrentLevelViewModel();
  // A level with a cut scene takes over from here and its routine is started on the level itself;
  // the countdown is then not started by this routine.
  if (level && level->containsCutScene)
    level->startRoutine(level->cutSceneInitilized());
  else
    startRoutine(counting());
}

Routine GSH::counting() {
  countdownStarted_ = true;
  if (SoundManager_Script* s = sound()) s->CountDownEffect();
  show(countDown, true);
  showChild(countDown, 0, true);
  co_await waitSeconds(1);
  showChild(countDown, 0, false);
  showChild(countDown, 1, true);
  co_await waitSeconds(1);
  showChild(countDown, 1, false);
  showChild(countDown, 2, true);
  co_await waitSeconds(1);
  showChild(countDown, 2, false);
  show(countDown, false);
  if (multiplayer() || isRewardedVideo_hit || isRewardedVideo_timeover) {
    RccControlsActive();
  } else {
    (phase_ == Phase::Paused ? resumePhase_ : phase_) = Phase::EngineWait;
  }
  refreshEngineButton();
}

void GSH::refreshEngineButton() {
  // Only while the bike waits at the line with nothing over it: never under a dialog.
  show(engineButton, phase_ == Phase::EngineWait);
}

void GSH::StartEngine() {
  if (phase_ != Phase::EngineWait) return;
  if (SoundManager_Script* s = sound()) s->RaceStartSoundEffect();
  RccControlsActive();
}

bool GSH::raceStarted() const { return raceStartTime >= 0; }

bool GSH::resultDecided() const {
  return phase_ == Phase::RateUs || phase_ == Phase::Complete || phase_ == Phase::Failed;
}

void GSH::holdClock(bool on) {
  if (TimeScript* t = levelTimer()) t->hold(on);
}

void GSH::RccControlsActive() {
  if (resultDecided()) return;  // nothing starts behind a result
  show(rccControls, true);
  showDrivePads();
  if (!raceStarted() && !startHeldByReplay) {
    raceStartTime = engine().time().time;
    freezePlayer(false);
  }
  (phase_ == Phase::Paused ? resumePhase_ : phase_) = Phase::Racing;
  holdClock(false);
  refreshEngineButton();
}
void GSH::RccControlsDeActive() { show(rccControls, false); }

// The pads under the controls show once a finger has touched the screen; on a desktop they
// would only cover the track's lower corners.
void GSH::showDrivePads() {
  if (Object* c = rccControls.get())
    for (Object* pad : c->transform().children()) pad->setActive(touchSeen);
}

// --- objectives ---

void GSH::showPrimaryObjectives() {
  if (LevelViewModel_Handler* l = returnCurrentLevelViewModel())
    if (Text* t = objectives.get()) t->setText(l->objectiveText);
  show(objective_dailoug, true);
  // Tells Ok_dailoug_pressed that the opening objective has been up; without it the OK button does
  // no more than close the panel.
  showingPrimaryObjectives = true;
}

// An index the level has no text for leaves the previous text in place, and the panel still opens.
void GSH::showSecondaryObjectives(int index) {
  LevelViewModel_Handler* l = returnCurrentLevelViewModel();
  if (l && index >= 0 && index < static_cast<int>(l->secObjective.size()))
    if (Text* t = objectives.get()) t->setText(l->secObjective[static_cast<std::size_t>(index)]);
  show(objective_dailoug, true);
}

void GSH::Ok_dailoug_pressed() {
  clickSound();
  show(objective_dailoug, false);
  if (!showingPrimaryObjectives) return;
  startRoutine(disable_game_play_buttons_on_start(2));
  // A level that opens with its objective instead of the countdown starts the countdown once
  // the player has read it: otherwise nothing would ever let the racers go.
  if (!countdownStarted_ && !raceStarted()) startRoutine(counting());
}

void GSH::hide_all_game_play_buttons() {
  for (auto* g : {&gp_1, &gp_2, &gp_3}) show(*g, false);
}
void GSH::show_all_game_play_buttons() {
  for (auto* g : {&gp_1, &gp_2, &gp_3}) show(*g, true);
}

Routine GSH::disable_game_play_buttons_on_start(float seconds) {
  hide_all_game_play_buttons();
  co_await waitSeconds(seconds);
  show_all_game_play_buttons();
}

// --- every frame ---

bool GSH::dialogOpen() const {
  // Tested through the hierarchy: a dialog that is switched on under a hidden parent does not
  // count as open. A new dialog has to be added here, or keys meant for it would still reach the
  // engine button and not the dialog focus.
  for (const Ref<Object>* d : {&pause_dailoug, &level_fail, &level_complete_canvas, &rate_us_dialoug,
                               &RewardedVideoDialogue, &RewardedVideoDialogue_timeover, &objective_dailoug})
    if (Object* o = d->get(); o && o->activeInHierarchy()) return true;
  return false;
}

void GSH::onFrame() {
  const Input& in = engine().input();
  if (noteTouch(in)) showDrivePads();
  // The window lost its focus (the player switched away): the race waits paused.
  if (pause_.focusLost(in)) pause_game_play();
  if (in.keyDown(Key::Escape) || in.keyDown(Key::P) || in.gamepadButtonDown(kPadStart)) {
    // The key toggles: a second press resumes, as the dialog's button does. Over a result or
    // an offer it does nothing: there is no race to pause.
    if (phase_ == Phase::Paused)
      resume_game_play();
    else
      pause_game_play();
  }
  const bool dialog = dialogOpen();
  // Enter, Space, the pad's A or gas starts the engine when its button is up, as a tap does.
  if (!dialog && phase_ == Phase::EngineWait &&
      (in.keyDown(Key::Return) || in.keyDown(Key::Space) || in.gamepadButtonDown(kPadA) || in.axisRaw("Vertical") > 0 ||
       in.gamepadButton(kPadGas)))
    StartEngine();
  // Arrows, Enter and the pad move between a dialog's buttons and press them; while riding
  // they are the bike's.
  if (MenuFocus* f = dialogFocus.get(); f && f->enabled() != dialog) {
    // A key still held from riding is not a move in the dialog: the focus wakes once the
    // riding keys are let go.
    const bool atRest = in.axisRaw("Horizontal") == 0 && in.axisRaw("Vertical") == 0;
    if (!dialog || atRest) f->setEnabled(dialog);
    if (!dialog)
      if (Object* ring = f->ring.get()) ring->setActive(false);
  }
  if (level_complete_test) {
    level_complete_test = false;
    level_complete_dailoug();
  }
  if (level_fail_test) {
    level_fail_test = false;
    level_fail_dailoug();
  }
}

void GSH::onDestroy() {
  // A newer handler may already have registered itself; clearing gsh without this test would take
  // that one away.
  if (gsh.get() == this) gsh.reset();
}

// --- pause ---

void GSH::pause_game_play() {
  if (phase_ != Phase::Starting && phase_ != Phase::EngineWait && phase_ != Phase::Racing) return;
  hide_all_game_play_buttons();
  resumePhase_ = phase_;
  phase_ = Phase::Paused;
  refreshEngineButton();
  startRoutine(pause_.pause(engine()));
  show(pause_dailoug, true);
}

void GSH::resume_game_play() {
  if (phase_ != Phase::Paused) return;
  pause_.resume(engine());
  show_all_game_play_buttons();
  show(pause_dailoug, false);
  phase_ = resumePhase_;
  refreshEngineButton();
}

// --- results ---

void GSH::freezePlayer(bool frozen) {
  Object* p = Player.get();
  if (!p) return;
  // All the bike's bodies change together: wheels left dynamic under a kinematic frame would go on
  // moving. Freed bodies are woken because a sleeping one would not start to fall or roll by
  // itself.
  for (RigidBody* b : p->getComponentsInChildren<RigidBody>(true)) {
    b->setKinematic(frozen);
    if (!frozen) b->wakeUp();
  }
}

// The two canvases are exchanged here for every way into the result, including the buttons of the
// rate dialog.
void GSH::showResultPanel() {
  show(level_complete_canvas, true);
  show(primary_Canvas, false);
}

void GSH::level_complete_dailoug() {
  if (resultDecided()) return;
  if (phase_ == Phase::Paused) resume_game_play();
  StarsCalculation();
  if (SoundManager_Script* s = sound()) {
    s->gp_Sound_Stop();
    s->levelFail_Or_CompleteSound(s->levelComplete);
  }
  Settings& settings = engine().settings();
  const int selected = settings.getInt(GameConstant::currentLevelpref, 1);
  // The race level's own targets, from its root, as the stunt levels carry theirs.
  const LevelViewModel_Handler* lv = returnCurrentLevelViewModel();
  const LevelMedals* medals = lv ? lv->object().getComponent<LevelMedals>() : nullptr;
  const trials::MedalTimes times = medals ? medals->times() : trials::MedalTimes{};
  trials::finishRaceRide(engine(), selected, medals && times.valid() ? &times : nullptr);
  unlockedLevel_Prefs = unlockNextLevelOnCompletion(settings);
  engine().system<DeviceServices>().vibrate();
  hide_all_game_play_buttons();
  completeResult(false);
  if (selected % 3 == 0 && settings.getInt("RatedByUser", 0) == 0) {
    // The reward is already paid: the rate-us dialog only comes first.
    phase_ = Phase::RateUs;
    show(rate_us_dialoug, true);
    return;
  }
  phase_ = Phase::Complete;
  showResultPanel();
  show(watchVideo_reward_doublexp, true);
  XpCalculate();
}

void GSH::level_complete_dailoug_Multiple() {
  if (resultDecided()) return;
  if (phase_ == Phase::Paused) resume_game_play();
  if (SoundManager_Script* s = sound()) {
    s->gp_Sound_Stop();
    s->levelFail_Or_CompleteSound(s->levelComplete);
  }
  engine().system<DeviceServices>().vibrate();
  hide_all_game_play_buttons();
  show(watchVideo_reward_doublexp, false);
  completeResult(true);
  phase_ = Phase::Complete;
  show(rank_first_image, rank_first);
  show(rank_second_image, !rank_first);
  showResultPanel();
  StarsCalculation();
  XpCalculate();
}

int GSH::rewardXp() const { return resultPay_; }

void GSH::completeResult(bool multi) {
  // The whole result is credited at once, whatever dialog follows and however soon the player
  // leaves; the count on the panel only shows it.
  Settings& settings = engine().settings();
  xp = settings.getInt("XP", 0);
  if (multi || multiplayer()) {
    resultPay_ = rank_first ? economy::kTwoPlayerWin : economy::kTwoPlayerSecond;
    creditXp(settings, resultPay_);
  } else {
    resultPay_ = economy::payRaceWin(settings, selectedLevel_Prefs);
  }
  // An offer still open (time ran out in the finish sequence) gives way to the result.
  show(RewardedVideoDialogue, false);
  show(RewardedVideoDialogue_timeover, false);
  holdClock(true);
  refreshEngineButton();
  startRoutine(delayedTimeScaler_CompleteFail());
}

void GSH::level_fail_dailoug() {
  freezePlayer(true);
  if (resultDecided()) return;
  if (phase_ == Phase::Paused) resume_game_play();
  phase_ = Phase::Failed;
  SoundManager_Script* s = sound();
  if (s) {
    s->gp_Sound_Stop();
    s->levelFail_Or_CompleteSound(s->levelFail);
  }
  hide_all_game_play_buttons();
  engine().system<DeviceServices>().vibrate();
  // No offer stays over the fail dialog, and the clock behind it stands still.
  show(RewardedVideoDialogue, false);
  show(RewardedVideoDialogue_timeover, false);
  holdClock(true);
  refreshEngineButton();
  show(level_fail, true);
  show(timeoverReason, timeoverToFail);
  show(secondReason, !timeoverToFail && secondposToFail);
  show(hitReason, !timeoverToFail && !secondposToFail);
  if (s) startRoutine(delayedTimeScaler_CompleteFail());
}

Routine GSH::delayedTimeScaler_CompleteFail() {
  co_await waitSeconds(2);
  RidePause::freeze(engine());
}

void GSH::StarsCalculation() {
  // No star rating is kept: the level's time and allowance are all there is to look at.
}

void GSH::XpCalculate() { startRoutine(XpCalculateAnim(xp, resultPay_)); }

Routine GSH::XpCalculateAnim(int from, int total) {
  // The label counts up (or down) to what the store already holds.
  int shown = from;
  co_await waitFrame();
  for (int i = 0; i < kXpSteps; ++i) {
    if (SoundManager_Script* s = sound()) s->cashAddupSound();
    shown = saturatingAdd(from, static_cast<int>(static_cast<long long>(total) * (i + 1) / kXpSteps));
    if (Text* t = Xptext.get()) t->setText("   " + std::to_string(shown));
    if (i + 1 < kXpSteps) co_await waitFrame();
  }
}

// --- continue offers ---

void GSH::wrecked() {
  if (resultDecided() || phase_ == Phase::HitOffer) return;
  // One repaired bike a race: a second wreck loses it.
  if (isRewardedVideo_hit || hitOfferUsed_ || phase_ == Phase::TimeOffer) {
    timeoverToFail = false;
    level_fail_dailoug();
    return;
  }
  hitOfferUsed_ = true;
  if (phase_ == Phase::Paused) resume_game_play();
  phase_ = Phase::HitOffer;
  holdClock(true);
  RccControlsDeActive();
  show(RewardedVideoDialogue, true);
}

void GSH::timeOver() {
  // Before the start the clock is held: an allowance of 0 runs out once the race is on.
  if (!raceStarted() || resultDecided() || phase_ == Phase::TimeOffer || phase_ == Phase::HitOffer) return;
  timeoverToFail = true;
  if (isRewardedVideo_timeover || timeOfferUsed_) {
    level_fail_dailoug();
    return;
  }
  timeOfferUsed_ = true;
  if (phase_ == Phase::Paused) resume_game_play();
  phase_ = Phase::TimeOffer;
  holdClock(true);
  RccControlsDeActive();
  show(RewardedVideoDialogue_timeover, true);
  freezePlayer(true);
}

void GSH::onEnable() {
  rewardToken_ = AdsPlugin::onCompleteRewardedVideo.add([this] { rewardedVideoDone(); });
  closedToken_ = AdsPlugin::onRewardedVideoClosed.add([this] { rewardedVideoClosed(); });
  crashes_ = RideEvents::Crashes::subscribe(*this, [this](const RiderCrashed& e) { riderCrashed(e); });
  finishes_ = RideEvents::Finishes::subscribe(*this, [this](const RiderFinished& e) { riderFinished(e); });
}

bool GSH::isPlayersBike(const Motorcycle_Controller* bike) const {
  return bike && Player && &bike->object() == Player.get();
}

void GSH::riderCrashed(const RiderCrashed& e) {
  if (!isPlayersBike(e.bike)) return;
  if (PlayerHit* hit = Player->getComponentInChildren<PlayerHit>()) hit->riderThrown();
}

void GSH::riderFinished(const RiderFinished& e) {
  if (isPlayersBike(e.bike)) playerCrossedLine = true;
}

void GSH::onDisable() {
  crashes_.reset();
  finishes_.reset();
  AdsPlugin::onCompleteRewardedVideo.remove(rewardToken_);
  AdsPlugin::onRewardedVideoClosed.remove(closedToken_);
  rewardToken_ = closedToken_ = 0;
}

static RewardTimer* offerTimer(Object* offer) { return offer ? offer->getComponentInChildren<RewardTimer>() : nullptr; }

void GSH::watchVideo() {
  const Reward want = isTime_Reward ? Reward::Time : idDoubleXP_Reward ? Reward::DoubleXp : Reward::Hit;
  if (videoFor_ != Reward::None) return;  // one video at a time
  if (want == Reward::Hit && phase_ != Phase::HitOffer) return;
  if (want == Reward::Time && phase_ != Phase::TimeOffer) return;
  if (want == Reward::DoubleXp && (doubleXpPaid_ || phase_ != Phase::Complete || multiplayer())) return;
  clickSound();
  AdsPlugin* ads = AdsPlugin::get();
  if (!ads) {
    // A build without the advertising service gives the reward straight away.
    videoFor_ = want;
    rewardedVideoDone();
    return;
  }
  videoFor_ = want;
  // The offer's countdown waits while the video plays.
  Object* offer = want == Reward::Hit ? RewardedVideoDialogue.get() : RewardedVideoDialogue_timeover.get();
  if (want != Reward::DoubleXp)
    if (RewardTimer* t = offerTimer(offer)) t->Stop = true;
  ads->showRewardedVideo();
}

void GSH::rewardedVideoDone() {
  const Reward r = videoFor_;
  videoFor_ = Reward::None;
  switch (r) {
    case Reward::Hit: RewardedVideoComplete(); break;
    case Reward::Time: RespawnAfterReward_Time(); break;
    case Reward::DoubleXp: AfterReward_DoubleXP(); break;
    case Reward::None: break;
  }
}

void GSH::rewardedVideoClosed() {
  // Closed before the reward (or never shown): the offer's countdown goes on.
  if (videoFor_ == Reward::None) return;
  Object* offer = videoFor_ == Reward::Hit ? RewardedVideoDialogue.get() : RewardedVideoDialogue_timeover.get();
  if (videoFor_ != Reward::DoubleXp)
    if (RewardTimer* t = offerTimer(offer)) t->Stop = false;
  videoFor_ = Reward::None;
}

void GSH::WatchVideoClicked_Hit() {
  isDamage_Reward = true;
  isTime_Reward = idDoubleXP_Reward = false;
  watchVideo();
}
void GSH::WatchVideoClicked_Time() {
  isTime_Reward = true;
  isDamage_Reward = idDoubleXP_Reward = false;
  watchVideo();
}
void GSH::WatchVideoClicked_DoubleXp() {
  idDoubleXP_Reward = true;
  isDamage_Reward = isTime_Reward = false;
  watchVideo();
}

void GSH::RewardedVideoComplete() {
  if (phase_ != Phase::HitOffer) return;
  engine().setTimeScale(1);
  RespawnAfterReward_Hit();
}

void GSH::RespawnAfterReward_Hit() {
  if (resultDecided()) return;
  show(RewardedVideoDialogue, false);
  show(RewardedVideoDialogue_timeover, false);
  if (PlayerHit* hit = Player ? Player->getComponentInChildren<PlayerHit>() : nullptr) hit->recoverRider();
  freezePlayer(false);
  if (UiImage* h = healthFiller.get()) {
    h->setFillAmount(1);
    h->setColor({1, 1, 1, 1});
  }
  if (UiImage* f = timerFiller_sprite.get()) f->setFillAmount(0);
  if (TimeScript* t = levelTimer()) t->TimerVal += 30;
  RccControlsActive();
  show(timeBar, true);
}

void GSH::RespawnAfterReward_Time() {
  if (phase_ != Phase::TimeOffer) return;
  show(RewardedVideoDialogue, false);
  show(RewardedVideoDialogue_timeover, false);
  freezePlayer(false);
  if (TimeScript* t = levelTimer()) {
    t->TimerVal += 70;
    if (Text* label = t->TimerText.get()) label->color = {1, 1, 1, 1};
  }
  RccControlsActive();
  show(timeBar, true);
}

void GSH::AfterReward_DoubleXP() {
  // Once a result: the same reward once more, never again on a second press.
  if (doubleXpPaid_ || phase_ != Phase::Complete || multiplayer()) return;
  doubleXpPaid_ = true;
  show(watchVideo_reward_doublexp, false);
  xp = engine().settings().getInt("XP", 0);
  creditXp(engine().settings(), resultPay_);
  XpCalculate();
}

void GSH::CrossButton() {
  if (phase_ != Phase::HitOffer && phase_ != Phase::TimeOffer) return;
  clickSound();
  engine().setTimeScale(1);
  level_fail_dailoug();
}

// --- rate-us ---

void GSH::closeRateUs() {
  // Every button closes it and shows the result panel with its count and DOUBLE XP.
  if (phase_ != Phase::RateUs) return;
  show(rate_us_dialoug, false);
  phase_ = Phase::Complete;
  showResultPanel();
  show(watchVideo_reward_doublexp, true);
  XpCalculate();
}

void GSH::rateUSButton() {
  clickSound();
  engine().system<DeviceServices>().openAddress(rateUsAddress);
  engine().settings().setInt("RatedByUser", 1);
  closeRateUs();
}
void GSH::not_now_rate() {
  clickSound();
  closeRateUs();
}
void GSH::dont_like_rate() {
  clickSound();
  closeRateUs();
}

void GSH::crossPromo(int index) {
  clickSound();
  // An index without an address makes the click sound and opens nothing.
  if (index >= 0 && index < static_cast<int>(crossPromoAddresses.size()))
    engine().system<DeviceServices>().openAddress(crossPromoAddresses[static_cast<std::size_t>(index)]);
}

// --- control-mode buttons ---

void GSH::ArrowsControlsActive() {
  clickSound();
  // The three modes form a ring in which the visible button is the next one on offer: arrows lead
  // to tilt, tilt to steering and steering back to arrows.
  show(arrowButton, false);
  show(steeringButton, false);
  show(tiltButton, true);
}
void GSH::TiltControlsActive() {
  clickSound();
  show(tiltButton, false);
  show(arrowButton, false);
  show(steeringButton, true);
}
void GSH::SteeringControlsActive() {
  clickSound();
  show(steeringButton, false);
  show(tiltButton, false);
  show(arrowButton, true);
}
void GSH::ChangeCameraButton() { clickSound(); }
void GSH::ResetCarButton() { clickSound(); }

// --- driving buttons ---

namespace {
// Null when no bike controller is registered; the driving operations below then do nothing.
Motorcycle_Controller* bike() { return Motorcycle_Controller::inst.get(); }
}  // namespace

void GSH::accerate() { pressDriveButton(bike(), DriveButton::Gas, true); }
void GSH::deaccerate() { pressDriveButton(bike(), DriveButton::Gas, false); }
void GSH::brakec() { pressDriveButton(bike(), DriveButton::Brake, true); }
void GSH::braked() { pressDriveButton(bike(), DriveButton::Brake, false); }
void GSH::leftmove() { pressDriveButton(bike(), DriveButton::LeanBack, true); }
void GSH::leftdmove() { pressDriveButton(bike(), DriveButton::LeanBack, false); }
void GSH::rightmove() { pressDriveButton(bike(), DriveButton::LeanForward, true); }
void GSH::rightdmove() { pressDriveButton(bike(), DriveButton::LeanForward, false); }

// --- leaving ---

void GSH::leave(const std::string& scene) { RidePause::leave(engine(), scene); }

void GSH::restart_game_play() {
  // Loads the race scene afresh instead of resetting it: onCreate reads the stored level again,
  // and a multiplayer race draws its level anew.
  clickSound();
  leave("Level1");
}

void GSH::home() {
  clickSound();
  // The two flags tell the menu scene which screen to open on; next_button_pressed sets them the
  // other way round. They must be set before the scene is loaded.
  GameConstant::isHomeScreen = true;
  GameConstant::isModeScreen = false;
  leave("Main_Menu");
}

void GSH::next_button_pressed() {
  engine().setTimeScale(1);
  if (SoundManager_Script* s = sound()) {
    s->buttonClickSound();
    s->Stop_levelFail_Or_CompleteSound();
  }
  Settings& settings = engine().settings();
  const int next = selectedLevel_Prefs + 1;
  // A won race level leads on to the next one; after the last one, and in the two-racer race,
  // the mode screen.
  if (!multiplayer() && phase_ == Phase::Complete && selectedLevel_Prefs >= 1 && next <= kLastRaceLevel &&
      next < static_cast<int>(totalLevels.size()) && levelOpen(settings, next)) {
    settings.setInt(GameConstant::currentLevelpref, next);
    leave("Level1");
    return;
  }
  GameConstant::isHomeScreen = false;
  GameConstant::isModeScreen = true;
  leave("Main_Menu");
}

}  // namespace sl::game
