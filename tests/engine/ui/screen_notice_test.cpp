// The notice that progress cannot be saved: on screen once a run, whatever screen is up, for a
// few seconds of real time, never in the way of a touch; and in the real game on a data folder
// it cannot write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/settings/settings.h"
#include "engine/ui/screen_notice.h"
#include "engine/ui/ui_fixture.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace sl {
namespace {

namespace fs = std::filesystem;

// The notices on screen: the titles of the plates under the notice canvas.
std::vector<std::string> titlesOnScreen(Engine& e) {
  std::vector<std::string> out;
  Object* root = e.find("ScreenNotice");
  if (!root || !root->activeInHierarchy()) return out;
  for (Object* plate : root->transform().children())
    if (plate->activeInHierarchy() && !plate->destroyed())
      if (Object* t = e.find("ScreenNotice/" + plate->name + "/Title"))
        if (Text* text = t->getComponent<Text>(); text && text->color.a > 0) out.push_back(text->text);
  return out;
}

// A folder no user can create, root included: a file sits where its parent should be.
std::string unwritableDataDir(const std::string& base) {
  std::ofstream(base + "/blocker") << "x";
  return base + "/blocker/data";
}

class SaveNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_.write("scenes/A.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Play", "components": [{"type": "RectTransform", "size": [400, 200, 0]},
                                                  {"type": "Button"}]}]}]})");
    assets_.write("scenes/B.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}]}]})");
    dir_ = test::tempDir("save-notice");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::unique_ptr<Engine> start(std::unique_ptr<Settings> s) {
    EngineOptions eo;
    eo.assetsDir = assets_.path();
    auto e = std::make_unique<Engine>(eo);
    e->setSettings(std::move(s));
    test::setScreen(*e, 1280, 720);
    e->loadSceneNow("A");
    return e;
  }
  void seconds(Engine& e, double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) e.runFrame(1.0 / 60);
  }
  test::TempAssets assets_{"save_notice"};
  std::string dir_;
};

TEST_F(SaveNotice, AStoreThatCannotSaveIsToldOnceAndPlayGoesOnUnderIt) {
  auto e = start(Settings::open(unwritableDataDir(dir_)));
  ASSERT_FALSE(e->settings().persistent());
  ASSERT_FALSE(e->settings().saveTrouble().empty());
  seconds(*e, 0.1);
  const std::vector<std::string> once = {kSaveTroubleTitle};
  EXPECT_EQ(titlesOnScreen(*e), once);
  Text* words = e->find("ScreenNotice/Notice/Words")->getComponent<Text>();
  EXPECT_NE(words->text.find(e->settings().saveTrouble()), std::string::npos) << words->text;
  EXPECT_NE(words->text.find("Play goes on"), std::string::npos) << words->text;

  // A touch on the button under it still reaches the button.
  auto* button = e->find("Canvas/Play")->getComponent<Button>();
  int clicks = 0;
  button->addClickListener([&] { ++clicks; });
  UiRect r = e->system<UiSystem>().rectOf(*e->find("Canvas/Play"));
  test::clickAt(*e, r.centerX(), r.centerY());
  EXPECT_EQ(clicks, 1);

  // It holds across a scene load and while the scene is frozen, on real time.
  e->loadSceneNow("B");
  e->setTimeScale(0.00001f);
  seconds(*e, ScreenNotice::kHoldSeconds - 1);
  EXPECT_EQ(titlesOnScreen(*e), once);
  seconds(*e, 2 + ScreenNotice::kFadeSeconds);
  EXPECT_TRUE(titlesOnScreen(*e).empty());

  // Later writes fail the same way: nothing more is shown.
  for (int i = 0; i < 5; ++i) {
    e->settings().addInt("XP", 200);
    seconds(*e, 1);
    EXPECT_TRUE(titlesOnScreen(*e).empty());
  }
  e->loadSceneNow("A");
  seconds(*e, 1);
  EXPECT_TRUE(titlesOnScreen(*e).empty());
  EXPECT_EQ(e->settings().getInt("XP"), 1000) << "the session's progress is kept in memory";
}

TEST_F(SaveNotice, AStoreThatSavesShowsNothing) {
  auto e = start(Settings::open(dir_ + "/data"));
  ASSERT_TRUE(e->settings().persistent());
  for (int i = 0; i < 3; ++i) {
    e->settings().addInt("XP", 200);
    seconds(*e, 1);
  }
  EXPECT_TRUE(titlesOnScreen(*e).empty());
  EXPECT_EQ(e->find("ScreenNotice"), nullptr);
}

TEST_F(SaveNotice, TopicsAreToldOnceEach) {
  auto e = start(Settings::inMemory());
  ScreenNotice& n = e->system<UiSystem>().notice();
  EXPECT_TRUE(n.post("one", "FIRST", "words"));
  EXPECT_FALSE(n.post("one", "FIRST AGAIN", "words"));
  seconds(*e, 0.5);
  EXPECT_EQ(titlesOnScreen(*e), std::vector<std::string>{"FIRST"});
  EXPECT_TRUE(n.post("two", "SECOND", "words"));
  seconds(*e, 0.5);
  EXPECT_EQ(titlesOnScreen(*e), std::vector<std::string>{"SECOND"}) << "the newer one takes the plate";
  EXPECT_TRUE(n.told("one"));
  EXPECT_TRUE(n.told("two"));
}

// The real game on a data folder it cannot write: the menu comes up with the notice on it, and
// a ride on that folder is told once (one plate, gone after its time, not one per failure).
TEST(SaveNoticeProcess, TheGameOnAnUnwritableFolderShowsTheNoticeOnceAndPlays) {
  const std::string dir = test::tempDir("save-notice-game");
  const std::string data = unwritableDataDir(dir);
  const std::string proof = std::string(STUNTLINE_TEST_DIR) + "/../assets/levels/proofs/level_01.txt";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool shown;  // still on screen at the last frame
  };
  const Case cases[] = {
      {"menu", {"--scene", "Main_Menu", "--frames", "30"}, true},
      // Past the plate's hold and fade: gone by the last frame, told only the once.
      {"a ride", {"--scene", "Level1", "--input", proof, "--frames", "700"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--headless", "--data-dir", data, "--dump", dir + "/tree.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = test::run(test::game(args), 120);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("not writable"), std::string::npos) << r.err;
    std::ifstream in(dir + "/tree.json");
    auto doc = nlohmann::json::parse(in);
    int plates = 0, titles = 0;
    for (const auto& o : doc["objects"]) {
      const std::string path = o["path"];
      if (path.rfind("ScreenNotice/", 0) != 0) continue;
      if (path.find('/', 13) == std::string::npos) ++plates;
      for (const auto& comp : o["components"])
        if (comp["type"] == "Text" && comp["fields"]["text"] == kSaveTroubleTitle) ++titles;
    }
    EXPECT_EQ(plates, c.shown ? 1 : 0);
    EXPECT_EQ(titles, c.shown ? 1 : 0);
    if (!c.shown) {
      // The ride went on under it (its replay could not be written at the end either) and
      // the plate had its time.
      EXPECT_NE(r.err.find("cannot write the replay"), std::string::npos) << r.err;
      bool rootThere = false;
      for (const auto& o : doc["objects"]) rootThere = rootThere || o["path"] == "ScreenNotice";
      EXPECT_TRUE(rootThere) << "the notice was shown in this run";
    }
  }
  fs::remove_all(dir);
}

// In a real window: the plate and its amber title are on the menu's bottom edge, and only
// when the folder cannot be written.
TEST(SaveNoticeWindow, ThePlateIsOnScreenOverTheMenu) {
  if (!test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh)";
  test::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.log();
  const std::string dir = test::tempDir("save-notice-window");
  for (bool writable : {false, true}) {
    SCOPED_TRACE(writable ? "a folder that saves" : "a folder that cannot be written");
    const std::string data = writable ? dir + "/data" : unwritableDataDir(dir);
    const std::string shot = dir + (writable ? "/saves.png" : "/unsaved.png");
    auto r = test::run(test::game({"--scene", "Main_Menu", "--data-dir", data, "--frames", "40", "--screenshot", shot}),
                       90, {"DISPLAY=" + x.display(), "LP_NUM_THREADS=2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto img = loadImage(shot);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 1280);
    ASSERT_EQ(img->height, 720);
    int amber = 0, plate = 0;
    for (int y = 632; y < 660; ++y)
      for (int px = 400; px < 880; ++px) {
        test::Rgb p = test::at(*img, px, y);
        amber += p.r > 200 && p.g > 150 && p.b < 110;
      }
    // The strip under the menu's key hints: the plate's dark red, not the menu's dark blue.
    for (int y = 700; y < 708; ++y)
      for (int px = 160; px < 1120; ++px) {
        test::Rgb p = test::at(*img, px, y);
        plate += p.r > p.b + 8 && p.r < 90;
      }
    if (writable) {
      EXPECT_LT(amber, 50);
      EXPECT_LT(plate, 200);
    } else {
      EXPECT_GT(amber, 600) << "the title's letters";
      EXPECT_GT(plate, 6000);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sl
