// The levels' proof rides kept as replays (assets/levels/proofs/*.slreplay, written by
// tools/replays/make_proof_replays): each is the current recording of its script and plays
// back to the finish at 30, 60 and 144 frames a second with identical results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/replay/replay_file.h"
#include "game/replay/proof_replay.h"

namespace sl::game {
namespace {

namespace fs = std::filesystem;
const fs::path kProofs = fs::path(STUNTLINE_SOURCE_DIR) / "assets" / "levels" / "proofs";

std::vector<std::string> proofScripts() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(kProofs))
    if (e.path().extension() == ".txt") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ProofReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(ProofReplay, IsTheRecordingOfItsScript) {
  const std::string stem = GetParam();
  ASSERT_TRUE(fs::exists(kProofs / (stem + ".slreplay"))) << stem << ": no replay; run build/tools/make_proof_replays";
  const Replay kept = Replay::load((kProofs / (stem + ".slreplay")).string());
  std::ifstream in(kProofs / (stem + ".txt"));
  std::stringstream text;
  text << in.rdbuf();
  const int level = std::stoi(stem.substr(6, 2));
  const Replay now = recordProof(level, 0, text.str(), stem + ".txt");
  EXPECT_EQ(kept.steps, now.steps) << stem << ": the replay is stale; run build/tools/make_proof_replays";
  EXPECT_EQ(kept.checksums, now.checksums) << stem << ": the ride changed; run build/tools/make_proof_replays";
  // Its poses are the level's target ghost.
  ASSERT_EQ(kept.poses.size(), now.poses.size()) << stem << ": the ghost's poses are stale";
  ASSERT_GT(kept.poseSamples(), 0u);
  for (std::size_t i = 0; i < kept.poses.size(); ++i)
    ASSERT_LT((kept.poses[i].position - now.poses[i].position).length(), 0.002f)
        << stem << ": pose " << i << " is stale; run build/tools/make_proof_replays";
  EXPECT_TRUE(kept.header.finished);
  EXPECT_EQ(kept.header.settings.at("Selected Level"), std::to_string(level));
}

// At the rate it was recorded at, every proof replay, a respawn's too, rides to the finish with
// every checksum matching.
TEST_P(ProofReplay, FinishesMatchingEveryChecksumAtItsOwnRate) {
  const Replay r = Replay::load((kProofs / (GetParam() + ".slreplay")).string());
  ASSERT_FALSE(r.checksums.empty());
  const ProofPlayback p = playProof(r, 1.0 / 60);
  EXPECT_FALSE(p.diverged) << "diverged at " << p.divergedAt << " s";
  EXPECT_EQ(p.matched, r.checksums.size());
  EXPECT_EQ(p.steps, static_cast<std::int64_t>(r.steps.size()));
  EXPECT_TRUE(p.finished) << "no finish";
}

// At 30 frames a second (two steps in some frames) and at 144 (two or three frames to a step)
// every proof rides as at 60: every checksum matches and it ends in the very state of the
// 60-fps playback. A divergence says at which second it happened.
TEST_P(ProofReplay, AtOtherRatesMatchesOrSaysWhereItDiverged) {
  const Replay r = Replay::load((kProofs / (GetParam() + ".slreplay")).string());
  const ProofPlayback at60 = playProof(r, 1.0 / 60);
  ASSERT_TRUE(at60.finished);
  for (const int fps : {30, 144}) {
    const ProofPlayback p = playProof(r, 1.0 / fps);
    EXPECT_FALSE(p.diverged) << fps << " fps: diverged at " << p.divergedAt << " s";
    // A diverged ride may crash, and the crash flow slows the game's time: it need not reach
    // the replay's last step.
    if (p.diverged) {
      EXPECT_GE(p.divergedAt, 1u);
      EXPECT_EQ(p.matched, p.divergedAt - 1) << fps << " fps: matches are counted up to the divergence";
      std::printf("%s at %d fps: diverged at %u s\n", GetParam().c_str(), fps, p.divergedAt);
    } else {
      EXPECT_EQ(p.matched, r.checksums.size()) << fps << " fps";
      EXPECT_EQ(p.steps, static_cast<std::int64_t>(r.steps.size())) << fps << " fps";
      EXPECT_EQ(p.finalState, at60.finalState) << fps << " fps: every checksum matched, yet the ride ended elsewhere";
      EXPECT_TRUE(p.finished) << fps << " fps";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Proofs, ProofReplay, ::testing::ValuesIn(proofScripts()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sl::game
