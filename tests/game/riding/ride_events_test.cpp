// The ride's crash and finish channels: a listener hears while its owner is awake and never
// once the owner is destroyed, whatever happens to its subscription; listeners may come and go
// while an event is delivered; a fresh game starts with none.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/riding/ride_events.h"
#include "game/state/game_statics.h"

namespace sl::game {
namespace {

class Owner : public Component {};

struct Channel : ::testing::Test {
  void SetUp() override { RideEvents::reset(); }
  void TearDown() override { RideEvents::reset(); }

  Component& owner(const std::string& name, Object* parent = nullptr) {
    return *e.createObject(name, parent)->addComponent<Owner>();
  }
  // A listener that writes its name each time it hears.
  RideSubscription listen(Component& c, const std::string& name) {
    return RideEvents::Crashes::subscribe(c, [this, name](const RiderCrashed&) { heard.push_back(name); });
  }

  Engine e;
  std::vector<std::string> heard;
};

using Names = std::vector<std::string>;

TEST_F(Channel, AListenerHearsWhileItsOwnerIsAwakeAndNeverOnceTheOwnerIsDestroyed) {
  Component& a = owner("a");
  Object* parent = e.createObject("parent");
  Component& b = owner("b", parent);
  Component& c = owner("c");
  RideSubscription sa = listen(a, "a"), sb = listen(b, "b"), sc = listen(c, "c");
  EXPECT_EQ(RideEvents::Crashes::raise({}), 3);
  EXPECT_EQ(heard, (Names{"a", "b", "c"})) << "in the order they subscribed";

  heard.clear();
  c.setEnabled(false);
  EXPECT_EQ(RideEvents::Crashes::raise({}), 2);
  c.setEnabled(true);
  // Destruction pending (the component's own, or an object above it): already deaf.
  a.destroy();
  parent->destroy();
  EXPECT_EQ(RideEvents::Crashes::raise({}), 1);
  EXPECT_EQ(heard, (Names{"a", "b", "c"}));
  // Gone for good, subscriptions still held: nothing is called, nothing breaks.
  e.runFrames(1);
  heard.clear();
  EXPECT_EQ(RideEvents::Crashes::raise({}), 1);
  EXPECT_EQ(heard, (Names{"c"}));
  EXPECT_TRUE(RideEvents::Crashes::heard());
  sc.reset();
  EXPECT_FALSE(RideEvents::Crashes::heard());
  EXPECT_EQ(RideEvents::Finishes::raise({}), 0) << "each event has its own listeners";
}

TEST_F(Channel, ASubscriptionEndsWhenItGoesAndMovesWithItsHolder) {
  Component& a = owner("a");
  {
    RideSubscription s = listen(a, "scoped");
    RideSubscription moved = std::move(s);
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(moved.active());
    RideEvents::Crashes::raise({});
  }
  RideEvents::Crashes::raise({});
  EXPECT_EQ(heard, (Names{"scoped"}));
  EXPECT_EQ(RideEvents::Crashes::listenerCount(), 0);

  RideSubscription first = listen(a, "first");
  first = listen(a, "second");  // the first one ends as it is replaced
  RideEvents::Crashes::raise({});
  EXPECT_EQ(heard, (Names{"scoped", "second"}));
}

TEST_F(Channel, ListenersMayComeAndGoWhileAnEventIsDelivered) {
  Component& a = owner("a");
  RideSubscription late, second;
  RideSubscription first = RideEvents::Crashes::subscribe(a, [&](const RiderCrashed&) {
    heard.push_back("first");
    second.reset();  // ends the next listener before its turn
    if (!late.active()) late = listen(a, "late");
  });
  second = listen(a, "second");
  RideSubscription self;
  self = RideEvents::Crashes::subscribe(a, [&](const RiderCrashed&) {
    heard.push_back("self");
    self.reset();  // ends itself while it runs
  });
  EXPECT_EQ(RideEvents::Crashes::raise({}), 2);
  EXPECT_EQ(heard, (Names{"first", "self"})) << "one that came meanwhile hears the next event";
  heard.clear();
  RideEvents::Crashes::raise({});
  EXPECT_EQ(heard, (Names{"first", "late"}));
}

TEST_F(Channel, AFreshGameStartsWithNoListenersAndOldSubscriptionsCannotEndNewOnes) {
  Component& a = owner("a");
  RideSubscription old = listen(a, "old");
  auto leaked = std::make_unique<RideSubscription>(listen(a, "leaked"));
  resetGameStatics();
  EXPECT_EQ(RideEvents::Crashes::listenerCount(), 0);
  EXPECT_FALSE(old.active());
  RideSubscription fresh = listen(a, "fresh");
  old.reset();
  leaked.reset();
  RideEvents::Crashes::raise({});
  EXPECT_EQ(heard, (Names{"fresh"}));
}

}  // namespace
}  // namespace sl::game
