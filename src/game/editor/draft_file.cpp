/*
 * Turns an editor draft into level text and back, puts text on disk so that it replaces the old
 * file whole, and times the autosave. Writing bakes the draft through the level writer and adds
 * the raw profile under an "editor" key. Reading runs the level reader first, then takes the
 * profile if baking it gives exactly the ground in the same text. In Autosave, tick and leave both
 * go through save, while pending and discard need just the folder, so they work before an instance
 * exists.
 */
#include "game/editor/draft_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/levels/level_file.h"

namespace sl::game::editor {

using levels::LevelFileError;
using nlohmann::json;

std::string writeDraft(const Draft& d, const levels::RuleBook& rules) {
  // The level writer's own text is parsed again to hang one more key on it, so the level part
  // stays exactly what writeLevel makes.
  json doc = json::parse(levels::writeLevel(bake(d), "Level_User", rules));
  json profile = json::array();
  for (const ProfilePoint& p : d.profile) profile.push_back(json::array({p.x, p.y, p.smooth}));
  doc["editor"] = {{"profile", profile}};
  return doc.dump(1) + "\n";
}

Draft parseDraft(const std::string& text, const std::string& name, const levels::RuleBook& rules,
                 const std::string& assetsDir) {
  const levels::LevelData level = levels::parseLevel(text, name, rules, assetsDir);
  Draft d = draftOf(level);
  // The reader has taken the text as JSON within its limits: the profile is read from the same.
  const json doc = json::parse(text);
  // Without the key the draft from draftOf stands: one straight segment per ground point.
  if (!doc.contains("editor")) return d;
  const json& e = doc["editor"];
  auto fail = [&](const std::string& what) { throw LevelFileError(name + ": the editor's profile " + what); };
  if (!e.is_object() || !e.contains("profile") || !e["profile"].is_array()) fail("is missing");
  const json& pts = e["profile"];
  if (pts.size() < 2 || pts.size() > levels::kMaxGroundPoints) fail("has too few or too many points");
  std::vector<ProfilePoint> profile;
  for (const json& p : pts) {
    if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_boolean())
      fail("has a point that is not [x, y, smooth]");
    const ProfilePoint q{p[0].get<double>(), p[1].get<double>(), p[2].get<bool>()};
    // Written as !(q.x > back) so that an equal x is refused too: 0, 5, 5 is out of order.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || (!profile.empty() && !(q.x > profile.back().x)))
      fail("is out of order");
    profile.push_back(q);
  }
  // The profile alone is swapped in; world, objects and medals stay as the level reader gave them.
  Draft withProfile = d;
  withProfile.profile = profile;
  // A profile that does not make the ground beside it was not written by the editor.
  if (bake(withProfile).ground != level.ground) fail("does not make the level's ground");
  return withProfile;
}

Draft readDraft(const std::string& path, const levels::RuleBook& rules, const std::string& assetsDir) {
  return parseDraft(levels::readLevelText(path), path, rules, assetsDir);
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  const std::string tmp = path + ".part";
  auto failed = [&](const char* what) {
    // errno goes into the message before unlink, which may set it anew.
    if (error) *error = path + ": " + what + " (" + std::strerror(errno) + ")";
    ::unlink(tmp.c_str());
    return false;
  };
  std::error_code ec;
  // A failure here is not reported by itself: the open below then fails and gives the reason.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failed("cannot be written");
  // write may take part of the text, so the loop goes on from what is done; an empty text skips
  // it.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return failed("cannot be written");
    }
    done += static_cast<std::size_t>(n);
  }
  // On disk before the rename, so a power cut leaves the old file rather than an empty one.
  if (::fsync(fd) != 0 || ::close(fd) != 0) return failed("cannot be written");
  // The ".part" file lies in the same folder, so the rename stays within one file system and can
  // swap the files in one step.
  if (::rename(tmp.c_str(), path.c_str()) != 0) return failed("cannot be replaced");
  return true;
}

Autosave::Autosave(std::string folder, double interval) : folder_(std::move(folder)), interval_(interval) {}

bool Autosave::save(EditorModel& model) {
  // A failed write leaves sinceSave_ as it is, so the next tick tries again.
  if (!writeFileAtomically(file(folder_), writeDraft(model.draft(), model.rules()), &error_)) return false;
  error_.clear();
  sinceSave_ = 0;
  return true;
}

bool Autosave::tick(double seconds, EditorModel& model) {
  sinceSave_ += seconds;
  // Time also counts while nothing has changed: after 45 idle seconds at an interval of 30, the
  // first change is saved on the next tick.
  if (sinceSave_ < interval_ || !model.dirty()) return false;
  // The model stays dirty: the autosave is not the player's save.
  return save(model);
}

bool Autosave::leave(EditorModel& model) { return model.dirty() && save(model); }

std::optional<Draft> Autosave::pending(const std::string& folder, const levels::RuleBook& rules,
                                       const std::string& assetsDir, std::string* problem) {
  std::error_code ec;
  // No file is not a problem: `problem` stays untouched, so text in it means a file was refused.
  if (!std::filesystem::exists(file(folder), ec)) return std::nullopt;
  try {
    return readDraft(file(folder), rules, assetsDir);
  } catch (const LevelFileError& e) {
    if (problem) *problem = e.what();
    return std::nullopt;
  }
}

void Autosave::discard(const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove(file(folder), ec);
}

}  // namespace sl::game::editor
