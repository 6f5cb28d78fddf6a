#pragma once
// What the garage needs from the menu controller it shares an object with (the main menu, or
// the garage preview's stand-in): the screens it hides for the race presentation and the way
// into the gameplay scene. The garage finds it by this type.
namespace sl {
class Object;
}

namespace sl::game {

class GarageHost {
 public:
  virtual ~GarageHost() = default;
  // The garage's screen and its panel, as the menu shows them.
  virtual Object* garageScreen() const = 0;
  virtual Object* garagePanel() const = 0;
  // The loading screen, then the gameplay scene.
  virtual void GamePlaySceneLoad() = 0;
  // The screen the garage was opened from, where its back key returns; none: the home screen.
  virtual Object* garageOrigin() const { return nullptr; }
};

}  // namespace sl::game
