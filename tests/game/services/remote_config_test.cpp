// The remote switch for ads against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "engine/net/loopback_http_server.h"
#include "game/services/remote_config_fb_script.h"
#include "services_fixture.h"

namespace sl::game {
namespace {

using sl::testing::LoopbackHttpServer;
using sl::testing::ScriptedAnswer;
using namespace sl::game::testing;

// Takes the remote ad switch from an HTTP answer to the stored RemoteConfigCheck value, with the
// engine's own client talking to a scripted loopback server. startGame() sets the address, loads
// the consent scene, whose first frame starts the fetch, and then runs frames until the log names
// an outcome. The tests compare the stored value and the log lines. Only a good answer may write
// the setting; a failed one leaves it as it was. Settings live in dir_ and outlast an engine, so a
// case that needs a clean start takes a new folder.
class RemoteSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStatics();
    dir_ = sl::test::tempDir("remote-switch");
  }
  // The engines are locals of the test bodies, so they are already gone when the statics are
  // reset.
  void TearDown() override { resetStatics(); }

  // Starts the consent scene (the build's first) against url and waits for the fetch outcome.
  std::unique_ptr<Engine> startGame(const std::string& url, std::optional<int> storedBefore) {
    auto e = makeGame(dir_);
    if (storedBefore) e->settings().setInt("RemoteConfigCheck", *storedBefore);
    // Set before the scene loads, because the fetch goes out in the scene's first frame.
    e->system<ServicesHub>().config().remoteConfigUrl = url;
    loadConsentScene(*e);
    auto* client = dynamic_cast<HttpRemoteConfig*>(&e->system<ServicesHub>().remoteConfig());
    // Makes sure that the HTTP client is in use. This is an EXPECT because the ASSERT macros
    // return without a value and cannot be used in a function that returns one.
    EXPECT_NE(client, nullptr);
    e->runFrame(0.02);  // first frame: the fetch starts
    // Failure and cancelling end the wait too, so a test about errors does not have to run into
    // the time limit.
    bool finished = runFramesUntil(*e, [&] {
      return logged("Fetch completed successfully!") || logged("Fetch encountered an error.") ||
             logged("Fetch canceled.");
    });
    EXPECT_TRUE(finished) << "no fetch outcome for " << url;
    return e;
  }

  std::string dir_;
};

TEST_F(RemoteSwitch, SuccessfulFetchWritesTheSwitch) {
  struct Case {
    const char* body;
    std::optional<int> before;
    int after;
  };
  // The value stored before is absent or the opposite of the one expected, so a fetch that wrote
  // nothing would fail in every row.
  const Case cases[] = {
      {R"({"ShowAdsAndroid": true})", std::nullopt, 1},
      {R"({"ShowAdsAndroid": false})", 1, 0},
      {R"({"ShowAdsAndroid": true, "other": "ignored"})", 0, 1},
      {R"({"unrelated": 3})", 0, 1},  // the key's local default is true
  };
  for (const Case& c : cases) {
    resetStatics();
    dir_ = sl::test::tempDir("remote-switch");
    LoopbackHttpServer server({{200, c.body}});
    auto e = startGame(server.url(), c.before);
    // The fallback of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(e->settings().getInt("RemoteConfigCheck", -1), c.after) << c.body;
    EXPECT_EQ(server.requestCount(), 1) << c.body;
    EXPECT_TRUE(logged("RemoteConfig configured and ready!"));
    EXPECT_TRUE(logged("Fetching data..."));
    EXPECT_TRUE(logged("Remote data loaded and ready (last fetch time ")) << c.body;
    EXPECT_TRUE(logged("Current Data:"));
  }
}

TEST_F(RemoteSwitch, FailedFetchChangesNothing) {
  const std::string pad(40000, 'x');  // over the 16 KiB cap of the build settings
  struct Case {
    const char* what;
    ScriptedAnswer answer;
    const char* line;  // the outcome line expected
  };
  // Where a body names the switch it says off, while the stored value is 1, so acting on a bad
  // answer would show up as 0. The two NUL cases give their length, because a string built from a
  // plain literal stops at the first NUL: the object takes 25 characters, the NUL is the 26th, and
  // 17 more of junk make 43.
  const Case cases[] = {
      {"server error", {500, R"({"ShowAdsAndroid": false})"}, "Fetch failed for unknown reason"},
      {"not found", {404, R"({"ShowAdsAndroid": false})"}, "Fetch failed for unknown reason"},
      {"malformed", {200, R"({"ShowAdsAndroid": false,)"}, "Fetch failed for unknown reason"},
      {"not an object", {200, R"([false])"}, "Fetch failed for unknown reason"},
      {"wrong type", {200, R"({"ShowAdsAndroid": 0})"}, "Fetch failed for unknown reason"},
      {"wrong type string", {200, R"({"ShowAdsAndroid": "false"})"}, "Fetch failed for unknown reason"},
      {"huge", {200, R"({"ShowAdsAndroid": false, "pad": ")" + pad + "\"}"}, "Fetch failed for unknown reason"},
      {"number overflow", {200, R"({"ShowAdsAndroid": false, "n": 1e99999})"}, "Fetch failed for unknown reason"},
      {"negative overflow", {200, R"({"n": -1e99999, "ShowAdsAndroid": false})"}, "Fetch failed for unknown reason"},
      {"deeply nested",
       {200, R"({"ShowAdsAndroid": false, "n": )" + std::string(5000, '[') + std::string(5000, ']') + "}"},
       "Fetch failed for unknown reason"},
      {"NUL and junk after the object",
       {200, std::string("{\"ShowAdsAndroid\": false}\0{\"junk\": [1,2,3]}", 43)},
       "Fetch failed for unknown reason"},
      {"NUL at the end", {200, std::string("{\"ShowAdsAndroid\": false}\0", 26)}, "Fetch failed for unknown reason"},
      {"throttled", {429, R"({"ShowAdsAndroid": false})", {{"Retry-After", "60"}}}, "Fetch throttled until "},
  };
  for (const Case& c : cases) {
    resetStatics();
    dir_ = sl::test::tempDir("remote-switch");
    LoopbackHttpServer server({c.answer});
    auto e = startGame(server.url(), 1);
    EXPECT_EQ(e->settings().getInt("RemoteConfigCheck", -1), 1) << c.what;
    EXPECT_TRUE(logged("Fetch encountered an error.")) << c.what;
    EXPECT_TRUE(logged(c.line)) << c.what;
    EXPECT_FALSE(logged("Remote data loaded and ready")) << c.what;
  }
}

TEST_F(RemoteSwitch, ThrottleLogsItsEndTime) {
  LoopbackHttpServer server({{429, "{}", {{"Retry-After", "120"}}}});
  double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  auto e = startGame(server.url(), std::nullopt);
  double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_FALSE(e->settings().hasKey("RemoteConfigCheck"));
  bool found = false;
  // The client works out the end time somewhere between the two clock readings, so the exact
  // second is unknown. The loop tries one time per second from 119 s after the first reading to
  // 121 s after the second.
  for (double t = before + 120 - 1; t <= after + 120 + 1; t += 1)
    found = found || countLogged("Fetch throttled until " + formatUtc(t)) == 1;
  EXPECT_TRUE(found);
}

TEST_F(RemoteSwitch, NoServerChangesNothing) {
  auto e = startGame("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusedPort()) + "/config.json", 0);
  // 0 is the telling value here: falling back to the key's local default, true, would have written
  // 1.
  EXPECT_EQ(e->settings().getInt("RemoteConfigCheck", -1), 0);
  EXPECT_TRUE(logged("Fetch failed for unknown reason"));
}

TEST_F(RemoteSwitch, NoAddressTurnsTheSwitchOffWithOneInfoLine) {
  for (int stored : {0, 1}) {
    resetStatics();
    log::clear();
    // startGame() is no use here, as it waits for a fetch outcome and without an address no fetch
    // begins.
    auto e = makeGame(dir_);
    e->settings().setInt("RemoteConfigCheck", stored);
    e->system<ServicesHub>().config().remoteConfigUrl.clear();
    loadConsentScene(*e);
    e->runFrames(10);
    EXPECT_EQ(
        countLogged("remote config: no address given; the remote switch is off (RemoteConfigCheck keeps its value)"),
        1);
    for (const LogLine& l : log::recent(1000)) EXPECT_NE(l.level, LogLevel::Error) << l.text;
    EXPECT_FALSE(logged("Fetching data..."));
    EXPECT_EQ(e->settings().getInt("RemoteConfigCheck", -1), stored);
  }
}

TEST_F(RemoteSwitch, AFetchAskedWhileOneIsOutIsPending) {
  LoopbackHttpServer server({{200, R"({"ShowAdsAndroid": true})", {}, 300}});
  auto e = makeGame(dir_);
  e->system<ServicesHub>().config().remoteConfigUrl = server.url();
  loadConsentScene(*e);
  e->runFrame(0.02);  // the first start asks
  // The second start asks again, but the first request is still open, so no new one goes to the
  // server.
  e->loadScene(0);    // the scene starts again while the answer is out
  e->runFrames(3);
  EXPECT_TRUE(runFramesUntil(*e, [] { return logged("Latest Fetch call still pending."); }));
  // The pending call writes nothing; the key appears only when the first answer arrives.
  EXPECT_FALSE(e->settings().hasKey("RemoteConfigCheck"));
  EXPECT_TRUE(runFramesUntil(*e, [] { return logged("Remote data loaded and ready"); }));
  EXPECT_EQ(e->settings().getInt("RemoteConfigCheck", -1), 1);
  EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(RemoteSwitch, TheStoredValueGovernsTheNextRun) {
  {
    // The server and the first engine end with this block, so the second run can get the value
    // only from the settings kept in dir_.
    LoopbackHttpServer server({{200, R"({"ShowAdsAndroid": false})"}});
    auto first = startGame(server.url(), 1);
    ASSERT_EQ(first->settings().getInt("RemoteConfigCheck", -1), 0);
  }
  resetStatics();
  // Second run offline: the stored 0 holds, and banners and interstitials stay away.
  auto second = startGame("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusedPort()) + "/", std::nullopt);
  EXPECT_EQ(second->settings().getInt("RemoteConfigCheck", -1), 0);
  AdsPlugin* ads = AdsPlugin::get();
  ASSERT_NE(ads, nullptr);
  ads->initiliazePlugin(true);
  ads->requestBannerAd();
  ads->showBannerAd();
  ads->requestInterstitialAd("inter");
  ads->requestRewardedVideo("rewarded");
  const auto& requests = second->system<ServicesHub>().ads().requests();
  // The banner and interstitial calls left no request at all, even though the plugin was
  // initialised with consent.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].format, AdFormat::RewardedVideo);  // not behind the switch
}

}  // namespace
}  // namespace sl::game
