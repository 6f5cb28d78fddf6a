#pragma once
// Routines: C++20 coroutines owned by a component. They run at once up to their first wait,
// then resume at the routine point of the frame loop when their wait is over.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace sl {

enum class WaitKind { None, ScaledSeconds, RealSeconds, NextFrame };

// What a routine waits for. An awaitable knows only how long; the scheduler of the engine the
// routine belongs to turns that into a point on its own clock as soon as the routine suspends,
// so engines side by side in one process never read each other's time.
struct WaitState {
  WaitKind kind = WaitKind::None;
  double seconds = 0;           // asked for, not yet placed on a clock
  bool placed = true;           // until and afterFrame are set
  double until = 0;             // scaled or real time at which the wait ends
  std::int64_t afterFrame = 0;  // never resumes in the frame it started waiting
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  Handle release() { return std::exchange(h_, {}); }

 private:
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Awaitables: they record the wait; RoutineScheduler places it on its engine's clock.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {WaitKind::ScaledSeconds, seconds, false}; }
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {WaitKind::RealSeconds, seconds, false}; }
  void await_resume() const noexcept {}
};

struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {WaitKind::NextFrame, 0, false}; }
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float s) { return {s}; }
inline WaitRealSeconds waitRealSeconds(float s) { return {s}; }
inline WaitFrame waitFrame() { return {}; }

}  // namespace sl
