// The engine's lifecycle promise, checked with a spy that records every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "support/spy.h"

using sl::Engine;
using sl::Object;
using sl::test::addSpy;
using sl::test::CallLog;
using Calls = std::vector<std::string>;

// Attaching a spy to an inactive object, or to a child of one, makes no call at all, however many
// frames pass.
TEST(Lifecycle, CreationWaitsUntilTheObjectIsFirstActiveInTheHierarchy) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  Object* parent = e.createObject("parent");
  parent->setActive(false);
  Object* child = e.createObject("child", parent);
  addSpy(parent, log, "p");
  addSpy(child, log, "c");
  e.runFrames(2);
  EXPECT_TRUE(log.calls.empty()) << "nothing runs while the parent is inactive";

  // The calls come from inside setActive, with no frame run in between. The child's own flag was
  // on all along, so switching on the parent is enough to bring it up too.
  parent->setActive(true);
  EXPECT_EQ(log.calls, (Calls{"p:create", "p:enable", "c:create", "c:enable"})) << "parents before children";
}

TEST(Lifecycle, ComponentsActivateInOrderEachCreatedThenEnabled) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  Object* o = e.createObject("o");
  o->setActive(false);
  addSpy(o, log, "a");
  addSpy(o, log, "b");
  // Component a gets both its calls before b gets its first, so b's creation can count on a being
  // enabled, but a's creation can't count on b.
  o->setActive(true);
  EXPECT_EQ(log.calls, (Calls{"a:create", "a:enable", "b:create", "b:enable"}));
}

TEST(Lifecycle, ReactivationEnablesAgainButCreatesOnce) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  Object* o = e.createObject("o");
  addSpy(o, log, "s");
  e.runFrame(0.02);
  // Drops the creation and first-frame calls, so what follows is only what the four switches
  // cause. Each switch reports at once, as no frame runs after this.
  log.clear();
  o->setActive(false);
  o->setActive(true);
  o->setActive(false);
  o->setActive(true);
  EXPECT_EQ(log.calls, (Calls{"s:disable", "s:enable", "s:disable", "s:enable"}));
}

TEST(Lifecycle, DisabledComponentIsCreatedButNotEnabledOrStepped) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  Object* o = e.createObject("o");
  o->setActive(false);
  auto* s = addSpy(o, log, "s");
  // Must come before the object is activated; otherwise the spy would be enabled along with it and
  // log an enable and a disable.
  s->setEnabled(false);
  o->setActive(true);
  e.runFrames(3);
  EXPECT_EQ(log.calls, (Calls{"s:create"}));
  log.clear();
  s->setEnabled(true);
  e.runFrame(0.02);
  EXPECT_EQ(log.of("s:").front(), "s:enable");
  // The first-frame call waits for the component to be enabled, not just created: three frames
  // have gone by without it, and it comes right after the enable.
  EXPECT_EQ(log.calls[1], "s:first");
}

TEST(Lifecycle, FirstFrameComesOnceBeforeTheFirstFrameStep) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  addSpy(e.createObject("o"), log, "s");
  e.runFrames(3, 0.02);
  // The 0.02 s frame equals the default fixed step, so each frame holds exactly one physics call.
  // Another frame length would change this list without any change to the order of the calls.
  Calls expected{"s:create",  "s:enable", "s:first", "s:physics", "s:frame", "s:late",
                 "s:physics", "s:frame",  "s:late",  "s:physics", "s:frame", "s:late"};
  EXPECT_EQ(log.calls, expected);
}

// Adds one spy on a new object from inside the frame pass. The done flag is set before the spawn
// and keeps later frames from making more, which would mix further n calls into the log.
struct Spawner : sl::Component {
  explicit Spawner(CallLog* l) : log(l) {}
  CallLog* log;
  bool done = false;
  void onFrame() override {
    if (done) return;
    done = true;
    addSpy(object().engine().createObject("late"), *log, "n");
  }
};

TEST(Lifecycle, ComponentAddedDuringAFrameStepsFromTheNextFrame) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  e.createObject("spawner")->addComponent<Spawner>(&log);
  e.runFrame(0.02);
  // The new spy gets neither a frame nor a late call in this frame, though it was made before the
  // late pass ran. This differs from an object that already existed and is merely switched on
  // during the pass, which can still step in the same frame.
  EXPECT_EQ(log.calls, (Calls{"n:create", "n:enable"})) << "created and enabled at once, stepped next frame";
  log.clear();
  e.runFrame(0.02);
  EXPECT_EQ(log.calls, (Calls{"n:first", "n:physics", "n:frame", "n:late"}));
}

// Destroys whatever victim points at and notes whether the handle still reads as alive right
// after. In later frames the handle reads none, so the step returns early.
struct SelfDestroyer : sl::Component {
  sl::Ref<Object> victim;
  bool seenAliveAfterDestroy = false;
  void onFrame() override {
    if (!victim) return;
    victim->destroy();
    seenAliveAfterDestroy = static_cast<bool>(victim);
  }
};

TEST(Lifecycle, DestructionIsDeferredToTheEndOfTheFrameAndHandlesThenReadNone) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  Object* victim = e.createObject("victim");
  Object* child = e.createObject("child", victim);
  auto* spy = addSpy(child, log, "c");
  // Handles must be taken before the frame runs: once it ends, the raw victim and spy pointers
  // dangle, and only a handle can be asked whether its target is gone.
  sl::Ref<Object> victimRef = victim->ref();
  sl::Ref<sl::Component> spyRef = spy->ref();
  auto* killer = e.createObject("killer")->addComponent<SelfDestroyer>();
  killer->victim = victimRef;
  e.runFrame(0.02);

  EXPECT_TRUE(killer->seenAliveAfterDestroy) << "still there for the rest of the frame";
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(spyRef) << "component handles die with their object";
  EXPECT_EQ(e.find("victim"), nullptr);
  // Takes the last two entries only, since the child's creation and ordinary steps come before
  // them. Teardown has to be the last thing it logs.
  auto tail = Calls(log.calls.end() - 2, log.calls.end());
  EXPECT_EQ(tail, (Calls{"c:disable", "c:destroy"}));
}

TEST(Lifecycle, DestroyingAComponentAloneKeepsItsObject) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  Object* o = e.createObject("o");
  auto* a = addSpy(o, log, "a");
  addSpy(o, log, "b");
  e.runFrame(0.02);
  auto ref = a->refAs<sl::test::Spy>();
  a->destroy();
  // destroy() was called between frames, so the component stays until the end of the next one, and
  // its handle holds until then.
  EXPECT_TRUE(ref) << "deferred";
  e.runFrame(0.02);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->getComponents<sl::test::Spy>().size(), 1u);
  EXPECT_EQ(log.of("a:").back(), "a:destroy");
}

TEST(Lifecycle, ReparentingUnderAnInactiveParentDisablesAndMovingToRootReenables) {
  CallLog log;  // outlives the engine, whose teardown still reports
  Engine e;
  Object* hidden = e.createObject("hidden");
  hidden->setActive(false);
  Object* o = e.createObject("o");
  addSpy(o, log, "s");
  log.clear();
  o->transform().setParent(hidden);
  // setParent itself makes the calls, with no setActive and no frame. The object's own flag stays
  // on, which is why moving it back to the root enables it again, without a second create.
  EXPECT_EQ(log.calls, (Calls{"s:disable"}));
  o->transform().setParent(nullptr);
  EXPECT_EQ(log.calls, (Calls{"s:disable", "s:enable"}));
  EXPECT_EQ(o->transform().parent(), nullptr);
}

TEST(Lifecycle, ReparentingKeepsTheWorldPose) {
  Engine e;
  Object* a = e.createObject("a");
  a->transform().setLocalPosition({10, 0, 0});
  a->transform().setLocalRotation(sl::Quat::euler({0, 0, 90}));
  Object* b = e.createObject("b");
  b->transform().setLocalPosition({1, 2, 3});
  // The local position has to be worked out anew for the world one to stay. Seen from a, b is at
  // (-9, 2, 3); undoing a's quarter turn about z gives a local position of (2, 9, 3). Keeping (1,
  // 2, 3) as the local position would put b at (8, 1, 3).
  b->transform().setParent(a);
  sl::Vec3 p = b->transform().position();
  EXPECT_NEAR(p.x, 1, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  EXPECT_EQ(e.find("a/b"), b);
}

TEST(Lifecycle, AnInactiveSubtreeGetsNoCallsWhileTheRestSteps) {
  struct Case {
    const char* hidden;              // object made inactive
    std::vector<const char*> quiet;  // spies that must stay silent
    std::vector<const char*> busy;   // spies that keep stepping
  };
  const std::vector<Case> cases{
      {"root", {"r", "m", "l"}, {"o"}},
      {"root/mid", {"m", "l"}, {"r", "o"}},
      {"root/mid/leaf", {"l"}, {"r", "m", "o"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.hidden);
    CallLog log;  // outlives the engine, whose teardown still reports
    Engine e;
    Object* root = e.createObject("root");
    Object* mid = e.createObject("mid", root);
    Object* leaf = e.createObject("leaf", mid);
    addSpy(root, log, "r");
    addSpy(mid, log, "m");
    addSpy(leaf, log, "l");
    addSpy(e.createObject("other"), log, "o");
    // Gets creation and the first-frame calls out of the way, so that neither is expected when the
    // subtree comes back.
    e.runFrames(2);
    e.find(k.hidden)->setActive(false);
    log.clear();
    e.runFrames(3);
    for (const char* q : k.quiet) EXPECT_TRUE(log.of(std::string(q) + ":").empty()) << q;
    for (const char* b : k.busy) EXPECT_EQ(log.of(std::string(b) + ":frame").size(), 3u) << b;

    log.clear();
    // find has to reach an inactive object by its path, as its result is used here without a
    // check. Only the top of the hidden part is switched; the objects below it come back because
    // their own flags never changed.
    e.find(k.hidden)->setActive(true);
    e.runFrame(0.02);
    for (const char* q : k.quiet)
      EXPECT_EQ(log.of(std::string(q) + ":"), (Calls{std::string(q) + ":enable", std::string(q) + ":physics",
                                                     std::string(q) + ":frame", std::string(q) + ":late"}))
          << q << ": back again, its first frame long done";
  }
}

// Activates two hidden objects from inside a frame step, in the order given.
struct Activator : sl::Component {
  // Raw pointers, filled in by the test before the frame in which they are used; the objects must
  // still exist then.
  std::vector<Object*> order;
  bool done = false;
  void onFrame() override {
    if (done) return;
    done = true;
    for (Object* o : order) o->setActive(true);
  }
};

// What counts is where the frame pass stands when the objects wake. If they come after the
// activator, the pass has yet to reach them, so they get first, frame and late in that frame, but
// no physics, whose pass is over. If they come before it, the pass has gone by, so they are only
// created and enabled and start with the next frame.
TEST(Lifecycle, ObjectsActivatedDuringAFrameStepKeepTheOrderOfCalls) {
  struct Case {
    const char* name;
    bool activatorFirst;  // registered before the hidden objects, or after them
    bool childFirst;      // the child is switched on before its parent
    Calls sameFrame;      // calls in the frame of the activation
    Calls nextFrame;
  };
  // The same list serves both switching orders. Child first: its switch makes no call under an
  // inactive parent, and the parent's switch then brings up both, parent leading. Parent first: p
  // comes up alone, then c on its own switch.
  const Calls created{"p:create", "p:enable", "c:create", "c:enable"};
  auto plus = [](Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Calls stepped{"p:physics", "c:physics", "p:frame", "c:frame", "p:late", "c:late"};
  const std::vector<Case> cases{
      {"later in the order, child first", true, true,
       plus(created, {"p:first", "p:frame", "c:first", "c:frame", "p:late", "c:late"}), stepped},
      {"later in the order, parent first", true, false,
       plus(created, {"p:first", "p:frame", "c:first", "c:frame", "p:late", "c:late"}), stepped},
      {"earlier in the order, child first", false, true, created, plus({"p:first", "c:first"}, stepped)},
      {"earlier in the order, parent first", false, false, created, plus({"p:first", "c:first"}, stepped)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CallLog log;  // outlives the engine, whose teardown still reports
    Engine e;
    Activator* act = nullptr;
    if (k.activatorFirst) act = e.createObject("activator")->addComponent<Activator>();
    Object* parent = e.createObject("parent");
    Object* child = e.createObject("child", parent);
    parent->setActive(false);
    // The child needs its own flag off as well, or it would come up with its parent and the order
    // of the two switches would make no difference.
    child->setActive(false);
    addSpy(parent, log, "p");
    addSpy(child, log, "c");
    // Creating the activator last puts it behind p and c in the stepping order, which is what the
    // "earlier in the order" cases need.
    if (!k.activatorFirst) act = e.createObject("activator")->addComponent<Activator>();
    act->order = k.childFirst ? std::vector<Object*>{child, parent} : std::vector<Object*>{parent, child};
    e.runFrame(0.02);  // the activator's first frame step switches both on
    EXPECT_EQ(log.calls, k.sameFrame);
    log.clear();
    e.runFrame(0.02);
    EXPECT_EQ(log.calls, k.nextFrame);
  }
}

// Changes a later component from inside the first frame step of the frame.
struct Meddler : sl::Component {
  std::function<void()> act;
  void onFrame() override {
    // The exchange empties act before calling it, so the change happens once and later frames do
    // nothing. The check is needed because calling an empty std::function throws, and act is empty
    // for the first two frames.
    if (act) std::exchange(act, nullptr)();
  }
};

// The meddler acts in the frame pass, after physics. A spy that was enabled has therefore logged
// its physics call, but must lose its frame and late calls. One that gets enabled has missed
// physics, and its first-frame call is slipped in just before its frame call.
TEST(Lifecycle, AComponentChangedByAnEarlierOneInTheSamePassHonoursTheChangeAtOnce) {
  struct Case {
    const char* name;
    bool startEnabled;
    std::function<void(sl::test::Spy&)> change;
    Calls sameFrame;  // the spy's calls in the frame of the change
  };
  const std::vector<Case> cases{
      {"disabled", true, [](sl::test::Spy& s) { s.setEnabled(false); }, {"s:physics", "s:disable"}},
      {"its object deactivated",
       true,
       [](sl::test::Spy& s) { s.object().setActive(false); },
       {"s:physics", "s:disable"}},
      {"destroyed", true, [](sl::test::Spy& s) { s.destroy(); }, {"s:physics", "s:disable", "s:destroy"}},
      {"enabled", false, [](sl::test::Spy& s) { s.setEnabled(true); }, {"s:enable", "s:first", "s:frame", "s:late"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CallLog log;  // outlives the engine, whose teardown still reports
    Engine e;
    auto* meddler = e.createObject("meddler")->addComponent<Meddler>();
    auto* spy = addSpy(e.createObject("target"), log, "s");
    spy->setEnabled(k.startEnabled);
    e.runFrames(2);
    // Also drops the create, enable and, in the last case, disable calls logged while the spy was
    // being set up.
    log.clear();
    // Captures the spy and the case by reference, which holds because the change runs in the very
    // next frame. In the destroyed case spy dangles after that frame, so only the log is read.
    meddler->act = [&] { k.change(*spy); };
    e.runFrame(0.02);
    EXPECT_EQ(log.calls, k.sameFrame);
  }
}

// A child's teardown may still reach its parent, so a destroyed subtree goes leaves first, each
// object disabled before it is destroyed, and whatever is outside the subtree hears nothing.
TEST(Lifecycle, DestroyingAParentTearsItsChildrenDownFirst) {
  struct Case {
    const char* name;
    // In the last two cases an object is doomed twice, by its own destroy() and by its ancestor's,
    // in either order. It must still be torn down only once.
    std::vector<const char*> destroyed;  // in the order destroy() is called, all in one frame
    Calls doomed;                        // labels whose objects must go
  };
  // p -> (a -> (a1, a2), b); s stands beside p.
  const std::vector<Case> cases{
      {"the root", {"p"}, {"p", "a", "a1", "a2", "b"}},
      {"a middle child", {"a"}, {"a", "a1", "a2"}},
      {"a grandchild, then the root", {"a1", "p"}, {"p", "a", "a1", "a2", "b"}},
      {"the root, then a child", {"p", "a"}, {"p", "a", "a1", "a2", "b"}},
  };
  // Each parent has to be listed before its own children: the loop that builds the tree reads
  // obj[parent], which would insert a null pointer for a parent not made yet.
  const std::vector<std::pair<const char*, const char*>> parentOf{{"a", "p"}, {"a1", "a"}, {"a2", "a"}, {"b", "p"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CallLog log;  // outlives the engine, whose teardown still reports
    Engine e;
    std::map<std::string, Object*> obj;
    obj["p"] = e.createObject("p");
    obj["s"] = e.createObject("s");
    for (auto [child, parent] : parentOf) obj[child] = e.createObject(child, obj[parent]);
    // After the frame the pointers in obj may dangle, so whether an object survived is asked
    // through these handles.
    std::map<std::string, sl::Ref<Object>> alive;
    for (auto& [label, o] : obj) {
      addSpy(o, log, label);
      alive[label] = o->ref();
    }
    e.runFrame(0.02);
    log.clear();

    // Nothing is freed until the frame ends, so the second pointer is still good even if the first
    // destroy() already doomed its object.
    for (const char* d : k.destroyed) obj[d]->destroy();
    e.runFrame(0.02);

    // Gives the place of a call in the log, or -1 if it never came. A missing destroy of a
    // descendant would thus count as early in the order check; the teardown check just below is
    // what catches it.
    auto at = [&](const std::string& call) {
      auto it = std::find(log.calls.begin(), log.calls.end(), call);
      return it == log.calls.end() ? -1 : static_cast<int>(it - log.calls.begin());
    };
    auto isDoomed = [&](const std::string& l) {
      return std::find(k.doomed.begin(), k.doomed.end(), l) != k.doomed.end();
    };
    for (auto& [label, o] : alive) {
      SCOPED_TRACE(label);
      Calls teardown;
      // The colon keeps label a from also taking the calls of a1 and a2. Step calls are left out,
      // since the objects that survive go on stepping.
      for (auto& c : log.of(label + ":"))
        if (c == label + ":disable" || c == label + ":destroy") teardown.push_back(c);
      if (!isDoomed(label)) {
        EXPECT_TRUE(teardown.empty()) << "outside the destroyed subtree";
        EXPECT_TRUE(alive[label]);
        continue;
      }
      EXPECT_EQ(teardown, (Calls{label + ":disable", label + ":destroy"})) << "once each, disabled first";
      EXPECT_FALSE(alive[label]);
    }
    // Every doomed object is destroyed after all of its doomed descendants.
    for (auto [child, parent] : parentOf) {
      // Holds desc fixed and climbs anc to the top, so a1 is compared with a and then with p. The
      // climb ends at p, which has no entry as a child. With only a destroyed, the pair a1 and p
      // is skipped, because p stays.
      for (std::string anc = parent, desc = child;;) {
        if (isDoomed(anc) && isDoomed(desc)) {
          EXPECT_LT(at(desc + ":destroy"), at(anc + ":destroy")) << desc << " goes before " << anc;
        }
        auto up = std::find_if(parentOf.begin(), parentOf.end(), [&](auto& pr) { return anc == pr.first; });
        if (up == parentOf.end()) break;
        anc = up->second;
      }
    }
  }
}
