#pragma once
// Routines: C++20 coroutines owned by a component. They run at once up to their first wait,
// then resume at the routine point of the frame loop when their wait is over.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace sl {

enum class WaitKind { None, ScaledSeconds, RealSeconds, NextFrame };

// The clock waits are measured on: one per engine, owned by its RoutineScheduler, so engines
// side by side in one process never read each other's time. frame: the index of the frame
// running now, or of the last one between frames.
struct RoutineClock {
  double scaledTime = 0;
  double realTime = 0;
  std::int64_t frame = -1;
};

// What a routine waits for. A routine runs up to its first wait before any scheduler has it,
// so that wait is placed on the clock when the scheduler takes the routine; later ones at once.
struct WaitState {
  WaitKind kind = WaitKind::None;
  double seconds = 0;           // asked for
  bool placed = true;           // until and afterFrame are set
  double until = 0;             // scaled or real time at which the wait ends
  std::int64_t afterFrame = 0;  // never resumes in the frame it started waiting

  void placeOn(const RoutineClock& c) {
    placed = true;
    afterFrame = c.frame;
    if (kind == WaitKind::ScaledSeconds) until = c.scaledTime + seconds;
    if (kind == WaitKind::RealSeconds) until = c.realTime + seconds;
  }
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    const RoutineClock* clock = nullptr;  // its scheduler's, once one has taken it
    void waitFor(WaitKind kind, double seconds) {
      wait.kind = kind;
      wait.seconds = seconds;
      if (clock)
        wait.placeOn(*clock);
      else
        wait.placed = false;
    }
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

// Awaitables.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().waitFor(WaitKind::ScaledSeconds, seconds); }
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().waitFor(WaitKind::RealSeconds, seconds); }
  void await_resume() const noexcept {}
};

struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().waitFor(WaitKind::NextFrame, 0); }
  void await_resume() const noexcept {}
};

inline WaitSeconds waitSeconds(float s) { return {s}; }
inline WaitRealSeconds waitRealSeconds(float s) { return {s}; }
inline WaitFrame waitFrame() { return {}; }

}  // namespace sl
