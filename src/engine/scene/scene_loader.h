#pragma once
// Builds objects from scene and template files (JSON under assets/, see docs/scene-format.md).
#include <stdexcept>
#include <string>
#include <vector>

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

// What a placeholder needs to build its template, and what its scene file set on it.
struct LazyInstance {
  std::string file;       // under assets/, or a file path outside it (a player's own level)
  bool external = false;  // outside assets/: read afresh each time, never cached
  bool built = false;
  unsigned long long seqBase = 0;        // the first of the registration numbers reserved for it
  unsigned long long objectSeqBase = 0;  // the same for its objects' creation order
  // The values the placeholder had when it was made. At build time the template's root keeps
  // its own value for each of these unless the scene file set it or the game changed it since.
  std::string tag;
  int layer = 0;
  Vec3 position, scale{1, 1, 1};
  Quat rotation;
  bool setTag = false, setLayer = false, setPosition = false, setRotation = false, setScale = false;
};

class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}
  // Adds every object of the scene file to the world and activates it. A template instance
  // that the file leaves inactive, with nothing added to it (no components, no children), is
  // made a placeholder and built when it is first activated. A reference of the file into
  // such an instance builds it at load instead (inactive, as the file has it).
  void loadScene(const std::string& relativePath);
  // Builds a placeholder's template into it, leaving it inactive or active as it stands;
  // Object::setActive(true) calls this. A bad template throws ContentError naming its file,
  // and the placeholder stays as it was.
  void realize(Object& slot);
  // Returns a built lazy instance to its placeholder: deactivated, the template's children and
  // components destroyed (at the end of the frame, or at Engine::flushDestroyed), its name,
  // tag, layer and transform as its scene file had them. A placeholder is left as it is.
  void release(Object& slot);
  // Makes the slot a placeholder of another template: a path under assets/, or the path of a
  // file outside it (levels that players make). A built instance in the slot is released
  // first; an active slot builds and starts the new template at once. Throws ContentError for
  // a file that is not there and std::logic_error for a slot that holds other content.
  void defer(Object& slot, const std::string& file);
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
