// Drafts on disk: a draft reopens exactly as it was left and is a level file the game reads;
// a damaged profile is refused by name; the autosave saves every 30 s of editing with changes
// and on leaving, and what it saved is offered back after the editor is killed with SIGKILL.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "game/editor/draft_file.h"
#include "game/levels/level_file.h"
#include "game/levels/level_profile.h"

namespace sl::game::editor {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const levels::RuleBook& rules() {
  static const levels::RuleBook r = levels::test::shippedRules();
  return r;
}
const std::string kAssets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("drafts-" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A draft with smooth hills, a checkpoint, a gate and a prop.
EditorModel edited() {
  EditorModel m(rules(), emptyDraft(0));
  m.addPoint(60, 0);
  m.addPoint(80, 3);
  m.addPoint(100, 0);
  m.setSmooth(2, true);
  m.setSmooth(3, true);
  m.addCheckpoint(20);
  m.placeObject("templates/obstacles/gate_swing.json", 150);
  m.placeObject("templates/props/forest/pine.json", 70, 3);
  return m;
}

TEST(DraftFile, ReopensAsItWasLeftAndIsALevelTheGameReads) {
  const Draft d = edited().draft();
  const std::string text = writeDraft(d, rules());
  EXPECT_EQ(parseDraft(text, "draft.json", rules(), kAssets), d);
  EXPECT_EQ(levels::parseLevel(text, "draft.json", rules(), kAssets), bake(d))
      << "the game reads it as the level it makes";
  // A level file with no profile of the editor's opens with straight segments.
  const std::string plain = levels::writeLevel(bake(d), "Level_User", rules());
  EXPECT_EQ(bake(parseDraft(plain, "plain.json", rules(), kAssets)), bake(d));
}

TEST(DraftFile, ADamagedProfileIsRefusedNamingTheFile) {
  const json good = json::parse(writeDraft(edited().draft(), rules()));
  const std::vector<std::pair<std::function<void(json&)>, const char*>> cases = {
      {[](json& d) { d["editor"] = 5; }, "is missing"},
      {[](json& d) {
         d["editor"]["profile"] = json::array({json::array({0, 0, false})});
       },
       "too few"},
      {[](json& d) { d["editor"]["profile"][2][2] = 1; }, "not [x, y, smooth]"},
      {[](json& d) { d["editor"]["profile"][3][0] = -500; }, "out of order"},
      {[](json& d) { d["editor"]["profile"][3][1] = 9; }, "does not make the level's ground"},
      {[](json& d) { d["editor"]["profile"][2][2] = false; }, "does not make the level's ground"},
  };
  for (const auto& [edit, fault] : cases) {
    json doc = good;
    edit(doc);
    try {
      parseDraft(doc.dump(), "draft.json", rules(), kAssets);
      ADD_FAILURE() << "accepted a profile that " << fault;
    } catch (const levels::LevelFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("draft.json: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
    }
  }
}

TEST(Autosave, SavesEveryThirtySecondsOfEditingWithChangesAndOnLeaving) {
  TempDir dir;
  const std::string folder = (dir.path / "drafts").string();
  EditorModel m(rules(), emptyDraft(1));
  Autosave save(folder);
  EXPECT_FALSE(save.tick(31, m)) << "nothing changed yet";
  EXPECT_FALSE(fs::exists(Autosave::file(folder)));
  m.addCheckpoint(40);
  EXPECT_TRUE(save.tick(0.5, m)) << "changed, and 30 s have passed";
  EXPECT_EQ(Autosave::pending(folder, rules(), kAssets), m.draft());
  m.addCheckpoint(80);
  EXPECT_FALSE(save.tick(29, m));
  EXPECT_TRUE(save.tick(1.5, m));
  m.addCheckpoint(120);
  EXPECT_TRUE(save.leave(m)) << "leaving saves what changed since";
  EXPECT_EQ(Autosave::pending(folder, rules(), kAssets), m.draft());
  m.markSaved();
  EXPECT_FALSE(save.leave(m)) << "nothing to keep";
  EXPECT_FALSE(fs::exists(Autosave::file(folder) + ".part")) << "no half-written file left";
  Autosave::discard(folder);
  EXPECT_EQ(Autosave::pending(folder, rules(), kAssets), std::nullopt);
  // A damaged autosave is not offered, and says why.
  std::ofstream(Autosave::file(folder)) << "{\"objects\": [";
  std::string problem;
  EXPECT_EQ(Autosave::pending(folder, rules(), kAssets, &problem), std::nullopt);
  EXPECT_NE(problem.find("autosave.json: not JSON"), std::string::npos) << problem;
}

// The editor killed with SIGKILL after an autosave and more changes: the next start is offered
// the autosaved draft, whole.
TEST(Autosave, ADraftSavedBeforeAKillIsOfferedBack) {
  TempDir dir;
  const std::string folder = (dir.path / "drafts").string();
  EditorModel m = edited();
  const Draft saved = m.draft();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Autosave save(folder);
    for (int frame = 0; frame < 60 * 31; ++frame) save.tick(1.0 / 60, m);  // 31 s of editing
    m.addPoint(300, 2);                                                    // a change the autosave has not seen
    std::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  std::string problem;
  const auto offered = Autosave::pending(folder, rules(), kAssets, &problem);
  ASSERT_TRUE(offered.has_value()) << problem;
  EXPECT_EQ(*offered, saved);
}

}  // namespace
}  // namespace sl::game::editor
