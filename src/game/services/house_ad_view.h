#pragma once
// Puts the house ads on screen with the engine's widgets: a canvas above every other one,
// kept across scene loads, with one panel a banner and a full-screen panel with a close
// button (and, for rewarded videos, the seconds left).
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "game/services/house_ads.h"

namespace sl {
class Engine;
class Object;
}  // namespace sl

namespace sl::game {

class HouseAdView {
 public:
  HouseAdView(Engine& engine, HouseAdService& ads, int screenWidth, int screenHeight);
  void present(const std::vector<AdSurface>& surfaces);
  Object* root() const { return root_.get(); }
  // The panel of an ad on screen now (banner id, or the full-screen ad's id), or nullptr.
  Object* panelFor(const std::string& adUnitId) const;
  Object* closeButton() const { return close_.get(); }

 private:
  Object* panel(const std::string& name, Object* parent, const AdRect& r, Color c);
  Engine& engine_;
  HouseAdService& ads_;
  int width_, height_;
  Ref<Object> root_, full_, close_, countdown_;
  std::map<std::string, Ref<Object>> banners_;
  std::string fullId_;
};

}  // namespace sl::game
