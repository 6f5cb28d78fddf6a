// The suite's temporary folders go when the test that made them ends, passed or failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Run only as a child of the test below: makes folders (one with a read-only folder inside),
// names them, then fails or passes as asked.
TEST(TempDirsChild, DISABLED_MakesFoldersAndEnds) {
  const std::string a = sl::test::tempDir("child-a"), b = sl::test::tempDir("child-b");
  fs::create_directories(b + "/locked/deep");
  std::ofstream(b + "/locked/deep/file") << "x";
  fs::permissions(b + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
  std::printf("made %s\nmade %s\n", a.c_str(), b.c_str());
  std::fflush(stdout);
  const char* fail = std::getenv("TEMP_DIRS_CHILD_FAILS");
  EXPECT_TRUE(fail == nullptr || std::string(fail) != "1") << "failing on purpose";
}

TEST(TempDirs, GoWhenTheirTestEndsPassedOrFailed) {
  for (const char* fails : {"0", "1"}) {
    SCOPED_TRACE(std::string("child fails: ") + fails);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto r = sl::test::run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=TempDirsChild.*"}, 60,
                           {std::string("TEMP_DIRS_CHILD_FAILS=") + fails});
    EXPECT_EQ(r.exitCode, std::string(fails) == "1" ? 1 : 0) << r.out;
    std::vector<std::string> made;
    const std::regex line("made (\\S+)\n");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator(); ++it)
      made.push_back((*it)[1].str());
    ASSERT_EQ(made.size(), 2u) << r.out;
    for (const std::string& dir : made) EXPECT_FALSE(fs::exists(dir)) << dir << " was left behind";
  }
}

}  // namespace
