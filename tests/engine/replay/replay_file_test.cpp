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

// Builds a ride with 300 steps whose inputs hold still for stretches and also change from step to
// step, so both long runs and short ones pass through encode and decode. The header fields get
// values of their own, so a field lost on the way shows up as a difference.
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
  for (int i = 0; i < 300; ++i) {
    StepInput s;
    // Steps 0 to 99 hold keys 1, steps 100 to 199 hold 5, and the rest hold none. The pad bit on
    // every seventh step (0, 7, 14 and so on) breaks these stretches up.
    s.keys = static_cast<std::uint16_t>(i < 100 ? 1 : (i < 200 ? 5 : 0));
    s.pad = static_cast<std::uint16_t>(i % 7 == 0 ? 2 : 0);
    s.accelX = i > 250 ? 0.25f : 0.0f;
    // A pad's stick and triggers at values no short decimal writes exactly.
    if (i >= 120 && i < 180) {
      // The stick cycles through five values, from -0.3137 to about -0.3097, so neighbouring steps
      // in this stretch always differ.
      s.stickX = -0.3137f + 0.001f * static_cast<float>(i % 5);
      s.stickY = 0.71f;
      s.triggerLeft = 1.0f / 3.0f;
      s.triggerRight = 0.999f;
    }
    r.steps.push_back(s);
  }
  // The values are 17, 0x1000000000000011 and so on up to 0x5000000000000011. Both the top and the
  // bottom byte matter, so a checksum cut to 32 bits would not read back equal.
  for (int i = 0; i < 6; ++i) r.checksums.push_back(0x1000000000000000ull * static_cast<unsigned>(i) + 17);
  return r;
}

// Compares field by field, so a failure names the part that was lost.
TEST(ReplayFile, ReadsBackWhatItWrote) {
  const Replay a = sampleReplay();
  const Replay b = Replay::decode(a.encode());
  EXPECT_EQ(b.header.gameVersion, a.header.gameVersion);
  EXPECT_EQ(b.header.level, a.header.level);
  EXPECT_EQ(b.header.bike, a.header.bike);
  EXPECT_EQ(b.header.settings, a.header.settings);
  EXPECT_EQ(b.header.fixedDeltaTime, a.header.fixedDeltaTime);
  EXPECT_EQ(b.header.finished, a.header.finished);
  EXPECT_EQ(b.header.seconds, a.header.seconds);
  EXPECT_EQ(b.header.score, a.header.score);
  EXPECT_EQ(b.header.recordedAtMs, a.header.recordedAtMs);
  // The floats inside the steps are compared exactly: a decimal rounded on the way, such as 1/3,
  // would fail here.
  EXPECT_EQ(b.steps, a.steps);
  EXPECT_EQ(b.checksums, a.checksums);
}

// Takes a step from one raw input and applies it to another that already has keys down. Ride keys
// are overwritten in both directions, pressed or released, while keys outside the ride keep their
// state.
TEST(ReplayFile, StepInputCarriesTheRideKeysAndLeavesTheOthers) {
  RawInput raw;
  raw.keys[static_cast<std::size_t>(Key::Up)] = true;
  raw.keys[static_cast<std::size_t>(Key::C)] = true;
  raw.gamepad[3] = true;
  raw.acceleration.x = -0.5f;
  raw.stickX = -0.37f;
  raw.stickY = 0.2f;
  raw.triggerLeft = 0.15f;
  raw.triggerRight = 0.8f;
  const StepInput s = captureStep(raw);
  RawInput out;
  out.keys[static_cast<std::size_t>(Key::Escape)] = true;  // the viewer's own key stays
  out.keys[static_cast<std::size_t>(Key::Left)] = true;    // a ride key the step does not hold goes
  applyStep(s, out);
  EXPECT_TRUE(out.keys[static_cast<std::size_t>(Key::Up)]);
  EXPECT_TRUE(out.keys[static_cast<std::size_t>(Key::C)]);
  EXPECT_FALSE(out.keys[static_cast<std::size_t>(Key::Left)]);
  EXPECT_TRUE(out.keys[static_cast<std::size_t>(Key::Escape)]);
  EXPECT_TRUE(out.gamepad[3]);
  EXPECT_EQ(out.acceleration.x, -0.5f);
  EXPECT_EQ(out.stickX, -0.37f);
  EXPECT_EQ(out.stickY, 0.2f);
  EXPECT_EQ(out.triggerLeft, 0.15f);
  EXPECT_EQ(out.triggerRight, 0.8f);
}

// A file of the first format, from before the pad's amounts were kept, written byte by byte:
// it still loads, its steps with the pad at rest.
TEST(ReplayFile, AFirstFormatFileLoadsWithThePadAtRest) {
  // Appends the lowest bytes of v, least significant first: put(out, 1, 2) adds 01 then 00.
  auto put = [](std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  std::string out = "SLRP";
  // The version takes the two bytes after the four letters, the place the NewerVersion case below
  // changes.
  put(out, 1, 2);
  const std::string h =
      R"({"gameVersion":"0.9","level":"Practice","bike":"Bike","settings":{},"fixedDeltaTime":0.02,)"
      R"("checksumEvery":50,"poseEvery":0,"finished":false,"seconds":0.0,"score":0,"recordedAtMs":1,"steps":60})";
  // The length of the JSON goes before it in four bytes. Its step count of 60 has to agree with
  // the runs below, 40 + 20.
  put(out, h.size(), 4);
  out += h;
  out.push_back(2);  // runs
  // Each run is one count byte followed by nine bytes of input that hold for that many steps: keys
  // 4 for steps 0 to 39, then keys 1 for steps 40 to 59.
  for (auto [n, keys] : {std::pair{40, 4}, std::pair{20, 1}}) {
    out.push_back(static_cast<char>(n));
    put(out, keys, 2);
    put(out, 2, 2);  // pad button 1
    put(out, 0, 4);
    put(out, 0, 1);
  }
  out.push_back(1);  // one checksum
  put(out, 0xabcdefull, 8);
  out.push_back(0);  // no pose track
  out.push_back(0);
  // CRC-32 worked out bit by bit over all bytes so far, with the reflected polynomial. Reading
  // them as unsigned char keeps bytes above 127 from being sign-extended into the sum.
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : out) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  // The complement of the sum goes last, as bytes added after it would not be covered.
  put(out, ~c, 4);
  const Replay r = Replay::decode(out);
  ASSERT_EQ(r.steps.size(), 60u);
  EXPECT_EQ(r.steps[0].keys, 4);
  EXPECT_EQ(r.steps[59].keys, 1);
  EXPECT_EQ(r.steps[59].pad, 2);
  EXPECT_EQ(r.steps[10].stickX, 0.0f);
  EXPECT_EQ(r.steps[10].triggerRight, 0.0f);
  EXPECT_EQ(r.checksums, std::vector<std::uint64_t>{0xabcdefull});
  // What it rides again is written in the current format and reads back the same.
  EXPECT_EQ(Replay::decode(r.encode()).steps, r.steps);
}

// One way to spoil an encoded replay. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores. apply is a plain function pointer, so its
// lambdas cannot capture.
struct Damage {
  const char* name;
  std::string (*apply)(std::string);
  const char* message;  // part of the error
};

class DamagedReplay : public ::testing::TestWithParam<Damage> {};

// The second argument of decode is the name the error must carry, next to the reason for the
// refusal.
TEST_P(DamagedReplay, IsRefusedWithAClearMessage) {
  const std::string bytes = GetParam().apply(sampleReplay().encode());
  try {
    Replay::decode(bytes, "run.slreplay");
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
                 // XOR with a value other than zero always changes the byte, whatever it held.
                 s[20] = static_cast<char>(s[20] ^ 0x5a);
                 return s;
               },
               "damaged or truncated"},
        Damage{"ScribbledInTheInputs",
               [](std::string s) {
                 // Flips a single bit and keeps the length, so only a check of the content can
                 // notice it.
                 s[s.size() - 70] = static_cast<char>(s[s.size() - 70] ^ 0x01);
                 return s;
               },
               "damaged or truncated"},
        Damage{"NewerVersion",
               [](std::string s) {
                 // The checksum is left as it was, yet the message must name the version: a newer
                 // file is to be reported as newer, not as damaged.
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
  // An empty content means that no file is written, which makes the missing.slreplay case.
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.file;
    if (c.content.size()) std::ofstream(path, std::ios::binary) << c.content;
    // A data folder for each case, so a settings store made by one run cannot be mistaken for
    // another's.
    const std::string data = dir + "/data-" + c.file;
    auto r = test::run(test::game({"--headless", "--replay", path, "--data-dir", data}));
    EXPECT_EQ(r.exitCode, 2) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    // The stream converts to false when the file cannot be opened, which here shows that no store
    // was created.
    EXPECT_FALSE(std::ifstream(data + "/settings.db")) << c.file << ": the settings store was opened";
  }
}

}  // namespace
}  // namespace sl
