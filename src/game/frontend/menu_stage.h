#pragma once
// The live stage behind the main menu and the garage: the chosen bike on a slowly turning
// table in one of the worlds, seen by a camera that drifts round a pose so the near props, the
// hills and the far ridge slide past each other. In the menu it shows the bike last chosen to
// ride; while the garage is up the garage picks the bike and the camera eases to the garage's
// pose. With reduced motion on, nothing drifts or turns by itself; left alone for a while, the
// stage comes to rest until the player does something.
//
// A drifting backdrop changes every frame; on a software renderer that would cost a core, so
// while only the stage moves the renderer draws it at `sceneRate` frames a second, and at the
// full rate only while the player turns the bike, the shown bike changes or the camera moves
// between poses.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace sl {
class Object;
}

namespace sl::game {

class MenuStage : public Component {
 public:
  std::vector<Ref<Object>> bikes;  // the turntable's models, bike 0 first; one is shown
  Ref<Object> turntable;
  Ref<Object> view;        // the camera's object
  Ref<Object> garageView;  // while active in the hierarchy the garage is up
  // The menu's pose follows the window's shape: the camera stands back far enough to see
  // menuHalfWidth metres either side at the table, and aside so the bike sits at menuScreenX
  // (-1 left edge .. 1 right edge), clear of the menu's middle column.
  float menuHalfWidth = 3.3f;
  float menuScreenX = 0.64f;
  float menuHeight = 1.3f;  // the camera's height
  float menuLookY = 0.6f;   // the height it looks at, over the table
  Vec3 garagePosition{-1.75f, 1.75f, -8.6f};
  Vec3 garageTarget{-1.75f, 0.54f, 0.0f};  // the camera looks here
  float spinSpeed = 9.0f;                  // degrees a second the table turns by itself (menu only)
  Vec3 driftAmplitude{0.7f, 0.25f, 0.5f};  // metres either way from the pose
  float driftPeriod = 26.0f;               // seconds for one sway across
  float poseSeconds = 1.0f;                // the ease between the menu's and the garage's pose
  float sceneRate = 8.0f;                  // frames a second while only the stage moves
  float busySeconds = 0.6f;                // full rate after the shown bike changes
  // With no input for restAfter seconds the sway and the turn slow to a stop over easeSeconds
  // (a still picture is not drawn again, so an idle menu costs next to nothing); any key,
  // button, stick or pointer movement sets them going again.
  float restAfter = 15.0f;
  // The stage is drawn at this fraction of the window's resolution under the full-size UI.
  float resolution = 0.7f;
  // The world behind the table is drawn off-screen and reused; the table and the bike are drawn
  // over it every frame, and the world again when the camera has moved, at most this often
  // (0: no cached world, the whole stage every frame).
  float backdropRate = 4.0f;
  float easeSeconds = 1.5f;

  // The bike the stage shows now (an index into `bikes`), and whether the garage has the camera.
  int shownBike() const { return shown_; }
  bool inGarage() const { return inGarage_; }
  bool reducedMotion() const { return reducedMotion_; }
  // 1 while the stage sways and turns, 0 at rest (reduced motion, or no input for a while).
  float motion() const { return motion_; }

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  int menuBike() const;
  void menuPose(Vec3& at, Vec3& look) const;
  void place(float dt);
  bool playerActive();

  int shown_ = -1;
  bool inGarage_ = false;
  bool reducedMotion_ = false;
  float pose_ = 0;  // 0 menu .. 1 garage
  double clock_ = 0;
  float busy_ = 0;
  float motion_ = 1;
  float idle_ = 0;
  Vec3 pointer_{0, 0, 0};
};

}  // namespace sl::game
