// Cost of the UI per frame: a menu-sized widget tree standing still, laid out and turned into a
// draw list (what the renderer asks for each frame), and a frame with a finger on a slider.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace {

sl::Object* widget(sl::Engine& e, sl::Object* parent, sl::Vec3 pos, sl::Vec3 size) {
  sl::Object* o = e.createObject("w", parent);
  auto* rt = o->addComponent<sl::RectTransform>();
  rt->size = size;
  o->transform().setLocalPosition(pos);
  return o;
}

// 8 screens, each a panel with 6 buttons with labels, 2 sliders and a title.
void buildMenu(sl::Engine& e) {
  sl::Object* root = e.createObject("Canvas");
  root->addComponent<sl::Canvas>();
  for (int s = 0; s < 8; ++s) {
    sl::Object* panel = widget(e, root, {0, 0, 0}, {1200, 680, 0});
    panel->addComponent<sl::Panel>()->color = {0.1f, 0.1f, 0.2f, 0.9f};
    for (int b = 0; b < 6; ++b) {
      sl::Object* btn = widget(e, panel, {-400.0f + b * 160, -100, 0}, {140, 60, 0});
      btn->addComponent<sl::UiImage>();
      btn->addComponent<sl::Button>();
      sl::Object* label = widget(e, btn, {0, 0, 0}, {140, 60, 0});
      label->addComponent<sl::Text>()->text = "Button " + std::to_string(b);
    }
    for (int k = 0; k < 2; ++k) widget(e, panel, {0, 100.0f + k * 60, 0}, {400, 30, 0})->addComponent<sl::Slider>();
    auto* title = widget(e, panel, {0, 280, 0}, {800, 80, 0})->addComponent<sl::Text>();
    title->text = "Settings";
    title->fontSize = 48;
    if (s > 0) panel->setActive(false);  // one screen shown, as in the menu
  }
}

void BM_UiDrawListStillMenu(benchmark::State& state) {
  sl::Engine e;
  buildMenu(e);
  auto* ui = e.service<sl::UiDrawProvider>();
  sl::UiDrawList dl;
  ui->buildDrawList(dl, 1280, 720);  // renders the labels once
  for (auto _ : state) {
    ui->buildDrawList(dl, 1280, 720);
    benchmark::DoNotOptimize(dl.batches.data());
  }
}
BENCHMARK(BM_UiDrawListStillMenu)->Unit(benchmark::kMicrosecond);

void BM_UiFrameDraggingSlider(benchmark::State& state) {
  sl::Engine e;
  buildMenu(e);
  auto& raw = e.input().raw();
  raw.mouse[0] = true;
  raw.pointerX = 640;
  raw.pointerY = 460;
  e.runFrame(0.016);
  float x = 440;
  for (auto _ : state) {
    x = x > 840 ? 440 : x + 3;
    raw.pointerX = x;
    e.runFrame(0.016);
  }
}
BENCHMARK(BM_UiFrameDraggingSlider)->Unit(benchmark::kMicrosecond);

}  // namespace
