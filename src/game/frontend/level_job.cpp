/*
 * Runs a program as a child process and reads its outcome back from a report file. start launches
 * it with its output redirected, finished polls for its end without blocking, and results picks
 * the outcome lines out of the report. pid_ ties them together: it is positive from a successful
 * start until finished has collected the child, and a second start is refused in between.
 */
#include "game/frontend/level_job.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace sl::game {

namespace fs = std::filesystem;

namespace {
bool startsWith(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

// "Imported NAME", "Proven NAME", or "Refused FILE: why" with the file's name only.
std::string shortResult(const std::string& line) {
  for (const char* head : {"imported ", "proven "})
    if (startsWith(line, head)) {
      std::string word = head;
      word[0] = static_cast<char>(word[0] - 'a' + 'A');
      const std::size_t n = std::strlen(head);
      // "imported Dusty Hill: ok" gives "Imported Dusty Hill". Without a colon the count is still
      // huge, so the rest of the line is taken.
      return word + line.substr(n, line.find(':', n) - n);
    }
  if (startsWith(line, "refused: ")) {
    const std::string rest = line.substr(9);
    // "refused: /tmp/a.lvl: bad header" becomes "Refused a.lvl: bad header".
    const std::size_t colon = rest.find(": ");
    const std::string file = fs::path(rest.substr(0, colon)).filename().string();
    const std::string why = colon == std::string::npos ? std::string() : rest.substr(colon + 2);
    return ("Refused " + file + (why.empty() ? "" : ": " + why)).substr(0, 160);
  }
  return line.substr(0, 160);
}
}  // namespace

LevelJob::~LevelJob() {
  // Collects a child that has already ended, but does not wait for one still running.
  if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
}

bool LevelJob::start(const std::vector<std::string>& args, const std::string& report, std::string* error) {
  if (running()) {
    if (error) *error = "a job is running";
    return false;
  }
  report_ = report;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, report_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in order: descriptor 1 must be the report before 2 is copied from it.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `all`, which must stay unchanged until the spawn
  // returns.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) {
    if (error) *error = std::strerror(err);
    return false;
  }
  pid_ = pid;
  return true;
}

bool LevelJob::finished(int* exitCode) {
  if (pid_ <= 0) return false;
  int st = 0;
  const pid_t done = waitpid(pid_, &st, WNOHANG);
  if (done == 0) return false;
  // Clearing pid_ makes the next call return false. A failed waitpid also ends the job, with exit
  // code -1.
  pid_ = -1;
  if (exitCode) *exitCode = done > 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return true;
}

std::vector<std::string> LevelJob::results(std::size_t most) const {
  std::ifstream in(report_);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l) && lines.size() < 1000;)
    if (startsWith(l, "imported ") || startsWith(l, "refused: ") || startsWith(l, "proven ") ||
        startsWith(l, "nothing to import"))
      lines.push_back(shortResult(l));
  if (lines.size() > most) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(most));
  return lines;
}

}  // namespace sl::game
