#pragma once
#include <string>

#include "engine/core/contact.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace sl {

class Object;
class Transform;
class Engine;

// A behaviour attached to an object. The engine calls the on* hooks at the moments
// described in docs/frame-loop.md; everything else is the component's own.
class Component {
 public:
  Component() : token_(std::make_shared<const int>(0)) {}
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object& object() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;
  const std::string& typeName() const { return typeName_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool created() const { return created_; }
  // destroy() was called: the component goes at the end of the frame.
  bool destroyed() const { return destroyPending_; }

  Ref<Component> ref() { return Ref<Component>(this, token_); }
  template <class T>
  Ref<T> refAs() {
    return Ref<T>(static_cast<T*>(this), token_);
  }

  // Starts a routine owned by this component; it has already run up to its first wait.
  void startRoutine(Routine routine);
  // Destroys this component at the end of the frame.
  void destroy();

  // Lifecycle hooks.
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onFirstFrame() {}
  virtual void onFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onLateFrame() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onTriggerEnter(const Contact&) {}
  virtual void onTriggerExit(const Contact&) {}
  virtual void onCollisionEnter(const Contact&) {}
  virtual void onCollisionExit(const Contact&) {}
  // Called once by the loader after all fields of a scene or template are set.
  virtual void onFieldsApplied() {}

 private:
  friend class Object;
  friend class Engine;
  friend class SceneBuild;
  Object* object_ = nullptr;
  LifeToken token_;
  std::string typeName_;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
  bool destroyPending_ = false;
  bool destroyed_ = false;
  bool listed_ = false;         // in the engine's live list (or waiting to join it)
  unsigned long long seq_ = 0;  // registration order: the order of every per-frame pass
};

}  // namespace sl
