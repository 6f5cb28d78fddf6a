// The services' build settings and the command line's part in them.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/app.h"
#include "engine/net/loopback_http_server.h"
#include "game/services/game_options.h"
#include "game/services/services_config.h"
#include "services_fixture.h"

namespace sl::game {
namespace {

using namespace sl::game::testing;

// Loads the settings file from the source tree itself, so an identifier left blank there fails
// here. A failed load ends the test at once and prints the loader's message.
TEST(ServicesSettings, TheBuildsFileGivesEveryIdentifier) {
  ServicesConfig c;
  std::string error;
  ASSERT_TRUE(c.loadFile(std::string(STUNTLINE_SOURCE_DIR) + "/assets/config/services.json", &error)) << error;
  for (const std::string* id :
       {&c.applicationId, &c.bannerAdUnitId, &c.interOnModeSelection, &c.interOnSelectionAdUnitId, &c.rewardedAdUnitId,
        &c.ExtraBigbannerLeftAdUnitId, &c.ExtraBigbannerRightAdUnitId})
    EXPECT_FALSE(id->empty());
  EXPECT_GT(c.remoteConfigTimeoutMs, 0);
  EXPECT_GT(c.remoteConfigMaxBytes, 0u);
}

// Every text goes through the same services.json path with a fresh ServicesConfig, so a value left
// over from an earlier case cannot hide a partial load. The last check uses a file that does not
// exist, which must also fail with a message.
TEST(ServicesSettings, BadFilesAreReportedAndKeepTheDefaults) {
  std::string dir = sl::test::tempDir("services-config");
  struct Case {
    const char* text;
    const char* mentions;
  };
  // Several entries put a good bannerAdUnitId ahead of the fault: the load must report what comes
  // later and still leave the banner id empty, not keep what it had read by then.
  const Case cases[] = {
      {R"({"remoteConfigUrl": 5})", "remoteConfigUrl"},
      {R"({"remoteConfigTimeoutMs": -1})", "remoteConfigTimeoutMs"},
      {R"({"houseRewardedSeconds": "long"})", "houseRewardedSeconds"},
      {R"({"bannerAdUnitId": "x",)", "services.json"},
      {R"({"bannerAdUnitId": "x", "remoteConfigTimeoutMs": "soon"})", "remoteConfigTimeoutMs"},
      {R"({"bannerAdUnitId": "x", "remoteConfigTimeoutMs": 1e99999})", "number overflow"},
  };
  // Named rather than built in place, because the Case added below holds only its c_str() pointer,
  // which must stay valid through the loop.
  const std::string deep = R"({"bannerAdUnitId": "x", "n": )" + std::string(30000, '[') + std::string(30000, ']') + "}";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({deep.c_str(), "nested deeper than"});
  for (const Case& c : all) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before loadFile opens it.
    std::ofstream(dir + "/services.json", std::ios::trunc) << c.text;
    ServicesConfig cfg;
    std::string error;
    EXPECT_FALSE(cfg.loadFile(dir + "/services.json", &error)) << c.text;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(cfg.remoteConfigTimeoutMs, 5000) << c.text;
    EXPECT_TRUE(cfg.bannerAdUnitId.empty()) << c.text;  // nothing of a bad file is taken
  }
  ServicesConfig missing;
  std::string error;
  EXPECT_FALSE(missing.loadFile(dir + "/none.json", &error));
  EXPECT_FALSE(error.empty());
}

TEST(ServicesSettings, TheCommandLineOverridesTheAddressAndNamesTheDataFolder) {
  resetStatics();
  std::string dir = sl::test::tempDir("services-cli");
  auto e = makeGame(dir);
  char prog[] = "stuntline", a1[] = "--remote-config", a2[] = "http://127.0.0.1:9/x.json", a3[] = "--data-dir";
  // argv needs writable char pointers, hence the arrays above and this copy of the folder name.
  std::string d = dir;
  char* argv[] = {prog, a1, a2, a3, d.data()};
  GameOptions game;
  AppOptions app = parseArgs(5, argv, gameCommandLine(game));
  EXPECT_EQ(game.remoteConfigUrl, "http://127.0.0.1:9/x.json");
  applyServicesOptions(*e, app);
  applyGameOptions(*e, game);
  EXPECT_EQ(e->system<ServicesHub>().config().remoteConfigUrl, "http://127.0.0.1:9/x.json");
  EXPECT_EQ(e->system<ServicesHub>().config().dataDir, dir);
  char* none[] = {prog};
  GameOptions noGame;
  applyServicesOptions(*e, parseArgs(1, none, gameCommandLine(noGame)));
  applyGameOptions(*e, noGame);  // no override: the address stays
  EXPECT_EQ(e->system<ServicesHub>().config().remoteConfigUrl, "http://127.0.0.1:9/x.json");
  // Without the game's table the engine does not know the option at all.
  EXPECT_THROW(parseArgs(5, argv), std::invalid_argument);
}

// Runs the binary twice on one data folder: the first run starts with RemoteConfigCheck set to 1
// and fetches, the second prints the stored settings, where the value must have become 0.
TEST(ServicesSettings, TheBinaryFetchesFromTheAddressGivenOnItsCommandLine) {
  sl::testing::LoopbackHttpServer server({{200, R"({"ShowAdsAndroid": false})"}});
  std::string dir = sl::test::tempDir("services-binary");
  // Headless frames take microseconds: enough of them to outlast a loopback answer many times.
  auto run = sl::test::run(sl::test::game({"--headless", "--frames", "1000000", "--data-dir", dir, "--set",
                                           "RemoteConfigCheck=1", "--remote-config", server.url()}),
                           60);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Fetching data..."), std::string::npos) << run.err;
  // Exactly one: the answer must not lead to a second fetch within the million frames.
  EXPECT_EQ(server.requestCount(), 1);
  auto settings = sl::test::run(sl::test::game({"--settings", "--data-dir", dir}), 30);
  EXPECT_NE(settings.out.find("RemoteConfigCheck\tint\t0"), std::string::npos) << settings.out;
}

}  // namespace
}  // namespace sl::game
