// The editor's model without a window: each operation as a table (what it changes, what it
// refuses), undone and redone exactly; long histories; a level built in it keeps the rules and
// saves and loads the same; markers name the rule a change breaks.
#include <gtest/gtest.h>

#include <functional>

#include "game/editor/editor_model.h"
#include "game/levels/level_file.h"
#include "game/levels/level_profile.h"

namespace sl::game::editor {
namespace {

using levels::Rule;

// The static local loads the shipped rule book on the first call and every test in the program
// then shares it, so the drafts are all judged by one set of rules.
const levels::RuleBook& rules() {
  static const levels::RuleBook r = levels::test::shippedRules();
  return r;
}
const std::string kAssets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
const std::string kGate = "templates/obstacles/gate_swing.json";

// A base to edit: level ground with a rise in the middle, a gate, a prop and a checkpoint.
Draft base() {
  Draft d = emptyDraft(0);
  // The table's expected numbers rest on these points: indices 0 to 4, flat at 0 up to x 100, a
  // climb of 0.2 m per metre to 4 m at x 120, then flat at 4 to x 300. Changing one means working
  // out the results in ops() again.
  d.profile = {{-40, 0, false}, {0, 0, false}, {100, 0, false}, {120, 4, false}, {300, 4, false}};
  // Both heights agree with the ground beneath: 0 on the flat at x 50, and 2 at x 110, half way up
  // the rise.
  d.objects = {{"gate1", kGate, 50, 0, 0, 0}, {"pine1", "templates/props/forest/pine.json", 110, 2, 3, 0}};
  d.checkpoints = {{20, 0}};
  return d;
}

// One row of the table. An operation may chain several edits with &&, so a false result can still
// leave the earlier edits of the chain in the draft.
struct Op {
  const char* name;
  std::function<bool(EditorModel&)> apply;
  bool applies;
  std::function<void(const Draft&)> check;  // on the draft after (applied or not)
};

std::vector<Op> ops() {
  // For refused rows with nothing of their own to check; the test body compares the whole draft
  // with the one before.
  auto none = [](const Draft&) {};
  return {
      {"AddPointInOrderOnTheGrid", [](EditorModel& m) { return m.addPoint(60.26, 1.13) == 2; }, true,
       [](const Draft& d) {
         // Both coordinates snap to the nearest half metre: 60.26 becomes 60.5 and 1.13 becomes
         // 1.0. The point goes in by x, between 0 and 100, so it takes index 2 and the later
         // points move up by one.
         EXPECT_EQ(d.profile[2], (ProfilePoint{60.5, 1.0, false}));
       }},
      {"AddPointOnAnotherRefused", [](EditorModel& m) { return m.addPoint(100.1, 3) >= 0; }, false, none},
      {"AddPointFarAwayRefused", [](EditorModel& m) { return m.addPoint(1e9, 0) >= 0; }, false, none},
      {"MovePointHeldBetweenItsNeighbours", [](EditorModel& m) { return m.movePoint(2, 500, 2); }, true,
       [](const Draft& d) {
         // The request for x 500 stops 0.2 m short of the next point at 120, so the profile stays
         // in order; the height asked for is taken as it is.
         EXPECT_EQ(d.profile[2], (ProfilePoint{119.8, 2, false}));
       }},
      {"MovePointUnderAnObjectSetsItDown", [](EditorModel& m) { return m.movePoint(3, 120, 8); }, true,
       [](const Draft& d) { EXPECT_DOUBLE_EQ(d.objects[1].y, 4.0) << "half way up the new rise"; }},
      {"MovePointNowhereRefused", [](EditorModel& m) { return m.movePoint(9, 1, 1); }, false, none},
      {"DeletePoint", [](EditorModel& m) { return m.deletePoint(3); }, true,
       [](const Draft& d) {
         EXPECT_EQ(d.profile.size(), 4u);
         // Without the point at 120 the climb runs from 100 to 300, so the pine, 10 m along it,
         // comes down from 2 m to 0.2 m.
         EXPECT_NEAR(d.objects[1].y, 10.0 / 200 * 4, 1e-9);
       }},
      {"DeletePointKeepsTwo",
       [](EditorModel& m) { return m.deletePoint(0) && m.deletePoint(0) && m.deletePoint(0) && m.deletePoint(0); },
       false, [](const Draft& d) { EXPECT_EQ(d.profile.size(), 2u); }},
      {"SmoothSegment", [](EditorModel& m) { return m.setSmooth(2, true); }, true,
       [](const Draft& d) {
         const auto g = bake(d).ground;
         // The smoothed segment is baked as kSmoothSteps short ones, which adds kSmoothSteps - 1
         // points between its ends; the draft itself keeps its five.
         EXPECT_EQ(g.size(), 5u + kSmoothSteps - 1);
         EXPECT_NEAR(levels::groundAt(g, 110), 2.0, 1e-9) << "half way, half up";
         EXPECT_LT(levels::groundAt(g, 102), 0.2) << "eased out of the level: half the straight line's 0.4 m";
       }},
      {"SmoothAfterTheLastPointRefused", [](EditorModel& m) { return m.setSmooth(4, true); }, false, none},
      {"StartOnTheTrack", [](EditorModel& m) { return m.setStart(130); }, true,
       [](const Draft& d) {
         // The start sits 0.02 m above the ground, which is 4 m high at x 130.
         EXPECT_EQ(d.spawn, (levels::Point2{130, 4.02}));
       }},
      {"StartOffTheTrackRefused", [](EditorModel& m) { return m.setStart(-80); }, false, none},
      {"CheckpointsKeepTheirOrder", [](EditorModel& m) { return m.addCheckpoint(200) && m.addCheckpoint(10); }, true,
       [](const Draft& d) {
         // The two new checkpoints are added out of order, yet are stored by x as 10, 20, 200,
         // each new one with its height read from the ground.
         ASSERT_EQ(d.checkpoints.size(), 3u);
         EXPECT_EQ(d.checkpoints[0].x, 10);
         EXPECT_EQ(d.checkpoints[2], (levels::Point2{200, 4}));
       }},
      {"CheckpointOnAnotherRefused", [](EditorModel& m) { return m.addCheckpoint(20.4); }, false, none},
      {"CheckpointMovedPastItsNeighbourRefused",
       [](EditorModel& m) { return m.addCheckpoint(60) && m.moveCheckpoint(0, 80); }, false,
       [](const Draft& d) { EXPECT_EQ(d.checkpoints[0].x, 20); }},
      {"CheckpointDeleted", [](EditorModel& m) { return m.deleteCheckpoint(0); }, true,
       [](const Draft& d) { EXPECT_TRUE(d.checkpoints.empty()); }},
      {"Finish", [](EditorModel& m) { return m.setFinish(250); }, true,
       [](const Draft& d) {
         EXPECT_TRUE(d.hasFinish && d.finish == (levels::Point2{250, 4}));
       }},
      {"ClearingNoFinishRefused", [](EditorModel& m) { return m.clearFinish(); }, false, none},
      {"PlaceFromThePaletteNamedAfresh", [](EditorModel& m) { return m.placeObject(kGate, 140) == 2; }, true,
       [](const Draft& d) {
         // The name gate1 is taken, so the new gate gets the next number. It goes to the end of
         // the list and stands on the ground at 4 m.
         EXPECT_EQ(d.objects[2], (levels::Placed{"gate2", kGate, 140, 4, 0, 0}));
       }},
      {"PlaceWhatIsNotInThePaletteRefused",
       [](EditorModel& m) { return m.placeObject("templates/bike_0.json", 140) >= 0; }, false, none},
      {"PlaceAnotherWorldsPropRefused",
       [](EditorModel& m) { return m.placeObject("templates/props/snow/pole.json", 140) >= 0; }, false, none},
      {"MoveObjectAlongTheGround", [](EditorModel& m) { return m.moveObject(0, 115); }, true,
       [](const Draft& d) {
         EXPECT_EQ(d.objects[0].x, 115);
         // 15 m along the 20 m rise gives 15 / 20 * 4 = 3 m.
         EXPECT_DOUBLE_EQ(d.objects[0].y, 3.0);
       }},
      {"FlipObjectTwiceIsTheSame", [](EditorModel& m) { return m.flipObject(1) && m.flipObject(1); }, true,
       [](const Draft& d) { EXPECT_EQ(d.objects[1].turn, 0); }},
      {"FlipObject", [](EditorModel& m) { return m.flipObject(0); }, true,
       [](const Draft& d) { EXPECT_EQ(d.objects[0].turn, 180); }},
      {"DeleteObject", [](EditorModel& m) { return m.deleteObject(0); }, true,
       [](const Draft& d) {
         // The list closes up after a deletion, so an index held from before now means another
         // object: the pine moves from 1 to 0.
         ASSERT_EQ(d.objects.size(), 1u);
         EXPECT_EQ(d.objects[0].name, "pine1");
       }},
      {"WorldChangeTakesTheOldWorldsProps", [](EditorModel& m) { return m.setWorld(2); }, true,
       [](const Draft& d) {
         EXPECT_EQ(d.world, 2);
         ASSERT_EQ(d.objects.size(), 1u);
         EXPECT_EQ(d.objects[0].name, "gate1");
       }},
      {"NoSuchWorldRefused", [](EditorModel& m) { return m.setWorld(3); }, false, none},
  };
}

class Operation : public ::testing::TestWithParam<Op> {};

// Runs one row on a fresh model, then walks the history to both ends and compares whole drafts, so
// a side effect such as an object set down again must be undone too.
TEST_P(Operation, ChangesWhatItShouldAndUndoesAndRedoesExactly) {
  EditorModel m(rules(), base());
  // A copy by value, so the edits that follow cannot change what they are compared with.
  const Draft before = m.draft();
  const bool applied = GetParam().apply(m);
  EXPECT_EQ(applied, GetParam().applies);
  GetParam().check(m.draft());
  const Draft after = m.draft();
  // A refused row with an empty history made no edit at all. A chain refused part way, such as
  // three point deletions before the fourth fails, has steps to undo and goes on below.
  if (!GetParam().applies && m.undoDepth() == 0) {
    EXPECT_EQ(after, before) << "a refused operation changes nothing";
    EXPECT_FALSE(m.dirty());
    return;
  }
  EXPECT_TRUE(m.dirty());
  while (m.undo()) {
  }
  EXPECT_EQ(m.draft(), before);
  while (m.redo()) {
  }
  EXPECT_EQ(m.draft(), after);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Editor, Operation, ::testing::ValuesIn(ops()),
                         [](const ::testing::TestParamInfo<Op>& i) { return std::string(i.param.name); });

TEST(EditorHistory, ADragIsOneStepAndLongHistoriesUndoToTheStart) {
  EditorModel m(rules(), base());
  for (int k = 1; k <= 30; ++k) m.movePoint(3, 120 + k * 0.5, 4 + k * 0.5);
  EXPECT_EQ(m.undoDepth(), 1u) << "one drag";
  // Closes the drag. The next move is of the same point, and only this call makes it a second
  // step.
  m.endDrag();
  m.movePoint(3, 130, 6);
  EXPECT_EQ(m.undoDepth(), 2u);

  EditorModel long_(rules(), base());
  std::vector<Draft> states{long_.draft()};
  for (int k = 0; k < 150; ++k) {
    // Takes turns adding a point, placing a gate and flipping one of the first two objects. The
    // new x values run from 130 to 278 without a repeat, short of the last point at 300, so no
    // step is refused for its place.
    const bool ok = k % 3 == 0   ? long_.addPoint(130 + k, (k % 7) * 0.5) >= 0
                    : k % 3 == 1 ? long_.placeObject(kGate, 130 + k) >= 0
                                 : long_.flipObject(static_cast<std::size_t>(k % 2));
    ASSERT_TRUE(ok) << k;
    states.push_back(long_.draft());
  }
  for (int k = 150; k > 0; --k) {
    ASSERT_TRUE(long_.undo());
    // states[k] is the draft after k edits, so the first undo, at k = 150, must give states[149].
    ASSERT_EQ(long_.draft(), states[static_cast<std::size_t>(k - 1)]) << "undo " << 151 - k;
  }
  EXPECT_FALSE(long_.undo());
  for (int k = 1; k <= 150; ++k) ASSERT_TRUE(long_.redo());
  EXPECT_EQ(long_.draft(), states.back());
  // A new change after undoing drops what could be redone.
  long_.undo();
  long_.setFinish(250);
  EXPECT_FALSE(long_.redo());
  // The history keeps its newest steps.
  for (int k = 0; k < 300; ++k) long_.flipObject(0);
  // The flips alone outnumber the limit, so the depth stops at kUndoSteps. The full undo above
  // needs that limit to be at least 150.
  EXPECT_EQ(long_.undoDepth(), kUndoSteps);
}

// A small level as a player would make it: ground, two checkpoints, the finish, two obstacles.
EditorModel madeLevel() {
  EditorModel m(rules(), emptyDraft(0));
  m.movePoint(2, 150, 0);
  m.endDrag();
  // Points go in by x, so the far end can be added before the nearer ones.
  m.addPoint(400, 0);
  // From here to x 190 the points make a jump: up to 1.5 m at 160, level to 166, a pit down to -3,
  // then a landing edge at 1 m from 170.5 that slopes back to 0.
  m.addPoint(160, 1.5);
  m.addPoint(166, 1.5);
  m.addPoint(166.5, -3);
  m.addPoint(170, -3);
  m.addPoint(170.5, 1);
  m.addPoint(190, 0);
  m.addCheckpoint(40);
  m.placeObject(kGate, 90);
  m.addCheckpoint(200);
  m.placeObject("templates/obstacles/air_duct.json", 270);
  m.setFinish(360);
  return m;
}

TEST(EditorLevel, MadeInTheEditorKeepsTheRulesAndSavesAndLoadsTheSame) {
  EditorModel m = madeLevel();
  // Collects every broken rule with its message, so that a failure prints them all and not just a
  // count.
  std::string all;
  for (const auto& b : m.ruleBreaks()) all += std::string(levels::ruleName(b.rule)) + ": " + b.message + "\n";
  EXPECT_EQ(all, "");
  const levels::LevelData level = m.level();
  const levels::LevelData back =
      levels::parseLevel(levels::writeLevel(level, "Level_User", rules()), "mine.json", rules(), kAssets);
  EXPECT_EQ(back, level);
  // Checks that draftOf and bake are inverse for this level, so opening and saving again does not
  // drift.
  EXPECT_EQ(bake(draftOf(back)), level) << "opened again, it is the same level";
}

TEST(EditorLevel, AChangeThatBreaksARuleShowsAMarkerThereNamingIt) {
  EditorModel m = madeLevel();
  // Sets the foot of the climb. Without it the ground would rise gently all the way from x 190 to
  // 305 and not steeply over 5 m.
  m.addPoint(300, 0);
  m.addPoint(305, 4);  // a 39-degree climb on the way to the finish
  const auto breaks = m.ruleBreaks();
  ASSERT_FALSE(breaks.empty());
  EXPECT_EQ(breaks[0].rule, Rule::Climb);
  EXPECT_STREQ(levels::ruleName(breaks[0].rule), "climb");
  EXPECT_EQ(breaks[0].x, 300);
  // Takes back only the point at 305; the one at 300 stays, lying on level ground where it breaks
  // nothing.
  m.undo();
  EXPECT_TRUE(m.ruleBreaks().empty());
}

TEST(EditorLevel, AShippedLevelOpensAsACopyThatIsTheSameLevel) {
  const levels::LevelData shipped = levels::readLevelFile(kAssets + "/levels/level_07.json", rules(), kAssets);
  EditorModel m(rules(), draftOf(shipped));
  EXPECT_EQ(m.level(), shipped);
  EXPECT_TRUE(m.ruleBreaks().empty());
  // Opening a level is not an edit, so there is nothing to save yet.
  EXPECT_FALSE(m.dirty());
}

TEST(EditorLevel, ThePaletteHoldsTheObstaclesSceneryAndOnlyTheWorldsProps) {
  EditorModel m(rules(), emptyDraft(1));
  const auto p = m.palette(kAssets);
  auto has = [&](const std::string& t) { return std::find(p.begin(), p.end(), t) != p.end(); };
  for (const auto& k : rules().obstacles) EXPECT_TRUE(has(k.templ)) << k.templ;
  EXPECT_TRUE(has("templates/obstacles/waterfall.json"));
  EXPECT_TRUE(has("templates/props/desert/cactus.json"));
  EXPECT_FALSE(has("templates/props/forest/pine.json"));
  // Every piece is placed at x 100 in the same model: unlike checkpoints, objects may share a
  // spot.
  for (const std::string& t : p) EXPECT_GE(m.placeObject(t, 100), 0) << t << " is offered but cannot be placed";
}

}  // namespace
}  // namespace sl::game::editor
