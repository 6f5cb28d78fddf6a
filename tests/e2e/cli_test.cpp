// The binary's command line: options, exit codes, content errors and the scene dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "game/replay/run_replays.h"
#include "support/process.h"

using sl::test::game;
using sl::test::run;

namespace {
// Starts the built binary as a child process and judges it from outside: by its exit code, by text
// in its output streams, and by the files it leaves, such as a dumped scene tree or a log. Most of
// the tests are tables of argument lists with the expected result, run one after another in a
// temporary folder that the runs of a test share, so a file written by one run is still there for
// the next. The rides and ticks are timed by frame count and frame time, not by the wall clock.
// Frames count from 0, so a script that quits on frame 20 gives 21 frames.
const std::string kFixtures = std::string(STUNTLINE_TEST_DIR) + "/fixtures/assets";
}

// Exit code 0 is a normal end, 2 a refused option, value or input script, and 3 content that
// cannot be used. The message is checked as well as the code, because several different mistakes
// share a code.
TEST(Cli, OptionsAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string mention;  // in stdout or stderr
  };
  std::string dir = sl::test::tempDir("cli");
  std::string badInput = dir + "/bad.txt";
  // The unknown key stands on the script's first line, which is why the expected message says
  // bad.txt:1.
  std::ofstream(badInput) << "5 keydown Banana\n";
  const Case cases[] = {
      {{"--help"}, 0, "--headless"},
      {{"--bogus"}, 2, "unknown option \"--bogus\""},
      {{"--frames"}, 2, "--frames needs a value"},
      {{"--frames", "ten"}, 2, "expects a number"},
      {{"--set", "novalue"}, 2, "KEY=VALUE"},
      {{"--headless", "--data-dir", dir, "--input", badInput, "--frames", "1"}, 2, "bad.txt:1: unknown key"},
      {{"--headless", "--data-dir", dir, "--scene", "Nowhere", "--frames", "1"}, 3, "no scene named \"Nowhere\""},
      {{"--headless", "--data-dir", dir, "--assets", kFixtures, "--scene", "Broken", "--frames", "1"},
       3,
       "scenes/Broken.json: object \"Stage/Prop\", field \"LifecycleDemo.tickSeconds\": expected a number, found a "
       "string \"soon\""},
      {{"--headless", "--data-dir", dir, "--scene", "Lifecycle", "--frames", "5"}, 0, "root: first frame"},
      {{"--help"}, 0, "--remote-config URL"},
      {{"--help"}, 0, "--frame-time SECONDS"},
      {{"--headless", "--data-dir", dir, "--remote-config", "ftp://example.org/x", "--frames", "1"},
       2,
       "--remote-config expects an http:// or https:// address"},
  };
  for (const Case& c : cases) {
    auto r = run(game(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.front() << "\n" << r.err;
    // The two streams are joined, so a case need not say which one carries its text.
    EXPECT_NE((r.out + r.err).find(c.mention), std::string::npos) << c.args.front() << ": " << r.out << r.err;
  }
  std::filesystem::remove_all(dir);
}

// Checks the dump against the Demo fixture, so a change to that scene's objects, poses or field
// values has to be made here too.
TEST(Cli, DumpWritesTheTreeWithWorldPosesAndRegisteredFields) {
  std::string dir = sl::test::tempDir("dump");
  std::string script = dir + "/quit.txt";
  std::ofstream(script) << "# end early\n20 quit\n";
  // The 100 frames are an upper limit that the script cuts short, and the early quit must still
  // exit with 0 and write the dump.
  auto r = run(game({"--headless", "--data-dir", dir, "--assets", kFixtures, "--scene", "Demo", "--frames", "100",
                     "--input", script, "--dump", dir + "/tree.json"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(dir + "/tree.json");
  auto doc = nlohmann::json::parse(in);
  // The prop is picked by position, so this relies on the order of objects in the dump; the path
  // check on the next line catches a shift.
  const auto& prop = doc["objects"][1];
  EXPECT_EQ(prop["path"], "Stage/Prop");
  EXPECT_EQ(prop["tag"], "hurdle");
  EXPECT_EQ(prop["layer"], 8);
  // Positions and angles are computed floats and get a tolerance. The angle's is wider because it
  // is in degrees, around 90.
  EXPECT_NEAR(prop["position"][0].get<double>(), 1.0, 1e-5);
  EXPECT_NEAR(prop["position"][1].get<double>(), 2.0, 1e-5);
  EXPECT_NEAR(prop["euler"][2].get<double>(), 90.0, 1e-3);
  EXPECT_EQ(prop["components"][0]["type"], "LifecycleDemo");
  EXPECT_EQ(prop["components"][0]["fields"]["label"], "prop");
  // 0.25 is exact in binary, so it survives the trip through float and JSON and can be compared
  // without a tolerance.
  EXPECT_EQ(prop["components"][0]["fields"]["tickSeconds"], 0.25);
  // The quit on frame 20 ends the run before 100 frames: 21 frames at 1/60 s tick once.
  EXPECT_NE(r.err.find("prop: tick 1"), std::string::npos) << r.err;
  // 21 frames at 1/60 s are 0.35 s, past the first tick at 0.25 s and short of the second at 0.5
  // s.
  EXPECT_EQ(r.err.find("prop: tick 2"), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}

// A number followed by junk must not be cut down to its valid start: "5abc" is refused, not read
// as 5. Values outside a type's range are refused too, not clamped or wrapped.
TEST(Cli, ValuesAreTakenWholeOrRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string mention;
  };
  std::string dir = sl::test::tempDir("cli-values");
  // A scene file outside the content folder, reachable by climbing out of scenes/.
  std::string outside = sl::test::tempDir("cli-outside");
  std::ofstream(outside + "/file.json") << R"({"objects": [{"name": "Intruder"}]})";
  // The path is given without .json, in the form of a scene name, and leads to a file that does
  // exist. The refusal therefore has to come from the shape of the name and not from a missing
  // file.
  std::string climb =
      std::filesystem::relative(outside + "/file", std::string(STUNTLINE_SOURCE_DIR) + "/assets/scenes").string();
  // rfind with position 0 is a prefix test. If the relative path did not climb, the case built
  // from it would prove nothing about leaving the folder.
  ASSERT_EQ(climb.rfind("../", 0), 0u) << climb;
  // The integer cases sit one step outside the range: 2147483648 is one above the largest 32-bit
  // int and -2147483649 one below the smallest. For floats, 1.0e39 is above the maximum of about
  // 3.4e38, and 1.0e-50 is far below the smallest positive value of about 1.4e-45.
  const Case cases[] = {
      {{"--frames", "1e3"}, "--frames expects a number"},
      {{"--frames", "0x10"}, "--frames expects a number"},
      {{"--frames", "5abc"}, "--frames expects a number"},
      {{"--frames", " 5"}, "--frames expects a number"},
      {{"--frames", "99999999999999999999999"}, "--frames expects a number"},
      {{"--frames", "-1"}, "--frames must not be negative"},
      {{"--size", "640x480abc"}, "--size expects WxH"},
      {{"--size", "5abcx480"}, "--size expects WxH"},
      {{"--size", "99999999999x480"}, "--size expects WxH"},
      {{"--scene", climb}, "--scene expects a scene name"},
      {{"--scene", "../../somewhere/file"}, "--scene expects a scene name"},
      {{"--scene", "/etc/hostname"}, "--scene expects a scene name"},
      {{"--scene", "Lifecycle/../Lifecycle"}, "--scene expects a scene name"},
      {{"--scene", ""}, "--scene expects a scene name"},
      {{"--frame-time", "0"}, "--frame-time expects seconds greater than 0 and at most 1"},
      {{"--frame-time", "-0.016"}, "--frame-time expects seconds"},
      {{"--frame-time", "2"}, "--frame-time expects seconds"},
      {{"--frame-time", "nan"}, "--frame-time expects seconds"},
      {{"--frame-time", "inf"}, "--frame-time expects seconds"},
      {{"--frame-time", "1e-99999"}, "--frame-time expects seconds"},
      {{"--frame-time", "1/60"}, "--frame-time expects seconds"},
      {{"--frame-time", "0.016s"}, "--frame-time expects seconds"},
      {{"--frame-time", ""}, "--frame-time expects seconds"},
      {{"--set", "k=99999999999999999999"}, "integer outside the 32-bit range"},
      {{"--set", "k=2147483648"}, "integer outside the 32-bit range"},
      {{"--set", "k=-2147483649"}, "integer outside the 32-bit range"},
      {{"--set", "k=1.0e39"}, "outside the 32-bit float range"},
      {{"--set", "k=-1.0e39"}, "outside the 32-bit float range"},
      {{"--set", "k=1.0e99999"}, "outside the 32-bit float range"},
      {{"--set", "k=1.0e-50"}, "too small for a 32-bit float"},
      // An exponent without a point is a number all the same.
      {{"--set", "k=1e39"}, "outside the 32-bit float range"},
      {{"--set", "k=-1E39"}, "outside the 32-bit float range"},
      {{"--set", "k=+1e39"}, "outside the 32-bit float range"},
      {{"--set", "k=1e-50"}, "too small for a 32-bit float"},
      {{"--set=k=1e39"}, "outside the 32-bit float range"},
      // The same checks when the value comes after '='.
      {{"--frames=1e3"}, "--frames expects a number"},
      {{"--frames="}, "--frames expects a number"},
      {{"--size=640x480abc"}, "--size expects WxH"},
      {{"--scene=../x"}, "--scene expects a scene name"},
      {{"--frame-time=0"}, "--frame-time expects seconds"},
      {{"--headless=1"}, "--headless takes no value, found \"1\""},
      {{"--benchmark=yes"}, "--benchmark takes no value"},
  };
  for (const Case& c : cases) {
    // The case's arguments follow a valid --frames 2, so a --frames case is a second, bad value
    // after a good one, and it must still be refused.
    std::vector<std::string> args = {"--headless", "--data-dir", dir, "--frames", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--settings");
    auto r = run(game(args));
    EXPECT_EQ(r.exitCode, 2) << c.args.back() << "\n" << r.err;
    // Unlike the table above, this one searches stderr alone, so a refusal printed to stdout
    // fails.
    EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.args.back() << ": " << r.err;
  }
  // The store took none of the refused values, and the edges of the ranges are values.
  auto r = run(game({"--data-dir", dir, "--set", "lo=-2147483648", "--set", "hi=2147483647", "--set", "tiny=1.0e-45",
                     "--set", "big=3.4e38", "--set", "exp=1e3", "--set", "word=1e", "--settings"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The refused --set cases all used the key k. None of the keys set in this run ends in k, so the
  // text "k" and a tab can only come from a refused value that was stored.
  EXPECT_EQ(r.out.find("k\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lo\tint\t-2147483648\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("hi\tint\t2147483647\n"), std::string::npos) << r.out;
  // 1.0e-45 is no exact float; it rounds to the smallest positive one, which prints as 1.4013e-45.
  // It counts as a value because it does not round to zero.
  EXPECT_NE(r.out.find("tiny\tfloat\t1.4013e-45\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("big\tfloat\t3.4e+38\n"), std::string::npos) << r.out;
  // An exponent makes a float even when the number is whole, so 1e3 is listed as float 1000 and
  // not as an int.
  EXPECT_NE(r.out.find("exp\tfloat\t1000\n"), std::string::npos) << r.out;
  // With no digits after the e, 1e is not a number, and it is kept as a string instead of being
  // refused.
  EXPECT_NE(r.out.find("word\tstring\t1e\n"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
  std::filesystem::remove_all(outside);
}

// Script events go by frame number while ticks go by game time, so changing the frame time must
// change the tick count and leave the quit on frame 20.
TEST(Cli, FrameTimeSetsTheRealTimeOfEachHeadlessFrameAndScriptsKeepTheirFrames) {
  // The prop ticks every 0.25 s of game time; the script quits on frame 20 at any frame rate.
  struct Case {
    const char* frameTime;
    double seconds;
  };
  // The text is what the command line gets, and the double is used for the expected count. The
  // last case makes a frame of 0.13 s, about half a tick interval.
  const Case cases[] = {{"0.0333333", 1.0 / 30}, {"0.00694444", 1.0 / 144}, {"0.13", 0.13}};
  std::string dir = sl::test::tempDir("frame-time");
  std::string script = dir + "/quit.txt";
  std::ofstream(script) << "20 quit\n";
  for (const Case& c : cases) {
    auto r = run(game({"--headless", "--data-dir", dir, "--assets", kFixtures, "--scene", "Demo", "--frames", "1000",
                       "--input", script, "--frame-time", c.frameTime}));
    ASSERT_EQ(r.exitCode, 0) << c.frameTime << "\n" << r.err;
    // Whole ticks in 21 frames: 21/30 s = 0.7 s gives 2, 21/144 s = 0.146 s gives 0, and 21 * 0.13
    // s = 2.73 s gives 10. The quotients 2.8, 0.58 and 10.92 keep clear of whole numbers, so
    // rounding in the frame time cannot change the count. A new case should do the same.
    int ticks = static_cast<int>(21 * c.seconds / 0.25);
    // Ticks are numbered from 1, so with none expected there is no last tick to look for, and the
    // check below for tick 1 does the work.
    if (ticks > 0) {
      // The newline in the search text ends the number; without it "tick 1" would also be found in
      // "tick 10".
      EXPECT_NE(r.err.find("prop: tick " + std::to_string(ticks) + "\n"), std::string::npos) << c.frameTime << r.err;
    }
    EXPECT_EQ(r.err.find("prop: tick " + std::to_string(ticks + 1) + "\n"), std::string::npos) << c.frameTime << r.err;
  }
  std::filesystem::remove_all(dir);
}

TEST(Cli, SettingsListingEscapesSoEachKeyIsOneLineOfThreeFields) {
  std::string dir = sl::test::tempDir("settings-escape");
  // The C++ escapes here put a real tab, newline, bell and carriage return into the arguments, and
  // single backslashes. In the expected text below, doubled backslashes stand for the escapes the
  // listing prints.
  auto r = run(game({"--data-dir", dir, "--set", "tab\there=line one\nline two", "--set", "back\\slash=C:\\new",
                     "--set", "bell=\a\r", "--settings"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("tab\\there\tstring\tline one\\nline two\n"), std::string::npos) << r.out;
  // A backslash is itself doubled, so the stored C:\new cannot be mistaken for C: followed by an
  // escaped newline.
  EXPECT_NE(r.out.find("back\\\\slash\tstring\tC:\\\\new\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bell\tstring\t\\x07\\r\n"), std::string::npos) << r.out;
  std::istringstream lines(r.out);
  int n = 0;
  // Two tabs make three fields. A raw tab in a key or value would add a third, and a raw newline
  // would leave a line with too few.
  for (std::string line; std::getline(lines, line); ++n)
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
  // Three keys were set, so a fourth line would mean that the newline inside a value had split its
  // entry.
  EXPECT_EQ(n, 3);
  std::filesystem::remove_all(dir);
}

TEST(Cli, ThePracticeRideGoesTheSameWayAt30And60And144FramesASecond) {
  // Full throttle from frame 0 for three seconds of game time, on the real ground and bike.
  struct Case {
    const char* frameTime;
    double seconds;
  };
  const Case cases[] = {{"0.0333333", 1.0 / 30}, {"0.0166667", 1.0 / 60}, {"0.00694444", 1.0 / 144}};
  std::string dir = sl::test::tempDir("ride-rates");
  // The key is never released, so the throttle stays held until the frames run out.
  std::ofstream(dir + "/gas.txt") << "0 keydown Up\n";
  std::vector<double> reached;
  for (const Case& c : cases) {
    std::string dump = dir + "/tree.json";
    // The frame count is three seconds over the frame time: 90, 180 and 432 frames. Adding 0.5
    // before the cast rounds to nearest, so a quotient just under 90 does not lose a frame.
    auto r = run(
        game({"--headless", "--data-dir", dir, "--scene", "Practice", "--input", dir + "/gas.txt", "--frames",
              std::to_string(static_cast<long>(3.0 / c.seconds + 0.5)), "--frame-time", c.frameTime, "--dump", dump}));
    ASSERT_EQ(r.exitCode, 0) << c.frameTime << "\n" << r.err;
    std::ifstream in(dump);
    auto doc = nlohmann::json::parse(in);
    // Stays at -1 if the dump holds no Bike/Body, which then fails the distance check instead of
    // passing unnoticed.
    double x = -1;
    for (const auto& o : doc["objects"])
      if (o["path"] == "Bike/Body") x = o["position"][0].get<double>();
    EXPECT_GT(x, 8.0) << c.frameTime << ": the bike rode off under throttle";
    reached.push_back(x);
  }
  auto [lo, hi] = std::minmax_element(reached.begin(), reached.end());
  // The rates may differ a little because the physics and input meet frames at different times;
  // the limit is on the spread between the furthest and the shortest ride.
  EXPECT_LT(*hi - *lo, 1.5) << "the distance ridden does not depend on the frame rate";
  std::filesystem::remove_all(dir);
}

TEST(Cli, VersionHelpAndTheEqualsForm) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string mention;  // in stdout or stderr
  };
  std::string dir = sl::test::tempDir("cli-equals");
  // Only the first equals sign after an option name separates its value, so --set=k=5 sets k to 5,
  // and in j=x=y the value is x=y. The expected listing has j before k although k was given first.
  // The help cases include the leading spaces and so pin the layout as well as the words.
  const Case cases[] = {
      // The version replays record, printed alone on stdout.
      {{"--version"}, 0, std::string("stuntline ") + sl::game::kGameVersion + "\n"},
      {{"--help"}, 0, "  --version "},
      {{"--help"}, 0, "  2  a bad option or value"},
      {{"--help"}, 0, "  3  the game's content cannot be used: no assets folder, a missing or damaged file,"},
      {{"--help"}, 0, "  4  the --dump file cannot be written"},
      {{"--help"}, 0, "  5  a --replay stopped matching its recording"},
      {{"--version=2"}, 2, "--version takes no value"},
      {{"--data-dir=" + dir, "--set=k=5", "--set", "j=x=y", "--settings"}, 0, "j\tstring\tx=y\nk\tint\t5\n"},
      {{"--headless", "--data-dir=" + dir, "--scene=Lifecycle", "--frames=5"}, 0, "root: first frame"},
      {{"--headless", "--data-dir=" + dir, "--remote-config=ftp://example.org/x", "--frames=1"},
       2,
       "--remote-config expects an http:// or https:// address"},
      {{"--bogus=3"}, 2, "unknown option \"--bogus\""},
  };
  for (const Case& c : cases) {
    auto r = run(game(c.args));
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.front() << "\n" << r.err;
    EXPECT_NE((r.out + r.err).find(c.mention), std::string::npos) << c.args.front() << ": " << r.out << r.err;
  }
}

// Takes the number out of the refusal message and uses it as a player would, so the hint has to be
// precise enough to give the default ride and not merely one close to it.
TEST(Cli, TheFrameTimeMessageGivesTheValueThatRidesLikeTheDefault) {
  std::string dir = sl::test::tempDir("frame-time-hint");
  auto refused = run(game({"--headless", "--frame-time", "0", "--frames", "1"}));
  ASSERT_EQ(refused.exitCode, 2);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(refused.err, m, std::regex(R"(60 fps, the default, is ([0-9.]+))"))) << refused.err;
  const std::string hint = m[1].str();
  // If nothing can be parsed this stays 0 and the comparison below fails.
  double parsed = 0;
  std::from_chars(hint.data(), hint.data() + hint.size(), parsed);
  // Compared exactly on purpose: the message must print enough digits to read back as the same
  // double. A rounded 0.0166667 would fail.
  EXPECT_EQ(parsed, 1.0 / 60.0) << hint << " is not the default frame time";
  // Given, that value rides exactly as no value does.
  std::ofstream(dir + "/gas.txt") << "0 keydown Up\n";
  // Rides 150 frames, 2.5 s at the default rate, and returns the bike's position as JSON text, so
  // two rides are compared digit for digit.
  auto ride = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless",     "--data-dir", dir,   "--scene", "Practice",        "--input",
                                     dir + "/gas.txt", "--frames",   "150", "--dump",  dir + "/tree.json"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = run(game(args));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and would not
    // compile in a lambda that returns a string.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(dir + "/tree.json");
    const auto doc = nlohmann::json::parse(in);
    for (const auto& o : doc["objects"])
      if (o["path"] == "Bike/Body") return o["position"].dump();
    return std::string("no bike");
  };
  const std::string byDefault = ride({});
  // Without this, two dumps lacking a bike would both give "no bike" and the comparison below
  // would pass.
  EXPECT_NE(byDefault, "no bike");
  EXPECT_EQ(ride({"--frame-time", hint}), byDefault);
}

TEST(Cli, ADefaultStartLogsNoErrorAndKeepsTheLastRunsLogsInTheStateFolder) {
  const std::string state = sl::test::tempDir("cli-state");
  const std::string data = sl::test::tempDir("cli-log-data");
  // Passed to the game's runs in this test, so the logs land in a temporary folder and both the
  // file count and the rotation start from nothing.
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + state};
  const std::filesystem::path logs = std::filesystem::path(state) / "stuntline";
  // A file that cannot be opened reads as empty text, so a missing log fails the checks that look
  // for a line in it.
  auto fileText = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  struct Case {
    std::string name;
    std::vector<std::string> args;
  };
  // The first start (consent screen), then a start straight into the menu.
  const Case cases[] = {{"first start", {}}, {"menu", {"--set", "TermsShown=1"}}, {"menu again", {}}};
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--data-dir", data, "--frames", "240"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(game(args), 60, env);
    ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    std::istringstream lines(r.err);
    // rfind at position 0 finds only lines that begin with "error"; the word further along a line
    // is allowed.
    for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("error", 0), 0u) << c.name << ": " << line;
    EXPECT_NE(r.err.find("remote config: no address given; the remote switch is off"), std::string::npos) << r.err;
    // The file holds the same lines as the terminal.
    EXPECT_EQ(fileText(logs / "stuntline.log"), r.err) << c.name;
  }
  // Five runs are kept: this one and four before it.
  auto mark = run(game({"--headless", "--data-dir", data, "--scene", "Lifecycle", "--frames", "2"}), 60, env);
  ASSERT_EQ(mark.exitCode, 0) << mark.err;
  // Each further start moves the marked log one number up: after the first it is stuntline.log.1,
  // after the fourth stuntline.log.4.
  for (int n = 1; n <= 4; ++n) {
    ASSERT_EQ(run(game({"--headless", "--data-dir", data, "--frames", "2"}), 60, env).exitCode, 0);
    EXPECT_NE(fileText(logs / ("stuntline.log." + std::to_string(n))).find("root: first frame"), std::string::npos)
        << "the marked run is " << n << " back";
  }
  // The fifth start after the marked one pushes it out of the kept set, so the mark must now be in
  // none of the files.
  ASSERT_EQ(run(game({"--headless", "--data-dir", data, "--frames", "2"}), 60, env).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(logs / "stuntline.log.5"));
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(logs)) {
    ++files;
    EXPECT_EQ(fileText(f.path()).find("root: first frame"), std::string::npos) << f.path() << " is the sixth run back";
  }
  // The current log and the numbers 1 to 4. Nine runs have been made by now, so this also shows
  // that older logs are removed.
  EXPECT_EQ(files, 5);
  // Printing the store is no run: it leaves the logs alone.
  const std::string before = fileText(logs / "stuntline.log");
  ASSERT_EQ(run(game({"--data-dir", data, "--settings"}), 60, env).exitCode, 0);
  // Equal text shows that the listing neither rotated the logs nor wrote into the current one.
  EXPECT_EQ(fileText(logs / "stuntline.log"), before);
}
