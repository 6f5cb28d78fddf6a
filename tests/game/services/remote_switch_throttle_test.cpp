// The remote switch against a server that throttles: every start of the first scene asks, but
// never before the server's throttle has run out, and asks again once it has.
#include <gtest/gtest.h>

#include "engine/net/loopback_http_server.h"
#include "game/services/remote_config_fb_script.h"
#include "game/services/remote_config_service.h"
#include "services_fixture.h"

namespace sl::game {
namespace {

using sl::testing::LoopbackHttpServer;
using namespace sl::game::testing;

TEST(RemoteSwitchThrottle, AsksNoSoonerThanTheServerAllowsAndAgainAfter) {
  resetStatics();
  const std::string dir = sl::test::tempDir("remote-throttle");
  LoopbackHttpServer server({{429, "{}", {{"Retry-After", "60"}}}, {200, R"({"ShowAdsAndroid": false})"}});
  auto e = makeGame(dir);
  e->settings().setInt("RemoteConfigCheck", 1);
  e->system<ServicesHub>().config().remoteConfigUrl = server.url();
  auto* client = dynamic_cast<HttpRemoteConfig*>(&e->system<ServicesHub>().remoteConfig());
  ASSERT_NE(client, nullptr);
  double clock = 1'700'000'000;
  client->now = [&] { return clock; };

  // Each start of the first scene asks once; the outcome is logged when it is in.
  auto start = [&](double at) {
    clock = at;
    log::clear();
    loadConsentScene(*e);
    e->runFrame(0.02);
    return runFramesUntil(
        *e, [] { return logged("Fetch completed successfully!") || logged("Fetch encountered an error."); });
  };
  struct Case {
    double at;  // seconds after the first start
    int requests;
    bool throttled;
    int stored;
  };
  const Case cases[] = {
      {0, 1, true, 1},    // the server throttles for 60 s; the stored switch stays
      {1, 1, true, 1},    // a restart at once does not ask the server
      {59, 1, true, 1},   // nor just before the end
      {61, 2, false, 0},  // after it, it asks and the answer is stored
  };
  const double t0 = clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    ASSERT_TRUE(start(t0 + c.at));
    EXPECT_EQ(server.requestCount(), c.requests);
    EXPECT_EQ(logged("Fetch throttled until " + formatUtc(t0 + 60)), c.throttled);
    EXPECT_EQ(e->settings().getInt("RemoteConfigCheck", -1), c.stored);
  }
  e.reset();
  resetStatics();
}

}  // namespace
}  // namespace sl::game
