/*
 * Carries the player's advertising consent from the panel or the stored settings into
 * MediationSettings, and from there to the advertising plugin when the main menu is loaded. On a
 * first start the flow stops at the panel until a Yes or No handler calls answer(); with an answer
 * stored it goes directly to Loading(). Outside scene index 0 those two handlers save the choice
 * and load nothing.
 */
#include "game/frontend/user_consent_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/scene/registry.h"
#include "engine/settings/settings.h"
#include "game/services/ads_plugin.h"
#include "game/services/mediation_settings.h"

namespace sl::game {

SL_REGISTER_COMPONENT(UserConsentManager) {
  reg.field("TermsPanel", &UserConsentManager::TermsPanel)
      .field("PrivacyButton", &UserConsentManager::PrivacyButton)
      .field("Background", &UserConsentManager::Background)
      .op("OnClickYes", &UserConsentManager::OnClickYes)
      .op("OnClickNo", &UserConsentManager::OnClickNo)
      .op("LoadNextScene", &UserConsentManager::LoadNextScene)
      .op("Loading", &UserConsentManager::Loading)
      .op("showTerms", &UserConsentManager::showTerms);
}

SL_REGISTER_COMPONENT(SplashVideo) {}

namespace {
void logConsent() { log::info(std::string("user consent: ") + (MediationSettings::userConsent ? "true" : "false")); }
}  // namespace

bool UserConsentManager::startScene() const { return engine().activeSceneIndex() == 0; }

void UserConsentManager::onFirstFrame() {
  // Later scenes leave at this point, so TermsPanel stays as the scene has it until showTerms() is
  // called.
  if (!startScene()) {
    if (Object* b = Background.get()) b->setActive(false);
    if (Object* p = PrivacyButton.get()) p->setActive(true);
    return;
  }
  Settings& s = engine().settings();
  // TermsShown tells "never asked" apart from "answered no", since userConsent reads as 0 in both
  // cases.
  if (s.getInt("TermsShown", 0) == 0) {
    if (Object* p = TermsPanel.get()) p->setActive(true);
    return;
  }
  if (Object* p = TermsPanel.get()) p->setActive(false);
  MediationSettings::userConsent = s.getInt("userConsent", 0) != 0;
  logConsent();
  Loading();
}

void UserConsentManager::answer(bool consent) {
  Settings& s = engine().settings();
  s.setInt("userConsent", consent ? 1 : 0);
  s.setInt("TermsShown", 1);
  // Must be set before Loading() runs, because this is the value handed to the advertising plugin.
  MediationSettings::userConsent = consent;
  logConsent();
  if (Object* p = TermsPanel.get()) p->setActive(false);
}

void UserConsentManager::OnClickYes() {
  answer(true);
  if (startScene()) Loading();
}

// After No the load waits one second in a routine, whereas Yes loads at once.
void UserConsentManager::OnClickNo() {
  answer(false);
  if (startScene()) startRoutine(loadLater());
}

Routine UserConsentManager::loadLater() {
  co_await waitSeconds(1.0f);
  LoadNextScene();
}

void UserConsentManager::LoadNextScene() { Loading(); }

void UserConsentManager::Loading() {
  if (auto* ads = AdsPlugin::get())
    ads->initiliazePlugin(MediationSettings::userConsent);
  else
    log::error("consent: no advertising service in this scene; the menu opens without ads");
  engine().loadScene("Main_Menu");
}

void UserConsentManager::showTerms() {
  if (Object* p = TermsPanel.get()) p->setActive(true);
}

void SplashVideo::onFirstFrame() { engine().loadScene(1); }

}  // namespace sl::game
