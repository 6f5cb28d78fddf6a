#pragma once
// Named links inside a rich-text label: a tap on a link opens the address of the first entry
// with that name. Addresses are build settings; an entry may name one ("config:privacyUrl").
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace sl::game {

struct HyperLinkDetails {
  std::string hyperlinkName;
  std::string hyperlinkURL;
};

class HrefManager : public Component {
 public:
  // Scene fields, entry by entry (the two lists pair up in order).
  std::vector<std::string> hyperlinkName;
  std::vector<std::string> hyperlinkURL;
  std::string configFile = "config/frontend.json";

  std::vector<HyperLinkDetails> hyperLinkDetails;

  void OnHrefClick(const std::string& hrefName);
  // The address an entry's URL stands for (a "config:" name resolved from the build settings).
  std::string resolve(const std::string& url) const;

  void onFieldsApplied() override;
  void onFirstFrame() override;
  void onDisable() override;

 private:
  bool listening_ = false;
  bool unhooked_ = false;
};

// Three buttons' worth of store links to the publisher's other titles; no sound, no state.
class CrossPromoLinks : public Component {
 public:
  std::string configFile = "config/frontend.json";
  void openGame1();
  void openGame2();
  void openGame3();
};

}  // namespace sl::game
