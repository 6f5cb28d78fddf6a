// The log file: what it holds, how runs rotate and where it stops growing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "support/process.h"

namespace sl {
namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected text fails instead of throwing.
std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    log::clear();
    dir_ = test::tempDir("log-file") + "/state/stuntline";
  }
  // Runs after every test, including those that already closed the file or never got one open, so
  // closing must be harmless with no file.
  void TearDown() override { log::closeFile(); }
  std::string dir_;
};

TEST_F(LogFile, HoldsTheLinesBeforeAndAfterItOpenedAsTheViewerDoes) {
  log::info("before");
  log::error("went wrong");
  ASSERT_TRUE(log::toFile(dir_));  // the folder is made as needed
  log::info("after");
  EXPECT_EQ(log::filePath(), dir_ + "/stuntline.log");
  // Read while the log still has the file open, so each line must reach it without waiting for
  // closeFile. Only the error line carries a prefix.
  EXPECT_EQ(fileText(dir_ + "/stuntline.log"), "before\nerror: went wrong\nafter\n");
  std::string viewer;
  for (const LogLine& l : log::recent()) viewer += (l.level == LogLevel::Error ? "error: " : "") + l.text + "\n";
  EXPECT_EQ(viewer, fileText(dir_ + "/stuntline.log"));
  log::closeFile();
  log::info("no file now");
  EXPECT_EQ(fileText(dir_ + "/stuntline.log").find("no file now"), std::string::npos);
}

TEST_F(LogFile, KeepsTheGivenNumberOfRuns) {
  struct Case {
    int keep, runs;
  };
  for (const Case c : {Case{1, 3}, Case{3, 2}, Case{3, 7}, Case{5, 9}}) {
    SCOPED_TRACE(std::to_string(c.keep) + " kept of " + std::to_string(c.runs));
    std::filesystem::remove_all(dir_);
    for (int run = 1; run <= c.runs; ++run) {
      // Lines logged before toFile are written into the new file, so without this each run's file
      // would also hold the previous run's line.
      log::clear();
      ASSERT_TRUE(log::toFile(dir_, c.keep));
      log::info("run " + std::to_string(run));
      log::closeFile();
    }
    int files = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir_)) ++files;
    // With 3 kept of 7 runs there are three files: stuntline.log holds run 7, .1 run 6 and .2 run
    // 5. With 3 kept of 2 runs there are just two.
    EXPECT_EQ(files, std::min(c.keep, c.runs));
    EXPECT_EQ(fileText(dir_ + "/stuntline.log"), "run " + std::to_string(c.runs) + "\n");
    for (int back = 1; back < std::min(c.keep, c.runs); ++back)
      EXPECT_EQ(fileText(dir_ + "/stuntline.log." + std::to_string(back)),
                "run " + std::to_string(c.runs - back) + "\n");
  }
}

TEST_F(LogFile, StopsAtItsSizeWithANoteAndTheViewerKeepsGoing) {
  ASSERT_TRUE(log::toFile(dir_, 2, 100));
  // Ten lines of 7 bytes and forty of 8 make 390 bytes, well past the limit of 100.
  for (int i = 0; i < 50; ++i) log::info("line " + std::to_string(i));
  const std::string text = fileText(dir_ + "/stuntline.log");
  const std::string note = "(the log stops here: it reached its size limit)\n";
  // Guards the unsigned subtraction below from wrapping. The note comes on top of the limit, so
  // its length is taken off before comparing.
  ASSERT_GT(text.size(), note.size());
  EXPECT_LE(text.size() - note.size(), 100u);
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
  EXPECT_EQ(text.rfind("line 0\n", 0), 0u);
  EXPECT_EQ(log::recent().back().text, "line 49");
}

TEST_F(LogFile, AFolderThatCannotBeMadeMeansNoFile) {
  const std::string blocker = test::tempDir("log-file-blocker") + "/file";
  // The temporary stream closes at the end of the statement, leaving a plain file where a parent
  // folder would be needed.
  std::ofstream(blocker) << "x";
  EXPECT_FALSE(log::toFile(blocker + "/stuntline"));
  EXPECT_EQ(log::filePath(), "");
  log::info("still logged");
  EXPECT_EQ(log::recent().back().text, "still logged");
}

}  // namespace
}  // namespace sl
