#pragma once
// The first scene's consent panel: asked once per installation, then every start passes
// straight to the main menu with the stored answer. In a later scene it only records a
// changed answer.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl::game {

class UserConsentManager : public Component {
 public:
  Ref<Object> TermsPanel;
  Ref<Object> PrivacyButton;
  Ref<Object> Background;

  void OnClickYes();
  void OnClickNo();
  void LoadNextScene();
  void Loading();
  // The privacy control of a later scene: offers the panel again.
  void showTerms();

  void onFirstFrame() override;

 private:
  bool startScene() const;
  void answer(bool consent);
  Routine loadLater();
};

// Loads the scene with build index 1 on its first frame.
class SplashVideo : public Component {
 public:
  void onFirstFrame() override;
};

}  // namespace sl::game
