/*
 * Sends every log line to an in-memory history, to stderr and, while a file is open, to that file.
 * info and error share one write function, which stores the line before it prints it. The history
 * and the file record are function-local statics, built on first use, so logging also works while
 * other statics are still being set up. toFile shifts the logs of earlier runs, opens a fresh one
 * and replays the history into it.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sl {

std::string defaultStateDir() {
  // A relative value is passed over, as the XDG base directory rules ask, and HOME is tried next.
  if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/') return std::string(x) + "/stuntline";
  if (const char* h = std::getenv("HOME"); h && h[0]) return std::string(h) + "/.local/state/stuntline";
  return {};
}

namespace log {
namespace {
constexpr std::size_t kCapacity = 1000;
std::deque<LogLine>& buffer() {
  static std::deque<LogLine> lines;
  return lines;
}

struct File {
  std::FILE* f = nullptr;
  std::string path;
  std::size_t written = 0, max = 0;
  bool full = false;
  ~File() {
    if (f) std::fclose(f);
  }
};
File& file() {
  static File f;
  return f;
}

std::string lineText(LogLevel level, std::string_view text) {
  return std::string(level == LogLevel::Error ? "error: " : "") + std::string(text) + "\n";
}

void toFileOnly(const std::string& line) {
  File& out = file();
  if (!out.f || out.full) return;
  // Checked before writing, so a line goes in whole or not at all: with max 100 and 90 written, 10
  // bytes still fit and 11 end the log. The closing note is not counted, so the file can end
  // slightly past max.
  if (out.written + line.size() > out.max) {
    std::fputs("(the log stops here: it reached its size limit)\n", out.f);
    std::fflush(out.f);
    out.full = true;
    return;
  }
  std::fwrite(line.data(), 1, line.size(), out.f);
  // A crash keeps every line written before it.
  std::fflush(out.f);
  out.written += line.size();
}

void write(LogLevel level, std::string_view text) {
  auto& b = buffer();
  b.push_back({level, std::string(text)});
  if (b.size() > kCapacity) b.pop_front();
  const std::string line = lineText(level, text);
  std::fputs(line.c_str(), stderr);
  toFileOnly(line);
}
}  // namespace

void info(std::string_view text) { write(LogLevel::Info, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }
void clear() { buffer().clear(); }

std::vector<LogLine> recent(std::size_t max) {
  auto& b = buffer();
  // Keeps the iterator arithmetic inside the deque: asking for 200 of 30 lines gives 30.
  std::size_t n = std::min(max, b.size());
  return {b.end() - static_cast<std::ptrdiff_t>(n), b.end()};
}

bool toFile(const std::string& folder, int keep, std::size_t maxBytes) {
  namespace fs = std::filesystem;
  closeFile();
  std::error_code ec;
  if (folder.empty()) return false;
  fs::create_directories(folder, ec);
  const fs::path base = fs::path(folder) / "stuntline.log";
  auto numbered = [&](int n) { return n == 0 ? base : fs::path(base.string() + "." + std::to_string(n)); };
  // The oldest goes, each other run's log moves one place back.
  for (int n = keep - 1; n >= 0; --n) {
    if (!fs::exists(numbered(n), ec)) continue;
    // Counting down frees each target first: with keep 5, .4 is removed, .3 becomes .4, and at
    // last the base file becomes .1.
    if (n + 1 >= keep)
      fs::remove(numbered(n), ec);
    else
      fs::rename(numbered(n), numbered(n + 1), ec);
  }
  std::FILE* f = std::fopen(base.c_str(), "w");
  if (!f) return false;
  File& out = file();
  out.f = f;
  out.path = base.string();
  out.written = 0;
  out.max = maxBytes;
  out.full = false;
  // Needs f, max and full set above; replayed lines count towards the limit too.
  for (const LogLine& l : buffer()) toFileOnly(lineText(l.level, l.text));
  return true;
}

void closeFile() {
  File& out = file();
  if (out.f) std::fclose(out.f);
  // A null handle stops toFileOnly, and keeps ~File from closing the file twice.
  out.f = nullptr;
  out.path.clear();
}

std::string filePath() { return file().path; }

}  // namespace log
}  // namespace sl
