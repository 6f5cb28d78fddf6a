#pragma once
// A small widget tree built in code, and pointer helpers that go through the real input.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace sl::test {

inline RectTransform* place(Object& o, Vec3 anchorMin, Vec3 anchorMax, Vec3 pivot, Vec3 size, Vec3 pos = {}) {
  auto* rt = o.addComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->pivot = pivot;
  rt->size = size;
  o.transform().setLocalPosition(pos);
  return rt;
}

// Moves the mouse (touch 0) and runs a frame with the button up or down.
inline void pointer(Engine& e, float x, float y, bool down) {
  auto& raw = e.input().raw();
  raw.pointerX = x;
  raw.pointerY = y;
  raw.mouse[0] = down;
  e.runFrame(1.0 / 60);
}
inline void clickAt(Engine& e, float x, float y) {
  pointer(e, x, y, true);
  pointer(e, x, y, false);
}

inline void setScreen(Engine& e, int w, int h) {
  e.input().raw().screenWidth = w;
  e.input().raw().screenHeight = h;
  e.runFrame(1.0 / 60);
}

// A scratch assets folder for scene files written by a test.
class TempAssets {
 public:
  explicit TempAssets(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / ("stuntline_" + name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "scenes");
  }
  ~TempAssets() { std::filesystem::remove_all(dir_); }
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel) << text;
  }
  std::string path() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

}  // namespace sl::test
