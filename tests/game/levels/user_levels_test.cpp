// The player's own levels on the real game: a level made in code is proven by an input script
// ridden headless with real physics, saved, listed, exported and imported again; proofs that
// do not finish and shared files that are damaged, hostile or foreign are refused by name.
#include "game/levels/user_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "engine/settings/settings.h"
#include "game/editor/editor_model.h"
#include "game/levels/level_profile.h"
#include "game/levels/user_level_fixture.h"
#include "game/trials/trial_records.h"
#include "support/process.h"

namespace sl::game::levels {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Folder {
  std::string data = sl::test::tempDir("user-levels");
  UserLevels levels{data, "", test::shippedRules()};
};

TEST(UserLevels, AProofThatFinishesSavesTheLevelWithItsMedalsAndItIsListed) {
  Folder f;
  const LevelData made = test::twoObstacleLevel();
  const UserLevels::Saved s = f.levels.saveProven("hill-run", made, test::kHoldGasProof);
  ASSERT_TRUE(s.ok) << s.message;
  ASSERT_TRUE(s.level.medals);
  const LevelMedals m = *s.level.medals;
  // The medal rule on the proof's own time: gold is the proof, the others around it.
  EXPECT_GT(m.gold, 300) << "more than 3 s of riding";
  EXPECT_EQ(m.platinum, m.gold * 97 / 100);
  EXPECT_EQ(m.silver, (m.gold * 110 + 99) / 100);
  EXPECT_EQ(m.bronze, (m.gold * 130 + 99) / 100);
  // What is on disk reads back as what was saved, with the proof beside it.
  EXPECT_EQ(readLevelFile(f.levels.levelFile("hill-run"), f.levels.rules()), s.level);
  EXPECT_EQ(slurp(f.levels.proofFile("hill-run")), test::kHoldGasProof);
  LevelData withoutMedals = s.level;
  withoutMedals.medals.reset();
  EXPECT_EQ(withoutMedals, made);

  // Listed with its world and the records kept under its own key.
  auto store = Settings::inMemory();
  trials::RunRecord run;
  run.centis = m.gold - 10;
  trials::recordFinish(*store, trials::userLevelKey("hill-run"), run, nullptr);
  trials::recordFinish(*store, trials::stuntLevelKey(1), trials::RunRecord{99999, 0, 0, 0}, nullptr);
  std::vector<std::string> problems;
  const auto listed = f.levels.list(store.get(), &problems);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "hill-run");
  EXPECT_EQ(listed[0].world, made.world);
  EXPECT_TRUE(listed[0].proven);
  EXPECT_EQ(listed[0].medals, s.level.medals);
  EXPECT_EQ(listed[0].bestCentis, m.gold - 10) << "its own record, not level 1's";
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(f.levels.drafts().empty()) << "a proven level is no draft";
}

// A shipped level saved as a player's level with its own proof script plays in the level slot
// as it does shipped: the same ride, so the same medal times as the shipped file carries.
TEST(UserLevels, AShippedLevelProvenByItsProofGetsTheShippedMedalTimes) {
  Folder f;
  const std::string assets = std::string(STUNTLINE_SOURCE_DIR) + "/assets/levels/";
  for (const char* n : {"01", "05", "09"}) {
    const LevelData shipped = readLevelFile(assets + "level_" + n + ".json", f.levels.rules());
    const std::string name = std::string("shipped-") + n;
    const UserLevels::Saved s = f.levels.saveProven(name, shipped, slurp(assets + "proofs/level_" + n + ".txt"));
    ASSERT_TRUE(s.ok) << n << ": " << s.message;
    EXPECT_EQ(s.level.medals, shipped.medals) << n;
  }
}

TEST(UserLevels, AProofThatDoesNotFinishIsRefusedAndNothingIsSaved) {
  Folder f;
  const LevelData made = test::twoObstacleLevel();
  struct Case {
    const char* what;
    std::string proof;
    const char* says;
  };
  const Case cases[] = {
      {"no gas", "0 keydown Down\n", "does not finish"},
      {"gas for 2 s only", "0 keydown Up\n360 keyup Up\n", "does not finish"},
      {"not a script", "0 explode now\n", "does not read"},
      // A replay is a proof too (the editor's test ride), but a cut-off one reads as nothing.
      {"a damaged replay", std::string("SLRP\x02\x00", 6) + "rest",
       "the proof does not read: the proof: the file ends"},
      {"longer than the limit", "0 keydown Up\n99999999 keyup Up\n", "longer than"},
  };
  for (const Case& c : cases) {
    const UserLevels::Saved s = f.levels.saveProven("short", made, c.proof);
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_NE(s.message.find(c.says), std::string::npos) << c.what << ": " << s.message;
  }
  // The proof that finishes the level, on a level with a wall no bike climbs before the finish:
  // the ride is on the level itself (holding the gas finishes every shipped level).
  LevelData walled = made;
  const double wallX = walled.finish.x - 5;
  auto it = std::find_if(walled.ground.begin(), walled.ground.end(), [&](const Point2& p) { return p.x > wallX; });
  it = walled.ground.insert(
      it, {{wallX, walled.finish.y}, {wallX + 0.2, walled.finish.y + 12}, {wallX + 2, walled.finish.y + 12}});
  walled.ground.insert(it + 3, {wallX + 2.2, walled.finish.y});
  const UserLevels::Saved w = f.levels.saveProven("short", walled, test::kHoldGasProof);
  EXPECT_FALSE(w.ok);
  EXPECT_NE(w.message.find("does not finish"), std::string::npos) << w.message;
  EXPECT_FALSE(fs::exists(f.levels.levelFile("short")));
  EXPECT_FALSE(fs::exists(f.levels.proofFile("short")));
  EXPECT_TRUE(f.levels.list().empty());
}

TEST(UserLevels, NamesThatCouldLeaveTheFolderAreRefused) {
  Folder f;
  for (const std::string& bad :
       std::vector<std::string>{"", "../up", "a/b", "..", ".hidden", "-x", "name with space", std::string(41, 'a'),
                                std::string("nul\0byte", 8), "caf\xc3\xa9"}) {
    EXPECT_FALSE(validUserLevelName(bad)) << bad;
    EXPECT_FALSE(f.levels.saveProven(bad, test::twoObstacleLevel(), test::kHoldGasProof).ok) << bad;
    EXPECT_FALSE(f.levels.exportLevel(bad).ok) << bad;
  }
  for (const std::string& good : std::vector<std::string>{"a", "My_Level-2", std::string(40, 'z')})
    EXPECT_TRUE(validUserLevelName(good));
  EXPECT_TRUE(fs::is_empty(f.data) || !fs::exists(f.levels.folder()) || fs::is_empty(f.levels.folder()));
}

TEST(UserLevels, ExportThenImportElsewhereIsExactAndProvesItAgain) {
  Folder a, b;
  ASSERT_TRUE(a.levels.saveProven("share-me", test::twoObstacleLevel(), test::kHoldGasProof).ok);
  std::string file;
  const UserLevels::Saved out = a.levels.exportLevel("share-me", &file);
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(file, a.levels.exportFolder() + "/share-me.stuntlevel");
  const json doc = json::parse(slurp(file));
  EXPECT_EQ(doc["version"], kSharedFormatVersion);

  const UserLevels::Saved in = b.levels.importFile(file);
  ASSERT_TRUE(in.ok) << in.message;
  EXPECT_EQ(in.name, "share-me");
  EXPECT_EQ(slurp(b.levels.levelFile("share-me")), slurp(a.levels.levelFile("share-me")));
  EXPECT_EQ(slurp(b.levels.proofFile("share-me")), slurp(a.levels.proofFile("share-me")));
  std::string again;
  ASSERT_TRUE(b.levels.exportLevel("share-me", &again).ok);
  EXPECT_EQ(slurp(again), slurp(file)) << "round trip exact";

  // The same file again is already there; another level of that name takes the next name.
  EXPECT_EQ(b.levels.importFile(file).name, "share-me");
  SharedLevel other = parseShared(slurp(file), "x", b.levels.rules(), "");
  other.level.ground.back().x += 5;
  std::ofstream(b.data + "/other.stuntlevel") << writeShared(other, b.levels.rules());
  const UserLevels::Saved second = b.levels.importFile(b.data + "/other.stuntlevel");
  ASSERT_TRUE(second.ok) << second.message;
  EXPECT_EQ(second.name, "share-me-2");
  EXPECT_EQ(b.levels.list().size(), 2u);

  // Sharer's medal times are not taken: the proof's ride sets them again.
  json cheat = doc;
  for (auto& c : cheat["level"]["objects"][0]["components"])
    if (c["type"] == "LevelMedals") c["gold"] = 1, c["platinum"] = 1;
  fs::create_directories(b.levels.importFolder());
  std::ofstream(b.levels.importFolder() + "/cheat.stuntlevel") << cheat.dump();
  std::ofstream(b.levels.importFolder() + "/broken.stuntlevel") << "{";
  const auto all = b.levels.importAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(all[0].ok) << "broken first by name";
  EXPECT_NE(all[0].message.find("broken.stuntlevel"), std::string::npos) << all[0].message;
  EXPECT_TRUE(all[1].ok) << all[1].message;
  EXPECT_EQ(all[1].name, "share-me") << "the same level and proof: already there";
  EXPECT_EQ(readLevelFile(b.levels.levelFile("share-me"), b.levels.rules()).medals, out.level.medals);
  EXPECT_FALSE(fs::exists(b.levels.importFolder() + "/cheat.stuntlevel")) << "imported, so taken away";
  EXPECT_TRUE(fs::exists(b.levels.importFolder() + "/broken.stuntlevel")) << "refused, so left";
}

TEST(UserLevels, HostileSharedFilesAreRefusedNamingTheFileAndTheFault) {
  Folder f;
  ASSERT_TRUE(f.levels.saveProven("base", test::twoObstacleLevel(), test::kHoldGasProof).ok);
  ASSERT_TRUE(f.levels.exportLevel("base").ok);
  const json good = json::parse(slurp(f.levels.exportFolder() + "/base.stuntlevel"));
  auto with = [&](const std::function<void(json&)>& change) {
    json d = good;
    change(d);
    return d.dump();
  };
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  std::string deep(200000, '[');
  const std::vector<Case> cases = {
      {"empty", "", "not JSON"},
      {"a level file, not a shared one", good["level"].dump(), "not a shared Stuntline level"},
      {"a replay", "SLRP\x01\x00garbage", "not JSON"},
      {"another format", with([](json& d) { d["format"] = "zip"; }), "not a shared Stuntline level"},
      {"a newer version", with([](json& d) { d["version"] = 9; }), "format version 9"},
      {"a version as text", with([](json& d) { d["version"] = "1"; }), "no format version"},
      {"an extra part", with([](json& d) { d["payload"] = "x"; }), "\"payload\""},
      {"a name with a path", with([](json& d) { d["name"] = "../../evil"; }), "has a character"},
      {"no level", with([](json& d) { d.erase("level"); }), "holds no level"},
      {"no proof", with([](json& d) { d.erase("proof"); }), "holds no proof"},
      {"a proof that is not a script", with([](json& d) { d["proof"] = "1 fly away"; }), "(proof)"},
      {"a huge proof", with([](json& d) { d["proof"] = std::string(kMaxProofBytes + 1, '#'); }), "larger than"},
      {"a template outside the game", with([](json& d) {
         d["level"]["objects"][0]["children"].push_back(
             {{"name", "x"}, {"template", "../../etc/passwd"}, {"position", {1, 0, 0}}});
       }),
       "(level)"},
      {"a ground point NaN-like", with([](json& d) {
         d["level"]["objects"][0]["position"] = {1e308, 0, 0};
       }),
       "(level)"},
      {"nesting bomb", deep, "nest"},
      {"larger than the limit", std::string(kMaxSharedBytes + 1, ' '), "larger than"},
  };
  fs::create_directories(f.levels.importFolder());
  for (const Case& c : cases) {
    const std::string path = f.levels.importFolder() + "/case.stuntlevel";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    const UserLevels::Saved s = f.levels.importFile(path);
    EXPECT_FALSE(s.ok) << c.what;
    EXPECT_EQ(s.message.rfind(path, 0), 0u) << c.what << ": the message starts with the file: " << s.message;
    EXPECT_NE(s.message.find(c.says), std::string::npos) << c.what << ": " << s.message;
  }
  // A folder or a missing file in place of the shared file.
  EXPECT_FALSE(f.levels.importFile(f.data).ok);
  EXPECT_FALSE(f.levels.importFile(f.data + "/none.stuntlevel").ok);
  EXPECT_EQ(f.levels.list().size(), 1u) << "nothing refused was saved";

  // A proof that reads but does not finish this level.
  std::ofstream(f.levels.importFolder() + "/lazy.stuntlevel")
      << with([](json& d) { d["name"] = "lazy", d["proof"] = "0 keydown Down\n"; });
  const UserLevels::Saved lazy = f.levels.importFile(f.levels.importFolder() + "/lazy.stuntlevel");
  EXPECT_FALSE(lazy.ok);
  EXPECT_NE(lazy.message.find("does not finish"), std::string::npos) << lazy.message;
  EXPECT_FALSE(fs::exists(f.levels.levelFile("lazy")));
}

// Random damage to a good shared file, as the fuzz target does it: read (and then it writes
// back the same) or refused with the file's name, never anything else.
TEST(UserLevels, RandomlyDamagedSharedFilesAreReadOrRefusedNeverAnythingElse) {
  const RuleBook rules = test::shippedRules();
  const std::string assets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
  const std::string good = writeShared({"damage", test::twoObstacleLevel(), test::kHoldGasProof}, rules);
  std::mt19937 rng(25);
  int refused = 0;
  const char* junk = "[]{}\",:0123456789.-eE truefalsenull\\";
  for (int i = 0; i < 1500; ++i) {
    std::string t = good;
    for (int e = 0, edits = 1 + static_cast<int>(rng() % 6); e < edits; ++e) {
      const std::size_t at = rng() % t.size();
      switch (rng() % 4) {
        case 0: t.resize(at); break;
        case 1: t[at] = junk[rng() % 36]; break;
        case 2: t[at] = static_cast<char>(rng() % 256); break;
        case 3: t.insert(at, t.substr(at, std::min<std::size_t>(rng() % 400, t.size() - at))); break;
      }
      if (t.empty()) t = "{";
    }
    try {
      const SharedLevel l = parseShared(t, "damaged.stuntlevel", rules, assets);
      const SharedLevel again = parseShared(writeShared(l, rules), "again", rules, assets);
      EXPECT_EQ(again.level, l.level);
      EXPECT_EQ(again.proof, l.proof);
      EXPECT_EQ(again.name, l.name);
    } catch (const LevelFileError& e) {
      ++refused;
      ASSERT_EQ(std::string(e.what()).rfind("damaged.stuntlevel", 0), 0u) << e.what();
    }
  }
  EXPECT_GT(refused, 1000) << "most damage is refused";
}

// `stuntline --import-level` (files named on the line, or the import folder) and `--prove-level`
// (the editor's drafts): one line a file, the exit status saying whether every one came in.
TEST(UserLevels, TheGamesImportAndProveCommandsSaveOrRefuseByName) {
  Folder from, to;
  ASSERT_TRUE(from.levels.saveProven("cli", test::twoObstacleLevel(), test::kHoldGasProof).ok);
  std::string shared;
  ASSERT_TRUE(from.levels.exportLevel("cli", &shared).ok);
  const std::string junk = to.data + "/junk.stuntlevel";
  std::ofstream(junk) << "[1, 2]";
  auto importing = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {STUNTLINE_BINARY, "--import-level", "--data-dir", to.data});
    return sl::test::run(args, 120);
  };
  sl::test::ProcessResult r = importing({shared});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("imported cli: "), std::string::npos) << r.out;
  EXPECT_EQ(to.levels.list().size(), 1u);
  r = importing({junk});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("refused: " + junk + ": not a shared Stuntline level"), std::string::npos) << r.err;
  r = importing({"--frobnicate"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
  // No file: the import folder, each file taken away once in.
  fs::create_directories(to.levels.importFolder());
  fs::copy_file(shared, to.levels.importFolder() + "/again.stuntlevel");
  r = importing({});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("already in"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_empty(to.levels.importFolder()));
  r = importing({});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("nothing to import"), std::string::npos) << r.out;

  // --prove-level: the editor's draft and the proof beside it become a proven level.
  auto proving = [&](const std::vector<std::string>& names) {
    std::vector<std::string> args = {STUNTLINE_BINARY, "--prove-level", "--data-dir", to.data};
    args.insert(args.end(), names.begin(), names.end());
    return sl::test::run(args, 120);
  };
  ASSERT_TRUE(to.levels.saveDraft("drafted", editor::draftOf(test::twoObstacleLevel())).ok);
  r = proving({"drafted"});
  EXPECT_EQ(r.exitCode, 1) << "no proof yet";
  EXPECT_NE(r.err.find("drafted.proof.txt: no proof ride"), std::string::npos) << r.err;
  std::ofstream(to.levels.draftsFolder() + "/drafted.proof.txt") << test::kHoldGasProof;
  r = proving({"drafted", "../x"});
  EXPECT_EQ(r.exitCode, 1) << "one of the two refused";
  EXPECT_NE(r.out.find("proven drafted: "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("refused: the name \"../x\""), std::string::npos) << r.err;
  EXPECT_EQ(to.levels.list().size(), 2u);
  EXPECT_EQ(proving({}).exitCode, 2);
}

TEST(UserLevels, DraftsAreListedApartAndBadFilesAreNamed) {
  Folder f;
  ASSERT_TRUE(f.levels.saveDraft("rough", editor::draftOf(test::twoObstacleLevel())).ok);
  ASSERT_TRUE(f.levels.saveDraft("autosave", editor::draftOf(test::twoObstacleLevel())).ok);
  fs::create_directories(f.levels.folder());
  std::ofstream(f.levels.folder() + "/damaged.json") << "{\"objects\": 3}";
  std::ofstream(f.levels.folder() + "/notes.txt") << "hello";
  std::vector<std::string> problems;
  EXPECT_TRUE(f.levels.list(nullptr, &problems).empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("damaged.json"), std::string::npos) << problems[0];
  const auto drafts = f.levels.drafts();
  ASSERT_EQ(drafts.size(), 1u) << "the autosave is the editor's";
  EXPECT_EQ(drafts[0].name, "rough");
  EXPECT_FALSE(drafts[0].proven);
}

}  // namespace
}  // namespace sl::game::levels
