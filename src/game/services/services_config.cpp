/*
 * Overlays the default service settings with the values found in a flat JSON file. Two local
 * helpers look up each key, check it and assign it; a missing key leaves its field alone. A bad
 * value does not stop the reading, so the good ones are already assigned when the load returns
 * false.
 */
#include "game/services/services_config.h"

#include <cmath>

#include "engine/net/flat_json.h"

namespace sl::game {

bool ServicesConfig::loadFile(const std::string& path, std::string* error) {
  FlatJsonResult r = readFlatJsonFile(path);
  if (!r.values) {
    if (error) *error = r.error;
    return false;
  }
  // Holds the first bad value only; later ones do not overwrite it.
  std::string problem;
  auto str = [&](const char* key, std::string& out) {
    auto it = r.values->find(key);
    if (it == r.values->end()) return;
    if (auto* s = std::get_if<std::string>(&it->second))
      out = *s;
    else if (problem.empty())
      problem = std::string("\"") + key + "\": expected a string";
  };
  auto num = [&](const char* key, double lo, double hi, auto& out) {
    auto it = r.values->find(key);
    if (it == r.values->end()) return;
    auto* d = std::get_if<double>(&it->second);
    // Both bounds are allowed. NaN needs the isfinite test, since it would pass both comparisons.
    if (!d || !std::isfinite(*d) || *d < lo || *d > hi) {
      if (problem.empty()) problem = std::string("\"") + key + "\": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi);
      return;
    }
    // The cast takes the field's own type, so 5000.7 becomes 5000 in an integer field.
    out = static_cast<std::remove_reference_t<decltype(out)>>(*d);
  };
  str("remoteConfigUrl", remoteConfigUrl);
  num("remoteConfigTimeoutMs", 100, 60000, remoteConfigTimeoutMs);
  num("remoteConfigMaxBytes", 16, 1 << 20, remoteConfigMaxBytes);
  str("applicationId", applicationId);
  str("bannerAdUnitId", bannerAdUnitId);
  str("interOnModeSelection", interOnModeSelection);
  str("interOnSelectionAdUnitId", interOnSelectionAdUnitId);
  str("rewardedAdUnitId", rewardedAdUnitId);
  str("ExtraBigbannerLeftAdUnitId", ExtraBigbannerLeftAdUnitId);
  str("ExtraBigbannerRightAdUnitId", ExtraBigbannerRightAdUnitId);
  num("houseAdLoadSeconds", 0, 10, houseAdLoadSeconds);
  num("houseRewardedSeconds", 0.1, 120, houseRewardedSeconds);
  if (!problem.empty()) {
    if (error) *error = path + ": " + problem;
    return false;
  }
  return true;
}

}  // namespace sl::game
