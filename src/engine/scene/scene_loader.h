#pragma once
// Builds objects from scene and template files (JSON under assets/, see docs/scene-format.md).
#include <stdexcept>
#include <string>

#include "engine/core/math.h"

namespace sl {

class Engine;
class Object;

// Bad content: the message names the file, the object path, the field, what was expected
// and what was found.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}
  // Adds every object of the scene file to the world and activates it.
  void loadScene(const std::string& relativePath);
  // Builds the template's root at a world pose; creation and enabling run at once.
  Object* instantiate(const std::string& relativePath, const Vec3& position, const Quat& rotation, Object* parent);
  // Drops cached template files (tests that edit content).
  static void clearCache();

 private:
  Engine& engine_;
};

// Writes the scene tree as JSON: every object's path, active flag, tag, layer, world
// position and Euler angles, and each component's registered fields.
std::string dumpScene(const Engine& engine);

}  // namespace sl
