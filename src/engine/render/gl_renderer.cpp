// The GL 3.3 core renderer. Written for llvmpipe as much as for a GPU: fill rate and the
// number of draw calls are what cost there, so the scene is culled, opaque surfaces go front
// to back before the sky, and particles and the UI are one buffer upload each.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/fx/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/gpu.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/draw_list.h"

namespace sl {

// Column-major 4x4, as GL wants it.
struct Mat4 {
  // Columns follow one another: at(0, 3), the x translation, is m[12]. The array can go to GL
  // without a transpose.
  std::array<float, 16> m{};
  static Mat4 identity() {
    Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
    return r;
  }
  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  // The right-hand matrix acts first: in proj * view a point goes through view and then proj.
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
        r.at(rr, c) = s;
      }
    return r;
  }
  // Assumes a bottom row of 0 0 0 1 and does no divide by w, so it suits world matrices and not
  // projections.
  Vec3 point(const Vec3& p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
};

namespace {

// Scales first, then rotates, then translates. Each of the first three columns is a rotated axis
// times its scale: without rotation, a scale of 2 on x gives the column (2, 0, 0).
Mat4 trs(const Vec3& t, const Quat& q, const Vec3& s) {
  Vec3 x = q.rotate({1, 0, 0}) * s.x, y = q.rotate({0, 1, 0}) * s.y, z = q.rotate({0, 0, 1}) * s.z;
  Mat4 r = Mat4::identity();
  r.at(0, 0) = x.x;
  r.at(1, 0) = x.y;
  r.at(2, 0) = x.z;
  r.at(0, 1) = y.x;
  r.at(1, 1) = y.y;
  r.at(2, 1) = y.z;
  r.at(0, 2) = z.x;
  r.at(1, 2) = z.y;
  r.at(2, 2) = z.z;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

// Walks up the parent chain and puts each parent's matrix on the left. Nothing is cached, so the
// cost grows with the depth of the hierarchy on each call, and a parent's motion shows at once.
Mat4 worldMatrix(const Object& o) {
  const Transform& t = o.transform();
  Mat4 local = trs(t.localPosition(), t.localRotation(), t.localScale());
  if (Object* p = t.parent()) return worldMatrix(*p) * local;
  return local;
}

// World to view for an eye looking along its +z; the z flip turns it into GL's -z convention.
Mat4 viewMatrix(const Vec3& eye, const Quat& rot) {
  // The rows are the eye's own axes, so multiplying projects a point onto them; this inverts the
  // rotation as long as rot is a unit quaternion. With the eye at (0, 0, -5) and no rotation, the
  // world origin lands at view z -5, which is in front in GL terms.
  Vec3 x = rot.rotate({1, 0, 0}), y = rot.rotate({0, 1, 0}), z = rot.rotate({0, 0, 1});
  Mat4 v = Mat4::identity();
  v.at(0, 0) = x.x;
  v.at(0, 1) = x.y;
  v.at(0, 2) = x.z;
  v.at(0, 3) = -dot(x, eye);
  v.at(1, 0) = y.x;
  v.at(1, 1) = y.y;
  v.at(1, 2) = y.z;
  v.at(1, 3) = -dot(y, eye);
  v.at(2, 0) = -z.x;
  v.at(2, 1) = -z.y;
  v.at(2, 2) = -z.z;
  v.at(2, 3) = dot(z, eye);
  return v;
}

Mat4 perspective(float fovYDeg, float aspect, float n, float f) {
  // The last row copies -z into w, which gives the perspective divide. With n = 1 and f = 3, view
  // z -1 gives -1 / 1 = -1 and view z -3 gives 3 / 3 = 1, the two ends of GL's depth range. n and
  // f must differ, and aspect must not be zero.
  float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  Mat4 p;
  p.at(0, 0) = t / aspect;
  p.at(1, 1) = t;
  p.at(2, 2) = (f + n) / (n - f);
  p.at(2, 3) = 2 * f * n / (n - f);
  p.at(3, 2) = -1;
  return p;
}

// Maps the box to -1..1 on each axis without a perspective divide. n and f are distances in front
// of the eye, so view z -n becomes -1 and -f becomes 1.
Mat4 ortho(float l, float r, float b, float t, float n, float f) {
  Mat4 p = Mat4::identity();
  p.at(0, 0) = 2 / (r - l);
  p.at(1, 1) = 2 / (t - b);
  p.at(2, 2) = -2 / (f - n);
  p.at(0, 3) = -(r + l) / (r - l);
  p.at(1, 3) = -(t + b) / (t - b);
  p.at(2, 3) = -(f + n) / (f - n);
  return p;
}

Mat4 inverse(const Mat4& a) {
  // Cofactor expansion; only used once a frame for the sky.
  const float* m = a.m.data();
  Mat4 out;
  float* inv = out.m.data();
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // inv holds the undivided cofactor terms at this point; the first row of a against the first
  // column of inv gives the determinant.
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // A matrix that is close to singular has no usable inverse. Identity avoids dividing by almost
  // zero, which would fill the result with huge or infinite values.
  if (std::fabs(det) < 1e-20f) return Mat4::identity();
  for (float& v : out.m) v /= det;
  return out;
}

// Normal matrix: inverse transpose of the upper 3x3 (column-major 3x3 out).
std::array<float, 9> normalMatrix(const Mat4& w) {
  float a = w.at(0, 0), b = w.at(0, 1), c = w.at(0, 2);
  float d = w.at(1, 0), e = w.at(1, 1), f = w.at(1, 2);
  float g = w.at(2, 0), h = w.at(2, 1), i = w.at(2, 2);
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-20f) det = 1;
  // inverse = adj^T / det; its transpose = cofactor matrix / det. Column-major of cofactors.
  return {A / det, B / det, C / det, D / det, E / det, F / det, G / det, H / det, I / det};
}

// A point is on the inner side when a*x + b*y + c*z + d is zero or more; with a unit normal the
// same sum is the distance from the plane.
struct Plane {
  float a, b, c, d;
};
// A clip-space point is inside when -w <= x, y, z <= w, so each plane is the w row plus or minus
// one of the other rows. The order is left, right, bottom, top, near, far. It works for the camera
// and for the sun's orthographic box alike.
std::array<Plane, 6> frustumPlanes(const Mat4& vp) {
  std::array<Plane, 6> p;
  auto row = [&](int r) { return std::array<float, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
  auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  for (int i = 0; i < 6; ++i) {
    const auto& s = i < 2 ? r0 : i < 4 ? r1 : r2;
    float sign = (i % 2 == 0) ? 1.0f : -1.0f;
    Plane pl{r3[0] + sign * s[0], r3[1] + sign * s[1], r3[2] + sign * s[2], r3[3] + sign * s[3]};
    // Normalised so that sphereVisible can compare the plane distance with a radius in world
    // units.
    float len = std::sqrt(pl.a * pl.a + pl.b * pl.b + pl.c * pl.c);
    if (len > 0) pl = {pl.a / len, pl.b / len, pl.c / len, pl.d / len};
    p[static_cast<std::size_t>(i)] = pl;
  }
  return p;
}
// Rejects a sphere only when it lies wholly behind one plane. A large sphere near a corner may
// pass without being in view, which costs a draw but loses nothing.
bool sphereVisible(const std::array<Plane, 6>& planes, const Vec3& c, float r) {
  for (auto& p : planes)
    if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r) return false;
  return true;
}

// Lighting is per vertex (a directional sun is exact on flat faces) and fog uses the
// interpolated eye offset, so the per-pixel work is one texture read, the shadow test and exp.
const char* kMeshVs = R"(#version 330 core
layout(location=0) in vec3 aPos;
layout(location=1) in vec3 aNrm;
layout(location=2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uLightVP;
uniform mat3 uNormalM;
uniform vec4 uTexST;
uniform int uUnlit;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
out vec3 vEye;
out vec2 vUv;
out vec3 vLight;
out vec3 vAmb;
out vec3 vSun;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vEye = w.xyz - uCamPos;
  vUv = aUv * uTexST.xy + uTexST.zw;
  vLight = (uLightVP * w).xyz;
  if (uUnlit != 0) {
    vAmb = vec3(1.0);
    vSun = vec3(0.0);
  } else {
    vec3 n = normalize(uNormalM * aNrm);
    vAmb = uAmbient * (0.8 + 0.2 * n.y);
    vSun = uSunColor * max(dot(n, -uSunDir), 0.0);
  }
  gl_Position = uViewProj * w;
}
)";

// The shadow factor scales the sun's part alone, so shaded areas keep their ambient light, and
// points past the light's far plane count as lit. The small depth offset keeps surfaces from
// shadowing themselves. Fog follows exp(-(distance * density)^2): at density 0.01 and distance 100
// about 37% of the surface colour remains, and a density of 0 switches it off.
const char* kMeshFs = R"(#version 330 core
in vec3 vEye;
in vec2 vUv;
in vec3 vLight;
in vec3 vAmb;
in vec3 vSun;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform int uUseShadow;
uniform vec4 uFog;
out vec4 oColor;
void main() {
#if TEXTURED
  vec4 base = texture(uTex, vUv) * uColor;
#else
  vec4 base = uColor;  // a software renderer samples in both arms of a branch: no texture here
#endif
  float sh = 1.0;
  if (uUseShadow != 0) {
    vec3 p = vLight.xyz * 0.5 + 0.5;  // the sun's projection is orthographic: w is 1
    if (p.z < 1.0) sh = texture(uShadow, vec3(p.xy, p.z - 0.0015));
  }
  vec3 c = base.rgb * (vAmb + vSun * sh);
  if (uFog.w > 0.0) c = mix(uFog.rgb, c, exp(-dot(vEye, vEye) * uFog.w * uFog.w));
  oColor = vec4(c, base.a);
}
)";

// Reads the position alone, from attribute 0, so the same vertex array serves this shader and the
// mesh shader.
const char* kDepthVs = R"(#version 330 core
layout(location=0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";
// Empty because depth is written without the shader's help and the shadow framebuffer has no
// colour attachment.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// The view ray is interpolated from the corners: exact for a far-plane triangle and cheap.
const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vDir;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vec4 w = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = w.xyz / w.w - uCamPos;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
// y is the sine of the ray's elevation, so the top colour is reached at 0.55, about 33 degrees up.
// Below the horizon the colour darkens to 60% straight down. Fog tints a band around the horizon,
// 85% at y = 0 and gone at 0.2 either way; here uFog.w serves as a switch and its size does not
// matter.
const char* kSkyFs = R"(#version 330 core
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec4 uFog;
out vec4 oColor;
void main() {
  float y = vDir.y * inversesqrt(dot(vDir, vDir));
  vec3 c = y >= 0.0 ? mix(uHorizon, uTop, smoothstep(0.0, 0.55, y)) : uHorizon * (1.0 + 0.4 * y);
  if (uFog.w > 0.0) c = mix(c, uFog.rgb, 0.85 * (1.0 - smoothstep(0.0, 0.2, abs(y))));
  oColor = vec4(c, 1.0);
}
)";

// The corners arrive in world space, already turned to the camera by drawParticles, so there is no
// model matrix.
const char* kParticleVs = R"(#version 330 core
layout(location=0) in vec3 aPos;
layout(location=1) in vec2 aUv;
layout(location=2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
// Makes a round dot of a square: full alpha up to a radius of 0.25 in uv, fading to nothing at
// 0.5. Almost invisible pixels are discarded before blending. The fog follows the same curve as on
// meshes, so both fade alike with distance.
const char* kParticleFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uCamPos;
uniform vec4 uFog;
out vec4 oColor;
void main() {
  float r = length(vUv - vec2(0.5));
  float a = vColor.a * (1.0 - smoothstep(0.25, 0.5, r));
  if (a < 0.004) discard;
  vec3 c = vColor.rgb;
  if (uFog.w > 0.0) {
    float d = length(vWorld - uCamPos) * uFog.w;
    c = mix(uFog.rgb, c, clamp(exp(-d * d), 0.0, 1.0));
  }
  oColor = vec4(c, a);
}
)";

// Turns pixels into clip coordinates with y upwards: on a 1280x720 window (0, 0) is the bottom
// left corner and (640, 360) the centre.
const char* kUiVs = R"(#version 330 core
layout(location=0) in vec2 aPos;
layout(location=1) in vec2 aUv;
layout(location=2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The vertex colour tints a picture and is the whole colour of a plain panel.
const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uTextured;
out vec4 oColor;
void main() { oColor = uTextured != 0 ? texture(uTex, vUv) * vColor : vColor; }
)";

// Returns 0 on failure, after logging the driver's message under the label; program() relies on 0
// meaning no shader.
GLuint compile(GLenum type, const char* src, const char* label) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log::error(std::string("shader ") + label + ": " + buf);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint program(const char* vs, const char* fs, const char* label) {
  GLuint v = compile(GL_VERTEX_SHADER, vs, label), f = compile(GL_FRAGMENT_SHADER, fs, label);
  // One stage may have compiled while the other failed, so whichever exists is deleted.
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // An attached shader is only marked for deletion and lives on until its program goes, so nothing
  // else has to keep track of it.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    log::error(std::string("shader program ") + label + ": " + buf);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Gives -1 for a uniform the linked program does not use, and GL ignores writes to -1. That is why
// opaquePass can set uTex on the plain variant, which has no such sampler.
GLint loc(GLuint prog, const char* name) { return glGetUniformLocation(prog, name); }

// Mesh shader uniform locations, looked up once per variant (0: textured, 1: plain colour).
struct MeshLocs {
  GLint model, viewProj, lightVP, normalM, texST, color, tex, shadow, useShadow, unlit, sunDir, sunColor, ambient,
      camPos, fog;
};
// Shared by the whole file: filled by init and read by opaquePass and drawList. The index matches
// the variant number, textured first.
std::array<MeshLocs, 2> gMesh;

// The values fill MeshLocs by position, so their order has to follow the declaration of its
// fields.
MeshLocs meshLocs(GLuint p) {
  return {loc(p, "uModel"),  loc(p, "uViewProj"), loc(p, "uLightVP"), loc(p, "uNormalM"),   loc(p, "uTexST"),
          loc(p, "uColor"),  loc(p, "uTex"),      loc(p, "uShadow"),  loc(p, "uUseShadow"), loc(p, "uUnlit"),
          loc(p, "uSunDir"), loc(p, "uSunColor"), loc(p, "uAmbient"), loc(p, "uCamPos"),    loc(p, "uFog")};
}

// The source with a line of definitions after its #version line.
std::string withDefines(const char* src, const char* defines) {
  // GLSL wants #version ahead of everything but comments and blank space, so the definitions go in
  // right after that line. They must end in a newline of their own, or they would run into the
  // next line of the source.
  std::string s = src;
  const auto nl = s.find('\n');
  return s.insert(nl == std::string::npos ? s.size() : nl + 1, defines);
}

// Leaves the new texture bound on the active unit, and the caller owns the returned name. The
// pixels must be w * h * 4 bytes of RGBA, uploaded from the given pointer at once.
GLuint makeTexture(int w, int h, const std::uint8_t* rgba, bool repeat, bool mips) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mips) {
    // Bilinear within the nearest mip level: trilinear costs a software renderer ~15% more.
    glGenerateMipmap(GL_TEXTURE_2D);
    // The default minifying filter expects mipmaps, so both branches set one that fits the levels
    // that exist.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return t;
}

}  // namespace

// Only keeps the references; GL work waits for init, which can report failure.
Renderer::Gpu::Gpu(Engine& engine, Renderer& renderer) : engine_(engine), r_(renderer) {}

Renderer::Gpu::~Gpu() {
  if (engine_.service<UiTextureResidency>() == this) engine_.provide<UiTextureResidency>(nullptr);
  releaseSceneResources();
  for (auto& [id, t] : imageTextures_) glDeleteTextures(1, &t.id);
  for (GLuint p : {meshProg_, flatProg_, depthProg_, skyProg_, particleProg_, uiProg_})
    if (p) glDeleteProgram(p);
  GLuint vaos[] = {emptyVao_, streamVao_, uiVao_};
  glDeleteVertexArrays(3, vaos);
  GLuint bufs[] = {streamVbo_, uiVbo_};
  glDeleteBuffers(2, bufs);
  glDeleteTextures(1, &whiteTex_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  for (Target* t : {&scene_, &resolve_, &backdropTarget_}) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    if (t->color) glDeleteRenderbuffers(1, &t->color);
    if (t->depth) glDeleteRenderbuffers(1, &t->depth);
  }
}

// Compiles the shaders and makes the objects that do not depend on the scene. On false the
// programs that did link stay in their fields for the destructor to delete.
bool Renderer::Gpu::init() {
  meshProg_ = program(kMeshVs, withDefines(kMeshFs, "#define TEXTURED 1\n").c_str(), "mesh");
  flatProg_ = program(kMeshVs, withDefines(kMeshFs, "#define TEXTURED 0\n").c_str(), "mesh (plain colour)");
  depthProg_ = program(kDepthVs, kDepthFs, "depth");
  skyProg_ = program(kSkyVs, kSkyFs, "sky");
  particleProg_ = program(kParticleVs, kParticleFs, "particles");
  uiProg_ = program(kUiVs, kUiFs, "ui");
  if (!meshProg_ || !flatProg_ || !depthProg_ || !skyProg_ || !particleProg_ || !uiProg_) return false;
  gMesh = {meshLocs(meshProg_), meshLocs(flatProg_)};
  // A core profile draws nothing without a bound vertex array, even when the shader reads no
  // attributes; the sky triangle uses this one.
  glGenVertexArrays(1, &emptyVao_);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  // Its name doubles as the mark for "no texture": textureForPath returns it, and drawList
  // compares against it to choose the plain shader.
  whiteTex_ = makeTexture(1, 1, white, true, false);

  // Particles: position, uv, colour.
  glGenVertexArrays(1, &streamVao_);
  glGenBuffers(1, &streamVbo_);
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  glEnableVertexAttribArray(0);
  // Nine floats per vertex: position at 0, uv at 3, colour at 5. drawParticles writes them in this
  // order, so the two have to change together.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(5 * sizeof(float)));

  // UI: the draw list's vertex layout as it stands.
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  static_assert(sizeof(UiVertex) == 8 * sizeof(float), "UiVertex is eight packed floats");
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  // The mesh shader's shadow sampler needs a depth texture bound even when shadows are off; a
  // single texel does until shadowPass asks for a real size.
  ensureShadowMap(1);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  // Offered to the rest of the engine only once everything that can fail has succeeded.
  engine_.provide<UiTextureResidency>(this);
  log::info(std::string("renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", GL " +
            reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return true;
}

void Renderer::Gpu::releaseSceneResources() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  meshes_.clear();
  for (auto& [k, t] : pathTextures_)
    if (t != whiteTex_) glDeleteTextures(1, &t);
  pathTextures_.clear();
  backdrop_.invalidate();
}

// Returns the GPU copy of a mesh, uploading it on first use. The map is keyed by address, and an
// address can be reused once a mesh is freed, so the weak reference is checked against the mesh
// asked for. The mesh must not be null.
Renderer::Gpu::GpuMesh* Renderer::Gpu::meshFor(const std::shared_ptr<const MeshData>& m) {
  auto it = meshes_.find(m.get());
  if (it != meshes_.end()) {
    if (it->second.source.lock() == m) return &it->second;
    // Same address, new mesh: drop the stale copy.
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ebo);
    meshes_.erase(it);
  }
  GpuMesh g;
  g.source = m;
  std::vector<std::uint32_t> all;
  for (auto& s : m->submeshes) {
    // The submeshes share one index buffer, and each range holds a start and a count: submeshes of
    // 6 and 3 indices give (0, 6) and (6, 3).
    g.ranges.emplace_back(static_cast<std::uint32_t>(all.size()), static_cast<std::uint32_t>(s.size()));
    all.insert(all.end(), s.begin(), s.end());
  }
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ebo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(MeshVertex)), m->vertices.data(),
               GL_STATIC_DRAW);
  // The index buffer binding is part of the vertex array's state, so it has to happen while g.vao
  // is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(std::uint32_t)), all.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
  glEnableVertexAttribArray(1);
  // These offsets mirror MeshVertex: three floats of position, three of normal, two of uv.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(6 * sizeof(float)));
  // Unbound so that a later index buffer binding cannot change this mesh's vertex array.
  glBindVertexArray(0);
  auto [pos, ok] = meshes_.emplace(m.get(), std::move(g));
  (void)ok;
  return &pos->second;
}

// Loads and uploads a picture the first time its path is drawn, and answers from the cache
// afterwards. An empty path means plain white.
unsigned Renderer::Gpu::textureForPath(const std::string& path) {
  if (path.empty()) return whiteTex_;
  auto it = pathTextures_.find(path);
  if (it != pathTextures_.end()) return it->second;
  // Stays in place if loading fails. The failure is cached under the path too, so the file is not
  // tried again for each draw.
  unsigned id = whiteTex_;
  if (auto img = loadImage(engine_.assetPath(path)))
    id = makeTexture(img->width, img->height, img->rgba.data(), true, true);
  pathTextures_[path] = id;  // a missing picture is reported once, then drawn plain
  return id;
}

// Tells whether the current version of the picture is on the GPU; a texture made from older pixels
// does not count.
bool Renderer::Gpu::resident(const Image& image) const {
  auto it = imageTextures_.find(image.id);
  return it != imageTextures_.end() && it->second.version == image.version;
}

// Returns the texture for a UI picture, uploading it when it is new or its version has moved on.
// The result 0 means that it cannot be drawn now, and drawUi skips the batch. An absent or
// zero-sized picture gets the white texture.
unsigned Renderer::Gpu::textureForImage(const std::shared_ptr<const Image>& img) {
  if (!img || img->width <= 0 || img->height <= 0) return whiteTex_;
  auto it = imageTextures_.find(img->id);
  if (it != imageTextures_.end() && it->second.version == img->version) {
    // Marks the texture as used in this frame, which keeps evictUnused from counting it as idle.
    it->second.lastDrawn = drawnFrames_;
    return it->second.id;
  }
  // A picture that gave its pixels away once uploaded comes back with them when its texture
  // is gone; until then there is nothing to draw from.
  const std::size_t bytes = static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height) * 4;
  if (img->rgba.size() < bytes) return 0;
  if (it != imageTextures_.end()) {
    // New pixels go into the existing texture name, so its wrap and filter settings still hold;
    // the size may differ from before.
    glBindTexture(GL_TEXTURE_2D, it->second.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    it->second.version = img->version;
    it->second.lastDrawn = drawnFrames_;
    return it->second.id;
  }
  GpuTexture t;
  // Clamped so that linear filtering at the edge of a picture does not bring in colour from the
  // opposite side.
  t.id = makeTexture(img->width, img->height, img->rgba.data(), false, false);
  t.version = img->version;
  t.source = img;
  t.lastDrawn = drawnFrames_;
  imageTextures_[img->id] = t;
  return t.id;
}

// A software renderer keeps every texture in main memory. Textures of pictures nobody holds
// any more (a label rendered anew) go at the end of the frame, and so do those of pictures
// still held but not drawn for a while (the labels of a hidden dialog): drawn again, they
// upload again.
void Renderer::Gpu::dropMesh(std::unordered_map<const MeshData*, GpuMesh>::iterator it) {
  glDeleteVertexArrays(1, &it->second.vao);
  glDeleteBuffers(1, &it->second.vbo);
  glDeleteBuffers(1, &it->second.ebo);
  meshes_.erase(it);
}

// An inactive object costs no GPU memory: once a renderer leaves (its object deactivated, the
// renderer disabled), the buffers no remaining renderer draws from go. Activated again, the
// mesh uploads on its first draw. Checked only in frames after a renderer left.
void Renderer::Gpu::releaseHiddenMeshes() {
  if (!r_.renderersLeft_) return;
  r_.renderersLeft_ = false;
  std::unordered_set<const MeshData*> shown;
  shown.reserve(r_.meshRenderers().size());
  for (MeshRenderer* mr : r_.meshRenderers())
    if (mr->meshBuilt() && mr->isActiveAndEnabled()) shown.insert(mr->meshData().get());
  for (auto i = meshes_.begin(); i != meshes_.end();) {
    auto next = std::next(i);
    if (!shown.count(i->first)) dropMesh(i);
    i = next;
  }
}

void Renderer::Gpu::evictUnused() {
  // Buffers of meshes nobody holds any more (a rebuilt mesh, a part merged into a batch).
  for (auto i = meshes_.begin(); i != meshes_.end();) {
    auto next = std::next(i);
    if (i->second.source.expired()) dropMesh(i);
    i = next;
  }
  for (auto i = imageTextures_.begin(); i != imageTextures_.end();) {
    if (drawnFrames_ - i->second.lastDrawn > kIdleTextureFrames || i->second.source.expired()) {
      glDeleteTextures(1, &i->second.id);
      i = imageTextures_.erase(i);
    } else {
      ++i;
    }
  }
}

// Makes or resizes an off-screen colour and depth buffer and reports whether it can be drawn to.
// The names are generated once and get new storage when the size or sample count changes. The
// window's framebuffer is bound after a rebuild, so callers bind the target themselves.
bool Renderer::Gpu::ensureTarget(Target& t, int w, int h, int samples) {
  // A failed attempt is remembered with its size, so it is neither retried nor logged each frame
  // until something changes.
  if (t.fbo && t.w == w && t.h == h && t.samples == samples) return t.complete;
  if (!t.fbo) {
    glGenFramebuffers(1, &t.fbo);
    glGenRenderbuffers(1, &t.color);
    glGenRenderbuffers(1, &t.depth);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, t.color);
  // A sample count of 0 gives ordinary single-sample storage, so one call serves both kinds of
  // target.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  t.complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!t.complete)
    log::error("renderer: cannot make an off-screen buffer of " + std::to_string(w) + "x" + std::to_string(h));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  t.w = w;
  t.h = h;
  t.samples = samples;
  return t.complete;
}

// Gives the depth texture the wanted size, keeping its name and framebuffer. It leaves the
// window's framebuffer bound, and resets the filters to nearest when the size changes; shadowPass
// sets them after this call.
void Renderer::Gpu::ensureShadowMap(int size) {
  if (shadowTex_ && shadowSize_ == size) return;
  if (!shadowTex_) glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns how lit the point is: 1 where its depth is at most the
  // stored one, 0 where something is nearer to the sun.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // The framebuffer holds depth alone, so colour output and reads are turned off.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  shadowSize_ = size;
}

namespace {
struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const T& v) {
    // Takes the value's raw bytes: a pointer counts by its address, and any padding in a struct
    // would count as well.
    bytes(&v, sizeof v);
  }
};

// The quality, the sky, the sun, fog and ambient light.
void hashLook(Hasher& hs, const Renderer& r) {
  hs.add(r.qualityLevel());
  hs.add(r.sceneResolutionLimit());
  hs.add(r.multisampleCount());
  hs.add(r.fog());
  hs.add(r.fogColor());
  hs.add(r.fogDensity());
  hs.add(r.ambient());
  if (Material* sky = r.skyMaterial()) {
    hs.add(sky->color);
    hs.add(sky->horizonColor);
  }
  if (Light* sun = r.sun()) {
    hs.add(sun->direction());
    hs.add(sun->color);
    hs.add(sun->intensity);
    hs.add(sun->shadows);
  }
}

void hashMaterial(Hasher& hs, const Material* mat) {
  hs.add(mat);
  if (!mat) return;
  hs.add(mat->color);
  hs.add(mat->textureOffset);
  hs.add(mat->textureScale);
  hs.add(mat->transparent);
  hs.add(mat->unlit);
  hs.bytes(mat->texture.path.data(), mat->texture.path.size());
}
}  // namespace

std::uint64_t Renderer::Gpu::sceneSignature(int w, int h) {
  // Everything the 3D picture depends on; equal signatures (and an equal UI) mean an equal frame.
  Hasher hs;
  hs.add(w);
  hs.add(h);
  hashLook(hs, r_);
  hs.add(r_.backdropForeground());
  if (Camera* cam = Camera::mainCamera(engine_)) {
    hs.add(cam);
    hs.add(cam->transform().position());
    hs.add(cam->transform().rotation());
    hs.add(cam->fieldOfView);
    hs.add(cam->nearClip);
    hs.add(cam->farClip);
    hs.add(cam->clearToSky);
    hs.add(cam->clearColor);
  }
  for (MeshRenderer* mr : r_.meshRenderers()) {
    if (!mr->isActiveAndEnabled()) continue;
    hs.add(mr);
    hs.add(mr->meshVersion());
    hs.add(worldMatrix(mr->object()).m);
    for (auto& m : mr->materials) hashMaterial(hs, m.get());
  }
  if (auto* world = engine_.findSystem<ParticleWorld>())
    for (ParticleSystem* ps : world->systems()) {
      if (!ps->isActiveAndEnabled()) continue;
      hs.add(ps->particles().size());
      if (!ps->particles().empty()) hs.bytes(ps->particles().data(), ps->particles().size() * sizeof(Particle));
    }
  return hs.h;
}

std::uint64_t Renderer::Gpu::uiSignature() const {
  Hasher hs;
  hs.add(ui_.batches.size());
  for (auto& b : ui_.batches) {
    hs.add(b.image ? b.image->id : 0);
    hs.add(b.image ? b.image->version : 0);
    if (!b.triangles.empty()) hs.bytes(b.triangles.data(), b.triangles.size() * sizeof(UiVertex));
  }
  return hs.h;
}

struct Renderer::Gpu::Item {
  MeshRenderer* r;
  Mat4 world;
  GpuMesh* mesh;
  float dist;   // to the camera, less the radius; -1e30 when outside the view
  float depth;  // of the bounding box's nearest point along the view
  bool front;   // under the backdrop's foreground root: drawn every frame over the cached backdrop
};

// One submesh with one material. item points into Frame::items, so that vector must not grow once
// draws exist; collectPass fills it completely first.
struct Renderer::Gpu::Draw {
  const Item* item;
  Material* mat;
  std::uint32_t first, count;
  float dist;
};

// What one frame's passes hand on to the later ones.
struct Renderer::Gpu::Frame {
  int w = 0, h = 0;    // the window
  int sw = 0, sh = 0;  // the scene's buffer: smaller at a lower resolution scale
  int samples = 0;
  bool offscreen = false;
  bool stop = false;  // a pass could not go on: nothing more is drawn this frame
  GLint target = 0;   // where the scene passes draw
  Camera* cam = nullptr;
  Material* sky = nullptr;
  Color fogC;
  bool drawSky = false;
  Vec3 camPos;
  Quat camRot;
  Mat4 viewProj;
  std::array<Plane, 6> planes;
  Vec3 sunDir;
  Color sunC;
  float sunI = 0;
  Color amb;
  float fogD = 0;
  std::vector<Item> items;
  std::vector<Draw> opaque, transparent;
  bool backdrop = false;                          // a cached backdrop under a foreground
  std::vector<Draw> backOpaque, backTransparent;  // the backdrop's own lists
  bool shadowDone = false;
  // 0 means no shadows this frame: shadowPass returns at once and the mesh shader skips its
  // lookup.
  int shadowSize = 0;
  Mat4 lightVP = Mat4::identity();
};

// The frame, in order. Scene passes need a camera; without one the clear pass leaves a plain
// backdrop under the UI.
const std::array<Renderer::Gpu::Pass, 11>& Renderer::Gpu::passes() {
  static const std::array<Pass, 11> list{{
      {"target", false, &Gpu::targetPass},
      {"clear", false, &Gpu::clearPass},
      {"collect", true, &Gpu::collectPass},
      {"backdrop", true, &Gpu::backdropPass},
      {"shadow", true, &Gpu::shadowPass},
      {"opaque", true, &Gpu::opaquePass},
      {"sky", true, &Gpu::skyPass},
      {"transparent", true, &Gpu::transparentPass},
      {"particles", true, &Gpu::particlePass},
      {"resolve", false, &Gpu::resolvePass},
      {"ui", false, &Gpu::uiPass},
  }};
  return list;
}

bool Renderer::Gpu::drawFrame(bool force) {
  const int w = r_.drawableWidth(), h = r_.drawableHeight();
  ui_.clear();
  if (auto* provider = engine_.service<UiDrawProvider>()) provider->buildDrawList(ui_, w, h);
  releaseHiddenMeshes();
  pacer_.setSceneRate(r_.sceneDrawRate());
  if (!pacer_.shouldDraw(force, sceneSignature(w, h), uiSignature(), engine_.time().realTime)) return false;
  drawCalls_ = 0;
  triangles_ = 0;
  Frame f;
  f.w = w;
  f.h = h;
  ++drawnFrames_;
  for (const Pass& pass : passes()) {
    if (pass.needsCamera && !f.cam) continue;
    (this->*pass.run)(f);
    if (f.stop) break;
  }
  evictUnused();
  return true;
}

// Off-screen when multisampling or drawing the scene below the window's resolution.
void Renderer::Gpu::targetPass(Frame& f) {
  const float scale = std::min(r_.quality().resolutionScale, r_.sceneResolutionLimit());
  // Ask for no more samples than the driver has (llvmpipe stops at 4).
  int samples = r_.multisampleCount();
  while (samples > maxSamples_) samples /= 2;
  if (samples < 2) samples = 0;
  f.samples = samples;
  // A cached backdrop is copied in with its depth, which needs a buffer of the same format.
  f.offscreen = samples > 0 || scale < 0.999f || r_.backdropForeground();
  f.sw = f.w;
  f.sh = f.h;
  if (f.offscreen) {
    f.sw = std::max(1, static_cast<int>(static_cast<float>(f.w) * scale));
    f.sh = std::max(1, static_cast<int>(static_cast<float>(f.h) * scale));
    if (!ensureTarget(scene_, f.sw, f.sh, samples)) {
      // No off-screen buffer: draw straight into the window at full size.
      f.sw = f.w;
      f.sh = f.h;
      f.offscreen = false;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
    }
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

void Renderer::Gpu::clearPass(Frame& f) {
  // Remembers the framebuffer that targetPass bound, because shadowPass binds its own and has to
  // come back to this one.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &f.target);
  glViewport(0, 0, f.sw, f.sh);
  f.cam = Camera::mainCamera(engine_);
  f.sky = r_.skyMaterial();
  f.fogC = r_.fogColor();
  if (!f.cam) {
    // Nothing to look through: a plain backdrop, so a UI-only scene still has a clean frame.
    Color c = f.sky ? f.sky->horizonColor : Color{0.1f, 0.1f, 0.12f, 1};
    glClearColor(c.r, c.g, c.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  f.drawSky = f.cam->clearToSky && f.sky;
  Color clear = f.cam->clearColor;
  glClearColor(clear.r, clear.g, clear.b, 1);
  // glClear obeys the depth mask, so writing must be on or the old depth would stay.
  glDepthMask(GL_TRUE);
  // The sky covers every pixel no surface does, so only depth needs clearing under it.
  glClear(f.drawSky ? GL_DEPTH_BUFFER_BIT : (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

// The camera, the sun, what is visible, and the opaque and see-through draw lists.
void Renderer::Gpu::collectPass(Frame& f) {
  Camera* cam = f.cam;
  f.camPos = cam->transform().position();
  f.camRot = cam->transform().rotation();
  const float aspect = static_cast<float>(f.sw) / static_cast<float>(std::max(f.sh, 1));
  const Mat4 view = viewMatrix(f.camPos, f.camRot);
  const Mat4 proj = perspective(cam->fieldOfView, aspect, cam->nearClip, cam->farClip);
  f.viewProj = proj * view;
  f.planes = frustumPlanes(f.viewProj);

  Light* sun = r_.sun();
  f.sunDir = sun ? sun->direction() : Vec3{0.3f, -1, 0.4f}.normalized();
  f.sunC = sun ? sun->color : Color{0, 0, 0, 1};
  f.sunI = sun ? sun->intensity : 0;
  f.amb = r_.ambient();
  f.fogD = r_.fog() ? r_.fogDensity() * r_.quality().fogDistanceScale : 0.0f;
  f.shadowSize = (sun && sun->shadows) ? r_.quality().shadowMapSize : 0;

  const Vec3 fwd = f.camRot.rotate({0, 0, 1});
  auto& items = f.items;
  items.reserve(r_.meshRenderers().size());
  for (MeshRenderer* mr : r_.meshRenderers()) {
    if (!mr->isActiveAndEnabled()) continue;
    auto md = mr->meshData();
    if (!md || md->vertices.empty()) continue;
    Mat4 world = worldMatrix(mr->object());
    Vec3 centre = world.point((md->boundsMin + md->boundsMax) * 0.5f);
    Vec3 half = (md->boundsMax - md->boundsMin) * 0.5f;
    const Vec3 ax{world.at(0, 0), world.at(1, 0), world.at(2, 0)}, ay{world.at(0, 1), world.at(1, 1), world.at(2, 1)},
        az{world.at(0, 2), world.at(1, 2), world.at(2, 2)};
    float radius = Vec3{half.x * ax.length(), half.y * ay.length(), half.z * az.length()}.length();
    // The box's nearest point along the view: a long hill chunk or a far mountain range has a
    // large radius, so its distance less the radius would put it ahead of what stands before it.
    const float reach =
        std::fabs(dot(fwd, ax)) * half.x + std::fabs(dot(fwd, ay)) * half.y + std::fabs(dot(fwd, az)) * half.z;
    items.push_back(
        {mr, world, nullptr, (centre - f.camPos).length() - radius, dot(centre - f.camPos, fwd) - reach, false});
    items.back().dist = sphereVisible(f.planes, centre, radius) ? items.back().dist : -1e30f;
    items.back().mesh = meshFor(md);
  }

  Object* front = r_.backdropForeground();
  f.backdrop = front && f.offscreen;
  if (!f.backdrop) backdrop_.invalidate();
  if (f.backdrop)
    for (auto& it : items)
      for (Object* o = &it.r->object(); o && !it.front; o = o->transform().parent()) it.front = o == front;

  // Opaque front to back along the view so hidden pixels are rejected before shading;
  // see-through back to front.
  for (auto& it : items) {
    if (it.dist < -1e29f) continue;
    const auto& mats = it.r->materials;
    // Material i draws submesh i; extra materials draw the last submesh again, and submeshes
    // beyond the material list take the last material.
    const std::size_t subs = it.mesh->ranges.size();
    std::size_t n = std::max<std::size_t>(std::max(mats.size(), subs), 1);
    for (std::size_t i = 0; i < n; ++i) {
      Material* m = mats.empty() ? nullptr : mats[std::min(i, mats.size() - 1)].get();
      auto& rg = it.mesh->ranges[std::min(i, subs - 1)];
      if (rg.second == 0) continue;
      bool clear = m && (m->transparent || m->color.a < 0.999f);
      Draw d{&it, m, rg.first, rg.second, clear ? it.dist : it.depth};
      const bool back = f.backdrop && !it.front;
      (clear ? (back ? f.backTransparent : f.transparent) : (back ? f.backOpaque : f.opaque)).push_back(d);
    }
  }
  std::sort(f.opaque.begin(), f.opaque.end(), [](const Draw& a, const Draw& b) { return a.dist < b.dist; });
  std::sort(f.transparent.begin(), f.transparent.end(), [](const Draw& a, const Draw& b) { return a.dist > b.dist; });
  std::sort(f.backOpaque.begin(), f.backOpaque.end(), [](const Draw& a, const Draw& b) { return a.dist < b.dist; });
  std::sort(f.backTransparent.begin(), f.backTransparent.end(),
            [](const Draw& a, const Draw& b) { return a.dist > b.dist; });
}

// The cached backdrop (everything but the foreground, and the sky) into the scene's buffer with
// its depth, drawn again first when it changed or the camera has moved long enough ago; the
// shadow map is made only then, so the foreground keeps the one the backdrop was drawn with.
void Renderer::Gpu::backdropPass(Frame& f) {
  if (!f.backdrop) return;
  backdrop_.setRate(r_.backdropRate());
  Hasher look;
  look.add(f.sw);
  look.add(f.sh);
  look.add(f.samples);
  hashLook(look, r_);
  look.add(f.cam);
  look.add(f.cam->fieldOfView);
  look.add(f.cam->nearClip);
  look.add(f.cam->farClip);
  look.add(f.cam->clearToSky);
  look.add(f.cam->clearColor);
  for (const Item& it : f.items) {
    if (it.front) continue;
    look.add(it.r);
    look.add(it.r->meshVersion());
    look.add(it.world.m);
    for (auto& m : it.r->materials) hashMaterial(look, m.get());
  }
  Hasher pose;
  pose.add(f.camPos);
  pose.add(f.camRot);
  if (!ensureTarget(backdropTarget_, f.sw, f.sh, f.samples)) {
    // No buffer for it: this frame draws the whole scene as if there were no backdrop.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(f.target));
    f.backdrop = false;
    backdrop_.invalidate();
    f.opaque.insert(f.opaque.end(), f.backOpaque.begin(), f.backOpaque.end());
    f.transparent.insert(f.transparent.end(), f.backTransparent.begin(), f.backTransparent.end());
    std::sort(f.opaque.begin(), f.opaque.end(), [](const Draw& a, const Draw& b) { return a.dist < b.dist; });
    std::sort(f.transparent.begin(), f.transparent.end(), [](const Draw& a, const Draw& b) { return a.dist > b.dist; });
    return;
  }
  if (backdrop_.shouldRedraw(look.h, pose.h, engine_.time().realTime)) {
    shadowPass(f);
    backdropLightVP_ = f.lightVP.m;
    glBindFramebuffer(GL_FRAMEBUFFER, backdropTarget_.fbo);
    glViewport(0, 0, f.sw, f.sh);
    const Color c = f.cam->clearColor;
    glClearColor(c.r, c.g, c.b, 1);
    glDepthMask(GL_TRUE);
    glClear(f.drawSky ? GL_DEPTH_BUFFER_BIT : (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    std::swap(f.opaque, f.backOpaque);
    std::swap(f.transparent, f.backTransparent);
    opaquePass(f);
    skyPass(f);
    transparentPass(f);
    std::swap(f.opaque, f.backOpaque);
    std::swap(f.transparent, f.backTransparent);
    glDisable(GL_BLEND);
  }
  f.shadowDone = true;
  f.lightVP.m = backdropLightVP_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, backdropTarget_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(f.target));
  glBlitFramebuffer(0, 0, f.sw, f.sh, 0, 0, f.sw, f.sh, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(f.target));
  glViewport(0, 0, f.sw, f.sh);
  f.drawSky = false;  // it is in the picture
}

// Depth from the sun over the part of the world in front of the camera.
void Renderer::Gpu::shadowPass(Frame& f) {
  if (f.shadowDone) return;  // with the backdrop
  f.shadowDone = true;
  const int shadowSize = f.shadowSize;
  if (shadowSize <= 0) return;
  const Vec3 sunDir = f.sunDir;
  ensureShadowMap(shadowSize);
  // One comparison per pixel costs a software renderer noticeably less than four.
  const GLint filter = r_.quality().softShadows ? GL_LINEAR : GL_NEAREST;
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  const float radius = 30.0f;
  Vec3 focus = f.camPos + f.camRot.rotate({0, 0, 1}) * (radius * 0.6f);
  // Snap the focus to whole shadow texels so edges do not crawl as the camera moves.
  Vec3 up = std::fabs(sunDir.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  Vec3 lx = cross(up, sunDir).normalized(), ly = cross(sunDir, lx);
  float texel = 2 * radius / static_cast<float>(shadowSize);
  float fx = std::floor(dot(focus, lx) / texel) * texel, fy = std::floor(dot(focus, ly) / texel) * texel;
  focus = focus + lx * (fx - dot(focus, lx)) + ly * (fy - dot(focus, ly));
  Mat4 lv = Mat4::identity();
  Vec3 eye = focus - sunDir * 100.0f;
  lv.at(0, 0) = lx.x;
  lv.at(0, 1) = lx.y;
  lv.at(0, 2) = lx.z;
  lv.at(0, 3) = -dot(lx, eye);
  lv.at(1, 0) = ly.x;
  lv.at(1, 1) = ly.y;
  lv.at(1, 2) = ly.z;
  lv.at(1, 3) = -dot(ly, eye);
  lv.at(2, 0) = -sunDir.x;
  lv.at(2, 1) = -sunDir.y;
  lv.at(2, 2) = -sunDir.z;
  lv.at(2, 3) = dot(sunDir, eye);
  f.lightVP = ortho(-radius, radius, -radius, radius, 1.0f, 200.0f) * lv;
  const auto lightPlanes = frustumPlanes(f.lightVP);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize, shadowSize);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glDisable(GL_CULL_FACE);
  glUseProgram(depthProg_);
  glUniformMatrix4fv(loc(depthProg_, "uViewProj"), 1, GL_FALSE, f.lightVP.m.data());
  GLint modelLoc = loc(depthProg_, "uModel");
  for (auto& it : f.items) {
    if (!it.r->castShadows) continue;
    auto md = it.r->meshData();
    Vec3 centre = it.world.point((md->boundsMin + md->boundsMax) * 0.5f);
    float rad = ((md->boundsMax - md->boundsMin) * 0.5f).length() *
                std::max({Vec3{it.world.at(0, 0), it.world.at(1, 0), it.world.at(2, 0)}.length(),
                          Vec3{it.world.at(0, 1), it.world.at(1, 1), it.world.at(2, 1)}.length(),
                          Vec3{it.world.at(0, 2), it.world.at(1, 2), it.world.at(2, 2)}.length()});
    if (!sphereVisible(lightPlanes, centre, rad)) continue;
    bool opaque = false;
    for (auto& m : it.r->materials)
      if (m && !m->transparent) opaque = true;
    if (!opaque && !it.r->materials.empty()) continue;
    glUniformMatrix4fv(modelLoc, 1, GL_FALSE, it.world.m.data());
    glBindVertexArray(it.mesh->vao);
    GLsizei count = 0;
    for (auto& rg : it.mesh->ranges) count += static_cast<GLsizei>(rg.second);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(f.target));
  glViewport(0, 0, f.sw, f.sh);
}

void Renderer::Gpu::opaquePass(Frame& f) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the view's z flip mirrors our counter-clockwise-outside winding
  const GLuint progs[2] = {meshProg_, flatProg_};
  for (std::size_t v = 0; v < 2; ++v) {
    const MeshLocs& m = gMesh[v];
    glUseProgram(progs[v]);
    glUniformMatrix4fv(m.viewProj, 1, GL_FALSE, f.viewProj.m.data());
    glUniformMatrix4fv(m.lightVP, 1, GL_FALSE, f.lightVP.m.data());
    glUniform1i(m.tex, 0);
    glUniform1i(m.shadow, 1);
    glUniform1i(m.useShadow, f.shadowSize > 0 ? 1 : 0);
    glUniform3f(m.sunDir, f.sunDir.x, f.sunDir.y, f.sunDir.z);
    glUniform3f(m.sunColor, f.sunC.r * f.sunI, f.sunC.g * f.sunI, f.sunC.b * f.sunI);
    glUniform3f(m.ambient, f.amb.r, f.amb.g, f.amb.b);
    glUniform3f(m.camPos, f.camPos.x, f.camPos.y, f.camPos.z);
    glUniform4f(m.fog, f.fogC.r, f.fogC.g, f.fogC.b, f.fogD);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_BLEND);
  drawList(f.opaque);
  opaqueOrder_.clear();
  for (const Draw& d : f.opaque)
    if (opaqueOrder_.empty() || opaqueOrder_.back() != d.item->r) opaqueOrder_.push_back(d.item->r);
}

// Draws a sorted list while skipping state that has not changed since the previous draw. It
// expects the per-frame uniforms from opaquePass and texture unit 0 to be active.
void Renderer::Gpu::drawList(const std::vector<Draw>& list) {
  const Item* lastItem = nullptr;
  // A null material is a valid value meaning plain white, so "nothing set yet" needs a pointer
  // that no material can have. It is compared and not followed.
  Material* lastMat = reinterpret_cast<Material*>(1);
  std::size_t variant = 2;  // none in use yet
  const Material* texMat = reinterpret_cast<Material*>(1);
  unsigned tex = whiteTex_;
  for (auto& d : list) {
    // The path lookup runs only when the material changes; consecutive draws with one material
    // reuse the result.
    if (d.mat != texMat) {
      tex = d.mat ? textureForPath(d.mat->texture.path) : whiteTex_;
      texMat = d.mat;
    }
    // Materials without a usable picture have the white texture and take the shader that does no
    // texture read.
    const std::size_t want = tex != whiteTex_ ? 0 : 1;
    if (want != variant) {
      // Uniforms belong to a program: after a switch the draw's own ones are set again.
      variant = want;
      glUseProgram(variant == 0 ? meshProg_ : flatProg_);
      lastItem = nullptr;
      lastMat = reinterpret_cast<Material*>(1);
    }
    const MeshLocs& m = gMesh[variant];
    if (d.item != lastItem) {
      glUniformMatrix4fv(m.model, 1, GL_FALSE, d.item->world.m.data());
      auto nm = normalMatrix(d.item->world);
      glUniformMatrix3fv(m.normalM, 1, GL_FALSE, nm.data());
      glBindVertexArray(d.item->mesh->vao);
      lastItem = d.item;
    }
    if (d.mat != lastMat) {
      // Without a material the surface is opaque white, with untouched uvs and normal lighting.
      Color c = d.mat ? d.mat->color : Color{1, 1, 1, 1};
      glUniform4f(m.color, c.r, c.g, c.b, c.a);
      if (d.mat)
        glUniform4f(m.texST, d.mat->textureScale.x, d.mat->textureScale.y, d.mat->textureOffset.x,
                    d.mat->textureOffset.y);
      else
        glUniform4f(m.texST, 1, 1, 0, 0);
      glUniform1i(m.unlit, d.mat && d.mat->unlit ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, tex);
      lastMat = d.mat;
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.first) * sizeof(std::uint32_t)));
    ++drawCalls_;
    triangles_ += d.count / 3;
  }
}

// The sky fills only what no surface covered.
void Renderer::Gpu::skyPass(Frame& f) {
  if (!f.drawSky) return;
  Material* sky = f.sky;
  // The triangle runs counter-clockwise on screen, while opaquePass made clockwise the front, so
  // culling would remove it.
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProg_);
  // Takes the corners at the far plane back into the world, from which the shader gets its view
  // rays.
  Mat4 inv = inverse(f.viewProj);
  glUniformMatrix4fv(loc(skyProg_, "uInvViewProj"), 1, GL_FALSE, inv.m.data());
  glUniform3f(loc(skyProg_, "uCamPos"), f.camPos.x, f.camPos.y, f.camPos.z);
  glUniform3f(loc(skyProg_, "uTop"), sky->color.r, sky->color.g, sky->color.b);
  glUniform3f(loc(skyProg_, "uHorizon"), sky->horizonColor.r, sky->horizonColor.g, sky->horizonColor.b);
  glUniform4f(loc(skyProg_, "uFog"), f.fogC.r, f.fogC.g, f.fogC.b, r_.fog() ? 1.0f : 0.0f);
  glBindVertexArray(emptyVao_);
  // Three vertices without buffers: the shader derives a triangle from gl_VertexID that is larger
  // than the screen and covers it whole.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++drawCalls_;
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

// See-through surfaces back to front without writing depth; blending stays on for particles.
void Renderer::Gpu::transparentPass(Frame& f) {
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The return comes after blending is switched on, because the particles need it even when no
  // surface is see-through.
  if (f.transparent.empty()) return;
  glDepthMask(GL_FALSE);
  drawList(f.transparent);
}

void Renderer::Gpu::particlePass(Frame& f) {
  float right[3], upv[3], cp[3] = {f.camPos.x, f.camPos.y, f.camPos.z};
  // The camera's right and up axes in world space; particle quads are spread along them and so
  // face the viewer.
  Vec3 rv = f.camRot.rotate({1, 0, 0}), uv = f.camRot.rotate({0, 1, 0});
  right[0] = rv.x;
  right[1] = rv.y;
  right[2] = rv.z;
  upv[0] = uv.x;
  upv[1] = uv.y;
  upv[2] = uv.z;
  // Particles are tested against depth but do not write it, so overlapping ones blend instead of
  // cutting each other off.
  glDepthMask(GL_FALSE);
  drawParticles(f.viewProj, right, upv, cp);
  // Also ends the state that transparentPass left behind, with depth writes off and blending on.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// The off-screen scene into the window: resolved, then scaled up to the window's size.
void Renderer::Gpu::resolvePass(Frame& f) {
  if (!f.offscreen) return;
  const int sw = f.sw, sh = f.sh, w = f.w, h = f.h;
  GLuint src = scene_.fbo;
  if (f.samples > 0 && (sw != w || sh != h)) {
    // A multisampled buffer resolves only at its own size; scale in a second blit.
    if (!ensureTarget(resolve_, sw, sh, 0)) {
      // Nothing can reach the window by this route, so the frame ends here and the UI pass is left
      // out as well.
      f.stop = true;
      return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.fbo);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // From here the single-sample copy is the source. When the sizes match, this detour is skipped
    // and the last blit resolves straight into the window.
    src = resolve_.fbo;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, (sw == w && sh == h) ? GL_NEAREST : GL_LINEAR);
  // The UI is drawn next and has to land in the window, not in the scene buffer.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The UI at the window's own resolution, over everything.
void Renderer::Gpu::uiPass(Frame& f) { drawUi(f.w, f.h); }

void Renderer::Gpu::drawParticles(const Mat4& viewProj, const float camRight[3], const float camUp[3],
                                  const float camPos[3]) {
  auto* world = engine_.findSystem<ParticleWorld>();
  if (!world) return;
  // scratch_ is a member, so its memory is reused from frame to frame.
  scratch_.clear();
  Vec3 right{camRight[0], camRight[1], camRight[2]}, up{camUp[0], camUp[1], camUp[2]};
  for (ParticleSystem* ps : world->systems()) {
    if (!ps->isActiveAndEnabled()) continue;
    for (const Particle& p : ps->particles()) {
      // t runs from 0 at birth to 1 at the end of life and blends size and colour. With size 1,
      // endSize 3 and t at 0.5, the particle is 2 wide, so s is 1.
      float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
      float s = (ps->size + (ps->endSize - ps->size) * t) * 0.5f;
      Color c{ps->color.r + (ps->endColor.r - ps->color.r) * t, ps->color.g + (ps->endColor.g - ps->color.g) * t,
              ps->color.b + (ps->endColor.b - ps->color.b) * t, ps->color.a + (ps->endColor.a - ps->color.a) * t};
      Vec3 r = right * s, u = up * s;
      Vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
      const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      // Two triangles share the diagonal from corner 0 to corner 2. Each particle adds 6 vertices
      // of 9 floats, 54 in all.
      for (int k : {0, 1, 2, 0, 2, 3}) {
        scratch_.insert(scratch_.end(),
                        {corners[k].x, corners[k].y, corners[k].z, uvs[k][0], uvs[k][1], c.r, c.g, c.b, c.a});
      }
    }
  }
  if (scratch_.empty()) return;
  glDisable(GL_CULL_FACE);
  glUseProgram(particleProg_);
  glUniformMatrix4fv(loc(particleProg_, "uViewProj"), 1, GL_FALSE, viewProj.m.data());
  glUniform3f(loc(particleProg_, "uCamPos"), camPos[0], camPos[1], camPos[2]);
  const Color fogC = r_.fogColor();
  glUniform4f(loc(particleProg_, "uFog"), fogC.r, fogC.g, fogC.b,
              r_.fog() ? r_.fogDensity() * r_.quality().fogDistanceScale : 0.0f);
  glBindVertexArray(streamVao_);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size() * sizeof(float)), scratch_.data(),
               GL_STREAM_DRAW);
  // Nine floats make a vertex and 27 a triangle: one particle's 54 floats give 6 vertices and 2
  // triangles. Everything goes out in one call, in system order and without sorting.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scratch_.size() / 9));
  ++drawCalls_;
  triangles_ += static_cast<long>(scratch_.size() / 27);
  glEnable(GL_CULL_FACE);
}

void Renderer::Gpu::drawUi(int w, int h) {
  const UiDrawList& list = ui_;
  std::size_t total = 0;
  for (auto& b : list.batches) total += b.triangles.size();
  // With nothing to draw, GL state is left as it is.
  if (total == 0) return;
  std::vector<UiVertex> all;
  all.reserve(total);
  // The batches are joined in order into one upload, so a batch is found by the number of vertices
  // before it.
  for (auto& b : list.batches) all.insert(all.end(), b.triangles.begin(), b.triangles.end());
  glViewport(0, 0, w, h);
  // The UI lies over the scene whatever its depth, and later batches cover earlier ones.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProg_);
  glUniform2f(loc(uiProg_, "uScreen"), static_cast<float>(w), static_cast<float>(h));
  glUniform1i(loc(uiProg_, "uTex"), 0);
  const GLint texturedLoc = loc(uiProg_, "uTextured");
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(UiVertex)), all.data(), GL_STREAM_DRAW);
  GLint first = 0;
  // Neighbouring batches with the same picture go in one draw.
  std::size_t i = 0;
  while (i < list.batches.size()) {
    const Image* img = list.batches[i].image.get();
    GLsizei count = static_cast<GLsizei>(list.batches[i].triangles.size());
    std::size_t j = i + 1;
    // Only direct neighbours are joined, so the drawing order is kept. Batches of 6 and 12
    // vertices with picture A and then 6 with B become two draws: 18 from vertex 0 and 6 from
    // vertex 18.
    while (j < list.batches.size() && list.batches[j].image.get() == img) {
      count += static_cast<GLsizei>(list.batches[j].triangles.size());
      ++j;
    }
    if (count > 0) {
      // Plain panels skip the texture read: a third of the screen can be UI.
      const unsigned tex = img ? textureForImage(list.batches[i].image) : 0;
      // A picture whose texture is not available is left out for this frame instead of being drawn
      // as a plain panel.
      if (!img || tex) {
        glUniform1i(texturedLoc, img ? 1 : 0);
        if (img) glBindTexture(GL_TEXTURE_2D, tex);
        glDrawArrays(GL_TRIANGLES, first, count);
        ++drawCalls_;
      }
    }
    // Advances for skipped batches too, since their vertices are in the buffer and later offsets
    // count them.
    first += count;
    i = j;
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

// Reads the window's back buffer into out, so it has to run after the frame is drawn and before
// the swap. Returns false if GL reported an error during the read.
bool Renderer::Gpu::capture(Image& out) {
  const int w = r_.drawableWidth(), h = r_.drawableHeight();
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  while (glGetError() != GL_NO_ERROR) {
  }  // earlier errors are not the read's
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Rows are packed without padding, which the copy below counts on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> tmp(out.rgba.size());
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tmp.data());
  // GL reads bottom row first; images go top to bottom.
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // Row y comes from row h - 1 - y: with three rows, the top row of the image is row 2 of the
  // read.
  for (int y = 0; y < h; ++y)
    std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * row,
                tmp.data() + static_cast<std::size_t>(h - 1 - y) * row, row);
  // The window's alpha carries no meaning for a picture, so the result is made fully opaque.
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  // Marks the pixels as new, so a texture already made from this image would be uploaded again.
  ++out.version;
  return glGetError() == GL_NO_ERROR;
}

}  // namespace sl
