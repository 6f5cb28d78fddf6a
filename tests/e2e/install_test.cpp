// `cmake --install`: the installed tree carries the program, its content and the desktop's
// files, and the installed program runs from its own tree after the tree moves, from any
// folder, with the source tree's content out of its way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/process.h"

namespace fs = std::filesystem;
using sl::test::run;

namespace {

const std::string kAppId = "org.stuntline.Stuntline";

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool hasErrorLine(const std::string& err) {
  return err.rfind("error:", 0) == 0 || err.find("\nerror:") != std::string::npos;
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed under one folder, then moved to another: nothing may point back at the first.
    const fs::path first = fs::path(sl::test::tempDir("install")) / "usr";
    auto r = run({STUNTLINE_CMAKE, "--install", STUNTLINE_BUILD_DIR, "--prefix", first.string()}, 180);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    prefix_ = fs::path(sl::test::tempDir("install-moved")) / "opt";
    fs::rename(first, prefix_);
    bin_ = (prefix_ / "bin" / "stuntline").string();
    assets_ = prefix_ / "share" / "stuntline" / "assets";
    elsewhere_ = sl::test::tempDir("install-cwd");
    data_ = sl::test::tempDir("install-data");
  }

  sl::test::ProcessResult game(std::vector<std::string> args) {
    args.insert(args.begin(), bin_);
    return run(args, 120, {}, elsewhere_);
  }

  fs::path prefix_, assets_;
  std::string bin_, elsewhere_, data_;
};

TEST_F(Install, TheTreeHoldsTheProgramItsContentAndTheDesktopFiles) {
  const std::string files[] = {
      "bin/stuntline",
      "share/stuntline/assets/project.json",
      "share/stuntline/assets/scenes/Level1.json",
      "share/stuntline/assets/icons/stuntline-256.png",
      "share/applications/" + kAppId + ".desktop",
      "share/metainfo/" + kAppId + ".metainfo.xml",
      "share/icons/hicolor/48x48/apps/" + kAppId + ".png",
      "share/icons/hicolor/128x128/apps/" + kAppId + ".png",
      "share/icons/hicolor/256x256/apps/" + kAppId + ".png",
      "share/man/man6/stuntline.6",
  };
  for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(prefix_ / f)) << f;

  // The entry starts the installed program by name and shows the installed icon.
  const std::string desktop = readFile(prefix_ / "share/applications" / (kAppId + ".desktop"));
  EXPECT_NE(desktop.find("\nExec=stuntline\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=" + kAppId + "\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nCategories=Game;"), std::string::npos) << desktop;

  // The metainfo names that entry and the version the program reports.
  const std::string meta = readFile(prefix_ / "share/metainfo" / (kAppId + ".metainfo.xml"));
  EXPECT_NE(meta.find("<id>" + kAppId + "</id>"), std::string::npos) << meta;
  EXPECT_NE(meta.find(R"(<launchable type="desktop-id">)" + kAppId + ".desktop</launchable>"), std::string::npos);
  auto version = game({"--version"});
  ASSERT_EQ(version.exitCode, 0) << version.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(version.out, m, std::regex(R"(^stuntline (\S+)\n$)"))) << version.out;
  EXPECT_NE(meta.find("<release version=\"" + m[1].str() + "\""), std::string::npos) << meta;

  // The manual page describes every option --help lists.
  const std::string man = readFile(prefix_ / "share/man/man6/stuntline.6");
  EXPECT_NE(man.find("Stuntline " + m[1].str()), std::string::npos);
  auto help = game({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  std::istringstream lines(help.out);
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_search(line, m, std::regex(R"(^  (--[a-z-]+))"))) continue;
    ++options;
    const std::string escaped = std::regex_replace(m[1].str(), std::regex("-"), "\\-");
    EXPECT_NE(man.find(escaped), std::string::npos) << m[1].str() << " is not in the manual page";
  }
  EXPECT_GT(options, 15);
  for (const char* status : {".B 2\n", ".B 3\n", ".B 4\n", ".B 5\n"}) EXPECT_NE(man.find(status), std::string::npos);
}

TEST_F(Install, TheMovedProgramPlaysItsOwnContentFromAnyFolder) {
  auto r = game({"--headless", "--frames", "10", "--data-dir", data_});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("content: " + assets_.string() + "\n"), std::string::npos) << r.err;
  EXPECT_FALSE(hasErrorLine(r.err)) << r.err;

  // A scene taken out of the installed content is gone for the installed program, though the
  // source tree still has it: the program does not read the source tree.
  fs::remove(assets_ / "scenes" / "Showcase.json");
  auto without = game({"--headless", "--frames", "10", "--data-dir", data_, "--scene", "Showcase"});
  EXPECT_EQ(without.exitCode, 3) << without.err;
  EXPECT_NE(without.err.find("scenes/Showcase.json: cannot open the file"), std::string::npos) << without.err;

  // --assets still chooses the content.
  const std::string source = std::string(STUNTLINE_SOURCE_DIR) + "/assets";
  auto chosen =
      game({"--headless", "--frames", "10", "--data-dir", data_, "--assets=" + source, "--scene", "Showcase"});
  EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
  EXPECT_NE(chosen.err.find("content: " + source + "\n"), std::string::npos) << chosen.err;
}

TEST_F(Install, MissingContentIsAnErrorNamingTheFolder) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string mention;
  };
  fs::remove_all(assets_);
  const std::string empty = sl::test::tempDir("install-empty-assets");
  const Case cases[] = {
      {"no content beside the program",
       {},
       "no game content found (looked for project.json in " + assets_.string() +
           "); give the content folder with "
           "--assets DIR"},
      {"--assets names an empty folder", {"--assets", empty}, "--assets " + empty + ": no game content there"},
      {"--assets names no folder", {"--assets", empty + "/nowhere"}, "--assets " + empty + "/nowhere: no game content"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--frames", "10", "--data-dir", data_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = game(args);
    EXPECT_EQ(r.exitCode, 3) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("error: " + c.mention), std::string::npos) << c.name << "\n" << r.err;
  }
}

}  // namespace
