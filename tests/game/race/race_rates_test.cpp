// A race plays the same at any frame rate: the spacings the race counts inside the physics
// steps (one hit per car and half second, one ram per half second) are measured on the steps'
// own clock, and a scripted race at 60 and at 144 frames a second ends with the same rams,
// hits, wrecks and result.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "race_fixture.h"

namespace sl::game::testing {
namespace {

// Plays `seconds` of frames of 1/fps each.
void play(RaceRun& r, double fps, double seconds) {
  const int n = static_cast<int>(std::lround(seconds * fps));
  for (int i = 0; i < n; ++i) r.engine->runFrame(1.0 / fps);
}

// Hands a contact to a race handler from inside chosen physics steps, as the physics world
// delivers its contacts.
class StepContacts : public Component {
 public:
  std::vector<std::int64_t> atSteps;  // counted from this component's first step
  std::function<void()> contact;
  std::int64_t steps = 0;
  bool done() const { return steps > atSteps.back(); }
  void onPhysicsStep() override {
    if (std::find(atSteps.begin(), atSteps.end(), steps) != atSteps.end()) contact();
    ++steps;
  }
};

enum class Handler { SameCarHit, Ram };

struct SpacingCase {
  Handler handler;
  int stepsApart;  // of 0.02 s
  int counted;
};

const SpacingCase kSpacings[] = {
    {Handler::SameCarHit, 24, 1},  // 0.48 s: the same hit still
    {Handler::SameCarHit, 25, 2},  // 0.5 s: a second hit
    {Handler::SameCarHit, 26, 2}, {Handler::Ram, 24, 1}, {Handler::Ram, 25, 2}, {Handler::Ram, 26, 2},
};

TEST(RaceRates, SpacingsInsideThePhysicsStepsAreMeasuredOnTheStepsClock) {
  for (double fps : {30.0, 60.0, 144.0}) {
    RaceRun r({.mode = kModeRaceLevels, .level = 2});
    PlayerHit* health = r.playerBodyObject()->getComponent<PlayerHit>();
    health->damageRate = 0.005f;  // many hits, never a wreck
    int n = 0;
    for (const SpacingCase& c : kSpacings) {
      // Each lead-in and start step meets the frames at another point of a frame.
      for (int phase = 0; phase < 15; ++phase, ++n) {
        const int start = phase % 5;
        r.engine->runFrames(phase / 5, 1.0 / fps);
        Object* other = r.engine->createObject("Other" + std::to_string(n));
        other->tag = "TrafficCar";
        // A rammable target of its own: no body, so only the spacing decides.
        Object* bar = r.engine->createObject("Bar" + std::to_string(n));
        bar->transform().localScale = {1, 1, 100};
        auto* target = other->addComponent<EnemyHit>();
        target->health = bar->ref();
        target->enemy_damageRate = 0.01f;

        auto* probe = r.engine->createObject("Probe" + std::to_string(n))->addComponent<StepContacts>();
        probe->atSteps = {start, start + c.stepsApart};
        Object* playerBody = r.playerBodyObject();
        probe->contact = [&, other, target, playerBody] {
          if (c.handler == Handler::SameCarHit) {
            health->vehicleContact(other);
          } else {
            Contact contact;
            contact.otherObject = playerBody;
            target->onCollisionEnter(contact);
          }
        };
        const int hitsBefore = health->hits();
        for (int guard = 0; guard < 2000 && !probe->done(); ++guard) r.engine->runFrame(1.0 / fps);
        ASSERT_TRUE(probe->done());
        const int counted = c.handler == Handler::SameCarHit ? health->hits() - hitsBefore : target->rams;
        EXPECT_EQ(counted, c.counted) << (c.handler == Handler::SameCarHit ? "hits" : "rams") << ", " << c.stepsApart
                                      << " steps apart, phase " << phase << ", at " << fps << " fps";
        probe->object().destroy();
      }
    }
    EXPECT_GT(r.gsh().healthFiller->fillAmount(), 0.0f) << "the probes never wrecked the bike";
  }
}

struct RaceEnd {
  int rams = 0, hits = 0, wrecks = 0;
  std::string result = "none";
  double at = 0;  // seconds from the engine start, to the half second
};

// Full throttle from the engine start until a dialog opens. Keys change and the engine starts
// on moments that are whole frames and whole physics steps at both rates.
RaceEnd rideFlatOut(int level, int difficulty, double fps) {
  RaceRun r({.mode = kModeRaceLevels, .level = level, .difficulty = difficulty});
  play(r, fps, 3.5);
  r.gsh().StartEngine();
  r.key(Key::Up, true);
  RaceEnd end;
  for (; end.at < 60 && end.result == "none"; end.at += 0.5) {
    play(r, fps, 0.5);
    for (const char* dialog : {"Complete", "Fail", "HitOffer", "TimeOffer"})
      if (r.shown(std::string("Race/Hud/") + dialog)) end.result = dialog;
  }
  end.rams = r.opponentBody()->getComponent<EnemyHit>()->rams;
  PlayerHit* health = r.playerBodyObject()->getComponent<PlayerHit>();
  end.hits = health->hits();
  end.wrecks = health->wrecks();
  return end;
}

TEST(RaceRates, AScriptedRaceEndsTheSameAt60And144FramesASecond) {
  struct Case {
    int level, difficulty;
  };
  for (const Case& c : {Case{4, 0}, Case{8, 2}, Case{9, 2}}) {
    const RaceEnd a = rideFlatOut(c.level, c.difficulty, 60);
    const RaceEnd b = rideFlatOut(c.level, c.difficulty, 144);
    const std::string where = "level " + std::to_string(c.level) + ", difficulty " + std::to_string(c.difficulty);
    // The ride meets the opponent and the traffic, and the race is decided.
    EXPECT_GT(a.rams + a.hits, 0) << where;
    EXPECT_NE(a.result, "none") << where;
    EXPECT_EQ(a.rams, b.rams) << where;
    EXPECT_EQ(a.hits, b.hits) << where;
    EXPECT_EQ(a.wrecks, b.wrecks) << where;
    EXPECT_EQ(a.result, b.result) << where;
    // The dialogs come after waits that end on frames: the same half second, or the next.
    EXPECT_LE(std::abs(a.at - b.at), 0.5) << where;
  }
}

}  // namespace
}  // namespace sl::game::testing
