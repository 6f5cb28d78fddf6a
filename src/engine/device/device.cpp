#include "engine/device/device.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"

extern char** environ;

namespace sl {

bool isOpenableAddress(std::string_view url) {
  std::string_view rest;
  auto starts = [&](std::string_view p) {
    if (url.size() < p.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  if (starts("https://"))
    rest = url.substr(8);
  else if (starts("http://"))
    rest = url.substr(7);
  else
    return false;
  if (rest.empty() || url.size() > 2048) return false;
  // A host must follow: letters, digits, dots, dashes (or a bracketed address), then an optional port.
  std::size_t hostEnd = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, hostEnd);
  if (host.empty() || host.front() == '.' || host.front() == '-' || host.front() == ':') return false;
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']')) return false;
  }
  // The rest: unreserved and the URL delimiters, percent escapes; nothing a shell or a
  // desktop launcher treats specially (no quotes, spaces, backslashes, ;, |, `, $, <, >).
  static constexpr std::string_view allowed = "-._~:/?#[]@&+,=%";
  for (char c : rest.substr(host.size())) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) continue;
    if (allowed.find(c) == std::string_view::npos) return false;
  }
  return true;
}

DeviceServices::DeviceServices(Engine& engine) : engine_(engine), launcher_(&DeviceServices::spawnDetached) {}
DeviceServices::~DeviceServices() = default;

void DeviceServices::vibrate() {
  ++vibrations_;
  if (engine_.options().headless || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Controllers opened here stay open (SDL counts references; the window layer owns them too).
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
      SDL_GameControllerRumble(pad, 0xC000, 0xC000, 400);
      SDL_GameControllerClose(pad);
    }
    break;
  }
}

int DeviceServices::systemMemoryMB() const { return SDL_GetSystemRAM(); }

bool DeviceServices::openAddress(const std::string& url) {
  if (!isOpenableAddress(url)) {
    std::string shown;
    for (char c : url.substr(0, 200)) shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    log::error("Refused to open address \"" + shown + "\": only plain http and https addresses are opened");
    return false;
  }
  log::info("Opening " + url);
  if (!customLauncher_ && engine_.options().headless) return true;  // headless runs start no browser
  if (!launcher_ || !launcher_({"xdg-open", url})) {
    log::error("Could not start the browser for " + url);
    return false;
  }
  return true;
}

void DeviceServices::quit() { engine_.quit(0); }

bool DeviceServices::spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // xdg-open returns once the browser has the address; reap it off the frame thread.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace sl
