// The replay file: what is written reads back the same, and a damaged file is refused with a
// message saying what is wrong, never read as a shorter or different ride.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/replay/replay_file.h"
#include "support/process.h"

namespace sl {
namespace {

// A ride built in memory with known values is the common input: it is encoded to bytes, then
// decoded as it is or after being damaged. The undamaged bytes must give back equal header values,
// steps and checksums. A damaged copy must end in a ReplayError naming the file and the kind of
// damage. Separate from that path, one test moves a step between two raw inputs, and the last one
// hands bad files to the game binary and looks at its exit code and at what it left on disk.
Replay sampleReplay() {
  Replay r;
  r.header.gameVersion = "1.2.3";
  r.header.level = "Practice";
  r.header.bike = "Bike";
  r.header.settings = {{"lookAhead", "1"}};
  r.header.finished = true;
  r.header.seconds = 12.5f;
  r.header.score = 700;
  r.header.recordedAtMs = 1234567;
  // Keys change at steps 100 and 200, the pad at multiples of seven and the acceleration at step
  // 251, so the three streams do not change in step and a mix-up between them would show.
  for (int i = 0; i < 300; ++i) {
    StepInput s;
    s.keys = static_cast<std::uint16_t>(i < 100 ? 1 : (i < 200 ? 5 : 0));
    s.pad = static_cast<std::uint16_t>(i % 7 == 0 ? 2 : 0);
    s.accelX = i > 250 ? 0.25f : 0.0f;
    r.steps.push_back(s);
  }
  // The values are 17 plus a multiple of 2^60. Cut to 32 bits they would all become 17, so
  // equality later needs the full 64 bits.
  for (int i = 0; i < 6; ++i) r.checksums.push_back(0x1000000000000000ull * static_cast<unsigned>(i) + 17);
  return r;
}

TEST(ReplayFile, ReadsBackWhatItWrote) {
  const Replay a = sampleReplay();
  const Replay b = Replay::decode(a.encode());
  EXPECT_EQ(b.header.gameVersion, a.header.gameVersion);
  EXPECT_EQ(b.header.level, a.header.level);
  EXPECT_EQ(b.header.bike, a.header.bike);
  EXPECT_EQ(b.header.settings, a.header.settings);
  // sampleReplay leaves this field at its default, so it is the default value that makes the round
  // trip here.
  EXPECT_EQ(b.header.fixedDeltaTime, a.header.fixedDeltaTime);
  EXPECT_EQ(b.header.finished, a.header.finished);
  EXPECT_EQ(b.header.seconds, a.header.seconds);
  EXPECT_EQ(b.header.score, a.header.score);
  EXPECT_EQ(b.header.recordedAtMs, a.header.recordedAtMs);
  EXPECT_EQ(b.steps, a.steps);
  EXPECT_EQ(b.checksums, a.checksums);
}

TEST(ReplayFile, StepInputCarriesTheRideKeysAndLeavesTheOthers) {
  RawInput raw;
  raw.keys[static_cast<std::size_t>(Key::Up)] = true;
  raw.keys[static_cast<std::size_t>(Key::C)] = true;
  raw.gamepad[3] = true;
  raw.acceleration.x = -0.5f;
  const StepInput s = captureStep(raw);
  RawInput out;
  out.keys[static_cast<std::size_t>(Key::Escape)] = true;  // the viewer's own key stays
  out.keys[static_cast<std::size_t>(Key::Left)] = true;    // a ride key the step does not hold goes
  // applyStep merges rather than copies: it sets Up and C, clears Left because the step lacks it,
  // and leaves Escape alone.
  applyStep(s, out);
  EXPECT_TRUE(out.keys[static_cast<std::size_t>(Key::Up)]);
  EXPECT_TRUE(out.keys[static_cast<std::size_t>(Key::C)]);
  EXPECT_FALSE(out.keys[static_cast<std::size_t>(Key::Left)]);
  EXPECT_TRUE(out.keys[static_cast<std::size_t>(Key::Escape)]);
  EXPECT_TRUE(out.gamepad[3]);
  EXPECT_EQ(out.acceleration.x, -0.5f);
}

struct Damage {
  const char* name;
  // A plain function pointer, so the cases can use lambdas only without captures. The string comes
  // by value, which lets a case edit its own copy and return it.
  std::string (*apply)(std::string);
  const char* message;  // part of the error
};

class DamagedReplay : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedReplay, IsRefusedWithAClearMessage) {
  const std::string bytes = GetParam().apply(sampleReplay().encode());
  try {
    Replay::decode(bytes, "run.slreplay");
    // Reached only if decode returned. FAIL also leaves the test body.
    FAIL() << "a damaged replay was read";
  } catch (const ReplayError& e) {
    EXPECT_NE(std::string(e.what()).find("run.slreplay"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedReplay,
    ::testing::Values(
        Damage{"Empty", [](std::string) { return std::string(); }, "not a Stuntline replay"},
        Damage{"OtherFile", [](std::string) { return std::string("{\"objects\": []}"); }, "not a Stuntline replay"},
        Damage{"MagicOnly", [](std::string s) { return s.substr(0, 6); }, "ends early"},
        Damage{"TruncatedInTheHeader", [](std::string s) { return s.substr(0, 40); }, "damaged or truncated"},
        Damage{"TruncatedInTheInputs", [](std::string s) { return s.substr(0, s.size() - 60); },
               "damaged or truncated"},
        Damage{"LastByteMissing", [](std::string s) { return s.substr(0, s.size() - 1); }, "damaged or truncated"},
        Damage{"ScribbledInTheHeader",
               [](std::string s) {
                 s[20] = static_cast<char>(s[20] ^ 0x5a);
                 return s;
               },
               "damaged or truncated"},
        Damage{"ScribbledInTheInputs",
               [](std::string s) {
                 s[s.size() - 70] = static_cast<char>(s[s.size() - 70] ^ 0x01);
                 return s;
               },
               "damaged or truncated"},
        Damage{"NewerVersion",
               [](std::string s) {
                 // Offset 4 belongs to the version. The other bytes stay as encoded, yet the error
                 // must speak of version 9 and not of damage.
                 s[4] = 9;
                 return s;
               },
               "format version 9"}),
    [](const auto& info) { return std::string(info.param.name); });

// The real binary: a damaged replay stops it with the message and exit 2, before the settings
// store is opened or any scene loads.
TEST(ReplayFile, TheGameRefusesADamagedReplayAndDoesNothingElse) {
  const std::string dir = test::tempDir("replay_damaged");
  const std::string bytes = sampleReplay().encode();
  const struct {
    const char* file;
    std::string content;
  } cases[] = {
      {"truncated.slreplay", bytes.substr(0, bytes.size() / 2)}, {"text.slreplay", "hello"}, {"missing.slreplay", ""}};
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.file;
    // Empty content means no file is written, so the last case passes a path that does not exist.
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the game starts.
    if (c.content.size()) std::ofstream(path, std::ios::binary) << c.content;
    // A data folder per case keeps a settings.db made in one case from failing the next.
    const std::string data = dir + "/data-" + c.file;
    auto r = test::run(test::game({"--headless", "--replay", path, "--data-dir", data}));
    EXPECT_EQ(r.exitCode, 2) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(data + "/settings.db")) << c.file << ": the settings store was opened";
  }
}

}  // namespace
}  // namespace sl
