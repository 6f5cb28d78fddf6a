#pragma once
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace sl {

class Component;
class Object;
struct Time;

// Holds every pending routine and resumes those whose wait is over, once per frame. It owns
// the clock its routines' waits are measured on; the engine that runs it sets that clock.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  // The clock new waits start from. frame: the index of the frame running now, or of the last
  // one between frames (a wait begun between frames may end in the next one).
  void setClock(double scaledTime, double realTime, std::int64_t frame);
  void add(Component* owner, Routine::Handle h);
  // Resumes every routine whose wait ended; routines added meanwhile wait for the next pass.
  void resume(const Time& time);
  // Ends every routine owned by a component on this object (deactivation, destruction).
  // One sweep for a whole subtree or unload.
  void stopOwnedBy(const std::unordered_set<const Object*>& objects);
  void stopOwnedBy(const std::unordered_set<const Component*>& components);
  std::size_t pendingCount() const;

 private:
  struct Entry {
    Component* owner;
    Ref<Component> ownerRef;
    Routine::Handle handle;
    bool cancelled = false;
  };
  void cancel(Entry& e);
  std::vector<std::unique_ptr<Entry>> entries_;
  Entry* running_ = nullptr;
  RoutineClock clock_;
};

}  // namespace sl
