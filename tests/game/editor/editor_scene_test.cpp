// The editor's real scene, headless, with scripted mouse and keys: a level is shaped, a kicker
// and the finish placed, undone and redone, ridden in the real gameplay scene with the real bike
// and Bullet until it finishes, and the editor comes back with the level, view, selection and
// history as they were; saved, and an autosave left by a killed game offered back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/input/scripted_input.h"
#include "engine/replay/replay_file.h"
#include "engine/replay/replay_system.h"
#include "engine/ui/widgets.h"
#include "game/editor/editor_screen.h"
#include "game/frontend/level_job.h"
#include "game/frontend/menus_script_handler.h"
#include "game/frontend/my_levels_card.h"
#include "game/garage/vehicle_selection.h"
#include "game/levels/user_levels.h"
#include "game/replay/run_replays.h"
#include "game/riding/body_trigger.h"
#include "game/riding/motorcycle_controller.h"
#include "game/services/services_fixture.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"
#include "game/stunt/stunt_fixture.h"
#include "support/process.h"

namespace sl::game::editor {
namespace {

namespace fs = std::filesystem;
using levels::Point2;

class EditorScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // A save after a finished ride proves the level in a second process: the game's binary, never
    // this test program, which would run the whole suite again under those arguments.
    LevelJob::program = STUNTLINE_BINARY;
    start(sl::test::tempDir("editor_scene"));
  }
  void TearDown() override {
    LevelJob::program = "/proc/self/exe";
    engine.reset();
    resetEditorSession();
    GameplayManger::rideFile.clear();
    testing::resetStuntStatics();
  }
  void start(const std::string& dir) {
    engine.reset();
    testing::resetStuntStatics();
    dir_ = dir;
    engine = testing::makeGame(dir_);
    engine->system<ReplaySystem>().setFolder(dir_ + "/replays");
    engine->system<RunReplays>();  // every ride is recorded, as in the game
    engine->input().raw().screenWidth = 1280;
    engine->input().raw().screenHeight = 720;
    engine->loadSceneNow("Editor");
    engine->runFrames(2);
  }
  EditorScreen& screen() {
    auto* s = engine->findComponent<EditorScreen>();
    if (!s) throw std::runtime_error("no editor screen in " + engine->activeSceneName());
    return *s;
  }
  const Draft& draft() { return editorSession().model->draft(); }
  // Window pixels (origin top-left, as scripts give them) of a point of the track.
  std::string at(double x, double y) {
    const Point2 p = screen().camera().toScreen(x, y);
    std::ostringstream o;
    o << p.x << " " << 720 - p.y;
    return o.str();
  }
  // Plays a script whose frame numbers count from now, then the frames after its last line.
  void play(const std::string& script, int frames) {
    std::istringstream in(script);
    std::ostringstream out;
    std::string line;
    const std::int64_t now = engine->time().frameCount + 1;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::int64_t f;
      if (!(ls >> f)) continue;
      std::string rest;
      std::getline(ls, rest);
      out << now + f << rest << "\n";
    }
    engine->input().addSource(std::make_shared<ScriptedInput>(ScriptedInput::parse(out.str(), "test")));
    engine->runFrames(frames);
  }
  // The words on the view's labels now (markers, flags, pieces).
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (Object* o : engine->find("Canvas/View/Labels")->transform().children())
      if (o->activeInHierarchy())
        if (auto* t = o->getComponent<Text>()) out.push_back(t->text);
    return out;
  }
  bool labelled(const std::string& word) {
    const auto l = labels();
    return std::find(l.begin(), l.end(), word) != l.end();
  }
  void click(double x, double y) { play("0 mousedown 0 " + at(x, y) + "\n1 mouseup 0 " + at(x, y) + "\n", 3); }
  void press(const std::string& key) { play("0 keydown " + key + "\n1 keyup " + key + "\n", 3); }
  void saveKeys() { play("0 keydown LeftCtrl\n1 keydown S\n2 keyup S\n3 keyup LeftCtrl\n", 5); }
  // Ctrl+S, then the frames until the save's proving (a second process) has ended.
  void saveAndWait() {
    saveKeys();
    for (int i = 0; i < 6000 && screen().proving(); ++i) {
      engine->runFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(screen().proving()) << "the proving did not end";
    engine->runFrames(1);
  }
  // T, gas held until the level is complete, Escape back to the editor.
  void rideToTheFinish() {
    press("T");
    ASSERT_EQ(engine->activeSceneName(), kTestRideScene);
    GameplayManger* m = GameplayManger::inst.get();
    ASSERT_NE(m, nullptr);
    play("0 keydown Up\n", 1);
    for (int f = 0; f < 60 * 40 && m->phase() != GameplayManger::Phase::Completed; ++f) engine->runFrames(1);
    ASSERT_EQ(m->phase(), GameplayManger::Phase::Completed) << "the test ride did not finish";
    play("0 keyup Up\n2 keydown Escape\n3 keyup Escape\n", 6);
    ASSERT_EQ(engine->activeSceneName(), "Editor");
  }

  std::unique_ptr<Engine> engine;
  std::string dir_;
};

const char* const kPiece = "templates/obstacles/gate_swing.json";

TEST_F(EditorScene, ShapePlaceUndoRideAndComeBackAsItWas) {
  const Draft fresh = emptyDraft(0);
  ASSERT_EQ(draft(), fresh) << "a new level is flat ground";
  const std::size_t n = fresh.profile.size();
  // A new level breaks two rules, each a marker named on the track.
  EXPECT_TRUE(labelled("checkpoints"));
  EXPECT_TRUE(labelled("finish"));
  // A point added on the ground and dragged up 1.5 m: two steps (the add, the drag).
  press("2");
  play("0 mousedown 0 " + at(40, 0) + "\n2 mousemove " + at(40, 0.8) + "\n4 mousemove " + at(40, 1.5) +
           "\n6 mouseup 0 " + at(40, 1.5) + "\n",
       8);
  ASSERT_EQ(draft().profile.size(), n + 1);
  EXPECT_DOUBLE_EQ(draft().profile[2].x, 40);
  EXPECT_DOUBLE_EQ(draft().profile[2].y, 1.5);
  EXPECT_EQ(editorSession().model->undoDepth(), 2u);

  // The select tool drags it back down to 0.5 m: one step more however many frames.
  press("1");
  play("0 mousedown 0 " + at(40, 1.5) + "\n2 mousemove " + at(40, 1.0) + "\n4 mousemove " + at(40, 0.5) +
           "\n6 mouseup 0 " + at(40, 0.5) + "\n",
       8);
  EXPECT_DOUBLE_EQ(draft().profile[2].y, 0.5);
  EXPECT_EQ(editorSession().model->undoDepth(), 3u);

  // An obstacle from the palette (E steps through it: the swinging gate), then the finish.
  const auto& pal = screen().palette();
  const auto kicker = std::find(pal.begin(), pal.end(), std::string(kPiece));
  ASSERT_NE(kicker, pal.end());
  press("6");
  for (auto i = pal.begin(); i != kicker; ++i) press("E");
  click(90, 0);
  ASSERT_EQ(draft().objects.size(), 1u);
  EXPECT_EQ(draft().objects[0].templ, *kicker);
  EXPECT_DOUBLE_EQ(draft().objects[0].x, 90);
  press("5");
  click(170, 0);
  ASSERT_TRUE(draft().hasFinish);
  EXPECT_DOUBLE_EQ(draft().finish.x, 170);
  EXPECT_FALSE(labelled("finish")) << "the finish's marker goes with the finish placed";
  EXPECT_TRUE(labelled("FINISH"));

  // Ctrl+Z takes the finish away, Ctrl+Y puts it back.
  const Draft before = draft();
  play("0 keydown LeftCtrl\n1 keydown Z\n2 keyup Z\n", 4);
  EXPECT_FALSE(draft().hasFinish);
  play("0 keydown Y\n1 keyup Y\n2 keyup LeftCtrl\n", 4);
  EXPECT_EQ(draft(), before);

  // The view moved away, the kicker selected: the ride must come back to exactly this.
  play("0 wheel 1\n1 keydown Left\n20 keyup Left\n", 22);
  press("1");
  click(90.5, 0.2);
  ASSERT_EQ(editorSession().selection.kind, Selection::Kind::Object);
  const double cx = screen().camera().centerX(), mpp = screen().camera().metresPerPixel();
  const std::size_t undo = editorSession().model->undoDepth(), redo = editorSession().model->redoDepth();
  const Selection selected = editorSession().selection;

  // T rides it in the real gameplay scene with the real bike; gas to the finish.
  press("T");
  ASSERT_EQ(engine->activeSceneName(), kTestRideScene);
  GameplayManger* m = GameplayManger::inst.get();
  ASSERT_NE(m, nullptr);
  play("0 keydown Up\n", 1);
  for (int f = 0; f < 60 * 40 && m->phase() != GameplayManger::Phase::Completed; ++f) {
    engine->runFrames(1);
    ASSERT_FALSE(Motorcycle_Controller::crash && !BodyTrigger::finish) << "crashed on the test ride";
  }
  ASSERT_EQ(m->phase(), GameplayManger::Phase::Completed) << "the test ride did not finish";
  EXPECT_EQ(engine->settings().getInt("Levels Unlocked", 1), 1) << "a test ride unlocks nothing";
  EXPECT_EQ(engine->settings().getInt("XP", 0), 0) << "and pays nothing";
  play("0 keyup Up\n2 keydown Escape\n3 keyup Escape\n", 6);

  ASSERT_EQ(engine->activeSceneName(), "Editor");
  EXPECT_EQ(draft(), before);
  EXPECT_DOUBLE_EQ(screen().camera().centerX(), cx);
  EXPECT_DOUBLE_EQ(screen().camera().metresPerPixel(), mpp);
  EXPECT_EQ(editorSession().selection, selected);
  EXPECT_EQ(editorSession().model->undoDepth(), undo);
  EXPECT_EQ(editorSession().model->redoDepth(), redo);
  // The finish from the start is kept beside the draft as the level's proof.
  const fs::path drafts = fs::path(dir_) / "levels" / "drafts";
  const fs::path proof = drafts / "level-1.proof.txt";
  ASSERT_TRUE(fs::exists(proof));
  EXPECT_TRUE(Replay::decode(readRegularFile(proof.string(), 64u << 20)).header.finished);

  // Ctrl+S saves the draft; it reads back as the level made.
  play("0 keydown LeftCtrl\n1 keydown S\n2 keyup S\n3 keyup LeftCtrl\n", 5);
  const Draft saved = readDraft((drafts / "level-1.json").string(), *editorSession().rules);
  EXPECT_EQ(saved, draft());
  EXPECT_FALSE(editorSession().model->dirty());
  EXPECT_TRUE(fs::exists(proof)) << "the proof rode this very level";

  // Shift+T rides from under the middle of the view instead; such a ride proves nothing.
  const double from = screen().camera().centerX();
  ASSERT_GT(std::abs(from - draft().spawn.x), 10) << "the view must be away from the start for this to tell";
  play("0 keydown LeftShift\n1 keydown T\n2 keyup T\n3 keyup LeftShift\n", 8);
  ASSERT_EQ(engine->activeSceneName(), kTestRideScene);
  Motorcycle_Controller* bike = GameplayManger::inst->activeBike();
  ASSERT_NE(bike, nullptr);
  EXPECT_NEAR(bike->body->position().x, from, 3.0);
  play("0 keydown Escape\n1 keyup Escape\n", 4);
  EXPECT_EQ(engine->activeSceneName(), "Editor");
  EXPECT_EQ(draft(), before);
}

TEST_F(EditorScene, AFinishedRideSavesProvenAndMyLevelsPlaysItAChangedOneSavesAsADraft) {
  // A level made before takes level-1: the new one is level-2.
  fs::create_directories(fs::path(dir_) / "levels" / "drafts");
  std::ofstream(fs::path(dir_) / "levels" / "drafts" / "level-1.json") << "{}";
  resetEditorSession();
  start(dir_);
  ASSERT_EQ(editorSession().name, "level-2");
  const fs::path drafts = fs::path(dir_) / "levels" / "drafts";

  // A checkpoint, a piece and the finish, saved before any ride: a draft, saying how to prove it.
  press("4");
  click(50, 0);
  press("6");
  click(90, 0);
  press("5");
  click(140, 0);
  ASSERT_TRUE(draft().hasFinish);
  ASSERT_EQ(draft().checkpoints.size(), 1u);
  ASSERT_EQ(draft().objects.size(), 1u);
  saveKeys();
  EXPECT_FALSE(screen().proving());
  EXPECT_NE(screen().message().find("Saved as the draft level-2. Finish a test ride from the start"), std::string::npos)
      << screen().message();

  // Ridden from the start to the finish, saved: the replay of that ride proves it.
  rideToTheFinish();
  ASSERT_TRUE(fs::exists(drafts / "level-2.proof.txt"));
  saveAndWait();
  EXPECT_EQ(screen().message(), "Saved as a proven level: MY LEVELS plays it")
      << (std::ostringstream() << std::ifstream(drafts / "level-2.prove-report.txt").rdbuf()).str();
  const levels::UserLevels library(dir_, "", *editorSession().rules);
  auto listed = library.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "level-2");
  EXPECT_TRUE(listed[0].proven);
  ASSERT_TRUE(listed[0].medals.has_value()) << "the proof's time sets the medal times";
  EXPECT_GT(listed[0].medals->gold, 0);
  const levels::LevelData proven = levels::readLevelFile(library.levelFile("level-2"), *editorSession().rules);
  {
    levels::LevelData made = editorSession().model->level();
    made.medals = proven.medals;
    EXPECT_EQ(proven, made) << "the level saved is the one ridden";
  }

  // The finish moved after the ride: the ride proves nothing about it, so it is only a draft.
  click(150, 0);
  ASSERT_DOUBLE_EQ(draft().finish.x, 150);
  saveKeys();
  EXPECT_FALSE(screen().proving()) << "nothing to prove";
  EXPECT_NE(screen().message().find("Saved as the draft level-2"), std::string::npos) << screen().message();
  EXPECT_FALSE(fs::exists(drafts / "level-2.proof.txt"));
  EXPECT_EQ(levels::readLevelFile(library.levelFile("level-2"), *editorSession().rules), proven)
      << "the proven level stays as it was proven";

  // MY LEVELS lists it and plays it through the garage to the finish.
  press("Escape");
  ASSERT_EQ(engine->activeSceneName(), "Main_Menu");
  engine->runFrames(3);
  ASSERT_NE(Menus_Script_Handler::msh.get(), nullptr);
  Menus_Script_Handler::msh->DataIatialize();
  auto* card = engine->find("Menu")->getComponent<MyLevelsCard>();
  ASSERT_NE(card, nullptr);
  card->open();
  ASSERT_EQ(card->shown().size(), 1u);
  EXPECT_EQ(card->shown()[0].name, "level-2");
  card->play(0);
  for (int i = 0; i < 60 && !VehicleSelection::instance; ++i) engine->runFrames(1);
  ASSERT_NE(VehicleSelection::instance, nullptr);
  engine->runFrames(20);
  VehicleSelection::instance->SelectButton();
  for (int i = 0; i < 120 && engine->activeSceneName() != "Level1"; ++i) engine->runFrames(1);
  ASSERT_EQ(engine->activeSceneName(), "Level1");
  EXPECT_EQ(GameConstant::userLevelName, "level-2");
  GameplayManger* gm = GameplayManger::inst.get();
  ASSERT_NE(gm, nullptr);
  play("0 keydown Up\n", 1);
  for (int f = 0; f < 60 * 40 && gm->phase() != GameplayManger::Phase::Completed; ++f) engine->runFrames(1);
  EXPECT_EQ(gm->phase(), GameplayManger::Phase::Completed) << "MY LEVELS' ride did not finish";

  // The library takes a replay as a proof only for the level it rode: each refusal says why.
  // (Proving runs a game of its own: this one goes first.)
  const std::string ride =
      (std::ostringstream() << std::ifstream(library.replayProofFile("level-2"), std::ios::binary).rdbuf()).str();
  ASSERT_TRUE(levels::isReplayProof(ride)) << "the proof kept is the ride's replay";
  engine.reset();
  resetEditorSession();
  testing::resetStuntStatics();
  levels::LevelData moved = proven;
  moved.finish.x += 40;
  levels::LevelData bumped = proven;
  bumped.ground[1].y += 0.6;  // a step under the wheels from the first metres
  std::string damaged = ride;
  damaged.resize(damaged.size() / 2);
  const struct {
    const char* what;
    levels::LevelData level;
    std::string proof, says;
  } refusals[] = {
      {"finish moved on", moved, ride, "does not finish the level"},
      {"ground changed", bumped, ride, "does not ride this level the same way"},
      {"damaged replay", proven, damaged, "the proof does not read"},
  };
  for (const auto& r : refusals) {
    const auto saved = library.saveProven("refused", r.level, r.proof);
    EXPECT_FALSE(saved.ok) << r.what;
    EXPECT_NE(saved.message.find(r.says), std::string::npos) << r.what << ": " << saved.message;
    testing::resetStuntStatics();
  }
  EXPECT_FALSE(fs::exists(library.levelFile("refused")));
}

TEST_F(EditorScene, AKilledEditorsAutosaveIsOfferedBackAndTaken) {
  // The pad's A works at the middle of the view: the finish goes there.
  press("5");
  play("0 paddown 0\n1 padup 0\n", 3);
  ASSERT_TRUE(draft().hasFinish);
  EXPECT_NEAR(draft().finish.x, screen().camera().centerX(), 0.5);
  click(150, 0);
  ASSERT_DOUBLE_EQ(draft().finish.x, 150);
  // 31 s of editing: the autosave writes the draft; then the game dies without leaving.
  engine->runFrames(31 * 60);
  const fs::path file = fs::path(dir_) / "levels" / "drafts" / "autosave.json";
  ASSERT_TRUE(fs::exists(file));
  const Draft made = draft();
  resetEditorSession();  // a new process knows nothing of the old one's session
  start(dir_);
  ASSERT_TRUE(engine->find("Canvas/Offer")->activeInHierarchy());
  EXPECT_FALSE(draft().hasFinish) << "nothing is taken before the player says so";
  press("Return");
  EXPECT_FALSE(engine->find("Canvas/Offer")->activeInHierarchy());
  EXPECT_EQ(draft(), made);

  // Declined, the draft is gone and not offered again.
  resetEditorSession();
  start(dir_);
  ASSERT_TRUE(engine->find("Canvas/Offer")->activeInHierarchy());
  press("Escape");
  EXPECT_EQ(draft(), emptyDraft(0));
  EXPECT_EQ(engine->activeSceneName(), "Editor") << "Escape answers the offer, it does not leave";
  // Escape now leaves for the menu and keeps the changes as the autosave.
  press("5");
  click(120, 0);
  press("Escape");
  EXPECT_EQ(engine->activeSceneName(), "Main_Menu");
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace sl::game::editor
