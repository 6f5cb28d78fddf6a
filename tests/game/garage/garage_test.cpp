// The garage on its real content: browsing, prices, buying, rewards, selecting in each mode,
// the keyboard and gamepad, and drag to turn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/ui_system.h"
#include "game/frontend/menu_focus.h"
#include "game/garage/garage_fixture.h"
#include "game/state/economy.h"

namespace sl::game::testing {
namespace {

// Drives the garage of a built scene and checks the stored balance, the ownership keys, the labels
// and which objects are shown, for three places the garage is opened from. A GarageIn test builds
// a GarageScene for GetParam(), puts settings in place, acts through the controller, mouse, keys
// or pad, and reads the result back from the same scene. Cases that would spoil each other's
// balance or ownership build a fresh scene inside their loop. Delayed changes, such as the model
// swap and the notice, need g.seconds() to pass before they can be checked.
class GarageIn : public ::testing::TestWithParam<GarageWhere> {};
// The place's name becomes the end of the test name, so it must be unique and made of letters,
// digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Scenes, GarageIn, ::testing::Values(kGaragePreview, kMainMenuStrip, kMainMenuWorld),
                         [](const ::testing::TestParamInfo<GarageWhere>& i) { return std::string(i.param.name); });

constexpr int kPadA = 0, kPadB = 1, kPadLeftShoulder = 9, kPadRightShoulder = 10;

// Walks the focus ring with the arrow keys until it sits on the button at path; false when
// no sequence of moves gets there.
bool walkFocusTo(GarageScene& g, const std::string& path) {
  // Without a focus component the walk reports false, so the caller fails with the path in its
  // message.
  MenuFocus* focus = g.engine.findComponent<MenuFocus>();
  if (!focus) return false;
  // The button is looked up once and then compared by address, so the scene must keep it alive
  // during the walk.
  const Button* want = g.get<Button>(path);
  const Key keys[] = {Key::Right, Key::Down, Key::Left, Key::Up};
  // A fixed pseudo-random walk: it reaches every widget the arrows can reach at all.
  unsigned seed = 12345;
  // Sitting there with the ring hidden does not count: a key then only shows the ring.
  for (int step = 0; step < 300; ++step) {
    // Tested before a key is sent, so a ring already on the button is not moved off it.
    if (focus->focused() == want && focus->ringVisible()) return true;
    // Unsigned arithmetic wraps by definition, so the walk is the same on each run and a failure
    // can be repeated.
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps (the lowest two after four), so
    // the direction is taken from bit 16 up.
    g.key(keys[(seed >> 16) % 4]);
  }
  // The last key of the loop moves the focus after the loop's last check, so the position is
  // compared once more.
  return focus->focused() == want;
}

// Walks the ring to the button and presses it with the key, or with pad A for Key::None.
void focusAndPress(GarageScene& g, const std::string& path, Key k) {
  // A failed ASSERT leaves this helper only. The calling test goes on without the press, so its
  // own checks may fail as well.
  ASSERT_TRUE(walkFocusTo(g, path)) << path;
  if (k == Key::None)
    g.pad(kPadA);
  else
    g.key(k);
}

// Steps one bike at a time through the same calls the arrows make, so at most one of the two loops
// runs. The index must be from 0 to 4: at either end the controller stays put, and a loop aiming
// past it would not finish.
void browseTo(GarageScene& g, int index) {
  while (g.garage().carNo < index) g.garage().OnNextButton();
  while (g.garage().carNo > index) g.garage().OnBackButton();
  g.seconds(0.2);  // the model changes 0.1 s after the tap
}

TEST_P(GarageIn, FreshInstallOwnsOnlyTheFirstBikeAndPricesTheOthers) {
  GarageScene g(GetParam());
  VehicleSelection& v = g.garage();
  EXPECT_EQ(v.carNo, 0);
  // The default of 0 makes a key that was never written fail here, so ownership of the first bike
  // has to be stored and not merely assumed.
  EXPECT_EQ(g.settings().getInt("unLockCar1", 0), 1);
  // The leading spaces are part of the label and of the match: three on opening, but one after a
  // purchase.
  EXPECT_EQ(g.text(GarageScene::hud("Panel/XP/Value")), "   0");

  struct Case {
    int index;
    const char* name;
    const char* price;  // as the locked panel shows it
  };
  const Case cases[] = {
      {0, "Dirt Kid", nullptr},   {1, "Trail Hawk", "2,500"},   {2, "Sand Viper", "5,000"},
      {3, "Frost Bite", "9,000"}, {4, "Night Rider", "15,000"},
  };
  // One scene serves the whole table: the cases go up by one, so each step after the first is a
  // single tap on next, and nothing here buys or pays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browseTo(g, c.index);
    // A null price marks the bike that is owned from the start, which has no locked panel to read.
    const bool owned = c.price == nullptr;
    EXPECT_EQ(g.ownedKey(c.index), owned);
    EXPECT_EQ(g.shown(GarageScene::hud("SelectAnchor")), owned);
    EXPECT_EQ(g.shown(GarageScene::hud("Locked")), !owned);
    EXPECT_EQ(g.shown(GarageScene::hud("Locked/BuyAnchor")), !owned);
    // The guard is needed because comparing a std::string with a null char pointer is undefined.
    if (!owned) {
      EXPECT_EQ(g.text(GarageScene::hud("Locked/Price")), c.price);
    }
    EXPECT_EQ(g.text(GarageScene::hud("Stats/Name")), c.name);
    // Each end of the row hides the arrow that would lead past it; bikes 1 to 3 show both.
    EXPECT_EQ(g.shown(GarageScene::hud("LeftAnchor")), c.index != 0);
    EXPECT_EQ(g.shown(GarageScene::hud("RightAnchor")), c.index != 4);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(g.shown("Garage/Stage/Turntable/Bike" + std::to_string(i)), i == c.index)
          << "only the bike on show is drawn";
  }
}

TEST_P(GarageIn, AtTheLastBikeTheRightArrowHidesAndNextStaysPut) {
  GarageScene g(GetParam());
  browseTo(g, 4);
  EXPECT_FALSE(g.shown(GarageScene::hud("RightAnchor")));
  // Calls the controller directly, past the hidden arrow, so the limit has to hold in the
  // controller and not just in what the screen offers.
  g.garage().OnNextButton();
  // Longer than the delayed model change, so a swap wrongly started by that tap would have
  // happened by the next check.
  g.seconds(0.2);
  EXPECT_EQ(g.garage().carNo, 4);
  EXPECT_TRUE(g.shown("Garage/Stage/Turntable/Bike4"));
  browseTo(g, 0);
  // The same limit at the lower end. The number changes at once, so no wait is needed to read it.
  g.garage().OnBackButton();
  EXPECT_EQ(g.garage().carNo, 0);
}

// Pins the edge of the price comparison for the four bikes on sale. Bike 1 costs 2,500: a balance
// of 2,500 buys it and leaves 0, while 2,499 buys nothing and stays 2,499.
TEST_P(GarageIn, ABalanceEqualToThePriceBuysAndOneBelowShowsTheNotice) {
  struct Case {
    const char* name;
    int below;  // balance = price - below
    bool buys;
  };
  const Case cases[] = {{"equal to the price", 0, true}, {"one below the price", 1, false}};
  for (const Case& c : cases)
    for (int bike = 1; bike < 5; ++bike) {
      SCOPED_TRACE(std::string(c.name) + ", bike " + std::to_string(bike));
      // A new scene for each pair, since a purchase leaves the bike owned and would turn the next
      // case into a different one.
      GarageScene g(GetParam());
      browseTo(g, bike);
      const int price = economy::bikePrice(bike);
      // Stored after browsing, so the purchase has to go by the balance at the moment of the
      // click.
      g.settings().setInt("XP", price - c.below);
      g.garage().BuyButtonClicked();
      if (c.buys) {
        EXPECT_EQ(g.xp(), 0);
        EXPECT_TRUE(g.ownedKey(bike));
        EXPECT_TRUE(g.shown(GarageScene::hud("SelectAnchor")));
        EXPECT_FALSE(g.shown(GarageScene::hud("Locked")));
        EXPECT_EQ(g.text(GarageScene::hud("Panel/XP/Value")), " 0");
        EXPECT_FALSE(g.shown(GarageScene::hud("NotEnough")));
      } else {
        EXPECT_EQ(g.xp(), price - 1);
        // Stricter than asking whether the bike is owned: a refused purchase must not write the
        // key at all, not even as 0.
        EXPECT_FALSE(g.settings().hasKey(garageKey(bike)));
        EXPECT_TRUE(g.shown(GarageScene::hud("NotEnough")));
        // The two waits bracket the 3 s of the notice: still up at 2.9 s, gone at 3.1 s.
        g.seconds(2.9);
        EXPECT_TRUE(g.shown(GarageScene::hud("NotEnough"))) << "the notice stays for 3 s";
        g.seconds(0.2);
        EXPECT_FALSE(g.shown(GarageScene::hud("NotEnough")));
        EXPECT_EQ(g.xp(), price - 1);
        // After the notice the bike is still on offer, so the player can try again.
        EXPECT_TRUE(g.shown(GarageScene::hud("Locked/BuyAnchor")));
      }
    }
}

TEST_P(GarageIn, BuyingABikeAlreadyOwnedChargesNothing) {
  struct Case {
    const char* name;
    int bike;
    std::function<void(GarageScene&)> own;  // how the bike came to be owned
  };
  // The third case writes the key behind the controller's back. Nothing refreshes the panel before
  // the clicks that follow, so the click itself has to notice the ownership and switch the
  // controls.
  const Case cases[] = {
      {"just bought", 1, [](GarageScene& g) { g.garage().BuyButtonClicked(); }},
      {"owned from a bike reward", 2, [](GarageScene& g) { g.garage().car_Rewawd(); }},
      {"owned in an earlier run", 3, [](GarageScene& g) { g.settings().setInt(garageKey(3), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GarageScene g(GetParam());
    browseTo(g, c.bike);
    // Well above the dearest bike at 15,000, so a wrong second charge would go through and show up
    // as a lower balance.
    g.settings().setInt("XP", 30000);
    c.own(g);
    ASSERT_TRUE(g.ownedKey(c.bike));
    // Read after the bike became owned, because the first case pays for it: 30,000 - 2,500 leaves
    // 27,500 as the amount that must not change.
    const int balance = g.xp();
    g.garage().BuyButtonClicked();
    g.garage().BuyButtonClicked();
    EXPECT_EQ(g.xp(), balance);
    EXPECT_FALSE(g.shown(GarageScene::hud("Locked/BuyAnchor"))) << "the buy control goes once the bike is owned";
    EXPECT_TRUE(g.shown(GarageScene::hud("SelectAnchor")));
  }
}

TEST_P(GarageIn, TheBuyButtonOnScreenReachesTheGarageController) {
  GarageScene g(GetParam());
  browseTo(g, 1);
  g.settings().setInt("XP", 3000);
  UiSystem& ui = g.engine.system<UiSystem>();
  const UiRect r = ui.rectOf(g.obj(GarageScene::hud("Locked/BuyAnchor/Buy")), 1280, 720);
  // A button with no width would let the click miss for a reason unrelated to buying, so the test
  // stops here.
  ASSERT_GT(r.w, 0);
  // Window pixels, origin top-left; the rectangle is bottom-left.
  g.mouse(true, r.centerX(), r.centerY());
  // The release lands where the press did, which completes the click on the button.
  g.mouse(false, r.centerX(), r.centerY());
  // 3,000 less the 2,500 of bike 1.
  EXPECT_EQ(g.xp(), 500);
  EXPECT_TRUE(g.ownedKey(1));
}

// The reward gives bikes 0, 1 and 2 plus the one on show. Shown from bike 4, that leaves bike 3 as
// the single locked one.
TEST_P(GarageIn, BikeRewardWhileShowingTheLastBikeOwnsTheFirstThreeAndThatOne) {
  GarageScene g(GetParam());
  browseTo(g, 4);
  g.garage().car_Rewawd();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g.ownedKey(i), i != 3) << "bike " << i;
  // Checked before browsing again, so the reward itself has to refresh the panel.
  EXPECT_FALSE(g.shown(GarageScene::hud("Locked")));
  EXPECT_TRUE(g.shown(GarageScene::hud("SelectAnchor")));
  browseTo(g, 3);
  EXPECT_TRUE(g.shown(GarageScene::hud("Locked")));
}

TEST_P(GarageIn, RewardedVideosPayWhileTheGarageIsEnabled) {
  struct Case {
    const char* name;
    int before;
    bool enabled;
    int after;
    // The expected text differs by path: a completed video writes 2200 without a comma, while the
    // shown event further down writes 1,200 with one.
    const char* label;  // "" when the label must not change
  };
  const Case cases[] = {
      {"completed video", 0, true, 500, "   500"},
      {"completed video, no grouping", 1700, true, 2200, "   2200"},
      {"garage disabled", 1700, false, 1700, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GarageScene g(GetParam());
    g.settings().setInt("XP", c.before);
    if (!c.enabled) g.garage().compoentoff();
    // Read after the garage is switched off and just before the event, so a difference can come
    // only from the event.
    const std::string labelBefore = g.text(GarageScene::hud("Panel/XP/Value"));
    // The event is static and not reached through the scene, so the payment depends on the garage
    // listening to it.
    AdsPlugin::onCompleteRewardedVideo.raise();
    EXPECT_EQ(g.xp(), c.after);
    // An empty label in the table selects the text read before the event as the expected one.
    EXPECT_EQ(g.text(GarageScene::hud("Panel/XP/Value")), *c.label ? std::string(c.label) : labelBefore);
  }
  // The other way to be paid: this handler adds 200, not 500, and is called directly.
  GarageScene g(GetParam());
  g.settings().setInt("XP", 1000);
  g.garage().onRewardedVideoAdShownEvent();
  EXPECT_EQ(g.xp(), 1200);
  EXPECT_EQ(g.text(GarageScene::hud("Panel/XP/Value")), "   1,200");
}

TEST_P(GarageIn, SelectingInEachModeHandsOverToTheLoadingScreen) {
  struct Case {
    const char* name;
    int mode;
    double presentation;  // seconds of the race presentation before the loading screen
  };
  const Case cases[] = {{"stunt levels", 0, 0.0}, {"race", 1, 4.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback fills the settings before the garage opens, so bike 2 is already owned when it
    // is browsed to and can be selected.
    GarageScene g(GetParam(), [&](Settings& s) { s.setInt(garageKey(2), 1); });
    // Stored once the garage is open: the way in (the level strip stores the stunt mode) is
    // the menu's test; here the garage reads what is stored.
    g.settings().setInt("Mode", c.mode);
    browseTo(g, 2);
    g.garage().SelectButton();
    // The choice travels to the race in this static value, which outlives the scene.
    EXPECT_EQ(GameConstant::vehicle_no, 2);
    // Control passes from the garage to the menu in the same call, before any time goes by, in
    // both modes.
    EXPECT_FALSE(g.garage().enabled());
    EXPECT_TRUE(g.menu().enabled());
    if (c.presentation == 0) {
      EXPECT_TRUE(g.shown(g.where.loading)) << "the loading screen shows at once";
      EXPECT_FALSE(g.shown("Garage/CharacterSelect"));
    } else {
      EXPECT_TRUE(g.shown("Garage/CharacterSelect"));
      // The card shows the name in capitals, unlike the garage's own panel.
      EXPECT_EQ(g.text("Garage/CharacterSelect/Screen/Card/Bike"), "SAND VIPER");
      EXPECT_FALSE(g.shown("Garage/Showcase"));
      EXPECT_FALSE(g.shown(g.where.loading));
      // The waits bracket the presentation: 3.9 s must still be presenting and 4.1 s must be
      // loading.
      g.seconds(c.presentation - 0.1);
      EXPECT_FALSE(g.shown(g.where.loading)) << "still presenting";
      g.seconds(0.2);
      EXPECT_TRUE(g.shown(g.where.loading));
    }
    EXPECT_TRUE(g.reachesLevel1(25.0)) << "the loading screen ends in the gameplay scene";
  }
}

// Keys and pad go through the front end's focus ring, as on every menu screen.
TEST_P(GarageIn, KeysAndGamepadBrowseChooseAndLeave) {
  // Each case gets its own scene, and check follows act with no added wait, so it sees what the
  // press itself brought about.
  struct Case {
    const char* name;
    std::function<void(GarageScene&)> act;
    std::function<void(GarageScene&)> check;
  };
  const Case cases[] = {
      {"right shoulder browses on, left back",
       [](GarageScene& g) {
         // Two steps on and one back give 0 + 1 + 1 - 1 = 1. The step back comes last because at
         // bike 0 it would do nothing and go unnoticed.
         g.pad(kPadRightShoulder);
         g.pad(kPadRightShoulder);
         g.pad(kPadLeftShoulder);
       },
       [](GarageScene& g) { EXPECT_EQ(g.garage().carNo, 1); }},
      {"the ring on the next arrow, enter browses",
       [](GarageScene& g) { focusAndPress(g, GarageScene::hud("RightAnchor/Right"), Key::Return); },
       [](GarageScene& g) { EXPECT_EQ(g.garage().carNo, 1); }},
      {"the ring on ride, enter selects",
       [](GarageScene& g) { focusAndPress(g, GarageScene::hud("SelectAnchor/Select"), Key::Return); },
       [](GarageScene& g) {
         EXPECT_TRUE(g.shown(g.where.loading));
         EXPECT_EQ(GameConstant::vehicle_no, 0);
       }},
      {"the ring on buy, pad A buys",
       [](GarageScene& g) {
         // Exactly the price of bike 1, so a purchase leaves 0. The shoulder then brings up bike
         // 1, since the buy button is not on show for the owned bike 0.
         g.settings().setInt("XP", 2500);
         g.pad(kPadRightShoulder);
         focusAndPress(g, GarageScene::hud("Locked/BuyAnchor/Buy"), Key::None);
       },
       [](GarageScene& g) {
         EXPECT_TRUE(g.ownedKey(1));
         EXPECT_EQ(g.xp(), 0);
       }},
      {"escape goes back to where the garage was opened", [](GarageScene& g) { g.key(Key::Escape); },
       [](GarageScene& g) {
         EXPECT_FALSE(g.shown("Garage/Showcase"));
         EXPECT_TRUE(g.shown(g.where.backTo));
         // The home screen may be on show only where it is the screen to return to. The
         // std::string makes this a comparison of names and not of addresses.
         EXPECT_EQ(g.shown(g.where.home), std::string(g.where.home) == g.where.backTo);
         EXPECT_FALSE(g.garage().enabled());
         EXPECT_TRUE(g.menu().enabled());
       }},
      {"pad B goes back to where the garage was opened", [](GarageScene& g) { g.pad(kPadB); },
       [](GarageScene& g) {
         EXPECT_FALSE(g.shown("Garage/Showcase"));
         EXPECT_TRUE(g.shown(g.where.backTo));
         EXPECT_FALSE(g.garage().enabled());
       }},
      {"the ring on back, enter leaves",
       [](GarageScene& g) { focusAndPress(g, GarageScene::hud("Panel/BackAnchor/Back"), Key::Return); },
       [](GarageScene& g) { EXPECT_FALSE(g.shown("Garage/Showcase")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GarageScene g(GetParam());
    c.act(g);
    c.check(g);
  }
}

TEST_P(GarageIn, EveryGarageControlCanTakeTheFocusRing) {
  GarageScene g(GetParam());
  g.settings().setInt("XP", 0);
  struct Case {
    const char* name;
    int bike;  // the controls on show depend on the bike
    const char* control;
  };
  // Bike 0 has no left arrow and nothing to buy, so those two controls are tried on bike 1. The
  // scene is shared, so each walk starts from wherever the previous one left the focus.
  const Case cases[] = {
      {"back", 0, "Panel/BackAnchor/Back"}, {"video", 0, "VideoAnchor/Video"},  {"ride", 0, "SelectAnchor/Select"},
      {"next", 0, "RightAnchor/Right"},     {"previous", 1, "LeftAnchor/Left"}, {"buy", 1, "Locked/BuyAnchor/Buy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browseTo(g, c.bike);
    EXPECT_TRUE(walkFocusTo(g, GarageScene::hud(c.control))) << "arrows never reach it";
    // Checked separately because the last comparison in walkFocusTo does not ask whether the ring
    // is visible.
    EXPECT_TRUE(g.shown("FocusLayer/Ring")) << "the focus is drawn";
  }
}

TEST_P(GarageIn, DragTurnsTheTurntableAndAPressWithoutMovementDoesNot) {
  struct Case {
    const char* name;
    float dx, dy;       // pointer travel while held, pixels
    // Each pixel of travel, along x or y, counts for -0.2 degrees: 50 gives -10, 30 gives -6 and
    // -40 gives 8.
    float turnDegrees;  // expected turn about the up axis
  };
  const Case cases[] = {
      {"press and release in one place", 0, 0, 0},
      {"drag 50 px right", 50, 0, -10},
      {"drag 30 px up", 0, 30, -6},
      {"drag 40 px left", -40, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GarageScene g(GetParam());
    Transform& table = g.obj("Garage/Stage/Turntable").transform();
    // A copy of the starting rotation, so the turn is measured from it and the table need not
    // start at zero.
    const Quat before = table.localRotation();
    g.mouse(true, 700, 400);
    g.frames(3);
    // The travel is sent in two halves, so the turns of successive moves have to add up: 50 px is
    // -5 and then -5 degrees.
    g.mouse(true, 700 + c.dx / 2, 400 + c.dy / 2);
    g.mouse(true, 700 + c.dx, 400 + c.dy);
    g.mouse(false, 700 + c.dx, 400 + c.dy);
    g.frames(2);
    // A turn by t about +y takes the x axis to (cos t, 0, -sin t). Starting from (1, 0, 0), the
    // formula below becomes atan2(sin t, cos t), which is t with its sign; 57.29578 converts
    // radians to degrees.
    const Vec3 fwd0 = before.rotate({1, 0, 0});
    const Vec3 fwd1 = table.localRotation().rotate({1, 0, 0});
    // Signed turn about +y, from how the table's x axis moved.
    const float turn = std::atan2(fwd0.z * fwd1.x - fwd0.x * fwd1.z, fwd0.x * fwd1.x + fwd0.z * fwd1.z) * 57.29578f;
    EXPECT_NEAR(turn, c.turnDegrees, 0.05f);
    EXPECT_FALSE(g.get<ObjectRotator>("Garage/Stage/Turntable")->rotating());
  }
}

TEST(Garage, DigitGrouping) {
  struct Case {
    int value;
    const char* text;
  };
  // The values sit on either side of the first comma and cover the sign. The last is the smallest
  // int, written as a subtraction because 2147483648 does not fit an int; its positive counterpart
  // does not fit either, so simply negating it would overflow.
  const Case cases[] = {{0, "0"},
                        {999, "999"},
                        {1000, "1,000"},
                        {12500, "12,500"},
                        {-1200, "-1,200"},
                        {1234567, "1,234,567"},
                        {-2147483647 - 1, "-2,147,483,648"}};
  for (const Case& c : cases) EXPECT_EQ(formatGrouped(c.value), c.text) << c.value;
}

// The garage opens on the bike the player last chose to ride, as long as it is still his;
// anything else (none chosen yet, a bike not owned, a number from elsewhere) opens on bike 0.
TEST_P(GarageIn, OpensOnTheBikeLastChosenWhileItIsOwned) {
  struct Case {
    int stored;  // "lastBike"; -1: never written
    bool owned;
    int opens;
  };
  // In order: nothing stored, an owned bike, a bike not owned, a number past the last bike, and
  // the last bike itself.
  for (const Case& c : {Case{-1, false, 0}, Case{2, true, 2}, Case{3, false, 0}, Case{9, true, 0}, Case{4, true, 4}}) {
    SCOPED_TRACE(c.stored);
    GarageScene g(GetParam(), [&](Settings& s) {
      if (c.stored >= 0) s.setInt("lastBike", c.stored);
      // The key is written only for bikes 0 to 4, so the case of 9 stores the number alone.
      if (c.owned && c.stored >= 0 && c.stored < 5) s.setInt(garageKey(c.stored), 1);
    });
    EXPECT_EQ(g.garage().carNo, c.opens);
    // Holds for the fallback too, because bike 0 is owned from the start.
    EXPECT_TRUE(g.shown(GarageScene::hud("SelectAnchor"))) << "the bike shown can be ridden";
  }
  // Choosing stores it for the next visit.
  int chosen = -1;
  {
    GarageScene g(GetParam(), [](Settings& s) { s.setInt(garageKey(1), 1); });
    browseTo(g, 1);
    g.garage().SelectButton();
    // Copied out before the block ends, because the scene and its settings go with it.
    chosen = g.settings().getInt("lastBike", -1);
  }
  EXPECT_EQ(chosen, 1);
}

}  // namespace
}  // namespace sl::game::testing
