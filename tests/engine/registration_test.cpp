// The start-up lists: every component type the content uses is registered by the engine's
// and the game's lists alone, and running the lists again changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene/project.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"
#include "support/fixture_engine.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kAssets = std::string(STUNTLINE_SOURCE_DIR) + "/assets";

// Every scene and template file of the game, relative to assets/.
std::vector<std::string> contentFiles() {
  std::vector<std::string> r;
  for (const char* dir : {"scenes", "templates"})
    for (auto& f : fs::recursive_directory_iterator(kAssets + "/" + dir))
      if (f.path().extension() == ".json") r.push_back(fs::relative(f.path(), kAssets).string());
  // Directory iteration has no fixed order, so sorting gives the tests the same sequence and the
  // same failure order on each machine.
  std::sort(r.begin(), r.end());
  return r;
}

// Walks the object tree depth first and adds component type names to out. The set drops repeats
// within a file. Entries without a string "type" are passed over, so such an entry shows up in no
// test that relies on this.
void collectTypes(const nlohmann::json& objects, std::set<std::string>& out) {
  if (!objects.is_array()) return;
  for (auto& o : objects) {
    if (o.contains("components") && o["components"].is_array())
      for (auto& c : o["components"])
        if (c.contains("type") && c["type"].is_string()) out.insert(c["type"].get<std::string>());
    if (o.contains("children")) collectTypes(o["children"], out);
  }
}

// A document with no "objects" key yields an empty set, while a file that can't be read or parsed
// throws out of json::parse and fails the calling test.
std::set<std::string> typesIn(const std::string& relative) {
  std::ifstream in(kAssets + "/" + relative);
  auto doc = nlohmann::json::parse(in);
  std::set<std::string> types;
  collectTypes(doc.value("objects", nlohmann::json::array()), types);
  return types;
}

sl::ComponentRegistry listsOnly() {
  sl::ComponentRegistry r;
  sl::registerEngineComponents(r);
  sl::game::registerGameComponents(r);
  return r;
}

}  // namespace

TEST(ComponentLists, EveryTypeTheContentNamesComesFromTheEngineOrGameList) {
  const sl::ComponentRegistry lists = listsOnly();
  const auto files = contentFiles();
  ASSERT_GE(files.size(), 8u) << "the content folder was not found";
  // Counts distinct types per file, so a type used in two files counts twice. The final check
  // needs more than one type per file on average: with 8 files, at least 9.
  std::size_t seen = 0;
  for (const std::string& f : files) {
    const auto types = typesIn(f);
    seen += types.size();
    for (const std::string& t : types)
      EXPECT_NE(lists.find(t), nullptr) << f << " uses " << t << ", which no list registers";
  }
  EXPECT_GT(seen, files.size()) << "the files were read but no component type was found in them";
}

// The real loader over every scene and template, headless, the way the game starts.
TEST(ComponentLists, EverySceneAndTemplateLoads) {
  const std::string dir = sl::test::tempDir("all-content");
  for (const std::string& f : contentFiles()) {
    // A new engine for each file keeps objects and state left by one scene from hiding a fault in
    // the next.
    sl::Engine e;
    sl::game::installGameSubsystems(e);
    e.setSettings(sl::Settings::open(dir));
    sl::loadProject(e);
    try {
      if (f.rfind("scenes/", 0) == 0) {
        // Scenes load by bare name, so "scenes/Showcase.json" becomes "Showcase"; templates below
        // keep their path relative to assets.
        e.loadSceneNow(fs::path(f).stem().string());
        EXPECT_FALSE(e.roots().empty()) << f;
      } else {
        EXPECT_NE(e.instantiate(f, {0, 0, 0}, sl::Quat{}), nullptr) << f;
      }
      // The frames run inside the try, so a ContentError thrown while updating is also reported
      // against this file and the loop goes on.
      e.runFrames(2);
    } catch (const sl::ContentError& err) {
      ADD_FAILURE() << f << ": " << err.what();
    }
  }
}

TEST(ComponentLists, RunningTheListsAgainChangesNothing) {
  sl::ComponentRegistry r = listsOnly();
  const auto before = r.names();
  const sl::TypeInfo* body = r.find("RigidBody");
  ASSERT_NE(body, nullptr);
  const std::size_t fields = body->fields.size();
  sl::registerEngineComponents(r);
  sl::game::registerGameComponents(r);
  EXPECT_EQ(r.names(), before);
  // Compares addresses, not contents: a TypeInfo pointer taken earlier must stay good after a
  // repeated registration.
  EXPECT_EQ(r.find("RigidBody"), body);
  EXPECT_EQ(body->fields.size(), fields) << "the description ran twice";
}

namespace {
struct Impostor : sl::Component {};
void describeImpostor(sl::TypeBuilder<Impostor>&) {}
}  // namespace

// Repeating a name with its own type is harmless, as the test above shows; only a different C++
// type under that name throws.
TEST(ComponentLists, AnotherTypeUnderATakenNameIsRefused) {
  sl::ComponentRegistry r = listsOnly();
  EXPECT_THROW(r.add<Impostor>("RigidBody", &describeImpostor), std::logic_error);
  auto kept = r.find("RigidBody")->create();
  EXPECT_NE(dynamic_cast<sl::RigidBody*>(kept.get()), nullptr) << "the first registration was replaced";
  // The refusal is about the name alone, so the same type goes in under a free one.
  EXPECT_TRUE(r.add<Impostor>("Impostor", &describeImpostor));
  EXPECT_NE(r.find("Impostor"), nullptr);
}
