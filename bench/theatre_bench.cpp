// The replay theatre's seek: the longest ride the game ships (stunt level 12's proof script
// recorded from the scene's first step to the finish, 4332 steps, 86.6 s) seeked to its end
// from the start (playing every step on), and from the end back to the step before it (a new
// load of the level, then every step again). Headless: a window adds the drawing of the few
// frames a seek takes ("frames"). Arg 2 is a ride with a respawn, seeked from the start.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/replay/replay_system.h"
#include "game/replay/proof_replay.h"
#include "game/replay/run_replays.h"
#include "game/stunt/course/course_ride.h"
#include "game/theatre/theatre.h"

namespace {

namespace fs = std::filesystem;
using namespace sl::game;

sl::Replay longestRide() {
  const fs::path script = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs" / "level_12.txt";
  std::ifstream in(script);
  std::stringstream text;
  text << in.rdbuf();
  return recordProof(12, 0, text.str(), "level_12.txt");
}

void BM_TheatreSeekToTheEnd(benchmark::State& state) {
  const bool backwards = state.range(0) == 1;
  // 2: a ride with respawns (stunt level 7's respawn proof), seeked in frames of many steps
  // like any other ride.
  const sl::Replay replay = state.range(0) == 2 ? sl::Replay::load((fs::path(STUNTLINE_SOURCE_DIR) / "assets" /
                                                                    "levels" / "proofs" / "level_07_respawn.slreplay")
                                                                       .string())
                                                : longestRide();
  CourseRideOptions o;
  o.level = state.range(0) == 2 ? 7 : 12;
  CourseRide ride(o, nullptr);
  hookRideReplays(ride.engine().system<sl::ReplaySystem>());
  Theatre& theatre = ride.engine().system<Theatre>();
  if (!theatre.play(replay, "ninety.slreplay").empty()) {
    state.SkipWithError("the theatre refused the replay");
    return;
  }
  theatre.setPaused(true);
  ride.frame();
  auto settle = [&] {
    for (int i = 0; i < 20000 && theatre.seeking(); ++i) ride.frame();
  };
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    theatre.seekToStep(backwards ? theatre.length() : 0);
    settle();
    state.ResumeTiming();
    theatre.seekToStep(theatre.length() - (backwards ? 1 : 0));
    settle();
    frames = theatre.lastSeekFrames();
  }
  state.counters["steps"] = static_cast<double>(theatre.length());
  state.counters["frames"] = frames;
  if (theatre.position() != theatre.length() - (backwards ? 1 : 0)) state.SkipWithError("the seek did not land");
  if (ride.engine().system<sl::ReplaySystem>().divergedAtSecond()) state.SkipWithError("the playback diverged");
}
BENCHMARK(BM_TheatreSeekToTheEnd)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
