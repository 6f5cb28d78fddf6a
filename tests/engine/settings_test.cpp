// The settings store, in-process and through the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/settings/settings.h"
#include "support/process.h"

namespace fs = std::filesystem;
using sl::Settings;
using sl::test::game;
using sl::test::run;

TEST(Settings, ReadsNameAFallbackAndWritesAreVisibleAtOnce) {
  auto s = Settings::inMemory();
  EXPECT_EQ(s->getInt("XP", 0), 0);
  EXPECT_EQ(s->getInt("Levels Unlocked", 1), 1);
  EXPECT_FLOAT_EQ(s->getFloat("savedVolume", 1.0f), 1.0f);
  s->setInt("XP", -250);
  s->setFloat("savedVolume", 0.25f);
  s->setString("name", "rider");
  EXPECT_EQ(s->getInt("XP", 0), -250);
  EXPECT_FLOAT_EQ(s->getFloat("savedVolume", 1.0f), 0.25f);
  EXPECT_EQ(s->getString("name"), "rider");
  EXPECT_EQ(s->getInt("savedVolume", 9), 9) << "a key of another type reads as the fallback";
}

TEST(Settings, ValuesSurviveReopeningTheStore) {
  std::string dir = sl::test::tempDir("settings");
  {
    auto s = Settings::open(dir);
    EXPECT_TRUE(s->persistent());
    s->setInt("XP", INT32_MIN);
    s->setInt("Levels Unlocked", INT32_MAX);
    s->setFloat("savedMusicVolume", 0.125f);
    s->setString("key with spaces'; DROP TABLE settings;--", "value \"quoted\"");
  }
  auto s = Settings::open(dir);
  EXPECT_EQ(s->getInt("XP"), INT32_MIN);
  EXPECT_EQ(s->getInt("Levels Unlocked"), INT32_MAX);
  EXPECT_FLOAT_EQ(s->getFloat("savedMusicVolume"), 0.125f);
  EXPECT_EQ(s->getString("key with spaces'; DROP TABLE settings;--"), "value \"quoted\"");
  fs::remove_all(dir);
}

TEST(SettingsProcess, SetThenListThroughTheBinaryAcrossRestarts) {
  std::string dir = sl::test::tempDir("settings-bin");
  auto r = run(game({"--data-dir", dir, "--set", "XP=2000", "--set", "savedVolume=0.5", "--set", "who=rider one",
                     "--set", "neg=-3", "--settings"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = run(game({"--data-dir", dir, "--settings"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("XP\tint\t2000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("savedVolume\tfloat\t0.5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("who\tstring\trider one\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("neg\tint\t-3\n"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

TEST(SettingsProcess, AWriteSurvivesSigkillRightAfterIt) {
  std::string dir = sl::test::tempDir("settings-kill");
  {
    // The lifecycle scene's two demo components each count a start in "demoStarts" at their first
    // frame and say so after the write returns; then the game runs on until killed.
    sl::test::Child child(game({"--headless", "--scene", "Lifecycle", "--data-dir", dir}));
    ASSERT_TRUE(child.waitForErr("start number 2", 20)) << child.errSoFar();
    child.kill(SIGKILL);
    auto r = child.wait();
    EXPECT_EQ(r.signal, SIGKILL);
  }
  auto r = run(game({"--data-dir", dir, "--settings"}));
  EXPECT_NE(r.out.find("demoStarts\tint\t2\n"), std::string::npos) << r.out;
  fs::remove_all(dir);
}

TEST(SettingsProcess, ACorruptStoreIsKeptAsideAndTheGameStartsWithDefaults) {
  std::string dir = sl::test::tempDir("settings-corrupt");
  {
    std::ofstream f(dir + "/settings.db", std::ios::binary);
    f << "this is not a database, just forty-odd bytes of junk........\n";
    for (int i = 0; i < 200; ++i) f << "garbage garbage garbage garbage\n";
  }
  auto r = run(game({"--headless", "--frames", "3", "--scene", "Lifecycle", "--data-dir", dir}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("kept aside"), std::string::npos) << r.err;
  int aside = 0;
  for (auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("settings.db.corrupt-", 0) == 0) ++aside;
  EXPECT_EQ(aside, 1);
  r = run(game({"--data-dir", dir, "--settings"}));
  // Both demo components of the scene count their start into the fresh store.
  EXPECT_NE(r.out.find("demoStarts\tint\t2\n"), std::string::npos) << "a fresh store took the writes: " << r.out;
  fs::remove_all(dir);
}

TEST(SettingsProcess, AnUnwritableDataFolderRunsInMemory) {
  // A regular file where the folder should be: no user, root included, can create it.
  std::string base = sl::test::tempDir("settings-ro");
  std::string blocker = base + "/blocker";
  std::ofstream(blocker) << "x";
  auto r = run(game({"--headless", "--frames", "30", "--scene", "Lifecycle", "--data-dir", blocker + "/data"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("not writable"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("start number 1"), std::string::npos) << "play goes on: " << r.err;
  fs::remove_all(base);
}
