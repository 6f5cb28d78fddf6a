#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/subsystem.h"
#include "engine/core/time.h"

namespace sl {

class Input;
class Settings;
class RoutineScheduler;
class SceneLoader;
class ComponentRegistry;
class SceneBuild;

struct EngineOptions {
  std::string assetsDir;  // empty: the source tree's assets/
  bool headless = true;   // no window, no GL, no audio device
};

// The world: every object, the clock, the routines, the scene list and the subsystems.
// One per process in the game; tests build as many as they like, one after another.
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineOptions& options() const { return options_; }
  const std::string& assetsDir() const { return options_.assetsDir; }
  std::string assetPath(const std::string& relative) const;

  // --- objects ---
  // A new active root object (creation runs once components are added).
  Object* createObject(std::string name, Object* parent = nullptr);
  // Instantiates a template file (relative to assets/) at a world position and rotation.
  Object* instantiate(const std::string& templatePath, const Vec3& position, const Quat& rotation,
                      Object* parent = nullptr);
  // Root-level objects of the current scene, in order.
  std::vector<Object*> roots() const;
  // By path from a root ("Canvas/Panel/Button").
  Object* find(std::string_view path) const;
  Object* findWithTag(std::string_view tag) const;
  // The first component of type T (or derived from it) on an object active in the hierarchy,
  // in object creation order: what a walk over every object would find, without the walk. The
  // candidates of each type asked for are kept in an index from the first question on.
  template <class T>
  T* findComponent() const {
    for (Component* c : candidates(typeid(T), [](const Component* x) { return dynamic_cast<const T*>(x) != nullptr; }))
      if (!c->destroyPending_ && !c->object_->destroyPending_ && c->object_->activeInHierarchy())
        return dynamic_cast<T*>(c);
    return nullptr;
  }
  std::size_t objectCount() const { return objects_.size(); }

  // Objects whose transform was written (or given a new parent) since the last takeMoved, each
  // once, so a consumer (the physics sync) looks at what moved instead of at everything. Off
  // until trackMoves(); what moved before that is not listed. out gets them, the list restarts.
  void trackMoves() { trackMoves_ = true; }
  bool tracksMoves() const { return trackMoves_; }
  void takeMoved(std::vector<Object*>& out);

  // --- time ---
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
  void setFixedDeltaTime(float dt) { time_.fixedDeltaTime = dt; }

  // Runs one frame that took realSeconds of real time.
  void runFrame(double realSeconds);
  // Runs frames of the fixed step length until scaled time advanced by seconds (tests).
  void runFor(double scaledSeconds, double realFrame = 0.02);
  // Runs n frames of realFrame seconds each.
  void runFrames(int n, double realFrame = 0.02);

  // --- scenes ---
  void setBuildList(std::vector<std::string> scenes) { buildList_ = std::move(scenes); }
  const std::vector<std::string>& buildList() const { return buildList_; }
  // Deferred to the end of the frame. Names match without regard to letter case.
  bool loadScene(const std::string& name);
  bool loadScene(int buildIndex);
  // Loads at once (start-up and tests); throws ContentError on bad content.
  void loadSceneNow(const std::string& name);
  const std::string& activeSceneName() const { return activeScene_; }
  int activeSceneIndex() const;
  int sceneIndexOf(const std::string& name) const;

  // --- layers ---
  const std::string& layerName(int layer) const;
  void setLayerName(int layer, std::string name);
  // -1 when no layer has that name.
  int layerNumber(std::string_view name) const;

  // --- services ---
  Input& input();
  Settings& settings();
  void setSettings(std::unique_ptr<Settings> s);
  RoutineScheduler& routines() { return *routines_; }

  // Subsystems hook into the frame in the order they were installed, whatever order the
  // scene first uses them in. The engine installs its own in its constructor (see
  // engine/engine_subsystems.cpp); the game installs its own at start-up. Installing
  // declares the place; the subsystem itself is made on first use.
  template <class T>
  void install(std::string name) {
    declareSubsystem(typeid(T), std::move(name),
                     [](Engine& e) -> std::unique_ptr<Subsystem> { return std::make_unique<T>(e); });
  }
  // The installed subsystem, made now if this is its first use. Throws std::logic_error for a
  // type nobody installed: its place in the frame would otherwise be left to chance.
  template <class T>
  T& system() {
    auto it = systemIndex_.find(typeid(T));
    if (it != systemIndex_.end()) return *static_cast<T*>(it->second);
    return *static_cast<T*>(makeSystem(typeid(T)));
  }
  // Names of the installed subsystems in frame order.
  std::vector<std::string> subsystemOrder() const;
  template <class T>
  T* findSystem() const {
    auto it = systemIndex_.find(typeid(T));
    return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Services found by interface rather than by concrete type (a subsystem offers one of
  // its interfaces to others: the UI offers its draw list to the renderer).
  template <class I>
  void provide(I* impl) {
    services_[typeid(I)] = impl;
  }
  template <class I>
  I* service() const {
    auto it = services_.find(typeid(I));
    return it == services_.end() ? nullptr : static_cast<I*>(it->second);
  }

  // Ask the main loop to end after this frame.
  void quit(int exitCode = 0) {
    quitRequested_ = true;
    exitCode_ = exitCode;
  }
  bool quitRequested() const { return quitRequested_; }
  // True while the engine is being torn down: subsystems stop raising events.
  bool shuttingDown() const { return shuttingDown_; }
  int exitCode() const { return exitCode_; }

  // Deferred destruction (called by Object::destroy and Component::destroy).
  void scheduleDestroy(Object* o);
  void scheduleDestroy(Component* c);
  // Runs deferred destruction now (the end-of-frame step; tests may call it).
  void flushDestroyed();

 private:
  friend class Object;
  friend class Component;
  friend class Transform;
  friend class SceneLoader;
  friend class SceneBuild;

  Object* newObject(std::string name, Object* parent, bool staged);
  // The lookup by name and tag (ObjectLabel keeps it): each name and each tag lists its objects,
  // sorted by their place in objects_ when asked.
  struct LabelHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Labelled {
    std::vector<Object*> list;
    bool unsorted = false;
  };
  using LabelIndex = std::unordered_map<std::string, Labelled, LabelHash, std::equal_to<>>;
  friend class ObjectLabel;
  void index(Object& o, bool tag);
  void unindex(Object& o, bool tag);
  const std::vector<Object*>* labelled(bool tag, std::string_view label) const;
  // objects_ changed order (a lazily built instance's objects moved next to it).
  void objectsReordered();
  void noteMoved(Object* o);
  void forgetMoved(Object* o);
  // Every live component that matches, ordered by object creation, then by place on the object.
  const std::vector<Component*>& candidates(std::type_index type, bool (*matches)(const Component*)) const;
  static bool listedBefore(const Component* a, const Component* b);
  void registerComponent(Component* c);
  // Creation and enabling for the subtree that just became active.
  void activateTree(Object* o);
  void deactivateTree(Object* o);
  void enableComponent(Component* c);
  void disableComponent(Component* c);
  // Runs the destruction hooks of a subtree and adds it to doomed; memory goes later.
  void destroyNow(Object* o, std::unordered_set<const Object*>& doomed);
  void destroyComponentNow(Component* c);
  void runFirstFrames();
  // Between physics steps: first frames of what the step made, then its deferred destruction.
  void settleStep();
  // Folds newly enabled components into live_ and drops disabled or destroyed ones.
  void mergeLive();
  static bool stepping(const Component* c);
  // Calls hook for each live component registered before the pass began, in registration
  // order; components enabled during the pass later in the order still get their call.
  template <class Hook>
  void forEachLive(Hook hook);
  void applyPendingSceneLoad();
  void unloadScene();
  void compactComponents();
  void declareSubsystem(std::type_index type, std::string name, std::unique_ptr<Subsystem> (*make)(Engine&));
  Subsystem* makeSystem(std::type_index type);
  template <class Hook>
  void forEachSystem(Hook hook);

  EngineOptions options_;
  Time time_;
  std::vector<std::unique_ptr<Object>> objects_;
  mutable LabelIndex byName_, byTag_;
  unsigned long long nextListPos_ = 1;
  std::vector<Object*> moved_;  // see takeMoved; destroyed ones are nulled in place
  std::size_t movedLive_ = 0;   // entries of moved_ not nulled
  bool trackMoves_ = false;
  unsigned long long nextObjectSeq_ = 1;
  // findComponent's index: for each type asked for, the components that are one.
  struct TypeIndex {
    bool (*matches)(const Component*) = nullptr;
    std::vector<Component*> list;
    bool unsorted = false;  // a component joined an object made earlier than the last one listed
  };
  mutable std::unordered_map<std::type_index, TypeIndex> typeIndex_;
  std::vector<Component*> components_;  // in registration order; destroyed ones swept each flush
  bool componentsDirty_ = false;
  // The frame passes visit only these: enabled components of objects active in the hierarchy,
  // so thousands of inactive level objects cost nothing per frame.
  std::vector<Component*> live_;     // sorted by registration; may hold disabled entries
  std::vector<Component*> joining_;  // enabled since the last merge, unsorted
  std::size_t staleLive_ = 0;        // disables since the last merge
  unsigned long long liveVersion_ = 0;
  bool startsPending_ = false;  // a component was enabled since the last first-frame pass
  unsigned long long nextSeq_ = 1;
  // A lazily built template instance (SceneLoader) takes the registration numbers that its
  // placeholder reserved when the scene loaded: its parts keep the place in every pass that
  // they would have had if the scene had built them.
  struct SeqRange {
    unsigned long long next = 0, end = 0;
  };
  static constexpr unsigned long long kSeqRange = 1ull << 24;
  SeqRange reserveSeqRange() {
    SeqRange r{nextSeq_, nextSeq_ + kSeqRange};
    nextSeq_ += kSeqRange;
    return r;
  }
  SeqRange* seqRange_ = nullptr;  // while such an instance is built
  // Its objects likewise keep the creation order the scene would have given them, which orders
  // the by-type component index as the engine's object list is ordered.
  SeqRange reserveObjectSeqRange() {
    SeqRange r{nextObjectSeq_, nextObjectSeq_ + kSeqRange};
    nextObjectSeq_ += kSeqRange;
    return r;
  }
  SeqRange* objectSeqRange_ = nullptr;
  std::vector<Object*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Settings> settings_;
  struct SubsystemSlot {
    std::type_index type;
    std::string name;
    std::unique_ptr<Subsystem> (*make)(Engine&);
    Subsystem* instance = nullptr;
  };
  std::vector<SubsystemSlot> slots_;                 // frame order
  std::vector<std::unique_ptr<Subsystem>> systems_;  // creation order; torn down in reverse
  std::unordered_map<std::type_index, Subsystem*> systemIndex_;
  std::unordered_map<std::type_index, void*> services_;
  std::vector<std::string> buildList_;
  std::string activeScene_;
  std::optional<std::string> pendingScene_;
  std::array<std::string, 32> layers_;
  double accumulator_ = 0;
  bool quitRequested_ = false;
  bool shuttingDown_ = false;
  int exitCode_ = 0;
};

}  // namespace sl
