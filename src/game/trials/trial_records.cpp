/*
 * Keeps a level's timed-run bests in the settings store and reads them back. recordFinish drives
 * the rest: it reads the old bests, writes the ones that changed, then decodes the stored list,
 * inserts the run and encodes the list again. The store keys are built from the level's key part,
 * so whoever reads a level's bests must form that part the same way as whoever recorded them.
 * Values read back are range-checked, because the store can hold anything.
 */
#include "game/trials/trial_records.h"

#include <algorithm>
#include <charconv>

#include "engine/core/log.h"
#include "engine/settings/settings.h"
#include "game/state/game_constant.h"

namespace sl::game::trials {

namespace {
// The longest time a record may hold: the longest ride a replay keeps, an hour.
constexpr std::int64_t kMostCentis = 360000;
// Five entries as encodeRecords writes them take at most 209 characters (6 + 11 + 2 + 19 for the
// numbers, three spaces each, four separators), so longer text is refused before any parsing.
constexpr std::size_t kMostRecordsText = 4096;

// Moves `at` just past the number on success and leaves it alone on failure. from_chars skips no
// spaces, takes no plus sign and reports overflow as an error, so " 5" and "+5" both fail.
bool readNumber(const std::string& text, std::size_t& at, std::int64_t& out) {
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, out);
  if (ec != std::errc() || end == first) return false;
  at = static_cast<std::size_t>(end - text.data());
  return true;
}
}  // namespace

std::string stuntLevelKey(int levelNumber) { return "stunt " + std::to_string(levelNumber); }
std::string userLevelKey(const std::string& name) { return "user " + name; }
std::string playedStuntLevelKey(int levelNumber) {
  return GameConstant::playsUserLevel() ? userLevelKey(GameConstant::userLevelName) : stuntLevelKey(levelNumber);
}
std::string raceLevelKey(int levelNumber) { return "race " + std::to_string(levelNumber); }

std::string bestTimeKey(const std::string& level) { return "best time " + level; }
std::string bestMedalKey(const std::string& level) { return "best medal " + level; }
std::string recordsKey(const std::string& level) { return "records " + level; }

std::int64_t bestTime(const Settings& s, const std::string& level) {
  const std::int32_t v = s.getInt(bestTimeKey(level), 0);
  // 0 doubles as "none", so a stored 360001 or -5 counts as no best and the next valid finish
  // replaces it.
  return v > 0 && v <= kMostCentis ? v : 0;
}

Medal bestMedal(const Settings& s, const std::string& level) {
  const std::int32_t v = s.getInt(bestMedalKey(level), 0);
  // The range is checked before the cast because medalColor indexes a five-row table with the
  // result.
  return v >= 0 && v <= static_cast<int>(Medal::Platinum) ? static_cast<Medal>(v) : Medal::None;
}

std::string encodeRecords(const std::vector<RunRecord>& records) {
  std::string out;
  for (const RunRecord& r : records) {
    if (!out.empty()) out += ';';
    out += std::to_string(r.centis) + ' ' + std::to_string(r.score) + ' ' + std::to_string(r.bike) + ' ' +
           std::to_string(r.dateSec);
  }
  return out;
}

std::vector<RunRecord> decodeRecords(const std::string& text, const std::string& what) {
  std::vector<RunRecord> out;
  if (text.size() > kMostRecordsText) {
    log::error("records: " + what + " is " + std::to_string(text.size()) + " characters long; none kept");
    return out;
  }
  std::size_t at = 0;
  int entry = 0;
  while (at < text.size()) {
    std::size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    // After the last entry this lands one past the end of the text, which ends the loop.
    at = end + 1;
    ++entry;
    std::int64_t f[4] = {};
    std::size_t pos = 0;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
      // Exactly one space stands before the second, third and fourth numbers; a second space makes
      // readNumber fail.
      if (i > 0) ok = pos < item.size() && item[pos++] == ' ';
      ok = ok && readNumber(item, pos, f[i]);
    }
    // Requiring pos at the end rejects a fifth field or trailing text. The score and bike ranges
    // also keep the narrowing casts below from changing a value.
    ok = ok && pos == item.size() && f[0] > 0 && f[0] <= kMostCentis && f[1] >= INT32_MIN && f[1] <= INT32_MAX &&
         f[2] >= 0 && f[2] < 100 && f[3] >= 0;
    if (!ok || out.size() >= static_cast<std::size_t>(kRecordsKept)) {
      log::error("records: " + what + ", entry " + std::to_string(entry) + " (\"" + item.substr(0, 60) +
                 "\") does not read as a run; dropped");
      continue;
    }
    out.push_back({f[0], static_cast<std::int32_t>(f[1]), static_cast<int>(f[2]), f[3]});
  }
  // A store edited by hand may hold them out of order: the card shows them ranked.
  std::stable_sort(out.begin(), out.end(), recordBefore);
  return out;
}

std::vector<RunRecord> loadRecords(const Settings& s, const std::string& level) {
  const std::string key = recordsKey(level);
  if (!s.hasKey(key)) return {};
  return decodeRecords(s.getString(key, ""), "settings key \"" + key + "\"");
}

// Has to stay a strict ordering, false for two equal runs, since stable_sort and upper_bound both
// rely on it.
bool recordBefore(const RunRecord& a, const RunRecord& b) {
  if (a.centis != b.centis) return a.centis < b.centis;
  if (a.score != b.score) return a.score > b.score;
  return a.dateSec < b.dateSec;
}

// The list must already be ranked by recordBefore, as loadRecords returns it, because the place is
// found by binary search. With five kept, a run placed at index 4 pushes out the last one, and one
// placed at index 5 returns -1 with the list untouched.
int insertRecord(std::vector<RunRecord>& records, const RunRecord& run) {
  // After every run it does not beat: an exact tie goes below the run that set it first.
  auto place = std::upper_bound(records.begin(), records.end(), run, recordBefore);
  const int rank = static_cast<int>(place - records.begin());
  if (rank >= kRecordsKept) return -1;
  records.insert(place, run);
  if (records.size() > static_cast<std::size_t>(kRecordsKept)) records.resize(kRecordsKept);
  return rank;
}

FinishResult recordFinish(Settings& s, const std::string& level, const RunRecord& run, const MedalTimes* medals) {
  FinishResult r;
  r.run = run;
  r.centis = run.centis;
  r.score = run.score;
  r.previousBest = bestTime(s, level);
  r.hasMedals = medals && medals->valid();
  // A time outside the range writes nothing: the rank stays -1 and the medal None, while the
  // stored bests are still reported.
  if (run.centis <= 0 || run.centis > kMostCentis) {
    r.best = r.previousBest;
    r.bestMedal = bestMedal(s, level);
    return r;
  }
  if (r.hasMedals) {
    r.medal = medalFor(run.centis, *medals);
    r.next = nextMedal(run.centis, *medals);
  }
  // A previous best of 0 means none, so it must not go into min, where it would win against any
  // real time.
  r.best = r.previousBest == 0 ? run.centis : std::min(r.previousBest, run.centis);
  if (r.best != r.previousBest) s.setInt(bestTimeKey(level), static_cast<std::int32_t>(r.best));
  r.bestMedal = std::max(bestMedal(s, level), r.medal);
  // The key is also written on a first finish without a medal, as 0.
  if (r.bestMedal != bestMedal(s, level) || !s.hasKey(bestMedalKey(level)))
    s.setInt(bestMedalKey(level), static_cast<int>(r.bestMedal));
  std::vector<RunRecord> records = loadRecords(s, level);
  r.rank = insertRecord(records, run);
  if (r.rank >= 0) s.setString(recordsKey(level), encodeRecords(records));
  return r;
}

}  // namespace sl::game::trials
