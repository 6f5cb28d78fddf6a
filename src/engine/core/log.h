#pragma once
// Info and error lines go to stderr, to a ring buffer the on-screen log viewer reads and,
// once a file is given, to that file: one writer, so all three hold the same lines.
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

// From now on every line also goes to a log file in folder: the run's log is "stuntline.log",
// the runs before it "stuntline.log.1" (the last) up to ".<keep - 1>"; older ones are removed.
// The lines logged before the call come first. A file stops growing at maxBytes, with a
// closing note. False (and the game logs on without a file) when the folder cannot be written.
bool toFile(const std::string& folder, int keep = 5, std::size_t maxBytes = 1 << 20);
// Closes the file (the lines stay where they are).
void closeFile();
// The file the lines go to; empty without one.
std::string filePath();
}  // namespace log

// The folder for the game's logs: $XDG_STATE_HOME/stuntline, else ~/.local/state/stuntline;
// empty when neither variable is set.
std::string defaultStateDir();

}  // namespace sl
