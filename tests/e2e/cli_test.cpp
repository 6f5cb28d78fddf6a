// The binary's command line: options, exit codes, content errors and the scene dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/process.h"

using sl::test::game;
using sl::test::run;

namespace {
const std::string kFixtures = std::string(STUNTLINE_TEST_DIR) + "/fixtures/assets";
}

TEST(Cli, OptionsAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string mention;  // in stdout or stderr
  };
  std::string dir = sl::test::tempDir("cli");
  std::string badInput = dir + "/bad.txt";
  std::ofstream(badInput) << "5 keydown Banana\n";
  const Case cases[] = {
      {{"--help"}, 0, "--headless"},
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--frames"}, 2, "--frames needs a value"},
      {{"--frames", "ten"}, 2, "expects a number"},
      {{"--set", "novalue"}, 2, "KEY=VALUE"},
      {{"--headless", "--data-dir", dir, "--input", badInput, "--frames", "1"}, 2, "bad.txt:1: unknown key"},
      {{"--headless", "--data-dir", dir, "--scene", "Nowhere", "--frames", "1"}, 3, "no scene named \"Nowhere\""},
      {{"--headless", "--data-dir", dir, "--assets", kFixtures, "--scene", "Broken", "--frames", "1"},
       3,
       "scenes/Broken.json: object \"Stage/Prop\", field \"LifecycleDemo.tickSeconds\": expected a number, found a "
       "string \"soon\""},
      {{"--headless", "--data-dir", dir, "--scene", "Lifecycle", "--frames", "5"}, 0, "root: first frame"},
  };
  for (const Case& c : cases) {
    auto r = run(game(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.front() << "\n" << r.err;
    EXPECT_NE((r.out + r.err).find(c.mention), std::string::npos) << c.args.front() << ": " << r.out << r.err;
  }
  std::filesystem::remove_all(dir);
}

TEST(Cli, DumpWritesTheTreeWithWorldPosesAndRegisteredFields) {
  std::string dir = sl::test::tempDir("dump");
  std::string script = dir + "/quit.txt";
  std::ofstream(script) << "# end early\n20 quit\n";
  auto r = run(game({"--headless", "--data-dir", dir, "--assets", kFixtures, "--scene", "Demo", "--frames", "100",
                     "--input", script, "--dump", dir + "/tree.json"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(dir + "/tree.json");
  auto doc = nlohmann::json::parse(in);
  const auto& prop = doc["objects"][1];
  EXPECT_EQ(prop["path"], "Stage/Prop");
  EXPECT_EQ(prop["tag"], "hurdle");
  EXPECT_EQ(prop["layer"], 8);
  EXPECT_NEAR(prop["position"][0].get<double>(), 1.0, 1e-5);
  EXPECT_NEAR(prop["position"][1].get<double>(), 2.0, 1e-5);
  EXPECT_NEAR(prop["euler"][2].get<double>(), 90.0, 1e-3);
  EXPECT_EQ(prop["components"][0]["type"], "LifecycleDemo");
  EXPECT_EQ(prop["components"][0]["fields"]["label"], "prop");
  EXPECT_EQ(prop["components"][0]["fields"]["tickSeconds"], 0.25);
  // The quit on frame 20 ends the run before 100 frames: 21 frames at 1/60 s tick once.
  EXPECT_NE(r.err.find("prop: tick 1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("prop: tick 2"), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}
