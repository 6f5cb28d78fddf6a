// Timed runs: what the ride clock and the splits against the ghost cost. The clock's work per
// physics step and the running gap's lookup per frame on the real level 1, and reading a 90-s
// ghost's timeline once as a level starts; a frame is 16.7 ms, the budget 1 % of it.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "game/stunt/course/course_ride.h"
#include "game/trials/ghost_splits.h"
#include "game/trials/ride_clock.h"

namespace {

// A 90-s ride at 0.02-s steps: 4 s held, then the bike's 12 bodies moving 10 m a second.
sl::Replay ninetySecondRun() {
  sl::Replay r;
  r.header.poseEvery = 10;
  r.header.finished = true;
  r.poseBodies = 12;
  for (int i = 0; i < 4500; ++i) r.steps.push_back({0, 0, 0, static_cast<std::uint8_t>(i < 200 ? 1 : 0)});
  for (int s = 0; s <= 450; ++s)
    for (int b = 0; b < 12; ++b)
      r.poses.push_back({{s < 20 ? 0.0f : static_cast<float>(s - 20) * 2.0f + b * 0.1f, 1, 0}, {}});
  return r;
}

// The clock's look at the step (the bike's hold, the finish) and its count, on level 1 riding.
void BM_RideClockOneStep(benchmark::State& state) {
  sl::game::CourseRideOptions o;
  sl::game::CourseRide ride(o, nullptr);
  for (int i = 0; i < 60 * 5; ++i) ride.frame();  // past the countdown
  auto& clock = ride.engine().system<sl::game::trials::RideClock>();
  for (auto _ : state) clock.beforePhysicsStep(0.02f);
  benchmark::DoNotOptimize(clock.steps());
}
BENCHMARK(BM_RideClockOneStep);

// The running gap's lookup, once a frame: the ghost's time where the bike is.
void BM_GhostGapLookup(benchmark::State& state) {
  const sl::game::trials::GhostTimeline t(ninetySecondRun());
  float x = 0;
  std::int64_t sum = 0;
  for (auto _ : state) {
    x = x > 850 ? 0 : x + 0.17f;
    sum += t.centisAtX(x).value_or(0);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GhostGapLookup);

// The ghost's timeline read from a 90-s run, once as the level starts.
void BM_GhostTimelineOfANinetySecondRun(benchmark::State& state) {
  const sl::Replay r = ninetySecondRun();
  for (auto _ : state) {
    sl::game::trials::GhostTimeline t(r);
    benchmark::DoNotOptimize(t.finishCentis());
  }
}
BENCHMARK(BM_GhostTimelineOfANinetySecondRun)->Unit(benchmark::kMicrosecond);

}  // namespace
