#include "support/xvfb.h"

#include <csignal>
#include <filesystem>
#include <sstream>

namespace sl::test {

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
}

bool Xvfb::installed() { return std::filesystem::exists(kXvfb); }

Xvfb::Xvfb(const std::string& screen) {
  if (!installed()) return;
  server_ = std::make_unique<Child>(
      std::vector<std::string>{kXvfb, "-displayfd", "2", "-screen", "0", screen, "-nolisten", "tcp"});
  for (int i = 0; i < 200 && display_.empty(); ++i) {
    server_->waitForErr("\x01", 0.05);  // never printed: just collects a moment of output
    std::istringstream lines(server_->errSoFar());
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) display_ = ":" + line;
  }
}

Xvfb::~Xvfb() {
  if (!server_) return;
  // A polite end lets the server remove its socket and lock; then it is reaped.
  server_->kill(SIGTERM);
  server_->wait(10);
}

}  // namespace sl::test
