// The player's master and music volumes hold on every screen of a level: the gameplay music
// follows the music slider, and pause, resume, restart and the ways out never put the listener
// back to full volume.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/audio/audio.h"
#include "game/race/race_fixture.h"
#include "game/stunt/gameplay_manger.h"

namespace sl::game::testing {
namespace {

struct Step {
  const char* name;
  std::function<void(Engine&)> act;
  float listener;  // the listener volume after it; < 0: the player's master volume
};

float listener(Engine& e) { return e.system<AudioSystem>().listenerVolume(); }
float music(Engine&) { return SoundManager_Script::get()->channel(SoundManager_Script::kMusic)->volume; }

void race(Engine&, void (Gameplay_Script_Handler::*op)()) { (Gameplay_Script_Handler::gsh.get()->*op)(); }
void stunt(Engine&, void (GameplayManger::*op)()) { (GameplayManger::inst.get()->*op)(); }

TEST(VolumesHold, PauseRestartAndLeavingKeepThePlayersVolumes) {
  using GSH = Gameplay_Script_Handler;
  using GM = GameplayManger;
  const std::vector<std::pair<int, std::vector<Step>>> flows = {
      {kModeRaceLevels,
       {{"race pause", [](Engine& e) { race(e, &GSH::pause_game_play); }, 0},
        {"race resume", [](Engine& e) { race(e, &GSH::resume_game_play); }, -1},
        {"race restart", [](Engine& e) { race(e, &GSH::restart_game_play); }, -1},
        {"race home", [](Engine& e) { race(e, &GSH::home); }, -1}}},
      {kModeRace,
       {{"two-racer pause", [](Engine& e) { race(e, &GSH::pause_game_play); }, 0},
        {"two-racer resume", [](Engine& e) { race(e, &GSH::resume_game_play); }, -1},
        {"two-racer next",
         [](Engine& e) {
           race(e, &GSH::level_complete_dailoug_Multiple);
           race(e, &GSH::next_button_pressed);
         },
         -1}}},
      {kModeStunt,
       {{"stunt pause", [](Engine& e) { stunt(e, &GM::pause_game_play); }, 0},
        {"stunt resume", [](Engine& e) { stunt(e, &GM::resume_game_play); }, -1},
        {"stunt restart", [](Engine& e) { stunt(e, &GM::restart_game_play); }, -1},
        {"stunt home", [](Engine& e) { stunt(e, &GM::home); }, -1}}},
  };
  for (float master : {0.35f, 0.0f}) {
    for (const auto& [mode, steps] : flows) {
      RaceRun r({.mode = mode, .level = 1, .levelsUnlocked = 1});
      Engine& e = *r.engine;
      e.settings().setFloat("savedVolume", master);
      e.settings().setFloat("savedMusicVolume", 0.0f);
      // A game started straight into a level hears the stored volume from the start.
      SoundManager_Script::restorePlayerVolume(e);
      e.loadSceneNow("Level1");
      r.frames(2);
      EXPECT_FLOAT_EQ(listener(e), master) << "mode " << mode;
      EXPECT_FLOAT_EQ(music(e), 0.0f) << "the music slider at 0 silences the level music, mode " << mode;
      if (mode != kModeStunt) r.startRace();
      for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.name) + " at master " + std::to_string(master));
        s.act(e);
        r.frames(3);
        EXPECT_FLOAT_EQ(listener(e), s.listener < 0 ? master : s.listener);
        EXPECT_FLOAT_EQ(music(e), 0.0f);
      }
    }
  }
}

}  // namespace
}  // namespace sl::game::testing
