// Scene and template files: every field kind set through the registry, and clear errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/core/engine.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "support/fixture_engine.h"
#include "support/process.h"

// In a named namespace: the test component list (tests/support/test_components.cpp) names it.
namespace sl::test {

// A component with fields of many kinds is filled from JSON through the registry, and the tests
// read it back to see what the loader did. Good scenes and templates come from the fixture engine;
// bad ones come from its broken folder or are built as strings and written to a temporary content
// folder. A failed read must throw ContentError with the expected words and leave the object count
// as it was. The last test goes the other way and instantiates the game's own templates, to show
// that the nesting limits do not refuse them.
struct TestHolder : sl::Component {
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  sl::Vec3 offset;
  sl::Color tint;
  sl::Ref<TestHolder> other;
  sl::Ref<sl::Object> peer;
  sl::TemplateRef spawn;
  sl::AssetRef clip;
  std::vector<float> speeds;
  std::vector<sl::Ref<sl::Object>> peers;
  sl::Event onClick;
  // Not registered as a field, so content cannot set it; it changes through bump alone.
  int bumped = 0;
  // Counts the callback, to show that it comes once for the whole component and not once per
  // field.
  int fieldsAppliedCalls = 0;
  void bump(int by) { bumped += by; }
  void onFieldsApplied() override { ++fieldsAppliedCalls; }
};

// The strings are the names content uses and the member pointers give the type, so no kind is
// stated by hand. op makes a method callable by name from an event such as onClick.
SL_REGISTER_COMPONENT(TestHolder) {
  reg.field("flag", &TestHolder::flag)
      .field("count", &TestHolder::count)
      .field("speed", &TestHolder::speed)
      .field("label", &TestHolder::label)
      .field("offset", &TestHolder::offset)
      .field("tint", &TestHolder::tint)
      .field("other", &TestHolder::other)
      .field("peer", &TestHolder::peer)
      .field("spawn", &TestHolder::spawn)
      .field("clip", &TestHolder::clip)
      .field("speeds", &TestHolder::speeds)
      .field("peers", &TestHolder::peers)
      .field("onClick", &TestHolder::onClick)
      .op("bump", &TestHolder::bump);
}

}  // namespace sl::test

namespace {
using sl::test::fixtureEngine;
using sl::test::TestHolder;
}  // namespace

TEST(SceneLoader, SetsEveryFieldKindAndResolvesReferences) {
  auto e = fixtureEngine();
  e->loadSceneNow("Holders");
  sl::Object* a = e->find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, "Player");
  EXPECT_EQ(a->layer(), 9);
  EXPECT_NEAR(a->transform().eulerAngles().z, 90, 1e-3);
  auto* h = a->getComponent<TestHolder>();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, 7);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->label, "hi");
  EXPECT_EQ(h->offset, (sl::Vec3{1, 2, 3}));
  EXPECT_EQ(h->tint, (sl::Color{0.5f, 0.25f, 1, 1}));
  // References are written as object paths in content. A component reference resolves to the
  // TestHolder on that object, while peer below resolves to the object itself.
  EXPECT_EQ(h->other.get(), e->find("B")->getComponent<TestHolder>());
  EXPECT_EQ(h->peer.get(), e->find("B"));
  EXPECT_EQ(h->spawn.path, "templates/thing.json");
  EXPECT_EQ(h->clip.path, "sounds/blip.wav");
  EXPECT_EQ(h->speeds, (std::vector<float>{1, 2.5f}));
  ASSERT_EQ(h->peers.size(), 2u);
  EXPECT_EQ(h->peers[1].get(), e->find("B"));
  EXPECT_EQ(h->fieldsAppliedCalls, 1);
  EXPECT_EQ(e->find("B")->layer(), 8);

  // Nothing here calls bump directly: the target, the operation name and the argument 5 all come
  // from the scene.
  h->onClick.invoke();
  EXPECT_EQ(e->find("B")->getComponent<TestHolder>()->bumped, 5) << "events call registered operations by name";

  auto* kid = e->find("A/Kid")->getComponent<TestHolder>();
  EXPECT_FALSE(kid->enabled());
  EXPECT_FALSE(kid->created()) << "inactive objects are not created yet";
}

TEST(SceneLoader, TemplateInstancesKeepTheirOwnReferences) {
  auto e = fixtureEngine();
  e->loadSceneNow("Holders");
  sl::Object* inst = e->find("Inst");
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->tag, "hurdle");
  EXPECT_EQ(inst->transform().position(), (sl::Vec3{5, 0, 0}));
  auto* h = inst->getComponent<TestHolder>();
  // The reference inside the template has to land on this instance's own Part, not on one shared
  // between instances.
  EXPECT_EQ(h->peer.get(), e->find("Inst/Part"));

  sl::Object* spawned = e->instantiate("templates/thing.json", {0, 10, 0}, sl::Quat::euler({0, 0, 180}));
  EXPECT_TRUE(spawned->getComponent<TestHolder>()->created()) << "creation runs at once";
  // The spawned root is found as Thing, while the instance in the scene is called Inst, so this
  // path cannot pick up the wrong Part. The half turn about z puts the part below the root: 10 - 1
  // = 9, where an unturned one would be at 11.
  sl::Vec3 part = e->find("Thing/Part")->transform().position();
  EXPECT_NEAR(part.y, 9, 1e-4) << "children follow the root's rotation";
}

TEST(SceneLoader, BadFilesGiveAClearMessage) {
  struct Case {
    const char* file;
    std::vector<const char*> mentions;
  };
  // The words cover where the fault is, what was expected and what was found, so a message that
  // drops one of these fails. The unknown_key case expects backslashes before the quotes, as the
  // message shows them escaped.
  const Case cases[] = {
      {"bad_json", {"broken/bad_json.json", "invalid JSON", "line 1"}},
      {"unknown_type", {"object \"A\"", "registered component type", "NoSuchThing"}},
      {"unknown_field", {"object \"A\"", "TestHolder.sped", "unknown field"}},
      {"wrong_type", {"object \"A\"", "TestHolder.speed", "expected a number", "found a string \"fast\""}},
      {"dangling", {"object \"A/B\"", "TestHolder.other", "dangling reference", "A/Nope"}},
      {"short_vector", {"TestHolder.offset", "3-vector", "[1,2]"}},
      {"bad_layer", {"field \"layer\"", "Nowhere"}},
      {"missing_asset", {"TestHolder.clip", "exists under assets/", "sounds/missing.wav"}},
      {"unknown_op", {"onClick[0].op", "operation of TestHolder", "fly"}},
      {"bad_arg", {"onClick[0].arg", "integer argument", "\"x\""}},
      {"unknown_key", {"object \"A\"", "unknown key \\\"colour\\\""}},
      {"array_element", {"object \"A/B\"", "peers[1]", "object path", "4"}},
      {"no_objects", {"broken/no_objects.json", "\"objects\""}},
      {"keep_child", {"object \"A/B\"", "keepAcrossLoads", "only root objects"}},
      {"ref_without_component", {"TestHolder.other", "an object with a TestHolder", "A/C"}},
  };
  for (const Case& c : cases) {
    auto e = fixtureEngine();
    // Counted after the engine is built, so objects it may already hold do not matter; the check
    // below is for equality, not for zero.
    std::size_t before = e->objectCount();
    try {
      sl::SceneLoader(*e).loadScene(std::string("broken/") + c.file + ".json");
      // Records the failure without leaving the test, so the remaining files are still tried.
      ADD_FAILURE() << c.file << " loaded without error";
    } catch (const sl::ContentError& err) {
      std::string msg = err.what();
      for (const char* m : c.mentions)
        EXPECT_NE(msg.find(m), std::string::npos) << c.file << ": " << msg << "\n  lacks: " << m;
    }
    EXPECT_EQ(e->objectCount(), before) << c.file << ": a failed load leaves nothing behind";
  }
}

TEST(SceneLoader, RegistryCreatesByNameAndRejectsUnknownTypes) {
  sl::Engine e;
  sl::Object* o = e.createObject("o");
  EXPECT_NE(sl::addComponentByName(*o, "TestHolder"), nullptr);
  // An unknown name gives null here and no exception; in a scene file the same mistake is a
  // ContentError, as the unknown_type case shows.
  EXPECT_EQ(sl::addComponentByName(*o, "Nope"), nullptr);
  const sl::TypeInfo* t = sl::ComponentRegistry::global().find("TestHolder");
  ASSERT_NE(t, nullptr);
  // For an array field, kind describes one element and isArray tells that there are several.
  EXPECT_EQ(t->field("peers")->kind, sl::FieldKind::ObjectRef);
  EXPECT_TRUE(t->field("peers")->isArray);
  EXPECT_EQ(t->op("bump")->param, sl::OpParam::Int);
}

namespace {

// n must not be negative, since the cast would turn it into a huge size for reserve. Zero gives an
// empty string.
std::string repeat(const std::string& s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// An object nested `depth` levels deep through "children".
std::string nestedChildren(int depth) {
  // The openings are written first and closed afterwards, without recursion, so 20000 levels cost
  // no stack here. A depth of 2 gives two objects named n around the leaf.
  return repeat(R"({"name":"n","children":[)", depth) + R"({"name":"leaf"})" + repeat("]}", depth);
}

std::string scene(const std::string& objects) { return R"({"objects":[)" + objects + "]}"; }

std::string holder(const std::string& fields) {
  return scene(R"({"name":"A","components":[{"type":"TestHolder",)" + fields + "}]}");
}

// Written for the cases that bring no project file. The name Bad matches scenes/Bad.json, and
// layer 8 exists so that 4294967304, which is 2^32 + 8, would pass as valid if it were cut to 32
// bits.
const std::string kProject = R"({"scenes":["Bad"],"layers":{"8":"Obstacle"}})";

}  // namespace

// The three readers share one table because they owe the same promise: content that is out of
// range or nests too far ends in a ContentError, not in a wrapped value or an exhausted stack.
TEST(ContentReaders, BadNumbersAndRecursiveContentAreBadContentNotACrash) {
  enum class Reader { Scene, Template, Project };
  struct Case {
    const char* name;
    Reader reader;
    // Keyed by path relative to the content folder. Parent folders other than scenes and templates
    // are not created, so paths must stay within those two or the root.
    std::map<std::string, std::string> files;  // under a fresh content folder
    std::vector<std::string> mentions;
  };
  // The numbers fail at different stages. 1e99999 is too large even for a double, so the parser
  // refuses it; 1e300 and 1e39 parse but exceed a float, whose largest value is about 3.4e38.
  // 18446744073709551615 is 2^64 - 1, which would look like a harmless -1 if read as signed. The
  // 90 brackets stay under the limit of 100 on purpose, so that the value gets as far as the type
  // check and its description has to be shortened. In the two-template cycle, ./templates/a.json
  // must count as the same file as templates/a.json.
  std::vector<Case> cases = {
      {"scene: number overflow",
       Reader::Scene,
       {{"scenes/Bad.json", scene(R"({"name":"A","position":[1e99999,0,0]})")}},
       {"scenes/Bad.json", "invalid JSON", "1e99999"}},
      {"scene: beyond the float range",
       Reader::Scene,
       {{"scenes/Bad.json", scene(R"({"name":"A","position":[1e300,0,0]})")}},
       {"object \"A\"", "position", "float range"}},
      {"scene: float field beyond the float range",
       Reader::Scene,
       {{"scenes/Bad.json", holder(R"("speed": 1e39)")}},
       {"TestHolder.speed", "float range"}},
      {"scene: integer field beyond int",
       Reader::Scene,
       {{"scenes/Bad.json", holder(R"("count": 99999999999)")}},
       {"TestHolder.count", "-2147483648 to 2147483647", "99999999999"}},
      {"scene: integer field beyond 64 bits",
       Reader::Scene,
       {{"scenes/Bad.json", holder(R"("count": 18446744073709551615)")}},
       {"TestHolder.count", "-2147483648 to 2147483647"}},
      {"scene: layer that wraps to a valid one",
       Reader::Scene,
       {{"scenes/Bad.json", scene(R"({"name":"A","layer":4294967304})")}},
       {"field \"layer\"", "4294967304"}},
      {"scene: children nested twenty thousand deep",
       Reader::Scene,
       {{"scenes/Bad.json", scene(nestedChildren(20000))}},
       {"scenes/Bad.json", "nested deeper than 100 levels"}},
      {"scene: field value nested fifty thousand deep",
       Reader::Scene,
       {{"scenes/Bad.json", holder(R"("speeds": )" + repeat("[", 50000) + repeat("]", 50000))}},
       {"scenes/Bad.json", "nested deeper than 100 levels", "line 1"}},
      {"scene: brackets inside strings do not count",
       Reader::Scene,
       {{"scenes/Bad.json", holder(R"("label": ")" + repeat("[{", 5000) + R"(", "speed": "x")")}},
       {"TestHolder.speed", "expected a number"}},
      {"scene: a deep wrong value is described briefly",
       Reader::Scene,
       {{"scenes/Bad.json", holder(R"("label": )" + repeat("[", 90) + repeat("]", 90))}},
       {"TestHolder.label", "expected a string", "an array [[[[", "..."}},
      {"template: instances itself",
       Reader::Template,
       {{"templates/bad.json", scene(R"({"name":"S","children":[{"name":"again","template":"templates/bad.json"}]})")}},
       {"templates/bad.json", "object \"S/again\"", "template cycle: templates/bad.json -> templates/bad.json"}},
      {"template: instances itself through another",
       Reader::Scene,
       {{"scenes/Bad.json", scene(R"({"name":"I","template":"templates/a.json"})")},
        {"templates/a.json", scene(R"({"name":"A","children":[{"name":"b","template":"templates/b.json"}]})")},
        {"templates/b.json", scene(R"({"name":"B","children":[{"name":"a","template":"./templates/a.json"}]})")}},
       {"templates/b.json", "template cycle: templates/a.json -> templates/b.json -> templates/a.json"}},
      {"template: number overflow",
       Reader::Template,
       {{"templates/bad.json", scene(R"({"name":"T","scale":[1,-1e99999,1]})")}},
       {"templates/bad.json", "invalid JSON", "1e99999"}},
      {"template: children nested twenty thousand deep",
       Reader::Template,
       {{"templates/bad.json", scene(nestedChildren(20000))}},
       {"templates/bad.json", "nested deeper than 100 levels"}},
      {"project: number overflow",
       Reader::Project,
       {{"project.json", R"({"scenes":["Bad"],"layers":{"8":"Obstacle"},"version":1e99999})"}},
       {"project.json", "invalid JSON", "1e99999"}},
      {"project: nested a hundred thousand deep",
       Reader::Project,
       {{"project.json", R"({"scenes":["Bad"],"extra":)" + repeat("[", 100000) + repeat("]", 100000) + "}"}},
       {"project.json", "nested deeper than 100 levels"}},
      {"project: layer number with trailing letters",
       Reader::Project,
       {{"project.json", R"({"scenes":["Bad"],"layers":{"8abc":"Obstacle"}})"}},
       {"project.json", "field \"layers\"", "8abc"}},
  };
  // A chain of templates deeper than any real content, without a cycle.
  Case chain{"template: nested forty templates deep", Reader::Template, {}, {"templates nested deeper than 32 levels"}};
  // t0 instantiates t1 and so on up to t39, which names t40. That makes more than the 32 levels
  // allowed while no file repeats, so the cycle check cannot be what stops it.
  for (int i = 0; i < 40; ++i)
    chain.files["templates/t" + std::to_string(i) + ".json"] = scene(
        R"({"name":"T","children":[{"name":"next","template":"templates/t)" + std::to_string(i + 1) + R"(.json"}]})");
  // Ends the chain in a real file, so a reader without the limit would load it all and the case
  // would fail, rather than meet a missing template.
  chain.files["templates/t40.json"] = scene(R"({"name":"end"})");
  // The Template reader opens bad.json, so this is the way into the chain.
  chain.files["templates/bad.json"] = scene(R"({"name":"start","template":"templates/t0.json"})");
  cases.push_back(chain);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = sl::test::tempDir("content-readers");
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/templates");
    std::ofstream(dir + "/project.json") << kProject;
    // Written after the default project file, so a case with its own project.json replaces it.
    // Each temporary stream is closed before the engine reads.
    for (auto& [path, text] : c.files) std::ofstream(dir + "/" + path) << text;
    sl::EngineOptions o;
    o.assetsDir = dir;
    sl::Engine e(o);
    sl::SceneLoader::clearCache();
    std::size_t before = e.objectCount();
    try {
      switch (c.reader) {
        case Reader::Scene:
          // The project is read first in this and the next branch, with the valid default file, so
          // the error under test comes from the scene or template.
          sl::loadProject(e);
          sl::SceneLoader(e).loadScene("scenes/Bad.json");
          break;
        case Reader::Template:
          sl::loadProject(e);
          sl::SceneLoader(e).instantiate("templates/bad.json", {}, {}, nullptr);
          break;
        case Reader::Project: sl::loadProject(e); break;
      }
      ADD_FAILURE() << "read without error";
    } catch (const sl::ContentError& err) {
      std::string msg = err.what();
      for (const std::string& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << msg << "\n  lacks: " << m;
      // Some inputs hold tens of thousands of brackets, so a message that quoted the value in full
      // would break this bound. The failure text is cut to 400 characters for the same reason.
      EXPECT_LT(msg.size(), 400u) << "a message stays short: " << msg.substr(0, 400);
    }
    EXPECT_EQ(e.objectCount(), before) << "a failed load leaves nothing behind";
    // Cleared again so that later tests do not get templates from a folder that is about to be
    // deleted.
    sl::SceneLoader::clearCache();
    std::filesystem::remove_all(dir);
  }
}

TEST(ContentReaders, TheGamesTemplatesAreWithinTheLimits) {
  // The limits leave room for every template the game has.
  sl::EngineOptions o;
  sl::Engine e(o);
  sl::loadProject(e);
  // An empty list would mean the project was not really read, and the rest would then prove
  // little.
  ASSERT_FALSE(e.buildList().empty());
  // Templates live in subfolders too (templates/obstacles/...); every .json below is one.
  const std::filesystem::path root = std::filesystem::path(STUNTLINE_SOURCE_DIR) / "assets";
  int count = 0;
  for (auto& entry : std::filesystem::recursive_directory_iterator(root / "templates")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // The loader takes paths relative to the assets folder, in the form
    // templates/obstacles/name.json; generic_string gives forward slashes on any platform.
    std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
    // One engine takes in all the templates, and a failing one is reported by its path without
    // stopping the walk.
    EXPECT_NO_THROW(sl::SceneLoader(e).instantiate(rel, {}, {}, nullptr)) << rel;
    ++count;
  }
  // Without this check an empty templates folder would pass, as the loop would have tested
  // nothing.
  EXPECT_GT(count, 0);
}
