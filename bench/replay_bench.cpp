// Replays: what recording costs per physics step (the input capture, and the bike checksum
// once a second), and the size of a 60-s ride's file.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/project.h"
#include "game/replay/run_replays.h"
#include "game/riding/motorcycle_controller.h"

namespace {

using sl::game::Motorcycle_Controller;

void setKey(sl::Engine& e, sl::Key k, bool on) { e.input().raw().keys[static_cast<std::size_t>(k)] = on; }

// The busy riding script of the practice ride benchmark, one 50-fps frame.
void rideFrame(sl::Engine& engine, int f) {
  const int t = f % 600;
  setKey(engine, sl::Key::Up, t < 400);
  setKey(engine, sl::Key::Left, t >= 250 && t < 330);
  setKey(engine, sl::Key::Down, t >= 450 && t < 520);
  engine.runFrame(0.02);
}

// What recording adds to one physics step: the step's input captured, the bike's poses
// (every 10 steps) and its checksum (every 50) amortised over their intervals.
void BM_RecordOneStep(benchmark::State& state) {
  Motorcycle_Controller::resetForNewProcess();
  sl::Engine engine;
  sl::loadProject(engine);
  engine.loadSceneNow("Practice");
  engine.runFrames(10);
  sl::RawInput raw;
  raw.keys[static_cast<std::size_t>(sl::Key::Up)] = true;
  std::vector<sl::StepInput> steps;
  steps.reserve(1 << 20);
  std::vector<sl::BodyPose> poses;
  poses.reserve(1 << 16);
  std::uint64_t sum = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    steps.push_back(sl::captureStep(raw));
    if (++n % 10 == 0) sl::game::bikePoses(poses);
    if (n % 50 == 0) sum ^= sl::game::bikeStateHash();
    if (steps.size() == steps.capacity()) steps.clear();
    if (poses.size() + 64 > poses.capacity()) poses.clear();
  }
  benchmark::DoNotOptimize(sum);
  Motorcycle_Controller::resetForNewProcess();
}
BENCHMARK(BM_RecordOneStep);

// The bike's checksum alone (once a second in a recording or a playback).
void BM_BikeChecksum(benchmark::State& state) {
  Motorcycle_Controller::resetForNewProcess();
  sl::Engine engine;
  sl::loadProject(engine);
  engine.loadSceneNow("Practice");
  engine.runFrames(10);
  for (auto _ : state) benchmark::DoNotOptimize(sl::game::bikeStateHash());
  Motorcycle_Controller::resetForNewProcess();
}
BENCHMARK(BM_BikeChecksum);

// 60 s of the busy script recorded; the counter is the encoded file's size in bytes.
void BM_Replay60sFileSize(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Motorcycle_Controller::resetForNewProcess();
    {
      sl::Engine engine;
      sl::loadProject(engine);
      auto& replay = engine.system<sl::ReplaySystem>();
      replay.setStateHash(&sl::game::bikeStateHash);
      replay.setPoseSource(&sl::game::bikePoses);
      engine.loadSceneNow("Practice");
      replay.startRecording({});
      for (int f = 0; f < 3000; ++f) rideFrame(engine, f);
      const sl::Replay r = replay.stopRecording();
      state.ResumeTiming();
      bytes = r.encode().size();
      state.PauseTiming();
    }
    Motorcycle_Controller::resetForNewProcess();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Replay60sFileSize)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
