#pragma once
// A level job run as a second process of this program (`--import-level`, `--prove-level`):
// riding a proof builds a game of its own, which must not share this game's process-wide
// state. The screen starts it, goes on drawing, and polls each frame until it ends; the job's
// output goes to a report file whose result lines the screen shows.
#include <sys/types.h>
#include <string>
#include <vector>

namespace sl::game {

class LevelJob {
 public:
  // The program that runs jobs (this one; tests name the game's binary).
  static inline std::string program = "/proc/self/exe";

  LevelJob() = default;
  LevelJob(const LevelJob&) = delete;
  LevelJob& operator=(const LevelJob&) = delete;
  ~LevelJob();  // a job still running goes on; its result lands in the data folder

  // Starts `program args...` with its output in `report`; false (and why in `error`) when it
  // cannot start or one is running.
  bool start(const std::vector<std::string>& args, const std::string& report, std::string* error = nullptr);
  bool running() const { return pid_ > 0; }
  // True once, on the frame the job has ended; `exitCode` gets its status (-1: killed).
  bool finished(int* exitCode = nullptr);
  // The job's own result lines of the report ("imported ...", "refused: ...", "proven ...",
  // "nothing to import ..."), the last `most`, shortened for a screen: file names without
  // their folders.
  std::vector<std::string> results(std::size_t most = 3) const;
  const std::string& report() const { return report_; }

 private:
  pid_t pid_ = -1;
  std::string report_;
};

}  // namespace sl::game
