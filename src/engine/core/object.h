#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl {

class Engine;
class Object;
struct LazyInstance;

// Local position, rotation and scale, relative to the parent; world values are derived.
// Every write goes through a setter, so a cache of a derived value (a collider's world pose)
// can tell whether it is still good by comparing version numbers instead of the values.
class Transform {
 public:
  const Vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& v) {
    localPosition_ = v;
    touch();
  }
  const Quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quat& q) {
    localRotation_ = q;
    touch();
  }
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    touch();
  }

  // Changes with every write of this transform's local values and with every new parent. The
  // numbers come from one process-wide count, so they never repeat: a transform made later
  // (even at the address of a destroyed one) never shows an old number.
  std::uint64_t version() const { return version_; }
  // The latest version handed out to any transform: while it stands still, nothing moved.
  static std::uint64_t latestVersion() { return counter_.load(std::memory_order_relaxed); }
  // The latest version from this transform up to the root: while it is not above a number
  // taken earlier from latestVersion(), nothing in the chain changed since. Remembered until
  // any transform changes, so objects under one parent share the parent's walk.
  std::uint64_t chainVersion() const;

  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  Object* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }

  Vec3 position() const;
  void setPosition(const Vec3& world);
  Quat rotation() const;
  void setRotation(const Quat& world);
  // Euler angles in degrees (z, then x, then y), each in [0, 360).
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(const Vec3& deg) { setRotation(Quat::euler(deg)); }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(const Vec3& deg) { setLocalRotation(Quat::euler(deg)); }
  Vec3 lossyScale() const;

  Vec3 right() const { return rotation().rotate({1, 0, 0}); }
  Vec3 up() const { return rotation().rotate({0, 1, 0}); }
  Vec3 forward() const { return rotation().rotate({0, 0, 1}); }
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation().rotate(local); }

  // Reparents; keepWorld keeps the world pose. nullptr moves the object to the root.
  void setParent(Object* newParent, bool keepWorld = true);
  // Finds a descendant by a slash-separated path of names.
  Object* find(std::string_view path) const;

 private:
  friend class Object;
  friend class Engine;
  void touch() {
    version_ = counter_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!movedSlot_) noteMoved();
  }
  void noteMoved();  // lists the object with its engine's moved objects (Engine::takeMoved)
  static std::atomic<std::uint64_t> counter_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  std::uint64_t version_ = counter_.fetch_add(1, std::memory_order_relaxed) + 1;
  mutable std::uint64_t chainVersion_ = 0;
  mutable std::uint64_t chainAt_ = 0;  // latestVersion() when chainVersion_ was found
  std::uint32_t movedSlot_ = 0;        // 1 + its place in the engine's moved list; 0: not listed
  Object* owner_ = nullptr;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
};

// An object's name or tag. It reads as the string it holds; it is written only by assignment,
// which keeps the engine's lookup by name and by tag (Engine::find, findWithTag) up to date, so
// the std::string calls that would change it in place are hidden.
class ObjectLabel : public std::string {
 public:
  ObjectLabel(const ObjectLabel&) = delete;
  ObjectLabel& operator=(const ObjectLabel& other) { return *this = static_cast<const std::string&>(other); }
  ObjectLabel& operator=(std::string value) {
    set(std::move(value));
    return *this;
  }
  ObjectLabel& operator=(const char* value) { return *this = std::string(value); }
  ObjectLabel& operator=(std::string_view value) { return *this = std::string(value); }
  const std::string& str() const { return *this; }

  const char& operator[](size_type i) const { return std::string::operator[](i); }
  const char& at(size_type i) const { return std::string::at(i); }
  const char& front() const { return std::string::front(); }
  const char& back() const { return std::string::back(); }
  const char* data() const { return std::string::data(); }
  const_iterator begin() const { return std::string::begin(); }
  const_iterator end() const { return std::string::end(); }
  const_reverse_iterator rbegin() const { return std::string::rbegin(); }
  const_reverse_iterator rend() const { return std::string::rend(); }
  template <class... A>
  void operator+=(A&&...) = delete;
  template <class... A>
  void append(A&&...) = delete;
  template <class... A>
  void push_back(A&&...) = delete;
  template <class... A>
  void pop_back(A&&...) = delete;
  template <class... A>
  void insert(A&&...) = delete;
  template <class... A>
  void erase(A&&...) = delete;
  template <class... A>
  void replace(A&&...) = delete;
  template <class... A>
  void clear(A&&...) = delete;
  template <class... A>
  void resize(A&&...) = delete;
  template <class... A>
  void assign(A&&...) = delete;
  template <class... A>
  void swap(A&&...) = delete;

 private:
  friend class Object;
  ObjectLabel(Object* owner, bool isTag, std::string value)
      : std::string(std::move(value)), owner_(owner), isTag_(isTag) {}
  void set(std::string value);
  Object* owner_;
  bool isTag_;
};

// A scene object: name, tag, layer, active flag, transform and components.
class Object {
 public:
  ObjectLabel name{this, false, {}};
  ObjectLabel tag{this, true, "Untagged"};

  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  Engine& engine() const { return *engine_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Activating a placeholder builds its template into it first (SceneLoader::realize).
  void setActive(bool on);

  // A template instance that its scene file left inactive stands in the scene as a placeholder
  // until it is activated: its name, transform, tag and layer, no children and no components.
  bool placeholder() const;
  // The template file of a lazily built instance (placeholder or built), else empty.
  const std::string& lazyTemplate() const;

  // Survives scene loads; only root objects may be so marked.
  void keepAcrossLoads();
  bool keptAcrossLoads() const { return keep_; }

  bool destroyed() const { return destroyPending_; }
  void destroy();

  Ref<Object> ref() { return Ref<Object>(this, token_); }
  // Path of names from the root, joined with '/'.
  std::string path() const;

  // Adds a component by type; creation and enabling run at once if the object is active.
  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c), "");
    return raw;
  }
  Component* addComponent(std::unique_ptr<Component> c, std::string typeName);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
  }
  // Searches this object and its descendants (active ones only unless includeInactive).
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) {
    if (includeInactive || activeInHierarchy())
      if (T* t = getComponent<T>()) return t;
    for (Object* ch : transform_.children_)
      if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() {
    for (Object* o = this; o; o = o->transform_.parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend class SceneBuild;
  friend class SceneLoader;
  friend class ObjectLabel;
  explicit Object(Engine* engine);
  void attach(std::unique_ptr<Component> c, std::string typeName);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (includeInactive || activeInHierarchy())
      for (T* t : getComponents<T>()) out.push_back(t);
    for (Object* ch : transform_.children_) ch->collectInChildren<T>(out, includeInactive);
  }

  Engine* engine_;
  LifeToken token_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  int layer_ = 0;
  bool active_ = true;
  bool keep_ = false;
  bool destroyPending_ = false;
  bool staged_ = false;         // built by the loader, not yet activated
  unsigned long long seq_ = 0;  // creation order (the order of the engine's object list)
  // The engine's lookup by name and tag: the place in the engine's object list, and the slots in
  // the name's and the tag's lists of objects.
  unsigned long long listPos_ = 0;
  std::uint32_t nameSlot_ = 0, tagSlot_ = 0;
  bool indexed_ = false;
  std::shared_ptr<LazyInstance> lazy_;  // what builds this instance on activation
};

}  // namespace sl
