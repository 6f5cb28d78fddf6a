// Rides every stunt level with the population of simple riders (game/stunt/course/rider_population.h)
// and prints who finishes, as the Markdown table of docs/difficulty.md.
//
//   rider_population --all --jobs 6          every assets/levels/level_*.json
//   rider_population --level 3 --verbose     one level, a line per rider
//   rider_population --all --random 12       fewer random riders, a quicker look
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_components.h"
#include "engine/scene/registry.h"
#include "game/game_components.h"
#include "game/stunt/course/rider_population.h"

namespace {

namespace fs = std::filesystem;
using sl::game::PopulationOptions;
using sl::game::PopulationRide;
using sl::game::RiderKind;
using sl::game::SimpleRider;

// One table row. `level` and `rides` come from parseRow, while `length` stays 0 until main fills
// it from finishX. A level whose child failed keeps an empty `rides` and still gets a row.
struct LevelRow {
  int level = 0;
  double length = 0;  // spawn to finish, metres
  std::vector<std::pair<SimpleRider, PopulationRide>> rides;
};

// Looks only among the children of the first object in the level file. An unreadable file, a
// missing key or a level with no Finish throws, and main turns that into exit code 1 before any
// table is printed.
double finishX(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (const auto& ch : doc.at("objects").at(0).at("children"))
    if (ch.value("name", "") == "Finish") return ch.at("position").at(0).get<double>();
  throw std::runtime_error(file.string() + ": no Finish");
}

// One level, every rider, as lines "name|finished|seconds|crashes|furthest|run|runX|runCp".
std::string rideLevel(int level, const std::string& assets, int randomRiders, bool verbose) {
  std::ostringstream s;
  for (const SimpleRider& r : sl::game::riderPopulation(randomRiders)) {
    PopulationOptions o;
    o.level = level;
    o.assetsDir = assets;
    const PopulationRide ride = sl::game::rideSimpleRider(r, o);
    // The first two fields are the rider's kind as a number and its seed. parseRow extracts the
    // values in exactly this order, so a field added or moved here must change there too.
    s << static_cast<int>(r.kind) << '|' << r.seed << '|' << ride.finished << '|' << ride.seconds << '|' << ride.crashes
      << '|' << ride.furthestX << '|' << ride.sameCrashRun << '|' << ride.sameCrashX << '|' << ride.sameCrashCheckpoint
      << '\n';
    // Progress goes to stderr because stdout carries only the Markdown table.
    if (verbose)
      std::fprintf(stderr, "level %d, %s: %s in %.1f s, %d crashes, worst %d at x=%.0f from checkpoint %d\n", level,
                   r.name().c_str(), ride.finished ? "finished" : "gave up", ride.seconds, ride.crashes,
                   ride.sameCrashRun, ride.sameCrashX, ride.sameCrashCheckpoint);
  }
  return s.str();
}

// Reverses rideLevel. With the bars turned into spaces, stream extraction can split the fields,
// which works because each one is a number and `finished` is written as 0 or 1.
LevelRow parseRow(int level, const std::string& text) {
  LevelRow row;
  row.level = level;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), '|', ' ');
    std::istringstream f(line);
    int kind = 0;
    SimpleRider r;
    PopulationRide p;
    f >> kind >> r.seed >> p.finished >> p.seconds >> p.crashes >> p.furthestX >> p.sameCrashRun >> p.sameCrashX >>
        p.sameCrashCheckpoint;
    // A line that is short or malformed is dropped whole, so no half-read ride reaches the table.
    if (!f) continue;
    r.kind = static_cast<RiderKind>(kind);
    row.rides.emplace_back(r, p);
  }
  return row;
}

// A finisher in 42.3 s with 2 crashes gives "42 s (2×)", and without crashes just "42 s". A rider
// who gave up shows the furthest x instead, as in "– (310 m)".
std::string cell(const PopulationRide& p) {
  char b[64];
  if (p.finished)
    std::snprintf(b, sizeof b, "%.0f s%s", p.seconds,
                  p.crashes ? (" (" + std::to_string(p.crashes) + "×)").c_str() : "");
  else
    std::snprintf(b, sizeof b, "– (%.0f m)", p.furthestX);
  return b;
}

void printTable(const std::vector<LevelRow>& rows, int randomRiders) {
  std::printf(
      "| level | metres | hold gas | gas pulses | lean taps | random riders finishing | with no crash | "
      "with 3 crashes or fewer | their median time | most crashes in a row at one place |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const LevelRow& row : rows) {
    std::vector<double> times;
    int finished = 0, clean = 0, few = 0, worst = 0;
    // Indexed by the kind's number, so the kinds other than Random must be 0, 1 and 2, in the
    // order of the hold gas, gas pulses and lean taps columns. A kind with no ride leaves its cell
    // blank.
    std::string fixed[3];
    for (const auto& [r, p] : row.rides) {
      // Taken over all riders, fixed and random, including those who gave up; the counts below
      // cover random riders only.
      worst = std::max(worst, p.sameCrashRun);
      if (r.kind == RiderKind::Random) {
        finished += p.finished;
        clean += p.finished && p.crashes == 0;
        few += p.finished && p.crashes <= 3;
        if (p.finished) times.push_back(p.seconds);
      } else {
        fixed[static_cast<int>(r.kind)] = cell(p);
      }
    }
    std::sort(times.begin(), times.end());
    char median[32] = "–";
    // With an even count this picks the upper of the two middle times: 30, 40, 50 and 60 s give 50
    // s. With no finisher the dash stays.
    if (!times.empty()) std::snprintf(median, sizeof median, "%.0f s", times[times.size() / 2]);
    std::printf("| %d | %.0f | %s | %s | %s | %d / %d | %d | %d | %s | %d |\n", row.level, row.length, fixed[0].c_str(),
                fixed[1].c_str(), fixed[2].c_str(), finished, randomRiders, clean, few, median, worst);
  }
}

int usage() {
  std::fputs("usage: rider_population (--level N | --all) [--random R] [--jobs J] [--assets DIR] [--verbose]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Registration happens before any fork, so each child inherits the filled registry.
  sl::registerEngineComponents(sl::ComponentRegistry::global());
  sl::game::registerGameComponents(sl::ComponentRegistry::global());
  std::vector<int> levels;
  bool all = false, verbose = false;
  int jobs = 1, randomRiders = 20;
  std::string assets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances `i` past the value, so the loop doesn't read it as an option. Its exception, like
    // one from std::stoi, is caught below and ends in the usage text with exit code 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--level")
        levels.push_back(std::stoi(next()));
      else if (a == "--all")
        all = true;
      else if (a == "--random")
        randomRiders = std::max(0, std::stoi(next()));
      else if (a == "--jobs")
        jobs = std::max(1, std::stoi(next()));
      else if (a == "--assets")
        assets = next();
      else if (a == "--verbose")
        verbose = true;
      else
        return usage();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "rider_population: %s\n", e.what());
      return usage();
    }
  }
  const fs::path assetsDir = assets.empty() ? fs::path(STUNTLINE_SOURCE_DIR) / "assets" : fs::path(assets);
  auto levelPath = [&](int n) {
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.json", n);
    return assetsDir / "levels" / name;
  };
  // Counts up from 1 and stops at the first missing number: with level_01, level_02 and level_04
  // present, only 1 and 2 are added.
  if (all)
    for (int n = 1; fs::exists(levelPath(n)); ++n) levels.push_back(n);
  if (levels.empty()) return usage();

  // One child process per level, at most `jobs` at a time, each writing its lines to a pipe.
  struct Child {
    pid_t pid;
    int fd;
    int level;
  };
  std::vector<Child> running;
  std::map<int, std::string> out;
  // Collects the oldest child. The pipe is read to its end before waitpid, because a child with
  // more text than the pipe holds blocks in write and would never exit if waited for first.
  auto reap = [&] {
    Child c = running.front();
    running.erase(running.begin());
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(c.fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(c.fd);
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "level %d: the riders failed\n", c.level);
    out[c.level] = text;
  };
  // `jobs` is at least 1, so reap is never called here with `running` empty. With 2 jobs, level 3
  // starts only after level 1 has been collected, even if level 2 ends sooner.
  for (int n : levels) {
    while (static_cast<int>(running.size()) >= jobs) reap();
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      close(fds[0]);
      int code = 0;
      try {
        const std::string text = rideLevel(n, assetsDir.string(), randomRiders, verbose);
        // write may accept only part of the text, so the loop continues from `done`. Nothing is
        // sent until all riders have ridden, so an exception in rideLevel leaves the pipe empty.
        for (std::size_t done = 0; done < text.size();) {
          const ssize_t w = write(fds[1], text.data() + done, text.size() - done);
          if (w <= 0) break;
          done += static_cast<std::size_t>(w);
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "level %d: %s\n", n, e.what());
        code = 1;
      }
      close(fds[1]);
      // _exit skips the exit handlers and stdio flushing that belong to the parent, and keeps the
      // child from going on with the loop over levels.
      _exit(code);
    }
    // The parent must drop its write end before the next fork. A copy left open here or inherited
    // by a later child would keep the read in reap from seeing the end of the data.
    close(fds[1]);
    running.push_back({pid, fds[0], n});
  }
  while (!running.empty()) reap();

  std::vector<LevelRow> rows;
  try {
    // Walks `levels` rather than `out`, so rows follow the order of the command line.
    for (int n : levels) {
      LevelRow row = parseRow(n, out[n]);
      row.length = finishX(levelPath(n));
      rows.push_back(row);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rider_population: %s\n", e.what());
    return 1;
  }
  printTable(rows, randomRiders);
  return 0;
}
