/*
 * Drives the main menu as a set of screens: a button operation hides the screen it leaves, shows
 * the next one and writes the choice (mode, level, opponent, season) to Settings. The stunt path
 * (strip, garage) and the race path (opponent, world, garage) both end by enabling the garage
 * controller on this same object, after noting the screen to return to. Locks are objects under
 * the level buttons, set from the stored unlock count, so the check operations must run before a
 * level is pressed. Loading is separate: GamePlaySceneLoad clears leveload, and onFrame then fills
 * the bar and loads the scene.
 */
#include "game/frontend/menus_script_handler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/frontend/control_bindings.h"
#include "game/frontend/frontend_config.h"
#include "game/frontend/my_levels_card.h"
#include "game/garage/vehicle_selection.h"
#include "game/riding/camera_look_ahead.h"
#include "game/riding/motorcycle_controller.h"
#include "game/services/ads_plugin.h"
#include "game/services/mediation_settings.h"
#include "game/state/game_constant.h"
#include "game/state/progress.h"
#include "game/stunt/stunt_flow.h"
#include "game/trials/records_card.h"

namespace sl::game {

using MSH = Menus_Script_Handler;

SL_REGISTER_COMPONENT(Menus_Script_Handler) {
  reg.field("leveload", &MSH::leveload)
      .field("loadingScreenObject", &MSH::loadingScreenObject)
      .field("main_menu_screen", &MSH::main_menu_screen)
      .field("level_selection", &MSH::level_selection)
      .field("DifficultiScreen", &MSH::DifficultiScreen)
      .field("worldScreen", &MSH::worldScreen)
      .field("modeScreen", &MSH::modeScreen)
      .field("rewardedAdsButton", &MSH::rewardedAdsButton)
      .field("levelParent", &MSH::levelParent)
      .field("playerPrefUnlockValue", &MSH::playerPrefUnlockValue)
      .field("inLevelSelection", &MSH::inLevelSelection)
      .field("LOADINGSLIDER", &MSH::LOADINGSLIDER)
      .field("ScrolViewInitPosX", &MSH::ScrolViewInitPosX)
      .field("vehicleSelection", &MSH::vehicleSelection)
      .field("garage", &MSH::garage)
      .field("exit", &MSH::exit)
      .field("XPText", &MSH::XPText)
      .field("XPText_garage", &MSH::XPText_garage)
      .field("xp", &MSH::xp)
      .field("multiplayerCardLock", &MSH::multiplayerCardLock)
      .field("modeunlockDilague", &MSH::modeunlockDilague)
      .field("raceLevelScreen", &MSH::raceLevelScreen)
      .field("raceLevelParent", &MSH::raceLevelParent)
      .field("ghostButton", &MSH::ghostButton)
      .field("uiScaleText", &MSH::uiScaleText)
      .field("colourSafeButton", &MSH::colourSafeButton)
      .field("uiScaleNote", &MSH::uiScaleNote)
      .field("reducedMotionButton", &MSH::reducedMotionButton)
      .field("gasLatchButton", &MSH::gasLatchButton)
      .field("deadZoneText", &MSH::deadZoneText)
      .field("settings_Dialoug", &MSH::settings_Dialoug)
      .field("lowButton", &MSH::lowButton)
      .field("mediumButton", &MSH::mediumButton)
      .field("highButton", &MSH::highButton)
      .field("volumeSilder_ref", &MSH::volumeSilder_ref)
      .field("musicSilder_ref", &MSH::musicSilder_ref)
      .field("rateusdialogue", &MSH::rateusdialogue)
      .field("controlsScreen", &MSH::controlsScreen)
      .field("cameraShakeButton", &MSH::cameraShakeButton)
      .field("lookAheadButton", &MSH::lookAheadButton)
      .field("configFile", &MSH::configFile)
      .field("loadScreenSeconds", &MSH::loadScreenSeconds)
      .op("playButton", &MSH::playButton)
      .op("modeButton", &MSH::modeButton)
      .op("SinglePlayer_Mode", &MSH::SinglePlayer_Mode)
      .op("DataIatialize", &MSH::DataIatialize)
      .op("MultiPlayer_Mode", &MSH::MultiPlayer_Mode)
      .op("Easy_Opponent", &MSH::Easy_Opponent)
      .op("Normal_Opponent", &MSH::Normal_Opponent)
      .op("Expert_Opponent", &MSH::Expert_Opponent)
      .op("ForestSelect", &MSH::ForestSelect)
      .op("DesertSelect", &MSH::DesertSelect)
      .op("SnowSelect", &MSH::SnowSelect)
      .op("VehicleSelection", &MSH::VehicleSelection)
      .op("PlayLevel", &MSH::PlayLevel)
      .op("levelCheck", &MSH::levelCheck)
      .op("level_selection_initaliztion", &MSH::level_selection_initaliztion)
      .op("showrewarded", &MSH::showrewarded)
      .op("RewardedVideoComplete", &MSH::RewardedVideoComplete)
      .op("inter1", &MSH::inter1)
      .op("UpdateXpUi", &MSH::UpdateXpUi)
      .op("GamePlaySceneLoad", &MSH::GamePlaySceneLoad)
      .op("backButton", &MSH::backButton)
      .op("backlevelButton", &MSH::backlevelButton)
      .op("backforlevel", &MSH::backforlevel)
      .op("backmyself", &MSH::backmyself)
      .op("scrollStrip", &MSH::scrollStrip)
      .op("RaceLevels_Mode", &MSH::RaceLevels_Mode)
      .op("PlayRaceLevel", &MSH::PlayRaceLevel)
      .op("raceLevelCheck", &MSH::raceLevelCheck)
      .op("toggleGhost", &MSH::toggleGhost)
      .op("replaysButton", &MSH::replaysButton)
      .op("createButton", &MSH::createButton)
      .op("stepUiScale", &MSH::stepUiScale)
      .op("toggleColourSafe", &MSH::toggleColourSafe)
      .op("toggleReducedMotion", &MSH::toggleReducedMotion)
      .op("toggleGasLatch", &MSH::toggleGasLatch)
      .op("stepPadDeadZone", &MSH::stepPadDeadZone)
      .op("changeQuality_Settings", &MSH::changeQuality_Settings)
      .op("settingsDialoug", &MSH::settingsDialoug)
      .op("RateUsDialgueActive", &MSH::RateUsDialgueActive)
      .op("rateUSButton", &MSH::rateUSButton)
      .op("not_now_rate", &MSH::not_now_rate)
      .op("dont_like_rate", &MSH::dont_like_rate)
      .op("privacyButton_Click", &MSH::privacyButton_Click)
      .op("moreAppsButton", &MSH::moreAppsButton)
      .op("yes", &MSH::yes)
      .op("no", &MSH::no)
      .op("moreAppsButton1", &MSH::moreAppsButton1)
      .op("toggleCameraShake", &MSH::toggleCameraShake)
      .op("toggleLookAhead", &MSH::toggleLookAhead)
      .op("controlsDialog", &MSH::controlsDialog);
}

// Groups digits in threes by counting how many are still to come: for 1234567, six are left after
// the 1 and three after the 4, so a comma follows both and the result is 1,234,567. Values under
// 1000 come back without a comma.
std::string formatGrouped(long long value) {
  bool neg = value < 0;
  // Negating in unsigned arithmetic keeps the most negative long long valid; writing -value would
  // overflow for it.
  unsigned long long v = neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(v);
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[i];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return neg ? "-" + out : out;
}

// --- lifecycle ---

void MSH::onCreate() {
  // True means no load is running: onFrame returns at once until GamePlaySceneLoad clears it.
  leveload = true;
  // The menu plays shipped levels until MY LEVELS chooses one of the player's.
  GameConstant::userLevelFile.clear();
  GameConstant::userLevelName.clear();
  // The first instance keeps the shared reference; a later one leaves it alone, and onDestroy
  // clears it only if it still points at the instance going away.
  if (!msh) msh = refAs<Menus_Script_Handler>();
  engine().setTimeScale(1);
  // The buttons are taken in child order, so the order under levelParent is the level order: child
  // 0 is level 1. Clearing first keeps a second call from doubling the list.
  level.clear();
  if (Object* p = levelParent.get())
    for (Object* c : p->transform().children()) level.push_back(c->ref());
  raceLevel.clear();
  if (Object* p = raceLevelParent.get())
    for (Object* c : p->transform().children()) raceLevel.push_back(c->ref());
}

void MSH::onEnable() {
  int stored = engine().settings().getInt("XP", 0);
  if (Text* t = XPText.get()) t->setText("   " + formatGrouped(stored));
  // A token of 0 means not subscribed. The test keeps repeated enables from adding a second
  // handler, which would unlock two levels for one video.
  if (rewardToken_ == 0) rewardToken_ = AdsPlugin::onCompleteRewardedVideo.add([this] { RewardedVideoComplete(); });
}

// Resetting the token makes this harmless to run twice, as happens when onDestroy calls it after
// an ordinary disable. The handler captures this, so it must be gone before the object is.
void MSH::onDisable() {
  if (rewardToken_ != 0) AdsPlugin::onCompleteRewardedVideo.remove(rewardToken_);
  rewardToken_ = 0;
}

void MSH::onDestroy() {
  onDisable();
  if (msh.get() == this) msh = {};
}

void MSH::onFirstFrame() {
  if (firstFrameDone_) return;
  firstFrameDone_ = true;
  Settings& s = engine().settings();
  SoundManager_Script* sound = SoundManager_Script::get();
  if (!sound) log::info("main menu: no sound manager; the menu starts without music and volumes");
  if (sound) sound->playMusic_Sound(sound->mmSound);
  // With nothing stored the quality is 3, the middle row. A stored value outside 2 to 4 is ignored
  // there, which leaves the renderer as it was.
  changeQuality_Settings(s.getInt("Quality", 3));
  startRoutine(loadScreenDisplay());
  // Home wins if both flags are set. With neither set, no screen is shown from here.
  if (GameConstant::isHomeScreen) {
    show(main_menu_screen.get());
  } else if (GameConstant::isModeScreen) {
    show(modeScreen.get());
    levelCheck();
  }
  if (sound) {
    sound->playMusic_Sound(sound->mmSound);
    sound->volumeSilder = volumeSilder_ref;
    sound->musicSilder = musicSilder_ref;
    sound->set_AudioListinerVolume(s.getFloat("savedVolume", 1.0f));
    sound->set_AudioListinerMusic(s.getFloat("savedMusicVolume", 1.0f));
  }
  // The labels would otherwise keep the text they were built with until the first toggle or the
  // first opening of the settings dialog.
  refreshComfortMarkers();
}

void MSH::onFrame() {
  if (leveload) return;
  // The slider's own value is the progress store, so the bar and the moment of loading cannot
  // disagree. Adding the frame time times kLoadRate makes the fill time independent of the frame
  // rate.
  if (Slider* sl = LOADINGSLIDER.get()) {
    sl->setValue(sl->value() + engine().time().deltaTime * kLoadRate);
    // The second test covers a slider whose maxValue is above 1: the load still starts at 1.
    if (sl->value() >= sl->maxValue || sl->value() >= 1.0f) {
      log::info("main menu: loading Level1");
      engine().loadScene("Level1");
      // Back to the idle state, so the next frame does not ask for the scene again.
      leveload = true;
    }
  }
}

bool MSH::backKeyDown() const {
  const Input& in = engine().input();
  // Pad: B (1) and Back (4) in the game-controller layout.
  return in.keyDown(Key::Escape) || in.gamepadButtonDown(1) || in.gamepadButtonDown(4);
}

// Works as a priority list: the checks run from what lies on top down to home, and a branch that
// handles the key returns, so one press undoes one step. A new screen or dialog needs its place in
// this order.
void MSH::onLateFrame() {
  if (!backKeyDown() || ControlBindings::keysTaken(engine().time().frameCount)) return;
  // While the garage is open (both controllers enabled on the race path) the key is the garage's.
  if (Component* g = garageController(); g && g->enabled()) return;
  // A side dialog on top takes the back key first: it closes, and nothing else happens.
  if (auto* records = object().getComponent<RecordsCard>(); records && records->isOpen()) {
    records->close();
    return;
  }
  if (auto* mine = object().getComponent<MyLevelsCard>(); mine && mine->isOpen()) {
    mine->close();
    return;
  }
  // The order matters: if the controls dialog and the settings dialog are both open, the first
  // press closes the controls and the second the settings. The hierarchy test skips a dialog whose
  // parent is hidden, so it cannot swallow the key unseen.
  Object* dialogs[] = {controlsScreen.get(), settings_Dialoug.get(), rateusdialogue.get()};
  for (Object* d : dialogs) {
    if (d && d->activeInHierarchy()) {
      if (d == controlsScreen.get())
        controlsDialog(false);
      else if (d == settings_Dialoug.get())
        settingsDialoug(false);
      else
        not_now_rate();
      return;
    }
  }
  // The flag stands for "in the strip opened through a mode choice": once the strip is gone (the
  // garage's BACK goes home without any of this controller's back operations) it no longer holds.
  if (inLevelSelection && !(level_selection && level_selection->activeSelf())) inLevelSelection = false;
  // Every screen below home goes one step back; only home asks to leave the game.
  auto up = [](const Ref<Object>& o) { return o && o->activeSelf(); };
  // The flag picks the way back: openStrip sets it, so that strip returns to the mode screen,
  // while playButton leaves it alone and its strip returns home.
  if (up(level_selection)) {
    if (inLevelSelection)
      backmyself();  // the strip came from the mode choice
    else
      backButton();
    return;
  }
  if (up(worldScreen)) {
    click();
    show(DifficultiScreen.get());
    hide(worldScreen.get());
    return;
  }
  if (up(DifficultiScreen) || up(raceLevelScreen)) {
    backmyself();
    return;
  }
  if (up(modeScreen)) {
    backButton();
    return;
  }
  // Must come before the show below, or a second press would ask to leave again instead of closing
  // the question.
  if (Object* e = exit.get(); e && e->activeSelf()) {
    no();  // the back key again answers "no"
    return;
  }
  // Reached only when none of the screens and dialogs above took the key, which is taken to mean
  // home.
  show(exit.get());
  if (auto* ads = AdsPlugin::get()) {
    ads->requestInterstitialPreLoadAd(MediationSettings::interOnSelectionAdUnitId);
    ads->showInterstitialPreLoadAd(MediationSettings::interOnSelectionAdUnitId);
  }
}

// --- helpers ---

void MSH::click() {
  if (auto* s = SoundManager_Script::get()) s->buttonClickSound();
}

// Makes a screen active and, where it may, lets it rise into place. A null object is accepted, so
// callers can pass unset references straight in.
void MSH::show(Object* o) {
  if (!o) return;
  // Read before activating: a screen that is already up must not drop and rise again when it is
  // shown a second time.
  bool wasActive = o->activeSelf();
  o->setActive(true);
  // Only widgets resting at their anchors ease in; 3D objects and placed widgets just appear.
  if (wasActive || !o->getComponent<RectTransform>() || o->transform().localPosition().y != 0.0f) return;
  // Reduced motion: screens just appear.
  if (engine().settings().getInt(CameraLookAhead::kReducedMotionKey, 0) != 0) return;
  // Screens rise into place; only the picture eases, the state is already there.
  if (auto* tw = engine().findSystem<TweenSystem>()) {
    Vec3 p = o->transform().localPosition();
    float restY = p.y;
    // The guard above lets only a local y of 0 through, so the screen starts at -24 and eases to 0
    // in 0.18 seconds.
    o->transform().setLocalPosition({p.x, restY - 24.0f, p.z});
    tw->moveLocalY(*o, restY, 0.18f).onFrame();
  }
}

// Ends a rise that is still running before hiding. Without the reset, a screen closed halfway, say
// at -10, would stay there: the next show sees a y other than 0, skips the ease and leaves it 10
// units low.
void MSH::hide(Object* o) {
  if (!o) return;
  if (auto* tw = engine().findSystem<TweenSystem>(); tw && tw->isTweening(*o)) {
    tw->cancelAll(*o);
    const Vec3 p = o->transform().localPosition();
    o->transform().setLocalPosition({p.x, 0, p.z});  // screens rest at 0
  }
  o->setActive(false);
}

Component* MSH::garageController() const {
  // The game:: prefix is needed: inside this class the plain name VehicleSelection finds the
  // method, not the component type. Without a garage on this object the result is null, and
  // callers must test for it.
  for (auto& c : object().components())
    if (auto* g = dynamic_cast<game::VehicleSelection*>(c.get())) return g;
  return nullptr;
}

std::string MSH::configValue(const std::string& key) const {
  return FrontendConfig::load(engine(), configFile).address(key);
}

void MSH::openLink(const std::string& key) { openConfiguredAddress(engine(), configFile, key); }

Routine MSH::loadScreenDisplay() {
  if (Object* o = loadingScreenObject.get()) o->setActive(true);
  // The object is looked up again after the wait, since it may have been destroyed meanwhile.
  co_await waitSeconds(loadScreenSeconds);
  // A load asked for meanwhile keeps its screen.
  if (Object* o = loadingScreenObject.get(); o && leveload) o->setActive(false);
  log::info("main menu: ready");
}

Routine MSH::dialogueHide() {
  if (Object* o = modeunlockDilague.get()) o->setActive(true);
  // The reference is read anew after the two seconds rather than kept across the wait, when the
  // dialog may be gone.
  co_await waitSeconds(2.0f);
  if (Object* o = modeunlockDilague.get()) o->setActive(false);
}

// --- screens ---

void MSH::playButton() {
  click();
  // inLevelSelection stays false on this path, which is how the back key knows to return home and
  // not to the mode screen.
  show(level_selection.get());
  hide(main_menu_screen.get());
  levelCheck();
}

void MSH::replaysButton() {
  click();
  engine().loadScene("Theatre");
}

void MSH::createButton() {
  click();
  engine().loadScene("Editor");
}

void MSH::modeButton() {
  click();
  show(modeScreen.get());
  hide(main_menu_screen.get());
  // Also refreshes playerPrefUnlockValue, which MultiPlayer_Mode tests when its card is tapped.
  levelCheck();
}

// Both open the strip; only this one stores the stunt mode and plays the click. The other leaves
// the stored mode as it is.
void MSH::SinglePlayer_Mode() { openStrip(true); }
void MSH::DataIatialize() { openStrip(false); }

void MSH::openStrip(bool storeMode) {
  Settings& s = engine().settings();
  if (storeMode) {
    s.setInt(GameConstant::ModePref, kStuntMode);
    click();
  }
  // A count past the last level (all done) shows the last one in the home slot.
  playerPrefUnlockValue = shownUnlockCount(unlockedLevels(s), static_cast<int>(level.size()));
  if (Object* p = levelParent.get()) {
    // A scroll still under way would go on writing x and pull the strip off the position set next.
    if (auto* tw = engine().findSystem<TweenSystem>()) tw->cancelAll(*p);
    // Puts the newest open level in the home slot: with 5 shown as unlocked the strip is shifted
    // by 4 steps, with 1 it stays at its initial x.
    p->transform().setLocalPosition(
        {ScrolViewInitPosX + static_cast<float>(playerPrefUnlockValue - 1) * kStripStep, 0, 0});
  }
  show(level_selection.get());
  inLevelSelection = true;
  // Runs levelCheck in turn, which recomputes playerPrefUnlockValue; the value set above serves to
  // place the strip.
  level_selection_initaliztion();
  hide(modeScreen.get());
  hide(main_menu_screen.get());
}

void MSH::level_selection_initaliztion() {
  engine().setTimeScale(1);
  // With the stored count at the number of levels there is nothing left to earn, so the offer goes
  // away.
  if (engine().settings().getInt(GameConstant::unlockLevelsPref, 0) >= static_cast<int>(level.size()))
    hide(rewardedAdsButton.get());
  levelCheck();
}

// Opens locks but does not close them: with 3 unlocked, the lock (child 0) of buttons 0 to 2 is
// switched off and the rest keep the state they had. The count is capped at the number of buttons,
// so a count past the last level cannot index beyond the list.
void MSH::levelCheck() {
  int n = unlockedLevels(engine().settings());
  playerPrefUnlockValue = std::min(n, static_cast<int>(level.size()));
  if (playerPrefUnlockValue <= 0) return;
  for (int i = 0; i < playerPrefUnlockValue; ++i)
    if (Object* b = level[static_cast<std::size_t>(i)].get())
      if (Object* lock = b->transform().child(0)) lock->setActive(false);
  // The same threshold of two levels that MultiPlayer_Mode applies, so the card's lock and its
  // answer to a tap agree.
  if (playerPrefUnlockValue >= 2) hide(multiplayerCardLock.get());
}

void MSH::MultiPlayer_Mode() {
  click();
  // Uses the count from the last check, not a fresh read of Settings, so levelCheck has to run
  // after an unlock and before this screen is used.
  if (playerPrefUnlockValue < 2) {
    // A tap on the locked card chooses nothing: the stored mode stays what the last ride was.
    startRoutine(dialogueHide());
    return;
  }
  engine().settings().setInt(GameConstant::ModePref, kRaceMode);
  hide(multiplayerCardLock.get());
  show(DifficultiScreen.get());
  hide(modeScreen.get());
  hide(main_menu_screen.get());
}

// Second step of both race paths: MultiPlayer_Mode and PlayRaceLevel have already stored the mode,
// and setSeason follows with the world.
void MSH::setDifficulty(int d) {
  click();
  engine().settings().setInt(GameConstant::Deficulti, d);
  show(worldScreen.get());
  hide(DifficultiScreen.get());
}
void MSH::Easy_Opponent() { setDifficulty(0); }
void MSH::Normal_Opponent() { setDifficulty(1); }
void MSH::Expert_Opponent() { setDifficulty(2); }

void MSH::setSeason(int season) {
  click();
  engine().settings().setInt(GameConstant::Season, season);
  // Must come before the world screen is hidden: it notes the screen the garage returns to by
  // looking for an active one, and a hidden world screen would not be found.
  VehicleSelection();
  hide(worldScreen.get());
}
void MSH::ForestSelect() { setSeason(0); }
void MSH::DesertSelect() { setSeason(1); }
void MSH::SnowSelect() { setSeason(2); }

// Call it before hiding the current screen. The first active one of the five is kept; if none is
// up, as when coming from home, garageFrom_ stays empty.
void MSH::rememberGarageOrigin() {
  // The screen up when the garage opens is where the garage's back key returns.
  garageFrom_.reset();
  for (const Ref<Object>* o : {&level_selection, &worldScreen, &DifficultiScreen, &raceLevelScreen, &modeScreen})
    if (*o && (*o)->activeSelf()) {
      garageFrom_ = *o;
      return;
    }
}

void MSH::VehicleSelection() {
  click();
  rememberGarageOrigin();
  // This controller stays enabled here, unlike in chooseBikeFor, so onLateFrame checks for an
  // enabled garage and leaves the back key to it.
  if (Component* g = garageController()) g->setEnabled(true);
  show(vehicleSelection.get());
  hide(level_selection.get());
  show(garage.get());
}

// Level numbers count from 1 while the list counts from 0, so level 1 is button 0. Numbers outside
// the list, 0 and negatives included, do nothing.
void MSH::PlayLevel(int levelNumber) {
  int i = levelNumber - 1;
  if (i < 0 || i >= static_cast<int>(level.size())) return;
  Object* b = level[static_cast<std::size_t>(i)].get();
  if (!b) return;
  // The visible lock is the gate: whatever levelCheck left locked cannot be started. A button
  // without a child counts as open.
  if (Object* lock = b->transform().child(0); lock && lock->activeSelf()) return;
  // Drops a level chosen earlier from MY LEVELS, so the shipped one is played.
  GameConstant::userLevelFile.clear();
  GameConstant::userLevelName.clear();
  click();
  chooseBikeFor(levelNumber);
}

void MSH::PlayUserLevel() {
  // The level file must already be chosen. Unlike PlayLevel, this path keeps the file and name,
  // since they say what to play.
  if (!GameConstant::playsUserLevel()) return;
  click();
  // The player's level plays in the first level's slot.
  chooseBikeFor(1);
}

void MSH::chooseBikeFor(int levelNumber) {
  Settings& s = engine().settings();
  // The strip is reached from home and from the mode screen alike, and a race may have
  // stored its mode since: a stunt level chosen here is always played as one.
  s.setInt(GameConstant::ModePref, kStuntMode);
  s.setInt(GameConstant::currentLevelpref, levelNumber);
  // Has to precede the hide two lines on, or the strip would no longer be active and could not be
  // noted as the way back.
  rememberGarageOrigin();
  show(vehicleSelection.get());
  hide(level_selection.get());
  // The garage screen comes with its controller; without one (no garage in this scene) the
  // garage panel is shown here so the player is never left on an empty screen.
  Component* g = garageController();
  if (g) {
    // Switched off first so that two controllers do not both act on the back key.
    setEnabled(false);
    g->setEnabled(true);
  } else {
    show(garage.get());
  }
}

void MSH::showrewarded() {
  if (auto* ads = AdsPlugin::get()) {
    // Nothing is unlocked here: the reward comes through the completion event, which calls
    // RewardedVideoComplete while this controller is subscribed.
    ads->requestRewardedVideo(MediationSettings::rewardedAdUnitId);
    ads->showRewardedVideo();
  }
}

void MSH::RewardedVideoComplete() {
  Settings& s = engine().settings();
  unlockOneMoreLevel(s, storableUnlockCount(INT_MAX, static_cast<int>(level.size())));
  if (s.getInt(GameConstant::unlockLevelsPref, 1) >= static_cast<int>(level.size())) hide(rewardedAdsButton.get());
  // Runs after the count is raised, so the lock of the newly earned level opens at once.
  levelCheck();
}

void MSH::inter1() {
  if (auto* ads = AdsPlugin::get()) {
    ads->requestInterstitialPreLoadAd(MediationSettings::interOnSelectionAdUnitId);
    ads->showInterstitialPreLoadAd(MediationSettings::interOnSelectionAdUnitId);
  }
}

void MSH::UpdateXpUi() {
  Settings& s = engine().settings();
  // The grant is stored before the texts are set, so the garage text, which reads Settings, shows
  // the new total.
  xp = creditXp(s, kXpGrant);
  if (Text* t = XPText.get()) t->setText("   " + std::to_string(xp));
  if (Text* t = XPText_garage.get()) t->setText(" " + formatGrouped(s.getInt("XP", 0)));
}

void MSH::GamePlaySceneLoad() {
  show(loadingScreenObject.get());
  // Starts the bar in onFrame. It also tells a loadScreenDisplay still waiting to leave the
  // loading screen up.
  leveload = false;
}

void MSH::RaceLevels_Mode() {
  click();
  raceLevelCheck();
  show(raceLevelScreen.get());
  hide(modeScreen.get());
  hide(main_menu_screen.get());
}

void MSH::raceLevelCheck() {
  // A race win raises the same count the stunt levels use (the race manager's unlock).
  int n = unlockedLevels(engine().settings());
  // Sets locks both ways, unlike levelCheck: with 3 unlocked, buttons 0 to 2 are open and from
  // index 3 on they are locked.
  for (std::size_t i = 0; i < raceLevel.size(); ++i)
    if (Object* b = raceLevel[i].get())
      if (Object* lock = b->transform().child(0)) lock->setActive(static_cast<int>(i) >= n);
}

// Same number and lock rules as PlayLevel, but it goes on to the opponent screen; the garage opens
// only after setSeason.
void MSH::PlayRaceLevel(int levelNumber) {
  int i = levelNumber - 1;
  if (i < 0 || i >= static_cast<int>(raceLevel.size())) return;
  Object* b = raceLevel[static_cast<std::size_t>(i)].get();
  if (!b) return;
  if (Object* lock = b->transform().child(0); lock && lock->activeSelf()) return;
  click();
  Settings& s = engine().settings();
  s.setInt(GameConstant::ModePref, kRaceLevelsMode);
  s.setInt(GameConstant::currentLevelpref, levelNumber);
  // Then the opponent's pace and the world, as in the two-racer race.
  show(DifficultiScreen.get());
  hide(raceLevelScreen.get());
}

void MSH::backButton() {
  click();
  show(main_menu_screen.get());
  hide(raceLevelScreen.get());
  hide(level_selection.get());
  hide(worldScreen.get());
  hide(modeScreen.get());
  hide(vehicleSelection.get());
  // Otherwise a strip opened later with playButton would send the back key to the mode screen.
  inLevelSelection = false;
}
void MSH::backlevelButton() { backButton(); }

void MSH::backforlevel() {
  click();
  show(level_selection.get());
  hide(main_menu_screen.get());
  hide(worldScreen.get());
  hide(modeScreen.get());
  hide(vehicleSelection.get());
  // Cleared although the strip is showing: from here the back key leads home.
  inLevelSelection = false;
}

void MSH::backmyself() {
  click();
  show(modeScreen.get());
  hide(main_menu_screen.get());
  hide(level_selection.get());
  hide(worldScreen.get());
  hide(DifficultiScreen.get());
  hide(raceLevelScreen.get());
  inLevelSelection = false;
}

void MSH::scrollStrip(int direction) {
  click();
  Object* p = levelParent.get();
  if (!p || level.empty()) return;
  // Stay between level 1 at its home slot and the last level at that slot.
  float minX = ScrolViewInitPosX + static_cast<float>(level.size() - 1) * kStripStep;
  float x = p->transform().localPosition().x;
  if (auto* tw = engine().findSystem<TweenSystem>(); tw && tw->isTweening(*p)) {
    tw->cancelAll(*p);
  }
  // Snap to the slot grid first so repeated presses never drift.
  float slots = std::round((x - ScrolViewInitPosX) / kStripStep);
  // A scroll interrupted 2.4 steps along counts as slot 2, so a direction of 1 aims at slot 3 and
  // lands exactly on the grid.
  float target = ScrolViewInitPosX + (slots + static_cast<float>(direction)) * kStripStep;
  // At either end a further press leaves the strip where it is.
  target = std::clamp(target, minX, ScrolViewInitPosX);
  if (auto* tw = engine().findSystem<TweenSystem>())
    tw->moveLocalX(*p, target, 0.25f).onFrame();
  else
    p->transform().setLocalPosition({target, p->transform().localPosition().y, p->transform().localPosition().z});
}

// --- side dialogs ---

void MSH::changeQuality_Settings(int temp) {
  click();
  // Only 2, 3 and 4 have a row. Returning before the store below also keeps a bad value from being
  // saved.
  if (temp < 2 || temp > 4) return;
  Renderer& r = engine().system<Renderer>();
  r.setQualityLevel(temp, false);
  // Set after the quality level, so these two values hold whatever the level change did to them.
  // Anti-aliasing is on for the highest level alone.
  r.setVSyncCount(0);
  r.setAntiAliasing(temp == 4 ? 1 : 0);
  Button* rows[] = {lowButton.get(), mediumButton.get(), highButton.get()};
  // The level minus 2 is the row: 3 lights the medium marker and switches the other two off. Rows
  // that are not set are skipped.
  for (int i = 0; i < 3; ++i)
    if (rows[i])
      if (Object* m = rows[i]->marker()) m->setActive(i == temp - 2);
  engine().settings().setInt("Quality", temp);
}

void MSH::settingsDialoug(bool temp) {
  click();
  if (temp) {
    show(settings_Dialoug.get());
    // The UI scale read-out depends on the window's size, which may have changed since the labels
    // were last written.
    refreshComfortMarkers();
  } else {
    hide(settings_Dialoug.get());
  }
}

void MSH::RateUsDialgueActive() {
  click();
  show(rateusdialogue.get());
}

void MSH::rateUSButton() {
  click();
  openLink("storeUrl");
}

void MSH::not_now_rate() {
  click();
  hide(rateusdialogue.get());
}
void MSH::dont_like_rate() { not_now_rate(); }

void MSH::privacyButton_Click() {
  click();
  openLink("privacyUrl");
}

void MSH::moreAppsButton() {
  click();
  openLink("moreAppsUrl");
}

void MSH::yes() { engine().quit(0); }

void MSH::no() { hide(exit.get()); }

void MSH::moreAppsButton1() {
  if (auto* ads = AdsPlugin::get()) {
    ads->requestInterstitialPreLoadAd(MediationSettings::interOnModeSelection);
    ads->showInterstitialPreLoadAd(MediationSettings::interOnModeSelection);
  }
}

// Redraws the labels from the stored values, so a toggle must store before it calls this. The
// defaults here have to match those in the toggles: shake, look-ahead and ghost start on, the
// others off. If they differed, the first press could appear to do nothing.
void MSH::refreshComfortMarkers() {
  Settings& s = engine().settings();
  // The marker's colour alone does not say which state is on: the label says it in words.
  auto mark = [](Button* b, const char* name, bool on) {
    if (!b) return;
    if (Object* m = b->marker()) m->setActive(on);
    if (Object* l = b->object().transform().find("Label"))
      if (Text* t = l->getComponent<Text>()) t->setText(std::string(name) + (on ? "\nON" : "\nOFF"));
  };
  mark(cameraShakeButton.get(), "CAMERA SHAKE", s.getFloat(kShakeKey, kShakeOn) > 0.0f);
  mark(lookAheadButton.get(), "LOOK-AHEAD", s.getInt(kLookAheadKey, 1) != 0);
  mark(ghostButton.get(), "GHOST", s.getInt(kGhostKey, 1) != 0);
  mark(colourSafeButton.get(), "COLOUR-SAFE", s.getInt(kColourSafeKey, 0) != 0);
  mark(reducedMotionButton.get(), "REDUCED MOTION", s.getInt(CameraLookAhead::kReducedMotionKey, 0) != 0);
  mark(gasLatchButton.get(), "TAP FOR GAS", s.getInt(Motorcycle_Controller::kGasToggleKey, 0) != 0);
  if (Text* t = deadZoneText.get()) t->setText(std::to_string(shownDeadZone()) + " %");
  if (Text* t = uiScaleText.get()) {
    // A small window holds growing back (the layout must fit): the read-out says what it shows.
    const int shown = shownUiScale(settings_Dialoug.get());
    // With 130 stored and room for only 115, this reads 115 % MAX.
    t->setText(std::to_string(shown) + (shown < storedUiScale() ? " % MAX" : " %"));
  }
  if (Text* t = uiScaleNote.get()) {
    // The busiest full screens need more room than this card: where they cannot grow as far,
    // say which and how large they draw (the others grow as far as the card).
    const int screens = shownUiScale(main_menu_screen.get());
    // Compared with the smaller of the wish and what this card shows: with 130 stored, 115 on the
    // card and 100 at home, the note appears. If home reaches 115 too, the text is emptied, which
    // also removes an older note.
    t->setText(screens < std::min(storedUiScale(), shownUiScale(settings_Dialoug.get()))
                   ? "Home, level strip, garage and replays draw at " + std::to_string(screens) + " %"
                   : std::string());
  }
}

// The player's chosen scale in percent, asked of the UI system. Rounding matters because a float
// product can land just under a whole percent, and a plain cast would then lose one.
int MSH::storedUiScale() const { return static_cast<int>(std::lround(engine().system<UiSystem>().userScale() * 100)); }

// The percentage really drawn for the canvas above the given object: the UI system's scale divided
// by the canvas's own factor for this window, so 2.3 over 2.0 gives 115. With no object or no
// canvas it falls back to the stored scale.
int MSH::shownUiScale(Object* under) const {
  UiSystem& ui = engine().system<UiSystem>();
  const Canvas* cv = under ? under->getComponentInParent<Canvas>() : nullptr;
  if (!cv) return storedUiScale();
  const int sw = engine().input().screenWidth(), sh = engine().input().screenHeight();
  return static_cast<int>(std::lround(ui.canvasScale(*cv, sw, sh) / cv->scaleFactor(sw, sh) * 100));
}

int MSH::shownDeadZone() const {
  // What the bike uses: the controller holds a damaged value to the same range.
  return std::clamp(
      engine().settings().getInt(Motorcycle_Controller::kPadDeadZoneKey, Motorcycle_Controller::kPadDeadZoneDefault), 0,
      90);
}

// Adding 2 before the whole-number division rounds to the nearest 5: 12 gives 14 / 5 = 2, so 10,
// while 13 gives 15 / 5 = 3, so 15.
void MSH::stepPadDeadZone(int dir) {
  click();
  // Whole steps of 5 between 5 % (a twitchy stick) and 40 % (a worn one); an odd stored value
  // snaps to the nearest step first.
  const int at = (shownDeadZone() + 2) / 5 * 5;
  // Only the sign of dir counts. Zero stores the snapped value without a step.
  const int step = dir > 0 ? 5 : dir < 0 ? -5 : 0;
  // shownDeadZone lets up to 90 through, so the limit is applied after the step: a stored 90 comes
  // down to the maximum with one press in either direction.
  engine().settings().setInt(Motorcycle_Controller::kPadDeadZoneKey, std::clamp(at + step, kDeadZoneMin, kDeadZoneMax));
  refreshComfortMarkers();
}

void MSH::toggleReducedMotion() {
  click();
  Settings& s = engine().settings();
  s.setInt(CameraLookAhead::kReducedMotionKey, s.getInt(CameraLookAhead::kReducedMotionKey, 0) != 0 ? 0 : 1);
  refreshComfortMarkers();
}

void MSH::toggleGasLatch() {
  click();
  Settings& s = engine().settings();
  s.setInt(Motorcycle_Controller::kGasToggleKey, s.getInt(Motorcycle_Controller::kGasToggleKey, 0) != 0 ? 0 : 1);
  refreshComfortMarkers();
}

void MSH::stepUiScale(int dir) {
  click();
  const int now = storedUiScale();
  // Past the size the window can show, a larger step would change nothing the player sees.
  if (dir > 0 && shownUiScale(settings_Dialoug.get()) < now) return;
  const int step = dir > 0 ? 10 : dir < 0 ? -10 : 0;
  // The limits apply after the step, so a scale near an end stops at the limit instead of passing
  // it.
  engine().settings().setInt(kUiScaleKey, std::clamp(now + step, kUiScaleMin, kUiScaleMax));
  refreshComfortMarkers();
}

void MSH::toggleColourSafe() {
  click();
  Settings& s = engine().settings();
  s.setInt(kColourSafeKey, s.getInt(kColourSafeKey, 0) != 0 ? 0 : 1);
  refreshComfortMarkers();
}

void MSH::toggleGhost() {
  click();
  Settings& s = engine().settings();
  // With nothing stored the ghost counts as on, so the first press writes 0.
  s.setInt(kGhostKey, s.getInt(kGhostKey, 1) != 0 ? 0 : 1);
  refreshComfortMarkers();
}

void MSH::toggleCameraShake() {
  click();
  Settings& s = engine().settings();
  // Stored as a strength, not a flag: a value above 0 counts as on. Switching off and on again
  // therefore ends at kShakeOn, whatever strength was stored before.
  s.setFloat(kShakeKey, s.getFloat(kShakeKey, kShakeOn) > 0.0f ? 0.0f : kShakeOn);
  refreshComfortMarkers();
}

void MSH::toggleLookAhead() {
  click();
  Settings& s = engine().settings();
  // Look-ahead is on by default too, so a first press turns it off; the 1 here must stay equal to
  // the one in refreshComfortMarkers.
  s.setInt(kLookAheadKey, s.getInt(kLookAheadKey, 1) != 0 ? 0 : 1);
  refreshComfortMarkers();
}

// Leaves the settings dialog as it is, so closing the controls returns to it if it was open
// underneath.
void MSH::controlsDialog(bool open) {
  click();
  if (open)
    show(controlsScreen.get());
  else
    hide(controlsScreen.get());
}

}  // namespace sl::game
