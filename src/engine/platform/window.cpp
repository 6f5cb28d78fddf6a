// The desktop window: SDL2 with a GL 3.3 core context, input, the real clock and frame pacing.
#include <SDL2/SDL.h>

#ifdef __SANITIZE_ADDRESS__
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/debugui/debug_ui.h"
#include "engine/input/input.h"
#include "engine/platform/sdl_input.h"
#include "engine/platform/x11_window.h"
#include "engine/render/renderer.h"
#include "engine/settings/settings.h"

namespace sl {

namespace {

using Clock = std::chrono::steady_clock;

// Taken during static initialisation, i.e. about when the process started.
const Clock::time_point gProcessStart = Clock::now();

#ifdef __SANITIZE_ADDRESS__
// SDL unloads the GL and X libraries it opened when the window goes; whatever the drivers
// leaked then shows up as an unknown module that no suppression can name. Pinning every
// loaded library keeps the names for the leak checker's report.
void pinLoadedLibraries() {
  // The walk goes on as long as the callback returns 0; a nonzero result would end it before the
  // remaining libraries were pinned.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        // RTLD_NOLOAD touches a library only if it is already in memory, and RTLD_NODELETE marks
        // it to stay there. Entries without a name, such as the main program, have no path to open
        // and are skipped.
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void pinLoadedLibraries() {}
#endif

// The window as it was when the game last closed, in the settings store.
constexpr const char* kWindowWidth = "window.width";
constexpr const char* kWindowHeight = "window.height";
constexpr const char* kWindowX = "window.x";
constexpr const char* kWindowY = "window.y";
constexpr const char* kWindowFullscreen = "window.fullscreen";

// Whether enough of a window at x, y of size w, h lies on some display to be grabbed there.
bool onADisplay(int x, int y, int w, int h) {
  const SDL_Rect window{x, y, w, h};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds, overlap;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &overlap) && overlap.w >= 64 &&
        overlap.h >= 64)
      return true;
  }
  return false;
}

// A new file name in folder for a screenshot taken now.
std::string screenshotPath(const std::string& folder) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &tm);
  std::string base = folder + "/stuntline_" + stamp;
  std::string path = base + ".png";
  for (int n = 2; std::filesystem::exists(path); ++n) path = base + "_" + std::to_string(n) + ".png";
  return path;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class WindowDriver : public FrameDriver {
 public:
  ~WindowDriver() override {
    if (engine_) engine_->system<Renderer>().stopGpu();
    if (engine_)
      if (auto* ui = engine_->findSystem<DebugUi>()) ui->stopGpu();
    if (input_) input_->closeDevices();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
  }

  bool open(Engine& engine, const AppOptions& o) {
    engine_ = &engine;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      log::info(std::string("window: no display (") + SDL_GetError() + ")");
      return false;
    }
    // Controllers and sensors are optional; a failure there leaves the window usable.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    // The last window's size (unless --size gives one), place and full-screen state.
    Settings& s = engine.settings();
    int w = o.width, h = o.height, x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (!o.sizeGiven && s.hasKey(kWindowWidth) && s.hasKey(kWindowHeight)) {
      w = std::clamp<int>(s.getInt(kWindowWidth, w), 16, 16384);
      h = std::clamp<int>(s.getInt(kWindowHeight, h), 16, 16384);
    }
    // A place on a display that is gone (another monitor) would hide the window.
    if (s.hasKey(kWindowX) && s.hasKey(kWindowY) && onADisplay(s.getInt(kWindowX), s.getInt(kWindowY), w, h)) {
      x = s.getInt(kWindowX);
      y = s.getInt(kWindowY);
    }
    const bool full = !o.sizeGiven && s.getInt(kWindowFullscreen, 0) != 0;
    window_ =
        SDL_CreateWindow("Stuntline", x, y, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      log::info(std::string("window: cannot open (") + SDL_GetError() + ")");
      return false;
    }
    setIcon(engine);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      log::info(std::string("window: no GL 3.3 core context (") + SDL_GetError() + ")");
      return false;
    }
    pinLoadedLibraries();
    auto& renderer = engine.system<Renderer>();
    if (!renderer.startGpu()) {
      log::error("window: the renderer could not start");
      return false;
    }
    renderer.setAlwaysDraw(o.benchmark);
    rememberWindowed();
    if (full) setFullscreen(engine, true);
    input_ = std::make_shared<SdlInput>();
    updateSize(engine);
    input_->openFirstGamepad();
    engine.input().addSource(input_);
    benchmark_ = o.benchmark;
    screenshotFolder_ = (o.dataDir.empty() ? Settings::defaultDataDir() : o.dataDir) + "/screenshots";
    return true;
  }

  int run(Engine& engine, const AppOptions& o) override {
    auto& renderer = engine.system<Renderer>();
    auto last = Clock::now();
    long frames = 0;
    while (!engine.quitRequested()) {
      const auto frameStart = Clock::now();
      pumpEvents(engine);
      if (engine.quitRequested()) break;
      followDrawableSize(engine);
      applySwapInterval(renderer);
      const bool lastFrame = o.frames >= 0 && frames + 1 >= o.frames;
      if ((lastFrame && !o.screenshotFile.empty()) || screenshotAsked_) renderer.invalidate();
      const auto now = Clock::now();
      double dt = o.fixedFrameTime ? o.headlessFrameTime : std::chrono::duration<double>(now - last).count();
      last = now;
      engine.runFrame(dt);
      ++frames;
      if (lastFrame && !o.screenshotFile.empty()) takeScreenshot(renderer, o.screenshotFile);
      // F12: this frame is drawn for it, so the picture is the one on screen.
      if (screenshotAsked_) {
        screenshotAsked_ = false;
        saveScreenshot(engine, renderer);
      }
      if (engine.input().keyDown(Key::F12)) screenshotAsked_ = true;
      if (renderer.frameDrawn()) {
        SDL_GL_SwapWindow(window_);
        if (!firstPresented_) {
          firstPresented_ = true;
          log::info("first frame presented " + std::to_string(ms(Clock::now() - gProcessStart)) + " ms after start");
        }
      }
      // A software renderer finishes its work inside the swap, so the frame ends after it.
      if (benchmark_) frameTimes_.push_back(ms(Clock::now() - frameStart));
      if (o.frames >= 0 && frames >= o.frames) break;
      pace(renderer, frameStart);
    }
    if (benchmark_) reportFrameTimes(renderer);
    saveWindowState(engine);
    return engine.exitCode();
  }

 private:
  // The picture the install also puts into the icon theme; a game without it keeps SDL's.
  void setIcon(Engine& engine) {
    auto img = loadImage(engine.assetPath("icons/stuntline-256.png"));
    if (!img) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(img->rgba.data(), img->width, img->height, 32,
                                                              img->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
  }

  void reportFrameTimes(const Renderer& r) {
    // The first frames compile shaders and upload meshes; leave them out of the figures.
    std::vector<double> t(frameTimes_.begin() + std::min<std::size_t>(frameTimes_.size(), 10), frameTimes_.end());
    // Ten frames or fewer leave nothing after the cut, and no report is written.
    if (t.empty()) return;
    std::sort(t.begin(), t.end());
    // Picks an entry of the sorted times: with 100 samples, 0.5 reads index 50. The clamp keeps a
    // p close to 1 inside the vector.
    auto pct = [&](double p) {
      return t[std::min(t.size() - 1, static_cast<std::size_t>(p * static_cast<double>(t.size())))];
    };
    double total = 0;
    for (double v : t) total += v;
    char buf[260];
    std::snprintf(
        buf, sizeof buf,
        "frame time over %zu frames: %.1f fps, median %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms (%d draw "
        "calls, %ld triangles)",
        t.size(), total > 0 ? 1000.0 * static_cast<double>(t.size()) / total : 0.0, pct(0.5), pct(0.95), pct(0.99),
        t.back(), r.lastDrawCalls(), r.lastTriangles());
    log::info(buf);
  }

  // The drawable size is in pixels and the window size in window coordinates: 2560 pixels over a
  // 1280 wide window give a scale of 2. A window width of zero falls back to 1.
  void updateSize(Engine& engine) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    auto& r = engine.system<Renderer>();
    r.setDrawableSize(w, h);
    r.invalidate();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (input_) input_->setScreen(w, h, ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f);
  }

  void pumpEvents(Engine& engine) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: engine.quit(0); break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
              updateSize(engine);
              rememberWindowed();
              break;
            case SDL_WINDOWEVENT_MOVED: rememberWindowed(); break;
            case SDL_WINDOWEVENT_EXPOSED: engine.system<Renderer>().invalidate(); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
              // Keys released while another window had focus never arrive: let go of all.
              input_->releaseAll();
              engine.input().releaseAll();
              break;
            default: break;
          }
          break;
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFullscreen(engine);
          if (!e.key.repeat) input_->handle(e);
          break;
        default: input_->handle(e); break;
      }
    }
    input_->pollAccelerometer();
  }

  bool fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

  void toggleFullscreen(Engine& engine) { setFullscreen(engine, !fullscreen()); }

  void setFullscreen(Engine& engine, bool on) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // SDL asks the window manager to do the switch; with none, the window is placed here.
    if (!hasWindowManager(window_)) {
      SDL_Rect display{};
      if (on && SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0)
        placeXWindow(window_, display);
      else if (!on)
        placeXWindow(window_, windowed_);
    }
    updateSize(engine);
  }

  // The size the picture is drawn at follows the window's even when no event says it changed
  // (a full-screen switch without a window manager sends none).
  void followDrawableSize(Engine& engine) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    auto& r = engine.system<Renderer>();
    if (w != r.drawableWidth() || h != r.drawableHeight()) updateSize(engine);
  }

  // The windowed place and size, kept while full screen so leaving it and the next start get them.
  void rememberWindowed() {
    if (!window_ || fullscreen()) return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  }

  void saveWindowState(Engine& engine) {
    rememberWindowed();
    Settings& s = engine.settings();
    auto put = [&s](const char* key, int v) {
      if (!s.hasKey(key) || s.getInt(key) != v) s.setInt(key, v);
    };
    put(kWindowWidth, windowed_.w);
    put(kWindowHeight, windowed_.h);
    put(kWindowX, windowed_.x);
    put(kWindowY, windowed_.y);
    put(kWindowFullscreen, fullscreen() ? 1 : 0);
  }

  void saveScreenshot(Engine& engine, Renderer& r) {
    std::error_code ec;
    std::filesystem::create_directories(screenshotFolder_, ec);
    const std::string path = screenshotPath(screenshotFolder_);
    Image img;
    std::string note;
    if (r.capture(img) && writePng(img, path)) {
      log::info("screenshot saved to " + path);
      note = "Screenshot saved to " + path;
    } else {
      log::error("screenshot: could not write " + path);
      note = "Could not save the screenshot to " + screenshotFolder_;
    }
    engine.system<DebugUi>().notify(note);
  }

  void applySwapInterval(Renderer& r) {
    const int want = benchmark_ ? 0 : r.vSyncCount();
    // SDL is called only when the wanted interval changes; appliedVsync_ starts at -1 so that the
    // first frame sets it.
    if (want == appliedVsync_) return;
    appliedVsync_ = want;
    vsyncWorks_ = want > 0 && SDL_GL_SetSwapInterval(want) == 0;
    if (want == 0) SDL_GL_SetSwapInterval(0);  // -1 on some servers; harmless
  }

  // Vertical sync paces the frame where the display gives it; otherwise sleep to 60 fps.
  // The sleep also stands when vsync claims to work but a swap returns at once (Xvfb).
  void pace(Renderer& r, Clock::time_point frameStart) {
    if (benchmark_) return;
    double period = 1.0 / 60.0;
    // A count of 2 doubles the period to 1/30 s. The period runs from the start of the frame, so 6
    // ms of work at 60 fps leaves a sleep of about 10.7 ms.
    if (vsyncWorks_ && r.vSyncCount() > 1) period *= r.vSyncCount();
    const auto until = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
    auto now = Clock::now();
    if (now < until) std::this_thread::sleep_for(until - now);
  }

  void takeScreenshot(Renderer& r, const std::string& path) {
    Image img;
    if (r.capture(img) && writePng(img, path))
      log::info("screenshot written to " + path);
    else
      log::error("screenshot: could not capture the frame");
  }

  Engine* engine_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::shared_ptr<SdlInput> input_;
  int appliedVsync_ = -1;
  bool vsyncWorks_ = false;
  bool benchmark_ = false;
  bool firstPresented_ = false;
  std::vector<double> frameTimes_;
  SDL_Rect windowed_{0, 0, 1280, 720};
  std::string screenshotFolder_;
  bool screenshotAsked_ = false;
};

}  // namespace

// Returns null when there is no usable display, context or renderer; the driver's destructor then
// releases what open had already made.
std::unique_ptr<FrameDriver> makeWindowDriver(Engine& engine, const AppOptions& options) {
  auto d = std::make_unique<WindowDriver>();
  if (!d->open(engine, options)) return nullptr;
  return d;
}

}  // namespace sl
