/*
 * Gathers frame statistics and draws the diagnostics windows with ImGui over what the renderer has
 * drawn. beginFrame notes the physics step count, lateFrame handles the toggle keys and asks the
 * renderer for a fresh picture, and endFrame records the frame, feeds ImGui the engine's input and
 * has build lay out the windows. The overlay has an ImGui context of its own, which is made
 * current before ImGui is used. The OpenGL backend starts with the first overlay drawn, not in the
 * constructor, and stopGpu takes it down again.
 */
#include "engine/debugui/debug_ui.h"

// Must come before the GL header, which declares functions such as glBindFramebuffer only when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"

namespace sl {

namespace {
ImGuiContext* ctx(void* p) { return static_cast<ImGuiContext*>(p); }
}  // namespace

DebugUi::DebugUi(Engine& engine) : engine_(engine) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx(context_));
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the game
  io.LogFilename = nullptr;
  // KeyMap holds indices into io.KeysDown, which endFrame fills by the engine's Key values, so
  // both must use the same numbering.
  io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(Key::Backspace);
  io.KeyMap[ImGuiKey_Enter] = static_cast<int>(Key::Return);
  io.KeyMap[ImGuiKey_Escape] = static_cast<int>(Key::Escape);
  io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(Key::Left);
  io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(Key::Right);
  io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(Key::Up);
  io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(Key::Down);
  io.KeyMap[ImGuiKey_Tab] = static_cast<int>(Key::Tab);
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 4;
  // Gives back the context that was current before; with none, this one stays current.
  ImGui::SetCurrentContext(previous ? previous : ctx(context_));
}

DebugUi::~DebugUi() {
  ImGui::SetCurrentContext(ctx(context_));
  // The backend's shutdown needs a live ImGui context, so it has to run before DestroyContext.
  stopGpu();
  ImGui::DestroyContext(ctx(context_));
}

void DebugUi::stopGpu() {
  if (!glStarted_) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx(context_));
  // Once the window's context is gone its objects went with it; the backend's own state goes
  // either way.
  ImGui_ImplOpenGL3_Shutdown();
  // With the flag cleared, a second call returns at once, and a later endFrame with something to
  // show starts the backend again.
  glStarted_ = false;
  ImGui::SetCurrentContext(previous ? previous : ctx(context_));
}

void DebugUi::notify(std::string text, float seconds) {
  // A new note replaces the one on screen and restarts the countdown; there is no queue.
  note_ = std::move(text);
  noteLeft_ = seconds;
}

void DebugUi::beginFrame() { stepsAtFrameStart_ = engine_.time().physicsStepCount; }

void DebugUi::lateFrame() {
  const Input& in = engine_.input();
  // Toggled before the endFrame hooks run, so a window switched on here can appear in this same
  // frame.
  if (in.keyDown(Key::F3)) showStats_ = !showStats_;
  if (in.keyDown(Key::F4)) showLog_ = !showLog_;
  // The renderer skips a frame that would look like the last; the overlay changes every frame.
  if (showStats_ || showLog_ || noteLeft_ > 0)
    if (auto* r = engine_.findSystem<Renderer>()) r->invalidate();
}

void DebugUi::endFrame() {
  auto* renderer = engine_.findSystem<Renderer>();
  // Recorded even while the counter is hidden, so it has a history when opened. Steps are a
  // difference: 100 at the start and 103 now give 3.
  stats_.add(engine_.time().realDeltaTime, static_cast<int>(engine_.time().physicsStepCount - stepsAtFrameStart_),
             renderer ? renderer->lastDrawCalls() : 0);
  if (noteLeft_ > 0) noteLeft_ -= engine_.time().realDeltaTime;
  // Draws only over a frame the renderer has just drawn. After one failed start glFailed_ ends
  // further tries, so the error is logged once, not every frame.
  if (!(showStats_ || showLog_ || noteLeft_ > 0) || !renderer || !renderer->frameDrawn() || glFailed_) return;
  ImGui::SetCurrentContext(ctx(context_));
  if (!glStarted_) {
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
      glFailed_ = true;
      log::error("diagnostics: the overlay could not start ImGui's OpenGL 3 backend");
      return;
    }
    glStarted_ = true;
  }
  const int w = renderer->drawableWidth(), h = renderer->drawableHeight();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  // ImGui asserts on a time step of zero, so a frame without duration counts as 1/60 s.
  io.DeltaTime = engine_.time().realDeltaTime > 0 ? engine_.time().realDeltaTime : 1.0f / 60;
  const Input& in = engine_.input();
  const Vec3 p = in.pointer();
  // Flips y, as ImGui measures from the top: at height 720 a pointer y of 700 becomes 20.
  io.MousePos = ImVec2(p.x, static_cast<float>(h) - p.y);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = in.mouseButton(b);
  // Key::Count must not exceed the size of KeysDown.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) io.KeysDown[k] = in.key(static_cast<Key>(k));
  io.KeyShift = in.key(Key::LeftShift) || in.key(Key::RightShift);
  io.KeyCtrl = in.key(Key::LeftCtrl) || in.key(Key::RightCtrl);
  if (!in.text().empty()) io.AddInputCharactersUTF8(in.text().c_str());
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  build();
  ImGui::Render();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DebugUi::build() {
  const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  if (noteLeft_ > 0) {
    // Low in the middle, above the riding buttons' row.
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // The pivot (0.5, 1) pins the note's bottom centre: at 1280x720 it sits at (640, 696),
    // whatever the text's length.
    ImGui::SetNextWindowPos(ImVec2(size.x * 0.5f, size.y - 24), ImGuiCond_Always, ImVec2(0.5f, 1));
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("##note", nullptr,
                 fixed | ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoMove);
    ImGui::TextUnformatted(note_.c_str());
    ImGui::End();
  }
  if (showStats_) {
    // Top right: the score sits top left, the bike low in the middle.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x - 10, 10), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("Frame rate (F3)", nullptr,
                 fixed | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs);
    ImGui::Text("%.0f fps", stats_.framesPerSecond());
    ImGui::Text("frame %.2f ms, max %.2f ms", stats_.frameMs(), stats_.recentMaxMs());
    ImGui::Text("physics steps %d", stats_.physicsSteps());
    ImGui::Text("draw calls %d", stats_.drawCalls());
    ImGui::End();
  }
  if (showLog_) {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // In the sky below the score, clear of the bike and the touch buttons.
    ImGui::SetNextWindowPos(ImVec2(size.x * 0.2f, size.y * 0.12f), ImGuiCond_FirstUseEver);
    // FirstUseEver sets the size once, so the user's resizing holds for the rest of the run.
    ImGui::SetNextWindowSize(ImVec2(size.x * 0.6f, size.y * 0.38f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("Log (F4)", nullptr, fixed);
    ImGui::Checkbox("info", &filter_.info);
    ImGui::SameLine();
    ImGui::Checkbox("errors", &filter_.errors);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(200);
    // The filter changes only on an edit, so text set through logFilter() holds until someone
    // types here.
    if (ImGui::InputTextWithHint("##filter", "filter", filterText_, sizeof filterText_)) filter_.text = filterText_;
    ImGui::Separator();
    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    // The maximum still stems from the previous frame's lines, so a view at the old end counts as
    // at the bottom when lines arrive. One pixel of slack absorbs fractions.
    const bool atBottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1;
    for (const LogLine& l : filterLog(log::recent(), filter_)) {
      const bool err = l.level == LogLevel::Error;
      ImGui::PushStyleColor(ImGuiCol_Text, err ? ImVec4(1.0f, 0.35f, 0.3f, 1) : ImVec4(0.8f, 0.85f, 0.9f, 1));
      // The space pads "info " to the five characters of "ERROR".
      ImGui::TextUnformatted(err ? "ERROR" : "info ");
      ImGui::SameLine();
      ImGui::TextUnformatted(l.text.c_str());
      ImGui::PopStyleColor();
    }
    // New lines keep the view at the bottom unless the reader scrolled up.
    if (atBottom) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    ImGui::End();
  }
}

}  // namespace sl
