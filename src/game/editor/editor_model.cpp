/*
 * Holds the draft being edited and changes it through operations that share one pattern: check and
 * snap the input, return early if nothing would change, call remember(), edit, then settle() where
 * a ground height may have changed. remember() must come before the edit, since it copies the
 * draft as it stands for undo. bake() and draftOf() convert between the draft and a level; the
 * first writes smooth segments out as points, so going there and back gives the same ground but
 * not the same profile.
 */
#include "game/editor/editor_model.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace sl::game::editor {

using levels::LevelData;
using levels::Placed;
using levels::Point2;

namespace {

constexpr double kSpawnLift = 0.02;  // the bike's root starts just above the ground

std::vector<Point2> groundOf(const Draft& d) {
  std::vector<Point2> g;
  g.reserve(d.profile.size() * 2);
  for (std::size_t i = 0; i < d.profile.size(); ++i) {
    const ProfilePoint& a = d.profile[i];
    g.push_back({a.x, a.y});
    // The last point starts no segment, so its smooth flag has no effect here.
    if (!a.smooth || i + 1 == d.profile.size()) continue;
    const ProfilePoint& b = d.profile[i + 1];
    for (int k = 1; k < kSmoothSteps; ++k) {
      // s has slope 0 at u = 0 and u = 1, which makes the segment level at both ends. From (0, 0)
      // to (8, 4), k = 2 gives u = 0.25, s = 0.156 and the point (2, 0.625). k stops at 7 because
      // the next turn of the outer loop adds the end point itself.
      const double u = static_cast<double>(k) / kSmoothSteps, s = u * u * (3 - 2 * u);
      g.push_back({a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * s});
    }
  }
  return g;
}

}  // namespace

LevelData bake(const Draft& d) {
  LevelData l;
  l.world = d.world;
  l.spawn = d.spawn;
  l.ground = groundOf(d);
  l.checkpoints = d.checkpoints;
  l.hasFinish = d.hasFinish;
  l.finish = d.finish;
  l.objects = d.objects;
  l.medals = d.medals;
  return l;
}

Draft draftOf(const LevelData& level) {
  Draft d;
  d.world = level.world;
  // A level holds no smooth flags, so a segment baked into eight pieces comes back as eight
  // straight ones.
  for (const Point2& p : level.ground) d.profile.push_back({p.x, p.y, false});
  d.spawn = level.spawn;
  d.checkpoints = level.checkpoints;
  d.hasFinish = level.hasFinish;
  d.finish = level.finish;
  d.objects = level.objects;
  d.medals = level.medals;
  return d;
}

Draft emptyDraft(int world) {
  Draft d;
  d.world = world;
  d.profile = {{-40, 0, false}, {0, 0, false}, {200, 0, false}};
  return d;
}

EditorModel::EditorModel(const levels::RuleBook& rules, Draft start) : rules_(rules), draft_(std::move(start)) {
  // trackStart() and trackEnd() read the first and last point, so the profile must not be empty; a
  // shorter one is replaced by new ground in the same world.
  if (draft_.profile.size() < 2) draft_ = emptyDraft(draft_.world);
}

// With a grid of 0.5, 3.3 becomes round(6.6) * 0.5 = 3.5.
double EditorModel::snap(double v) const { return grid_ > 0 ? std::round(v / grid_) * grid_ : v; }

void EditorModel::remember(int dragPoint) {
  if (dragPoint >= 0 && dragPoint == dragging_) return;  // the same drag goes on: one step
  // Operations other than movePoint pass -1, which ends a drag: the next move of the same point is
  // a new undo step.
  dragging_ = dragPoint;
  undo_.push_back(draft_);
  // The 201st step pushes out the oldest one.
  if (undo_.size() > kUndoSteps) undo_.erase(undo_.begin());
  draft_.medals.reset();  // times ridden on the level as it was; undo brings them back
  // The undone states no longer follow from the draft once it changes another way.
  redo_.clear();
  dirty_ = true;
}

// Works from x alone, so callers may leave y at any value until this has run. It takes the baked
// ground, so things on a smooth segment stand on the curve as it is drawn.
void EditorModel::settle() {
  const std::vector<Point2> g = groundOf(draft_);
  draft_.spawn.y = levels::groundAt(g, draft_.spawn.x) + kSpawnLift;
  for (Point2& c : draft_.checkpoints) c.y = levels::groundAt(g, c.x);
  if (draft_.hasFinish) draft_.finish.y = levels::groundAt(g, draft_.finish.x);
  for (Placed& o : draft_.objects) o.y = levels::groundAt(g, o.x);
}

bool EditorModel::setWorld(int world) {
  if (world < 0 || world >= static_cast<int>(rules_.worlds.size()) || world == draft_.world) return false;
  remember();
  // Props belong to their world: the old world's go with it.
  const std::string oldProps = "templates/props/" + rules_.worlds[static_cast<std::size_t>(draft_.world)].name + "/";
  // The prefix holds the old world's folder, so obstacles and scenery from elsewhere stay. It is
  // built before draft_.world changes.
  std::erase_if(draft_.objects, [&](const Placed& o) { return o.templ.rfind(oldProps, 0) == 0; });
  draft_.world = world;
  return true;
}

int EditorModel::addPoint(double x, double y) {
  x = snap(x);
  y = snap(y);
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > levels::kMaxTrackX || std::fabs(y) > levels::kMaxHeight)
    return -1;
  // One point can bake into kSmoothSteps ground points, so the profile is held to that fraction of
  // the level's limit.
  if (draft_.profile.size() >= levels::kMaxGroundPoints / kSmoothSteps) return -1;
  auto& p = draft_.profile;
  // Finds the first point not left of x, so both neighbours can be checked for the gap. An x
  // beyond either end is allowed and makes the track longer.
  const auto at = std::lower_bound(p.begin(), p.end(), x, [](const ProfilePoint& q, double v) { return q.x < v; });
  if ((at != p.end() && at->x - x < kMinPointGap) || (at != p.begin() && x - (at - 1)->x < kMinPointGap)) return -1;
  // Kept as a number, since the insertion makes the iterators invalid and the caller needs the
  // index.
  const auto index = at - p.begin();
  remember();
  // A point added inside a smooth segment splits it into two smooth ones.
  const bool smooth = at != p.begin() && (at - 1)->smooth;
  p.insert(p.begin() + index, ProfilePoint{x, y, smooth});
  settle();
  return static_cast<int>(index);
}

bool EditorModel::movePoint(std::size_t i, double x, double y) {
  auto& p = draft_.profile;
  if (i >= p.size() || !std::isfinite(x) || !std::isfinite(y)) return false;
  x = snap(x);
  y = std::clamp(snap(y), -levels::kMaxHeight, levels::kMaxHeight);
  // Between neighbours at 0 and 10 the point stays within 0.2 to 9.8, which also keeps the profile
  // sorted. An end point is held on its free side by the track limit.
  const double lo = i > 0 ? p[i - 1].x + kMinPointGap : -levels::kMaxTrackX;
  const double hi = i + 1 < p.size() ? p[i + 1].x - kMinPointGap : levels::kMaxTrackX;
  x = std::clamp(x, lo, hi);
  // Tested after snapping and clamping, so a drag that has not yet reached the next grid step
  // leaves no undo step.
  if (x == p[i].x && y == p[i].y) return false;
  remember(static_cast<int>(i));
  p[i].x = x;
  p[i].y = y;
  settle();
  return true;
}

bool EditorModel::deletePoint(std::size_t i) {
  if (i >= draft_.profile.size() || draft_.profile.size() <= 2) return false;
  remember();
  draft_.profile.erase(draft_.profile.begin() + static_cast<std::ptrdiff_t>(i));
  settle();
  return true;
}

bool EditorModel::setSmooth(std::size_t i, bool smooth) {
  // The last point is refused as well, having no segment after it.
  if (i + 1 >= draft_.profile.size() || draft_.profile[i].smooth == smooth) return false;
  remember();
  draft_.profile[i].smooth = smooth;
  settle();
  return true;
}

bool EditorModel::setStart(double x) {
  x = snap(x);
  if (!onTrack(x) || x == draft_.spawn.x) return false;
  remember();
  draft_.spawn.x = x;
  settle();
  return true;
}

bool EditorModel::addCheckpoint(double x) {
  x = snap(x);
  auto& c = draft_.checkpoints;
  if (!onTrack(x) || c.size() >= levels::kMaxCheckpoints) return false;
  // With a checkpoint at 10, 10.5 is refused and 11 is taken.
  if (std::any_of(c.begin(), c.end(), [&](const Point2& p) { return std::fabs(p.x - x) < 1.0; })) return false;
  remember();
  // Inserted in order along x, which is the riding order; the 0 is replaced by the ground's height
  // in settle().
  c.insert(std::lower_bound(c.begin(), c.end(), x, [](const Point2& p, double v) { return p.x < v; }), Point2{x, 0});
  settle();
  return true;
}

bool EditorModel::moveCheckpoint(std::size_t i, double x) {
  auto& c = draft_.checkpoints;
  x = snap(x);
  if (i >= c.size() || !onTrack(x) || x == c[i].x) return false;
  // Held between its neighbours, so the riding order stays.
  if ((i > 0 && x <= c[i - 1].x + 1.0) || (i + 1 < c.size() && x >= c[i + 1].x - 1.0)) return false;
  remember();
  c[i].x = x;
  settle();
  return true;
}

bool EditorModel::deleteCheckpoint(std::size_t i) {
  if (i >= draft_.checkpoints.size()) return false;
  remember();
  draft_.checkpoints.erase(draft_.checkpoints.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

bool EditorModel::setFinish(double x) {
  x = snap(x);
  // Without a finish, x is not compared: the leftover position in draft_.finish means nothing
  // then.
  if (!onTrack(x) || (draft_.hasFinish && x == draft_.finish.x)) return false;
  remember();
  draft_.hasFinish = true;
  draft_.finish.x = x;
  settle();
  return true;
}

bool EditorModel::clearFinish() {
  if (!draft_.hasFinish) return false;
  remember();
  draft_.hasFinish = false;
  // Reset so that two drafts without a finish compare equal.
  draft_.finish = {};
  return true;
}

std::vector<std::string> EditorModel::palette(const std::string& assetsDir) const {
  std::vector<std::string> out;
  for (const levels::ObstacleKind& k : rules_.obstacles) out.push_back(k.templ);
  for (const std::string& s : rules_.scenery) out.push_back(s);
  const std::string world = rules_.worlds.at(static_cast<std::size_t>(draft_.world)).name;
  std::vector<std::string> props;
  std::error_code ec;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(assetsDir) / "templates" / "props" / world, ec))
    if (e.path().extension() == ".json")
      props.push_back("templates/props/" + world + "/" + e.path().filename().string());
  // A directory is listed in no fixed order; sorting keeps a palette index on the same prop from
  // one call to the next.
  std::sort(props.begin(), props.end());
  out.insert(out.end(), props.begin(), props.end());
  return out;
}

int EditorModel::placeObject(const std::string& templ, double x, double z) {
  x = snap(x);
  const bool prop =
      templ.rfind("templates/props/" + rules_.worlds.at(static_cast<std::size_t>(draft_.world)).name + "/", 0) == 0;
  const levels::ObstacleKind* k = rules_.obstacle(templ);
  if (!onTrack(x) || (!k && !prop && !rules_.isScenery(templ)) ||
      draft_.objects.size() >= levels::kMaxLevelObjects - 64)
    return -1;
  // Named by kind and a number no other object of the level has.
  std::string base = templ.substr(templ.rfind('/') + 1);
  // An obstacle takes its kind; others take the file name less the five characters of ".json".
  // With tree1 and tree3 in the level, the next one from tree.json is tree2.
  base = k ? k->kind : base.substr(0, base.size() - 5);
  std::string name;
  for (int n = 1;; ++n) {
    name = base + std::to_string(n);
    if (std::none_of(draft_.objects.begin(), draft_.objects.end(), [&](const Placed& o) { return o.name == name; }))
      break;
  }
  remember();
  // The height 0.0 is set by settle() right after.
  draft_.objects.push_back(Placed{name, templ, x, 0.0, std::clamp(z, -levels::kMaxHeight, levels::kMaxHeight), 0.0});
  settle();
  return static_cast<int>(draft_.objects.size() - 1);
}

bool EditorModel::moveObject(std::size_t i, double x) {
  x = snap(x);
  if (i >= draft_.objects.size() || !onTrack(x) || x == draft_.objects[i].x) return false;
  remember();
  draft_.objects[i].x = x;
  settle();
  return true;
}

bool EditorModel::flipObject(std::size_t i) {
  if (i >= draft_.objects.size()) return false;
  remember();
  double& t = draft_.objects[i].turn;
  // Adds or takes away half a turn, so flipping twice gives the old angle: 0, 180, 0 or 90, 270,
  // 90. No settle() is needed, as x stays.
  t = t >= 180 ? t - 180 : t + 180;
  return true;
}

bool EditorModel::deleteObject(std::size_t i) {
  if (i >= draft_.objects.size()) return false;
  remember();
  draft_.objects.erase(draft_.objects.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

bool EditorModel::undo() {
  if (undo_.empty()) return false;
  // The present draft goes to redo before it is replaced, so redo() can bring it back, medals
  // included.
  redo_.push_back(std::move(draft_));
  draft_ = std::move(undo_.back());
  undo_.pop_back();
  // The point's index may mean another point now, so a move after this starts its own undo step.
  dragging_ = -1;
  // Set even when the undo lands on the saved state, as nothing here compares the draft with the
  // file.
  dirty_ = true;
  return true;
}

bool EditorModel::redo() {
  if (redo_.empty()) return false;
  undo_.push_back(std::move(draft_));
  draft_ = std::move(redo_.back());
  redo_.pop_back();
  dragging_ = -1;
  dirty_ = true;
  return true;
}

}  // namespace sl::game::editor
