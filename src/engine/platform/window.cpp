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
#include <memory>
#include <thread>

#include "engine/app/app.h"
#include "engine/core/engine.h"
#include "engine/core/image.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/sdl_input.h"
#include "engine/render/renderer.h"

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
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void pinLoadedLibraries() {}
#endif

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class WindowDriver : public FrameDriver {
 public:
  ~WindowDriver() override {
    if (engine_) engine_->system<Renderer>().stopGpu();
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
    window_ = SDL_CreateWindow("Stuntline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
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
    updateSize(engine);
    input_ = std::make_shared<SdlInput>();
    updateSize(engine);
    input_->openFirstGamepad();
    engine.input().addSource(input_);
    benchmark_ = o.benchmark;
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
      applySwapInterval(renderer);
      const bool lastFrame = o.frames >= 0 && frames + 1 >= o.frames;
      if (lastFrame && !o.screenshotFile.empty()) renderer.invalidate();
      const auto now = Clock::now();
      double dt = o.fixedFrameTime ? o.headlessFrameTime : std::chrono::duration<double>(now - last).count();
      last = now;
      engine.runFrame(dt);
      ++frames;
      if (lastFrame && !o.screenshotFile.empty()) takeScreenshot(renderer, o.screenshotFile);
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
    if (t.empty()) return;
    std::sort(t.begin(), t.end());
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
            case SDL_WINDOWEVENT_RESIZED: updateSize(engine); break;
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

  void toggleFullscreen(Engine& engine) {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateSize(engine);
  }

  void applySwapInterval(Renderer& r) {
    const int want = benchmark_ ? 0 : r.vSyncCount();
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
};

}  // namespace

std::unique_ptr<FrameDriver> makeWindowDriver(Engine& engine, const AppOptions& options) {
  auto d = std::make_unique<WindowDriver>();
  if (!d->open(engine, options)) return nullptr;
  return d;
}

}  // namespace sl
