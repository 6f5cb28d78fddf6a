/*
 * Plays a recorded run back in its own level, with pause, stepping, seeking, speeds, a free camera
 * and a control bar. play checks the replay, swaps the player's settings for a copy in memory and
 * loads the level; sceneUnloaded then starts the playback, and restoreGame undoes the swap when
 * the viewer leaves or another scene takes over. During playback the filter keeps the viewer's
 * input from the level, lateFrame acts on it, and endFrame has applyClock set the next frame's
 * time. Seeking forward runs the steps quickly; seeking back loads the level again.
 */
#include "game/theatre/theatre.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/replay/replay_system.h"
#include "engine/settings/settings.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/replay/run_replays.h"
#include "game/state/game_constant.h"
#include "game/theatre/theatre_runs.h"

namespace sl::game {

namespace fs = std::filesystem;

namespace {

constexpr Color kInk{0.06f, 0.07f, 0.10f, 0.82f};
constexpr Color kRaised{0.19f, 0.22f, 0.30f, 1};
constexpr Color kAccent{1.00f, 0.55f, 0.12f, 1};
constexpr Color kText{0.95f, 0.96f, 0.98f, 1};
constexpr Color kMuted{0.62f, 0.67f, 0.76f, 1};
constexpr Color kOff{0.13f, 0.15f, 0.21f, 0.9f};
constexpr Color kOk{0.25f, 0.75f, 0.45f, 1};
constexpr Color kDanger{0.86f, 0.26f, 0.22f, 1};

// The pad's buttons as SDL's game-controller layout numbers them.
constexpr int kPadA = 0, kPadB = 1, kPadX = 2, kPadY = 3, kPadBack = 4, kPadStart = 6;
constexpr int kPadLeftShoulder = 9, kPadRightShoulder = 10;

// Relies on F1 to F12 standing next to each other in Key.
bool isFunctionKey(std::size_t k) {
  return k >= static_cast<std::size_t>(Key::F1) && k <= static_cast<std::size_t>(Key::F12);
}

Object* widget(Engine& e, Object* parent, const char* name, Vec3 amin, Vec3 amax, Vec3 pivot, Vec3 size,
               Vec3 pos = {}) {
  Object* o = e.createObject(name, parent);
  auto* r = o->addComponent<RectTransform>();
  r->anchorMin = amin;
  r->anchorMax = amax;
  r->pivot = pivot;
  r->size = size;
  o->transform().setLocalPosition(pos);
  return o;
}

// The text object is anchored to the parent's whole area with no size of its own, so callers size
// and place the parent.
Text* label(Engine& e, Object* parent, const char* name, const std::string& s, int size, Color color,
            const char* align = "MiddleCenter", bool bold = false) {
  Object* o = widget(e, parent, name, {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0, 0, 0});
  auto* t = o->addComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  t->bold = bold;
  t->wrap = false;
  return t;
}

// A store in memory holding the given values.
std::unique_ptr<Settings> storeOf(const std::map<std::string, Settings::Value>& values) {
  // Each value keeps its type. A further type in Settings::Value would need its own branch here,
  // as std::get throws on anything but a string.
  auto s = Settings::inMemory();
  for (auto& [k, v] : values) {
    if (auto* i = std::get_if<std::int32_t>(&v))
      s->setInt(k, *i);
    else if (auto* f = std::get_if<float>(&v))
      s->setFloat(k, *f);
    else
      s->setString(k, std::get<std::string>(v));
  }
  return s;
}

}  // namespace

// The last input source: while the theatre plays it takes the viewer's keys, pad and mouse for
// the theatre and leaves the level none (a click is no tap on the ride, an arrow no lean). The
// function keys stay: the overlays and the screenshot key are the window's.
class Theatre::Filter : public InputSource {
 public:
  explicit Filter(Theatre* t) : t_(t) {}
  void detach() { t_ = nullptr; }
  void sample(RawInput& raw, std::int64_t) override {
    // The engine's input was handed this source as well, so it can still be sampled after the
    // theatre is destroyed; detached, it passes the input through untouched.
    if (!t_) return;
    // Kept before the new sample replaces it: viewerKeyDown and viewerPadDown find a press by
    // comparing the two.
    t_->viewerPrev_ = t_->viewer_;
    if (!t_->active_) {
      t_->viewer_ = RawInput{};
      return;
    }
    // Copied before the wipe below, since the theatre needs just what the level is to lose.
    t_->viewer_ = raw;
    for (std::size_t k = 0; k < raw.keys.size(); ++k)
      if (!isFunctionKey(k)) raw.keys[k] = false;
    raw.gamepad.fill(false);
    raw.mouse.fill(false);
    raw.stickX = raw.stickY = 0;
    raw.touches.clear();
    raw.text.clear();
  }

 private:
  Theatre* t_;
};

Theatre::Theatre(Engine& engine) : engine_(engine) {}

Theatre::~Theatre() {
  if (filter_) filter_->detach();
}

// The data directory is the parent of the replay folder: "data/replays" gives "data". During
// playback the system's own folder is set to empty, so the saved one is used.
std::string Theatre::dataDir() const {
  if (!dataDir_.empty()) return dataDir_;
  const std::string& root = active_ ? savedFolder_ : engine_.system<ReplaySystem>().folder();
  return root.empty() ? std::string() : fs::path(root).parent_path().string();
}

// The first rule that fails gives the reason, and an empty string means the replay can be played.
// Text taken from the header is cut to 40 characters so that a damaged file cannot flood the
// message.
std::string Theatre::refusal(const Replay& r, const std::string& source) const {
  const std::string name = fs::path(source).filename().string();
  if (r.header.gameVersion != kGameVersion)
    return name + ": recorded by Stuntline " + r.header.gameVersion.substr(0, 40) + "; this is " + kGameVersion +
           ", and a replay rides the same only in the version that recorded it";
  if (!isSceneName(r.header.level) || engine_.sceneIndexOf(r.header.level) < 0)
    return name + ": its level \"" + r.header.level.substr(0, 40) + "\" is not in this game";
  if (r.steps.empty()) return name + ": it holds no steps to play";
  if (r.header.level == kTheatreScene) return name + ": it is not a ride";
  return "";
}

// A file that cannot be read and one that is refused both come back as a message, not as an
// exception; an empty string means it is playing.
std::string Theatre::playFile(const std::string& path) {
  try {
    return play(Replay::load(path), path);
  } catch (const std::exception& e) {  // ReplayError, or anything the reader did not foresee
    message_ = e.what();
    log::error("theatre: " + message_);
    return message_;
  }
}

// Apart from the message, nothing changes until the refusal check has passed, so a refused replay
// leaves a running one as it was.
std::string Theatre::play(Replay r, std::string source) {
  const std::string why = refusal(r, source);
  if (!why.empty()) {
    message_ = why;
    log::error("theatre: " + why);
    return why;
  }
  if (!filter_) {
    // Added at the first playback, after the window's and a script's sources, so it sees theirs.
    filter_ = std::make_shared<Filter>(this);
    engine_.input().addSource(filter_);
  }
  auto& rs = engine_.system<ReplaySystem>();
  // Only the first of several playbacks in a row saves the player's state. With one already active
  // the folder is empty and the store is the copy, and saving those would lose the real ones.
  if (!active_) {
    // Worked out now, because the setFolder call below empties the folder it is derived from.
    if (dataDir_.empty()) dataDir_ = dataDir();
    savedFolder_ = rs.folder();
    savedMaxFrame_ = engine_.time().maxFrameTime;
    // A watched finish is not the player's: scores, medals and progress go to a copy.
    ownStore_ = engine_.settings().persistent();
    if (!ownStore_) savedValues_ = engine_.settings().all();
    engine_.setSettings(storeOf(engine_.settings().all()));
    rs.setFolder("");  // no run of the watching is kept, and no ghost rides
    savedVehicle_ = GameConstant::vehicle_no;
  }
  if (rs.recording()) rs.stopRecording();
  replay_ = std::move(r);
  source_ = std::move(source);
  message_.clear();
  active_ = true;
  paused_ = false;
  free_ = false;
  camTaken_ = false;
  speedIndex_ = 2;
  stepTarget_.reset();
  target_.reset();
  careful_ = false;
  startLoad();
  buildOverlay();
  log::info("theatre: playing " + source_);
  return "";
}

// Begins the first playback and every seek backwards: the ride cannot run in reverse, so the level
// is loaded afresh and played from step 0. The header's settings are applied before the load so
// that the level starts under them.
void Theatre::startLoad() {
  applyRideSettings(engine_, replay_.header);
  engine_.loadScene(replay_.header.level);
  // Relies on loadScene making the switch later: sceneUnloaded must find this flag set, or it
  // would take the load for another scene and end the theatre.
  reloadPending_ = true;
  applyClock();
}

void Theatre::sceneUnloaded() {
  if (!active_) return;
  if (reloadPending_) {
    // Started before the level's first frame, as a recording starts: a frame late is another ride.
    reloadPending_ = false;
    ended_ = false;
    auto& rs = engine_.system<ReplaySystem>();
    rs.onEnd = [this] { ended_ = true; };
    // Divergence is polled through divergedAtSecond, by applyClock and by the overlay, so no
    // callback is wanted.
    rs.onDiverge = nullptr;
    rs.startPlayback(replay_);
    return;
  }
  // Another scene took over (the level's own flow): the theatre is done.
  restoreGame();
}

// Restores before loading, so the theatre's scene comes up on the player's own store, and the
// sceneUnloaded that follows finds the theatre inactive and returns at once.
void Theatre::leave() {
  if (!active_) return;
  log::info("theatre: left " + source_);
  restoreGame();
  engine_.loadScene(kTheatreScene);
}

void Theatre::restoreGame() {
  if (!active_) return;
  active_ = false;
  target_.reset();
  stepTarget_.reset();
  reloadPending_ = false;
  auto& rs = engine_.system<ReplaySystem>();
  rs.onEnd = nullptr;
  rs.stopPlayback();
  // The level may be recording the idle bike by now. That is stopped while the folder is still
  // empty, before the player's folder comes back.
  if (rs.recording()) rs.stopRecording();
  // Has to come before dataDir() below: with active_ already false, that call reads this folder
  // whenever dataDir_ is empty.
  rs.setFolder(savedFolder_);
  GameConstant::vehicle_no = savedVehicle_;
  Time& t = engine_.time();
  t.timeScale = 1;
  t.maxFrameTime = savedMaxFrame_;
  // The player's own store, as it was: every write of theirs reached the disk already; a store
  // that was only in memory gets its values back.
  const std::string dir = dataDir();
  if (ownStore_ && !dir.empty()) {
    engine_.setSettings(Settings::open(dir));
  } else {
    engine_.setSettings(storeOf(savedValues_));
  }
  savedValues_.clear();
  if (overlay_) overlay_->destroy();
  overlay_.reset();
}

// Steps played so far, from 0 to length(). During a pending load it is 0, whatever the replay
// system still reports of the run being dropped.
std::int64_t Theatre::position() const {
  if (!active_ || reloadPending_) return 0;
  // After the last step the level records the idle bike as a run of its own (kept nowhere),
  // which counts its steps from 0 again: the end is the end.
  if (ended_) return length();
  const auto& rs = engine_.system<ReplaySystem>();
  return rs.playing() ? std::min(rs.stepsPlayed(), length()) : 0;
}

// The input of the step just played: at position 1 that is steps[0]. Before the first step it is a
// neutral input.
StepInput Theatre::currentInput() const {
  const std::int64_t p = position();
  return p > 0 ? replay_.steps[static_cast<std::size_t>(p - 1)] : StepInput{};
}

void Theatre::togglePause() {
  if (position() >= length() && !seeking()) {
    // At the end, play means from the start again.
    paused_ = false;
    seekToStep(0);
    return;
  }
  paused_ = !paused_;
  applyClock();
}

// A step is a seek of one, which runs despite the pause because applyClock looks at the target
// before it looks at paused_. Counting from a pending target lets quick presses add up: a press on
// the way to step 101 aims at 102.
void Theatre::stepOnce() {
  paused_ = true;
  const std::int64_t from = target_.value_or(position());
  if (from < length()) seekToStep(from + 1);
  applyClock();
}

// Beyond either end of kSpeeds the index stays where it is, and nothing is logged.
void Theatre::setSpeedIndex(int i) {
  const int was = speedIndex_;
  speedIndex_ = std::clamp(i, 0, static_cast<int>(std::size(kSpeeds)) - 1);
  applyClock();
  if (speedIndex_ != was) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "theatre: speed %gx", static_cast<double>(speed()));
    log::info(buf);
  }
}

void Theatre::faster(int direction) { setSpeedIndex(speedIndex_ + (direction > 0 ? 1 : -1)); }

// A target ahead is reached by playing on from here, an earlier one by a fresh load. From step
// 300, a seek to 200 loads the level and plays 200 steps; a seek to 400 plays 100.
void Theatre::seekToStep(std::int64_t step) {
  if (!active_) return;
  step = std::clamp<std::int64_t>(step, 0, length());
  seekFrames_ = 0;
  if (step < position() || (step == 0 && position() > 0)) startLoad();
  target_ = step;
  applyClock();
}

// With a 0.02 s step, 5 seconds are 250 steps. Going back from step 100 gives -150, which
// seekToStep raises to 0. Repeated presses add up through the pending target, as in stepOnce.
void Theatre::seekBy(double seconds) {
  const std::int64_t from = target_.value_or(position());
  seekToStep(from + static_cast<std::int64_t>(std::llround(seconds / stepSeconds())));
}

void Theatre::seekToFraction(double f) {
  seekToStep(static_cast<std::int64_t>(std::llround(std::clamp(f, 0.0, 1.0) * static_cast<double>(length()))));
}

void Theatre::toggleFreeCamera() {
  free_ = !free_;
  Camera* cam = Camera::mainCamera(engine_);
  if (!cam) {
    // With no camera to start from, the mode still changes; placeCamera takes the starting
    // position from the next camera it finds.
    camTaken_ = false;
    return;
  }
  if (free_) {
    // The free camera starts where the follow camera is.
    followFov_ = cam->fieldOfView;
    const Vec3 p = cam->object().transform().position();
    camX_ = p.x;
    camY_ = p.y;
    camFov_ = cam->fieldOfView;
    camTaken_ = true;
  } else {
    // Only the field of view is put back, since the level moves its follow camera itself.
    cam->fieldOfView = followFov_;
  }
}

void Theatre::panCamera(float dx, float dy) {
  if (!free_) toggleFreeCamera();
  camX_ += dx;
  camY_ += dy;
}

// A factor above 1 widens the view, which zooms out: 60 degrees times 1.2 gives 72. The limits
// hold however often a key is pressed.
void Theatre::zoomCamera(float factor) {
  if (!free_) toggleFreeCamera();
  camFov_ = std::clamp(camFov_ * factor, 10.0f, 110.0f);
}

// A failed export becomes the message on screen, and the playback goes on.
std::string Theatre::exportCurrent() {
  try {
    message_ = "exported to " + exportReplay(replay_, dataDir());
  } catch (const std::exception& e) {
    message_ = e.what();
  }
  log::info("theatre: " + message_);
  return message_;
}

// True for the one sample in which the key goes down; a held key does not repeat.
bool Theatre::viewerKeyDown(Key k) const {
  const auto i = static_cast<std::size_t>(k);
  return viewer_.keys[i] && !viewerPrev_.keys[i];
}

bool Theatre::viewerPadDown(int b) const {
  return b >= 0 && b < kMaxGamepadButtons && viewer_.gamepad[b] && !viewerPrev_.gamepad[b];
}

// The next frame's steps (a frame takes its time from the clock before anything of it runs):
// a seek plays up to its target in chunks, never past it (a frame given n - 1/2 steps of time
// runs n - 1 or n of them, whatever the clock held over); a playback runs at its speed and
// stops at the replay's last step; a pause runs none. Set at the end of each frame and at
// once when a control changes.
void Theatre::applyClock() {
  if (!active_) return;
  Time& t = engine_.time();
  const float step = t.fixedDeltaTime;
  // Time given now would go to the level about to be unloaded, so none runs until the new one is
  // in.
  if (reloadPending_) {
    t.timeScale = 0;
    return;
  }
  const std::int64_t pos = position();
  if (target_) {
    if (pos >= *target_) {
      lastSeekFrames_ = seekFrames_;
      target_.reset();
      log::info("theatre: at " + clockText(static_cast<double>(pos) * step) + " (step " + std::to_string(pos) + ", " +
                std::to_string(lastSeekFrames_) + " frames to get there)");
    } else {
      if (!careful_ && engine_.system<ReplaySystem>().divergedAtSecond()) {
        // The long frames rode another ride here: seek again from the start in short ones.
        careful_ = true;
        log::info("theatre: the quick seek did not ride as recorded; seeking again step by step");
        // target_ outlives the load, so the same step is sought again. careful_ stays set until
        // the next play, so this happens once per replay; if the short frames diverge too, the
        // seek goes on and the overlay says so.
        startLoad();
        return;
      }
      const std::int64_t chunk = careful_ ? kCarefulChunk : kSeekChunk;
      const std::int64_t left = *target_ - pos;
      // The scale only has to be so large that the frame's time reaches maxFrameTime, and that cap
      // then decides how many steps run. With 10 steps of 0.02 s left it is 9.5 * 0.02 = 0.19 s,
      // which runs 9 or 10. A last single step gets 0.01 s, which may run none; the time is held
      // over and the next frame completes it.
      t.timeScale = 1e9f;
      t.maxFrameTime = left > chunk ? static_cast<float>(chunk) * step : (static_cast<float>(left) - 0.5f) * step;
      ++seekFrames_;
      return;
    }
  }
  const std::int64_t left = length() - pos;
  // At the last step time stops as in a pause, so the level does not ride on without input.
  if (paused_ || left <= 0) {
    t.timeScale = 0;
    t.maxFrameTime = savedMaxFrame_;
    return;
  }
  t.timeScale = speed();
  // The same half-step rule keeps normal play from running past the end, and kSeekChunk limits
  // what a single frame may run at high speeds.
  const std::int64_t chunk = std::min<std::int64_t>(left, kSeekChunk);
  t.maxFrameTime = std::min(savedMaxFrame_, (static_cast<float>(chunk) - 0.5f) * step);
}

void Theatre::lateFrame() {
  if (!active_) return;
  handleInput();
  // Leaving, by key or by the BACK button, has just restored the game and destroyed the overlay,
  // so there is nothing left to place or update.
  if (!active_) return;
  placeCamera();
  updateOverlay();
}

// Runs last, when the frame's steps are counted and its input handled, so position() and the
// target are settled for the next frame.
void Theatre::endFrame() { applyClock(); }

void Theatre::handleInput() {
  const RawInput& v = viewer_;
  // Leave: Escape, Backspace, pad B or Back.
  if (viewerKeyDown(Key::Escape) || viewerKeyDown(Key::Backspace) || viewerPadDown(kPadB) || viewerPadDown(kPadBack)) {
    leave();
    return;
  }
  if (viewerKeyDown(Key::Space) || viewerKeyDown(Key::Return) || viewerKeyDown(Key::P) || viewerPadDown(kPadA) ||
      viewerPadDown(kPadStart))
    togglePause();
  if (viewerKeyDown(Key::N) || viewerPadDown(kPadRightShoulder)) stepOnce();
  if (viewerKeyDown(Key::Num0) || viewerPadDown(kPadLeftShoulder)) seekToStep(0);
  // The arrows and the d-pad seek and change speed only with the follow camera, as the free one
  // pans with them. S, F and W change the speed in both modes.
  if (!free_) {
    if (viewerKeyDown(Key::Left) || viewerPadDown(kPadDpadLeft)) seekBy(-5);
    if (viewerKeyDown(Key::Right) || viewerPadDown(kPadDpadRight)) seekBy(5);
    if (viewerKeyDown(Key::Up) || viewerPadDown(kPadDpadUp)) faster(1);
    if (viewerKeyDown(Key::Down) || viewerPadDown(kPadDpadDown)) faster(-1);
  } else {
    // The free camera pans with the arrows, the d-pad or the stick, a little each frame.
    const float dt = engine_.time().realDeltaTime;
    // Panning slows as the view narrows, so the picture moves at a like pace at every zoom: 12
    // units a second at 60 degrees, 6 at 30. Real time is used because the game's clock stands
    // still in a pause.
    const float rate = 12.0f * dt * camFov_ / 60.0f;
    auto held = [&](Key k, int pad) { return v.keys[static_cast<std::size_t>(k)] || v.gamepad[pad]; };
    float dx = (held(Key::Right, kPadDpadRight) ? 1.0f : 0.0f) - (held(Key::Left, kPadDpadLeft) ? 1.0f : 0.0f);
    float dy = (held(Key::Up, kPadDpadUp) ? 1.0f : 0.0f) - (held(Key::Down, kPadDpadDown) ? 1.0f : 0.0f);
    // Deflections up to 0.2 are ignored, so a stick that does not centre exactly leaves the camera
    // still.
    if (std::fabs(v.stickX) > 0.2f) dx += v.stickX;
    if (std::fabs(v.stickY) > 0.2f) dy += v.stickY;
    camX_ += dx * rate;
    camY_ += dy * rate;
    if (viewerKeyDown(Key::Q)) zoomCamera(1.2f);
    if (viewerKeyDown(Key::E)) zoomCamera(1 / 1.2f);
  }
  if (viewerKeyDown(Key::S)) faster(-1);
  if (viewerKeyDown(Key::F) || viewerKeyDown(Key::W)) faster(1);
  if (viewerKeyDown(Key::C) || viewerKeyDown(Key::Tab) || viewerPadDown(kPadX)) toggleFreeCamera();
  if (viewerKeyDown(Key::X) || viewerPadDown(kPadY)) exportCurrent();

  // The mouse: a click on a button or the timeline; a drag on the scene pans the free camera.
  const bool down = v.mouse[0] && !viewerPrev_.mouse[0];
  if (down) {
    // -1 means no drag. A press on a button or the timeline leaves it so, and moving the mouse
    // while still holding does not pan.
    dragX_ = dragY_ = -1;
    const UiHit hit = engine_.system<UiSystem>().hitTest(v.pointerX, v.pointerY);
    if (timeline_ && hit.object == timeline_.get()) {
      const UiRect r = engine_.system<UiSystem>().rectOf(*timeline_);
      // A click 295 units into a timeline 1180 wide is 0.25 of the replay. The width test avoids
      // dividing by zero.
      if (r.w > 0) seekToFraction((v.pointerX - r.x) / r.w);
    } else if (auto* b = dynamic_cast<Button*>(hit.widget);
               b && overlay_ && b->object().path().rfind("Theatre", 0) == 0) {
      // The overlay's root is named "Theatre Player", so the path prefix lets its buttons through
      // while the level's own do nothing. Renaming the root means changing the prefix as well.
      b->click();
      // The click may have been BACK, after which the overlay is gone.
      if (!active_) return;
    } else if (!hit.object) {
      dragX_ = v.pointerX;
      dragY_ = v.pointerY;
    }
  } else if (v.mouse[0] && dragX_ >= 0) {
    const float k = 0.02f * camFov_ / 60.0f;
    // Panning switches to the free camera, so it waits for real movement: a plain click on the
    // scene leaves the follow camera in charge.
    if (v.pointerX != dragX_ || v.pointerY != dragY_) panCamera(-(v.pointerX - dragX_) * k, -(v.pointerY - dragY_) * k);
    dragX_ = v.pointerX;
    dragY_ = v.pointerY;
  } else if (!v.mouse[0]) {
    dragX_ = dragY_ = -1;
  }
}

// The follow camera is the level's own; the free one stays where the viewer puts it, through
// seeks (a new load of the level makes a new camera), drawn after the level's camera moved.
void Theatre::placeCamera() {
  Camera* cam = Camera::mainCamera(engine_);
  if (!cam) return;
  Transform& tr = cam->object().transform();
  // Each load brings a new camera object. Its field of view is noted before the free camera
  // overrides it below, as the value toggleFreeCamera goes back to.
  if (cameraObject_.get() != &cam->object()) {
    cameraObject_ = cam->object().ref();
    followFov_ = cam->fieldOfView;
  }
  if (!free_) return;
  if (!camTaken_) {
    const Vec3 p = tr.position();
    camX_ = p.x;
    camY_ = p.y;
    camFov_ = cam->fieldOfView;
    camTaken_ = true;
  }
  const Vec3 p = tr.position();
  // Only x and y are the viewer's; the depth stays as the level's camera set it.
  tr.setPosition({camX_, camY_, p.z});
  cam->fieldOfView = camFov_;
}

// Built once and kept across loads, since every seek backwards loads the level again; restoreGame
// destroys it. A further replay started meanwhile uses the same overlay.
void Theatre::buildOverlay() {
  if (overlay_) return;
  Engine& e = engine_;
  Object* root = e.createObject("Theatre Player");
  root->keepAcrossLoads();
  auto* canvas = root->addComponent<Canvas>();
  canvas->matchWidthOrHeight = 0.5f;
  canvas->sortOrder = 900;
  overlay_ = root->ref();

  Object* bar = widget(e, root, "Bar", {0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}, {0, 168, 0});
  bar->addComponent<Panel>()->color = kInk;

  Object* line = widget(e, bar, "Timeline", {0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 0.5f, 0}, {1180, 22, 0}, {0, -58, 0});
  line->addComponent<Panel>()->color = kRaised;
  timeline_ = line->ref();
  Object* fill = widget(e, line, "Fill", {0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0, 0, 0});
  auto* fp = fill->addComponent<Panel>();
  fp->color = kAccent;
  fp->fillMethod = "horizontal";
  // The fill lies over the timeline. If it took hits, handleInput would not recognise the timeline
  // under a click on the part already played.
  fp->raycastTarget = false;
  fp->setFillAmount(0);
  timeFill_ = fill->ref();

  Object* times = widget(e, bar, "Time", {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {520, 40, 0}, {50, -4, 0});
  timeText_ = label(e, times, "Label", "0:00.00 / 0:00.00", 26, kText, "MiddleLeft", true)->object().ref();
  Object* state = widget(e, bar, "State", {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {620, 40, 0}, {-50, -4, 0});
  stateText_ = label(e, state, "Label", "", 22, kMuted, "MiddleRight")->object().ref();

  const std::vector<std::pair<const char*, std::function<void()>>> buttons = {
      {"|<", [this] { seekToStep(0); }},        {"-5 S", [this] { seekBy(-5); }},
      {"PLAY", [this] { togglePause(); }},      {"STEP", [this] { stepOnce(); }},
      {"+5 S", [this] { seekBy(5); }},          {"SLOWER", [this] { faster(-1); }},
      {"FASTER", [this] { faster(1); }},        {"CAMERA", [this] { toggleFreeCamera(); }},
      {"ZOOM -", [this] { zoomCamera(1.2f); }}, {"ZOOM +", [this] { zoomCamera(1 / 1.2f); }},
      {"EXPORT", [this] { exportCurrent(); }},  {"BACK", [this] { leave(); }},
  };
  const float w = 96, gap = 6;
  // Centres the row on the bar. Twelve buttons take 12 * 102 - 6 = 1218 units, so the middle of
  // the first is at -609 + 48 = -561 and that of the last at 561.
  const float x0 = -(static_cast<float>(buttons.size()) * (w + gap) - gap) / 2 + w / 2;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const std::string name = std::string("Button ") + buttons[i].first;
    Object* b = widget(e, bar, name.c_str(), {0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0}, {w, 56, 0},
                       {x0 + static_cast<float>(i) * (w + gap), 16, 0});
    // Index 2 is PLAY: it has the accent colour, and its label is kept so that updateOverlay can
    // change it to PAUSE. Moving it in the list means changing the index here and in the two tests
    // below.
    b->addComponent<UiImage>()->color = i == 2 ? kAccent : kRaised;
    auto* btn = b->addComponent<Button>();
    btn->addClickListener(buttons[i].second);
    Text* t =
        label(e, b, "Label", buttons[i].first, 20, i == 2 ? Color{0.06f, 0.07f, 0.1f, 1} : kText, "MiddleCenter", true);
    if (i == 2) playLabel_ = t->object().ref();
  }

  // The inputs the replay holds now: four lamps, lit while held, just above the bar.
  Object* inputs = widget(e, root, "Inputs", {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {430, 90, 0}, {-24, 178, 0});
  inputs->addComponent<Panel>()->color = kInk;
  Object* head = widget(e, inputs, "Head", {0, 1, 0}, {1, 1, 0}, {0.5f, 1, 0}, {0, 30, 0});
  label(e, head, "Label", "INPUTS", 18, kMuted, "MiddleCenter", true);
  // This order is shared with lit and on in updateOverlay, which address the lamps by index.
  const char* names[] = {"LEAN BACK", "BRAKE", "GAS", "LEAN FWD"};
  for (int i = 0; i < 4; ++i) {
    Object* l = widget(e, inputs, names[i], {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {96, 44, 0},
                       {10 + static_cast<float>(i) * 104, 10, 0});
    auto* p = l->addComponent<Panel>();
    p->color = kOff;
    p->raycastTarget = false;
    lamps_[i] = l->ref();
    label(e, l, "Label", names[i], 16, kText, "MiddleCenter", true);
  }

  Object* msg = widget(e, root, "Message", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {780, 40, 0}, {24, 178, 0});
  messageText_ = label(e, msg, "Label", "", 20, kText, "MiddleLeft")->object().ref();
  msg->getComponentInChildren<Text>()->wrap = true;
  Object* hint = widget(e, bar, "Hint", {0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {1180, 22, 0}, {0, 85, 0});
  label(e, hint, "Label",
        "Space or A: pause  ·  N or RB: step  ·  Left, Right: 5 s back, on  ·  Up, Down: speed  ·  C or pad X: "
        "camera (arrows pan, Q E zoom)  ·  X or pad Y: export  ·  Esc or B: back",
        15, kMuted);
}

void Theatre::updateOverlay() {
  if (!overlay_) return;
  const double dt = stepSeconds();
  // A seek shows its target, not the steps flying by, so the bar jumps at once to where the viewer
  // clicked.
  const std::int64_t pos = seeking() ? target_.value_or(0) : position();
  auto textOf = [](const Ref<Object>& o) { return o ? o->getComponent<Text>() : nullptr; };
  if (Text* t = textOf(timeText_))
    t->setText(clockText(static_cast<double>(pos) * dt) + " / " + clockText(static_cast<double>(length()) * dt));
  if (Panel* p = timeFill_ ? timeFill_->getComponent<Panel>() : nullptr)
    p->setFillAmount(length() ? static_cast<float>(pos) / static_cast<float>(length()) : 0);
  if (Text* st = textOf(stateText_)) {
    char sp[16];
    std::snprintf(sp, sizeof sp, "%gx", static_cast<double>(speed()));
    // The order ranks the states: a seek shows as such even from a pause or from the end, and the
    // end hides the pause.
    std::string s = seeking() ? "SEEKING" : position() >= length() ? "END" : paused_ ? "PAUSED" : "PLAYING";
    s += std::string("  ·  ") + sp + "  ·  " + (free_ ? "FREE CAMERA" : "FOLLOW CAMERA");
    if (engine_.system<ReplaySystem>().divergedAtSecond()) s += "  ·  NOT THE RECORDED RIDE";
    st->setText(s);
  }
  // At the end the button reads PLAY even when not paused, because togglePause then starts again
  // from step 0.
  if (Text* t = textOf(playLabel_)) t->setText(paused_ || position() >= length() ? "PLAY" : "PAUSE");
  if (Text* t = textOf(messageText_)) t->setText(message_);
  const StepInput in = currentInput();
  // Bit i of in.keys belongs to entry i of replayKeys(), so a key is found by its place in that
  // list; a key not listed counts as up.
  auto key = [&](Key k) {
    const auto& ks = replayKeys();
    for (std::size_t i = 0; i < ks.size(); ++i)
      if (ks[i] == k) return (in.keys >> i & 1u) != 0;
    return false;
  };
  auto pad = [&](int b) { return b < 16 && (in.pad >> b & 1u) != 0; };
  // Tilt counts as leaning beyond 0.3 to either side, so holding the device nearly level lights
  // neither lamp.
  const bool lit[4] = {key(Key::Left) || key(Key::A) || pad(kPadDpadLeft) || in.accelX < -0.3f,
                       key(Key::Down) || key(Key::S) || pad(kPadDpadDown) || pad(2),
                       key(Key::Up) || key(Key::W) || pad(kPadDpadUp) || pad(1),
                       key(Key::Right) || key(Key::D) || pad(kPadDpadRight) || in.accelX > 0.3f};
  const Color on[4] = {kOk, kDanger, kAccent, kOk};
  for (int i = 0; i < 4; ++i)
    if (Panel* p = lamps_[i] ? lamps_[i]->getComponent<Panel>() : nullptr) p->color = lit[i] ? on[i] : kOff;
}

}  // namespace sl::game
