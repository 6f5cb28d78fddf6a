/*
 * The editor's scene component: it turns mouse, keys and pad into operations on the EditorModel
 * and draws the result. The draft, tool, selection and view live in a session outside the
 * component, so they outlast a test ride in another scene; onCreate picks them up again. onFrame
 * moves the camera, passes on pointer and keys, then looks after the proving process and the
 * autosave, and draws. Riding and saving meet in the proof: a finished ride from the start is
 * copied beside the draft, and save() has a second process prove the level with it.
 */
#include "game/editor/editor_screen.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/replay/replay_file.h"
#include "engine/replay/replay_system.h"
#include "engine/scene/registry.h"
#include "engine/ui/ui_shapes.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/replay/run_replays.h"
#include "game/stunt/gameplay_manger.h"

namespace fs = std::filesystem;

namespace sl::game {
// Registered in the game's namespace, where the registration list looks for it.
using editor::EditorScreen;
SL_REGISTER_COMPONENT(EditorScreen) {
  reg.field("view", &EditorScreen::view)
      .field("labels", &EditorScreen::labels)
      .field("status", &EditorScreen::status)
      .field("toolText", &EditorScreen::toolText)
      .field("help", &EditorScreen::help)
      .field("offerDialog", &EditorScreen::offerDialog)
      .field("sky", &EditorScreen::sky)
      .field("backScene", &EditorScreen::backScene)
      .op("setTool", &EditorScreen::setTool)
      .op("undo", &EditorScreen::undo)
      .op("redo", &EditorScreen::redo)
      .op("save", &EditorScreen::save)
      .op("rideFromStart", &EditorScreen::rideFromStart)
      .op("rideFromCamera", &EditorScreen::rideFromCamera)
      .op("nextWorld", &EditorScreen::nextWorld)
      .op("paletteStep", &EditorScreen::paletteStep)
      .op("toggleSmooth", &EditorScreen::toggleSmooth)
      .op("toggleGrid", &EditorScreen::toggleGrid)
      .op("deleteSelected", &EditorScreen::deleteSelected)
      .op("flipSelected", &EditorScreen::flipSelected)
      .op("back", &EditorScreen::back)
      .op("takeDraft", &EditorScreen::takeDraft);
}
}  // namespace sl::game

namespace sl::game::editor {

using levels::Point2;

namespace {

// Null means no session. onFrame reads the slot directly to see that, because editorSession()
// would create one.
EditorSession*& sessionSlot() {
  static EditorSession* s = nullptr;
  return s;
}

// Indexed by the tool's number, so the order must follow Tool; the number keys pick tools in the
// same order.
constexpr const char* kToolNames[] = {"SELECT", "ADD POINT", "START", "CHECKPOINT", "FINISH", "PLACE"};
constexpr const char* kWorldNames[] = {"FOREST", "DESERT", "SNOW"};
constexpr int kPadA = 0, kPadB = 1, kPadX = 2, kPadY = 3;

// Each world's look in the side view: sky, the ground's body and its top edge.
struct Look {
  Color sky, ground, edge;
};
// In the order of kWorldNames. draw() clamps the draft's world to 0..2 for both tables, so another
// world needs a row in each and wider clamps.
const Look kLooks[] = {
    {{0.62f, 0.78f, 0.90f, 1}, {0.36f, 0.27f, 0.18f, 1}, {0.30f, 0.56f, 0.22f, 1}},
    {{0.80f, 0.80f, 0.78f, 1}, {0.78f, 0.58f, 0.34f, 1}, {0.92f, 0.74f, 0.46f, 1}},
    {{0.50f, 0.62f, 0.78f, 1}, {0.84f, 0.88f, 0.94f, 1}, {0.98f, 0.99f, 1.00f, 1}},
};
const Color kPoint{1, 1, 1, 1}, kPointSmooth{0.55f, 0.9f, 1, 1}, kSelected{1, 0.82f, 0.2f, 1};
const Color kStart{0.2f, 0.85f, 0.35f, 1}, kCheck{0.25f, 0.55f, 1, 1}, kFinish{1, 1, 1, 1};
const Color kObject{0.95f, 0.55f, 0.15f, 1}, kProp{0.55f, 0.75f, 0.45f, 1}, kMarker{0.92f, 0.16f, 0.16f, 1};
const Color kShadow{0, 0, 0, 0.45f};

std::string shortName(const std::string& templ) {
  // "templates/props/snow/pine.json" gives "pine". Without a slash rfind returns npos, and npos +
  // 1 is 0, so the whole name is taken.
  std::string s = templ.substr(templ.rfind('/') + 1);
  if (s.size() > 5 && s.ends_with(".json")) s.resize(s.size() - 5);
  return s;
}

// Held, or let go in this very frame: a quick chord (Ctrl+S typed fast, or sent by a tool) can
// release Ctrl in the frame its letter arrives.
bool ctrl(const Input& in) {
  return in.key(Key::LeftCtrl) || in.key(Key::RightCtrl) || in.keyUp(Key::LeftCtrl) || in.keyUp(Key::RightCtrl);
}
bool shift(const Input& in) { return in.key(Key::LeftShift) || in.key(Key::RightShift); }

}  // namespace

// Creates an empty session on demand, with no model in it, so callers that may run after a reset
// must check s.model.
EditorSession& editorSession() {
  if (!sessionSlot()) sessionSlot() = new EditorSession();
  return *sessionSlot();
}

// References to the session or its model held by a caller dangle after this.
void resetEditorSession() {
  delete sessionSlot();
  sessionSlot() = nullptr;
}

// Found from the replay folder beside it: <data>/replays gives <data>/levels/drafts. An empty
// result means there is no data folder, and callers then save nothing.
std::string EditorScreen::draftsFolder() const {
  const std::string& replays = engine().system<ReplaySystem>().folder();
  if (replays.empty()) return {};
  return (fs::path(replays).parent_path() / "levels" / "drafts").string();
}

// --- start ---

namespace {
// The first level-N that names neither a draft nor a proven level, so a new level never
// overwrites one made before.
std::string freeName(const std::string& drafts) {
  // With level-1 among the drafts and level-2 among the proven levels, the result is level-3.
  if (drafts.empty()) return "level-1";
  const fs::path levels = fs::path(drafts).parent_path();
  for (int n = 1;; ++n) {
    const std::string name = "level-" + std::to_string(n);
    std::error_code ec;
    if (n >= 9999 ||
        (!fs::exists(levels / (name + ".json"), ec) && !fs::exists(fs::path(drafts) / (name + ".json"), ec)))
      return name;
  }
}
}  // namespace

// Runs on first entry and again after each test ride; the session tells the two apart.
void EditorScreen::onCreate() {
  engine().setTimeScale(1);
  // A static member that ride() sets, so it outlives the scene change and has to be cleared here.
  GameplayManger::rideFile.clear();
  EditorSession& s = editorSession();
  // Loaded once per session. The model keeps a reference to this book, so it must not be replaced
  // while a model lives.
  if (!s.rules) {
    try {
      s.rules = std::make_unique<levels::RuleBook>(levels::RuleBook::load(engine().assetPath("levels/rules.json")));
    } catch (const std::exception& e) {
      log::error(std::string("editor: ") + e.what());
      s.rules = std::make_unique<levels::RuleBook>();
    }
  }
  // A saved draft is looked for in a fresh session alone. On the way back from a ride the model is
  // still in memory, and the file that onDestroy wrote would be the editor's own work offered
  // back.
  const bool fresh = !s.model;
  if (fresh) {
    s.model = std::make_unique<EditorModel>(*s.rules, emptyDraft(0));
    const std::string folder = draftsFolder();
    s.name = freeName(folder);
    if (!folder.empty()) {
      s.autosave = std::make_unique<Autosave>(folder);
      std::string problem;
      s.offered = Autosave::pending(folder, *s.rules, engine().assetPath(""), &problem);
      if (!problem.empty()) log::error("editor: the autosaved draft is not offered: " + problem);
    }
  }
  camera_.resize(engine().input().screenWidth(), engine().input().screenHeight());
  // After a ride the view returns to where it was left; a first entry shows the whole ground.
  if (s.hasView) {
    camera_.lookAt(s.cx, s.cy);
    camera_.setMetresPerPixel(s.mpp);
  } else {
    frameDraft();
  }
  refreshPalette();
  if (offerDialog) offerDialog->setActive(s.offered.has_value());
  if (s.riding) cameBackFromRide();
  keepView();
  const Point2 lo = camera_.toWorld(0, 0), hi = camera_.toWorld(camera_.width(), camera_.height());
  log::info("editor: ready, " + std::to_string(s.model->draft().profile.size()) + " points, view x " +
            std::to_string(lo.x) + " to " + std::to_string(hi.x) + " m, y " + std::to_string(lo.y) + " to " +
            std::to_string(hi.y) + " m" + (s.offered ? ", a draft offered" : ""));
}

void EditorScreen::cameBackFromRide() {
  EditorSession& s = editorSession();
  // Cleared before the early returns below, so one ride is dealt with once.
  s.riding = false;
  // A finish from the start is the level's proof: its replay goes beside the draft.
  const auto* runs = engine().findSystem<RunReplays>();
  // Empty without a RunReplays system, which then counts as no replay.
  const std::string last = runs ? runs->lastSaved() : std::string();
  if (last.empty() || !fs::exists(last)) return log::info("editor: no replay of the test ride (" + last + ")");
  bool finished = false;
  try {
    // Reading is capped at 64 MiB (64 << 20 bytes). A replay that does not decode leaves
    // `finished` false and so proves nothing.
    finished = Replay::decode(readRegularFile(last, 64u << 20), last).header.finished;
  } catch (const std::exception& e) {
    log::error(std::string("editor: the test ride's replay does not read: ") + e.what());
  }
  std::error_code ec;
  const std::string folder = draftsFolder();
  // A proof needs a ride that finished, began at the start and was ridden on the level as the
  // model has it now.
  if (finished && s.rideFromStart && !folder.empty() && s.rodeLevel == s.model->level()) {
    fs::create_directories(folder, ec);
    const std::string proof = (fs::path(folder) / (s.name + ".proof.txt")).string();
    fs::copy_file(last, proof, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
      // Set after the copy has worked; save() keeps a proof file if its path matches this one.
      s.lastProof = proof;
      log::info("editor: the finished ride is kept as the proof of " + s.name);
      say("Finished from the start: the ride is kept as the level's proof");
    }
  } else if (finished) {
    say("Finished (from the camera: only a ride from the start proves the level)");
  }
  // The test rides' own runs go: no ghost of another draft rides the next one.
  fs::remove_all(fs::path(last).parent_path(), ec);
}

// frame() puts the middle of the ground at half the height. Raising the view by a sixth of it
// leaves the ground at 1/2 - 1/6 = 1/3; at 720 pixels and 0.1 m per pixel that is 12 m.
void EditorScreen::frameDraft() {
  camera_.frame(model().draft());
  // The ground a third of the way up, leaving the sky above it for jumps and markers.
  camera_.lookAt(camera_.centerX(), camera_.centerY() + camera_.height() * camera_.metresPerPixel() / 6);
}

// Worlds have different props, so the list can shrink: index 30 in a palette of 20 becomes 19.
void EditorScreen::refreshPalette() {
  palette_ = model().palette(engine().assetPath(""));
  EditorSession& s = editorSession();
  if (palette_.empty())
    s.paletteIndex = 0;
  else
    s.paletteIndex = std::clamp(s.paletteIndex, 0, static_cast<int>(palette_.size()) - 1);
}

// Copies the camera into the session, as the component and its camera go with the scene.
void EditorScreen::keepView() {
  EditorSession& s = editorSession();
  s.cx = camera_.centerX();
  s.cy = camera_.centerY();
  s.mpp = camera_.metresPerPixel();
  s.hasView = true;
}

void EditorScreen::onDestroy() {
  // Leaving by any way (a test ride, the menu, closing the game) keeps the changes on disk.
  EditorSession& s = editorSession();
  // After back() the session has been reset, and editorSession() above has made an empty one; the
  // null checks cover that case. leave() writes nothing when the model is unchanged.
  if (s.autosave && s.model) s.autosave->leave(*s.model);
}

// --- every frame ---

bool EditorScreen::overWidget(double px, double py) const {
  // A hit on the view object with no widget in it is the drawing surface itself and counts as the
  // editor.
  const UiHit hit = engine().system<UiSystem>().hitTest(static_cast<float>(px), static_cast<float>(py));
  return hit.widget != nullptr || (hit.object && view && hit.object != view.get());
}

void EditorScreen::onFrame() {
  EditorSession& s = editorSession();
  const Input& in = engine().input();
  camera_.resize(in.screenWidth(), in.screenHeight());
  // A frame that took 2 seconds counts as 0.1, so the view does not leap after a stall. The
  // autosave's interval is counted in these clamped seconds too.
  const double dt = std::clamp(static_cast<double>(engine().time().realDeltaTime), 0.0, 0.1);
  // Until the player answers, no input reaches the model and the autosave does not tick, so the
  // offered file is not written over.
  if (s.offered) {
    if (in.keyDown(Key::Return) || in.keyDown(Key::Y) || in.gamepadButtonDown(kPadA))
      takeDraft(true);
    else if (in.keyDown(Key::Escape) || in.keyDown(Key::N) || in.gamepadButtonDown(kPadB))
      takeDraft(false);
    draw();
    return;
  }

  const double px = in.pointer().x, py = in.pointer().y;
  ViewInput v;
  v.seconds = dt;
  // Keys and stick add up; with both at the full the sum is 2, and the camera clamps it to 1.
  v.panX = (in.key(Key::Right) ? 1 : 0) - (in.key(Key::Left) ? 1 : 0) + deadZoned(in.stickX(), 0.2f);
  v.panY = (in.key(Key::Up) ? 1 : 0) - (in.key(Key::Down) ? 1 : 0) + deadZoned(in.stickY(), 0.2f);
  // The resting value is taken off first and negatives are cut, so an untouched trigger does not
  // zoom.
  v.zoom = (in.key(Key::Plus) ? 1 : 0) - (in.key(Key::Minus) ? 1 : 0) +
           std::max(0.0f, in.triggerRight() - kTriggerRest) - std::max(0.0f, in.triggerLeft() - kTriggerRest);
  v.zoom = std::clamp(v.zoom, -1.0, 1.0);
  // The frame of the press moves nothing. After that the drag is the step from the last frame's
  // pointer: 100 to 110 gives 10 pixels.
  if (in.mouseButton(1) && !in.mouseButtonDown(1)) {
    v.dragX = px - lastPx_;
    v.dragY = py - lastPy_;
  }
  // Over a widget the wheel does not zoom the view behind it.
  v.wheel = overWidget(px, py) ? 0 : in.wheel();
  v.pointerX = px;
  v.pointerY = py;
  // Moved before pointer() runs, so that a press or drag is converted with this frame's view.
  camera_.update(v);

  // The pad works at the middle of the view (a cross marks it once the pad is used): A does
  // what a left press does there, and held with the stick it drags, the view following.
  if (in.gamepadButtonDown(kPadA) || std::abs(in.stickX()) > 0.2f || std::abs(in.stickY()) > 0.2f) padUsed_ = true;
  if (in.mouseButtonDown(0) || in.mouseButtonDown(1)) padUsed_ = false;
  // The release frame is let in too: pointer() must see it to end the drag.
  if (in.gamepadButton(kPadA) || in.gamepadButtonUp(kPadA)) {
    pointer(camera_.width() * 0.5, camera_.height() * 0.5, in.gamepadButtonDown(kPadA), in.gamepadButton(kPadA),
            in.gamepadButtonUp(kPadA));
  } else {
    const bool pressed = in.mouseButtonDown(0), held = in.mouseButton(0), released = in.mouseButtonUp(0);
    // Where the press began decides for the whole hold. One begun on a button drags nothing when
    // it slides off, and a drag begun on the ground goes on across a button.
    if (pressed) leftOnEditor_ = !overWidget(px, py);
    if (leftOnEditor_) pointer(px, py, pressed, held, released);
    // Cleared after pointer() has had the release, or the drag would stay open.
    if (released) leftOnEditor_ = false;
  }
  lastPx_ = px;
  lastPy_ = py;

  keys();
  // back() has deleted the session that `s` refers to, so nothing below may touch it.
  if (!sessionSlot()) return;  // left the editor this frame
  if (int code = 0; job_.finished(&code)) {
    const auto lines = job_.results(1);
    const std::string last = lines.empty() ? std::string() : lines.back();
    log::info("editor: proving " + s.name + " ended (" + std::to_string(code) + "): " + last);
    // With any other code the draft file stays as saved; the player gets the process's last line,
    // or its report if there was none.
    if (code == 0)
      say("Saved as a proven level: MY LEVELS plays it");
    else
      say("Saved as a draft, not proven: " + (last.empty() ? "the proving stopped (" + job_.report() + ")" : last));
  }
  if (s.autosave && s.autosave->tick(dt, *s.model)) log::info("editor: autosaved the draft");
  // Done each frame, so the session has the latest view however the scene ends.
  keepView();
  draw();
}

// A press selects or creates, holding moves what was taken, and the release closes the undo step.
// The press returns early, so moving begins with the next frame.
void EditorScreen::pointer(double px, double py, bool pressed, bool held, bool released) {
  EditorSession& s = editorSession();
  EditorModel& m = model();
  const Point2 at = camera_.toWorld(px, py);
  if (pressed) {
    dragging_ = false;
    switch (s.tool) {
      case Tool::Select: {
        // Points come before objects and objects before checkpoints, so a point at the foot of an
        // obstacle can still be taken.
        if (auto p = camera_.pickPoint(m.draft(), px, py)) {
          s.selection = {Selection::Kind::Point, *p};
          dragging_ = true;
        } else if (auto o = camera_.pickObject(m.draft(), px, py)) {
          s.selection = {Selection::Kind::Object, *o};
          // Keeps the grip: an object at 10 taken at 10.4 has an offset of -0.4, and with the
          // pointer at 15.4 it goes to 15 rather than jumping under the pointer.
          dragObjectDx_ = m.draft().objects[*o].x - at.x;
          dragging_ = true;
        } else {
          s.selection = {};
          const auto& cps = m.draft().checkpoints;
          // Checkpoints are matched along x alone, so a press at any height on the pole works. Of
          // two within reach, the later one is taken.
          for (std::size_t i = 0; i < cps.size(); ++i)
            if (std::abs(camera_.toScreen(cps[i].x, cps[i].y).x - px) <= EditorCamera::kPickPixels) {
              s.selection = {Selection::Kind::Checkpoint, i};
              dragging_ = true;
            }
        }
        break;
      }
      case Tool::AddPoint: {
        // The new point is selected and can be dragged in the same press. Adding and then moving
        // it makes two undo steps, as addPoint opens no drag in the model.
        const int i = m.addPoint(at.x, at.y);
        if (i >= 0) {
          s.selection = {Selection::Kind::Point, static_cast<std::size_t>(i)};
          dragging_ = true;
        } else {
          say("No point there: too near another");
        }
        break;
      }
      case Tool::Start:
        if (!m.setStart(at.x)) say("The start must be on the ground");
        break;
      case Tool::Checkpoint:
        if (!m.addCheckpoint(at.x)) say("No checkpoint there: off the track or on another");
        break;
      case Tool::Finish:
        if (!m.setFinish(at.x)) say("The finish must be on the ground");
        break;
      case Tool::Place: {
        if (palette_.empty()) break;
        const int i = m.placeObject(palette_[static_cast<std::size_t>(s.paletteIndex)], at.x);
        if (i >= 0) {
          s.selection = {Selection::Kind::Object, static_cast<std::size_t>(i)};
          // A new object was put at the pointer, so there is no grip to keep.
          dragObjectDx_ = 0;
          dragging_ = true;
        } else {
          say("It cannot stand there");
        }
        break;
      }
      case Tool::Count: break;
    }
    return;
  }
  if (held && dragging_) {
    switch (s.selection.kind) {
      case Selection::Kind::Point: m.movePoint(s.selection.index, at.x, at.y); break;
      case Selection::Kind::Object: m.moveObject(s.selection.index, at.x + dragObjectDx_); break;
      case Selection::Kind::Checkpoint:
        if (m.moveCheckpoint(s.selection.index, at.x)) {
          // Checkpoints keep their riding order: follow the moved one to its new place.
          const auto& cps = m.draft().checkpoints;
          // The model stored the snapped x, so that is what is searched for, with a small
          // tolerance for rounding.
          for (std::size_t i = 0; i < cps.size(); ++i)
            if (std::abs(cps[i].x - m.snap(at.x)) < 1e-9) s.selection.index = i;
        }
        break;
      case Selection::Kind::None: break;
    }
  }
  if (released) {
    // Without this, dragging the same point again would join the earlier undo step.
    m.endDrag();
    dragging_ = false;
  }
}

void EditorScreen::keys() {
  const Input& in = engine().input();
  // With Ctrl the plain letters are shut out, or Ctrl+S would save and also toggle the selected
  // segment.
  if (ctrl(in)) {
    if (in.keyDown(Key::Z)) shift(in) ? redo() : undo();
    if (in.keyDown(Key::Y)) redo();
    if (in.keyDown(Key::S)) save();
    return;
  }
  // Counts up from Num1, which relies on the digit keys having consecutive values: 1 is SELECT and
  // 6 is PLACE.
  for (int t = 0; t < static_cast<int>(Tool::Count); ++t)
    if (in.keyDown(static_cast<Key>(static_cast<int>(Key::Num1) + t))) setTool(t);
  if (in.keyDown(Key::Delete) || in.keyDown(Key::Backspace) || in.gamepadButtonDown(kPadX)) deleteSelected();
  if (in.keyDown(Key::F)) flipSelected();
  if (in.keyDown(Key::S)) toggleSmooth();
  if (in.keyDown(Key::G)) toggleGrid();
  if (in.keyDown(Key::W)) nextWorld();
  if (in.keyDown(Key::Q)) paletteStep(-1);
  if (in.keyDown(Key::E)) paletteStep(1);
  // Last, because both branches leave the scene and back() deletes the session; the else lets one
  // of them run per frame. Shift+T rides from the camera.
  if (in.keyDown(Key::T) || in.gamepadButtonDown(kPadY))
    ride(!shift(in));
  else if (in.keyDown(Key::Escape) || in.gamepadButtonDown(kPadB))
    back();
}

// --- operations ---

void EditorScreen::say(std::string m) { message_ = std::move(m); }

void EditorScreen::setTool(int t) {
  // This is also a registered operation taking a plain number, so the range is checked before the
  // cast.
  if (t < 0 || t >= static_cast<int>(Tool::Count)) return;
  editorSession().tool = static_cast<Tool>(t);
  model().endDrag();
  // An empty message lets the status line show the rules again.
  say("");
}

void EditorScreen::undo() {
  say(model().undo() ? "Undone" : "Nothing to undo");
  // The selection is an index, and the lists may have changed length, so it could name another
  // thing.
  editorSession().selection = {};
}

void EditorScreen::redo() {
  say(model().redo() ? "Redone" : "Nothing to redo");
  editorSession().selection = {};
}

void EditorScreen::nextWorld() {
  EditorModel& m = model();
  const int n = static_cast<int>(m.rules().worlds.size());
  if (n == 0) return;
  // Steps round: of three worlds, 2 is followed by 0. With a single world, setWorld refuses the
  // same number.
  m.setWorld((m.draft().world + 1) % n);
  // The old world's props are gone, which shifts the indices of the objects left.
  editorSession().selection = {};
  refreshPalette();
}

void EditorScreen::paletteStep(int d) {
  if (palette_.empty()) return;
  const int n = static_cast<int>(palette_.size());
  EditorSession& s = editorSession();
  // The remainder of a negative number is negative in C++, so n is added back: from 0 with d = -1
  // and n = 20 the result is 19.
  s.paletteIndex = ((s.paletteIndex + d) % n + n) % n;
  // Choosing a template means placing it, so the tool switches too.
  s.tool = Tool::Place;
}

void EditorScreen::toggleSmooth() {
  const Selection& sel = editorSession().selection;
  if (sel.kind != Selection::Kind::Point) return say("Select a point to make its segment smooth or straight");
  const auto& pts = model().draft().profile;
  if (sel.index < pts.size()) model().setSmooth(sel.index, !pts[sel.index].smooth);
}

void EditorScreen::toggleGrid() {
  model().setGrid(model().grid() > 0 ? 0 : 0.5);
  say(model().grid() > 0 ? "Grid snap on (0.5 m)" : "Grid snap off");
}

void EditorScreen::deleteSelected() {
  EditorSession& s = editorSession();
  bool done = false;
  switch (s.selection.kind) {
    case Selection::Kind::Point: done = model().deletePoint(s.selection.index); break;
    case Selection::Kind::Object: done = model().deleteObject(s.selection.index); break;
    case Selection::Kind::Checkpoint: done = model().deleteCheckpoint(s.selection.index); break;
    case Selection::Kind::None: return say("Nothing selected");
  }
  if (!done) say("It cannot go: the ground keeps two points");
  // The items after the deleted one move down, and the old index would name the neighbour.
  s.selection = {};
}

void EditorScreen::flipSelected() {
  const Selection& sel = editorSession().selection;
  if (sel.kind == Selection::Kind::Object) model().flipObject(sel.index);
}

// Writes the draft, drops a proof that no longer fits, then either stops at a draft or starts
// proving. The order matters: proof and autosave are touched after the draft is on disk.
void EditorScreen::save() {
  EditorSession& s = editorSession();
  const std::string folder = draftsFolder();
  if (folder.empty()) return say("No data folder: the draft cannot be saved");
  // Nothing is written while the process runs, as it was started on the files under this name.
  if (job_.running()) return say("Still proving the last save...");
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string path = (fs::path(folder) / (s.name + ".json")).string();
  std::string why;
  // A failed write returns here, with the model still dirty and the autosave file in place.
  if (!writeFileAtomically(path, writeDraft(model().draft(), *s.rules), &why)) return say("Not saved: " + why);
  // A proof ridden on another shape of the level proves nothing about this one.
  const std::string proof = (fs::path(folder) / (s.name + ".proof.txt")).string();
  // A proof stays if this session copied it and the level still equals the one ridden. Moving a
  // point after the ride removes it; undoing that move before saving keeps it, as the levels are
  // compared by value.
  if (fs::exists(proof) && !(s.rodeLevel == model().level() && s.lastProof == proof)) fs::remove(proof, ec);
  model().markSaved();
  // The draft now has its own file, so there is nothing left to offer back.
  Autosave::discard(folder);
  if (!fs::exists(proof)) {
    log::info("editor: saved " + s.name + " as a draft");
    return say("Saved as the draft " + s.name + ". Finish a test ride from the start (T), then save, for MY LEVELS");
  }
  // Proving rides the level in a game of its own: a second process, while this one draws on.
  const std::string dataDir = fs::path(folder).parent_path().parent_path().string();
  // The drafts lie in <data>/levels/drafts, so two parents up is the data folder. The process gets
  // the level's name, not its path.
  if (!job_.start({"--prove-level", "--data-dir", dataDir, "--assets", engine().assetsDir(), s.name},
                  (fs::path(folder) / (s.name + ".prove-report.txt")).string(), &why))
    return say("Saved as the draft " + s.name + "; the proving could not start (" + why + ")");
  log::info("editor: saved " + s.name + " with its proof; proving it");
  say("Saved the draft " + s.name + "; proving it with the test ride...");
}

void EditorScreen::ride(bool fromStart) {
  EditorSession& s = editorSession();
  const std::string folder = draftsFolder();
  if (folder.empty()) return say("No data folder: nothing to ride from");
  // A baked copy, so moving its spawn for a ride from the camera leaves the draft as it is.
  levels::LevelData level = model().level();
  if (!fromStart && level.ground.size() >= 2) {
    // Held 1 m inside the ends: on ground from -40 to 200, a camera at 250 starts the ride at 199.
    const double x = std::clamp(camera_.centerX(), level.ground.front().x + 1, level.ground.back().x - 1);
    // The same lift of 0.02 m that settle() gives the spawn.
    level.spawn = {x, levels::groundAt(level.ground, x) + 0.02};
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string path = (fs::path(folder) / kTestRideFile).string();
  std::string why;
  if (!writeFileAtomically(path, levels::writeLevel(level, "Level_User", *s.rules), &why))
    return say("Cannot ride: " + why);
  // Set once the file is written, so a ride that could not start is not dealt with as one come
  // back from.
  s.riding = true;
  s.rideFromStart = fromStart;
  // The model's level, not the copy with the moved spawn, so rideFromStart alone tells a ride from
  // the camera apart.
  s.rodeLevel = model().level();
  model().endDrag();
  keepView();
  // The ride scene gets its file and the way back through these statics, so they are set before
  // the scene is loaded.
  GameplayManger::rideFile = path;
  GameplayManger::rideBackScene = engine().activeSceneName();
  log::info(std::string("editor: test ride from the ") + (fromStart ? "start" : "camera"));
  engine().loadScene(kTestRideScene);
}

void EditorScreen::back() {
  EditorSession& s = editorSession();
  // The changes go to disk before the reset, which deletes both the model and the autosave.
  if (s.autosave && s.model && s.autosave->leave(*s.model))
    log::info("editor: the draft was autosaved; CREATE offers it back");
  resetEditorSession();
  engine().loadScene(backScene);
}

void EditorScreen::takeDraft(bool yes) {
  EditorSession& s = editorSession();
  // This can also be called as a registered operation when there is no offer.
  if (!s.offered) return;
  if (yes) {
    // The new model starts unchanged and the file stays on disk, so the draft is offered again
    // next time unless a save discards it.
    s.model = std::make_unique<EditorModel>(*s.rules, *s.offered);
    frameDraft();
    refreshPalette();
  } else if (const std::string folder = draftsFolder(); !folder.empty()) {
    Autosave::discard(folder);
  }
  s.offered.reset();
  s.selection = {};
  if (offerDialog) offerDialog->setActive(false);
}

// --- drawing ---

void EditorScreen::label(std::size_t& used, double px, double py, const std::string& text, const Color& c, int size) {
  if (!labels) return;
  // The pool grows by one when a frame needs more labels than any before it; later frames use the
  // same objects again.
  if (used == labelPool_.size()) {
    Object* o = engine().createObject("Label" + std::to_string(used), labels.get());
    auto* rt = o->addComponent<RectTransform>();
    // Anchored at the bottom-left corner, where screen pixels start. The pivot below centres the
    // box over its point and stands it on top.
    rt->anchorMin = rt->anchorMax = {0, 0, 0};
    rt->pivot = {0.5f, 0, 0};
    rt->size = {420, 26, 0};
    auto* t = o->addComponent<Text>();
    t->wrap = false;
    t->outlineColor = {0, 0, 0, 0.8f};
    t->outlineWidth = 1.5f;
    labelPool_.push_back(o->ref());
  }
  Object* o = labelPool_[used++].get();
  if (!o) return;
  // Local positions are in interface units, so pixels are divided by the scale: 300 pixels at a
  // scale of 1.5 is 200.
  const float k = engine().system<UiSystem>().scaleOf(*o);
  o->setActive(true);
  o->transform().setLocalPosition({static_cast<float>(px) / k, static_cast<float>(py) / k, 0});
  auto* t = o->getComponent<Text>();
  if (t->text != text) t->setText(text);
  t->color = c;
  t->fontSize = size;
}

void EditorScreen::draw() {
  // Without the shapes there is nothing to draw on, and the texts at the end are left as they were
  // too.
  UiShapes* sh = view ? view->getComponent<UiShapes>() : nullptr;
  if (!sh) return;
  EditorSession& s = editorSession();
  const Draft& d = model().draft();
  const Look& look = kLooks[std::clamp(d.world, 0, 2)];
  const float w = static_cast<float>(engine().input().screenWidth()),
              h = static_cast<float>(engine().input().screenHeight());
  // The picture is built anew each frame, from the grid up to the pad's cross.
  sh->clear();
  std::size_t used = 0;
  auto scr = [&](double x, double y) {
    const Point2 p = camera_.toScreen(x, y);
    return UiPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
  };
  // Sky in two bands, the lower one paler toward the horizon.
  if (Camera* cam = sky.get()) cam->clearColor = look.sky;

  // Grid: a line every so many metres, as fine as keeps them 24 pixels apart.
  const double mpp = camera_.metresPerPixel();
  // Goes 1, 5, 10, 50, 100: times 5 from a power of ten, otherwise times 2. At 0.1 m per pixel 1 m
  // is 10 pixels, too close, so the step is 5 m, 50 pixels apart.
  double step = 1;
  while (step / mpp < 24) step *= step == 1 || std::fmod(std::log10(step), 1.0) == 0 ? 5 : 2;
  const Point2 lo = camera_.toWorld(0, 0), hi = camera_.toWorld(w, h);
  const Color grid{1, 1, 1, 0.12f};
  // Starts on the multiple of the step at or left of the screen's edge, so the lines stay with the
  // ground while panning: from -63 with a step of 5, the first is at -65.
  for (double gx = std::floor(lo.x / step) * step; gx <= hi.x; gx += step) {
    const float sx = scr(gx, 0).x;
    sh->rect(sx, 0, 1, h, grid);
  }
  for (double gy = std::floor(lo.y / step) * step; gy <= hi.y; gy += step) {
    const float sy = scr(0, gy).y;
    sh->rect(0, sy, w, 1, grid);
  }

  // The ground as the level bakes it (smooth segments drawn as ridden), only what is on screen.
  // Baked and checked again only when the level changed: a still frame costs only the drawing.
  if (!cached_ || !(cachedDraft_ == d)) {
    // The whole draft is kept and compared by value, so an undo or a draft taken over is noticed
    // without a flag to set.
    cachedDraft_ = d;
    cachedLevel_ = bake(d);
    cachedBreaks_ = levels::checkLevel(cachedLevel_, *s.rules);
    cached_ = true;
  }
  const levels::LevelData& level = cachedLevel_;
  std::vector<UiPoint> edge;
  edge.reserve(level.ground.size());
  for (std::size_t i = 0; i < level.ground.size(); ++i) {
    const Point2& p = level.ground[i];
    // One point past each edge of the screen is kept, so the line runs off it instead of stopping
    // short. With a view from 0 to 100 and points at -50, -10, 30, 120 and 150, those at -10, 30
    // and 120 stay.
    const bool nextOn = i + 1 < level.ground.size() && level.ground[i + 1].x >= lo.x;
    const bool prevOn = i > 0 && level.ground[i - 1].x <= hi.x;
    if ((p.x >= lo.x && p.x <= hi.x) || nextOn || prevOn) {
      if ((p.x < lo.x && !nextOn) || (p.x > hi.x && !prevOn)) continue;
      const UiPoint q = scr(p.x, p.y);
      // Far out, points less than a pixel and a half apart are one: llvmpipe pays for every
      // sliver of a triangle, and the picture does not change.
      if (!edge.empty() && q.x - edge.back().x < 1.5f && i + 1 < level.ground.size()) {
        // A merged point still passes on its height when it differs by more than 1.5 pixels, so a
        // steep step shows from afar. The first point kept is left as it is.
        if (std::abs(q.y - edge.back().y) > 1.5f && edge.size() > 1) edge.back().y = q.y;
        continue;
      }
      edge.push_back(q);
    }
  }
  sh->band(edge, 0, look.ground, 0, w);
  sh->polyline(edge, 5, look.edge);

  // Markers of the rules the level breaks, each with its rule's name.
  const auto& breaks = cachedBreaks_;
  // Far to the left, so the first marker counts as standing alone and gets no lift.
  float lastX = -1e9f, lift = 0;
  for (const levels::RuleBreak& b : breaks) {
    UiPoint p = scr(b.x, levels::groundAt(level.ground, b.x));
    if (p.x < -20 || p.x > w + 20) continue;
    // Breaks at one place stack up, each name above the last (they come in track order);
    // neighbours too near for their names side by side take turns on two rows.
    const float apart = p.x - lastX;
    // Markers at 100, 100, 200 and 500 pixels get lifts of 0, 44, 0 and 0: the second stacks, the
    // third is 100 away and takes the other row, the fourth has room.
    lift = apart < 30 ? lift + 44 : apart < 150 ? (lift > 0 ? 0 : 44) : 0;
    lastX = p.x;
    const float ground = p.y;
    p.y += lift;
    // Higher than the flags, so a marker at a checkpoint or the start stays readable.
    sh->line({p.x, ground}, {p.x, p.y + 86}, 3, kMarker);
    sh->circle({p.x, p.y + 94}, 11, kMarker);
    sh->rect(p.x - 1.5f, p.y + 88, 3, 9, {1, 1, 1, 1});
    sh->rect(p.x - 1.5f, p.y + 99, 3, 2.5f, {1, 1, 1, 1});
    label(used, p.x, p.y + 107, levels::ruleName(b.rule), {1, 0.8f, 0.8f, 1}, 16);
  }

  // What stands on the ground: pieces as boxes as long as their footprint, props as posts.
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    const levels::Placed& o = d.objects[i];
    const levels::ObstacleKind* k = s.rules->obstacle(o.templ);
    // Props and scenery have no obstacle kind and count as 1 m long.
    const double len = k ? std::max(k->length, 1.0) : 1.0;
    // A piece reaches from its x to the side it faces: 6 m at x = 20 covers 20 to 26, and turned
    // by 180 it covers 14 to 20.
    const UiPoint a = scr(o.x, o.y), b = scr(o.x + (o.turn == 180 ? -len : len), o.y);
    // Both ends are tested, so a long piece with its foot off the screen is still drawn.
    if (std::max(a.x, b.x) < -40 || std::min(a.x, b.x) > w + 40) continue;
    const bool sel = s.selection == Selection{Selection::Kind::Object, i};
    const float tall = k ? 18.0f : 26.0f;
    const Color c = sel ? kSelected : k ? kObject : kProp;
    // At least 8 pixels wide, or pieces would vanish when zoomed far out.
    sh->rect(std::min(a.x, b.x), a.y, std::max(std::abs(b.x - a.x), 8.0f), tall, c);
    // The arrow tells which way the piece faces (F flips it).
    const float dir = o.turn == 180 ? -1.0f : 1.0f;
    sh->convex({{a.x, a.y + tall + 4}, {a.x + dir * 12, a.y + tall + 10}, {a.x, a.y + tall + 16}}, c);
    if (mpp <= kNamesMetresPerPixel) label(used, a.x, a.y + tall + 18, o.name, {1, 1, 1, 1}, 14);
  }

  // Start, checkpoints and finish: flags on poles.
  auto flag = [&](double x, double y, const Color& c, const std::string& text, bool sel) {
    const UiPoint p = scr(x, y);
    if (p.x < -40 || p.x > w + 40) return;
    sh->line(p, {p.x, p.y + 60}, sel ? 5 : 3, sel ? kSelected : Color{0.15f, 0.15f, 0.15f, 1});
    sh->convex({{p.x, p.y + 60}, {p.x + 26, p.y + 52}, {p.x, p.y + 44}}, c);
    label(used, p.x, p.y + 64, text, c, 14);
  };
  // Start and finish are drawn as not selected because the Select tool cannot pick them; their own
  // tools move them.
  flag(d.spawn.x, d.spawn.y, kStart, "START", false);
  for (std::size_t i = 0; i < d.checkpoints.size(); ++i)
    flag(d.checkpoints[i].x, d.checkpoints[i].y, kCheck, "CHECKPOINT " + std::to_string(i + 1),
         s.selection == Selection{Selection::Kind::Checkpoint, i});
  if (d.hasFinish) flag(d.finish.x, d.finish.y, kFinish, "FINISH", false);

  // The profile's points: squares for straight segments, discs for smooth ones.
  for (std::size_t i = 0; i < d.profile.size(); ++i) {
    const UiPoint p = scr(d.profile[i].x, d.profile[i].y);
    if (p.x < -10 || p.x > w + 10) continue;
    const bool sel = s.selection == Selection{Selection::Kind::Point, i};
    const Color c = sel ? kSelected : d.profile[i].smooth ? kPointSmooth : kPoint;
    // Far out the points crowd: smaller and without their shadow.
    const bool near = mpp <= kNamesMetresPerPixel;
    if (near) sh->square(p, 7, kShadow);
    d.profile[i].smooth ? sh->circle(p, near ? 5.5f : 3.5f, c) : sh->square(p, near ? 5 : 3, c);
  }

  if (padUsed_) {
    // The same middle that onFrame gives pointer() for the pad. The arms leave 8 pixels open, so
    // what is aimed at can be seen.
    const UiPoint c{w * 0.5f, h * 0.5f};
    const Color cross{1, 1, 1, 0.85f};
    sh->rect(c.x - 14, c.y - 1, 10, 2, cross);
    sh->rect(c.x + 4, c.y - 1, 10, 2, cross);
    sh->rect(c.x - 1, c.y - 14, 2, 10, cross);
    sh->rect(c.x - 1, c.y + 4, 2, 10, cross);
  }

  // Labels that an earlier frame used and this one did not are hidden, or they would stay where
  // they were.
  for (std::size_t i = used; i < labelPool_.size(); ++i)
    if (Object* o = labelPool_[i].get()) o->setActive(false);

  if (toolText) {
    std::string t = std::string("TOOL: ") + kToolNames[static_cast<int>(s.tool)];
    if (s.tool == Tool::Place && !palette_.empty())
      t += ": " + shortName(palette_[static_cast<std::size_t>(s.paletteIndex)]) + "  (" +
           std::to_string(s.paletteIndex + 1) + "/" + std::to_string(palette_.size()) + ", Q/E)";
    t += std::string("  \u00b7  WORLD: ") + kWorldNames[std::clamp(d.world, 0, 2)] +
         "  \u00b7  GRID: " + (model().grid() > 0 ? "0.5 m" : "off");
    if (toolText->text != t) toolText->setText(t);
  }
  if (status) {
    // The last message stays until another replaces it; when it is empty, the count of broken
    // rules and the first one's text show instead.
    std::string t = message_;
    if (t.empty())
      t = breaks.empty() ? std::string("The level keeps every rule")
                         : std::to_string(breaks.size()) + " rule" + (breaks.size() == 1 ? "" : "s") +
                               " broken: " + breaks.front().message;
    if (model().dirty()) t += "   (changed)";
    if (status->text != t) status->setText(t);
  }
}

}  // namespace sl::game::editor
