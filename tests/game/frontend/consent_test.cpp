// The first scene's consent panel, the splash, named links, the menus' keyboard and pad focus,
// and the committed front-end scenes against their generator.
#include <optional>

#include "engine/ui/ui_system.h"
#include "frontend_fixture.h"
#include "game/frontend/href_manager.h"
#include "game/frontend/menu_focus.h"
#include "game/frontend/user_consent_manager.h"
#include "game/services/ads_plugin.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;
using Consent = FrontEnd;

// Each case prepares the stored keys, loads the consent scene, gives an answer or none, and then
// checks both the scene that is active and what was recorded: the settings, the static consent
// flag, the log and the ad request.
TEST_F(Consent, FirstAndSecondStart) {
  struct Case {
    const char* name;
    std::optional<int> termsShown, stored;  // keys before the start
    int answer;                             // 0 none, 1 yes, 2 no
    bool panel;                             // the panel shows on the first frame
    double menuAfter;                       // seconds after the answer (or the start); < 0: never
    bool consent;
  };
  const Case cases[] = {
      {"fresh install waits", std::nullopt, std::nullopt, 0, true, -1, false},
      {"yes loads at once", std::nullopt, std::nullopt, 1, true, 0, true},
      {"no loads a second later", std::nullopt, std::nullopt, 2, true, 1.0, false},
      {"second start after declining", 1, 0, 0, false, 0, false},
      {"second start after agreeing", 1, 1, 0, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The keys go in before the load, because the scene decides from them on its first frame
    // whether to ask at all.
    if (c.termsShown) store().setInt("TermsShown", *c.termsShown);
    if (c.stored) store().setInt("userConsent", *c.stored);
    game().loadSceneNow("Consent");
    // A Ref is taken before the frame runs, since that frame may unload the scene. It then tests
    // as false, where a plain pointer would dangle.
    Ref<Object> terms = find("Canvas/Terms")->ref();
    frames(1);
    // A second start is through on its first frame: the consent scene is already gone.
    EXPECT_EQ(terms && terms->activeSelf(), c.panel);
    if (!c.panel) {
      EXPECT_EQ(game().activeSceneName(), "Main_Menu");
    }
    // Yes goes through the real button and so also checks the wiring of the scene; No calls the
    // handler directly.
    if (c.answer == 1) find("Canvas/Terms/Card/Yes")->getComponent<Button>()->click();
    if (c.answer == 2) find("Consent")->getComponent<UserConsentManager>()->OnClickNo();
    if (c.menuAfter < 0) {
      // Three seconds is well past the one-second delay that follows a No, so a load that was only
      // late would show up.
      seconds(3);
      EXPECT_EQ(game().activeSceneName(), "Consent") << "nothing loads until an answer";
      EXPECT_FALSE(store().hasKey("TermsShown"));
    } else {
      if (c.menuAfter > 0) {
        // Checks both sides of the delay: at 0.9 s the consent scene is still active, and at 1.1 s
        // the menu is.
        seconds(c.menuAfter - 0.1);
        EXPECT_EQ(game().activeSceneName(), "Consent");
        seconds(0.2);
      } else if (c.panel) {
        frames(1);
      }
      EXPECT_EQ(game().activeSceneName(), "Main_Menu");
      EXPECT_EQ(MediationSettings::userConsent, c.consent);
      EXPECT_EQ(store().getInt("TermsShown", 0), 1);
      // The fallback of -1 keeps a missing key apart from a stored refusal, which is 0.
      EXPECT_EQ(store().getInt("userConsent", -1), c.consent ? 1 : 0);
      EXPECT_EQ(countLogged(std::string("user consent: ") + (c.consent ? "true" : "false")), 1);
      // The advertising service was started with that consent: its requests carry it.
      EXPECT_EQ(AdsPlugin::buildRequest().extras.at("npa"), c.consent ? "0" : "1");
    }
    // The next case relies on this to clear the stored keys: the two answered cases leave
    // TermsShown at 1, and the row after the first of them expects a fresh install.
    next();
  }
}

TEST_F(Consent, InALaterSceneItOnlyRecordsTheAnswer) {
  game().loadSceneNow("Main_Menu");
  frames(2);
  Object* bg = game().createObject("Bg");
  Object* privacy = game().createObject("PrivacyButton");
  Object* panel = game().createObject("Panel");
  privacy->setActive(false);
  Object* holder = game().createObject("LaterConsent");
  // The holder is inactive while the component is added and its references are filled in, so the
  // script first runs with all of them set.
  holder->setActive(false);
  auto* ucm = holder->addComponent<UserConsentManager>();
  ucm->Background = bg->ref();
  ucm->PrivacyButton = privacy->ref();
  ucm->TermsPanel = panel->ref();
  holder->setActive(true);
  frames(2);
  // Both start the other way round, the background active and the button hidden, so these checks
  // show that the script changed them.
  EXPECT_FALSE(bg->activeSelf());
  EXPECT_TRUE(privacy->activeSelf());
  ucm->OnClickYes();
  // Longer than the one-second delay of the first scene, so a delayed load would be caught as
  // well.
  seconds(1.5);
  EXPECT_EQ(game().activeSceneName(), "Main_Menu");
  EXPECT_EQ(store().getInt("userConsent", -1), 1);
  EXPECT_TRUE(MediationSettings::userConsent);
  EXPECT_FALSE(panel->activeSelf());
  // A later answer replaces the earlier one: the stored 1 becomes 0.
  ucm->OnClickNo();
  seconds(1.5);
  EXPECT_EQ(game().activeSceneName(), "Main_Menu") << "a later scene loads nothing";
  EXPECT_EQ(store().getInt("userConsent", -1), 0);
}

TEST_F(Consent, SplashLoadsBuildIndexOne) {
  game().loadSceneNow("Splash");
  frames(2);
  // Compared with the build list and not with a fixed name, so reordering the scenes does not
  // break the test.
  EXPECT_EQ(game().activeSceneName(), game().buildList().at(1));
}

TEST_F(Consent, NamedLinksOpenTheFirstMatchingEntry) {
  game().loadSceneNow("Consent");
  frames(1);
  auto* label = find("Canvas/Terms/Card/Body")->getComponent<RichText>();
  auto* href = find("Canvas/Terms/Card/Body")->getComponent<HrefManager>();
  ASSERT_NE(label, nullptr);
  ASSERT_NE(href, nullptr);
  // Added at the end under a name that is already present, so that a search which took the last
  // match would open the wrong address.
  href->hyperLinkDetails.push_back({"terms", "https://second.example.org/terms"});
  struct Case {
    const char* link;
    const char* opens;  // nullptr: nothing
  };
  const Case cases[] = {
      {"privacy", "https://stuntline.example.org/privacy"},
      {"terms", "https://stuntline.example.org/terms"},  // the first of two entries
      {"Privacy", nullptr},                              // names match case-sensitively
      {"nowhere", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    opened_.clear();
    label->clickLink(c.link);
    if (c.opens) {
      ASSERT_EQ(opened_.size(), 1u);
      EXPECT_EQ(opened_[0], c.opens);
    } else {
      EXPECT_TRUE(opened_.empty());
    }
    // The click is logged whether or not an entry matches.
    EXPECT_TRUE(logged(std::string("Click on the ") + c.link));
  }
  // After a disable the links stay dead, even once enabled again.
  href->setEnabled(false);
  href->setEnabled(true);
  opened_.clear();
  label->clickLink("privacy");
  EXPECT_TRUE(opened_.empty());
}

TEST_F(Consent, AddressesOtherThanWebAreRefused) {
  game().loadSceneNow("Consent");
  frames(1);
  auto* href = find("Canvas/Terms/Card/Body")->getComponent<HrefManager>();
  // Put in front, so the name is sure to match and only the kind of address can keep it from
  // opening.
  href->hyperLinkDetails.insert(href->hyperLinkDetails.begin(), {"bad", "file:///etc/passwd"});
  href->OnHrefClick("bad");
  EXPECT_TRUE(opened_.empty());
}

using Focus = FrontEnd;

TEST_F(Focus, KeysAndPadWalkTheMenu) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<int> pad;
    int stickDowns;           // left stick pushed down and let go, this many times
    const char* focusedPath;  // the object of the focused widget at the end
    const char* screen;       // the screen shown at the end
  };
  // The first key or stick push only shows the ring on Play; movement starts with the second.
  // Three downs therefore end on Settings, and a right from there reaches Controls. In the pad
  // case the two d-pad presses end on Levels, and A opens that screen with the focus on its first
  // level.
  const Case cases[] = {
      {"first key shows the focus", {Key::Down}, {}, 0, "Canvas/Home/Play", "Canvas/Home"},
      {"down moves", {Key::Down, Key::Down}, {}, 0, "Canvas/Home/Levels", "Canvas/Home"},
      {"down, right", {Key::Down, Key::Down, Key::Down, Key::Right}, {}, 0, "Canvas/Home/Controls", "Canvas/Home"},
      {"enter chooses", {Key::Down, Key::Return}, {}, 0, "Canvas/Mode/StuntCard", "Canvas/Mode"},
      {"WASD", {Key::S, Key::S, Key::S, Key::D}, {}, 0, "Canvas/Home/Controls", "Canvas/Home"},
      {"left stick", {}, {}, 3, "Canvas/Home/Settings", "Canvas/Home"},
      {"pad d-pad and A", {}, {12, 12, 0}, 0, "Canvas/Levels/StripFrame/Strip/Level1", "Canvas/Levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu();
    seconds(1.1);  // past the start's loading screen
    auto* focus = find("FocusLayer")->getComponent<MenuFocus>();
    for (Key k : c.keys) {
      tap(k);
      frames(10);
    }
    for (int b : c.pad) {
      padTap(b);
      frames(10);
    }
    for (int i = 0; i < c.stickDowns; ++i) {
      game().input().raw().stickY = -1;
      frames(2);
      // The stick goes back to the centre between pushes, so each push counts as one separate
      // step.
      game().input().raw().stickY = 0;
      frames(10);
    }
    EXPECT_TRUE(shown(c.screen));
    ASSERT_NE(focus->focused(), nullptr);
    EXPECT_EQ(focus->focused()->object().path(), c.focusedPath);
    EXPECT_TRUE(focus->ringVisible());
    next();
  }
}

TEST_F(Focus, ADialogKeepsTheFocusInside) {
  Menus_Script_Handler& m = menu();
  seconds(1.1);
  // Puts the focus on the home screen first, so that opening the dialog has to move it.
  tap(Key::Down);
  m.settingsDialoug(true);
  frames(12);
  auto* focus = find("FocusLayer")->getComponent<MenuFocus>();
  // More downs than it takes to reach the volume slider, then sideways and up, to try to leave the
  // dialog in several directions. The focus is checked after every key, not just at the end.
  for (Key k : {Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Right, Key::Right, Key::Up}) {
    tap(k);
    ASSERT_NE(focus->focused(), nullptr);
    // rfind with position 0 can match only at the start, so this is a prefix test on the path.
    EXPECT_EQ(focus->focused()->object().path().rfind("Canvas/SettingsDialog/", 0), 0u)
        << focus->focused()->object().path();
  }
}

TEST_F(Focus, SliderTakesLeftAndRight) {
  Menus_Script_Handler& m = menu();
  seconds(1.1);
  tap(Key::Down);
  m.settingsDialoug(true);
  frames(12);
  auto* focus = find("FocusLayer")->getComponent<MenuFocus>();
  // From the quality row down to the volume slider.
  for (int i = 0; i < 4 && focus->focused() != m.volumeSilder_ref.get(); ++i) tap(Key::Down);
  ASSERT_EQ(focus->focused(), m.volumeSilder_ref.get());
  tap(Key::Left);
  tap(Key::Left);
  // The two taps take the slider down to 0.8, and the key presses store the value just as dragging
  // would.
  EXPECT_NEAR(m.volumeSilder_ref->value(), 0.8f, 1e-4);
  EXPECT_NEAR(store().getFloat("savedVolume", -1), 0.8f, 1e-4);
  // On a slider, Left changes the value and does not move the focus to a neighbour.
  EXPECT_EQ(focus->focused(), m.volumeSilder_ref.get());
}

TEST_F(Focus, AMouseMoveHidesTheRing) {
  menu();
  seconds(1.1);
  tap(Key::Down);
  frames(2);
  auto* focus = find("FocusLayer")->getComponent<MenuFocus>();
  // The ring must be visible first, or its absence after the mouse move would prove nothing.
  ASSERT_TRUE(focus->ringVisible());
  game().input().raw().pointerX = 100;
  game().input().raw().pointerY = 100;
  frames(2);
  EXPECT_FALSE(focus->ringVisible());
}

TEST(FrontEndScenes, CommittedFilesMatchTheirGenerator) {
  // Runs the generator in its check mode and expects exit code 0; its output is printed on
  // failure. The test needs python3 on the PATH, and it finds the script through the source
  // directory set at build time.
  auto r = sl::test::run(
      {"/usr/bin/env", "python3", std::string(STUNTLINE_SOURCE_DIR) + "/tools/frontend/make_scenes.py", "--check"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace
}  // namespace sl::game
