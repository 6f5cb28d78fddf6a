// Subsystems hook into the frame in the order they were installed, whatever order the scene
// first uses them in; the engine's own order is the one docs/frame-loop.md gives.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "support/fixture_engine.h"
#include "support/spy.h"

using sl::Engine;

namespace {

// A subsystem that writes "<label>.<hook>" for every hook it gets.
template <char Label>
class SpySystem : public sl::Subsystem {
 public:
  explicit SpySystem(Engine&) {}
  static inline std::vector<std::string>* log = nullptr;
  void beginFrame() override { rec("begin"); }
  void physicsStep(float) override { rec("physics"); }
  void frameStep() override { rec("frame"); }
  void lateFrame() override { rec("late"); }
  void endFrame() override { rec("end"); }
  void sceneUnloaded() override { rec("unloaded"); }

 private:
  void rec(const char* hook) {
    if (log) log->push_back(std::string(1, Label) + "." + hook);
  }
};
using SpyA = SpySystem<'a'>;
using SpyB = SpySystem<'b'>;
using SpyC = SpySystem<'c'>;

// Touches subsystems the first time it is enabled, in the order it is given.
struct Toucher : sl::Component {
  explicit Toucher(std::vector<void (*)(Engine&)> t) : touches(std::move(t)) {}
  std::vector<void (*)(Engine&)> touches;
  void onEnable() override {
    for (auto t : touches) t(engine());
  }
};
template <class T>
void touch(Engine& e) {
  e.system<T>();
}

struct LogGuard {
  std::vector<std::string> calls;
  LogGuard() { SpyA::log = SpyB::log = SpyC::log = &calls; }
  ~LogGuard() { SpyA::log = SpyB::log = SpyC::log = nullptr; }
  // The labels that got this hook, in the order they got it, for one frame's worth of calls.
  std::string order(const std::string& hook) const {
    std::string r;
    for (auto& c : calls)
      if (c.substr(2) == hook) r += c[0];
    return r;
  }
};

}  // namespace

TEST(Subsystems, HooksRunInInstallOrderWhateverOrderTheSceneTouchesThem) {
  struct Case {
    const char* name;
    std::vector<void (*)(Engine&)> touches;  // the scene's first uses, in this order
    std::string expected;                    // labels per hook: the installed ones that exist
  };
  // Installed: c, then a, then b.
  const Case cases[] = {
      {"touched in install order", {&touch<SpyC>, &touch<SpyA>, &touch<SpyB>}, "cab"},
      {"touched in reverse", {&touch<SpyB>, &touch<SpyA>, &touch<SpyC>}, "cab"},
      {"touched alphabetically", {&touch<SpyA>, &touch<SpyB>, &touch<SpyC>}, "cab"},
      {"one never touched", {&touch<SpyB>, &touch<SpyC>}, "cb"},
  };
  const char* hooks[] = {"begin", "physics", "frame", "late", "end", "unloaded"};
  for (const Case& c : cases) {
    LogGuard log;
    auto e = sl::test::fixtureEngine();
    e->install<SpyC>("c");
    e->install<SpyA>("a");
    e->install<SpyB>("b");
    sl::Object* o = e->createObject("toucher");
    o->addComponent<Toucher>(c.touches);  // enabled at once: the touches run now
    e->runFrames(1, 0.02);                // one physics step
    e->loadSceneNow("Start");
    for (const char* h : hooks) EXPECT_EQ(log.order(h), c.expected) << c.name << ": " << h;
  }
}

// A subsystem made while another's hook runs still gets the rest of that pass if it comes later.
TEST(Subsystems, OneMadeDuringAHookJoinsThePassAtItsPlace) {
  LogGuard log;
  Engine e;
  e.install<SpyA>("a");
  e.install<SpyB>("b");
  struct MakesB : sl::Component {
    void onFrame() override { engine().system<SpyB>(); }
  };
  e.system<SpyA>();
  e.createObject("o")->addComponent<MakesB>();
  e.runFrames(1);
  EXPECT_EQ(log.order("begin"), "a");  // before the component's frame step
  EXPECT_EQ(log.order("frame"), "ab");
  EXPECT_EQ(log.order("end"), "ab");
}

TEST(Subsystems, UsingOneNobodyInstalledOrInstallingOneTwiceIsRefused) {
  Engine e;
  try {
    e.system<SpyA>();
    ADD_FAILURE() << "an uninstalled subsystem was made";
  } catch (const std::logic_error& err) {
    EXPECT_NE(std::string(err.what()).find("SpySystem<"), std::string::npos) << err.what();
  }
  EXPECT_EQ(e.findSystem<SpyA>(), nullptr);
  e.install<SpyA>("a");
  EXPECT_THROW(e.install<SpyA>("a again"), std::logic_error);
  EXPECT_NE(&e.system<SpyA>(), nullptr);
  EXPECT_EQ(e.findSystem<SpyA>(), &e.system<SpyA>());
}

// Installing only declares the place: nothing is made until a scene or a caller uses it.
TEST(Subsystems, InstallingMakesNothingUntilFirstUse) {
  Engine e;
  EXPECT_EQ(e.findSystem<sl::PhysicsWorld>(), nullptr);
  EXPECT_EQ(e.findSystem<sl::UiSystem>(), nullptr);
  e.runFrames(3);
  EXPECT_EQ(e.findSystem<sl::PhysicsWorld>(), nullptr);
  sl::TweenSystem& t = e.system<sl::TweenSystem>();
  EXPECT_EQ(e.findSystem<sl::TweenSystem>(), &t);
  EXPECT_EQ(e.findSystem<sl::PhysicsWorld>(), nullptr);
}

namespace {
// The order the frame-loop document lists, as written there: "Subsystem order: `a`, `b`, ...".
std::vector<std::string> documentedOrder() {
  std::ifstream in(std::string(STUNTLINE_SOURCE_DIR) + "/docs/frame-loop.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str();
  std::smatch m;
  if (!std::regex_search(doc, m, std::regex("Subsystem order:([^\\n]*)"))) return {};
  std::vector<std::string> r;
  const std::string line = m[1].str();
  std::regex name("`([a-z]+)`");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator(); ++it)
    r.push_back((*it)[1].str());
  return r;
}
}  // namespace

TEST(Subsystems, TheEngineAndTheGameInstallInTheDocumentedOrder) {
  const auto documented = documentedOrder();
  ASSERT_FALSE(documented.empty()) << "docs/frame-loop.md has no \"Subsystem order:\" line";
  Engine e;
  sl::game::installGameSubsystems(e);
  EXPECT_EQ(e.subsystemOrder(), documented);
}
