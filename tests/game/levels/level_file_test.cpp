// Level files: what the writer writes reads back the same, shipped levels included, and a
// damaged, hostile or foreign file is refused with the file's name and the fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "game/levels/level_file.h"
#include "game/levels/level_profile.h"

namespace sl::game::levels {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks the level writer and reader against each other and against bad input. Good levels, built
// in code by editorLevel or read from the shipped files, go through writeLevel and parseLevel and
// must come back equal. The refusal tests start from the same written level, damage its JSON or
// its bytes, and expect a LevelFileError that begins with the file's name. The rule book is loaded
// on first use and then shared; it is static because Profile keeps a pointer to it.
const RuleBook& rules() {
  static const RuleBook r = test::shippedRules();
  return r;
}
// The source directory is fixed when the tests are built, so they read the real content wherever
// they are run from.
const std::string kAssets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the JSON parser then rejects.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A level as the editor makes one: ground, two checkpoints, a gate and a ladder, a turned prop.
LevelData editorLevel() {
  test::Profile p(1, rules());
  // Pieces are laid left to right from x = 0, so their order decides the positions: the first
  // checkpoint is at 60, and the gate's stretch begins at 60 + 30 + 45 = 135 after its default
  // run-up. The obstacles are numbered as they are placed, gate1 and ladder2.
  p.flat(60).checkpoint().flat(30).obstacle("gate").flat(20).obstacle("ladder").flat(30).checkpoint().flat(40).finish();
  // Many hostile cases look this object up as Prop1, so the name has to stay. 3.1 has no exact
  // binary form, which makes the round trip depend on numbers being written with enough digits.
  p.level.objects.push_back({"Prop1", "templates/props/desert/cactus.json", 30.25, 0, 3.1, 137.5});
  p.level.spawn = {4.5, 0.125};
  // The times must fall from one medal to the next. The hostile case that sets gold to 2700 relies
  // on the 2600 before it.
  p.level.medals = LevelMedals{3000, 2600, 2400, 2300};
  return p.level;
}

TEST(LevelFile, WhatIsWrittenReadsBackTheSame) {
  const LevelData made = editorLevel();
  const std::string text = writeLevel(made, "Level_User", rules());
  const LevelData back = parseLevel(text, "mine.json", rules(), kAssets);
  // Compares the whole level, so a field that the writer or the reader drops shows up as long as
  // editorLevel gives it a value other than its default.
  EXPECT_EQ(back, made);
  // Writing a second time must give the same text, so saving an unchanged level does not alter its
  // file.
  EXPECT_EQ(writeLevel(back, "Level_User", rules()), text);
}

TEST(LevelFile, ShippedLevelsReadWriteAndReadBackTheSame) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(kAssets + "/levels")) {
    const std::string f = e.path().filename().string();
    // The folder also holds rules.json, which is not a level; the prefix test passes over it.
    if (f.rfind("level_", 0) != 0 || e.path().extension() != ".json") continue;
    ++n;
    const LevelData shipped = readLevelFile(e.path().string(), rules(), kAssets);
    // These minimum counts are needed because the round trip alone cannot see a part the reader
    // ignores: it would be absent on both sides and the levels would still be equal.
    EXPECT_GE(shipped.ground.size(), 30u) << f;
    EXPECT_GE(shipped.checkpoints.size(), 2u) << f;
    EXPECT_TRUE(shipped.hasFinish) << f;
    EXPECT_GE(shipped.objects.size(), 8u) << f << ": obstacles, signs and props";
    // Written under another root name and still equal to the shipped level, so the name of the
    // root does not count as level data.
    const std::string text = writeLevel(shipped, "Level_Copy", rules());
    EXPECT_EQ(parseLevel(text, f, rules(), kAssets), shipped) << f;
    // The rewrite names the same moving parts as the generator did, under its own root.
    const json a = json::parse(slurp(e.path()))["objects"][0], b = json::parse(text)["objects"][0];
    // Gathers the entries of the animation controllers with the root's name cut off the front of
    // each value, so that files with different roots can be compared. With the ten letters of
    // Level_Copy removed, a value such as Level_Copy/gate1 becomes /gate1. The values must start
    // with the root's name, and substr throws if one is shorter.
    auto registry = [](const json& root, const std::string& name) {
      json out = json::object();
      for (const json& c : root["components"])
        if (c["type"] == "animation_controller")
          for (const auto& [k, v] : c.items())
            if (k != "type") out[k] = v.get<std::string>().substr(name.size());
      return out;
    };
    EXPECT_EQ(registry(a, a["name"].get<std::string>()), registry(b, "Level_Copy")) << f;
  }
  // Without a minimum, a folder where no file matched would pass with nothing checked.
  EXPECT_GE(n, 12);
}

// Each case edits a good level's JSON into a bad one and names a fault the message must carry.
struct Hostile {
  // Also becomes the test's name once spaces and punctuation are removed, so two cases must not
  // differ in those alone.
  const char* what;
  std::function<void(json&)> edit;
  // A part of the message, not the whole of it, so the wording around it may change.
  const char* fault;
};

// Returns a reference into the document, as the helpers below do, so an edit through it changes
// the text that is parsed later.
json& root(json& d) { return d["objects"][0]; }
json& child(json& d, const std::string& name) {
  for (json& c : root(d)["children"])
    if (c["name"] == name) return c;
  // Throwing makes a case fail when its target is gone. An edit of something absent would
  // otherwise prove nothing.
  throw std::runtime_error("no " + name);
}
// Finds the component by type and not by position, so the cases do not depend on where the writer
// puts it.
json& medals(json& d) {
  for (json& c : root(d)["components"])
    if (c["type"] == "LevelMedals") return c;
  throw std::runtime_error("no LevelMedals");
}
// Relies on the terrain being the first component of Ground. Each point is an array of x, y and z.
json& points(json& d) { return child(d, "Ground")["components"][0]["points"]; }

// Each edit should break one rule and leave the rest of the level good, because the reader stops
// at a single fault and the message has to name the expected one. For example, ground going back
// moves the fourth point to x = -100, left of the first one at -40, and leaves its height alone.
std::vector<Hostile> hostileCases() {
  return {
      {"no objects",
       [](json& d) {
         d = json::object({{"scenes", 1}});
       },
       "not a level file"},
      {"a scene with two roots", [](json& d) { d["objects"].push_back(d["objects"][0]); }, "exactly one root"},
      {"a replay or list",
       [](json& d) {
         // Valid JSON whose top is a list, so the refusal must come from its shape and not from
         // the JSON parser.
         d = json::array({1, 2});
       },
       "not a level file"},
      {"no world", [](json& d) { root(d)["components"] = json::array(); }, "no StuntCourse"},
      {"an unknown world", [](json& d) { root(d)["components"][0]["area"] = 7; }, "not a world"},
      {"a world as text", [](json& d) { root(d)["components"][0]["area"] = "snow"; }, "not a world"},
      {"a component type that is a number", [](json& d) { root(d)["components"][0]["type"] = 3; },
       "component levels do not hold"},
      {"a ground type that is a number", [](json& d) { child(d, "Ground")["components"][0]["type"] = 3; },
       "no Terrain"},
      {"a component on the root",
       [](json& d) {
         root(d)["components"].push_back({{"type", "Camera"}});
       },
       "component levels do not hold"},
      {"a root away from the origin",
       [](json& d) {
         root(d)["position"] = json::array({5, 0, 0});
       },
       "not at the origin"},
      {"no ground", [](json& d) { child(d, "Ground")["tag"] = "Other"; }, "levels do not hold"},
      {"one ground point",
       [](json& d) {
         // A single well-formed point, so the count is wrong and the shape is not.
         points(d) = json::array({json::array({0, 0, 0})});
       },
       "fewer than two points"},
      {"ground going back", [](json& d) { points(d)[3][0] = -100; }, "does not lie right"},
      {"a point of text", [](json& d) { points(d)[2][1] = "high"; }, "not a number"},
      {"a point far away", [](json& d) { points(d).back()[0] = 1e9; }, "out of range"},
      {"a point that is no pair", [](json& d) { points(d)[1] = 3; }, "not [x, y, z]"},
      {"too many points",
       [](json& d) {
         json p = json::array();
         // The loop includes the limit itself, which makes one point too many. x grows by 1 each
         // time, so the points still run to the right and do not trip the rule on order.
         for (std::size_t i = 0; i <= kMaxGroundPoints; ++i) p.push_back(json::array({static_cast<double>(i), 0, 0}));
         points(d) = p;
       },
       "more than 20000 points"},
      {"too many objects",
       [](json& d) {
         // One more than the limit, on top of the objects already there. The numbered names are
         // all different, so the rule against equal names does not answer first.
         for (std::size_t i = 0; i <= kMaxLevelObjects; ++i)
           root(d)["children"].push_back({{"name", "P" + std::to_string(i)},
                                          {"template", "templates/props/desert/cactus.json"},
                                          {"position", {1, 0, 3}}});
       },
       "more than 2000 objects"},
      {"two objects of one name", [](json& d) { root(d)["children"].push_back(child(d, "Prop1")); },
       "two objects named Prop1"},
      {"a template from elsewhere", [](json& d) { child(d, "Prop1")["template"] = "../../../etc/passwd"; },
       "a template levels do not place"},
      {"a bike placed in the level", [](json& d) { child(d, "Prop1")["template"] = "templates/bike_0.json"; },
       "a template levels do not place"},
      {"another world's prop", [](json& d) { child(d, "Prop1")["template"] = "templates/props/snow/pole.json"; },
       "a template levels do not place"},
      {"a prop that is not there",
       [](json& d) { child(d, "Prop1")["template"] = "templates/props/desert/nothing.json"; },
       "not in the game's content"},
      {"an instance with its own components",
       [](json& d) {
         child(d, "Prop1")["components"] = json::array({{{"type", "AudioSource"}}});
       },
       "adds to its template"},
      {"an object of any other kind",
       [](json& d) {
         // It has neither a template nor the name of a part the level knows, so there is nothing
         // to read it as.
         root(d)["children"].push_back({{"name", "Cam"}, {"components", json::array()}});
       },
       "levels do not hold (\"Cam\")"},
      {"a name with a slash", [](json& d) { child(d, "Prop1")["name"] = "a/b"; }, "has a character"},
      {"a very long name", [](json& d) { child(d, "Prop1")["name"] = std::string(65, 'a'); }, "longer than 64"},
      {"a tilted prop",
       [](json& d) {
         // A turn about x. Prop1 already carries a turn about the vertical axis, which is allowed.
         child(d, "Prop1")["rotation"] = json::array({90, 0, 0});
       },
       "about the vertical axis"},
      {"the wrong world template", [](json& d) { child(d, "World")["template"] = "templates/worlds/snow.json"; },
       "World is not the template"},
      {"a finish that is something else",
       [](json& d) { child(d, "Finish")["template"] = "templates/obstacles/gate_swing.json"; }, "not the finish line"},
      {"no spawn", [](json& d) { child(d, "Spawn")["name"] = "Spawn2"; }, "levels do not hold"},
      {"a spawn of infinity-like size",
       [](json& d) {
         // Still a finite double, so the JSON parser takes it and the reader's own range check has
         // to refuse it.
         child(d, "Spawn")["position"] = json::array({1e308, 0, 0});
       },
       "out of range"},
      {"an obstacle named as a part", [](json& d) { child(d, "Prop1")["name"] = "Checkpoint9"; },
       "a name the level keeps"},
      // The finish's probe volumes come only as the writer derives them.
      {"a probe volume with a component of its own",
       [](json& d) {
         // The camera is added beside the volume's own components, so finding the expected ones is
         // not enough: extras must be refused as well.
         child(d, "FinishZone")["components"].push_back({{"type", "Camera"}});
       },
       "not the probe volume"},
      {"a probe volume moved down the track", [](json& d) { child(d, "CameraZone")["position"][0] = 20.0; },
       "not the probe volume"},
      {"a probe volume off the trigger layer", [](json& d) { child(d, "FinishZone").erase("layer"); },
       "not the probe volume"},
      {"a prop under a probe volume's name", [](json& d) { child(d, "Prop1")["name"] = "CameraZone"; },
       "two objects named"},
      {"medal times out of order", [](json& d) { medals(d)["gold"] = 2700; }, "not in order"},
      {"a medal time in fractions", [](json& d) { medals(d)["silver"] = 2600.5; }, "not a time"},
      {"a medal time of no time", [](json& d) { medals(d)["platinum"] = 0; }, "not a time"},
      {"a medal time of years", [](json& d) { medals(d)["bronze"] = 1LL << 50; }, "not a time"},
      {"a medal missing", [](json& d) { medals(d).erase("silver"); }, "no \"silver\""},
      {"a fifth medal", [](json& d) { medals(d)["wood"] = 9000; }, "which levels do not"},
      {"two sets of medal times", [](json& d) { root(d)["components"].push_back(medals(d)); }, "two LevelMedals"},
  };
}

class HostileLevel : public ::testing::TestWithParam<Hostile> {};

// Each case edits a fresh copy of the good level and turns it back into text, so the reader meets
// it as it would a file. An exception of another type is not caught here and fails the test.
TEST_P(HostileLevel, IsRefusedNamingTheFileAndTheFault) {
  json doc = json::parse(writeLevel(editorLevel(), "Level_User", rules()));
  GetParam().edit(doc);
  try {
    parseLevel(doc.dump(), "shared.json", rules(), kAssets);
    ADD_FAILURE() << "accepted a level with " << GetParam().what;
  } catch (const LevelFileError& e) {
    const std::string m = e.what();
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the file's name.
    EXPECT_EQ(m.rfind("shared.json: ", 0), 0u) << m;
    EXPECT_NE(m.find(GetParam().fault), std::string::npos) << m;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileLevel, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<Hostile>& i) {
                           // Joins the words of the description with capitals, because test names
                           // may hold only letters, digits and underscores: "a scene with two
                           // roots" becomes ASceneWithTwoRoots, and "another world's prop" becomes
                           // AnotherWorldSProp.
                           std::string n;
                           bool up = true;
                           for (char c : std::string(i.param.what)) {
                             // The cast matters because passing a negative char to isalnum is
                             // undefined.
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               up = true;
                               continue;
                             }
                             n += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                             up = false;
                           }
                           return n;
                         });

TEST(LevelFile, BrokenTextAndFilesAreRefusedByName) {
  const std::string good = writeLevel(editorLevel(), "Level_User", rules());
  // In order: nothing at all, a level cut in half, brackets nested 40 deep that are valid JSON but
  // no level, bytes that are not valid UTF-8, and spaces one byte past the size limit.
  for (const std::string& bad :
       {std::string(""), good.substr(0, good.size() / 2), std::string(40, '[') + std::string(40, ']'),
        std::string("\xff\xfe{}", 4), std::string(kMaxLevelBytes + 1, ' ')}) {
    try {
      // No content folder is passed, since these texts must be refused before a template could
      // matter.
      parseLevel(bad, "broken.json", rules());
      ADD_FAILURE() << "accepted " << bad.substr(0, 40);
    } catch (const LevelFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("broken.json: ", 0), 0u) << e.what();
    }
  }
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("level-file-" + std::to_string(::getpid()));
  fs::create_directories(dir / "a_folder.json");
  { std::ofstream(dir / "big.json") << std::string(kMaxLevelBytes + 10, ' '); }
  // A directory with a level's name, a file over the size limit and a path that does not exist:
  // three ways for reading to fail before there is a level to parse.
  for (const char* name : {"a_folder.json", "big.json", "missing.json"}) {
    const std::string path = (dir / name).string();
    try {
      readLevelFile(path, rules());
      ADD_FAILURE() << "read " << name;
    } catch (const LevelFileError& e) {
      // The message must carry the full path that was passed in, not just the file's name.
      EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
    }
  }
  // Reached even after a failed check above, because those record the failure without leaving the
  // test.
  fs::remove_all(dir);
}

// Random damage to a good file: cut short, bytes changed, spans repeated. The reader either
// reads a level or refuses it with its own error; anything else (another exception, a crash,
// a sanitizer report) fails.
TEST(LevelFile, RandomDamageIsReadOrRefusedNeverAnythingElse) {
  const std::string good = writeLevel(editorLevel(), "Level_User", rules());
  // The fixed seed and the plain remainders below give the same 3,000 damaged texts with any
  // standard library, so a failure can be repeated.
  std::mt19937 rng(22);
  int refused = 0;
  const char* junk = "[]{}\",:0123456789.-eE truefalsenull\\";
  for (int i = 0; i < 3000; ++i) {
    std::string t = good;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
      // Needs a text that is not empty, since a remainder by zero is undefined; the refill at the
      // end of each edit sees to that.
      const std::size_t at = rng() % t.size();
      switch (rng() % 4) {
        case 0: t.resize(at); break;
        // The string holds 36 characters, so its terminating zero is never picked. They are the
        // ones JSON is built from, which gets the damage further into the reader than random bytes
        // would.
        case 1: t[at] = junk[rng() % 36]; break;
        case 2: t[at] = static_cast<char>(rng() % 256); break;
        // Inserts a copy of up to 399 bytes in front of the original, cut off at the end of the
        // text.
        case 3: t.insert(at, t.substr(at, std::min<std::size_t>(rng() % 400, t.size() - at))); break;
      }
      // A cut at position 0 leaves nothing, and the next edit could not choose a place in it.
      if (t.empty()) t = "{";
    }
    try {
      const LevelData l = parseLevel(t, "damaged.json", rules(), kAssets);
      // What it read must write and read back the same.
      EXPECT_EQ(parseLevel(writeLevel(l, "Level_User", rules()), "again.json", rules(), kAssets), l);
    } catch (const LevelFileError& e) {
      ++refused;
      ASSERT_EQ(std::string(e.what()).rfind("damaged.json: ", 0), 0u) << e.what();
    }
  }
  // Shows that the edits really damage the file; if most texts still parsed, the loop would say
  // little about refusals.
  EXPECT_GT(refused, 2000) << "most damage is refused";
}

}  // namespace
}  // namespace sl::game::levels
