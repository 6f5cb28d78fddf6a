#pragma once
// Runs the real binary (or any program) and collects what it printed.
#include <csignal>
#include <string>
#include <vector>

namespace sl::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out, err;
};

// Runs to completion (bounded by timeoutSeconds, then SIGKILL).
// cwd: the folder it starts in (empty: this process's).
ProcessResult run(const std::vector<std::string>& args, double timeoutSeconds = 60,
                  const std::vector<std::string>& extraEnv = {}, const std::string& cwd = {});

// A running child whose stderr can be waited on line by line.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                 const std::string& cwd = {});
  ~Child();
  // Waits until stderr contains text; false on timeout or exit.
  bool waitForErr(const std::string& text, double timeoutSeconds);
  void kill(int sig = SIGKILL);
  ProcessResult wait(double timeoutSeconds = 30);
  const std::string& errSoFar() const { return err_; }

 private:
  void pump(double seconds);
  int pid_ = -1;
  int outFd_ = -1, errFd_ = -1;
  std::string out_, err_;
  bool reaped_ = false;
  ProcessResult result_;
};

// The game binary with the given arguments.
std::vector<std::string> game(std::vector<std::string> args);
// A fresh empty directory under the temp folder. It goes when the test that made it ends,
// passed or failed (test_main's listener calls removeTempDirs), or when the program ends.
std::string tempDir(const std::string& tag);
// Removes every directory tempDir made and has not removed yet.
void removeTempDirs();
// Takes a directory off that list: whoever made it removes it.
void forgetTempDir(const std::string& dir);

}  // namespace sl::test
