#pragma once
// Info and error lines go to stderr and to a ring buffer the on-screen log viewer reads.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace sl {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {
void info(std::string_view text);
void error(std::string_view text);
// The most recent lines, oldest first.
std::vector<LogLine> recent(std::size_t max = 200);
void clear();
}  // namespace log

}  // namespace sl
