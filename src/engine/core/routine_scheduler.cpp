/*
 * Keeps suspended coroutines with their owners and resumes those whose wait has ended. add takes
 * over a handle, resume makes one pass over the entries, and cancel ends a routine. Cancelled
 * entries keep their slot until the sweep at the end of resume, so indexes hold during a pass.
 */
#include "engine/core/routine_scheduler.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

namespace sl {

RoutineScheduler::~RoutineScheduler() {
  for (auto& e : entries_)
    if (e->handle) e->handle.destroy();
}

void RoutineScheduler::setClock(double scaledTime, double realTime, std::int64_t frame) {
  clock_ = {scaledTime, realTime, frame};
}

void RoutineScheduler::add(Component* owner, Routine::Handle h) {
  if (!h) return;
  // A finished routine stays suspended at its end, so its frame must be destroyed here.
  if (h.done()) {
    h.destroy();
    return;
  }
  // It ran up to its first wait just now, with no clock to place that wait on.
  auto& p = h.promise();
  p.clock = &clock_;
  if (!p.wait.placed) p.wait.placeOn(clock_);
  entries_.push_back(std::make_unique<Entry>(Entry{owner, owner->ref(), h}));
}

static bool waitOver(const WaitState& w, const Time& t) {
  // A zero-second wait begun in frame 7 ends in frame 8 at the earliest.
  if (t.frameCount <= w.afterFrame) return false;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    case WaitKind::ScaledSeconds: return t.time >= w.until;
    case WaitKind::RealSeconds: return t.realTime >= w.until;
  }
  return true;
}

void RoutineScheduler::resume(const Time& time) {
  // Routines may add others while running, so the count is taken first; entries are
  // heap-allocated, so e survives the vector growing.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
    Entry* e = entries_[i].get();
    if (e->cancelled || !e->handle) continue;
    if (!e->ownerRef) {
      cancel(*e);
      continue;
    }
    if (!waitOver(e->handle.promise().wait, time)) continue;
    running_ = e;
    e->handle.resume();
    running_ = nullptr;
    if (e->cancelled || e->handle.done()) cancel(*e);
  }
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->handle; });
}

// Destroying a coroutine that is executing is undefined behaviour, so a routine that stops itself
// is only marked.
void RoutineScheduler::cancel(Entry& e) {
  e.cancelled = true;
  if (&e == running_) return;  // destroyed once it suspends
  if (e.handle) e.handle.destroy();
  e.handle = {};
}

void RoutineScheduler::stopOwnedBy(const std::unordered_set<const Object*>& objects) {
  if (objects.empty()) return;
  for (auto& e : entries_)
    if (e->handle && e->ownerRef && objects.count(&e->owner->object())) cancel(*e);
}

void RoutineScheduler::stopOwnedBy(const std::unordered_set<const Component*>& components) {
  if (components.empty()) return;
  for (auto& e : entries_)
    if (e->handle && components.count(e->owner)) cancel(*e);
}

std::size_t RoutineScheduler::pendingCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return e->handle && !e->cancelled; }));
}

}  // namespace sl
