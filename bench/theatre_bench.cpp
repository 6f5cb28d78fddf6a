// The replay theatre's seek: a 90-s ride (stunt level 12's proof script, then the bike left
// standing to 90 s) seeked to its end, from the start (playing every step on) and from the end
// back to the step before it (a new load of the level, then every step again). Headless: a
// window adds the drawing of the few frames a seek takes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/input/scripted_input.h"
#include "engine/replay/replay_system.h"
#include "game/replay/run_replays.h"
#include "game/riding/motorcycle_controller.h"
#include "game/stunt/course/course_ride.h"
#include "game/theatre/theatre.h"

namespace {

namespace fs = std::filesystem;
using namespace sl::game;

constexpr std::int64_t kSteps = 4500;  // 90 s at the default 0.02-s step

sl::Replay ninetySeconds() {
  const fs::path script = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs" / "level_12.txt";
  std::ifstream in(script);
  std::stringstream text;
  text << in.rdbuf();
  CourseRideOptions o;
  o.level = 12;
  CourseRide ride(o, std::make_shared<sl::ScriptedInput>(sl::ScriptedInput::parse(text.str(), "level_12.txt")));
  auto& rs = ride.engine().system<sl::ReplaySystem>();
  hookRideReplays(rs);
  sl::ReplayHeader h;
  h.gameVersion = kGameVersion;
  h.level = o.scene;
  h.bike = Motorcycle_Controller::inst ? Motorcycle_Controller::inst->object().name : std::string();
  h.settings = rideSettings(ride.engine());
  rs.startRecording(h);
  while (static_cast<std::int64_t>(rs.recorded().steps.size()) < kSteps && ride.frameCount() < 20000) ride.frame();
  sl::Replay r = rs.stopRecording();
  r.steps.resize(std::min<std::size_t>(r.steps.size(), kSteps));
  r.checksums.resize(r.steps.size() / r.header.checksumEvery);
  return r;
}

void BM_TheatreSeekToTheEnd(benchmark::State& state) {
  const bool backwards = state.range(0) == 1;
  const sl::Replay replay = ninetySeconds();
  CourseRideOptions o;
  o.level = 12;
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
    for (int i = 0; i < 1000 && theatre.seeking(); ++i) ride.frame();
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
BENCHMARK(BM_TheatreSeekToTheEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
