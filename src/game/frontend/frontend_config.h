#pragma once
// Addresses of the build (assets/config/frontend.json): the privacy page, this game's store
// page, the publisher's listing and the cross-promoted titles. Opened through the device
// service, which takes http and https only.
#include <map>
#include <string>

namespace sl {
class Engine;
}

namespace sl::game {

struct FrontendConfig {
  std::map<std::string, std::string> addresses;
  std::string error;  // why the file could not be read; empty when it was

  // Reads assets/<file>; a missing or bad file leaves no addresses and says why.
  static FrontendConfig load(const Engine& engine, const std::string& file);
  // The address under key, or "" (with a log line) when the build has none.
  std::string address(const std::string& key) const;
};

// Opens the address stored under key in the build's settings; false when there is none or the
// device refused it.
bool openConfiguredAddress(Engine& engine, const std::string& file, const std::string& key);

}  // namespace sl::game
