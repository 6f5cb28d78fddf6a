#pragma once
// What a ride tells the level it runs in: the rider crashed, the rider reached the finish. The
// rider's parts and the finish lines raise these; the level's manager (stunt or race) listens,
// so riding never needs to know which manager the scene has.
//
// A listener is tied to the component that owns it and hears only while that component is
// awake (active and enabled); once the component or an object above it is destroyed (or its
// destruction is pending) it is never called again, even if its subscription was never ended.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace sl::game {

class Motorcycle_Controller;

// The rider hit something with a part that must not touch anything.
struct RiderCrashed {
  Motorcycle_Controller* bike = nullptr;  // the bike whose rider crashed (none: not known)
};

// The rider (or the bike) reached a level's finish.
struct RiderFinished {
  Motorcycle_Controller* bike = nullptr;  // none: the finish was reached by a body of no bike
};

// Ends its subscription when it goes (or on reset()). Move-only; a default one holds nothing.
class RideSubscription {
 public:
  RideSubscription() = default;
  RideSubscription(RideSubscription&& o) noexcept;
  RideSubscription& operator=(RideSubscription&& o) noexcept;
  RideSubscription(const RideSubscription&) = delete;
  RideSubscription& operator=(const RideSubscription&) = delete;
  ~RideSubscription() { reset(); }

  void reset();
  // Still in its channel's list (a reset of the channel ends it too).
  bool active() const { return holds_ && holds_(id_); }

 private:
  template <class E>
  friend class RideChannel;
  using ById = void (*)(std::uint64_t);
  using Holds = bool (*)(std::uint64_t);
  RideSubscription(ById drop, Holds holds, std::uint64_t id) : drop_(drop), holds_(holds), id_(id) {}
  ById drop_ = nullptr;
  Holds holds_ = nullptr;
  std::uint64_t id_ = 0;
};

// One kind of ride event and its listeners. Listeners are called in the order they subscribed;
// a listener may end its own or another's subscription, or subscribe a new one, while an event
// is being delivered (a new one hears the next event, not this one).
template <class E>
class RideChannel {
 public:
  using Handler = std::function<void(const E&)>;

  static RideSubscription subscribe(Component& owner, Handler handler) {
    const std::uint64_t id = nextId()++;
    listeners().push_back({id, owner.refAs<Component>(), std::make_shared<Handler>(std::move(handler))});
    return RideSubscription(&drop, &subscribed, id);
  }

  // Delivers e to every live listener; returns how many heard it.
  static int raise(const E& e) {
    // A copy: listeners may change the list while they run.
    const std::vector<Listener> now = listeners();
    int heard = 0;
    for (const Listener& l : now) {
      if (!subscribed(l.id) || !alive(l)) continue;
      ++heard;
      (*l.handler)(e);
    }
    return heard;
  }

  // Someone would hear an event raised now.
  static bool heard() {
    for (const Listener& l : listeners())
      if (alive(l)) return true;
    return false;
  }

  static int listenerCount() { return static_cast<int>(listeners().size()); }

  // Every listener gone (a fresh game in the same process).
  static void reset() { listeners().clear(); }

 private:
  struct Listener {
    std::uint64_t id;
    Ref<Component> owner;
    std::shared_ptr<Handler> handler;
  };
  static std::vector<Listener>& listeners() {
    static std::vector<Listener> list;
    return list;
  }
  // Never reused, across resets too: a subscription left over from before a reset cannot end
  // one made after it.
  static std::uint64_t& nextId() {
    static std::uint64_t id = 1;
    return id;
  }
  static bool alive(const Listener& l) {
    const Component* c = l.owner.get();
    if (!c || c->destroyed() || !c->isActiveAndEnabled()) return false;
    for (const Object* o = &c->object(); o; o = o->transform().parent())
      if (o->destroyed()) return false;
    return true;
  }
  static bool subscribed(std::uint64_t id) {
    for (const Listener& l : listeners())
      if (l.id == id) return true;
    return false;
  }
  static void drop(std::uint64_t id) {
    auto& list = listeners();
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->id == id) {
        list.erase(it);
        return;
      }
  }
};

// The ride's channels, one per event.
struct RideEvents {
  using Crashes = RideChannel<RiderCrashed>;
  using Finishes = RideChannel<RiderFinished>;
  // Every channel emptied.
  static void reset();
};

}  // namespace sl::game
