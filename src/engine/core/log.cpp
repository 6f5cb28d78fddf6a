/*
 * Both levels funnel into one writer, which copies the line into a process-wide deque and echoes
 * it to stderr.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace sl::log {
namespace {
constexpr std::size_t kCapacity = 1000;
std::deque<LogLine>& buffer() {
  static std::deque<LogLine> lines;
  return lines;
}

void write(LogLevel level, std::string_view text) {
  auto& b = buffer();
  b.push_back({level, std::string(text)});
  if (b.size() > kCapacity) b.pop_front();
  std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", static_cast<int>(text.size()),
               text.data());
}
}  // namespace

void info(std::string_view text) { write(LogLevel::Info, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }
void clear() { buffer().clear(); }

std::vector<LogLine> recent(std::size_t max) {
  auto& b = buffer();
  // Clamped so that asking for 200 of 5 lines does not step back past begin().
  std::size_t n = std::min(max, b.size());
  return {b.end() - static_cast<std::ptrdiff_t>(n), b.end()};
}

}  // namespace sl::log
