#pragma once
// The garage: browse the five bikes, see their stats, buy locked ones with XP, earn XP and
// bikes from rewarded videos, and choose the bike to ride. Sits on the menu controller's
// object; the two hand the screen to each other by enabling and disabling each other.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {
class Object;
class Text;
class UiImage;
}  // namespace sl

namespace sl::game {

class StatesHandler;
class GarageHost;

// "n0": digit grouping with commas, no decimals ("12,500", "-1,200").
std::string formatGrouped(int value);

class VehicleSelection : public Component {
 public:
  static constexpr int kBikes = 5;
  // Settings key (int): the garage index of the bike last chosen to ride.
  static constexpr const char* kLastBikeKey = "lastBike";
  static inline Ref<VehicleSelection> instance;

  Ref<Object> left, right;
  std::vector<Ref<Object>> cars;
  Ref<Object> main_menu_screen;
  Ref<Object> truckselection;
  Ref<Object> characterSelectScreen;
  Ref<Object> garage;
  Ref<Text> XPText;
  Ref<Object> Lockeddialoge;
  Ref<Object> selectButton;
  Ref<Object> buy_btn;
  int carNo = 0;
  std::vector<Ref<StatesHandler>> states;
  Ref<Text> buyText;
  Ref<Object> notEnoughCash;
  std::vector<std::string> busNames;
  Ref<Text> currentBus_name;
  Ref<UiImage> Strength, Speed, Handling, Acceleration;

  // The chosen bike's name on the race-mode presentation (upper case); may be left empty.
  Ref<Text> presentationName;

  // Operations bound to the garage's controls.
  void OnNextButton();
  void OnBackButton();
  void BuyButtonClicked();
  void SelectButton();
  void BackButton();
  void compoentoff();
  void showRewardedAd();
  void RewardedVideoComplete();
  void onRewardedVideoAdShownEvent();
  void car_Rewawd();
  void ads();
  void CheckCar(int carNo);

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;
  void onLateFrame() override;
  void onDestroy() override;

  // Back to the state of a fresh process.
  static void resetForNewProcess() { instance.reset(); }

 private:
  Routine wait();
  Routine NotEnoughCash();
  Routine SelectCharacter_Delay();
  Routine FillToAmount(Ref<UiImage> img, float desiredVal);
  // The menu controller beside this one on its object, as a component and as the garage's host.
  Component* menu() const;
  GarageHost* host() const;
  void setXpText(const std::string& spaces, int value, bool grouped);
  bool owned(int index) const;
  bool showcaseUp() const;
  int rewardToken_ = 0;
};

}  // namespace sl::game
