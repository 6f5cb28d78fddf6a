/*
 * Reads named addresses from a flat JSON file and opens one on request. Nothing is cached:
 * openConfiguredAddress reads the file on each call. Problems are kept in error and reach the log
 * when a lookup fails.
 */
#include "game/frontend/frontend_config.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/device/device.h"
#include "engine/net/flat_json.h"

namespace sl::game {

FrontendConfig FrontendConfig::load(const Engine& engine, const std::string& file) {
  FrontendConfig c;
  FlatJsonResult r = readFlatJsonFile(engine.assetPath(file));
  if (!r.values) {
    c.error = file + ": " + r.error;
    return c;
  }
  for (auto& [k, v] : *r.values) {
    // A value of the wrong type costs only its own entry; the first such entry is the one
    // reported.
    if (auto* s = std::get_if<std::string>(&v))
      c.addresses[k] = *s;
    else if (c.error.empty())
      c.error = file + ": \"" + k + "\": expected a string";
  }
  return c;
}

std::string FrontendConfig::address(const std::string& key) const {
  auto it = addresses.find(key);
  if (it != addresses.end()) return it->second;
  log::info("front end: no address \"" + key + "\" in the build settings" + (error.empty() ? "" : " (" + error + ")"));
  return "";
}

bool openConfiguredAddress(Engine& engine, const std::string& file, const std::string& key) {
  std::string url = FrontendConfig::load(engine, file).address(key);
  // Covers both a missing key and an entry that is present but empty.
  if (url.empty()) return false;
  return engine.system<DeviceServices>().openAddress(url);
}

}  // namespace sl::game
