// The stat bars tell the truth about the bikes: their targets follow from the riding
// templates' tuning as they are now, the bars settle on them, and a bike with the fuller
// acceleration bar really does pick up speed sooner on the practice ground.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "game/garage/bike_stats.h"
#include "game/garage/garage_fixture.h"
#include "game/garage/states_handler.h"
#include "game/riding/ride_fixture.h"
#include "support/process.h"

namespace sl::game::testing {
namespace {

// Holds the garage's stat bars against the bikes they describe. The JSON helpers read a riding
// template into a BikeTuning, statsFromTuning turns that into four bar values, and the tests
// compare these with the targets stored in the garage scene. Further tests check the rule on
// made-up tunings, the fill the HUD settles on, the order in which real bikes reach a set speed,
// and the generated garage files. A retuned template therefore fails here until the garage content
// is generated again.
const nlohmann::json* child(const nlohmann::json& o, const std::string& name) {
  if (!o.contains("children")) return nullptr;
  for (const auto& c : o["children"])
    if (c["name"] == name) return &c;
  return nullptr;
}

// Returns the first component of the type, or null when there is none. tuningOf uses the null to
// pass over rider parts without a body; its other lookups dereference the result at once, so those
// components must exist in the template.
const nlohmann::json* component(const nlohmann::json& o, const std::string& type) {
  if (!o.contains("components")) return nullptr;
  for (const auto& c : o["components"])
    if (c["type"] == type) return &c;
  return nullptr;
}

// Looks only among the direct children of root. A missing part throws with its name, which makes a
// renamed template object easy to spot; a part that is found must carry a RigidBody.
float massOf(const nlohmann::json& root, const std::string& name) {
  const nlohmann::json* part = child(root, name);
  if (!part) throw std::runtime_error("no " + name + " in the bike template");
  return (*component(*part, "RigidBody"))["mass"].get<float>();
}

// Parses the template on each call, so the expected values come from the file as it stands and not
// from numbers copied into the test.
BikeTuning tuningOf(const Engine& e, int bike) {
  std::ifstream in(e.assetPath("templates/bike_" + std::to_string(bike) + ".json"));
  const nlohmann::json doc = nlohmann::json::parse(in);
  const nlohmann::json& root = doc["objects"][0];
  const nlohmann::json& mc = *component(root, "Motorcycle_Controller");
  BikeTuning t;
  t.speed = mc["speed"];
  // The one optional key here: a template without it gives 0. The other keys must be present.
  t.wheelSpinLimit = mc.value("wheelSpinLimit", 0.0f);
  t.inAirRotationSpeed = mc["inAirRotationSpeed"];
  t.leanSpeed = mc["leanSpeed"];
  t.frameMass = massOf(root, "Body");
  t.wheelMass = massOf(root, "RearWheel");
  t.forkMass = massOf(root, "RearFork");
  // The rider's mass is spread over several bodies, so it is summed over the direct children; a
  // child without a RigidBody adds nothing.
  for (const auto& p : (*child(root, "Rider"))["children"])
    if (const nlohmann::json* rb = component(p, "RigidBody")) t.riderMass += (*rb)["mass"].get<float>();
  return t;
}

TEST(GarageStats, TheBarTargetsFollowTheRidingTemplatesAsTheyAreNow) {
  GarageScene g;
  VehicleSelection& v = g.garage();
  ASSERT_EQ(v.states.size(), 5u);
  for (int bike = 0; bike < 5; ++bike) {
    SCOPED_TRACE("bike " + std::to_string(bike) + ": re-run tools/garage/make_garage.py after retuning");
    const BikeStats want = statsFromTuning(tuningOf(g.engine, bike));
    const StatesHandler& s = *v.states[static_cast<std::size_t>(bike)];
    EXPECT_NEAR(s.sterngth, want.sterngth, 1e-3f);
    EXPECT_NEAR(s.speed, want.speed, 1e-3f);
    EXPECT_NEAR(s.handling, want.handling, 1e-3f);
    EXPECT_NEAR(s.accelaration, want.accelaration, 1e-3f);
  }
}

TEST(GarageStats, TheRuleMovesEachBarWithItsOwnTuning) {
  // Each bar needs room below 1.0 at this base, since a bar already at the top could not pass the
  // strict comparison below.
  const BikeTuning base{200, 80, 220, 3, 62, 9, 5, 35};
  struct Case {
    const char* name;
    void (*change)(BikeTuning&);
    // Names the one bar that has to rise. The other bars may move as well and are only held to
    // their range.
    float BikeStats::*rises;
  };
  const Case cases[] = {
      {"faster top spin", [](BikeTuning& t) { t.wheelSpinLimit += 5; }, &BikeStats::speed},
      {"more drive, same mass", [](BikeTuning& t) { t.speed += 20; }, &BikeStats::accelaration},
      {"lighter frame", [](BikeTuning& t) { t.frameMass -= 6; }, &BikeStats::accelaration},
      {"faster air turn", [](BikeTuning& t) { t.inAirRotationSpeed += 10; }, &BikeStats::handling},
      {"quicker lean", [](BikeTuning& t) { t.leanSpeed += 0.5f; }, &BikeStats::handling},
      {"heavier frame", [](BikeTuning& t) { t.frameMass += 6; }, &BikeStats::sterngth},
  };
  const BikeStats before = statsFromTuning(base);
  for (const Case& c : cases) {
    // A fresh copy for each case, so the changes do not add up.
    BikeTuning t = base;
    c.change(t);
    const BikeStats after = statsFromTuning(t);
    EXPECT_GT(after.*c.rises, before.*c.rises) << c.name;
    for (float v : {after.sterngth, after.speed, after.handling, after.accelaration}) {
      EXPECT_GE(v, 0.1f) << c.name;
      EXPECT_LE(v, 1.0f) << c.name;
    }
  }
}

TEST(GarageStats, TheBarsSettleOnTheShownBikesValuesInAboutTenFrames) {
  GarageScene g;
  VehicleSelection& v = g.garage();
  // The order jumps up by three, back by two and up by three, so the bars have to leave another
  // bike's values each time and not just creep to a neighbour's.
  for (int bike : {0, 3, 1, 4}) {
    SCOPED_TRACE("bike " + std::to_string(bike));
    while (v.carNo < bike) v.OnNextButton();
    while (v.carNo > bike) v.OnBackButton();
    g.frames(14);
    const StatesHandler& s = *v.states[static_cast<std::size_t>(bike)];
    const std::pair<const char*, float> bars[] = {
        {"Strength", s.sterngth}, {"Speed", s.speed}, {"Handling", s.handling}, {"Acceleration", s.accelaration}};
    for (auto [bar, target] : bars)
      EXPECT_NEAR(g.get<UiImage>(GarageScene::hud(std::string("Stats/") + bar + "/Bar/StatBar/Fill"))->fillAmount(),
                  target, 0.03f)
          << bar;
  }
}

// Seconds of full throttle from a standstill until the frame moves at 8 m/s.
double timeToEightMetresASecond(int bike) {
  PracticeRide ride(bike);
  // Measured on the engine's clock, so the speed of the machine running the test does not matter.
  const double t0 = ride.engine.time().time;
  ride.key(Key::Up, true);
  // A bike that never gets there in 10 s counts as extremely slow. If both fail, 1e9 < 1e9 is
  // false and the comparison still fails.
  if (!ride.until([&] { return ride.body().speed() > 8.0f; }, 10.0)) return 1e9;
  return ride.engine.time().time - t0;
}

TEST(GarageStats, TheFullerAccelerationBarGetsAwaySoonerOnTheRealBike) {
  GarageScene g;
  VehicleSelection& v = g.garage();
  const std::pair<int, int> pairs[] = {{0, 4}, {1, 3}, {0, 2}};
  for (auto [a, b] : pairs) {
    const float barA = v.states[static_cast<std::size_t>(a)]->accelaration;
    const float barB = v.states[static_cast<std::size_t>(b)]->accelaration;
    // With equal bars neither bike could be called the quicker one.
    ASSERT_NE(barA, barB);
    // The roles come from the bars, so a retuning that swaps two bikes needs no edit here.
    const int quick = barA > barB ? a : b, slow = barA > barB ? b : a;
    EXPECT_LT(timeToEightMetresASecond(quick), timeToEightMetresASecond(slow))
        << "bike " << quick << " shows more acceleration than bike " << slow;
  }
}

// Runs the generator in its check mode from the source tree; a non-zero exit fails the test and
// prints what the script wrote to its error stream.
TEST(GarageContent, TheCommittedGarageFilesAreWhatTheGeneratorWritesFromTheTemplatesNow) {
  const std::string script = std::string(STUNTLINE_SOURCE_DIR) + "/tools/garage/make_garage.py";
  const sl::test::ProcessResult r = sl::test::run({"/usr/bin/env", "python3", script, "--check"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace sl::game::testing
