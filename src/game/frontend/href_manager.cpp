/*
 * Opens addresses for taps on named links and for three fixed store buttons. HrefManager pairs two
 * scene lists into hyperLinkDetails, hooks the label on the first frame and, on a tap, resolves
 * the matching entry before passing it to the device service. CrossPromoLinks needs no label and
 * looks up fixed keys directly.
 */
#include "game/frontend/href_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/device/device.h"
#include "engine/scene/registry.h"
#include "engine/ui/widgets.h"
#include "game/frontend/frontend_config.h"

namespace sl::game {

SL_REGISTER_COMPONENT(HrefManager) {
  reg.field("hyperlinkName", &HrefManager::hyperlinkName)
      .field("hyperlinkURL", &HrefManager::hyperlinkURL)
      .field("configFile", &HrefManager::configFile);
}

SL_REGISTER_COMPONENT(CrossPromoLinks) {
  reg.field("configFile", &CrossPromoLinks::configFile)
      .op("openGame1", &CrossPromoLinks::openGame1)
      .op("openGame2", &CrossPromoLinks::openGame2)
      .op("openGame3", &CrossPromoLinks::openGame3);
}

void HrefManager::onFieldsApplied() {
  // Cleared first, so applying the fields again does not double the entries.
  hyperLinkDetails.clear();
  // Three names with two addresses give two pairs and an error line.
  std::size_t n = std::min(hyperlinkName.size(), hyperlinkURL.size());
  if (hyperlinkName.size() != hyperlinkURL.size())
    log::error("HrefManager on \"" + object().path() + "\": " + std::to_string(hyperlinkName.size()) +
               " link names but " + std::to_string(hyperlinkURL.size()) + " addresses; the unpaired ones are left out");
  for (std::size_t i = 0; i < n; ++i) hyperLinkDetails.push_back({hyperlinkName[i], hyperlinkURL[i]});
}

void HrefManager::onFirstFrame() {
  // Keeps a second listener from being added, which would open each link twice.
  if (listening_) return;
  auto* label = object().getComponent<RichText>();
  if (!label) return;
  listening_ = true;
  label->addLinkListener([this](const std::string& name) {
    // Once disabled, the handler stays off: enabling again does not add it back.
    if (!unhooked_ && enabled()) OnHrefClick(name);
  });
}

void HrefManager::onDisable() {
  // A disable before the listener was added leaves the flag unset, so a later first frame can
  // still hook the label.
  if (listening_) unhooked_ = true;
}

std::string HrefManager::resolve(const std::string& url) const {
  static const std::string prefix = "config:";
  // rfind from position 0 can match only at the start. "config:privacyUrl" looks up privacyUrl,
  // and other text is returned unchanged.
  if (url.rfind(prefix, 0) != 0) return url;
  return FrontendConfig::load(engine(), configFile).address(url.substr(prefix.size()));
}

void HrefManager::OnHrefClick(const std::string& hrefName) {
  log::info("Click on the " + hrefName);
  for (const HyperLinkDetails& d : hyperLinkDetails) {
    if (d.hyperlinkName == hrefName) {
      std::string url = resolve(d.hyperlinkURL);
      if (!url.empty()) engine().system<DeviceServices>().openAddress(url);
      // The first entry with the name ends the search, even if its address came back empty.
      return;
    }
  }
}

// The result is dropped, so a missing address shows only as a log line.
void CrossPromoLinks::openGame1() { openConfiguredAddress(engine(), configFile, "crossPromo1Url"); }
void CrossPromoLinks::openGame2() { openConfiguredAddress(engine(), configFile, "crossPromo2Url"); }
void CrossPromoLinks::openGame3() { openConfiguredAddress(engine(), configFile, "crossPromo3Url"); }

}  // namespace sl::game
