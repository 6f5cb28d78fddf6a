#include "game/theatre/theatre_runs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "game/levels/user_levels.h"
#include "game/race/race_scene.h"
#include "game/replay/run_replays.h"

namespace sl::game {

namespace fs = std::filesystem;

namespace {

TheatreEntry readEntry(const fs::path& p, std::string group) {
  TheatreEntry e;
  e.path = p.string();
  e.group = std::move(group);
  try {
    Replay r = Replay::load(e.path);
    e.header = std::move(r.header);
    e.steps = static_cast<std::int64_t>(r.steps.size());
    e.readable = true;
  } catch (const std::exception& ex) {  // ReplayError, or a failure the reader did not foresee
    e.fault = ex.what();
  }
  return e;
}

// The *.slreplay files of a folder, newest write first (a header's date is only a claim).
std::vector<fs::path> replayFilesIn(const fs::path& dir) {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".slreplay") continue;
    std::error_code tec;
    const auto t = fs::last_write_time(p, tec);
    found.emplace_back(tec ? fs::file_time_type{} : t, p);
    if (found.size() > 4 * kMaxListed) break;  // a folder of thousands is not listed whole
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second > b.second; });
  std::vector<fs::path> out;
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

long long settingOr(const ReplayHeader& h, const char* key, long long fallback) {
  auto it = h.settings.find(key);
  if (it == h.settings.end()) return fallback;
  try {
    std::size_t used = 0;
    const long long v = std::stoll(it->second, &used);
    return used == it->second.size() ? v : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

std::vector<TheatreEntry> listKeptRuns(const std::string& replaysRoot) {
  std::vector<TheatreEntry> out;
  if (replaysRoot.empty()) return out;
  std::vector<fs::path> groups;
  std::error_code ec;
  for (fs::directory_iterator it(replaysRoot, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dec;
    if (it->is_directory(dec) && !it->is_symlink(dec)) groups.push_back(it->path());
  }
  std::sort(groups.begin(), groups.end());
  for (const fs::path& g : groups)
    for (const fs::path& p : replayFilesIn(g)) {
      if (out.size() >= kMaxListed) return out;
      out.push_back(readEntry(p, g.filename().string()));
    }
  return out;
}

std::vector<TheatreEntry> listReplayFiles(const std::string& folder) {
  std::vector<TheatreEntry> out;
  for (const fs::path& p : replayFilesIn(folder)) {
    if (out.size() >= kMaxListed) break;
    out.push_back(readEntry(p, ""));
  }
  return out;
}

std::string runMode(const ReplayHeader& h) {
  const long long mode = settingOr(h, "Mode", kModeStunt);
  if (mode == kModeRace) return "RACE";
  if (mode == kModeRaceLevels) return "RACE LEVEL";
  return "STUNT";
}

std::string runLevel(const ReplayHeader& h) {
  // A player's own level plays in level 1's slot: the row names it, not level 1.
  if (auto own = h.settings.find("User Level"); own != h.settings.end() && levels::validUserLevelName(own->second))
    return "my level " + own->second;
  const long long n = settingOr(h, "Selected Level", -1);
  return n >= 0 && n < 1000 ? "level " + std::to_string(n) : std::string();
}

std::string clockText(double seconds) {
  if (!(seconds >= 0)) seconds = 0;
  const auto cs = static_cast<long long>(seconds * 100 + 0.5);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%02lld", cs / 6000, cs / 100 % 60, cs % 100);
  return buf;
}

std::string dateText(std::int64_t ms) {
  if (ms <= 0) return "";
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return "";
  char buf[40];
  if (!std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm)) return "";
  return buf;
}

std::string describe(const TheatreEntry& e) {
  const std::string file = fs::path(e.path).filename().string();
  if (!e.readable) {
    // The reader's message starts with the path; the row names the file once.
    std::string why = e.fault;
    if (why.rfind(e.path + ": ", 0) == 0) why.erase(0, e.path.size() + 2);
    return "DAMAGED  ·  " + (e.group.empty() ? file : e.group + "/" + file) + ": " + why;
  }
  const ReplayHeader& h = e.header;
  const double length = static_cast<double>(e.steps) * h.fixedDeltaTime;
  const char* sep = "  ·  ";
  std::string s = runMode(h);
  const std::string lv = runLevel(h);
  if (!lv.empty()) s += sep + lv;
  s += sep + h.bike + sep + clockText(h.finished && h.seconds > 0 ? h.seconds : length);
  s += h.finished ? std::string(sep) + "FINISHED" : std::string(sep) + "not finished";
  const std::string d = dateText(h.recordedAtMs);
  if (!d.empty()) s += sep + d;
  return s;
}

std::string exportReplay(const Replay& r, const std::string& dataDir) {
  if (dataDir.empty()) throw ReplayError("export: there is no data folder to export to");
  const fs::path dir = fs::path(dataDir) / kExportFolder;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw ReplayError("export: cannot make " + dir.string() + ": " + ec.message());
  // The level folder's name is made of numbers and the scene name, so it is a plain file name.
  std::string stem = runLevelName(r.header);
  const std::string d = dateText(r.header.recordedAtMs);
  for (char c : d) stem += (c == ' ' || c == ':') ? '-' : c;
  for (char& c : stem)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) c = '_';
  fs::path out = dir / (stem + ".slreplay");
  for (int n = 2; fs::exists(out, ec) && n < 1000; ++n) out = dir / (stem + "-" + std::to_string(n) + ".slreplay");
  r.save(out.string());
  return out.string();
}

std::string dataRelativePath(const std::string& dataDir, const std::string& rel, std::string& why) {
  const fs::path p(rel);
  if (rel.empty() || p.is_absolute() || rel.size() > 1024) {
    why = "\"" + rel.substr(0, 80) + "\" is not a path inside the data folder";
    return "";
  }
  for (const fs::path& part : p)
    if (part == "..") {
      why = "\"" + rel.substr(0, 80) + "\" climbs out of the data folder";
      return "";
    }
  return (fs::path(dataDir) / p).string();
}

}  // namespace sl::game
