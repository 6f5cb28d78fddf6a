// The two-racer race ("Mode" 1) on the real scene, headless, with real physics: a careful ride
// beats the easy opponent on each track, and the expert beats the rides a new player really
// makes (throttle held and a late lean, a stop on the way, throttle pulses with no lean). Each
// case ends as soon as its outcome is decided: at the first crossing of the line, or when the
// player's bike is wrecked.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "race_fixture.h"

namespace sl::game::testing {
namespace {

enum class Style {
  Careful,    // throttle held, a nudge of lean whenever the pitch passes 12 degrees
  Pulsing,    // throttle on and off, leaning only when nearly over (45 degrees)
  LateLean,   // throttle held, leaning only once the bike is far over (35 degrees)
  SlowStart,  // a careful ride that sits still for 6 s a third of the way, as after a spill
};

struct FinishCase {
  const char* name;
  int track;
  int difficulty;
  Style style;
  bool playerFirst;
};

// "Mode" 1 draws its track at random: open the scene until it drew the one asked for.
std::unique_ptr<RaceRun> openTrack(int track, int difficulty) {
  for (int i = 0; i < 40; ++i) {
    auto r = std::make_unique<RaceRun>(
        RaceStart{.mode = kModeRace, .level = 1, .difficulty = difficulty, .withSound = false});
    if (r->gsh().selectedLevel_Prefs == track) return r;
  }
  throw std::runtime_error("track " + std::to_string(track) + " was never drawn");
}

class RaceFinish : public ::testing::TestWithParam<FinishCase> {};

TEST_P(RaceFinish, TheRiderFinishesInTheRankHisRideDeserves) {
  const FinishCase& c = GetParam();
  std::unique_ptr<RaceRun> run = openTrack(c.track, c.difficulty);
  RaceRun& r = *run;
  r.startRace();
  OpponentRider& o = r.opponent();
  RigidBody* body = r.playerBody();
  RigidBody* rival = o.body.get();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(rival, nullptr);
  Object* line = r.levelChild("FinishLine");
  ASSERT_NE(line, nullptr);
  auto* finish = line->getComponent<FinishLineScript>();
  ASSERT_NE(finish, nullptr);
  const float startX = body->position().x;
  const float lineX = line->transform().position().x;
  bool stalled = false;
  int stallFrames = 0;
  // The opponent moves only as its bike can: no step between frames longer than the bike's top
  // speed allows, except when a crash puts it back at a progress volume behind it.
  float rivalX = rival->position().x, longestStep = 0;
  int crashesSeen = 0;
  int frame = 0;
  for (; frame < 200 * 50 && !finish->recorded() && !Motorcycle_Controller::crashed; ++frame) {
    const float pitch = signedPitch(body->eulerAngles().z);
    const float x = body->position().x;
    bool throttle = true;
    float leanAt = 12;
    switch (c.style) {
      case Style::Careful: break;
      case Style::Pulsing:
        throttle = (frame % 50) < 30;  // 0.6 s on, 0.4 s off
        leanAt = 45;
        break;
      case Style::LateLean: leanAt = 35; break;
      case Style::SlowStart:
        if (!stalled && x > startX + (lineX - startX) / 3 && stallFrames < 300) {
          throttle = false;
          r.key(Key::Down, true);
          if (++stallFrames == 300) stalled = true;
        } else {
          r.key(Key::Down, false);
        }
        break;
    }
    r.key(Key::Up, throttle);
    r.key(Key::Left, pitch < -leanAt);
    r.key(Key::Right, pitch > leanAt);
    r.frames(1);
    const float rx = rival->position().x;
    if (o.crashes() != crashesSeen)
      crashesSeen = o.crashes();
    else
      longestStep = std::max(longestStep, std::abs(rx - rivalX));
    rivalX = rx;
  }
  r.key(Key::Up, false);
  std::printf("%s: decided after %.1f s: player x %.1f, opponent x %.1f of %.1f (opponent crashes %d), rank first %d\n",
              c.name, frame * 0.02, body->position().x, rival->position().x, lineX, o.crashes(),
              static_cast<int>(r.gsh().rank_first));
  ASSERT_FALSE(Motorcycle_Controller::crashed) << "the scripted ride wrecked the bike before either racer finished";
  ASSERT_TRUE(finish->recorded()) << "nobody reached the line";
  EXPECT_EQ(r.gsh().rank_first, c.playerFirst);
  EXPECT_LE(o.crashes(), 1);
  // 40 m/s is beyond any garage bike's top wheel speed.
  EXPECT_LT(longestStep, 40.0f * 0.02f) << "the opponent jumped along the track";
  if (c.playerFirst) {
    EXPECT_LT(rival->position().x, lineX) << "the opponent was not across the line yet";
    // Through the finish sequence to the dialog and its badge.
    r.engine->runFor(9);
    EXPECT_TRUE(r.shown("Race/Hud/Complete"));
    EXPECT_FALSE(r.shown("Race/Hud/Fail"));
    EXPECT_TRUE(r.shown("Race/Hud/Complete/Card/RankFirst"));
    EXPECT_FALSE(r.shown("Race/Hud/Complete/Card/RankSecond"));
  } else {
    EXPECT_LT(body->position().x, lineX) << "the player was across the line already";
    EXPECT_GE(rival->position().x, lineX - 1);
  }
}

const FinishCase kFinishes[] = {
    {"Track10CarefulBeatsEasy", 10, 0, Style::Careful, true},
    {"Track11CarefulBeatsEasy", 11, 0, Style::Careful, true},
    {"Track10ExpertBeatsLateLean", 10, 2, Style::LateLean, false},
    {"Track11ExpertBeatsLateLean", 11, 2, Style::LateLean, false},
    {"Track10ExpertBeatsSlowStart", 10, 2, Style::SlowStart, false},
    {"Track11ExpertBeatsSlowStart", 11, 2, Style::SlowStart, false},
    {"Track10ExpertBeatsPulsing", 10, 2, Style::Pulsing, false},
    {"Track11ExpertBeatsPulsing", 11, 2, Style::Pulsing, false},
};

INSTANTIATE_TEST_SUITE_P(Race, RaceFinish, ::testing::ValuesIn(kFinishes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sl::game::testing
