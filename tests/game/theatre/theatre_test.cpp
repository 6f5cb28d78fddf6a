// The replay theatre on the real level and the real physics, headless: a seek (forwards, or
// backwards through a new load of the level) lands on the state a plain playback has at that
// step; single steps and speeds; the viewer's keys reach the theatre and not the ride; a
// watched finish leaves the player's store alone; and damaged or foreign files opened from the
// list screen give a message naming the file and the fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/replay/run_replays.h"
#include "game/stunt/course/course_ride.h"
#include "game/theatre/theatre.h"
#include "game/theatre/theatre_list.h"
#include "game/theatre/theatre_runs.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
const fs::path kProof = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs" / "level_01.slreplay";

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("theatre-test-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

// The bike's state after each of the given steps of a plain playback, one step a frame.
std::map<std::int64_t, std::uint64_t> playedStates(const Replay& r, const std::set<std::int64_t>& at) {
  CourseRideOptions o;
  o.level = 1;
  o.frameTime = r.header.fixedDeltaTime;
  CourseRide ride(o, nullptr);
  auto& rs = ride.engine().system<ReplaySystem>();
  hookRideReplays(rs);
  rs.startPlayback(r);
  std::map<std::int64_t, std::uint64_t> out;
  while (rs.playing() && out.size() < at.size()) {
    ride.frame();
    if (at.count(rs.stepsPlayed())) out[rs.stepsPlayed()] = bikeStateHash();
  }
  return out;
}

// A game engine on the shipped content with the theatre's data folder in dir.
struct Watching {
  explicit Watching(const fs::path& dir, double frameTime = 1.0 / 60) : ride(options(frameTime), nullptr) {
    hookRideReplays(ride.engine().system<ReplaySystem>());
    ride.engine().system<ReplaySystem>().setFolder((dir / "replays").string());
    theatre().setDataDir(dir.string());
  }
  static CourseRideOptions options(double frameTime) {
    CourseRideOptions o;
    o.level = 1;
    o.frameTime = frameTime;
    return o;
  }
  Theatre& theatre() { return ride.engine().system<Theatre>(); }
  // Frames until the theatre's seek landed (bounded).
  int settle() {
    int n = 0;
    while (theatre().seeking() && n < 5000) ride.frame(), ++n;
    return n;
  }
  CourseRide ride;
};

TEST(Theatre, SeekLandsOnTheStateOfPlayingToThatStep) {
  const Replay r = Replay::load(kProof.string());
  // Steps a quarter, a half and nine tenths into the ride, whatever its length.
  const auto n = static_cast<std::int64_t>(r.steps.size());
  const std::int64_t early = n / 4, middle = n / 2, late = n * 9 / 10;
  ASSERT_GT(early, 100) << "the proof ride is too short to seek around in";
  const std::set<std::int64_t> at = {early, early + 1, middle, late};
  const auto want = playedStates(r, at);
  ASSERT_EQ(want.size(), at.size());

  TempDir dir;
  Watching w(dir.path);
  ASSERT_EQ(w.theatre().play(r, kProof.string()), "");
  w.theatre().setPaused(true);
  w.ride.frame();  // the level loads
  // Forwards from the start, then backwards (a new load), then a single step from there.
  const std::pair<const char*, std::function<void()>> moves[] = {
      {"forwards to late", [&] { w.theatre().seekToStep(late); }},
      {"back to middle", [&] { w.theatre().seekToStep(middle); }},
      {"back to early", [&] { w.theatre().seekBy(static_cast<double>(early - middle) * r.header.fixedDeltaTime); }},
      {"one step", [&] { w.theatre().stepOnce(); }},
  };
  const std::int64_t land[] = {late, middle, early, early + 1};
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    moves[i].second();
    const int frames = w.settle();
    EXPECT_LT(frames, 5000) << moves[i].first << ": the seek never landed";
    EXPECT_EQ(w.theatre().position(), land[i]) << moves[i].first;
    EXPECT_EQ(bikeStateHash(), want.at(land[i])) << moves[i].first << ": not the state playing there gives";
    // Paused where it landed: more frames play nothing.
    w.ride.frame();
    EXPECT_EQ(w.theatre().position(), land[i]) << moves[i].first;
  }
  auto& rs = w.ride.engine().system<ReplaySystem>();
  EXPECT_FALSE(rs.divergedAtSecond().has_value());
  EXPECT_GT(rs.checksumsMatched(), 0u);
}

// Every shipped proof ride, the respawn ones too, seeked from the start to its end in one go:
// every checksum on the way matches (the long frames of a seek ride as the short ones do).
class TheatreProof : public ::testing::TestWithParam<std::string> {};

TEST_P(TheatreProof, ASeekToTheEndMatchesEveryChecksum) {
  const fs::path file = kProof.parent_path() / (GetParam() + ".slreplay");
  const Replay r = Replay::load(file.string());
  TempDir dir;
  Watching w(dir.path);
  ASSERT_EQ(w.theatre().play(r, file.string()), "");
  w.theatre().setPaused(true);
  w.ride.frame();
  w.theatre().seekToStep(w.theatre().length());
  w.settle();
  const auto& rs = w.ride.engine().system<ReplaySystem>();
  EXPECT_EQ(w.theatre().position(), w.theatre().length());
  EXPECT_FALSE(rs.divergedAtSecond().has_value()) << "diverged at " << rs.divergedAtSecond().value_or(0) << " s";
  EXPECT_EQ(rs.checksumsMatched(), r.checksums.size());
}

INSTANTIATE_TEST_SUITE_P(Proofs, TheatreProof, ::testing::ValuesIn([] {
                           std::vector<std::string> out;
                           for (const auto& e : fs::directory_iterator(kProof.parent_path()))
                             if (e.path().extension() == ".slreplay") out.push_back(e.path().stem().string());
                           std::sort(out.begin(), out.end());
                           return out;
                         }()));

TEST(Theatre, PlaysAtItsSpeedAndStopsAtTheLastStep) {
  Replay r = Replay::load(kProof.string());
  TempDir dir;
  Watching w(dir.path, 0.02);
  ASSERT_EQ(w.theatre().play(r, kProof.string()), "");
  w.ride.frame();
  for (int speed : {0, 1, 2, 3, 4}) {  // 0.25x to 4x
    w.theatre().setSpeedIndex(speed);
    w.ride.frame();  // the speed takes hold from this frame's steps
    const std::int64_t from = w.theatre().position();
    for (int i = 0; i < 40; ++i) w.ride.frame();
    EXPECT_EQ(w.theatre().position() - from, static_cast<std::int64_t>(40 * Theatre::kSpeeds[speed]))
        << Theatre::kSpeeds[speed] << "x";
  }
  w.theatre().setSpeedIndex(4);
  for (int i = 0; i < 1000 && w.theatre().position() < w.theatre().length(); ++i) w.ride.frame();
  EXPECT_EQ(w.theatre().position(), w.theatre().length());
  const std::int64_t steps = w.ride.engine().time().physicsStepCount;
  for (int i = 0; i < 20; ++i) w.ride.frame();
  EXPECT_EQ(w.ride.engine().time().physicsStepCount, steps) << "steps ran past the replay's end";
  EXPECT_FALSE(w.ride.engine().system<ReplaySystem>().divergedAtSecond().has_value());
}

// Watched at 2x and 4x (a few steps a frame), a ride with respawns stays the recorded ride.
TEST(Theatre, ARespawnPlaysTrueAtTwiceAndFourTimesTheSpeed) {
  const fs::path file = kProof.parent_path() / "level_07_respawn.slreplay";
  const Replay r = Replay::load(file.string());
  for (int speed : {3, 4}) {
    TempDir dir;
    Watching w(dir.path);
    ASSERT_EQ(w.theatre().play(r, file.string()), "");
    w.theatre().setSpeedIndex(speed);
    for (int i = 0; i < 20000 && w.theatre().position() < w.theatre().length(); ++i) w.ride.frame();
    const auto& rs = w.ride.engine().system<ReplaySystem>();
    EXPECT_EQ(w.theatre().position(), w.theatre().length());
    EXPECT_FALSE(rs.divergedAtSecond().has_value())
        << Theatre::kSpeeds[speed] << "x: diverged at " << rs.divergedAtSecond().value_or(0) << " s";
    EXPECT_EQ(rs.checksumsMatched(), r.checksums.size());
  }
}

// The follow camera moves with the bike; the free one stays where the viewer puts it, pans and
// zooms, and the follow camera takes over again when switched back.
TEST(Theatre, TheFreeCameraStaysWhereTheViewerPutsIt) {
  const Replay r = Replay::load(kProof.string());
  TempDir dir;
  Watching w(dir.path);
  ASSERT_EQ(w.theatre().play(r, kProof.string()), "");
  w.ride.frame();
  w.theatre().seekToStep(1000);
  w.settle();
  auto camX = [&] { return Camera::mainCamera(w.ride.engine())->object().transform().position().x; };
  auto ride = [&](int frames) {
    const float bike = w.ride.position().x, cam = camX();
    for (int i = 0; i < frames; ++i) w.ride.frame();
    return std::pair{w.ride.position().x - bike, camX() - cam};
  };
  const auto [bikeMoved, followMoved] = ride(60);
  ASSERT_GT(std::fabs(bikeMoved), 2.0f) << "the bike stands still here";
  EXPECT_NEAR(followMoved, bikeMoved, 0.5f * std::fabs(bikeMoved));

  const float fov = Camera::mainCamera(w.ride.engine())->fieldOfView;
  w.theatre().toggleFreeCamera();
  w.ride.frame();
  const float at = camX();
  w.theatre().panCamera(3, 0);
  w.theatre().zoomCamera(1.2f);
  EXPECT_GT(std::fabs(ride(60).first), 2.0f);
  EXPECT_NEAR(camX(), at + 3, 1e-3f) << "the free camera went with the bike";
  EXPECT_NEAR(Camera::mainCamera(w.ride.engine())->fieldOfView, fov * 1.2f, 1e-3f);
  // A seek back loads the level again: the free camera stays where it was put.
  w.theatre().seekToStep(900);
  w.settle();
  w.ride.frame();
  EXPECT_NEAR(camX(), at + 3, 1e-3f) << "a seek moved the free camera";

  w.theatre().toggleFreeCamera();
  w.ride.frame();  // back on the bike
  const auto [bikeMovedBack, followMovedBack] = ride(60);
  EXPECT_NEAR(followMovedBack, bikeMovedBack, 0.5f * std::fabs(bikeMovedBack));
  EXPECT_NEAR(Camera::mainCamera(w.ride.engine())->fieldOfView, fov, 1e-3f);
}

TEST(Theatre, TheViewersKeysGoToTheTheatreNotTheRide) {
  const Replay r = Replay::load(kProof.string());
  TempDir dir;
  Watching w(dir.path);
  Engine& e = w.ride.engine();
  e.settings().setInt("probe", 7);
  ASSERT_EQ(w.theatre().play(r, kProof.string()), "");
  w.ride.frame();
  auto press = [&](Key k) {
    e.input().raw().keys[static_cast<std::size_t>(k)] = true;
    w.ride.frame();
    EXPECT_FALSE(e.input().key(k)) << keyName(k) << " reached the level";
    e.input().raw().keys[static_cast<std::size_t>(k)] = false;
    w.ride.frame();
  };
  press(Key::Space);
  EXPECT_TRUE(w.theatre().paused());
  press(Key::Up);
  EXPECT_EQ(w.theatre().speed(), 2.0f);
  press(Key::C);
  EXPECT_TRUE(w.theatre().freeCamera());
  press(Key::R);  // restarting is the ride's key: it neither restarts nor plays on
  EXPECT_TRUE(w.theatre().active());
  EXPECT_EQ(e.activeSceneName(), "Level1");

  // The pad: A plays again, the right shoulder steps once, X is the camera.
  auto pad = [&](int b) {
    e.input().raw().gamepad[b] = true;
    w.ride.frame();
    EXPECT_FALSE(e.input().gamepadButton(b)) << "pad button " << b << " reached the level";
    e.input().raw().gamepad[b] = false;
    w.ride.frame();
  };
  pad(0);
  EXPECT_FALSE(w.theatre().paused());
  pad(10);
  w.settle();
  EXPECT_TRUE(w.theatre().paused());
  const std::int64_t stepped = w.theatre().position();
  pad(2);
  EXPECT_FALSE(w.theatre().freeCamera());

  // The mouse: a click on the overlay's STEP button steps once more; the level sees no press.
  Object* step = e.find("Theatre Player/Bar/Button STEP");
  ASSERT_NE(step, nullptr);
  const UiRect at = e.system<UiSystem>().rectOf(*step);
  e.input().raw().pointerX = at.centerX();
  e.input().raw().pointerY = at.centerY();
  e.input().raw().mouse[0] = true;
  w.ride.frame();
  EXPECT_FALSE(e.input().mouseButton(0)) << "the click reached the level";
  e.input().raw().mouse[0] = false;
  w.ride.frame();
  w.settle();
  EXPECT_EQ(w.theatre().position(), stepped + 1);

  // Writes while watching go to a copy; leaving gives the store back as it was.
  e.settings().setInt("probe", 99);
  press(Key::Escape);
  EXPECT_FALSE(w.theatre().active());
  w.ride.frame();
  EXPECT_EQ(e.activeSceneName(), kTheatreScene);
  EXPECT_EQ(e.settings().getInt("probe"), 7);
  EXPECT_EQ(e.system<ReplaySystem>().folder(), (dir.path / "replays").string());
  EXPECT_EQ(e.time().timeScale, 1.0f);
}

TEST(Theatre, ExportsAFileThatPlaysTheSameRide) {
  const Replay r = Replay::load(kProof.string());
  TempDir dir;
  Watching w(dir.path);
  ASSERT_EQ(w.theatre().play(r, kProof.string()), "");
  w.ride.frame();
  const std::string said = w.theatre().exportCurrent();
  ASSERT_EQ(said.rfind("exported to ", 0), 0u) << said;
  const std::string path = said.substr(12);
  EXPECT_EQ(fs::path(path).parent_path(), dir.path / kExportFolder);
  const Replay back = Replay::load(path);
  EXPECT_EQ(back.steps, r.steps);
  EXPECT_EQ(back.checksums, r.checksums);
  // A second export of the same run gets a name of its own.
  const std::string again = w.theatre().exportCurrent().substr(12);
  EXPECT_NE(again, path);
  EXPECT_TRUE(fs::exists(path));
}

// Files in the export folder as a player might find them there, each shown in the list and
// refused with a message naming the file and what is wrong.
TEST(TheatreList, DamagedAndForeignFilesAreNamedAndRefused) {
  const Replay proof = Replay::load(kProof.string());
  const std::string good = proof.encode();
  auto withHeader = [&](std::function<void(ReplayHeader&)> change) {
    Replay r = proof;
    change(r.header);
    return r.encode();
  };
  struct Case {
    const char* file;
    std::string bytes;
    const char* says;  // in the message
  };
  const Case cases[] = {
      {"cut.slreplay", good.substr(0, good.size() / 2), "cut.slreplay"},
      {"flipped.slreplay",
       [&] {
         std::string s = good;
         s[s.size() / 2] ^= 0x20;
         return s;
       }(),
       "checksum"},
      {"newer.slreplay",
       [&] {
         std::string s = good;
         s[4] = 9;
         return s;
       }(),
       "version"},
      {"text.slreplay", "this is not a replay", "not a Stuntline replay"},
      {"empty.slreplay", "", "empty.slreplay"},
      {"older.slreplay", withHeader([](ReplayHeader& h) { h.gameVersion = "0.0.1"; }), "0.0.1"},
      {"nowhere.slreplay", withHeader([](ReplayHeader& h) { h.level = "Nowhere"; }), "Nowhere"},
  };
  TempDir dir;
  fs::create_directories(dir.path / kExportFolder);
  for (const Case& c : cases) std::ofstream(dir.path / kExportFolder / c.file, std::ios::binary) << c.bytes;

  Watching w(dir.path);
  Engine& e = w.ride.engine();
  e.loadScene(kTheatreScene);
  w.ride.frame();
  w.ride.frame();
  TheatreList* list = e.findComponent<TheatreList>();
  ASSERT_NE(list, nullptr);
  list->showFiles(true);
  ASSERT_EQ(list->entries().size(), std::size(cases));
  for (const Case& c : cases) {
    std::size_t i = 0;
    while (i < list->entries().size() && fs::path(list->entries()[i].path).filename() != c.file) ++i;
    ASSERT_LT(i, list->entries().size()) << c.file << " is not listed";
    const TheatreEntry& entry = list->entries()[i];
    // Only the foreign ones read as replays; the list marks the others damaged.
    const bool foreign = std::string(c.file) == "older.slreplay" || std::string(c.file) == "nowhere.slreplay";
    EXPECT_EQ(entry.readable, foreign) << c.file << ": " << entry.fault;
    if (!foreign) {
      EXPECT_NE(describe(entry).find("DAMAGED"), std::string::npos) << c.file;
    }
    while (list->pageIndex() < static_cast<int>(i) / TheatreList::kRowsPerPage) list->page(1);
    list->openRow(static_cast<int>(i) % TheatreList::kRowsPerPage);
    EXPECT_NE(list->message().find(c.file), std::string::npos) << list->message();
    EXPECT_NE(list->message().find(c.says), std::string::npos) << c.file << ": " << list->message();
    EXPECT_FALSE(w.theatre().active()) << c.file;
    w.ride.frame();
    EXPECT_EQ(e.activeSceneName(), kTheatreScene) << c.file;
    while (list->pageIndex() > 0) list->page(-1);
  }
}

// The kept runs, level folder by level folder; another screen hands a replay over by its path
// in the data folder, and the theatre plays it at once.
TEST(TheatreList, ListsKeptRunsAndPlaysAHandedOverOne) {
  TempDir dir;
  Replay proof = Replay::load(kProof.string());
  const std::string saved = saveOwnRun((dir.path / "replays" / runLevelName(proof.header)).string(), proof);
  fs::create_directories(dir.path / "replays" / "Level1-2");
  std::ofstream(dir.path / "replays" / "Level1-2" / "1.slreplay") << "SLRP garbage";

  const auto kept = listKeptRuns((dir.path / "replays").string());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].group, "Level1-1");
  EXPECT_TRUE(kept[0].readable);
  const std::string line = describe(kept[0]);
  // The row shows the run's time as minutes, seconds and hundredths.
  char time[32];
  const auto cs = static_cast<long>(std::lround(proof.header.seconds * 100));
  std::snprintf(time, sizeof time, "%ld:%02ld.%02ld", cs / 6000, cs / 100 % 60, cs % 100);
  ASSERT_GT(cs, 0);
  for (const char* part : {"STUNT", "level 1", static_cast<const char*>(time), "FINISHED"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " not in " << line;
  EXPECT_FALSE(kept[1].readable);
  // A run on a player's own level names that level, not level 1 whose slot it plays in.
  ReplayHeader own = proof.header;
  own.settings["User Level"] = "hill-run";
  EXPECT_EQ(runLevel(own), "my level hill-run");
  own.settings["User Level"] = "../x";
  EXPECT_EQ(runLevel(own), "level 1");

  for (const char* bad : {"../elsewhere.slreplay", "/etc/passwd"}) {
    Watching w(dir.path);
    w.ride.engine().settings().setString(kTheatreReplayKey, bad);
    w.ride.engine().loadScene(kTheatreScene);
    w.ride.frame();
    w.ride.frame();
    EXPECT_FALSE(w.theatre().active()) << bad;
    EXPECT_EQ(w.ride.engine().settings().getString(kTheatreReplayKey, "?"), "");
    TheatreList* list = w.ride.engine().findComponent<TheatreList>();
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->message().find("data folder"), std::string::npos) << list->message();
  }
  Watching w(dir.path);
  Engine& e = w.ride.engine();
  e.settings().setString(kTheatreReplayKey, fs::relative(saved, dir.path).string());
  e.loadScene(kTheatreScene);
  w.ride.frame();
  w.ride.frame();
  EXPECT_TRUE(w.theatre().active());
  EXPECT_EQ(w.theatre().source(), saved);
  EXPECT_EQ(e.settings().getString(kTheatreReplayKey, "?"), "");  // read once
  w.ride.frame();
  EXPECT_EQ(e.activeSceneName(), "Level1");
}

}  // namespace
}  // namespace sl::game
