// The advertising facade and the placements against the house-ad backend.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/ui/ui_system.h"
#include "game/services/ad_placements.h"
#include "game/services/firebase_analytics_script.h"
#include "game/services/mediation_settings.h"
#include "services_fixture.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;

// Runs the advertising facade and the placement components through simulated frames and reads the
// outcome from the house-ad backend, which keeps a list of requests and what is on show. A test
// calls start() first: it builds the engine, hands the backend to the services hub and loads the
// consent scene, which brings up AdsPlugin. Placements or direct facade calls then make requests,
// run() moves time on, and the checks go through house_. That pointer does not own the backend and
// is good only while engine_ lives. The plugin and the ad unit ids are static, so each test begins
// and ends with resetStatics().
class Ads : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    dir_ = sl::test::tempDir("ads");
  }
  // The engine goes first, so whatever its destruction leaves in the statics is cleared as well.
  void TearDown() override {
    engine_.reset();
    resetStatics();
  }

  // The consent scene carries the advertising service; the remote switch as given.
  void start(std::optional<int> remoteSwitch, float loadSeconds = 0.25f, float rewardedSeconds = 2.0f) {
    engine_ = makeGame(dir_);
    // An empty optional leaves the key absent, which is a different case from storing 0.
    if (remoteSwitch) engine_->settings().setInt("RemoteConfigCheck", *remoteSwitch);
    auto house = std::make_unique<HouseAdService>(loadSeconds, rewardedSeconds);
    // The raw pointer is taken before the move, because the unique_ptr is null afterwards.
    house_ = house.get();
    engine_->system<ServicesHub>().setAds(std::move(house));
    // The scene loads last, so the stored switch and the backend are in place when its service
    // starts.
    loadConsentScene(*engine_);
    ASSERT_NE(AdsPlugin::get(), nullptr);
  }
  AdsPlugin& ads() { return *AdsPlugin::get(); }

  // An inactive object with one placement whose fields `setup` sets, then activated.
  template <class T, class F>
  T* placement(const std::string& name, F setup, bool activate = true) {
    // The object is made inactive before the component is added. The placement acts when it is
    // enabled, so activating it earlier would run it with fields that setup has not filled yet.
    Object* o = engine_->createObject(name);
    o->setActive(false);
    T* t = o->addComponent<T>();
    setup(*t);
    if (activate) o->setActive(true);
    return t;
  }
  void run(double realSeconds) {
    // Steps of 0.02 s, counted in real time whatever the time scale is. The 1e-9 absorbs the
    // rounding of the repeated sum: run(0.3) gives 15 frames, and without it an accumulated
    // 0.2999... could add a sixteenth.
    for (double t = 0; t < realSeconds - 1e-9; t += 0.02) engine_->runFrame(0.02);
  }
  int countRequests(AdFormat f) const {
    int n = 0;
    // Counts over the whole life of the backend, so figures add up within a test and begin again
    // at each start().
    for (auto& r : house_->requests()) n += r.format == f;
    return n;
  }
  // The lookup must find the overlay while it is inactive too, since that is its resting state.
  Object* overlay() const { return engine_->find("AdsPlugin/LoadingAd"); }

  std::string dir_;
  std::unique_ptr<Engine> engine_;
  HouseAdService* house_ = nullptr;
};

TEST_F(Ads, PlacementsPutEachBannerAtItsSizeAndCorner) {
  start(1);
  struct Case {
    std::string id;
    AdSize size;
    AdPosition position;
  };
  placement<BannerEnableAndDisableScript>("Top", [](auto& p) { p.ShowBanner = true; });
  placement<ExtraBigBannerLeftEnableAndDisableScript>("Left", [](auto&) {});
  placement<ExtraBigBannerRightEnableAndDisableScript>("Right", [](auto&) {});
  placement<BannerGamePlayEnable>("Game", [](auto& p) {
    p.ID = "game-1";
    p.EnableCheck = true;
  });
  placement<extraBigBannerWithIDLeftEnableDisable>("IdL", [](auto& p) {
    p.ID = "id-left";
    p.ShowExtraBigBanner = true;
  });
  placement<extraBigBannerWithIDRightEnableDisable>("IdR", [](auto& p) {
    p.ID = "id-right";
    p.ShowExtraBigBanner = true;
  });
  // Built after start(), because the ids are copied here and the first three come from statics
  // that belong to the current run.
  const Case cases[] = {
      {MediationSettings::bannerAdUnitId, {300, 40}, AdPosition::TopRight},
      {MediationSettings::ExtraBigbannerLeftAdUnitId, {300, 40}, AdPosition::BottomLeft},
      {MediationSettings::ExtraBigbannerRightAdUnitId, {250, 250}, AdPosition::BottomRight},
      {"game-1", {250, 50}, AdPosition::BottomLeft},
      {"id-left", {250, 250}, AdPosition::BottomRight},  // the left-named one sits right
      {"id-right", {250, 250}, AdPosition::BottomLeft},
  };
  // A load takes 0.25 s by default, so 0.3 s is enough for all six banners.
  run(0.3);  // loaded
  for (const Case& c : cases) {
    ASSERT_FALSE(c.id.empty());
    EXPECT_EQ(house_->bannerSize(c.id), c.size) << c.id;
    EXPECT_EQ(house_->bannerPosition(c.id), c.position) << c.id;
    EXPECT_TRUE(house_->bannerVisible(c.id)) << c.id;
  }
  // The build's identifiers, not ones made up in code.
  EXPECT_EQ(MediationSettings::bannerAdUnitId, engine_->system<ServicesHub>().config().bannerAdUnitId);
  // On a 1280x720 screen the top-right banner is a 300x40 panel in that corner.
  auto surfaces = house_->surfaces(1280, 720);
  bool found = false;
  for (auto& s : surfaces)
    if (s.adUnitId == MediationSettings::bannerAdUnitId) {
      found = true;
      // The rectangle is measured from the bottom left with y going up: x = 1280 - 300 = 980 and y
      // = 720 - 40 = 680 put the panel flush with the top right corner.
      EXPECT_FLOAT_EQ(s.rect.x, 980);
      EXPECT_FLOAT_EQ(s.rect.y, 680);
      EXPECT_FLOAT_EQ(s.rect.w, 300);
      EXPECT_FLOAT_EQ(s.rect.h, 40);
    }
  EXPECT_TRUE(found);
}

TEST_F(Ads, RemoteSwitchGatesBannersAndInterstitialsButNotRewardedVideos) {
  // The unset case has to come first. The three rounds share dir_, where settings outlive the
  // engine, and start() without a value would let one stored by an earlier round show through.
  for (std::optional<int> sw : {std::optional<int>(), std::optional<int>(0), std::optional<int>(1)}) {
    resetStatics();
    start(sw);
    // An empty optional never equals 1, so a switch that was never fetched counts as closed, just
    // like 0.
    bool open = sw == 1;
    placement<BannerEnableAndDisableScript>("Top", [](auto& p) { p.ShowBanner = true; });
    placement<BannerGamePlayEnable>("Game", [](auto& p) {
      p.ID = "game-1";
      p.EnableCheck = true;
    });
    placement<InterstitailEnableAndDisableScript>("Inter", [](auto&) {});
    ads().requestInterstitialPreLoadAd("pre");
    ads().showInterstitialPreLoadAd("pre");
    ads().requestRewardedVideo(MediationSettings::rewardedAdUnitId);
    // Long enough for the 0.25 s load and for the full second of overlay before a preloaded
    // interstitial.
    run(1.5);
    // When open, Top and Game ask for one banner each, and the Inter placement and the "pre" id
    // for one interstitial each.
    EXPECT_EQ(countRequests(AdFormat::Banner), open ? 2 : 0);
    EXPECT_EQ(countRequests(AdFormat::Interstitial), open ? 2 : 0);
    EXPECT_EQ(countRequests(AdFormat::RewardedVideo), 1);
    EXPECT_EQ(house_->hasBanner("game-1"), open);
    EXPECT_EQ(house_->fullScreenShowing(), open);
    EXPECT_TRUE(house_->rewardedLoaded());
    // Same order as TearDown: the old engine is gone before the next round resets the statics.
    // house_ dangles until start() sets it again.
    engine_.reset();
  }
}

TEST_F(Ads, HideIsGatedTooSoABannerStaysWhenTheSwitchTurnsOff) {
  start(1);
  auto* p = placement<BannerGamePlayEnable>("Game", [](auto& q) {
    q.ID = "game-1";
    q.EnableCheck = true;
  });
  run(0.3);
  ASSERT_TRUE(house_->bannerVisible("game-1"));
  // The switch is read at each call and not remembered from the start, so changing the setting is
  // enough to block the hide.
  engine_->settings().setInt("RemoteConfigCheck", 0);  // a later fetch said no
  p->HideAd();
  p->object().setActive(false);  // DisableCheck false: hides
  EXPECT_TRUE(house_->bannerVisible("game-1"));
  engine_->settings().setInt("RemoteConfigCheck", 1);
  // The object is already inactive here, so the banner can only go through this direct call.
  p->HideAd();
  EXPECT_FALSE(house_->bannerVisible("game-1"));
}

TEST_F(Ads, OneBannerPerAdUnit) {
  start(1);
  auto* p = placement<BannerEnableAndDisableScript>("Top", [](auto& q) { q.ShowBanner = true; });
  p->object().setActive(false);
  p->object().setActive(true);
  // The unit already has its banner, so this request is dropped just like the one from the second
  // activation. The two activations still count as two shows.
  ads().requestBannerAd();
  run(0.3);
  EXPECT_EQ(countRequests(AdFormat::Banner), 1);
  EXPECT_EQ(house_->bannerShowCount(MediationSettings::bannerAdUnitId), 2);
  EXPECT_TRUE(house_->bannerVisible(MediationSettings::bannerAdUnitId));
}

TEST_F(Ads, PreloadedInterstitialShowsAfterOneRealSecondOfOverlayOnce) {
  start(1);
  ASSERT_NE(overlay(), nullptr);
  EXPECT_FALSE(overlay()->activeSelf());
  ads().showInterstitialPreLoadAd("pre");  // no request before it: ignored
  // Longer than the overlay's one second, so a show that was wrongly accepted would have come out
  // by now.
  run(1.2);
  EXPECT_FALSE(overlay()->activeSelf());
  EXPECT_EQ(countRequests(AdFormat::Interstitial), 0);

  ads().requestInterstitialPreLoadAd("pre");
  ads().requestInterstitialPreLoadAd("pre");  // second request before the show: ignored
  EXPECT_EQ(countRequests(AdFormat::Interstitial), 1);
  // At this scale 1.1 s of frames is only 0.000011 s of game time, so a one-second wait in scaled
  // time could not end within the test.
  engine_->setTimeScale(0.00001f);  // a frozen end dialog: real time still runs
  ads().showInterstitialPreLoadAd("pre");
  EXPECT_TRUE(overlay()->activeSelf());
  run(0.9);
  EXPECT_TRUE(overlay()->activeSelf());
  EXPECT_FALSE(house_->fullScreenShowing());
  // 0.9 + 0.2 = 1.1 s, just past the overlay's second. The two runs bracket the moment of the
  // switch from overlay to ad.
  run(0.2);
  EXPECT_FALSE(overlay()->activeSelf());
  EXPECT_TRUE(house_->fullScreenShowing());
  // Closed by hand so that a full-screen ad seen further down could only come from the second show
  // call.
  house_->closeFullScreen();

  ads().showInterstitialPreLoadAd("pre");  // the request was used up
  run(1.5);
  EXPECT_FALSE(house_->fullScreenShowing());
  EXPECT_EQ(countRequests(AdFormat::Interstitial), 1);  // a preloaded id does not reload by itself
}

TEST_F(Ads, PreloadedInterstitialRetriesInRealTimeUntilLoaded) {
  // The load outlasts the overlay's second, so the overlay goes away with nothing to show and the
  // retries have to take over.
  start(1, /*loadSeconds=*/1.6f);
  engine_->setTimeScale(0.00001f);
  ads().requestInterstitialPreLoadAd("pre");
  ads().showInterstitialPreLoadAd("pre");
  run(1.4);
  EXPECT_FALSE(overlay()->activeSelf());
  EXPECT_FALSE(house_->fullScreenShowing());
  // 1.4 + 0.4 = 1.8 s in all, which leaves room for the load at 1.6 s and one more retry by about
  // 1.7 s.
  run(0.4);  // loaded at 1.6 s, seen by the next 0.1-s retry
  EXPECT_TRUE(house_->fullScreenShowing());
}

TEST_F(Ads, PlainInterstitialRetriesInScaledTimeAndReloadsWhenClosed) {
  start(1, /*loadSeconds=*/0.5f);
  const std::string id = MediationSettings::interOnModeSelection;
  engine_->setTimeScale(0.00001f);
  placement<InterstitailEnableAndDisableScript>("Inter", [](auto&) {});
  // The load itself counts real time and is done at 0.5 s; only the retry is held up by the time
  // scale.
  run(1.0);
  EXPECT_FALSE(house_->fullScreenShowing());  // loaded, but the retry waits in scaled time
  engine_->setTimeScale(1);
  run(0.2);
  ASSERT_TRUE(house_->fullScreenShowing());
  EXPECT_EQ(countRequests(AdFormat::Interstitial), 1);
  auto s = house_->surfaces(1280, 720);
  ASSERT_FALSE(s.empty());
  // The full-screen ad is the last surface in the list. Its close control is laid out for the
  // screen size passed in, so press() below gets the same 1280x720.
  const AdRect close = s.back().closeRect;
  EXPECT_FALSE(house_->press(640, 360, 1280, 720));  // the middle of the ad is not the close control
  EXPECT_TRUE(house_->press(close.x + close.w / 2, close.y + close.h / 2, 1280, 720));
  EXPECT_FALSE(house_->fullScreenShowing());
  // A plain interstitial asks for its successor on closing, whereas a preloaded id waits for an
  // explicit request.
  EXPECT_EQ(countRequests(AdFormat::Interstitial), 2);  // closed: loads again
}

TEST_F(Ads, RewardIsRaisedOnceAndOnlyWhenWatchedThrough) {
  // The switch is off on purpose, as rewarded videos must work without it.
  start(0, 0.25f, /*rewardedSeconds=*/2.0f);
  int rewards = 0;
  // The event is static and the handler refers to a local counter, so it is taken off again by its
  // token at the end of the test.
  int token = AdsPlugin::onCompleteRewardedVideo.add([&] { ++rewards; });

  // Nothing loaded yet: one press asks for a video and plays it once it has loaded.
  ads().showRewardedVideo();
  EXPECT_TRUE(logged("Reward based video ad is not ready yet"));
  EXPECT_FALSE(house_->fullScreenShowing());
  run(0.4);
  ASSERT_TRUE(house_->fullScreenShowing());
  run(1.0);
  house_->closeFullScreen();  // closed early
  // With the second watched above, this is more than the whole 2 s video, so a countdown that kept
  // going after the close would have paid out by now.
  run(2.0);
  EXPECT_EQ(rewards, 0);

  // Closed: the next one is already asked for, so the press plays it at once.
  run(0.3);
  ads().showRewardedVideo();
  ASSERT_TRUE(house_->fullScreenShowing());
  // 1.9 s and then 0.2 s bracket the 2 s length: no reward just before the end, one just after it,
  // and the ad closes by itself.
  run(1.9);
  EXPECT_EQ(rewards, 0);
  EXPECT_GT(house_->surfaces(1280, 720).back().secondsLeft, 0.0f);
  run(0.2);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(house_->fullScreenShowing());
  // Longer than a whole video, to catch a reward that is raised again.
  run(3.0);
  EXPECT_EQ(rewards, 1);
  AdsPlugin::onCompleteRewardedVideo.remove(token);
}

TEST_F(Ads, EveryRequestCarriesTheKeywordAndTheConsentExtra) {
  for (bool consent : {false, true}) {
    resetStatics();
    start(1);
    // Consent is given before the requests are made, because each request carries its value.
    ads().initiliazePlugin(consent);
    EXPECT_EQ(MediationSettings::userConsent, consent);
    EXPECT_TRUE(house_->initialized());
    EXPECT_EQ(house_->consent(), consent);
    EXPECT_EQ(house_->applicationId(), MediationSettings::applicationId);
    EXPECT_FALSE(logged("android.permission")) << "a desktop asks for no phone permissions";
    ads().requestBannerAd();
    ads().requestGameBanner("g");
    ads().requestInterstitialAd("i");
    ads().requestInterstitialPreLoadAd("p");
    ads().requestRewardedVideo("r");
    // Five calls and exactly five requests: neither loading the scene nor initialising the plugin
    // asks for an ad of its own.
    ASSERT_EQ(house_->requests().size(), 5u);
    for (auto& r : house_->requests()) {
      EXPECT_EQ(r.request.keywords, std::vector<std::string>{"game"}) << r.adUnitId;
      ASSERT_EQ(r.request.extras.count("npa"), 1u) << r.adUnitId;
      // The extra is the reverse of the consent flag: true sends "0" and false sends "1".
      EXPECT_EQ(r.request.extras.at("npa"), consent ? "0" : "1") << r.adUnitId;
    }
    engine_.reset();
  }
}

TEST_F(Ads, ShowAllReshowsTheRegisteredPlacementsThatAreEnabled) {
  start(1);
  auto* game = placement<BannerGamePlayEnable>("Game", [](auto& p) {
    p.ID = "g";
    p.EnableCheck = true;
  });
  auto* idl = placement<extraBigBannerWithIDLeftEnableDisable>("IdL", [](auto& p) {
    p.ID = "l";
    p.ShowExtraBigBanner = true;
  });
  auto* gone = placement<BannerGamePlayEnable>("Gone", [](auto& p) {
    p.ID = "x";
    p.EnableCheck = true;
  });
  auto* top = placement<BannerEnableAndDisableScript>("Top", [](auto& p) { p.ShowBanner = true; });
  auto* activator = placement<AdsActivatorDeActovatorScript>("Dialog", [](auto&) {});
  run(0.3);
  // Game, IdL and Gone are on the list; Top and the dialog's own script are not.
  EXPECT_EQ(ads().showAllCount(), 3u);
  gone->object().setActive(false);  // hides "x" and leaves the list
  EXPECT_EQ(ads().showAllCount(), 2u);
  game->HideAd();
  idl->HideAd();
  ads().hideBannerAd();
  ASSERT_FALSE(house_->bannerVisible("g"));
  ASSERT_FALSE(house_->bannerVisible("l"));
  // Switching the dialog's object off is what triggers the reshow, so the banners must be hidden
  // before this line for the checks to mean anything.
  activator->object().setActive(false);
  EXPECT_TRUE(house_->bannerVisible("g"));
  EXPECT_TRUE(house_->bannerVisible("l"));
  EXPECT_FALSE(house_->bannerVisible("x"));
  EXPECT_FALSE(house_->bannerVisible(MediationSettings::bannerAdUnitId));  // not on the list
  (void)top;
}

TEST_F(Ads, TheFirstServiceLivesAcrossLoadsAndCopiesRemoveThemselves) {
  start(1);
  AdsPlugin* first = AdsPlugin::get();
  for (int i = 0; i < 2; ++i) {
    // Each load of scene 0 brings another copy of the service, which has to give way to the one
    // kept across loads.
    engine_->loadScene(0);
    engine_->runFrames(2);
  }
  engine_->loadScene("Main_Menu");
  engine_->runFrames(2);
  EXPECT_EQ(AdsPlugin::get(), first);
  int plugins = 0;
  for (Object* o : engine_->roots()) plugins += o->getComponent<AdsPlugin>() != nullptr;
  EXPECT_EQ(plugins, 1);
  EXPECT_TRUE(first->object().keptAcrossLoads());
}

TEST(Analytics, FourEventsAsJsonLinesInTheDataFolder) {
  resetStatics();
  std::string dir = sl::test::tempDir("analytics");
  {
    // The engine lives only inside this block, so it has been destroyed before the file is read
    // back.
    auto e = makeGame(dir);
    e->system<ServicesHub>().config().dataDir = dir;
    Object* o = e->createObject("Analytics");
    auto* a = o->addComponent<FireBaseAnalyticsScript>();
    a->Event1();
    a->Event2();
    a->Event3();
    a->Event4();
  }
  std::ifstream in(dir + "/analytics.jsonl");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);
  const char* expected[] = {
      R"({"event":"login","params":{},"time":)",
      R"({"event":"progress","params":{"percent":0.4},"time":)",
      R"({"event":"post_score","params":{"score":42},"time":)",
      R"({"event":"join_group","params":{"group_id":"stuntline_riders"},"time":)",
  };
  // rfind with position 0 is a prefix test. The time comes last in the line and changes from run
  // to run, so it is left out of the comparison.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
  resetStatics();
}

}  // namespace
}  // namespace sl::game

namespace sl::game {
namespace {

TEST_F(Ads, TheViewPutsBannersAndTheInterstitialOnScreenAsWidgets) {
  start(1);
  ads().requestBannerAd();
  ads().requestInterstitialAd("inter");
  run(0.3);
  HouseAdView* view = engine_->system<ServicesHub>().houseAdView();
  ASSERT_NE(view, nullptr);
  Object* banner = view->panelFor(MediationSettings::bannerAdUnitId);
  ASSERT_NE(banner, nullptr);
  UiSystem& ui = engine_->system<UiSystem>();
  UiRect r = ui.rectOf(*banner, 1280, 720);
  EXPECT_NEAR(r.x, 980, 0.5);
  EXPECT_NEAR(r.y, 680, 0.5);
  EXPECT_NEAR(r.w, 300, 0.5);
  EXPECT_NEAR(r.h, 40, 0.5);

  ads().showInterstitialAd("inter");
  // The widgets follow the backend as frames run, so a few frames are needed before the close
  // button can be found.
  run(0.1);
  ASSERT_NE(view->closeButton(), nullptr);
  UiRect c = ui.rectOf(*view->closeButton(), 1280, 720);
  EXPECT_GT(c.x, 1100);
  EXPECT_GT(c.y, 560);
  UiRect f = ui.rectOf(*view->panelFor("inter"), 1280, 720);
  EXPECT_NEAR(f.w, 1280, 0.5);
  EXPECT_NEAR(f.h, 720, 0.5);
  // The press goes through the real hit test. The ad's panel covers the whole screen, so getting a
  // Button back shows that the close control lies on top of it.
  UiHit hit = ui.hitTest(c.centerX(), c.centerY());
  auto* button = dynamic_cast<Button*>(hit.widget);
  ASSERT_NE(button, nullptr);
  button->click();
  run(0.1);
  EXPECT_FALSE(house_->fullScreenShowing());
  EXPECT_EQ(view->closeButton(), nullptr);
  EXPECT_NE(view->panelFor(MediationSettings::bannerAdUnitId), nullptr);  // the banner stays
}

}  // namespace
}  // namespace sl::game
