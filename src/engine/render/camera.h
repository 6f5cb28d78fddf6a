#pragma once
// A perspective camera looking along its object's forward (+z) axis.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace sl {

class Engine;

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  bool clearToSky = true;  // false: clear to clearColor
  Color clearColor{0.19f, 0.3f, 0.47f, 1.0f};
  bool isMain = true;  // candidate for the main camera (scene key "main")

  void setFarClip(float d) { farClip = d > nearClip ? d : nearClip + 0.01f; }
  void setNearClip(float d) { nearClip = d > 0.001f ? d : 0.001f; }
  void setFieldOfView(float deg) { fieldOfView = deg; }

  // The camera that draws the frame: the first active, enabled camera marked main, else the
  // first active, enabled camera; nullptr if none.
  static Camera* mainCamera(Engine& engine);

  void onEnable() override;
  void onDisable() override;
};

}  // namespace sl
