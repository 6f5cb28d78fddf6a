/*
 * Drives the garage screen around one index, carNo: the browse operations move it, CheckCar
 * redraws lock, price, name, stat bars and arrows for it, and the wait routine swaps the bike
 * model a moment later. Ownership, the XP balance and the last ridden bike live in Settings, so
 * the view is drawn from there and not from flags kept here. The player leaves by SelectButton,
 * which hands over to the GarageHost on the same object, or by the back key, which ends in
 * compoentoff. The reward callback is held from onEnable to onDisable, so the two must stay
 * paired.
 */
#include "game/garage/vehicle_selection.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_manager_script.h"
#include "game/frontend/menu_focus.h"
#include "game/garage/garage_host.h"
#include "game/garage/states_handler.h"
#include "game/services/ads_plugin.h"
#include "game/services/mediation_settings.h"
#include "game/state/economy.h"
#include "game/state/game_constant.h"
#include "game/state/progress.h"

namespace sl::game {

SL_REGISTER_COMPONENT(VehicleSelection) {
  // The strings repeat the members' spelling, Lockeddialoge and car_Rewawd included. Content that
  // refers to a field or operation by its string depends on that string, so renaming the C++
  // member does not call for changing it.
  reg.field("left", &VehicleSelection::left)
      .field("right", &VehicleSelection::right)
      .field("cars", &VehicleSelection::cars)
      .field("main_menu_screen", &VehicleSelection::main_menu_screen)
      .field("truckselection", &VehicleSelection::truckselection)
      .field("characterSelectScreen", &VehicleSelection::characterSelectScreen)
      .field("garage", &VehicleSelection::garage)
      .field("XPText", &VehicleSelection::XPText)
      .field("Lockeddialoge", &VehicleSelection::Lockeddialoge)
      .field("selectButton", &VehicleSelection::selectButton)
      .field("buy_btn", &VehicleSelection::buy_btn)
      .field("carNo", &VehicleSelection::carNo)
      .field("states", &VehicleSelection::states)
      .field("buyText", &VehicleSelection::buyText)
      .field("notEnoughCash", &VehicleSelection::notEnoughCash)
      .field("busNames", &VehicleSelection::busNames)
      .field("currentBus_name", &VehicleSelection::currentBus_name)
      .field("Strength", &VehicleSelection::Strength)
      .field("Speed", &VehicleSelection::Speed)
      .field("Handling", &VehicleSelection::Handling)
      .field("Acceleration", &VehicleSelection::Acceleration)
      .field("presentationName", &VehicleSelection::presentationName)
      .op("OnNextButton", &VehicleSelection::OnNextButton)
      .op("OnBackButton", &VehicleSelection::OnBackButton)
      .op("BuyButtonClicked", &VehicleSelection::BuyButtonClicked)
      .op("SelectButton", &VehicleSelection::SelectButton)
      .op("BackButton", &VehicleSelection::BackButton)
      .op("compoentoff", &VehicleSelection::compoentoff)
      .op("showRewardedAd", &VehicleSelection::showRewardedAd)
      .op("RewardedVideoComplete", &VehicleSelection::RewardedVideoComplete)
      .op("onRewardedVideoAdShownEvent", &VehicleSelection::onRewardedVideoAdShownEvent)
      .op("car_Rewawd", &VehicleSelection::car_Rewawd)
      .op("ads", &VehicleSelection::ads)
      .op("CheckCar", &VehicleSelection::CheckCar);
}

std::string formatGrouped(int value) {
  // Widened first because the absolute value of the smallest int does not fit in an int.
  const long long v = value;
  std::string digits = std::to_string(std::llabs(v));
  std::string out;
  const int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes in wherever a multiple of three digits is left to write. For 12500, n is 5 and
    // the test holds at i = 2, with three digits left, which gives "12,500"; i > 0 keeps 123456
    // from starting with a comma.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[static_cast<std::size_t>(i)];
  }
  return v < 0 ? "-" + out : out;
}

namespace {
void show(const Ref<Object>& o, bool on) {
  if (o) o->setActive(on);
}
void click() {
  if (auto* sound = SoundManager_Script::get()) sound->buttonClickSound();
}
// Gamepad buttons in the game-controller layout: B, Back, and the shoulder buttons.
constexpr int kPadB = 1, kPadBack = 4, kPadLeftShoulder = 9, kPadRightShoulder = 10;
}  // namespace

// --- lifecycle ---

void VehicleSelection::onCreate() {
  // The first garage created keeps the shared instance; a later one leaves it alone, and onDestroy
  // clears it only for its holder.
  if (!instance) instance = refAs<VehicleSelection>();
  carNo = 0;
  Settings& s = engine().settings();
  // Bike 0 is granted before anything asks about ownership, so there is a bike to ride even with
  // empty settings.
  s.setInt(garageKey(0), 1);
  // The garage opens on the bike last ridden, while it is still the player's.
  const int last = s.getInt(kLastBikeKey, 0);
  // Index 0 needs no test, since carNo already is 0. A stored index outside 1 to 4, or a bike no
  // longer owned, falls back to bike 0.
  if (last > 0 && last < kBikes && owned(last)) carNo = last;
  CheckCar(carNo);
  for (auto& c : cars) show(c, false);
  if (carNo < static_cast<int>(cars.size())) show(cars[static_cast<std::size_t>(carNo)], true);
}

void VehicleSelection::onEnable() {
  setXpText("   ", engine().settings().getInt("XP", 0), true);
  // Enter through the menus rides: the garage opens on its main choice, not on BACK.
  if (auto* focus = engine().findComponent<MenuFocus>()) {
    // CheckCar leaves one of the two buttons hidden, so the focus goes to SELECT when the bike is
    // owned and to BUY when it is locked.
    Object* main = selectButton && selectButton->activeSelf() ? selectButton.get() : buy_btn.get();
    if (main)
      for (Button* b : main->getComponentsInChildren<Button>()) {
        focus->focus(b);
        break;
      }
  }
  Ref<VehicleSelection> self = refAs<VehicleSelection>();
  // The callback captures a Ref and tests it before use, so it does not rely on a bare pointer to
  // this component. The token is what onDisable needs to take it off again; without that, enabling
  // the garage twice would credit one video twice.
  rewardToken_ = AdsPlugin::onCompleteRewardedVideo.add([self] {
    if (VehicleSelection* v = self.get()) v->RewardedVideoComplete();
  });
}

void VehicleSelection::onDisable() {
  if (rewardToken_) AdsPlugin::onCompleteRewardedVideo.remove(rewardToken_);
  rewardToken_ = 0;
}

void VehicleSelection::onDestroy() {
  if (instance.get() == this) instance.reset();
}

// With no truckselection assigned the showcase counts as up, so the pad and the back key keep
// working.
bool VehicleSelection::showcaseUp() const { return !truckselection || truckselection->activeInHierarchy(); }

void VehicleSelection::onFrame() {
  // Arrows, Enter and pad A move and press through the front end's focus like on every
  // screen; the shoulder buttons browse straight away.
  if (!showcaseUp()) return;
  const Input& in = engine().input();
  if (in.gamepadButtonDown(kPadRightShoulder)) OnNextButton();
  if (in.gamepadButtonDown(kPadLeftShoulder)) OnBackButton();
}

void VehicleSelection::onLateFrame() {
  // The back key goes one step back, to the screen the garage was opened from, like on every
  // other screen. Late, so that the menu controller this enables does not also take the same
  // key press this frame.
  if (!showcaseUp()) return;
  const Input& in = engine().input();
  if (in.keyDown(Key::Escape) || in.gamepadButtonDown(kPadB) || in.gamepadButtonDown(kPadBack)) {
    GarageHost* h = host();
    Object* from = h ? h->garageOrigin() : nullptr;
    // The origin branch plays the click itself because BackButton, the way out to the main menu,
    // plays its own. Both then pass through compoentoff, which gives control back to the menu
    // controller.
    if (from) {
      click();
      show(truckselection, false);
      show(garage, false);
      from->setActive(true);
    } else {
      BackButton();
    }
    compoentoff();
  }
}

// --- the view ---

bool VehicleSelection::owned(int index) const { return engine().settings().getInt(garageKey(index), 0) == 1; }

void VehicleSelection::CheckCar(int index) {
  // Later lines turn the index into settings keys and vector positions, so anything outside 0 to 4
  // leaves the view untouched.
  if (index < 0 || index >= kBikes) return;
  if (owned(index)) {
    show(Lockeddialoge, false);
    show(selectButton, true);
    show(buy_btn, false);
    if (index <= 2 && buyText) buyText->setText(std::to_string(economy::bikePrice(0)));
  } else {
    if (buyText) buyText->setText(formatGrouped(economy::bikePrice(index)));
    show(Lockeddialoge, true);
    show(selectButton, false);
    show(buy_btn, true);
  }
  // The lists come from content and may be shorter than kBikes; a bike without an entry keeps the
  // bars, and below the name, as they were.
  if (index < static_cast<int>(states.size()))
    if (StatesHandler* s = states[static_cast<std::size_t>(index)].get()) {
      startRoutine(FillToAmount(Acceleration, s->accelaration));
      startRoutine(FillToAmount(Speed, s->speed));
      startRoutine(FillToAmount(Strength, s->sterngth));
      startRoutine(FillToAmount(Handling, s->handling));
    }
  if (currentBus_name && index < static_cast<int>(busNames.size()))
    currentBus_name->setText(busNames[static_cast<std::size_t>(index)]);
  show(right, index != kBikes - 1);
  show(left, index != 0);
}

Routine VehicleSelection::FillToAmount(Ref<UiImage> img, float desiredVal) {
  if (!img) co_return;
  const float start = img->fillAmount();
  float current = start;
  const float step = std::fabs(desiredVal - current) / 10.0f;
  for (;;) {
    UiImage* bar = img.get();
    if (!bar) co_return;
    current += desiredVal > start ? step : -step;
    bar->setFillAmount(current);
    const float fill = bar->fillAmount();
    if (desiredVal >= start ? desiredVal - fill < 0.025f : fill - desiredVal < 0.025f) co_return;
    co_await waitFrame();
  }
}

// --- browsing ---

void VehicleSelection::OnNextButton() {
  if (carNo < kBikes - 1) ++carNo;
  CheckCar(carNo);
  startRoutine(wait());
}

void VehicleSelection::OnBackButton() {
  if (carNo > 0) --carNo;
  CheckCar(carNo);
  startRoutine(wait());
}

// Hides the whole row of bikes and then shows the current one. carNo is read after the pause, so
// two quick presses from bike 1 to bike 3 both end on bike 3, whichever routine finishes last.
Routine VehicleSelection::wait() {
  if (auto* sound = SoundManager_Script::get()) sound->slidingClickSound();
  co_await waitSeconds(0.1f);
  for (auto& c : cars) show(c, false);
  if (carNo >= 0 && carNo < static_cast<int>(cars.size())) show(cars[static_cast<std::size_t>(carNo)], true);
}

// --- buying and rewards ---

void VehicleSelection::BuyButtonClicked() {
  click();
  // A bike already owned is never paid for twice: the buy control can still be reached
  // (a quick second tap, a key press) before the view refreshes.
  if (owned(carNo)) {
    CheckCar(carNo);
    return;
  }
  Settings& s = engine().settings();
  const int balance = s.getInt("XP", 0);
  const int price = economy::bikePrice(carNo);
  // A balance equal to the price is enough and leaves 0 XP.
  if (balance < price) {
    startRoutine(NotEnoughCash());
    return;
  }
  show(Lockeddialoge, false);
  show(selectButton, true);
  show(buy_btn, false);
  // Ownership is stored under the same key that owned() reads, so a second tap ends in the check
  // above and does not reach the charge below.
  s.setInt(garageKey(carNo), 1);
  creditXp(s, -price);
  setXpText(" ", s.getInt("XP", 0), true);
}

Routine VehicleSelection::NotEnoughCash() {
  show(notEnoughCash, true);
  co_await waitSeconds(3.0f);
  show(notEnoughCash, false);
}

void VehicleSelection::showRewardedAd() {
  if (AdsPlugin* ads = AdsPlugin::get()) {
    ads->requestRewardedVideo(MediationSettings::rewardedAdUnitId);
    ads->showRewardedVideo();
  }
}

void VehicleSelection::RewardedVideoComplete() {
  // creditXp hands back the balance to show, so the text needs no second read of the settings.
  setXpText("   ", creditXp(engine().settings(), economy::kGarageVideoWatched), false);
}

void VehicleSelection::onRewardedVideoAdShownEvent() {
  Settings& s = engine().settings();
  creditXp(s, economy::kGarageAdShown);
  setXpText("   ", s.getInt("XP", 0), true);
}

void VehicleSelection::car_Rewawd() {
  Settings& s = engine().settings();
  // Bikes 0, 1 and 2 become the player's, and after them the one on show: with carNo at 4 the keys
  // of 0, 1, 2 and 4 are set.
  for (int i = 0; i < 3; ++i) s.setInt(garageKey(i), 1);
  show(Lockeddialoge, false);
  show(selectButton, true);
  s.setInt(garageKey(carNo), 1);
}

void VehicleSelection::ads() {
  if (AdsPlugin* a = AdsPlugin::get()) {
    a->requestInterstitialPreLoadAd(MediationSettings::interOnModeSelection);
    a->showInterstitialPreLoadAd(MediationSettings::interOnModeSelection);
  }
}

void VehicleSelection::setXpText(const std::string& spaces, int value, bool grouped) {
  if (XPText) XPText->setText(spaces + (grouped ? formatGrouped(value) : std::to_string(value)));
}

// --- leaving ---

void VehicleSelection::SelectButton() {
  click();
  GameConstant::vehicle_no = carNo;
  engine().settings().setInt(kLastBikeKey, carNo);
  if (Component* m = menu()) m->setEnabled(true);
  setEnabled(false);
  // Mode 0 goes straight to the ride. Other modes first show the character presentation, which
  // loads the ride itself when it ends.
  if (engine().settings().getInt(GameConstant::ModePref, 0) == 0) {
    if (GarageHost* h = host()) h->GamePlaySceneLoad();
  } else {
    startRoutine(SelectCharacter_Delay());
  }
}

// Presents the chosen bike for four seconds before the ride loads: three with the selection sound,
// one after it is stopped. Host and sound are fetched anew after the waits and not kept across
// them, since either may be gone by then.
Routine VehicleSelection::SelectCharacter_Delay() {
  if (presentationName && carNo >= 0 && carNo < static_cast<int>(busNames.size())) {
    std::string name = busNames[static_cast<std::size_t>(carNo)];
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    presentationName->setText(name);
  }
  show(characterSelectScreen, true);
  if (GarageHost* h = host()) {
    if (Object* o = h->garageScreen()) o->setActive(false);
    if (Object* o = h->garagePanel()) o->setActive(false);
  }
  if (auto* sound = SoundManager_Script::get()) sound->CharacterSelectSound();
  co_await waitSeconds(3.0f);
  if (auto* sound = SoundManager_Script::get()) sound->CharacterSelectSoundStop();
  co_await waitSeconds(1.0f);
  if (GarageHost* h = host()) h->GamePlaySceneLoad();
}

void VehicleSelection::BackButton() {
  click();
  show(main_menu_screen, true);
  show(truckselection, false);
  show(garage, false);
}

void VehicleSelection::compoentoff() {
  setEnabled(false);
  if (Component* m = menu()) m->setEnabled(true);
}

// --- the menu controller beside this one ---

Component* VehicleSelection::menu() const {
  // The menu controller is recognised by also being a GarageHost. The first match on this object
  // wins, and without one the callers skip the hand-over.
  for (auto& c : object().components())
    if (c.get() != this && dynamic_cast<GarageHost*>(c.get())) return c.get();
  return nullptr;
}

GarageHost* VehicleSelection::host() const { return dynamic_cast<GarageHost*>(menu()); }

}  // namespace sl::game
