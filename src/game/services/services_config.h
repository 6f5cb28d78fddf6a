#pragma once
// Settings of the build for the services: the remote-configuration address, the ad unit
// identifiers and the house-ad timings. Read from assets/config/services.json at start; the
// command line may override the address.
#include <cstddef>
#include <string>

namespace sl::game {

struct ServicesConfig {
  std::string remoteConfigUrl;
  long remoteConfigTimeoutMs = 5000;
  std::size_t remoteConfigMaxBytes = 16384;

  std::string applicationId;
  std::string bannerAdUnitId;
  std::string interOnModeSelection;
  std::string interOnSelectionAdUnitId;
  std::string rewardedAdUnitId;
  std::string ExtraBigbannerLeftAdUnitId;
  std::string ExtraBigbannerRightAdUnitId;

  float houseAdLoadSeconds = 0.25f;   // real seconds a house ad takes to "load"
  float houseRewardedSeconds = 5.0f;  // length of the house rewarded video

  // Folder of the analytics log (the settings store's folder); empty: no log file.
  std::string dataDir;

  // Reads the file; keys it lacks keep the values above. Returns false with a message on a
  // file that is missing, malformed or holds a value of the wrong type.
  bool loadFile(const std::string& path, std::string* error);
};

}  // namespace sl::game
