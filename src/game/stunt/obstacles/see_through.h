#pragma once
// Walls that turn see-through while the player is behind them, and back when the player leaves.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {
class Material;
}

namespace sl::game {

// Three containers, each with its own normal look.
class object_trans : public Component {
 public:
  std::vector<Ref<Object>> container;
  Ref<Material> container_trans;
  std::vector<Ref<Material>> MContainer;

  // Fewer than three containers or looks is a scene error, reported when the scene loads.
  void onCreate() override;
  void onFieldsApplied() override;
  void onTriggerEnter(const Contact& c) override;
  void onTriggerExit(const Contact& c) override;

 private:
  bool complete(const char* when);
  bool reported_ = false;
};

// Two containers sharing one normal look; leaving also starts the air duct's animation.
class Transparent_object : public Component {
 public:
  std::vector<Ref<Object>> container;
  Ref<Material> container_trans;
  Ref<Material> MContainer;
  Ref<Object> airduct;

  void onCreate() override;
  void onFieldsApplied() override;
  void onTriggerEnter(const Contact& c) override;
  void onTriggerExit(const Contact& c) override;

 private:
  bool complete(const char* when);
  bool reported_ = false;
};

}  // namespace sl::game
