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

// A component with one field for each kind of value the registry can set, including references,
// arrays and an event. The tests below read the fields back to see what the loader made of a file.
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
  // Sum of the amounts passed to bump, kept out of the registry so that only a call can change it.
  int bumped = 0;
  // Counts the onFieldsApplied calls, so a test can tell one call from none or several.
  int fieldsAppliedCalls = 0;
  void bump(int by) { bumped += by; }
  void onFieldsApplied() override { ++fieldsAppliedCalls; }
};

// The strings are the keys used in scene and template files, and they come back in error messages
// such as TestHolder.speed. Changing one breaks the content and the expected messages that name
// it. An op is what an event in a file can call by name.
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

// Loads one scene and checks the values on object A, then the event, then an inactive child. The
// references are compared by address, so they must lead to the very objects that find returns.
TEST(SceneLoader, SetsEveryFieldKindAndResolvesReferences) {
  auto e = fixtureEngine();
  e->loadSceneNow("Holders");
  sl::Object* a = e->find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, "Player");
  EXPECT_EQ(a->layer(), 9);
  // The angle is compared with a tolerance, as rotations are subject to float rounding.
  EXPECT_NEAR(a->transform().eulerAngles().z, 90, 1e-3);
  auto* h = a->getComponent<TestHolder>();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, 7);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  EXPECT_EQ(h->label, "hi");
  EXPECT_EQ(h->offset, (sl::Vec3{1, 2, 3}));
  EXPECT_EQ(h->tint, (sl::Color{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(h->other.get(), e->find("B")->getComponent<TestHolder>());
  EXPECT_EQ(h->peer.get(), e->find("B"));
  EXPECT_EQ(h->spawn.path, "templates/thing.json");
  EXPECT_EQ(h->clip.path, "sounds/blip.wav");
  EXPECT_EQ(h->speeds, (std::vector<float>{1, 2.5f}));
  ASSERT_EQ(h->peers.size(), 2u);
  EXPECT_EQ(h->peers[1].get(), e->find("B"));
  // Exactly one call, even though many fields were set.
  EXPECT_EQ(h->fieldsAppliedCalls, 1);
  EXPECT_EQ(e->find("B")->layer(), 8);

  // The event sits on A but its target is B, so the 5 arrives in B's counter.
  h->onClick.invoke();
  EXPECT_EQ(e->find("B")->getComponent<TestHolder>()->bumped, 5) << "events call registered operations by name";

  // Switched off in the file in two ways: the component is disabled, and its object is inactive,
  // so creation has not run.
  auto* kid = e->find("A/Kid")->getComponent<TestHolder>();
  EXPECT_FALSE(kid->enabled());
  EXPECT_FALSE(kid->created()) << "inactive objects are not created yet";
}

// A reference written inside a template must lead into the instance it belongs to, not to the
// template's own names or to another instance.
TEST(SceneLoader, TemplateInstancesKeepTheirOwnReferences) {
  auto e = fixtureEngine();
  e->loadSceneNow("Holders");
  sl::Object* inst = e->find("Inst");
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->tag, "hurdle");
  // The place comes from the scene, while the tag checked above can come from the template.
  EXPECT_EQ(inst->transform().position(), (sl::Vec3{5, 0, 0}));
  auto* h = inst->getComponent<TestHolder>();
  EXPECT_EQ(h->peer.get(), e->find("Inst/Part"));

  // Instantiating from code gives the root its place and rotation directly, and the copy keeps the
  // template's own name, Thing, which the lookup below relies on.
  sl::Object* spawned = e->instantiate("templates/thing.json", {0, 10, 0}, sl::Quat::euler({0, 0, 180}));
  EXPECT_TRUE(spawned->getComponent<TestHolder>()->created()) << "creation runs at once";
  sl::Vec3 part = e->find("Thing/Part")->transform().position();
  // The root is at height 10 and turned half way round, so a part one unit above it ends one unit
  // below: 10 - 1 = 9. The sine of 180 degrees is not exactly zero in floats, hence the tolerance.
  EXPECT_NEAR(part.y, 9, 1e-4) << "children follow the root's rotation";
}

// Each file under broken/ has one mistake, and the error must name the place, what was expected
// and what was found. Each listed piece of text is searched on its own, so the wording between
// them can change freely.
TEST(SceneLoader, BadFilesGiveAClearMessage) {
  struct Case {
    const char* file;
    std::vector<const char*> mentions;
  };
  // The unknown_key text holds real backslashes: the message shows the key between escaped quotes.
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
    // A new engine for each file, so objects left by one case cannot upset the count of the next.
    auto e = fixtureEngine();
    std::size_t before = e->objectCount();
    try {
      sl::SceneLoader(*e).loadScene(std::string("broken/") + c.file + ".json");
      ADD_FAILURE() << c.file << " loaded without error";
    } catch (const sl::ContentError& err) {
      std::string msg = err.what();
      for (const char* m : c.mentions)
        EXPECT_NE(msg.find(m), std::string::npos) << c.file << ": " << msg << "\n  lacks: " << m;
    }
    // Checked after the catch, so it also covers files that fail late, for example on a reference
    // that is looked up once the objects exist.
    EXPECT_EQ(e->objectCount(), before) << c.file << ": a failed load leaves nothing behind";
  }
}

// The registry is global, so a bare engine with no project can already use it. An unknown name
// gives null here, where the same name in a scene file is an error.
TEST(SceneLoader, RegistryCreatesByNameAndRejectsUnknownTypes) {
  sl::Engine e;
  sl::Object* o = e.createObject("o");
  EXPECT_NE(sl::addComponentByName(*o, "TestHolder"), nullptr);
  EXPECT_EQ(sl::addComponentByName(*o, "Nope"), nullptr);
  const sl::TypeInfo* t = sl::ComponentRegistry::global().find("TestHolder");
  ASSERT_NE(t, nullptr);
  // For an array, kind is the kind of one element, and isArray tells it apart from a single
  // reference.
  EXPECT_EQ(t->field("peers")->kind, sl::FieldKind::ObjectRef);
  EXPECT_TRUE(t->field("peers")->isArray);
  EXPECT_EQ(t->op("bump")->param, sl::OpParam::Int);
}

namespace {

// Reserves the whole length first, since some cases ask for a hundred thousand copies.
std::string repeat(const std::string& s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// An object nested `depth` levels deep through "children".
std::string nestedChildren(int depth) {
  // Opens and closes the same number of levels, so the JSON is valid and only its depth is at
  // fault. Depth 1 gives {"name":"n","children":[{"name":"leaf"}]}. Each level costs two brackets,
  // one object and one array, so 20000 levels nest about 40000 deep.
  return repeat(R"({"name":"n","children":[)", depth) + R"({"name":"leaf"})" + repeat("]}", depth);
}

// Takes the text between the brackets of the object list, so several objects need their own
// commas.
std::string scene(const std::string& objects) { return R"({"objects":[)" + objects + "]}"; }

// A scene with one object A holding a TestHolder. The fields follow a comma, so they must not be
// empty and must not end in a comma.
std::string holder(const std::string& fields) {
  return scene(R"({"name":"A","components":[{"type":"TestHolder",)" + fields + "}]}");
}

// The default project of a case, with layer 8 as its one named layer. The layer 4294967304 used
// below is 2^32 + 8: cut to 32 bits it would pass as this valid layer, so the range has to be
// checked before the number is narrowed.
const std::string kProject = R"({"scenes":["Bad"],"layers":{"8":"Obstacle"}})";

}  // namespace

// Extreme or endless content must end in a ContentError with a short message, not in a crash, a
// wrapped number or a stack overflow. Each case writes a content folder, runs one of three readers
// on it and checks the message and the object count.
TEST(ContentReaders, BadNumbersAndRecursiveContentAreBadContentNotACrash) {
  // Which call is expected to fail: loading a scene, instantiating a template or loading the
  // project itself.
  enum class Reader { Scene, Template, Project };
  struct Case {
    const char* name;
    Reader reader;
    std::map<std::string, std::string> files;  // under a fresh content folder
    std::vector<std::string> mentions;
  };
  // The numbers probe different limits: 1e99999 is too large for a double and fails as JSON, while
  // 1e300 and 1e39 are valid doubles beyond the float range of about 3.4e38. The 90 brackets in
  // the label stay under the depth limit of 100, with five more levels around them, so that case
  // reaches the type check and tests how the value is described. The 10000 brackets inside a
  // string must not count as depth: its error is about speed instead.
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
  // File t0 points to t1, and so on up to t39, which points to t40.
  for (int i = 0; i < 40; ++i)
    chain.files["templates/t" + std::to_string(i) + ".json"] = scene(
        R"({"name":"T","children":[{"name":"next","template":"templates/t)" + std::to_string(i + 1) + R"(.json"}]})");
  // The last link exists, so the chain is complete and only its length can be the reason for the
  // refusal.
  chain.files["templates/t40.json"] = scene(R"({"name":"end"})");
  // The entry point has the name that the template reader below opens.
  chain.files["templates/bad.json"] = scene(R"({"name":"start","template":"templates/t0.json"})");
  cases.push_back(chain);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = sl::test::tempDir("content-readers");
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/templates");
    // Written before the case's own files, so a project case replaces it: opening a stream this
    // way empties the file first. Each stream is a temporary that closes at the end of its
    // statement, so the text is on disk before the engine reads it.
    std::ofstream(dir + "/project.json") << kProject;
    for (auto& [path, text] : c.files) std::ofstream(dir + "/" + path) << text;
    sl::EngineOptions o;
    o.assetsDir = dir;
    sl::Engine e(o);
    // The cache is shared between engines, and the cases reuse names such as templates/bad.json.
    // Without this a case could be given the content of the one before it.
    sl::SceneLoader::clearCache();
    std::size_t before = e.objectCount();
    try {
      // The scene and template readers need a good project first, so for them an error from
      // loadProject would show up as a message lacking the expected text.
      switch (c.reader) {
        case Reader::Scene:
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
      // The input can be a hundred thousand brackets long, so the message may quote only a little
      // of it. The failure text is cut for the same reason.
      EXPECT_LT(msg.size(), 400u) << "a message stays short: " << msg.substr(0, 400);
    }
    EXPECT_EQ(e.objectCount(), before) << "a failed load leaves nothing behind";
    // Cleared again before the folder goes, so later tests do not meet content whose files are
    // gone.
    sl::SceneLoader::clearCache();
    std::filesystem::remove_all(dir);
  }
}

// Uses the default options, so the engine reads the game's own assets rather than a folder made
// for the test.
TEST(ContentReaders, TheGamesTemplatesAreWithinTheLimits) {
  // The limits leave room for every template the game has.
  sl::EngineOptions o;
  sl::Engine e(o);
  sl::loadProject(e);
  // Stops here if the project gave no scenes, as the loop below would then prove little.
  ASSERT_FALSE(e.buildList().empty());
  // Templates live in subfolders too (templates/obstacles/...); every .json below is one.
  const std::filesystem::path root = std::filesystem::path(STUNTLINE_SOURCE_DIR) / "assets";
  int count = 0;
  for (auto& entry : std::filesystem::recursive_directory_iterator(root / "templates")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    // The loader takes paths relative to the assets, with forward slashes on every platform.
    std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
    EXPECT_NO_THROW(sl::SceneLoader(e).instantiate(rel, {}, {}, nullptr)) << rel;
    ++count;
  }
  // An empty folder would pass the loop without testing anything.
  EXPECT_GT(count, 0);
}

// --- template instances built when first activated ---

namespace {

// A content folder of its own: the files given, and the project's layers.
struct LazyContent {
  // Makes the folders first, as a stream does not create them, so files can only go under scenes/,
  // templates/ or the root. The cache is cleared because every test reuses the same template names
  // with different content.
  explicit LazyContent(const std::map<std::string, std::string>& files) : dir(sl::test::tempDir("lazy")) {
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/templates");
    std::ofstream(dir + "/project.json") << R"({"scenes":["Lazy","Eager"],"layers":{"8":"Obstacle"}})";
    write(files);
    sl::SceneLoader::clearCache();
  }
  // The engines made from this folder read templates late, on activation, so the object must
  // outlive any activation that is still to come.
  ~LazyContent() {
    sl::SceneLoader::clearCache();
    std::filesystem::remove_all(dir);
  }
  // Replaces a file that already exists rather than adding to it.
  void write(const std::map<std::string, std::string>& files) const {
    for (auto& [path, text] : files) std::ofstream(dir + "/" + path) << text;
  }
  // Each call gives a separate engine on the same folder with its project loaded, which lets a
  // test compare two ways of loading the same files.
  std::unique_ptr<sl::Engine> engine() const {
    sl::EngineOptions o;
    o.assetsDir = dir;
    auto e = std::make_unique<sl::Engine>(o);
    sl::loadProject(*e);
    return e;
  }
  std::string dir;
};

// A root with its own tag, layer and pose, a part that refers back, and a template inside.
const std::map<std::string, std::string> kLazyTemplates = {
    {"templates/part.json",
     R"({"objects":[{"name":"Thing","tag":"hurdle","layer":8,"position":[0,1,0],"rotation":[0,0,30],
         "components":[{"type":"TestHolder","count":3,"peer":"Thing/Part"}],
         "children":[{"name":"Part","position":[1,0,0],"components":[{"type":"TestHolder","peer":"Thing"}]},
                     {"name":"Inner","template":"templates/leaf.json","position":[2,0,0]}]}]})"},
    {"templates/leaf.json", R"({"objects":[{"name":"Leaf","components":[{"type":"TestHolder","label":"leaf"}]}]})"},
};

// The scene tree of a dump, without the scene's name and clock.
std::string objectsOf(const std::string& dump) { return dump.substr(dump.find("\"objects\"")); }

// A scene with a template slot under a Root at x = 10, so a mix-up between local and world
// positions shows. The overrides are put before the "active" key, so they are either empty or end
// in a comma, such as "tag":"Player", with its comma.
std::string slotScene(const std::string& overrides, bool active) {
  return R"({"objects":[{"name":"Root","position":[10,0,0],"children":[{"name":"Slot","template":"templates/part.json",)" +
         overrides + R"("active":)" + (active ? "true" : "false") + "}]}]}";
}

}  // namespace

// Loads the same slot twice, once active so that it is built with the scene and once inactive so
// that it waits. After activation the two scene trees must be equal as text, which covers more
// than the single checks before it.
TEST(LazyInstances, AnInstanceBuiltOnActivationIsTheOneTheLoaderWouldHaveBuilt) {
  struct Case {
    const char* name;
    std::string overrides;  // the instance's own keys in the scene file
    bool moveFirst;         // the game places the slot before activating it (a bike on its spawn)
  };
  const Case cases[] = {
      {"the template's own tag, layer and pose", "", false},
      {"the scene's position and tag", R"("position":[5,0,0],"tag":"Player",)", false},
      {"the scene's rotation, scale and layer", R"("rotation":[0,0,90],"scale":[2,2,2],"layer":"Obstacle",)", false},
      {"placed by the game before activation", R"("rotation":[0,0,90],)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, as the templates are shared by several tests and each case adds its own two scenes.
    auto files = kLazyTemplates;
    files["scenes/Lazy.json"] = slotScene(c.overrides, false);
    files["scenes/Eager.json"] = slotScene(c.overrides, true);
    LazyContent content(files);

    auto eager = content.engine();
    eager->loadSceneNow("Eager");
    auto lazy = content.engine();
    lazy->loadSceneNow("Lazy");
    sl::Object* slot = lazy->find("Root/Slot");
    ASSERT_NE(slot, nullptr);
    // Until it is activated the slot is one bare object that only knows the path of its template.
    EXPECT_TRUE(slot->placeholder());
    EXPECT_EQ(slot->lazyTemplate(), "templates/part.json");
    EXPECT_EQ(slot->transform().childCount(), 0u);
    EXPECT_TRUE(slot->components().empty());
    // The waiting scene must really hold fewer objects, or nothing was saved by waiting.
    EXPECT_LT(lazy->objectCount(), eager->objectCount());

    if (c.moveFirst) {
      // A world position: with Root at x = 10 the slot's local x becomes -7. Building must keep
      // this place and not go back to the one in the scene or template. The eager slot is moved
      // too, so the dumps stay comparable.
      slot->transform().setPosition({3, 3, 0});
      eager->find("Root/Slot")->transform().setPosition({3, 3, 0});
    }
    // Activation reads the template and builds it in place, so the pointer to the slot stays good.
    slot->setActive(true);
    EXPECT_FALSE(slot->placeholder());
    EXPECT_EQ(lazy->objectCount(), eager->objectCount());
    auto* h = slot->getComponent<TestHolder>();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->created() && h->enabled()) << "activation wakes what it built";
    // The template calls this part Thing/Part, but the reference must follow the slot, which is
    // named Slot here.
    EXPECT_EQ(h->peer.get(), lazy->find("Root/Slot/Part"));
    EXPECT_EQ(lazy->find("Root/Slot/Part")->getComponent<TestHolder>()->peer.get(), slot);
    ASSERT_NE(lazy->find("Root/Slot/Inner"), nullptr);
    EXPECT_EQ(lazy->find("Root/Slot/Inner")->getComponent<TestHolder>()->label, "leaf");
    // Only the object part is compared, as the two scenes have different names.
    EXPECT_EQ(objectsOf(sl::dumpScene(*lazy)), objectsOf(sl::dumpScene(*eager)));
  }
}

// Builds and releases one slot again and again. Every release must bring back the state after
// loading, and every build must give the same result as the first.
TEST(LazyInstances, ReleasingReturnsThePlaceholderAndLeavesNothingBehind) {
  auto files = kLazyTemplates;
  files["scenes/Lazy.json"] = slotScene(R"("position":[5,0,0],)", false);
  LazyContent content(files);
  auto e = content.engine();
  e->loadSceneNow("Lazy");
  sl::Object* slot = e->find("Root/Slot");
  // Counted while the slot is still a placeholder, so this is the number to return to.
  const std::size_t before = e->objectCount();
  const std::string asLoaded = objectsOf(sl::dumpScene(*e));

  slot->transform().setPosition({40, 2, 0});
  slot->setActive(true);
  const std::string firstBuild = objectsOf(sl::dumpScene(*e));
  // A reference rather than a pointer, because it turns false once the component is destroyed and
  // can still be asked then.
  sl::Ref<TestHolder> first = slot->getComponent<TestHolder>()->refAs<TestHolder>();
  sl::SceneLoader(*e).release(*slot);
  // Released objects are freed later, so the count is right only after this call or the end of a
  // frame.
  e->flushDestroyed();
  EXPECT_TRUE(slot->placeholder());
  EXPECT_FALSE(slot->activeSelf());
  EXPECT_FALSE(first) << "the template's components went with it";
  EXPECT_TRUE(slot->components().empty());
  EXPECT_EQ(e->objectCount(), before);
  // The slot was moved to x = 40 before it was built, so this also shows that release puts back
  // the position from the file, x = 5.
  EXPECT_EQ(objectsOf(sl::dumpScene(*e)), asLoaded) << "the placeholder as its file has it";

  // Many rounds, so that even one object left behind or a small drift in the pose per round is
  // found. The checks in the loop are ASSERTs, so the first bad round ends the test.
  for (int i = 0; i < 200; ++i) {
    // Needed in each round, as release has put the slot back to its place in the file.
    slot->transform().setPosition({40, 2, 0});
    slot->setActive(true);
    ASSERT_EQ(objectsOf(sl::dumpScene(*e)), firstBuild) << "round " << i;
    sl::SceneLoader(*e).release(*slot);
    e->runFrames(1);  // the end of a frame frees what was released
    ASSERT_EQ(e->objectCount(), before) << "round " << i;
  }
  sl::SceneLoader(*e).release(*slot);  // a placeholder stays as it is
  EXPECT_EQ(objectsOf(sl::dumpScene(*e)), asLoaded);
}

// The price of reading templates late is that their errors appear late. Activation must then throw
// the same kind of clear error as a scene load, and leave the slot as it was.
TEST(LazyInstances, ABadTemplateIsNamedWhenItIsActivatedAndThePlaceholderStays) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> mentions;
  };
  const Case cases[] = {
      {"a wrong field value",
       {{"templates/part.json", R"({"objects":[{"name":"T","children":[{"name":"A","components":[
          {"type":"TestHolder","speed":"fast"}]}]}]})"}},
       {"templates/part.json", "object \"T/A\"", "TestHolder.speed", "found a string \"fast\""}},
      {"a template inside that is not there",
       {{"templates/part.json",
         R"({"objects":[{"name":"T","children":[{"name":"In","template":"templates/gone.json"}]}]})"}},
       {"templates/part.json", "object \"T/In\"", "templates/gone.json"}},
      {"a template that contains itself",
       {{"templates/part.json",
         R"({"objects":[{"name":"T","children":[{"name":"Again","template":"templates/part.json"}]}]})"}},
       {"template cycle: templates/part.json -> templates/part.json"}},
      {"invalid JSON",
       {{"templates/part.json", R"({"objects":[{"name":"T",]})"}},
       {"templates/part.json", "invalid JSON"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto files = c.files;
    files["scenes/Lazy.json"] = slotScene("", false);
    LazyContent content(files);
    auto e = content.engine();
    // Loading succeeds with a broken template, since its content is not read yet.
    ASSERT_NO_THROW(e->loadSceneNow("Lazy")) << "the template is read when it is needed";
    sl::Object* slot = e->find("Root/Slot");
    const std::size_t before = e->objectCount();
    // The second attempt must fail in the same way as the first. Anything kept from a failed
    // build, such as a slot marked as active or a template still counted as being built, would
    // change the outcome.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        slot->setActive(true);
        ADD_FAILURE() << "activated without error";
      } catch (const sl::ContentError& err) {
        const std::string msg = err.what();
        for (const std::string& m : c.mentions) EXPECT_NE(msg.find(m), std::string::npos) << msg << "\n  lacks: " << m;
      }
      e->flushDestroyed();
      EXPECT_TRUE(slot->placeholder());
      // The failed call to setActive must be undone, or the slot would count as active with
      // nothing in it.
      EXPECT_FALSE(slot->activeSelf());
      EXPECT_TRUE(slot->components().empty());
      EXPECT_EQ(e->objectCount(), before) << "nothing half-built stays";
    }
  }

  // A template file that is not there at all is still refused when the scene loads.
  LazyContent missing({{"scenes/Lazy.json", slotScene("", false)}});
  // This folder has the scene but no templates/part.json, so the load itself must fail although
  // the slot is inactive.
  auto e = missing.engine();
  try {
    e->loadSceneNow("Lazy");
    ADD_FAILURE() << "loaded a scene whose template is missing";
  } catch (const sl::ContentError& err) {
    EXPECT_NE(std::string(err.what()).find("existing template file"), std::string::npos) << err.what();
  }
}

// Puts the same template into one scene under different conditions. Only Waiting, which is
// inactive, has no additions and is not referred to from outside, stays a placeholder.
TEST(LazyInstances, WhatKeepsAnInstanceFromWaiting) {
  auto files = kLazyTemplates;
  // Watcher comes after Referenced and points to a part inside it, which does not exist until that
  // instance is built.
  files["scenes/Lazy.json"] = R"({"objects":[
      {"name":"Referenced","template":"templates/part.json","active":false},
      {"name":"Extended","template":"templates/part.json","active":false,"children":[{"name":"Extra"}]},
      {"name":"Active","template":"templates/part.json"},
      {"name":"Waiting","template":"templates/part.json","active":false},
      {"name":"Watcher","components":[{"type":"TestHolder","peer":"Referenced/Part"}]}]})";
  LazyContent content(files);
  auto e = content.engine();
  e->loadSceneNow("Lazy");
  EXPECT_TRUE(e->find("Waiting")->placeholder());
  EXPECT_FALSE(e->find("Active")->placeholder());
  // An instance that the scene adds to is built with the scene, as the addition needs its root.
  EXPECT_FALSE(e->find("Extended")->placeholder());
  // Both children must be there: the one the scene adds and the one from the template.
  EXPECT_NE(e->find("Extended/Extra"), nullptr);
  EXPECT_NE(e->find("Extended/Part"), nullptr);
  // A reference into an instance builds it with the scene, inactive as the file has it.
  sl::Object* referenced = e->find("Referenced");
  EXPECT_FALSE(referenced->placeholder());
  EXPECT_FALSE(referenced->activeSelf());
  sl::Object* part = e->find("Referenced/Part");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(e->find("Watcher")->getComponent<TestHolder>()->peer.get(), part);
  // Being built and being created are separate steps: the part exists so that the reference can
  // lead to it, but its creation waits for the activation below.
  EXPECT_FALSE(part->getComponent<TestHolder>()->created()) << "built, not woken";
  referenced->setActive(true);
  EXPECT_TRUE(part->getComponent<TestHolder>()->created());
}

// Drives defer directly instead of through a scene file, and takes the slot through a first load,
// a reload of a changed file and a change to another template.
TEST(LazyInstances, ASlotTakesATemplateFromAFileOutsideTheAssets) {
  LazyContent content(kLazyTemplates);
  const std::string outside = sl::test::tempDir("lazy-outside");
  const std::string file = outside + "/mine.json";
  // Writes the whole file anew with the given count, which then tells which version of it was
  // loaded.
  auto level = [&](int count) {
    std::ofstream(file) << R"({"objects":[{"name":"Mine","components":[{"type":"TestHolder","count":)" +
                               std::to_string(count) +
                               R"(}],"children":[{"name":"In","template":"templates/leaf.json"}]}]})";
  };
  // The file has to exist before defer is called, which refuses a missing one, as checked further
  // down.
  level(1);
  auto e = content.engine();
  sl::SceneLoader loader(*e);
  sl::Object* slot = e->createObject("Slot");
  // Made inactive first, so that defer leaves it waiting. An active slot is filled at once, as the
  // later call shows.
  slot->setActive(false);
  loader.defer(*slot, file);
  EXPECT_TRUE(slot->placeholder());
  EXPECT_EQ(slot->lazyTemplate(), file);
  slot->setActive(true);
  ASSERT_NE(slot->getComponent<TestHolder>(), nullptr);
  EXPECT_EQ(slot->getComponent<TestHolder>()->count, 1);
  EXPECT_EQ(slot->name, "Slot") << "the slot keeps its name";
  ASSERT_NE(e->find("Slot/In"), nullptr) << "templates inside come from the assets";
  EXPECT_EQ(e->find("Slot/In")->getComponent<TestHolder>()->label, "leaf");

  // A player's file changes between loads: each load reads it afresh.
  level(2);
  // Release makes the slot a placeholder again but keeps its template, so activating it is enough
  // to load the file once more. A cached copy would still give 1.
  loader.release(*slot);
  e->flushDestroyed();
  slot->setActive(true);
  EXPECT_EQ(slot->getComponent<TestHolder>()->count, 2);

  // Another file into the same active slot: the old one goes, the new one starts at once.
  loader.defer(*slot, "templates/leaf.json");
  // Removes what is left of the old content, so the checks below see only the new one.
  e->flushDestroyed();
  ASSERT_NE(slot->getComponent<TestHolder>(), nullptr);
  EXPECT_EQ(slot->getComponent<TestHolder>()->label, "leaf");
  EXPECT_TRUE(slot->getComponent<TestHolder>()->created());
  // The leaf template has no children, so a child found here would be left over from the file
  // before.
  EXPECT_EQ(e->find("Slot/In"), nullptr);

  // Bad paths are reported by defer itself, not when the slot is activated later.
  EXPECT_THROW(loader.defer(*slot, outside + "/missing.json"), sl::ContentError);
  EXPECT_THROW(loader.defer(*slot, "../outside.json"), sl::ContentError);
  sl::Object* full = e->createObject("Full");
  full->addComponent<TestHolder>();
  // A different kind of error from the two above: the path is good, but the caller chose a slot
  // that already holds a component, which defer must not mix with a template.
  EXPECT_THROW(loader.defer(*full, file), std::logic_error) << "a slot that holds other content";
  std::filesystem::remove_all(outside);
}
