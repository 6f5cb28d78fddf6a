// Crafted replay files against the real binary: each is refused with exit 2 on the command
// line, and skipped (and named in the log) in the replays folder while the level starts, in a
// bounded time and under a 1 GB address-space limit. A file whose checksums verify nothing
// plays but says so with its own exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/replay/replay_file.h"
#include "support/process.h"

namespace sl {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::uint32_t crc32(const std::string& data) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}
void putU(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void putVar(std::string& out, std::uint64_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>((v & 0x7f) | 0x80));
  out.push_back(static_cast<char>(v));
}

// What a crafted file holds, written byte by byte with a valid CRC, so only the field under
// test is wrong.
struct Crafted {
  json header = {{"gameVersion", "0.9.0"}, {"level", "Practice"}, {"bike", "Bike"},    {"settings", json::object()},
                 {"fixedDeltaTime", 0.02}, {"checksumEvery", 50}, {"poseEvery", 10},   {"finished", false},
                 {"seconds", 2.0},         {"score", 0},          {"recordedAtMs", 1}, {"steps", 100}};
  std::vector<std::uint64_t> runs = {100};  // run lengths (the input is Up held)
  std::uint64_t checksums = 2;
  std::uint16_t version = kReplayFormatVersion;
  float stickX = 0, triggerRight = 0;  // every run's
  std::string bytes() const {
    std::string out = "SLRP";
    putU(out, version, 2);
    const std::string h = header.dump();
    putU(out, h.size(), 4);
    out += h;
    putVar(out, runs.size());
    for (std::uint64_t n : runs) {
      putVar(out, n);
      putU(out, 4, 2);  // Up
      putU(out, 0, 2);
      putU(out, 0, 4);
      putU(out, 0, 1);
      if (version >= 2)
        for (float v : {stickX, 0.0f, 0.0f, triggerRight}) {
          std::uint32_t b;
          std::memcpy(&b, &v, 4);
          putU(out, b, 4);
        }
    }
    putVar(out, checksums);
    for (std::uint64_t i = 0; i < checksums; ++i) putU(out, 0x1234 + i, 8);
    putVar(out, 0);
    putVar(out, 0);
    putU(out, crc32(out), 4);
    return out;
  }
};

enum class Special { None, Fifo, LinkToZero, Sparse, Directory };

struct Hostile {
  const char* name;
  std::function<void(Crafted&)> change;
  Special special = Special::None;
  int replayExit = 2;  // on --replay
};

const std::vector<Hostile>& hostileFiles() {
  static const std::vector<Hostile> cases = {
      {"StepsText", [](Crafted& c) { c.header["steps"] = "x"; }},
      {"StepsNegative", [](Crafted& c) { c.header["steps"] = -100; }},
      {"StepsFraction", [](Crafted& c) { c.header["steps"] = 100.5; }},
      {"ScoreText", [](Crafted& c) { c.header["score"] = "500"; }},
      {"ScorePast32Bits", [](Crafted& c) { c.header["score"] = 1ll << 40; }},
      {"FinishedNumber", [](Crafted& c) { c.header["finished"] = 1; }},
      {"LevelNumber", [](Crafted& c) { c.header["level"] = 5; }},
      {"SettingsNumber",
       [](Crafted& c) {
         c.header["settings"] = {{"Selected Level", 3}};
       }},
      {"SettingsArray",
       [](Crafted& c) {
         c.header["settings"] = json::array({1, 2});
       }},
      {"HeaderArray",
       [](Crafted& c) {
         c.header = json::array({1, 2, 3});
       }},
      {"GameVersionMissing", [](Crafted& c) { c.header.erase("gameVersion"); }},
      {"RecordedAtText", [](Crafted& c) { c.header["recordedAtMs"] = "2100-01-01"; }},
      {"SecondsNegative", [](Crafted& c) { c.header["seconds"] = -5.0; }},
      {"StepTiny", [](Crafted& c) { c.header["fixedDeltaTime"] = 1e-30; }},
      {"StepNanosecond", [](Crafted& c) { c.header["fixedDeltaTime"] = 1e-9; }},
      {"StepHuge", [](Crafted& c) { c.header["fixedDeltaTime"] = 1e30; }},
      {"StepZero", [](Crafted& c) { c.header["fixedDeltaTime"] = 0; }},
      {"StepJustPastATenth", [](Crafted& c) { c.header["fixedDeltaTime"] = 0.11; }},
      {"StepText", [](Crafted& c) { c.header["fixedDeltaTime"] = "0.02"; }},
      {"ChecksumEveryNegative", [](Crafted& c) { c.header["checksumEvery"] = -1; }},
      {"ChecksumEveryZero", [](Crafted& c) { c.header["checksumEvery"] = 0; }},
      {"ChecksumEveryPast32Bits", [](Crafted& c) { c.header["checksumEvery"] = 1ll << 33; }},
      {"ChecksumsDropped", [](Crafted& c) { c.checksums = 0; }},
      {"ChecksumsAdded", [](Crafted& c) { c.checksums = 5; }},
      // Past the end: every step plays but there is nothing to compare.
      {"ChecksumEveryPastTheEnd",
       [](Crafted& c) {
         c.header["checksumEvery"] = 1000000;
         c.checksums = 0;
       },
       Special::None, 6},
      {"RunOf2To28Steps",
       [](Crafted& c) {
         c.header["steps"] = 1ull << 28;
         c.runs = {1ull << 28};
         c.checksums = 0;
         c.header["checksumEvery"] = 1ull << 30;
       }},
      {"RunOf2To31Steps",
       [](Crafted& c) {
         c.header["steps"] = 1ull << 31;
         c.runs = {1ull << 31};
       }},
      {"RunsPastTheHeadersSteps",
       [](Crafted& c) {
         c.runs = {100, 1ull << 40};
       }},
      {"LongestRideAtTheShortestStep",
       [](Crafted& c) {
         // An hour at 1/1000 s is the most a replay holds; one step more is refused.
         c.header["fixedDeltaTime"] = 0.001;
         c.header["steps"] = 3600001;
         c.runs = {3600001};
         c.header["checksumEvery"] = 4000000;
         c.checksums = 0;
       }},
      // The pad's amounts: out of their range or not numbers at all.
      {"StickPastFull", [](Crafted& c) { c.stickX = 1.5f; }},
      {"StickNotANumber", [](Crafted& c) { c.stickX = std::nanf(""); }},
      {"TriggerNegative", [](Crafted& c) { c.triggerRight = -0.25f; }},
      {"TriggerInfinite", [](Crafted& c) { c.triggerRight = INFINITY; }},
      {"FormatVersionZero", [](Crafted& c) { c.version = 0; }},
      {"FormatVersionNewer", [](Crafted& c) { c.version = kReplayFormatVersion + 1; }},
      {"Fifo", nullptr, Special::Fifo},
      {"LinkToDevZero", nullptr, Special::LinkToZero},
      {"SparseGigabyte", nullptr, Special::Sparse},
      {"Directory", nullptr, Special::Directory},
  };
  return cases;
}

void writeHostile(const Hostile& h, const std::string& path) {
  switch (h.special) {
    case Special::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); return;
    case Special::LinkToZero: fs::create_symlink("/dev/zero", path); return;
    case Special::Sparse: {
      std::ofstream(path, std::ios::binary) << Crafted{}.bytes();
      fs::resize_file(path, 1ull << 30);
      return;
    }
    case Special::Directory: fs::create_directories(path); return;
    case Special::None: break;
  }
  Crafted c;
  h.change(c);
  std::ofstream(path, std::ios::binary) << c.bytes();
}

// The game under a 1 GB address-space limit. ASan reserves terabytes of shadow memory up front,
// so the sanitizer build runs without the limit (the leak and bound checks still run).
std::vector<std::string> limitedGame(std::vector<std::string> args) {
#if defined(__SANITIZE_ADDRESS__)
  return test::game(std::move(args));
#else
  std::vector<std::string> cmd = {"/bin/bash", "-c", "ulimit -v 1048576 && exec \"$@\"", "limited"};
  for (std::string& a : test::game(std::move(args))) cmd.push_back(std::move(a));
  return cmd;
#endif
}

class HostileReplay : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileReplay, IsRefusedOnTheCommandLine) {
  const std::string dir = test::tempDir("hostile_cli");
  const std::string path = dir + "/run.slreplay";
  writeHostile(GetParam(), path);
  const auto r = test::run(limitedGame({"--headless", "--replay", path, "--data-dir", dir + "/data"}), 60);
  EXPECT_EQ(r.signal, 0) << "killed (hung or out of memory): " << r.err.substr(0, 2000);
  EXPECT_EQ(r.exitCode, GetParam().replayExit) << r.err.substr(0, 2000);
  if (GetParam().replayExit == 2) {
    EXPECT_NE(r.err.find(path), std::string::npos) << "the message names the file: " << r.err.substr(0, 2000);
    EXPECT_FALSE(fs::exists(dir + "/data/settings.db")) << "the store was opened for a refused file";
  } else {
    EXPECT_NE(r.err.find("verified nothing"), std::string::npos) << r.err.substr(0, 2000);
  }
}

// In the level's replays folder: the ghost loader reads it at the start and the pruner when the
// attempt is saved; the level starts, the attempt is saved beside it, and the log names it.
TEST_P(HostileReplay, InTheReplaysFolderIsSkippedAndTheLevelStarts) {
  const std::string dir = test::tempDir("hostile_folder");
  const std::string folder = dir + "/data/replays/Practice";
  fs::create_directories(folder);
  const std::string path = folder + "/planted.slreplay";
  writeHostile(GetParam(), path);
  const auto r =
      test::run(limitedGame({"--headless", "--scene", "Practice", "--frames", "90", "--data-dir", dir + "/data"}), 60);
  EXPECT_EQ(r.signal, 0) << "killed (hung or out of memory): " << r.err.substr(0, 2000);
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
  EXPECT_TRUE(fs::exists(folder + "/1.slreplay")) << "the attempt was not saved: " << r.err.substr(0, 2000);
  if (GetParam().replayExit == 2) {
    EXPECT_NE(r.err.find("planted.slreplay"), std::string::npos) << "the log names it: " << r.err.substr(0, 2000);
    // A file the game refuses is left where it is (it is not the game's to delete).
    EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileReplay, ::testing::ValuesIn(hostileFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same reading rule for the input script: a pipe, /dev/zero or a huge file is refused with
// exit 2 at once.
TEST(HostileInput, SpecialOrHugeScriptsAreRefused) {
  for (Special s : {Special::Fifo, Special::LinkToZero, Special::Sparse, Special::Directory}) {
    const std::string dir = test::tempDir("hostile_input");
    const std::string path = dir + "/ride.txt";
    writeHostile({"script", nullptr, s}, path);
    const auto r = test::run(limitedGame({"--headless", "--frames", "5", "--input", path, "--data-dir", dir}), 60);
    EXPECT_EQ(r.signal, 0) << static_cast<int>(s);
    EXPECT_EQ(r.exitCode, 2) << static_cast<int>(s) << ": " << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err.substr(0, 2000);
  }
}

}  // namespace
}  // namespace sl
