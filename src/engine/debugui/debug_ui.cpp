/*
 * Records figures for each frame and, while one of its windows is open, lays them out with ImGui
 * and draws the result onto the default framebuffer. beginFrame notes the physics step count,
 * lateFrame handles the keys, and endFrame stores the figures, feeds input to ImGui, calls build
 * and passes the draw data to Gl. Gl is created on the first frame that has something to show and
 * needs a current GL context. ImGui works on a global current context, so this code selects its
 * own before using it.
 */
#include "engine/debugui/debug_ui.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>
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

// Characters the filter box can take from the keys the engine knows.
char keyChar(Key k) {
  // Relies on the letters and the digits each being consecutive in Key. Letters come out in lower
  // case, which is enough because filterLog ignores case.
  const auto i = static_cast<int>(k);
  if (k >= Key::A && k <= Key::Z) return static_cast<char>('a' + (i - static_cast<int>(Key::A)));
  if (k >= Key::Num0 && k <= Key::Num9) return static_cast<char>('0' + (i - static_cast<int>(Key::Num0)));
  if (k == Key::Space) return ' ';
  // Zero means the key types nothing; endFrame skips it.
  return 0;
}
}  // namespace

// Draws ImGui's lists with a small GL 3.3 program of its own.
class DebugUi::Gl {
 public:
  bool init() {
    const char* vs =
        "#version 330 core\n"
        "layout(location=0) in vec2 p; layout(location=1) in vec2 uv; layout(location=2) in vec4 c;\n"
        "uniform mat4 proj; out vec2 fuv; out vec4 fc;\n"
        "void main(){ fuv=uv; fc=c; gl_Position=proj*vec4(p,0,1); }\n";
    const char* fs =
        "#version 330 core\n"
        "in vec2 fuv; in vec4 fc; uniform sampler2D tex; out vec4 o;\n"
        "void main(){ o=fc*texture(tex,fuv); }\n";
    // Gives 0 on failure, which GL never uses as a shader name.
    auto compile = [](GLenum type, const char* src) {
      GLuint s = glCreateShader(type);
      glShaderSource(s, 1, &src, nullptr);
      glCompileShader(s);
      GLint ok = 0;
      glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
      return ok ? s : 0u;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    if (!v || !f) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, v);
    glAttachShader(program_, f);
    glLinkProgram(program_);
    // The linked program keeps what it needs, so the shader objects can go.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    proj_ = glGetUniformLocation(program_, "proj");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ebo_);
    // The vertex array records the attribute layout and the index buffer binding, so draw only has
    // to bind it and refill the two buffers.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
    // Colours are four bytes, normalized so that 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));
    glBindVertexArray(0);

    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Builds the font atlas of the current ImGui context, so that context must be selected before
    // init runs.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    glGenTextures(1, &font_);
    glBindTexture(GL_TEXTURE_2D, font_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The texture name travels through ImGui as an opaque id; draw casts it back for each command.
    ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(font_)));
    return glGetError() == GL_NO_ERROR;
  }

  ~Gl() {
    // Once the window's context is gone its objects went with it.
    if (!SDL_GL_GetCurrentContext()) return;
    if (font_) glDeleteTextures(1, &font_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
  }

  void draw(const ImDrawData* d, int fbw, int fbh) {
    // Sets the state the overlay depends on, since the renderer may have left anything bound or
    // enabled.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, fbw, fbh);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glUseProgram(program_);
    // Orthographic projection, column by column, with y pointing down. For a 1280 by 720 display
    // at the origin, x 0 maps to -1 and 1280 to 1, while y 0 maps to 1 and 720 to -1.
    const float L = d->DisplayPos.x, R = d->DisplayPos.x + d->DisplaySize.x, T = d->DisplayPos.y,
                B = d->DisplayPos.y + d->DisplaySize.y;
    const float proj[16] = {2 / (R - L),       0, 0, 0, 0, 2 / (T - B), 0, 0, 0, 0, -1, 0, (R + L) / (L - R),
                            (T + B) / (B - T), 0, 1};
    glUniformMatrix4fv(proj_, 1, GL_FALSE, proj);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    // Framebuffer pixels per display unit, with 1 as the fallback for an empty display. endFrame
    // passes the same size for both, which gives a scale of 1.
    const float sx = d->DisplaySize.x > 0 ? static_cast<float>(fbw) / d->DisplaySize.x : 1;
    const float sy = d->DisplaySize.y > 0 ? static_cast<float>(fbh) / d->DisplaySize.y : 1;
    for (int n = 0; n < d->CmdListsCount; ++n) {
      const ImDrawList* list = d->CmdLists[n];
      glBindBuffer(GL_ARRAY_BUFFER, vbo_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                   list->VtxBuffer.Data, GL_STREAM_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                   list->IdxBuffer.Data, GL_STREAM_DRAW);
      for (const ImDrawCmd& cmd : list->CmdBuffer) {
        // Clip rectangles hold left, top, right and bottom in display units; they are moved to the
        // display's origin and scaled to pixels.
        const float x0 = (cmd.ClipRect.x - L) * sx, y0 = (cmd.ClipRect.y - T) * sy;
        const float x1 = (cmd.ClipRect.z - L) * sx, y1 = (cmd.ClipRect.w - T) * sy;
        // A negative width or height would make glScissor fail with an error, so empty rectangles
        // are skipped.
        if (x1 <= x0 || y1 <= y0) continue;
        // GL measures the scissor box from the bottom left. With a height of 720, a clip from y 10
        // to 110 becomes a box at y 610, 100 high.
        glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(fbh) - y1),
                  static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
        // IdxOffset counts indices and becomes a byte offset into the index buffer; VtxOffset is
        // added to each index.
        glDrawElementsBaseVertex(
            GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
            sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))),
            static_cast<GLint>(cmd.VtxOffset));
      }
    }
    glBindVertexArray(0);
    // A scissor box left on would also clip later clears and draws.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(0);
  }

 private:
  // Zero means not created, which the destructor tests, so an init that stopped halfway can still
  // be cleaned up.
  GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0, font_ = 0;
  GLint proj_ = -1;
};

// Creates a private ImGui context and selects it for the setup. A context that was current before
// is selected again at the end; otherwise the new one stays current.
DebugUi::DebugUi(Engine& engine) : engine_(engine) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx(context_));
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini next to the game
  io.LogFilename = nullptr;
  // KeyMap holds indexes into KeysDown, which endFrame fills by Key value, so both must use the
  // same numbering.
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
  ImGui::SetCurrentContext(previous ? previous : ctx(context_));
}

DebugUi::~DebugUi() {
  ImGui::SetCurrentContext(ctx(context_));
  gl_.reset();
  ImGui::DestroyContext(ctx(context_));
}

// Baseline for endFrame: a count of 100 here and 102 there means the frame ran two physics steps.
void DebugUi::beginFrame() { stepsAtFrameStart_ = engine_.time().physicsStepCount; }

void DebugUi::lateFrame() {
  const Input& in = engine_.input();
  // Toggled before endFrame, so a key press takes effect in the same frame.
  if (in.keyDown(Key::F3)) showStats_ = !showStats_;
  if (in.keyDown(Key::F4)) showLog_ = !showLog_;
  // The renderer skips a frame that would look like the last; the overlay changes every frame.
  if (showStats_ || showLog_)
    if (auto* r = engine_.findSystem<Renderer>()) r->invalidate();
}

void DebugUi::endFrame() {
  auto* renderer = engine_.findSystem<Renderer>();
  // Recorded even while the windows are hidden, so the counter has a full history when it opens.
  stats_.add(engine_.time().realDeltaTime, static_cast<int>(engine_.time().physicsStepCount - stepsAtFrameStart_),
             renderer ? renderer->lastDrawCalls() : 0);
  if (!(showStats_ || showLog_) || !renderer || !renderer->frameDrawn() || glFailed_) return;
  ImGui::SetCurrentContext(ctx(context_));
  // A failed start is remembered in glFailed_, so it is logged once and not tried again every
  // frame.
  if (!gl_) {
    gl_ = std::make_unique<Gl>();
    if (!gl_->init()) {
      gl_.reset();
      glFailed_ = true;
      log::error("diagnostics: the overlay could not start its GL program");
      return;
    }
  }
  const int w = renderer->drawableWidth(), h = renderer->drawableHeight();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
  // ImGui requires a positive time step, so a frame of zero length counts as 1/60 s.
  io.DeltaTime = engine_.time().realDeltaTime > 0 ? engine_.time().realDeltaTime : 1.0f / 60;
  const Input& in = engine_.input();
  const Vec3 p = in.pointer();
  // Flips y for ImGui, whose origin is the top left: with a height of 720, a pointer y of 700
  // becomes 20.
  io.MousePos = ImVec2(p.x, static_cast<float>(h) - p.y);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = in.mouseButton(b);
  // Key::Count must not exceed the size of KeysDown.
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) io.KeysDown[k] = in.key(static_cast<Key>(k));
  // WantTextInput comes from the previous ImGui frame. Characters must be queued before NewFrame,
  // which consumes the input.
  if (io.WantTextInput)
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
      if (const char c = keyChar(static_cast<Key>(k)); c && in.keyDown(static_cast<Key>(k))) io.AddInputCharacter(c);
  ImGui::NewFrame();
  build();
  ImGui::Render();
  gl_->draw(ImGui::GetDrawData(), w, h);
}

// Must run between NewFrame and Render, with this overlay's context current.
void DebugUi::build() {
  const ImGuiWindowFlags fixed = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
  // The pivot (1, 0) pins the window's top right corner, so it grows to the left; at a width of
  // 1280 its right edge stays at 1270.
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
    // Applies only on first use, so the reader can move and resize the window afterwards. At 1280
    // by 720 it starts 768 wide and about 274 high.
    ImGui::SetNextWindowSize(ImVec2(size.x * 0.6f, size.y * 0.38f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin("Log (F4)", nullptr, fixed);
    ImGui::Checkbox("info", &filter_.info);
    ImGui::SameLine();
    ImGui::Checkbox("errors", &filter_.errors);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(200);
    // Copies the text only when it was edited, so a filter set through logFilter() holds until
    // someone types here.
    if (ImGui::InputTextWithHint("##filter", "filter", filterText_, sizeof filterText_)) filter_.text = filterText_;
    ImGui::Separator();
    ImGui::BeginChild("lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    // Read before the lines are added, with one pixel of tolerance.
    const bool atBottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1;
    for (const LogLine& l : filterLog(log::recent(), filter_)) {
      const bool err = l.level == LogLevel::Error;
      ImGui::PushStyleColor(ImGuiCol_Text, err ? ImVec4(1.0f, 0.35f, 0.3f, 1) : ImVec4(0.8f, 0.85f, 0.9f, 1));
      ImGui::TextUnformatted(err ? "ERROR" : "info ");
      ImGui::SameLine();
      // Unformatted, so a percent sign in a message is not taken as a format.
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
