#pragma once
// Services of the device: vibration, memory size, opening web addresses, quitting.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/subsystem.h"

namespace sl {

class Engine;

// Whether an address may be handed to the browser: http:// or https:// followed by a host
// and only characters of a URL (no spaces, quotes, control characters or shell specials).
bool isOpenableAddress(std::string_view url);

class DeviceServices : public Subsystem {
 public:
  // Starts a program with argv (no shell); returns whether it started.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

  explicit DeviceServices(Engine& engine);
  ~DeviceServices() override;

  // A short rumble on the first gamepad where there is one; always a log line.
  void vibrate();
  // How often vibrate() was asked for since the start.
  int vibrations() const { return vibrations_; }
  // Installed memory in MB.
  int systemMemoryMB() const;
  // Opens an http/https address in the browser (xdg-open); anything else is refused with
  // a log line. Returns whether it was handed over.
  bool openAddress(const std::string& url);
  void quit();

  // Replaces the launcher (tests: record instead of starting a browser). Without one, a
  // headless engine logs the address and starts nothing.
  void setLauncher(Launcher l) {
    launcher_ = std::move(l);
    customLauncher_ = true;
  }
  static bool spawnDetached(const std::vector<std::string>& argv);

 private:
  Engine& engine_;
  Launcher launcher_;
  int vibrations_ = 0;
  bool customLauncher_ = false;
};

}  // namespace sl
