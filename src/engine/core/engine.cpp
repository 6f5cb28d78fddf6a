/*
 * Runs the world: it owns the objects and subsystems, hands out registration and creation numbers,
 * and drives each frame. Enabling and disabling set flags and counters at once, while mergeLive
 * later folds the changes into a sorted live list that the per-frame passes walk. Destruction is
 * queued as well: flushDestroyed runs the hooks, stops routines, sweeps the lists of raw pointers
 * and frees memory last. Lookups by name, tag and type are answered from indexes that are sorted
 * when next asked. A frame goes through first frames, fixed physics steps, frame hooks, routines,
 * late hooks, destruction and then a pending scene load.
 */
#include "engine/core/engine.h"

#include <cxxabi.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"
#include "engine/engine_subsystems.h"
#include "engine/input/input.h"
#include "engine/scene/scene_loader.h"
#include "engine/settings/settings.h"

namespace sl {

namespace {
std::string lower(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), routines_(std::make_unique<RoutineScheduler>()), input_(std::make_unique<Input>()) {
  if (options_.assetsDir.empty()) options_.assetsDir = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
  layers_[0] = "Default";
  layers_[1] = "TransparentFX";
  layers_[2] = "Ignore Raycast";
  layers_[4] = "Water";
  layers_[5] = "UI";
  routines_->setClock(time_.time, time_.realTime, -1);
  installEngineSubsystems(*this);
}

// Tears down in dependency order: component hooks, then routines, objects and services, and last
// the subsystems, newest first, so one made during another's construction outlives it.
Engine::~Engine() {
  shuttingDown_ = true;
  // Objects go first so that components can still reach their subsystems in onDestroy.
  for (auto& o : objects_) {
    for (auto& c : o->components_) {
      // A component whose onDestroy already ran may still sit on its object if no flush has swept
      // it, so it is skipped. The others get onDisable only if an onEnable is unmatched, and
      // onDestroy only if onCreate ran.
      if (c->destroyed_) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->onDisable();
      }
      if (c->created_) c->onDestroy();
      c->destroyed_ = true;
    }
  }
  routines_.reset();
  objects_.clear();
  services_.clear();
  while (!systems_.empty()) systems_.pop_back();
}

std::string Engine::assetPath(const std::string& relative) const {
  return (std::filesystem::path(options_.assetsDir) / relative).string();
}

Input& Engine::input() { return *input_; }

// --- subsystems ---

void Engine::declareSubsystem(std::type_index type, std::string name, std::unique_ptr<Subsystem> (*make)(Engine&)) {
  for (auto& s : slots_)
    if (s.type == type) throw std::logic_error("subsystem \"" + name + "\" is installed twice");
  slots_.push_back({type, std::move(name), make});
}

// Builds the subsystem at its declared slot. The slot fixes its place in the frame, while systems_
// records the order of completion for teardown.
Subsystem* Engine::makeSystem(std::type_index type) {
  auto slot = std::find_if(slots_.begin(), slots_.end(), [&](const SubsystemSlot& s) { return s.type == type; });
  if (slot == slots_.end()) {
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // message falls back to the mangled name.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    throw std::logic_error(std::string("subsystem ") + (status == 0 && name ? name.get() : type.name()) +
                           " is used but not installed (engine/engine_subsystems.cpp or the game's list)");
  }
  // The index is kept instead of the iterator, because growth of slots_ inside make would
  // invalidate the iterator.
  const std::size_t at = static_cast<std::size_t>(slot - slots_.begin());
  auto made = slot->make(*this);  // may make other subsystems (and grow slots_) on the way
  Subsystem* raw = made.get();
  // Stored after make returns, so subsystems that this constructor asked for stand earlier in
  // systems_ and are destroyed later than this one.
  systems_.push_back(std::move(made));
  slots_[at].instance = raw;
  systemIndex_[type] = raw;
  return raw;
}

// Calls the hook on installed subsystems that have been made; a null instance is skipped. One made
// during the pass at an earlier slot waits for the next pass.
template <class Hook>
void Engine::forEachSystem(Hook hook) {
  // By index: a hook may make a subsystem; one later in the order still runs in this pass.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (Subsystem* s = slots_[i].instance) hook(*s);
}

std::vector<std::string> Engine::subsystemOrder() const {
  std::vector<std::string> r;
  for (auto& s : slots_) r.push_back(s.name);
  return r;
}

// Falls back to in-memory settings on first use. setSettings replaces the object, so a reference
// returned earlier does not survive that call.
Settings& Engine::settings() {
  if (!settings_) settings_ = Settings::inMemory();
  return *settings_;
}

void Engine::setSettings(std::unique_ptr<Settings> s) { settings_ = std::move(s); }

// --- objects ---

Object* Engine::newObject(std::string name, Object* parent, bool staged) {
  auto o = std::unique_ptr<Object>(new Object(this));
  Object* raw = o.get();
  raw->name = std::move(name);
  raw->staged_ = staged;
  // While a reserved range is set, its numbers are used up first: with next 5 and end 7, two
  // objects get 5 and 6, and the third takes the ordinary counter.
  raw->seq_ =
      objectSeqRange_ && objectSeqRange_->next < objectSeqRange_->end ? objectSeqRange_->next++ : nextObjectSeq_++;
  // Grows in step with objects_, so comparing two listPos_ values gives the order of the objects
  // in that list. It is separate from seq_, which a reserved range can make smaller than that of
  // older objects.
  raw->listPos_ = nextListPos_++;
  objects_.push_back(std::move(o));
  index(*raw, false);
  index(*raw, true);
  raw->indexed_ = true;
  if (parent) {
    raw->transform_.parent_ = parent;
    parent->transform_.children_.push_back(raw);
  }
  return raw;
}

// Appends the object to the list for its current label and remembers the slot, so unindex can
// remove it without a search.
void Engine::index(Object& o, bool tag) {
  LabelIndex& idx = tag ? byTag_ : byName_;
  const std::string& label = tag ? o.tag : o.name;
  auto it = idx.find(label);
  if (it == idx.end()) it = idx.emplace(label, Labelled{}).first;
  Labelled& l = it->second;
  // Appending keeps the list sorted unless the object stands earlier in objects_ than the last
  // entry. Renaming an old object to a label held by a newer one is such a case.
  if (!l.list.empty() && l.list.back()->listPos_ > o.listPos_) l.unsorted = true;
  (tag ? o.tagSlot_ : o.nameSlot_) = static_cast<std::uint32_t>(l.list.size());
  l.list.push_back(&o);
}

// Must run while the object still carries the old label, since that label is the lookup key. An
// object not found at its recorded slot is left alone.
void Engine::unindex(Object& o, bool tag) {
  LabelIndex& idx = tag ? byTag_ : byName_;
  auto it = idx.find(std::string_view(tag ? o.tag : o.name));
  if (it == idx.end()) return;
  auto& list = it->second.list;
  const std::uint32_t slot = tag ? o.tagSlot_ : o.nameSlot_;
  if (slot >= list.size() || list[slot] != &o) return;
  // Swapped out in place: the list is sorted again when next asked.
  Object* last = list.back();
  // The last entry fills the gap, so removal takes constant time. Removing A from [A, B, C] gives
  // [C, B], with C's slot now 0 and the list marked for sorting.
  if (last != &o) {
    list[slot] = last;
    (tag ? last->tagSlot_ : last->nameSlot_) = slot;
    it->second.unsorted = true;
  }
  list.pop_back();
  if (list.empty()) idx.erase(it);
}

// Returns null when no object has the label. The list can contain inactive objects and ones
// waiting for destruction, so callers filter. Sorting happens here on demand, and the slots are
// rewritten with it because unindex relies on them.
const std::vector<Object*>* Engine::labelled(bool tag, std::string_view label) const {
  LabelIndex& idx = tag ? byTag_ : byName_;
  auto it = idx.find(label);
  if (it == idx.end()) return nullptr;
  Labelled& l = it->second;
  if (l.unsorted) {
    std::sort(l.list.begin(), l.list.end(), [](const Object* a, const Object* b) { return a->listPos_ < b->listPos_; });
    for (std::size_t i = 0; i < l.list.size(); ++i)
      (tag ? l.list[i]->tagSlot_ : l.list[i]->nameSlot_) = static_cast<std::uint32_t>(i);
    l.unsorted = false;
  }
  return &l.list;
}

// Renumbers positions from 1 to match the new order of objects_. Each label list is marked
// unsorted rather than sorted now, so the cost falls on the lists that are asked for.
void Engine::objectsReordered() {
  unsigned long long pos = 1;
  for (auto& o : objects_) o->listPos_ = pos++;
  nextListPos_ = pos;
  for (LabelIndex* idx : {&byName_, &byTag_})
    for (auto& entry : *idx) entry.second.unsorted = true;
}

// Lists an object as moved. movedSlot_ is the index plus one, with 0 meaning not listed; this
// method does not check for that, so the caller must not pass an object already listed.
void Engine::noteMoved(Object* o) {
  if (!trackMoves_) return;
  // With 100 live entries the squeeze happens once the list reaches 1224 slots. Slots shift when
  // holes go, so the surviving objects are renumbered.
  if (moved_.size() >= 2 * movedLive_ + 1024) {
    // Many listed objects were destroyed before anyone took the list: squeeze the holes out.
    std::erase(moved_, nullptr);
    for (std::size_t i = 0; i < moved_.size(); ++i)
      moved_[i]->transform_.movedSlot_ = static_cast<std::uint32_t>(i + 1);
  }
  moved_.push_back(o);
  o->transform_.movedSlot_ = static_cast<std::uint32_t>(moved_.size());
  ++movedLive_;
}

// Needs an object that is listed, since slot 0 would give an index before the start. A hole is
// left so that the other objects' slots stay valid.
void Engine::forgetMoved(Object* o) {
  moved_[o->transform_.movedSlot_ - 1] = nullptr;
  o->transform_.movedSlot_ = 0;
  --movedLive_;
}

void Engine::takeMoved(std::vector<Object*>& out) {
  out.clear();
  for (Object* o : moved_)
    if (o) {
      // Resetting the slot lets the object's next write list it again.
      o->transform_.movedSlot_ = 0;
      out.push_back(o);
    }
  moved_.clear();
  movedLive_ = 0;
}

Object* Engine::createObject(std::string name, Object* parent) { return newObject(std::move(name), parent, false); }

Object* Engine::instantiate(const std::string& templatePath, const Vec3& position, const Quat& rotation,
                            Object* parent) {
  return SceneLoader(*this).instantiate(templatePath, position, rotation, parent);
}

std::vector<Object*> Engine::roots() const {
  std::vector<Object*> r;
  for (auto& o : objects_)
    if (!o->transform_.parent_ && !o->destroyPending_) r.push_back(o.get());
  return r;
}

// For "Canvas/Panel/Button" the head is "Canvas" and the rest is searched below it. Several roots
// may share a name, so a root without the rest of the path does not end the search.
Object* Engine::find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  const std::vector<Object*>* named = labelled(false, head);
  if (!named) return nullptr;
  for (Object* o : *named) {
    if (o->transform_.parent_ || o->destroyPending_) continue;
    if (slash == std::string_view::npos) return o;
    if (Object* f = o->transform_.find(path.substr(slash + 1))) return f;
  }
  return nullptr;
}

Object* Engine::findWithTag(std::string_view tag) const {
  const std::vector<Object*>* tagged = labelled(true, tag);
  if (!tagged) return nullptr;
  for (Object* o : *tagged)
    if (!o->destroyPending_ && o->activeInHierarchy()) return o;
  return nullptr;
}

bool Engine::listedBefore(const Component* a, const Component* b) {
  const unsigned long long oa = a->object_->seq_, ob = b->object_->seq_;
  return oa != ob ? oa < ob : a->seq_ < b->seq_;
}

// The component's object_ must be set before this call, because listedBefore reads the object's
// creation number. Only types already asked for have an index to update; candidates builds the
// others from components_ later.
void Engine::registerComponent(Component* c) {
  if (seqRange_ && seqRange_->next < seqRange_->end)
    c->seq_ = seqRange_->next++;
  else
    c->seq_ = nextSeq_++;
  components_.push_back(c);
  for (auto& [type, index] : typeIndex_) {
    if (!index.matches(c)) continue;
    if (!index.list.empty() && listedBefore(c, index.list.back())) index.unsorted = true;
    index.list.push_back(c);
  }
}

// The first question for a type scans the registered components. After that registerComponent adds
// to the list and compactComponents removes from it. Entries may be inactive or waiting for
// destruction, which findComponent checks for.
const std::vector<Component*>& Engine::candidates(std::type_index type, bool (*matches)(const Component*)) const {
  auto [it, made] = typeIndex_.try_emplace(type);
  TypeIndex& index = it->second;
  if (made) {
    index.matches = matches;
    for (Component* c : components_)
      if (!c->destroyed_ && matches(c)) index.list.push_back(c);
    index.unsorted = true;
  }
  if (index.unsorted) {
    std::stable_sort(index.list.begin(), index.list.end(), listedBefore);
    index.unsorted = false;
  }
  return index.list;
}

void Engine::activateTree(Object* root) {
  // Parents before children, components in order; each component: creation, then enabling.
  std::vector<Object*> stack{root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // An inactive object ends the descent here, so its whole subtree stays untouched until it is
    // activated itself.
    if (!o->active_ || o->destroyPending_) continue;
    o->staged_ = false;
    // Walked by index with the size read afresh, because a hook may add components to this object
    // and reallocate the vector.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->destroyPending_) continue;
      if (!c->created_) {
        // Set before the hook, so that a nested activation from inside onCreate cannot run
        // creation twice.
        c->created_ = true;
        c->onCreate();
      }
      if (c->enabled_ && !c->destroyPending_ && o->activeInHierarchy()) enableComponent(c);
    }
    if (!o->activeInHierarchy()) continue;  // a creation hook may have deactivated it
    auto& ch = o->transform_.children_;
    // Children are pushed in reverse so the first child is popped first, which gives a depth-first
    // walk in sibling order.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
}

// Disables the components of the subtree and then stops the routines of its objects in one call.
// Children whose own active_ is off are skipped, since their components were not enabled under an
// inactive object.
void Engine::deactivateTree(Object* root) {
  std::vector<Object*> stack{root};
  std::unordered_set<const Object*> stopped;
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    stopped.insert(o);
    for (auto& c : o->components_) disableComponent(c.get());
    auto& ch = o->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it)
      if ((*it)->active_) stack.push_back(*it);
  }
  routines_->stopOwnedBy(stopped);
}

// The enabledCalled_ guard pairs each onEnable with one onDisable. It is set before the hook, so a
// component that disables itself in onEnable still gets its onDisable.
void Engine::enableComponent(Component* c) {
  if (c->enabledCalled_) return;
  c->enabledCalled_ = true;
  startsPending_ = true;
  // A component disabled and enabled again before a merge is still listed, and adding it again
  // would give it two calls per pass. The version change tells a running forEachLive to merge.
  if (!c->listed_) {
    c->listed_ = true;
    joining_.push_back(c);
    ++liveVersion_;
  }
  c->onEnable();
}

// The entry stays in live_ until the next merge. A running pass therefore keeps its index and
// skips the component by its cleared flag.
void Engine::disableComponent(Component* c) {
  if (!c->enabledCalled_) return;
  c->enabledCalled_ = false;
  ++staleLive_;
  c->onDisable();
}

// --- destruction ---

void Engine::scheduleDestroy(Object* o) {
  if (!o || o->destroyPending_) return;
  o->destroyPending_ = true;
  destroyQueue_.push_back(o);
}

void Engine::scheduleDestroy(Component* c) {
  if (!c || c->destroyPending_) return;
  c->destroyPending_ = true;
  componentDestroyQueue_.push_back(c);
}

// Runs the closing hooks, onDisable before onDestroy, but frees nothing. The dirty flag makes
// compactComponents drop the pointers before the owner releases the memory.
void Engine::destroyComponentNow(Component* c) {
  if (c->destroyed_) return;
  disableComponent(c);
  if (c->created_) c->onDestroy();
  c->destroyed_ = true;
  componentsDirty_ = true;
}

void Engine::destroyNow(Object* root, std::unordered_set<const Object*>& doomed) {
  // Disabling for the whole subtree first, then destruction, children before parents.
  std::vector<Object*> order;
  std::vector<Object*> stack{root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    for (Object* ch : o->transform_.children_) stack.push_back(ch);
  }
  for (Object* o : order) {
    o->destroyPending_ = true;
    doomed.insert(o);
    for (auto& c : o->components_) disableComponent(c.get());
  }
  // order holds parents before children, so walking it backwards reverses that: R with child A and
  // grandchild B is listed R, A, B and destroyed B, A, R.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    for (auto& c : (*it)->components_) destroyComponentNow(c.get());
  // The parent may survive, so it must drop its pointer to the root before the root's memory goes.
  if (Object* p = root->transform_.parent_) std::erase(p->transform_.children_, root);
  root->transform_.parent_ = nullptr;
}

void Engine::flushDestroyed() {
  // Destruction hooks may destroy more; loop until quiet. Each pass runs the hooks first and
  // frees memory last, in one sweep of each list, so a big unload stays linear.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    // The queue is taken out first, so whatever the hooks schedule lands in an empty queue and is
    // handled by the next pass of the loop.
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    std::vector<Component*> detached;
    std::unordered_set<const Component*> stoppedComponents;
    for (Component* c : comps) {
      if (c->object().destroyPending_) continue;  // its object's destruction handles it
      destroyComponentNow(c);
      detached.push_back(c);
      stoppedComponents.insert(c);
    }
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    // Only the topmost doomed objects; their subtrees go with them.
    std::vector<Ref<Object>> tops;
    for (Object* o : objs) {
      bool ancestorDoomed = false;
      for (Object* p = o->transform_.parent_; p; p = p->transform_.parent_)
        if (p->destroyPending_) ancestorDoomed = true;
      if (!ancestorDoomed) tops.push_back(o->ref());
    }
    std::unordered_set<const Object*> doomed;
    for (auto& r : tops)
      if (r) destroyNow(r.get(), doomed);

    // Routines are stopped while the owners still exist; the sets hold raw pointers, so this has
    // to come before any memory is freed.
    routines_->stopOwnedBy(stoppedComponents);
    routines_->stopOwnedBy(doomed);
    compactComponents();
    // Runs before objects_ is swept, because it reaches each component's list through its object.
    for (Component* c : detached) {
      auto& list = c->object().components_;
      std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    if (!doomed.empty())
      std::erase_if(objects_, [&](const std::unique_ptr<Object>& o) { return doomed.count(o.get()) != 0; });
  }
}

void Engine::compactComponents() {
  if (!componentsDirty_) return;
  // Destroyed components were disabled first, so the merge drops them before memory goes.
  mergeLive();
  std::erase_if(components_, [](const Component* c) { return c->destroyed_; });
  // Erasing keeps the relative order, so a sorted index stays sorted.
  for (auto& [type, index] : typeIndex_) std::erase_if(index.list, [](const Component* c) { return c->destroyed_; });
  componentsDirty_ = false;
}

// --- the frame ---

void Engine::mergeLive() {
  if (joining_.empty() && staleLive_ == 0) return;
  // Clearing listed_ on dropped entries lets a later enabling put them back in joining_.
  auto keep = [](Component* c) {
    if (c->enabledCalled_ && !c->destroyed_) return true;
    c->listed_ = false;
    return false;
  };
  std::erase_if(live_, [&](Component* c) { return !keep(c); });
  std::erase_if(joining_, [&](Component* c) { return !keep(c); });
  auto bySeq = [](const Component* a, const Component* b) { return a->seq_ < b->seq_; };
  // Only the newcomers are sorted, then merged in linear time: live numbers 2, 5, 9 and joining 7,
  // 3 become 2, 3, 5, 7, 9.
  std::sort(joining_.begin(), joining_.end(), bySeq);
  const auto mid = static_cast<std::ptrdiff_t>(live_.size());
  live_.insert(live_.end(), joining_.begin(), joining_.end());
  std::inplace_merge(live_.begin(), live_.begin() + mid, live_.end(), bySeq);
  joining_.clear();
  staleLive_ = 0;
  ++liveVersion_;
}

// Same as isActiveAndEnabled for a component in the live list, without the walk up the
// hierarchy: deactivating any ancestor disables the component (clearing enabledCalled_).
bool Engine::stepping(const Component* c) { return c->enabledCalled_ && !c->destroyPending_; }

// Walks live_ in registration order while hooks change it. Components numbered at or past the
// limit were registered during the pass and wait for the next one; parts built from a reserved
// range have lower numbers and can still be reached.
template <class Hook>
void Engine::forEachLive(Hook hook) {
  mergeLive();
  // Like a walk over the registration list up to its size at the start of the pass.
  const unsigned long long limit = nextSeq_;
  unsigned long long version = liveVersion_;
  for (std::size_t i = 0; i < live_.size();) {
    Component* c = live_[i];
    // Copied before the hook, because the hook may free the component and the number is needed to
    // find the place again.
    const unsigned long long seq = c->seq_;
    if (seq >= limit) break;
    if (c->enabledCalled_) hook(c);  // may enable, disable, or flush: c is not read after it
    if (liveVersion_ == version) {
      ++i;
      continue;
    }
    mergeLive();
    version = liveVersion_;
    // Resumes after the last number visited. If the hook of 5 in 2, 5, 9 enables 3 and 7, the
    // merged list is 2, 3, 5, 7, 9 and the walk goes on at 7; 3 misses this pass.
    i = static_cast<std::size_t>(
        std::upper_bound(live_.begin(), live_.end(), seq,
                         [](unsigned long long s, const Component* x) { return s < x->seq_; }) -
        live_.begin());
  }
}

void Engine::runFirstFrames() {
  // Only an enabling makes a component that has not started yet: without one, no walk.
  if (!startsPending_) return;
  // Cleared before the walk, so an enabling inside a hook asks for another pass.
  startsPending_ = false;
  forEachLive([](Component* c) {
    if (!c->started_ && c->created_ && stepping(c)) {
      c->started_ = true;
      c->onFirstFrame();
    }
  });
}

void Engine::settleStep() {
  // Between two steps, what a frame boundary would do, in its order: what the step made gets
  // its first frame (as the frame's passes would give it), then what the step destroyed goes
  // (its bodies leave the physics world), then first frames for anything the destruction made.
  // So N steps come out the same however they fall into frames. The order matters to Bullet:
  // a new bike's first frame puts its bodies in the world, and adding them before or after
  // the old bike's bodies leave gives another order of bodies to the solver.
  runFirstFrames();
  flushDestroyed();
  runFirstFrames();
}

void Engine::runFrame(double realSeconds) {
  if (realSeconds < 0) realSeconds = 0;
  time_.realDeltaTime = static_cast<float>(realSeconds);
  time_.realTime += realSeconds;
  double scaled = realSeconds * time_.timeScale;
  // The cap applies after scaling, so a long hitch slows game time down instead of causing a large
  // jump. realTime has already advanced by the full amount.
  scaled = std::min(scaled, static_cast<double>(time_.maxFrameTime));
  time_.deltaTime = static_cast<float>(scaled);
  routines_->setClock(time_.time, time_.realTime, time_.frameCount);

  forEachSystem([](Subsystem& s) { s.beginFrame(); });
  input_->beginFrame(time_.frameCount);
  if (input_->quitRequested()) quit(0);
  runFirstFrames();

  // Physics: whole fixed steps out of the scaled-time accumulator.
  accumulator_ += scaled;
  // The range test is negated so that NaN, which fails the comparisons, also enters the branch;
  // std::clamp would not repair it, hence the fixed 0.02.
  if (!(time_.fixedDeltaTime >= kMinFixedDeltaTime && time_.fixedDeltaTime <= kMaxFixedDeltaTime)) {
    // A step length out of range would hang the frame (1e-9 s) or never step (1e30 s).
    const float was = time_.fixedDeltaTime;
    time_.fixedDeltaTime = std::isnan(was) ? 0.02f : std::clamp(was, kMinFixedDeltaTime, kMaxFixedDeltaTime);
    char text[120];
    std::snprintf(text, sizeof text, "physics step of %g s is out of range (0.001 to 0.1 s); stepping %g s",
                  static_cast<double>(was), static_cast<double>(time_.fixedDeltaTime));
    log::error(text);
  }
  const double step = time_.fixedDeltaTime;
  // A microsecond of slack absorbs float steps that are not exact in binary (0.016). The cap
  // and the quit check keep one frame finite whatever the clock says; time past the cap is
  // dropped, as a hitch's is.
  int steps = 0;
  while (accumulator_ + 1e-6 >= step && !quitRequested_) {
    // The post-increment lets exactly kMaxPhysicsStepsPerFrame steps run before the break. fmod
    // then keeps the remainder of less than one step.
    if (steps++ == kMaxPhysicsStepsPerFrame) {
      accumulator_ = std::fmod(accumulator_, step);
      break;
    }
    // With a step of 0.02 and 0.05 accumulated, two steps run and about 0.01 carries over to the
    // next frame.
    accumulator_ -= step;
    forEachSystem([&](Subsystem& s) { s.beforePhysicsStep(static_cast<float>(step)); });
    forEachLive([](Component* c) {
      if (c->started_ && stepping(c)) c->onPhysicsStep();
    });
    forEachSystem([&](Subsystem& s) { s.physicsStep(static_cast<float>(step)); });
    ++time_.physicsStepCount;
    time_.fixedTime += step;
    settleStep();
  }
  // Scaled time advances after the physics steps, so their hooks still see the previous frame's
  // time while onFrame sees the new one.
  time_.time += scaled;
  routines_->setClock(time_.time, time_.realTime, time_.frameCount);

  forEachLive([](Component* c) {
    if (!c->created_ || !stepping(c)) return;
    if (!c->started_) {
      c->started_ = true;
      c->onFirstFrame();
      // onFirstFrame may have disabled or destroyed the component, in which case it must not get
      // onFrame.
      if (!stepping(c)) return;
    }
    c->onFrame();
  });
  forEachSystem([](Subsystem& s) { s.frameStep(); });
  routines_->resume(time_);
  forEachLive([](Component* c) {
    if (c->started_ && stepping(c)) c->onLateFrame();
  });
  forEachSystem([](Subsystem& s) { s.lateFrame(); });

  flushDestroyed();
  // Comes after the hooks and the flush, so no pass is walking the live list when the old scene is
  // torn down.
  applyPendingSceneLoad();
  if (settings_) settings_->endFrame();
  routines_->setClock(time_.time, time_.realTime, time_.frameCount);
  ++time_.frameCount;
  forEachSystem([](Subsystem& s) { s.endFrame(); });
}

void Engine::runFrames(int n, double realFrame) {
  for (int i = 0; i < n && !quitRequested_; ++i) runFrame(realFrame);
}

void Engine::runFor(double scaledSeconds, double realFrame) {
  // The small slack keeps rounding in the summed frame times from costing an extra frame. The
  // guard ends the loop when time stands still, as with a time scale of 0.
  double target = time_.time + scaledSeconds - 1e-9;
  int guard = 0;
  while (time_.time < target && !quitRequested_ && guard++ < 100000000) runFrame(realFrame);
}

// --- scenes ---

int Engine::sceneIndexOf(const std::string& name) const {
  std::string l = lower(name);
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (lower(buildList_[i]) == l) return static_cast<int>(i);
  return -1;
}

int Engine::activeSceneIndex() const { return sceneIndexOf(activeScene_); }

bool Engine::loadScene(const std::string& name) {
  int i = sceneIndexOf(name);
  if (i < 0) {
    log::error("no scene named \"" + name + "\" in the build list");
    return false;
  }
  // Stores the build list's spelling, not the caller's. A second request before the end of the
  // frame replaces the first.
  pendingScene_ = buildList_[static_cast<std::size_t>(i)];
  return true;
}

bool Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    log::error("no scene with build index " + std::to_string(buildIndex));
    return false;
  }
  pendingScene_ = buildList_[static_cast<std::size_t>(buildIndex)];
  return true;
}

// Only roots are examined, so keep_ on a child does not save it when its root goes. Subsystems are
// told after the old objects have been freed.
void Engine::unloadScene() {
  for (auto& o : objects_)
    if (!o->transform_.parent_ && !o->keep_) scheduleDestroy(o.get());
  flushDestroyed();
  forEachSystem([](Subsystem& s) { s.sceneUnloaded(); });
}

void Engine::loadSceneNow(const std::string& name) {
  int i = sceneIndexOf(name);
  // A name outside the build list is used as given, and activeSceneIndex then returns -1.
  std::string resolved = i >= 0 ? buildList_[static_cast<std::size_t>(i)] : name;
  unloadScene();
  activeScene_ = resolved;
  SceneLoader(*this).loadScene("scenes/" + resolved + ".json");
}

void Engine::applyPendingSceneLoad() {
  if (!pendingScene_) return;
  std::string name = *pendingScene_;
  // Reset before loading, so a scene requested by a hook during the load stays pending for the
  // next frame's end.
  pendingScene_.reset();
  loadSceneNow(name);
}

// --- layers ---

const std::string& Engine::layerName(int layer) const {
  // Static because the method returns a reference, which must outlive the call for an out-of-range
  // layer.
  static const std::string none;
  return layer >= 0 && layer < 32 ? layers_[static_cast<std::size_t>(layer)] : none;
}

void Engine::setLayerName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) layers_[static_cast<std::size_t>(layer)] = std::move(name);
}

int Engine::layerNumber(std::string_view name) const {
  for (std::size_t i = 0; i < layers_.size(); ++i)
    if (!name.empty() && layers_[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace sl
