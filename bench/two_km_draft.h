#pragma once
// The 2 km level the level-file, editor and player-level benchmarks share: hills, kickers and
// pits every 100 m, a checkpoint every 250 m, a prop every 20 m, smooth segments on the hills.
#include <string>

#include "game/editor/editor_model.h"

namespace sl::bench {

inline game::editor::Draft twoKilometreDraft() {
  game::editor::Draft d = game::editor::emptyDraft(2);
  d.profile = {{-40, 0, false}, {0, 0, false}};
  for (double x = 60; x < 2000; x += 100) {
    const double y = d.profile.back().y;
    d.profile.push_back({x, y, true});
    d.profile.push_back({x + 20, y + 3, false});
    d.profile.push_back({x + 30, y + 3, false});
    d.profile.push_back({x + 30.3, y - 2, false});
    d.profile.push_back({x + 37.7, y - 2, false});
    d.profile.push_back({x + 38, y + 2.5, true});
    d.profile.push_back({x + 60, y, false});
  }
  d.profile.push_back({2100, d.profile.back().y, false});
  for (double x = 250; x < 2000; x += 250) d.checkpoints.push_back({x, 0});
  d.hasFinish = true;
  d.finish = {2050, 0};
  int n = 0;
  for (double x = 10; x < 2000; x += 20)
    d.objects.push_back({"Prop" + std::to_string(++n), "templates/props/snow/pine_snowy.json", x, 0, 3, 0});
  return d;
}

}  // namespace sl::bench
