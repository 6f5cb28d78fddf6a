// The level editor's scene on a 2 km level, headless: one editing frame (a point dragged, the
// view drawn, the markers found again), the test ride's start (the level written, the gameplay
// scene loaded with it and its first frame) and the way back to the editor.
// With STUNTLINE_EDITOR_DRAFT set, the 2 km level is also left there as a draft file, for the
// windowed frame-time run of bench/editor_bench.sh.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/project.h"
#include "game/editor/draft_file.h"
#include "game/editor/editor_screen.h"
#include "game/frontend/control_bindings.h"
#include "game/game_subsystems.h"
#include "game/riding/motorcycle_controller.h"
#include "game/state/game_constant.h"
#include "game/stunt/gameplay_manger.h"
#include "two_km_draft.h"

namespace {

namespace fs = std::filesystem;
using namespace sl::game;

editor::Draft twoKilometres() { return sl::bench::twoKilometreDraft(); }

// An editor on the 2 km level, every part of it in view (the heaviest picture).
struct EditorOn2km {
  EditorOn2km() {
    Motorcycle_Controller::resetForNewProcess();
    GameConstant::resetForNewProcess();
    GameplayManger::inst.reset();
    editor::resetEditorSession();
    dir = (fs::temp_directory_path() / ("bench-editor-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    installGameSubsystems(engine);
    installControlBindings(engine);
    sl::loadProject(engine);
    engine.system<sl::ReplaySystem>().setFolder(dir + "/replays");
    editor::EditorSession& s = editor::editorSession();
    s.rules = std::make_unique<levels::RuleBook>(levels::RuleBook::load(engine.assetPath("levels/rules.json")));
    s.model = std::make_unique<editor::EditorModel>(*s.rules, twoKilometres());
    engine.input().raw().screenWidth = 1280;
    engine.input().raw().screenHeight = 720;
    engine.loadSceneNow("Editor");
    engine.runFrames(2);
    if (const char* out = std::getenv("STUNTLINE_EDITOR_DRAFT"))
      editor::writeFileAtomically(out, editor::writeDraft(s.model->draft(), *s.rules));
  }
  ~EditorOn2km() {
    editor::resetEditorSession();
    GameplayManger::rideFile.clear();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  editor::EditorScreen& screen() { return *engine.findComponent<editor::EditorScreen>(); }
  sl::Engine engine;
  std::string dir;
};

void BM_EditorFrame2km(benchmark::State& state) {
  EditorOn2km ed;
  // Zoomed out to the whole track, a point under the pointer, dragged up and down each frame.
  ed.engine.input().raw().wheel = -20;
  ed.engine.runFrame(1.0 / 60);
  const auto& pt = editor::editorSession().model->draft().profile[40];
  const auto at = ed.screen().camera().toScreen(pt.x, pt.y);
  auto& raw = ed.engine.input().raw();
  raw.pointerX = static_cast<float>(at.x);
  raw.pointerY = static_cast<float>(at.y);
  raw.mouse[0] = true;
  ed.engine.runFrame(1.0 / 60);
  int k = 0;
  for (auto _ : state) {
    raw.pointerY = static_cast<float>(at.y) + static_cast<float>(++k % 20);
    ed.engine.runFrame(1.0 / 60);
  }
  state.counters["points"] = static_cast<double>(editor::editorSession().model->draft().profile.size());
}
BENCHMARK(BM_EditorFrame2km)->Unit(benchmark::kMillisecond);

// T pressed: the level written, the gameplay scene loaded with it, its first frame.
void BM_EditorTestRideStart2km(benchmark::State& state) {
  EditorOn2km ed;
  for (auto _ : state) {
    ed.screen().rideFromStart();
    ed.engine.runFrame(0.02);  // the load happens at the end of this frame
    ed.engine.runFrame(0.02);  // the ride's first frame
    state.PauseTiming();
    if (ed.engine.activeSceneName() != editor::kTestRideScene) state.SkipWithError("no test ride");
    GameplayManger::inst->home();
    ed.engine.runFrames(2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditorTestRideStart2km)->Unit(benchmark::kMillisecond)->Iterations(10);

// Escape on the test ride: the editor loaded again, as it was, and its first frame.
void BM_EditorBackFromTestRide2km(benchmark::State& state) {
  EditorOn2km ed;
  for (auto _ : state) {
    state.PauseTiming();
    ed.screen().rideFromStart();
    ed.engine.runFrames(3);
    state.ResumeTiming();
    GameplayManger::inst->home();
    ed.engine.runFrame(0.02);
    ed.engine.runFrame(0.02);
    state.PauseTiming();
    if (ed.engine.activeSceneName() != "Editor") state.SkipWithError("not back in the editor");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditorBackFromTestRide2km)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
