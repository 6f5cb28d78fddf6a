/*
 * Starts a program with its stdout and stderr on pipes and gathers both into strings until it
 * ends, and keeps a list of temporary folders to delete. The constructor spawns the child; from
 * then on output moves only while waitForErr or wait runs, since both read through pump. wait
 * drains the pipes, reaps the child and stores the result, which later calls return again. The
 * folder list is separate: tempDir adds to it, forgetTempDir takes one off, removeTempDirs empties
 * it.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

extern char** environ;

namespace sl::test {

namespace {
double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& cwd) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&fa, outPipe[0]);
  posix_spawn_file_actions_addclose(&fa, errPipe[0]);
  // Stdin comes from /dev/null, so a child that reads it gets end of file instead of waiting on
  // the terminal.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  // Extra entries replace inherited ones of the same name.
  auto nameOf = [](const std::string& kv) { return kv.substr(0, kv.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    bool overridden = false;
    for (auto& x : extraEnv) overridden |= nameOf(x) == nameOf(kv);
    if (!overridden) env.push_back(kv);
  }
  for (auto& e : extraEnv) env.push_back(e);
  std::vector<char*> argv, envp;
  // These pointers reach into args and env, so neither vector may change before posix_spawn
  // returns.
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // argv[0] is used as a path, with no PATH search. posix_spawn returns the error number itself,
  // which is why rc goes to strerror below.
  int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its write ends: while it held them, read would never report end of file
  // and the drain loop in wait would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (rc != 0) throw std::runtime_error(std::string("cannot start ") + args[0] + ": " + std::strerror(rc));
}

Child::~Child() {
  if (!reaped_) {
    kill(SIGKILL);
    wait(5);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

// One poll, then at most 4096 bytes from each ready stream. poll skips negative descriptors, so
// once both are closed this is just a sleep: 0.02 waits 20 ms.
void Child::pump(double seconds) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  int n = poll(fds, 2, static_cast<int>(seconds * 1000));
  if (n <= 0) return;
  char buf[4096];
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
    ssize_t r = read(fds[i].fd, buf, sizeof buf);
    if (r > 0) (i == 0 ? out_ : err_).append(buf, static_cast<std::size_t>(r));
    if (r == 0) {
      close(fds[i].fd);
      (i == 0 ? outFd_ : errFd_) = -1;
    }
  }
}

// The search covers everything collected so far, so text printed before the call matches at once.
bool Child::waitForErr(const std::string& text, double timeoutSeconds) {
  double end = now() + timeoutSeconds;
  while (now() < end) {
    if (err_.find(text) != std::string::npos) return true;
    if (outFd_ < 0 && errFd_ < 0) return false;
    pump(0.05);
  }
  return err_.find(text) != std::string::npos;
}

void Child::kill(int sig) {
  // Once reaped, the pid may belong to another process, so no signal is sent.
  if (!reaped_ && pid_ > 0) ::kill(pid_, sig);
}

ProcessResult Child::wait(double timeoutSeconds) {
  if (reaped_) return result_;
  double end = now() + timeoutSeconds;
  int status = 0;
  for (;;) {
    pump(0.02);
    pid_t r = waitpid(pid_, &status, WNOHANG);
    // The child can exit with output still in the pipes; the loop after this one reads it to the
    // end.
    if (r == pid_) break;
    if (now() > end) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
  }
  while (outFd_ >= 0 || errFd_ >= 0) pump(0.05);
  reaped_ = true;
  result_.out = out_;
  result_.err = err_;
  if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
  // After a timeout kill this gives signal 9, and exitCode keeps its -1.
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}

ProcessResult run(const std::vector<std::string>& args, double timeoutSeconds, const std::vector<std::string>& extraEnv,
                  const std::string& cwd) {
  Child c(args, extraEnv, cwd);
  return c.wait(timeoutSeconds);
}

std::vector<std::string> game(std::vector<std::string> args) {
  args.insert(args.begin(), STUNTLINE_BINARY);
  return args;
}

namespace {
std::vector<std::filesystem::path>& madeDirs() {
  static std::vector<std::filesystem::path> dirs;
  return dirs;
}
}  // namespace

std::string tempDir(const std::string& tag) {
  static std::mt19937_64 rng(std::random_device{}());
  auto dir = std::filesystem::temp_directory_path() /
             ("stuntline-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(rng() % 1000000000));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  madeDirs().push_back(dir);
  return dir.string();
}

void forgetTempDir(const std::string& dir) { std::erase(madeDirs(), std::filesystem::path(dir)); }

void removeTempDirs() {
  for (const auto& dir : madeDirs()) {
    // With an error code, a folder that is already gone or cannot be deleted does not throw, and
    // the rest still get their turn.
    std::error_code ec;
    // A test may leave a folder read-only (the store's trouble cases): let the owner write
    // again so everything inside can go.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    // The iterator visits only what is inside dir, so the folder itself needs its own change.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
  }
  madeDirs().clear();
}

}  // namespace sl::test
