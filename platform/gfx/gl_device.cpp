#include "platform/gfx/gl_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/device_common.h"
#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_shader.h"
#include "platform/gfx/gl_worker.h"

// How the device makes OpenGL produce the fixed-function pipeline's pixels:
// - Every framebuffer runs under glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE):
//   clip +y is memory row 0 (the top row), depth runs 0..1, and viewports,
//   scissors and glReadPixels all take top-down coordinates without flips.
// - Matrices are row-major with row vectors; uploading them untransposed to a
//   GLSL mat4 gives the transposes, so `P * V * W * p` is the engine's
//   p x W x V x P.
// - Pixel centres sit on integer window coordinates in the engine's model and
//   on half-integers in OpenGL: every vertex is moved by half a pixel, less
//   1/128 px so that points and edges exactly on a pixel corner resolve to
//   the top-left pixel.
// - Clears cover the viewport only and ignore the write masks.
// - Vertex colours are B, G, R, A bytes (GL_BGRA attribute size).
// - Sampler state belongs to the stage: one sampler object per stage.
// - Lines draw their last pixel (the pixel whose diamond holds the end): a
//   geometry stage lengthens such lines just past that diamond (only the
//   last segment of a strip).
// - Alpha test, texture-stage blending and fog run in our own shader.
// - The back buffer is an offscreen framebuffer; Present blits it, flipped,
//   onto the window. A frame may instead be drawn straight into the window's
//   framebuffer (DrawIntoWindow): bound, it runs under GL_LOWER_LEFT, which
//   keeps clip +y the top of the picture, and viewports and scissors are
//   turned to its bottom-up rows.

namespace platform::gfx {

namespace {

constexpr GLuint kScratchUnit = 15;  // texture unit used for uploads only
constexpr int kAttrPos = 0, kAttrColour = 1, kAttrUv = 2, kAttrNormal = 3;

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_colour;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_normal;
uniform mat4 u_world;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform vec2 u_pixelShift;
uniform int u_fogSource;  // 0 device depth, 1 w, 2 eye z, 3 eye distance
out Varyings {
  vec4 colour;
  flat vec4 flatColour;
  vec2 uv;
  float fogDepth;
} vo;

// Fixed-function lighting, per vertex in view space. Lights arrive already
// in view space: position and range, direction and type (0 off, 1 point,
// 3 directional), attenuation factors. Normals go through the inverse
// transpose of world x view and are not renormalised.
uniform bool u_lighting;
uniform vec4 u_ambient;
uniform vec4 u_matAmbient;
uniform vec4 u_matEmissive;
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightPosRange[8];
uniform vec4 u_lightDirType[8];
uniform vec3 u_lightAtt[8];

vec4 Lit(vec4 eye, vec4 diffuse) {
  vec3 n = transpose(inverse(mat3(u_view * u_world))) * a_normal;
  vec3 sum = u_matEmissive.rgb + u_matAmbient.rgb * u_ambient.rgb;
  for (int i = 0; i < 8; ++i) {
    float type = u_lightDirType[i].w;
    if (type == 0.0) continue;
    vec3 l;
    float att = 1.0;
    if (type == 3.0) {
      if (dot(u_lightDirType[i].xyz, u_lightDirType[i].xyz) == 0.0) continue;  // no direction: no light
      l = -normalize(u_lightDirType[i].xyz);
    } else {
      vec3 d = u_lightPosRange[i].xyz - eye.xyz;
      float dist = length(d);
      if (dist > u_lightPosRange[i].w) continue;
      l = dist > 0.0 ? d / dist : vec3(0.0);
      float k = u_lightAtt[i].x + u_lightAtt[i].y * dist + u_lightAtt[i].z * dist * dist;
      att = k > 0.0 ? 1.0 / k : 1.0;
    }
    sum += att * diffuse.rgb * u_lightDiffuse[i].rgb * max(dot(n, l), 0.0);
  }
  return vec4(clamp(sum, 0.0, 1.0), diffuse.a);
}

void main() {
  vec4 eye = u_view * (u_world * vec4(a_pos, 1.0));
  vec4 p = u_proj * eye;
  vec4 colour = u_lighting ? Lit(eye, a_colour) : a_colour;
  vo.colour = colour;
  vo.flatColour = colour;
  vo.uv = a_uv;
  if (u_fogSource == 0) vo.fogDepth = p.z / p.w;
  else if (u_fogSource == 1) vo.fogDepth = p.w;
  else if (u_fogSource == 2) vo.fogDepth = eye.z;
  else vo.fogDepth = length(eye.xyz);
  p.xy += u_pixelShift * p.w;
  gl_Position = p;
}
)";

// Lines: the rasteriser draws a pixel when the line leaves the pixel's
// diamond, so the pixel whose diamond holds the line's end is left out. When
// the end lies in a diamond, the end is moved along the line until it has
// just left that diamond, which takes in exactly that pixel. Ends outside
// every diamond (lines between pixel corners) are left alone.
const char* kLineGeometryShader = R"(#version 330 core
layout(lines) in;
layout(line_strip, max_vertices = 2) out;
in Varyings {
  vec4 colour;
  flat vec4 flatColour;
  vec2 uv;
  float fogDepth;
} vi[];
out Varyings {
  vec4 colour;
  flat vec4 flatColour;
  vec2 uv;
  float fogDepth;
} vo;
uniform vec2 u_viewportSize;
uniform int u_lastPixel;    // 0 none, 1 every segment, 2 only segment u_lastSegment
uniform int u_lastSegment;
void main() {
  vec4 a = gl_in[0].gl_Position;
  vec4 b = gl_in[1].gl_Position;
  bool extend = u_lastPixel == 1 || (u_lastPixel == 2 && gl_PrimitiveIDIn == u_lastSegment);
  if (extend && a.w > 0.0 && b.w > 0.0) {
    vec2 halfSize = 0.5 * u_viewportSize;
    vec2 wa = (a.xy / a.w + 1.0) * halfSize;
    vec2 wb = (b.xy / b.w + 1.0) * halfSize;
    vec2 d = wb - wa;
    float major = max(abs(d.x), abs(d.y));
    vec2 centre = floor(wb) + 0.5;
    vec2 off = abs(wb - centre);
    if (major > 0.0 && off.x + off.y < 0.5) {
      bool xMajor = abs(d.x) >= abs(d.y);
      float minorOffset = xMajor ? off.y : off.x;
      float along = xMajor ? (wb.x - centre.x) * sign(d.x) : (wb.y - centre.y) * sign(d.y);
      float steps = (0.5 - minorOffset) - along + 1.0 / 256.0;
      wb += d / major * steps;
      b.xy = (wb / halfSize - 1.0) * b.w;
    }
  }
  for (int i = 0; i < 2; ++i) {
    gl_Position = i == 0 ? a : b;
    vo.colour = vi[i].colour;
    vo.flatColour = vi[i].flatColour;
    vo.uv = vi[i].uv;
    vo.fogDepth = vi[i].fogDepth;
    EmitVertex();
  }
  EndPrimitive();
}
)";

// What every fragment stage takes in and gives out.
const char* kFragmentHead = R"(#version 330 core
in Varyings {
  vec4 colour;
  flat vec4 flatColour;
  vec2 uv;
  float fogDepth;
} vi;
uniform sampler2D u_texture;
layout(location = 0, index = 0) out vec4 o_colour;
layout(location = 0, index = 1) out vec4 o_colour1;
)";

const std::string kFragmentShader = std::string(kFragmentHead) + R"(
uniform bool u_hasTexture;
uniform bool u_flat;
uniform int u_colourOp;
uniform int u_colourArg1;
uniform int u_colourArg2;
uniform int u_alphaOp;
uniform int u_alphaArg1;
uniform int u_alphaArg2;
uniform bool u_alphaTest;
uniform int u_alphaFunc;
uniform int u_alphaRef;
uniform int u_fogMode;  // 0 off, 1 exp, 2 exp2, 3 linear
uniform vec4 u_fogColour;
uniform float u_fogStart;
uniform float u_fogEnd;
uniform float u_fogDensity;

vec4 arg(int which, vec4 texel, vec4 diffuse) {
  return which == 2 ? texel : diffuse;  // texture, else diffuse / current
}

vec4 stageOp(int op, vec4 a1, vec4 a2, vec4 diffuse) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  return diffuse;
}

bool compare(int func, int a, int ref) {
  if (func == 1) return false;
  if (func == 2) return a < ref;
  if (func == 3) return a == ref;
  if (func == 4) return a <= ref;
  if (func == 5) return a > ref;
  if (func == 6) return a != ref;
  if (func == 7) return a >= ref;
  return true;
}

void main() {
  vec4 diffuse = u_flat ? vi.flatColour : vi.colour;
  vec4 texel = u_hasTexture ? texture(u_texture, vi.uv) : vec4(1.0);
  vec4 c;
  c.rgb = stageOp(u_colourOp, arg(u_colourArg1, texel, diffuse), arg(u_colourArg2, texel, diffuse), diffuse).rgb;
  c.a = stageOp(u_alphaOp, arg(u_alphaArg1, texel, diffuse), arg(u_alphaArg2, texel, diffuse), diffuse).a;
  if (u_alphaTest && !compare(u_alphaFunc, int(floor(c.a * 255.0 + 0.5)), u_alphaRef)) discard;
  if (u_fogMode != 0) {
    float d = vi.fogDepth;
    float f;
    if (u_fogMode == 1) f = exp(-d * u_fogDensity);
    else if (u_fogMode == 2) f = exp(-(d * u_fogDensity) * (d * u_fogDensity));
    else f = u_fogEnd == u_fogStart ? (d < u_fogEnd ? 1.0 : 0.0) : (u_fogEnd - d) / (u_fogEnd - u_fogStart);
    f = clamp(f, 0.0, 1.0);
    c.rgb = mix(u_fogColour.rgb, c.rgb, f);
  }
  o_colour = c;
  o_colour1 = c;
}
)";

// The fragment stage of the most common state: the texture modulated by the
// interpolated diffuse colour in both colour and alpha, no alpha test, no fog
// (what the general stage computes then, without its branches).
const std::string kTexturedFragmentShader = std::string(kFragmentHead) + R"(
void main() {
  vec4 c = texture(u_texture, vi.uv) * vi.colour;
  o_colour = c;
  o_colour1 = c;
}
)";

float BitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

GLenum BlendFactor(uint32_t v) {
  switch (v) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    case BLEND_SRCCOLOR2: return GL_SRC1_COLOR;
    case BLEND_INVSRCCOLOR2: return GL_ONE_MINUS_SRC1_COLOR;
    default: return GL_ZERO;
  }
}

GLenum CompareFunc(uint32_t v) {
  static const GLenum kFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return v >= 1 && v <= 8 ? kFuncs[v - 1] : GL_ALWAYS;
}

GLenum StencilOperation(uint32_t v) {
  switch (v) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum PrimitiveMode(uint32_t type) {
  switch (type) {
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLELIST: return GL_TRIANGLES;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_POINTS;
  }
}

// State shared by the interface, its device and every object they made, so
// that an object outliving the context does not touch it.
struct Shared {
  gl::Api gl;
  std::unique_ptr<GLContext> context;
  std::unique_ptr<GLWorker> worker;  // made with the first device; stopped before the context goes
  bool alive = true;
  GLint maxTextureSize = 0;
  GLint maxSamples = 0;
  std::string vendor, renderer;
  DeviceStatistics stats;  // written on the device's thread only
  // The texture a device's back buffer is still to be copied from (see
  // GLDevice::CopyToBackBuffer); the texture makes the device take the copy
  // before it changes or goes.
  const void* backSource = nullptr;
  std::function<void()> takeBackCopy;
  // While a device makes a text-less copy of its frame: a render target that
  // goes, or whose pixels are written, loses its copy.
  std::function<void(const void*)> targetChanged;

  // The frames' fences, for the stores that mapped buffers leave behind
  // (GLBuffer::NextStore). A fence is made at a present, after the frame's
  // draws and its swap, and only for a frame that left a store behind: a
  // fence made in mid-frame would flush the draws so far as a batch of their
  // own, which costs a software renderer another pass over its tiles and a
  // wait for its threads. Every frame before `doneBefore` is known finished.
  uint64_t frame = 0;
  uint64_t doneBefore = 0;
  bool storeLeft = false;                                // this frame left a store behind
  std::vector<std::pair<uint64_t, GLsync>> frameFences;  // oldest first

  // Ends the frame for the fences: makes its fence when it needs one and
  // forgets those already passed. `finished`: the frame was waited for.
  void EndFrame(bool finished) {
    if (finished) {
      ForgetFences(frame + 1);
    } else {
      if (storeLeft) frameFences.emplace_back(frame, gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
      while (!frameFences.empty() && gl.ClientWaitSync(frameFences.front().second, 0, 0) != GL_TIMEOUT_EXPIRED)
        ForgetFences(frameFences.front().first + 1);
    }
    storeLeft = false;
    ++frame;
  }

  // Waits until the draws of `left` (a frame's serial) have finished.
  void WaitForFrame(uint64_t left) {
    if (left < doneBefore) return;
    if (left == frame) {
      // Left in this frame: a fence after the draws so far is the only one.
      GLsync fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      Wait(fence);
      gl.DeleteSync(fence);
      return;
    }
    // Fences pass in order: the first one at or after `left` covers it.
    for (const auto& [serial, fence] : frameFences) {
      if (serial < left) continue;
      Wait(fence);
      ForgetFences(serial + 1);
      return;
    }
  }

  void Wait(GLsync fence) {
    constexpr GLuint64 kWaitNs = 1'000'000'000;
    while (gl.ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNs) == GL_TIMEOUT_EXPIRED) {
    }
  }

  // Every frame before `before` is finished: their fences go.
  void ForgetFences(uint64_t before) {
    doneBefore = std::max(doneBefore, before);
    size_t passed = 0;
    while (passed < frameFences.size() && frameFences[passed].first < doneBefore)
      gl.DeleteSync(frameFences[passed++].second);
    frameFences.erase(frameFences.begin(), frameFences.begin() + static_cast<std::ptrdiff_t>(passed));
  }
};

void UploadFormat(uint32_t format, GLenum* type) {
  *type = format == FMT_A4R4G4B4 ? GL_UNSIGNED_SHORT_4_4_4_4_REV : GL_UNSIGNED_BYTE;
}

// GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: the driver compresses the 32-bit pixels
// it is given.
constexpr GLenum kCompressedDxt5 = 0x83F3;

// Writes the whole of level 0 from tightly packed rows, a band of rows at a
// time: the driver holds its lock on the share group's textures while it
// copies, and the device's thread gets it between two bands.
void FillLevel(gl::Api& gl, GLuint tex, uint32_t width, uint32_t height, uint32_t format, const void* pixels) {
  constexpr uint32_t kBandRows = 64;
  GLenum type;
  UploadFormat(format, &type);
  gl.ActiveTexture(GL_TEXTURE0 + kScratchUnit);
  gl.BindTexture(GL_TEXTURE_2D, tex);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const size_t pitch = size_t{width} * BytesPerPixel(format);
  for (uint32_t y = 0; y < height; y += kBandRows)
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(y), width, std::min(kBandRows, height - y), GL_BGRA, type,
                     static_cast<const uint8_t*>(pixels) + y * pitch);
  gl.BindTexture(GL_TEXTURE_2D, 0);
}

// Textures of at least this many pixels are made and filled on the device's
// worker thread (when its context shares the device's) when their pixels are
// handed over whole; smaller ones cost less than the hand-over.
constexpr uint64_t kWorkerUploadPixels = 256 * 256;

// Makes level 0 of texture `tex` (its only level), from tightly packed rows of
// `pixels` or undefined without them. Unit kScratchUnit is left unbound.
void MakeLevel(gl::Api& gl, GLuint tex, uint32_t width, uint32_t height, uint32_t format, const void* pixels) {
  gl.ActiveTexture(GL_TEXTURE0 + kScratchUnit);
  gl.BindTexture(GL_TEXTURE_2D, tex);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Textures without alpha read as opaque whatever their fourth byte holds.
  if (format == FMT_X8R8G8B8) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  GLenum type;
  UploadFormat(format, &type);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  bool made = false;
  if (format == FMT_DXT5) {
    // A driver without block compression stores the pixels as they are.
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(kCompressedDxt5), width, height, 0, GL_BGRA, type, pixels);
    made = gl.GetError() == GL_NO_ERROR;
  }
  if (!made)
    gl.TexImage2D(GL_TEXTURE_2D, 0, format == FMT_A4R4G4B4 ? GL_RGBA4 : GL_RGBA8, width, height, 0, GL_BGRA, type,
                  pixels);
  gl.BindTexture(GL_TEXTURE_2D, 0);
}

class GLTexture final : public Texture {
 public:
  GLTexture(std::shared_ptr<Shared> s, uint32_t w, uint32_t h, uint32_t usage, uint32_t format)
      : m_s(std::move(s)), m_pixels(w, h, format), m_usage(usage) {}
  ~GLTexture() override {
    if (!m_s->alive) return;
    SettleBackCopy();
    if (m_s->targetChanged) m_s->targetChanged(this);
    if (m_job) m_s->worker->Wait(*m_job);
    auto& gl = m_s->gl;
    if (m_fbo) gl.DeleteFramebuffers(1, &m_fbo);
    if (m_depth) gl.DeleteRenderbuffers(1, &m_depth);
    if (m_tex) gl.DeleteTextures(1, &m_tex);
  }

  bool Create() {
    auto& gl = m_s->gl;
    gl.GenTextures(1, &m_tex);
    // A render target starts as zeros; other textures get their zeros only
    // when used before anything was written into them (EnsureDefined). A
    // large texture gets its storage with its pixels on the worker thread,
    // or when first used before them (Settle).
    const bool target = (m_usage & USAGE_RENDERTARGET) != 0;
    if (!target && uint64_t{m_pixels.Width()} * m_pixels.Height() >= kWorkerUploadPixels && m_s->worker &&
        m_s->worker->Ready()) {
      m_storageLate = true;
      return true;
    }
    MakeLevel(gl, m_tex, m_pixels.Width(), m_pixels.Height(), m_pixels.Format(), target ? m_pixels.Data() : nullptr);
    m_defined = target;
    if (target) m_pixels.Drop();
    if (!target) return gl.GetError() == GL_NO_ERROR;
    GLint previous = 0;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    gl.GenRenderbuffers(1, &m_depth);
    gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, m_pixels.Width(), m_pixels.Height());
    gl.GenFramebuffers(1, &m_fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_tex, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, previous);
    return complete && gl.GetError() == GL_NO_ERROR;
  }

  uint32_t Width() const override { return m_pixels.Width(); }
  uint32_t Height() const override { return m_pixels.Height(); }
  uint32_t Format() const override { return m_pixels.Format(); }
  uint32_t Usage() const override { return m_usage; }

  // No copy of the pixels is kept until something locks the texture; the
  // first lock reads them back from the device.
  Result LockRect(LockedRect* out, const Rect* rect, uint32_t flags) override {
    if (m_pixels.Locked()) return kErrInvalidCall;
    Settle();
    EnsureDefined();
    if (!(m_usage & USAGE_RENDERTARGET) && !m_pixels.Allocated() && m_s->alive) ReadBack();
    Result res = m_pixels.Lock(out, rect);
    if (!Succeeded(res)) return res;
    m_readOnly = (flags & LOCK_READONLY) != 0;
    // A render target's pixels live on the device: read the locked rectangle back.
    if ((m_usage & USAGE_RENDERTARGET) && m_s->alive && m_fbo) {
      Rect r = rect ? *rect
                    : Rect{0, 0, static_cast<int32_t>(m_pixels.Width()), static_cast<int32_t>(m_pixels.Height())};
      auto& gl = m_s->gl;
      GLint previous = 0;
      gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
      gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
      gl.PixelStorei(GL_PACK_ROW_LENGTH, m_pixels.Width());
      gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
      gl.ReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, GL_UNSIGNED_BYTE, out->bits);
      gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
      gl.BindFramebuffer(GL_READ_FRAMEBUFFER, previous);
    }
    return kOk;
  }

  Result UnlockRect() override {
    Rect r;
    Result res = m_pixels.Unlock(&r);
    if (!Succeeded(res) || !m_s->alive || m_readOnly) return res;
    if (m_pixels.Format() == FMT_DXT5) {
      // A compressed texture is written in whole blocks of 4 x 4 texels; the
      // copy in memory holds the texels around the rectangle.
      const auto w = static_cast<int32_t>(m_pixels.Width()), h = static_cast<int32_t>(m_pixels.Height());
      r = {r.left & ~3, r.top & ~3, std::min(w, (r.right + 3) & ~3), std::min(h, (r.bottom + 3) & ~3)};
    }
    SettleBackCopy();
    if ((m_usage & USAGE_RENDERTARGET) && m_s->targetChanged) m_s->targetChanged(this);
    auto& gl = m_s->gl;
    GLenum type;
    UploadFormat(m_pixels.Format(), &type);
    uint32_t bpp = BytesPerPixel(m_pixels.Format());
    gl.ActiveTexture(GL_TEXTURE0 + kScratchUnit);
    gl.BindTexture(GL_TEXTURE_2D, m_tex);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, m_pixels.Width());
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexSubImage2D(
        GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, GL_BGRA, type,
        m_pixels.Data() + static_cast<size_t>(r.top) * m_pixels.Pitch() + static_cast<size_t>(r.left) * bpp);
    m_s->stats.bytesUploaded += uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top) * bpp;
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    return kOk;
  }

  Result AdoptPixels(void* pixels, void (*release)(void*)) override {
    if (!pixels || !release) return kErrInvalidCall;
    if (m_pixels.Locked() || (m_usage & USAGE_RENDERTARGET) || !m_s->alive) {
      release(pixels);
      return kErrInvalidCall;
    }
    if (m_storageLate) {
      // The worker makes the storage from the pixels and frees them.
      gl::Api* gl = &m_s->gl;
      const GLuint tex = m_tex;
      const uint32_t w = m_pixels.Width(), h = m_pixels.Height(), format = m_pixels.Format();
      m_job = m_s->worker->Post([gl, tex, w, h, format, pixels, release] {
        MakeLevel(*gl, tex, w, h, format, nullptr);
        FillLevel(*gl, tex, w, h, format, pixels);
        release(pixels);
      });
      m_storageLate = false;
    } else {
      Settle();
      Upload(pixels);
      release(pixels);
    }
    m_pixels.Drop();
    m_defined = true;
    return kOk;
  }

  // A texture nothing was written into reads as zeros.
  void EnsureDefined() {
    if (!m_s->alive) return;
    Settle();
    if (m_defined) return;
    Upload(m_pixels.Data());
    m_defined = true;
  }

  // Before the device's thread uses the texture: the worker's upload has
  // finished, or the storage is made here when nothing was handed over.
  void Settle() {
    if (!m_s->alive) return;
    if (m_job) {
      m_s->worker->Wait(*m_job);
      m_job.reset();
    }
    if (m_storageLate) {
      MakeLevel(m_s->gl, m_tex, m_pixels.Width(), m_pixels.Height(), m_pixels.Format(), nullptr);
      m_storageLate = false;
    }
  }

  GLuint Name() const { return m_tex; }
  GLuint Framebuffer() const { return m_fbo; }

  // The back buffer still to be copied from this texture gets its copy now.
  void SettleBackCopy() {
    if (m_s->backSource == this) m_s->takeBackCopy();
  }

 private:
  // Writes the whole of level 0 from tightly packed rows.
  void Upload(const void* pixels) {
    FillLevel(m_s->gl, m_tex, m_pixels.Width(), m_pixels.Height(), m_pixels.Format(), pixels);
    m_s->stats.bytesUploaded += uint64_t{m_pixels.Width()} * m_pixels.Height() * BytesPerPixel(m_pixels.Format());
  }

  // Reads level 0 into the memory copy, through a framebuffer made for it.
  void ReadBack() {
    auto& gl = m_s->gl;
    GLenum type;
    UploadFormat(m_pixels.Format(), &type);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (m_pixels.Format() == FMT_DXT5) {
      // A compressed texture cannot be a framebuffer's: the driver expands it.
      gl.ActiveTexture(GL_TEXTURE0 + kScratchUnit);
      gl.BindTexture(GL_TEXTURE_2D, m_tex);
      gl.GetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, type, m_pixels.Data());
      gl.BindTexture(GL_TEXTURE_2D, 0);
      return;
    }
    GLint previous = 0;
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_tex, 0);
    gl.ReadPixels(0, 0, m_pixels.Width(), m_pixels.Height(), GL_BGRA, type, m_pixels.Data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, previous);
    gl.DeleteFramebuffers(1, &fbo);
  }

  std::shared_ptr<Shared> m_s;
  CpuPixels m_pixels;  // made on the first lock
  uint32_t m_usage;
  bool m_readOnly = false;
  bool m_defined = false;                // something was written into the texture
  bool m_storageLate = false;            // level 0 is not made yet
  std::shared_ptr<GLWorker::Job> m_job;  // the worker's upload of the pixels
  GLuint m_tex = 0, m_fbo = 0, m_depth = 0;
};

// A buffer object with a copy in memory that locks hand out; an unlock
// uploads the locked range, or only its written part. Index buffers keep the
// copy also so that a draw can check its indices before the device reads
// vertices through them. A lock that discards the buffer gets a new, empty
// store, so that the upload never waits for draws still reading the old one;
// only the locked range is uploaded into it (what lies outside a discarding
// lock is undefined).
//
// A mapped buffer (the dynamic vertex buffers the batch writes) hands out a
// mapping of the buffer object itself instead, written in place, and the
// unlock makes only the written bytes the device's. It has a few stores of
// its own that it writes in turn: a discarding lock moves on to the next one
// once the device has finished the draws that read it (it was left two
// discards ago), so no store is made or freed after the buffer's creation.
// A lock that promises not to overwrite what draws still read maps without
// waiting for them. Such a lock is for writing only.
template <class Buffer>
class GLBuffer : public Buffer {
 public:
  GLBuffer(std::shared_ptr<Shared> s, uint32_t length, uint32_t usage, bool mapped)
      : m_s(std::move(s)),
        m_length(length),
        m_usage((usage & USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW),
        m_mapped(mapped) {
    if (!m_mapped) m_shadow.resize(length);
    auto& gl = m_s->gl;
    const GLsizei stores = m_mapped ? kStores : 1;
    gl.GenBuffers(stores, m_stores);
    for (GLsizei i = 0; i < stores; ++i) {
      gl.BindBuffer(GL_COPY_WRITE_BUFFER, m_stores[i]);
      gl.BufferData(GL_COPY_WRITE_BUFFER, length, nullptr, m_usage);
    }
    m_buffer = m_stores[0];
  }
  ~GLBuffer() override {
    if (!m_s->alive) return;
    m_s->gl.DeleteBuffers(m_mapped ? kStores : 1, m_stores);
  }
  uint32_t Length() const override { return m_length; }
  Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override {
    if (!out || m_locked || offset > m_length) return kErrInvalidCall;
    if (size == 0) size = m_length - offset;
    if (size > m_length - offset) return kErrInvalidCall;
    void* p = m_mapped ? Map(offset, size, flags) : m_shadow.data() + offset;
    if (!p) return kErrInvalidCall;
    m_locked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    m_discard = (flags & LOCK_DISCARD) != 0;
    *out = p;
    return kOk;
  }
  Result Unlock() override { return Finish(m_lockSize); }
  GLuint Name() const { return m_buffer; }
  const uint8_t* Data() const { return m_shadow.data(); }

 protected:
  // Ends the lock; the first `written` bytes of the locked range reach the device.
  Result Finish(uint32_t written) {
    if (!m_locked) return kErrInvalidCall;
    m_locked = false;
    written = std::min(written, m_lockSize);
    if (!m_s->alive) return kOk;
    auto& gl = m_s->gl;
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    if (m_mapped) {
      if (written) gl.FlushMappedBufferRange(GL_COPY_WRITE_BUFFER, 0, written);
      gl.UnmapBuffer(GL_COPY_WRITE_BUFFER);
    } else if (written) {
      if (m_discard) gl.BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_length), nullptr, m_usage);
      gl.BufferSubData(GL_COPY_WRITE_BUFFER, m_lockOffset, written, m_shadow.data() + m_lockOffset);
    }
    m_s->stats.bytesUploaded += written;
    return kOk;
  }

 private:
  void* Map(uint32_t offset, uint32_t size, uint32_t flags) {
    if (!m_s->alive || size == 0) return nullptr;
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    auto& gl = m_s->gl;
    // A discarding lock takes the next store, whose draws are done; either
    // lock then maps without waiting for earlier draws.
    if (flags & LOCK_DISCARD) NextStore();
    gl.BindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    if (flags & (LOCK_DISCARD | LOCK_NOOVERWRITE)) access |= GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    return gl.MapBufferRange(GL_COPY_WRITE_BUFFER, offset, size, access);
  }

  // Leaves the current store behind, read by draws of this frame at the
  // latest, and makes the next one current, once the draws that read that
  // one have finished (the frames' fences tell).
  void NextStore() {
    m_left[m_current] = m_s->frame + 1;
    m_s->storeLeft = true;
    m_current = (m_current + 1) % kStores;
    m_buffer = m_stores[m_current];
    if (const uint64_t left = std::exchange(m_left[m_current], 0)) m_s->WaitForFrame(left - 1);
  }

  static constexpr GLsizei kStores = 3;

  std::shared_ptr<Shared> m_s;
  std::vector<uint8_t> m_shadow;  // empty for a mapped buffer
  uint32_t m_length;
  GLenum m_usage;
  bool m_mapped;
  GLuint m_stores[kStores] = {};  // a mapped buffer's stores; one otherwise
  uint64_t m_left[kStores] = {};  // 1 + the frame each store was left behind in; 0: never left
  GLsizei m_current = 0;
  GLuint m_buffer = 0;  // the current store
  bool m_locked = false;
  bool m_discard = false;
  uint32_t m_lockOffset = 0, m_lockSize = 0;
};

class GLVertexBuffer final : public GLBuffer<VertexBuffer> {
 public:
  GLVertexBuffer(std::shared_ptr<Shared> s, uint32_t length, uint32_t usage)
      : GLBuffer(std::move(s), length, usage, (usage & USAGE_DYNAMIC) != 0), m_usage(usage) {}
  uint32_t Usage() const override { return m_usage; }
  Result UnlockWritten(uint32_t bytes) override { return Finish(bytes); }

 private:
  uint32_t m_usage;
};

class GLIndexBuffer final : public GLBuffer<IndexBuffer> {
 public:
  GLIndexBuffer(std::shared_ptr<Shared> s, uint32_t length, uint32_t usage, uint32_t format)
      : GLBuffer(std::move(s), length, usage, false), m_format(format) {}
  uint32_t Format() const override { return m_format; }

 private:
  uint32_t m_format;
};

// Where an indexed draw takes its indices from.
struct IndexSource {
  GLuint buffer = 0;
  GLenum type = 0;
  uintptr_t offset = 0;
};

struct Uniforms {
  GLint world, view, proj, pixelShift, fogSource, texture, hasTexture, flat, colourOp, colourArg1, colourArg2, alphaOp,
      alphaArg1, alphaArg2, alphaTest, alphaFunc, alphaRef, fogMode, fogColour, fogStart, fogEnd, fogDensity,
      viewportSize, lastPixel, lastSegment;
  GLint lighting, ambient, matAmbient, matEmissive, lightDiffuse, lightPosRange, lightDirType, lightAtt;
};

struct Program {
  GLuint id = 0;
  Uniforms u{};
};

class GLDevice final : public Device {
 public:
  GLDevice(std::shared_ptr<Shared> s, Window* window, const PresentParams& params)
      : m_s(std::move(s)), m_gl(m_s->gl), m_window(window), m_params(params) {}

  ~GLDevice() override {
    if (!m_s->alive) return;
    StopTextlessCopy();
    CountDrawnPixels(false);
    ForgetBackCopy();
    DestroyBackBuffer();
    DeleteTargetCopy();
    if (m_main.id) m_gl.DeleteProgram(m_main.id);
    if (m_lines.id) m_gl.DeleteProgram(m_lines.id);
    if (m_textured.id) m_gl.DeleteProgram(m_textured.id);
    if (m_vao) m_gl.DeleteVertexArrays(1, &m_vao);
    if (m_streamBuffer) m_gl.DeleteBuffers(1, &m_streamBuffer);
    if (m_streamIndexBuffer) m_gl.DeleteBuffers(1, &m_streamIndexBuffer);
    m_gl.DeleteSamplers(kMaxStages, m_samplers.data());
  }

  bool Init(std::string* error) {
    if (!BuildProgram(error)) return false;
    m_gl.GenVertexArrays(1, &m_vao);
    m_gl.BindVertexArray(m_vao);
    m_gl.GenBuffers(1, &m_streamBuffer);
    m_gl.GenBuffers(1, &m_streamIndexBuffer);
    m_gl.GenSamplers(kMaxStages, m_samplers.data());
    for (uint32_t i = 0; i < kMaxStages; ++i) m_gl.BindSampler(i, m_samplers[i]);
    m_gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    m_gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    m_gl.Disable(GL_DITHER);
    m_gl.Disable(GL_FRAMEBUFFER_SRGB);
    m_gl.Disable(GL_MULTISAMPLE);
    m_gl.BlendEquation(GL_FUNC_ADD);
    if (!CreateBackBuffer()) {
      *error = "the back buffer could not be created";
      return false;
    }
    ApplyDefaults();
    return m_gl.GetError() == GL_NO_ERROR || (*error = "OpenGL reported an error during set-up", false);
  }

  Result TestCooperativeLevel() override { return kOk; }

  Result Reset(PresentParams* params) override {
    if (!params || params->backBufferWidth == 0 || params->backBufferHeight == 0) return kErrInvalidCall;
    if (params->multiSampleType > static_cast<uint32_t>(m_s->maxSamples)) return kErrInvalidCall;
    m_params = *params;
    m_s->context->SetSwapInterval(params->presentationInterval == kPresentIntervalImmediate ? 0 : 1);
    StopTextlessCopy();
    ForgetBackCopy();
    m_inWindow = false;
    DestroyBackBuffer();
    if (!CreateBackBuffer()) return kErrOutOfVideoMemory;
    ApplyDefaults();
    return kOk;
  }

  Result BeginScene() override {
    if (m_inScene) return kErrInvalidCall;
    m_inScene = true;
    return kOk;
  }

  Result EndScene() override {
    if (!m_inScene) return kErrInvalidCall;
    m_inScene = false;
    return kOk;
  }

  Result Present() override {
    int w = 0, h = 0;
    if (!m_s->context->DrawableSize(m_window, &w, &h)) {
      CollectDrawnPixels();
      ++m_s->stats.presents;
      ForgetBackCopy();
      // Without a window the frame is waited for, as a window's swap waits:
      // otherwise the renderer queues frames that nothing reads back.
      m_gl.Finish();
      m_s->EndFrame(true);
      return kOk;
    }
    CollectDrawnPixels();
    const bool unscaled = m_params.backBufferWidth == static_cast<uint32_t>(w) &&
                          m_params.backBufferHeight == static_cast<uint32_t>(h);
    if (m_inWindow && unscaled) {
      ++m_s->stats.presents;
      ++m_s->stats.windowFrames;
      m_s->context->Swap(m_window);
      m_s->EndFrame(false);
      m_inWindow = false;
      BindTarget();
      ApplyViewport();
      return kOk;
    }
    TakeWindowCopy();
    if (!unscaled) TakeBackCopy();
    ResolveBackBuffer();
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backSource   ? m_backSource->Framebuffer()
                                              : m_resolveFbo ? m_resolveFbo
                                                             : m_backFbo);
    ForgetBackCopy();
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Row 0 of the back buffer is the top of the picture; the window's row 0 is its bottom.
    m_gl.BlitFramebuffer(0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                         unscaled ? GL_NEAREST : GL_LINEAR);
    m_s->stats.pixelsFilled += uint64_t(w) * uint64_t(h);
    ++m_s->stats.presents;
    m_s->context->Swap(m_window);
    m_s->EndFrame(false);
    BindTarget();
    ApplyColourMask();
    return kOk;
  }

  Result GetDeviceCaps(DeviceCaps* out) override;

  const DeviceStatistics* Statistics() const override { return &m_s->stats; }

  // The copy is put off: Present copies `source` straight to the window,
  // with the back buffer's flip, in place of drawing it into the back buffer
  // and copying that. Whatever would see the back buffer first (a draw or
  // clear into it, a read, a present that scales) takes the copy into the
  // back buffer then, as does a change to `source` (drawn into, written or
  // freed). A multisampled back buffer takes no copy from a texture.
  Result CopyToBackBuffer(Texture* source) override {
    auto* t = static_cast<GLTexture*>(source);
    if (m_textless.on || !t || !(t->Usage() & USAGE_RENDERTARGET) || !t->Framebuffer() || t == m_target ||
        t->Width() != m_params.backBufferWidth || t->Height() != m_params.backBufferHeight || m_params.multiSampleType)
      return kErrNotAvailable;
    // The copy covers the whole back buffer: what the window held goes.
    if (m_inWindow) {
      m_inWindow = false;
      BindTarget();
      ApplyViewport();
    }
    m_backSource = t;
    m_s->backSource = t;
    m_s->takeBackCopy = [this] { TakeBackCopy(); };
    return kOk;
  }

  Result DrawIntoWindow() override {
    if (m_inWindow) return kOk;
    int w = 0, h = 0;
    if (m_textless.on || !m_s->context->DrawableSize(m_window, &w, &h) || m_params.multiSampleType ||
        m_params.backBufferWidth != static_cast<uint32_t>(w) || m_params.backBufferHeight != static_cast<uint32_t>(h) ||
        !WindowMatchesBackBuffer())
      return kErrNotAvailable;
    ForgetBackCopy();
    m_inWindow = true;
    BindTarget();
    ApplyViewport();
    return kOk;
  }

  bool StartTextlessCopy() override {
    if (m_textless.on) return true;
    if (m_params.multiSampleType) return false;
    TakeWindowCopy();
    TakeBackCopy();
    const GLsizei w = static_cast<GLsizei>(m_params.backBufferWidth),
                  h = static_cast<GLsizei>(m_params.backBufferHeight);
    m_gl.GenRenderbuffers(2, m_textless.backRb);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_textless.backRb[0]);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_textless.backRb[1]);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    m_gl.GenFramebuffers(1, &m_textless.backFbo);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_textless.backFbo);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_textless.backRb[0]);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_textless.backRb[1]);
    m_textless.on = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (m_textless.on) {
      CopyPixels(m_backFbo, m_textless.backFbo, w, h);
      m_s->targetChanged = [this](const void* target) { ForgetTextlessTarget(target); };
      if (m_target) TextlessOf(m_target);
    } else {
      StopTextlessCopy();
    }
    BindTarget();
    ApplyViewport();
    return m_textless.on;
  }

  void MarkText(int32_t text) override { m_textless.text = text < 0 ? -1 : text; }

  Result ReadTextlessPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) override {
    if (!m_textless.on) return kErrNotAvailable;
    return ReadFramebuffer(m_textless.backFbo, static_cast<int32_t>(m_params.backBufferWidth),
                           static_cast<int32_t>(m_params.backBufferHeight), x, y, width, height, out);
  }

  std::vector<TextBox> TextBoxes() const override {
    const auto found = m_textless.boxes.find(nullptr);
    if (found == m_textless.boxes.end()) return {};
    std::vector<TextBox> boxes;
    for (TextBox b : found->second) {
      b.left = std::max(b.left, 0);
      b.top = std::max(b.top, 0);
      b.right = std::min(b.right, static_cast<int32_t>(m_params.backBufferWidth));
      b.bottom = std::min(b.bottom, static_cast<int32_t>(m_params.backBufferHeight));
      if (b.left < b.right && b.top < b.bottom) boxes.push_back(b);
    }
    return boxes;
  }

  void StopTextlessCopy() override {
    if (m_s->targetChanged) m_s->targetChanged = nullptr;
    for (auto& [texture, copy] : m_textless.targets) DeleteTextlessTarget(copy);
    m_textless.targets.clear();
    m_textless.boxes.clear();
    if (m_textless.backFbo) m_gl.DeleteFramebuffers(1, &m_textless.backFbo);
    if (m_textless.backRb[0]) m_gl.DeleteRenderbuffers(2, m_textless.backRb);
    m_textless.backFbo = m_textless.backRb[0] = m_textless.backRb[1] = 0;
    m_textless.on = false;
    m_textless.text = -1;
    if (m_s->alive) BindTarget();
  }

  void CountDrawnPixels(bool on) override {
    if (on == (m_pixelQuery != 0)) return;
    if (on) {
      m_gl.GenQueries(1, &m_pixelQuery);
      m_gl.BeginQuery(GL_SAMPLES_PASSED, m_pixelQuery);
      return;
    }
    CollectDrawnPixels();
    m_gl.EndQuery(GL_SAMPLES_PASSED);
    m_gl.DeleteQueries(1, &m_pixelQuery);
    m_pixelQuery = 0;
  }

  Result SetRenderState(uint32_t state, uint32_t value) override {
    if (state >= kRenderStateCount) return kErrInvalidCall;
    m_states.render[state] = value;
    ApplyRenderState(state);
    return kOk;
  }

  Result SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) override {
    if (stage >= kMaxStages || type >= kSamplerStateCount) return kErrInvalidCall;
    m_states.sampler[stage][type] = value;
    ApplySampler(stage, type);
    return kOk;
  }

  Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
    if (stage >= kMaxStages || type >= kStageStateCount) return kErrInvalidCall;
    m_states.stage[stage][type] = value;
    return kOk;
  }

  Result SetTransform(uint32_t kind, const float m[16]) override {
    if (!m) return kErrInvalidCall;
    float* dst = kind == TS_WORLD ? m_world : kind == TS_VIEW ? m_view : kind == TS_PROJECTION ? m_proj : nullptr;
    if (!dst) return kErrInvalidCall;
    std::copy(m, m + 16, dst);
    return kOk;
  }

  Result SetLight(uint32_t index, const Light& light) override {
    if (index >= kMaxLights) return kErrInvalidCall;
    m_lights[index] = light;
    return kOk;
  }

  Result LightEnable(uint32_t index, bool on) override {
    if (index >= kMaxLights) return kErrInvalidCall;
    m_lightOn[index] = on;
    return kOk;
  }

  Result SetMaterial(const Material& material) override {
    m_material = material;
    return kOk;
  }

  Result SetViewport(const Viewport& vp) override {
    if (vp.width <= 0 || vp.height <= 0) return kErrInvalidCall;
    m_viewport = vp;
    ApplyViewport();
    m_gl.DepthRange(vp.minZ, vp.maxZ);
    return kOk;
  }

  Result GetViewport(Viewport* out) override {
    if (!out) return kErrInvalidCall;
    *out = m_viewport;
    return kOk;
  }

  Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override {
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & CLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & CLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    if (!bits) return kOk;
    if (!m_target) TakeBackCopy();
    const GLuint copy = m_textless.on ? TextlessFramebuffer() : 0;
    m_gl.Enable(GL_SCISSOR_TEST);
    m_gl.Scissor(m_viewport.x, BoundRow(m_viewport.y, m_viewport.height), m_viewport.width, m_viewport.height);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.DepthMask(GL_TRUE);
    m_gl.StencilMask(0xFFFFFFFFu);
    m_gl.ClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                    ((colour >> 24) & 0xFF) / 255.0f);
    m_gl.ClearDepth(z);
    m_gl.ClearStencil(static_cast<GLint>(stencil));
    m_gl.Clear(bits);
    if (copy) {
      m_gl.BindFramebuffer(GL_FRAMEBUFFER, copy);
      m_gl.Clear(bits);
      BindTarget();
    }
    if (bits & GL_COLOR_BUFFER_BIT) m_s->stats.pixelsFilled += VisibleViewportPixels();
    m_gl.Disable(GL_SCISSOR_TEST);
    ApplyColourMask();
    m_gl.DepthMask(m_states.render[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    m_gl.StencilMask(m_states.render[RS_STENCILWRITEMASK]);
    return kOk;
  }

  Result CreateTexture(uint32_t width, uint32_t height, uint32_t, uint32_t usage, uint32_t format, uint32_t,
                       Texture** out) override {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    uint32_t maxSize = MaxTextureSize();
    if (width == 0 || height == 0 || width > maxSize || height > maxSize) return kErrInvalidCall;
    if (format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8 && format != FMT_A4R4G4B4 &&
        (format != FMT_DXT5 || (usage & USAGE_RENDERTARGET)))
      return kErrInvalidCall;
    auto* t = new GLTexture(m_s, width, height, usage, format);
    if (!t->Create()) {
      delete t;
      BindTarget();
      return kErrOutOfVideoMemory;
    }
    *out = t;
    return kOk;
  }

  Result SetTexture(uint32_t stage, Texture* texture) override {
    if (stage >= kMaxStages) return kErrInvalidCall;
    m_textures[stage] = static_cast<GLTexture*>(texture);
    if (texture) m_textures[stage]->EnsureDefined();
    m_gl.ActiveTexture(GL_TEXTURE0 + stage);
    m_gl.BindTexture(GL_TEXTURE_2D, texture ? m_textures[stage]->Name() : 0);
    return kOk;
  }

  Result SetRenderTarget(uint32_t index, Texture* target) override {
    if (index != 0) return target ? kErrInvalidCall : kOk;  // one colour target at a time
    if (target && !(target->Usage() & USAGE_RENDERTARGET)) return kErrInvalidCall;
    if (target && target == m_backSource) TakeBackCopy();
    m_target = static_cast<GLTexture*>(target);
    if (m_textless.on && m_target) TextlessOf(m_target);
    BindTarget();
    Viewport vp;
    vp.width = static_cast<int32_t>(target ? target->Width() : m_params.backBufferWidth);
    vp.height = static_cast<int32_t>(target ? target->Height() : m_params.backBufferHeight);
    return SetViewport(vp);
  }

  Texture* GetRenderTarget(uint32_t index) override { return index == 0 ? m_target : nullptr; }

  Result ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out) override {
    if (!m_target) {
      TakeWindowCopy();
      TakeBackCopy();
    }
    GLuint source = m_target ? m_target->Framebuffer() : m_backFbo;
    if (!m_target && m_params.multiSampleType) {
      ResolveBackBuffer();
      source = m_resolveFbo;
    }
    return ReadFramebuffer(source, m_target ? m_target->Width() : m_params.backBufferWidth,
                           m_target ? m_target->Height() : m_params.backBufferHeight, x, y, width, height, out);
  }

  // Reads a rectangle of a framebuffer of tw x th pixels (rows from the
  // top, B, G, R, A); what lies outside it reads as zeros.
  Result ReadFramebuffer(GLuint source, int32_t tw, int32_t th, int32_t x, int32_t y, int32_t width, int32_t height,
                         uint8_t* out) {
    if (!out || width <= 0 || height <= 0) return kErrInvalidCall;
    std::memset(out, 0, static_cast<size_t>(width) * height * 4);
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, tw);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, th);
    if (x0 >= x1 || y0 >= y1) return kOk;
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    m_gl.PixelStorei(GL_PACK_ROW_LENGTH, width);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    uint8_t* dst = out + ((y0 - y) * width + (x0 - x)) * 4;
    m_gl.ReadPixels(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(x1 - x0),
                    static_cast<GLsizei>(y1 - y0), GL_BGRA, GL_UNSIGNED_BYTE, dst);
    m_gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    BindTarget();
    return m_gl.GetError() == GL_NO_ERROR ? kOk : kErrInvalidCall;
  }

  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, uint32_t, VertexBuffer** out) override {
    if (!out || length == 0) return kErrInvalidCall;
    *out = new GLVertexBuffer(m_s, length, usage);
    return kOk;
  }

  Result SetFVF(uint32_t fvf) override {
    m_fvf = fvf;
    if (fvf) m_decl = nullptr;
    return kOk;
  }

  Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override {
    if (!elements || !out) return kErrInvalidCall;
    *out = new ElementListDeclaration(elements);
    return kOk;
  }

  Result SetVertexDeclaration(VertexDeclaration* declaration) override {
    m_decl = static_cast<ElementListDeclaration*>(declaration);
    if (m_decl) m_fvf = 0;
    return kOk;
  }

  Result CreateShader(const char* vertex, const char* fragment, const char* const* attributes, uint32_t attributeCount,
                      Shader** out, ShaderMessages* messages) override {
    if (!out) return kErrInvalidCall;
    *out = nullptr;
    auto* shader = new GLShaderProgram(m_s, &m_gl, &m_s->alive);
    const bool built = shader->Build(vertex, fragment, attributes, attributeCount, messages);
    m_gl.BindVertexArray(m_vao);
    if (!built) {
      delete shader;
      return kErrInvalidCall;
    }
    *out = shader;
    return kOk;
  }

  Result SetShader(Shader* shader) override {
    m_shader = static_cast<GLShaderProgram*>(shader);
    return kOk;
  }

  Result SetShaderConstantF(uint32_t stage, uint32_t reg, const float* data, uint32_t count) override {
    return m_shaderRegisters.SetF(stage, reg, data, count);
  }

  Result SetShaderConstantI(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) override {
    return m_shaderRegisters.SetI(stage, reg, data, count);
  }

  Result SetShaderConstantB(uint32_t stage, uint32_t reg, const int32_t* data, uint32_t count) override {
    return m_shaderRegisters.SetB(stage, reg, data, count);
  }

  Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override {
    if (stream != 0) return kErrInvalidCall;
    m_stream = static_cast<GLVertexBuffer*>(buffer);
    m_streamOffset = offset;
    m_streamStride = stride;
    return kOk;
  }

  Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override {
    if (!m_stream || m_streamStride == 0) return kErrInvalidCall;
    uint32_t count = VertexCountOf(type, primitiveCount);
    uint64_t end = m_streamOffset + (static_cast<uint64_t>(startVertex) + count) * m_streamStride;
    if (end > m_stream->Length()) return kErrInvalidCall;
    return Draw(type, count, m_stream->Name(), m_streamOffset + startVertex * m_streamStride, m_streamStride);
  }

  Result DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* data, uint32_t stride) override {
    if (!data || stride == 0) return kErrInvalidCall;
    uint32_t count = VertexCountOf(type, primitiveCount);
    if (m_textless.on) KeepTextBoxes(static_cast<const uint8_t*>(data), count, stride, type == PT_TRIANGLELIST ? 6 : 0);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, data, GL_STREAM_DRAW);
    m_s->stats.bytesUploaded += uint64_t{count} * stride;
    const Result drawn = Draw(type, count, m_streamBuffer, 0, stride);
    if (!m_textless.spanned.empty()) SettleSpannedTexts();
    return drawn;
  }

  Result CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t, IndexBuffer** out) override {
    if (!out || length == 0 || IndexSize(format) == 0) return kErrInvalidCall;
    *out = new GLIndexBuffer(m_s, length, usage, format);
    return kOk;
  }

  Result SetIndices(IndexBuffer* indices) override {
    m_indices = static_cast<GLIndexBuffer*>(indices);
    return kOk;
  }

  Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                              uint32_t startIndex, uint32_t primitiveCount) override {
    if (!m_stream || !m_indices || m_streamStride == 0) return kErrInvalidCall;
    const uint32_t count = VertexCountOf(type, primitiveCount);
    const uint32_t indexSize = IndexSize(m_indices->Format());
    if ((uint64_t{startIndex} + count) * indexSize > m_indices->Length()) return kErrInvalidCall;
    const uint8_t* indices = m_indices->Data() + static_cast<size_t>(startIndex) * indexSize;
    if (!IndicesWithin(indices, m_indices->Format(), count, minIndex, numVertices)) return kErrInvalidCall;
    // The vertex of index 0 is at `base`; the indices reach no vertex before minIndex.
    if (baseVertex < 0) return kErrInvalidCall;
    const uint64_t base = m_streamOffset + uint64_t{static_cast<uint32_t>(baseVertex)} * m_streamStride;
    if (base + (uint64_t{minIndex} + numVertices) * m_streamStride > m_stream->Length()) return kErrInvalidCall;
    const IndexSource source{m_indices->Name(), IndexType(m_indices->Format()),
                             static_cast<uintptr_t>(startIndex) * indexSize};
    return Draw(type, count, m_stream->Name(), static_cast<uint32_t>(base), m_streamStride, &source);
  }

  Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                const void* indices, uint32_t indexFormat, const void* vertices,
                                uint32_t stride) override {
    if (!indices || !vertices || stride == 0 || IndexSize(indexFormat) == 0) return kErrInvalidCall;
    const uint32_t count = VertexCountOf(type, primitiveCount);
    if (!IndicesWithin(indices, indexFormat, count, minIndex, numVertices)) return kErrInvalidCall;
    if (m_textless.on)
      KeepTextBoxes(static_cast<const uint8_t*>(vertices) + size_t{minIndex} * stride, numVertices, stride, 4);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_streamBuffer);
    m_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uint64_t{minIndex} + numVertices) * stride, vertices,
                    GL_STREAM_DRAW);
    m_gl.BindBuffer(GL_COPY_WRITE_BUFFER, m_streamIndexBuffer);
    m_gl.BufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(count) * IndexSize(indexFormat), indices,
                    GL_STREAM_DRAW);
    m_s->stats.bytesUploaded += (uint64_t{minIndex} + numVertices) * stride + uint64_t{count} * IndexSize(indexFormat);
    const IndexSource source{m_streamIndexBuffer, IndexType(indexFormat), 0};
    const Result drawn = Draw(type, count, m_streamBuffer, 0, stride, &source);
    if (!m_textless.spanned.empty()) SettleSpannedTexts();
    return drawn;
  }

  void Release() override { delete this; }

 private:
  static GLenum IndexType(uint32_t format) { return format == FMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT; }

  // Draws `count` vertices, in order or through the indices of `indices`.
  void Submit(uint32_t type, uint32_t count, const IndexSource* indices) {
    if (indices) {
      m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
      m_gl.DrawElements(PrimitiveMode(type), static_cast<GLsizei>(count), indices->type,
                        reinterpret_cast<const void*>(indices->offset));
    } else {
      m_gl.DrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
    }
  }

  uint32_t MaxTextureSize() const { return std::min<uint32_t>(8192, static_cast<uint32_t>(m_s->maxTextureSize)); }

  GLuint Compile(GLenum kind, const char* src, std::string* error) {
    GLuint sh = m_gl.CreateShader(kind);
    m_gl.ShaderSource(sh, 1, &src, nullptr);
    m_gl.CompileShader(sh);
    GLint ok = 0;
    m_gl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      m_gl.GetShaderInfoLog(sh, sizeof log, nullptr, log);
      *error = std::string("shader compile failed: ") + log;
      m_gl.DeleteShader(sh);
      return 0;
    }
    return sh;
  }

  bool Link(Program* p, const char* fragment, const char* geometry, std::string* error) {
    GLuint shaders[3] = {Compile(GL_VERTEX_SHADER, kVertexShader, error), Compile(GL_FRAGMENT_SHADER, fragment, error),
                         geometry ? Compile(GL_GEOMETRY_SHADER, geometry, error) : 0};
    const bool compiled = shaders[0] && shaders[1] && (!geometry || shaders[2]);
    if (compiled) {
      p->id = m_gl.CreateProgram();
      for (GLuint sh : shaders)
        if (sh) m_gl.AttachShader(p->id, sh);
      m_gl.LinkProgram(p->id);
    }
    for (GLuint sh : shaders)
      if (sh) m_gl.DeleteShader(sh);
    if (!compiled) return false;
    GLint ok = 0;
    m_gl.GetProgramiv(p->id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      m_gl.GetProgramInfoLog(p->id, sizeof log, nullptr, log);
      *error = std::string("shader link failed: ") + log;
      return false;
    }
    m_gl.UseProgram(p->id);
    auto loc = [&](const char* n) { return m_gl.GetUniformLocation(p->id, n); };
    p->u = {loc("u_world"),       loc("u_view"),         loc("u_proj"),          loc("u_pixelShift"),
            loc("u_fogSource"),   loc("u_texture"),      loc("u_hasTexture"),    loc("u_flat"),
            loc("u_colourOp"),    loc("u_colourArg1"),   loc("u_colourArg2"),    loc("u_alphaOp"),
            loc("u_alphaArg1"),   loc("u_alphaArg2"),    loc("u_alphaTest"),     loc("u_alphaFunc"),
            loc("u_alphaRef"),    loc("u_fogMode"),      loc("u_fogColour"),     loc("u_fogStart"),
            loc("u_fogEnd"),      loc("u_fogDensity"),   loc("u_viewportSize"),  loc("u_lastPixel"),
            loc("u_lastSegment"), loc("u_lighting"),     loc("u_ambient"),       loc("u_matAmbient"),
            loc("u_matEmissive"), loc("u_lightDiffuse"), loc("u_lightPosRange"), loc("u_lightDirType"),
            loc("u_lightAtt")};
    m_gl.Uniform1i(p->u.texture, 0);
    return true;
  }

  bool BuildProgram(std::string* error) {
    return Link(&m_main, kFragmentShader.c_str(), nullptr, error) &&
           Link(&m_lines, kFragmentShader.c_str(), kLineGeometryShader, error) &&
           Link(&m_textured, kTexturedFragmentShader.c_str(), nullptr, error);
  }

  bool CreateBackBuffer() {
    GLsizei w = m_params.backBufferWidth, h = m_params.backBufferHeight;
    GLsizei samples = m_params.multiSampleType;
    if (w <= 0 || h <= 0) return false;
    m_gl.GenRenderbuffers(2, m_backRb);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_backRb[0]);
    m_gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_backRb[1]);
    m_gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    m_gl.GenFramebuffers(1, &m_backFbo);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_backFbo);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_backRb[0]);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backRb[1]);
    bool ok = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples) {
      m_gl.GenRenderbuffers(1, &m_resolveRb);
      m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_resolveRb);
      m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
      m_gl.GenFramebuffers(1, &m_resolveFbo);
      m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_resolveFbo);
      m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveRb);
      ok = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (samples) m_gl.Enable(GL_MULTISAMPLE);
    else m_gl.Disable(GL_MULTISAMPLE);
    m_target = nullptr;
    BindTarget();
    return ok;
  }

  void DestroyBackBuffer() {
    if (m_backFbo) m_gl.DeleteFramebuffers(1, &m_backFbo);
    if (m_backRb[0]) m_gl.DeleteRenderbuffers(2, m_backRb);
    if (m_resolveFbo) m_gl.DeleteFramebuffers(1, &m_resolveFbo);
    if (m_resolveRb) m_gl.DeleteRenderbuffers(1, &m_resolveRb);
    m_backFbo = m_resolveFbo = m_resolveRb = 0;
    m_backRb[0] = m_backRb[1] = 0;
  }

  void ResolveBackBuffer() {
    if (!m_resolveFbo) return;
    GLsizei w = m_params.backBufferWidth, h = m_params.backBufferHeight;
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backFbo);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFbo);
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_s->stats.pixelsFilled += uint64_t(w) * uint64_t(h);
    BindTarget();
  }

  // Makes the put-off copy of CopyToBackBuffer into the back buffer.
  void TakeBackCopy() {
    if (!m_backSource) return;
    const GLuint source = m_backSource->Framebuffer();
    ForgetBackCopy();
    const GLint w = static_cast<GLint>(m_params.backBufferWidth), h = static_cast<GLint>(m_params.backBufferHeight);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_backFbo);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_s->stats.pixelsFilled += uint64_t(w) * uint64_t(h);
    BindTarget();
    ApplyColourMask();
  }

  void ForgetBackCopy() {
    if (m_s->backSource == m_backSource) {
      m_s->backSource = nullptr;
      m_s->takeBackCopy = nullptr;
    }
    m_backSource = nullptr;
  }

  // The pixels of the viewport that lie on the bound target.
  uint64_t VisibleViewportPixels() const {
    const int64_t tw = m_target ? m_target->Width() : m_params.backBufferWidth;
    const int64_t th = m_target ? m_target->Height() : m_params.backBufferHeight;
    const int64_t x0 = std::max<int64_t>(m_viewport.x, 0), y0 = std::max<int64_t>(m_viewport.y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{m_viewport.x} + m_viewport.width, tw);
    const int64_t y1 = std::min<int64_t>(int64_t{m_viewport.y} + m_viewport.height, th);
    return x0 < x1 && y0 < y1 ? static_cast<uint64_t>((x1 - x0) * (y1 - y0)) : 0;
  }

  // Adds the fragments drawn since the last collection and starts counting
  // afresh. The wait for the count is what makes counting costly.
  void CollectDrawnPixels() {
    if (!m_pixelQuery) return;
    m_gl.EndQuery(GL_SAMPLES_PASSED);
    GLuint64 samples = 0;
    m_gl.GetQueryObjectui64v(m_pixelQuery, GL_QUERY_RESULT, &samples);
    m_s->stats.pixelsFilled += samples;
    m_gl.BeginQuery(GL_SAMPLES_PASSED, m_pixelQuery);
  }

  // Binds the target, or the back buffer: the window's framebuffer during a
  // frame drawn into the window. Clip control follows the binding, so that
  // clip +y stays the top of the picture.
  void BindTarget() {
    const bool window = !m_target && m_inWindow;
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_target ? m_target->Framebuffer() : window ? 0 : m_backFbo);
    if (window != m_lowerLeft) {
      m_lowerLeft = window;
      m_gl.ClipControl(window ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    }
  }

  // The bound framebuffer's row of a top-down row y of a band h rows high.
  GLint BoundRow(int32_t y, int32_t h) const {
    return m_lowerLeft ? static_cast<GLint>(int64_t{m_params.backBufferHeight} - y - h) : y;
  }

  void ApplyViewport() {
    m_gl.Viewport(m_viewport.x, BoundRow(m_viewport.y, m_viewport.height), m_viewport.width, m_viewport.height);
  }

  // Whether the window's framebuffer keeps what the back buffer keeps: 8
  // bits of alpha (destination-alpha blending reads it), 24 of depth and 8
  // of stencil. Asked once.
  bool WindowMatchesBackBuffer() {
    if (m_windowMatch < 0) {
      GLint alpha = 0, depth = 0, stencil = 0;
      m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
      m_gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                               &alpha);
      m_gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
      m_gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                               &stencil);
      m_windowMatch = m_gl.GetError() == GL_NO_ERROR && alpha == 8 && depth == 24 && stencil == 8 ? 1 : 0;
      BindTarget();
    }
    return m_windowMatch == 1;
  }

  // Ends a frame drawn into the window: its pixels become the back buffer's
  // (the window's rows are bottom-up), and the frame goes on there.
  void TakeWindowCopy() {
    if (!m_inWindow) return;
    m_inWindow = false;
    const GLint w = static_cast<GLint>(m_params.backBufferWidth), h = static_cast<GLint>(m_params.backBufferHeight);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_backFbo);
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Depth and stencil come along where the two formats allow a copy; a
    // refusal leaves them as they were, and its error is not the caller's.
    m_gl.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    m_gl.GetError();
    m_s->stats.pixelsFilled += uint64_t(w) * uint64_t(h);
    BindTarget();
    ApplyViewport();
    ApplyColourMask();
  }

  // A fresh or reset device: default states, identity transforms, no
  // textures, the back buffer as target with a whole-target viewport.
  void ApplyDefaults() {
    m_states = DefaultDeviceStates();
    for (uint32_t s = 0; s < kRenderStateCount; ++s) ApplyRenderState(s);
    for (uint32_t st = 0; st < kMaxStages; ++st) {
      for (uint32_t t = 0; t < kSamplerStateCount; ++t) ApplySampler(st, t);
      SetTexture(st, nullptr);
    }
    for (float* m : {m_world, m_view, m_proj}) {
      std::fill(m, m + 16, 0.0f);
      m[0] = m[5] = m[10] = m[15] = 1.0f;
    }
    m_target = nullptr;
    BindTarget();
    Viewport vp;
    vp.width = static_cast<int32_t>(m_params.backBufferWidth);
    vp.height = static_cast<int32_t>(m_params.backBufferHeight);
    SetViewport(vp);
    m_stream = nullptr;
    m_indices = nullptr;
    m_fvf = 0;
    m_lights.fill(Light{});
    m_lightOn.fill(false);
    m_material = Material{};
    // A reset device draws with the fixed-function pipeline until a shader
    // is set again.
    m_shader = nullptr;
  }

  // Lights are kept in world space and handed to the shader in view space,
  // through the view matrix current at the draw.
  void UploadLighting(const Uniforms& u) {
    const bool on = m_states.render[RS_LIGHTING] != 0;
    m_gl.Uniform1i(u.lighting, on);
    if (!on) return;
    const uint32_t a = m_states.render[RS_AMBIENT];
    m_gl.Uniform4f(u.ambient, ((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f,
                   ((a >> 24) & 0xFF) / 255.0f);
    m_gl.Uniform4f(u.matAmbient, m_material.ambient.r, m_material.ambient.g, m_material.ambient.b,
                   m_material.ambient.a);
    m_gl.Uniform4f(u.matEmissive, m_material.emissive.r, m_material.emissive.g, m_material.emissive.b,
                   m_material.emissive.a);
    float diffuse[kMaxLights * 4] = {}, posRange[kMaxLights * 4] = {}, dirType[kMaxLights * 4] = {},
                               att[kMaxLights * 3] = {};
    const float* v = m_view;
    for (uint32_t i = 0; i < kMaxLights; ++i) {
      const Light& l = m_lights[i];
      const bool used = m_lightOn[i] && (l.type == LIGHT_POINT || l.type == LIGHT_DIRECTIONAL);
      if (!used) continue;
      diffuse[i * 4 + 0] = l.diffuse.r;
      diffuse[i * 4 + 1] = l.diffuse.g;
      diffuse[i * 4 + 2] = l.diffuse.b;
      diffuse[i * 4 + 3] = l.diffuse.a;
      for (int c = 0; c < 3; ++c) {
        posRange[i * 4 + c] = l.position[0] * v[c] + l.position[1] * v[4 + c] + l.position[2] * v[8 + c] + v[12 + c];
        dirType[i * 4 + c] = l.direction[0] * v[c] + l.direction[1] * v[4 + c] + l.direction[2] * v[8 + c];
      }
      posRange[i * 4 + 3] = l.range;
      dirType[i * 4 + 3] = static_cast<float>(l.type);
      att[i * 3 + 0] = l.attenuation0;
      att[i * 3 + 1] = l.attenuation1;
      att[i * 3 + 2] = l.attenuation2;
    }
    m_gl.Uniform4fv(u.lightDiffuse, kMaxLights, diffuse);
    m_gl.Uniform4fv(u.lightPosRange, kMaxLights, posRange);
    m_gl.Uniform4fv(u.lightDirType, kMaxLights, dirType);
    m_gl.Uniform3fv(u.lightAtt, kMaxLights, att);
  }

  void ApplyColourMask() {
    uint32_t m = m_states.render[RS_COLORWRITEENABLE];
    m_gl.ColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
  }

  void ApplyBlend() {
    uint32_t src = m_states.render[RS_SRCBLEND], dst = m_states.render[RS_DESTBLEND];
    if (src == BLEND_BOTHSRCALPHA) {
      m_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else if (src == BLEND_BOTHINVSRCALPHA) {
      m_gl.BlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    } else {
      m_gl.BlendFunc(BlendFactor(src), BlendFactor(dst));
    }
  }

  void ApplyCull() {
    switch (m_states.render[RS_CULLMODE]) {
      // Clip-space +y is the top of the target, so a triangle turns the same
      // way on screen and in clip space.
      case CULL_CW:
        m_gl.Enable(GL_CULL_FACE);
        m_gl.FrontFace(GL_CCW);
        m_gl.CullFace(GL_BACK);
        break;
      case CULL_CCW:
        m_gl.Enable(GL_CULL_FACE);
        m_gl.FrontFace(GL_CW);
        m_gl.CullFace(GL_BACK);
        break;
      default: m_gl.Disable(GL_CULL_FACE);
    }
  }

  void ApplyStencil() {
    const auto& r = m_states.render;
    m_gl.StencilFunc(CompareFunc(r[RS_STENCILFUNC]), static_cast<GLint>(r[RS_STENCILREF]), r[RS_STENCILMASK]);
    m_gl.StencilOp(StencilOperation(r[RS_STENCILFAIL]), StencilOperation(r[RS_STENCILZFAIL]),
                   StencilOperation(r[RS_STENCILPASS]));
  }

  void ApplyRenderState(uint32_t state) {
    const uint32_t v = m_states.render[state];
    switch (state) {
      case RS_ZENABLE: v ? m_gl.Enable(GL_DEPTH_TEST) : m_gl.Disable(GL_DEPTH_TEST); break;
      case RS_FILLMODE:
        m_gl.PolygonMode(GL_FRONT_AND_BACK, v == FILL_POINT ? GL_POINT : v == FILL_WIREFRAME ? GL_LINE : GL_FILL);
        break;
      case RS_ZWRITEENABLE: m_gl.DepthMask(v ? GL_TRUE : GL_FALSE); break;
      case RS_SRCBLEND:
      case RS_DESTBLEND: ApplyBlend(); break;
      case RS_CULLMODE: ApplyCull(); break;
      case RS_ZFUNC: m_gl.DepthFunc(CompareFunc(v)); break;
      case RS_ALPHABLENDENABLE: v ? m_gl.Enable(GL_BLEND) : m_gl.Disable(GL_BLEND); break;
      case RS_STENCILENABLE: v ? m_gl.Enable(GL_STENCIL_TEST) : m_gl.Disable(GL_STENCIL_TEST); break;
      case RS_STENCILFAIL:
      case RS_STENCILZFAIL:
      case RS_STENCILPASS:
      case RS_STENCILFUNC:
      case RS_STENCILREF:
      case RS_STENCILMASK: ApplyStencil(); break;
      case RS_STENCILWRITEMASK: m_gl.StencilMask(v); break;
      case RS_COLORWRITEENABLE: ApplyColourMask(); break;
      case RS_BLENDFACTOR:
        m_gl.BlendColor(((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f,
                        ((v >> 24) & 0xFF) / 255.0f);
        break;
      default: break;  // applied by the shader at draw time, or not used
    }
  }

  void ApplySampler(uint32_t stage, uint32_t type) {
    const uint32_t v = m_states.sampler[stage][type];
    GLuint s = m_samplers[stage];
    auto address = [](uint32_t a) -> GLint {
      return a == TADDRESS_CLAMP    ? GL_CLAMP_TO_EDGE
             : a == TADDRESS_MIRROR ? GL_MIRRORED_REPEAT
             : a == 4               ? GL_CLAMP_TO_BORDER
                                    : GL_REPEAT;
    };
    // No mip levels are ever sampled: minification uses level 0 only.
    switch (type) {
      case SAMP_ADDRESSU: m_gl.SamplerParameteri(s, GL_TEXTURE_WRAP_S, address(v)); break;
      case SAMP_ADDRESSV: m_gl.SamplerParameteri(s, GL_TEXTURE_WRAP_T, address(v)); break;
      case SAMP_MAGFILTER:
        m_gl.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, v == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        break;
      case SAMP_MINFILTER:
        m_gl.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, v == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        break;
      default: break;
    }
  }

  // Whether the state is the one kTexturedFragmentShader computes.
  bool TexturedModulate() const {
    const auto& r = m_states.render;
    const auto& st = m_states.stage[0];
    auto modulatesTexture = [](uint32_t op, uint32_t a1, uint32_t a2) {
      return op == TOP_MODULATE && (a1 == TA_TEXTURE) != (a2 == TA_TEXTURE);
    };
    const bool fog = r[RS_FOGENABLE] && (r[RS_FOGTABLEMODE] != FOG_NONE || r[RS_FOGVERTEXMODE] != FOG_NONE);
    return m_textures[0] != nullptr && r[RS_SHADEMODE] != SHADE_FLAT && !r[RS_ALPHATESTENABLE] && !fog &&
           modulatesTexture(st[TSS_COLOROP], st[TSS_COLORARG1], st[TSS_COLORARG2]) &&
           modulatesTexture(st[TSS_ALPHAOP], st[TSS_ALPHAARG1], st[TSS_ALPHAARG2]);
  }

  void UploadUniforms(const Uniforms& m_u) {
    const auto& r = m_states.render;
    const auto& st = m_states.stage[0];
    m_gl.UniformMatrix4fv(m_u.world, 1, GL_FALSE, m_world);
    m_gl.UniformMatrix4fv(m_u.view, 1, GL_FALSE, m_view);
    m_gl.UniformMatrix4fv(m_u.proj, 1, GL_FALSE, m_proj);
    const float shift = 1.0f - 1.0f / 64.0f;  // half a pixel less 1/128 px, in clip units of 2/size
    m_gl.Uniform2f(m_u.pixelShift, shift / m_viewport.width, -shift / m_viewport.height);
    m_gl.Uniform1i(m_u.hasTexture, m_textures[0] != nullptr);
    m_gl.Uniform1i(m_u.flat, r[RS_SHADEMODE] == SHADE_FLAT);
    m_gl.Uniform1i(m_u.colourOp, st[TSS_COLOROP]);
    m_gl.Uniform1i(m_u.colourArg1, st[TSS_COLORARG1]);
    m_gl.Uniform1i(m_u.colourArg2, st[TSS_COLORARG2]);
    m_gl.Uniform1i(m_u.alphaOp, st[TSS_ALPHAOP]);
    m_gl.Uniform1i(m_u.alphaArg1, st[TSS_ALPHAARG1]);
    m_gl.Uniform1i(m_u.alphaArg2, st[TSS_ALPHAARG2]);
    m_gl.Uniform1i(m_u.alphaTest, r[RS_ALPHATESTENABLE] != 0);
    m_gl.Uniform1i(m_u.alphaFunc, r[RS_ALPHAFUNC]);
    m_gl.Uniform1i(m_u.alphaRef, static_cast<GLint>(r[RS_ALPHAREF] & 0xFF));
    // Table (per-pixel) fog wins over vertex fog. Table fog measures device
    // depth under an orthographic projection (its m11 is 0) and w otherwise.
    int fogMode = 0, fogSource = 0;
    if (r[RS_FOGENABLE]) {
      if (r[RS_FOGTABLEMODE] != FOG_NONE) {
        fogMode = static_cast<int>(std::min<uint32_t>(r[RS_FOGTABLEMODE], FOG_LINEAR));
        fogSource = m_proj[11] == 0.0f ? 0 : 1;
      } else if (r[RS_FOGVERTEXMODE] != FOG_NONE) {
        fogMode = static_cast<int>(std::min<uint32_t>(r[RS_FOGVERTEXMODE], FOG_LINEAR));
        fogSource = r[RS_RANGEFOGENABLE] ? 3 : 2;
      }
    }
    m_gl.Uniform1i(m_u.fogMode, fogMode);
    m_gl.Uniform1i(m_u.fogSource, fogSource);
    uint32_t fc = r[RS_FOGCOLOR];
    m_gl.Uniform4f(m_u.fogColour, ((fc >> 16) & 0xFF) / 255.0f, ((fc >> 8) & 0xFF) / 255.0f, (fc & 0xFF) / 255.0f,
                   1.0f);
    m_gl.Uniform1f(m_u.fogStart, BitsToFloat(r[RS_FOGSTART]));
    m_gl.Uniform1f(m_u.fogEnd, BitsToFloat(r[RS_FOGEND]));
    m_gl.Uniform1f(m_u.fogDensity, BitsToFloat(r[RS_FOGDENSITY]));
    UploadLighting(m_u);
  }

  bool SetupAttributes(GLuint buffer, uint32_t base, uint32_t stride) {
    if (m_decl) {
      m_gl.BindVertexArray(m_vao);
      m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
      m_declAttributes = SetupDeclarationAttributes(m_gl, *m_decl, base, stride);
      return true;
    }
    if (!(m_fvf & FVF_XYZ) || (m_fvf & FVF_XYZRHW)) return false;  // pre-transformed vertices are not produced
    m_gl.BindVertexArray(m_vao);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint location = 3; m_declAttributes >> location; ++location)
      if (m_declAttributes & (1u << location)) m_gl.DisableVertexAttribArray(location);
    m_declAttributes = 0;
    uintptr_t offset = base;
    m_gl.EnableVertexAttribArray(kAttrPos);
    m_gl.VertexAttribPointer(kAttrPos, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    offset += 12;
    if (m_fvf & FVF_NORMAL) {
      m_gl.EnableVertexAttribArray(kAttrNormal);
      m_gl.VertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
      offset += 12;
    } else {
      m_gl.DisableVertexAttribArray(kAttrNormal);
      m_gl.VertexAttrib4f(kAttrNormal, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (m_fvf & FVF_DIFFUSE) {
      m_gl.EnableVertexAttribArray(kAttrColour);
      m_gl.VertexAttribPointer(kAttrColour, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                               reinterpret_cast<void*>(offset));
      offset += 4;
    } else {
      m_gl.DisableVertexAttribArray(kAttrColour);
      m_gl.VertexAttrib4f(kAttrColour, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (m_fvf & FVF_TEX1) {
      m_gl.EnableVertexAttribArray(kAttrUv);
      m_gl.VertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    } else {
      m_gl.DisableVertexAttribArray(kAttrUv);
      m_gl.VertexAttrib4f(kAttrUv, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    return true;
  }

  Result Draw(uint32_t type, uint32_t count, GLuint buffer, uint32_t base, uint32_t stride,
              const IndexSource* indices = nullptr) {
    if (count == 0) return kOk;
    if (!m_target) TakeBackCopy();
    if (!SetupAttributes(buffer, base, stride)) return kErrInvalidCall;
    const TargetCopyBinding sampled(this);
    if (m_shader) {
      // A user program: the half-pixel shift and the alpha test still apply; fog does not.
      const auto& r = m_states.render;
      const float shift = 1.0f - 1.0f / 64.0f;
      m_shader->Use(m_shaderRegisters.Stage(STAGE_VERTEX), m_shaderRegisters.Stage(STAGE_PIXEL),
                    shift / m_viewport.width, -shift / m_viewport.height,
                    r[RS_ALPHATESTENABLE] ? static_cast<int>(r[RS_ALPHAFUNC]) : static_cast<int>(CMP_ALWAYS),
                    static_cast<int>(r[RS_ALPHAREF] & 0xFF));
      Submit(type, count, indices);
      if (m_textless.on && m_textless.text < 0) SubmitTextless(type, count, indices);
      return kOk;
    }
    const bool lines = type == PT_LINELIST || type == PT_LINESTRIP;
    const Program& program = lines ? m_lines : TexturedModulate() ? m_textured : m_main;
    m_gl.UseProgram(program.id);
    UploadUniforms(program.u);
    if (lines) {
      const bool last = m_states.render[RS_LASTPIXEL] != 0;
      m_gl.Uniform2f(program.u.viewportSize, static_cast<float>(m_viewport.width),
                     static_cast<float>(m_viewport.height));
      m_gl.Uniform1i(program.u.lastPixel, !last ? 0 : type == PT_LINELIST ? 1 : 2);
      m_gl.Uniform1i(program.u.lastSegment, static_cast<GLint>(count) - 2);
    }
    Submit(type, count, indices);
    if (m_textless.on && m_textless.text < 0) SubmitTextless(type, count, indices);
    return kOk;
  }

  // ---- a draw that samples its own target ----

  // A draw that samples the render target it draws into reads a copy of the
  // target taken just before the draw: one texture read and written by the
  // same draw gives undefined pixels, and the target as it stood when it was
  // bound is what the draw is to show.
  struct TargetCopy {
    GLuint texture = 0, framebuffer = 0;
    uint32_t width = 0, height = 0, format = 0;
  };

  class TargetCopyBinding {
   public:
    explicit TargetCopyBinding(GLDevice* device) : m_device(device) {
      GLTexture* target = device->m_target;
      if (!target) return;
      for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        if (device->m_textures[stage] != target) continue;
        if (!m_taken && !(m_taken = device->TakeTargetCopy())) return;
        device->m_gl.ActiveTexture(GL_TEXTURE0 + stage);
        device->m_gl.BindTexture(GL_TEXTURE_2D, device->m_targetCopy.texture);
        m_swapped[stage] = true;
      }
    }
    ~TargetCopyBinding() {
      for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
        if (!m_swapped[stage] || !m_device->m_textures[stage]) continue;
        m_device->m_gl.ActiveTexture(GL_TEXTURE0 + stage);
        m_device->m_gl.BindTexture(GL_TEXTURE_2D, m_device->m_textures[stage]->Name());
      }
    }
    TargetCopyBinding(const TargetCopyBinding&) = delete;
    TargetCopyBinding& operator=(const TargetCopyBinding&) = delete;

   private:
    GLDevice* m_device;
    bool m_taken = false;
    std::array<bool, kMaxStages> m_swapped{};
  };

  // Copies the current target's colour into m_targetCopy (made or remade to
  // its size and format); false when the copy cannot be made.
  bool TakeTargetCopy() {
    const uint32_t w = m_target->Width(), h = m_target->Height(), format = m_target->Format();
    TargetCopy& copy = m_targetCopy;
    if (!copy.framebuffer || copy.width != w || copy.height != h || copy.format != format) {
      DeleteTargetCopy();
      m_gl.GenTextures(1, &copy.texture);
      MakeLevel(m_gl, copy.texture, w, h, format, nullptr);
      m_gl.GenFramebuffers(1, &copy.framebuffer);
      m_gl.BindFramebuffer(GL_FRAMEBUFFER, copy.framebuffer);
      m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.texture, 0);
      const bool complete = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      BindTarget();
      if (!complete) {
        DeleteTargetCopy();
        return false;
      }
      copy.width = w;
      copy.height = h;
      copy.format = format;
    }
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_target->Framebuffer());
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.framebuffer);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint gw = static_cast<GLint>(w), gh = static_cast<GLint>(h);
    m_gl.BlitFramebuffer(0, 0, gw, gh, 0, 0, gw, gh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ApplyColourMask();
    BindTarget();
    return true;
  }

  void DeleteTargetCopy() {
    TargetCopy& copy = m_targetCopy;
    if (copy.framebuffer) m_gl.DeleteFramebuffers(1, &copy.framebuffer);
    if (copy.texture) m_gl.DeleteTextures(1, &copy.texture);
    copy = TargetCopy{};
  }

  // ---- the text-less copy ----

  struct TextlessTarget {
    GLuint texture = 0, depth = 0, framebuffer = 0;
  };
  // A text's box (its place in the bound target's list) that a draw spans,
  // and what lay in it before the draw.
  struct Spanned {
    size_t box = 0;
    std::vector<uint8_t> before;
  };
  static constexpr int kChangeLevels = 8;

  void CopyPixels(GLuint from, GLuint to, GLint w, GLint h) {
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    m_gl.GetError();  // depth and stencil come along where the formats allow
    ApplyColourMask();
  }

  // The copy of a render target, made from its pixels the first time the
  // target is bound or drawn into while the copy of the frame is made.
  TextlessTarget& TextlessOf(GLTexture* target) {
    auto [found, made] = m_textless.targets.try_emplace(target);
    TextlessTarget& copy = found->second;
    if (!made) return copy;
    const GLsizei w = static_cast<GLsizei>(target->Width()), h = static_cast<GLsizei>(target->Height());
    m_gl.GenTextures(1, &copy.texture);
    m_gl.ActiveTexture(GL_TEXTURE0 + kScratchUnit);
    m_gl.BindTexture(GL_TEXTURE_2D, copy.texture);
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    m_gl.BindTexture(GL_TEXTURE_2D, 0);
    m_gl.GenRenderbuffers(1, &copy.depth);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, copy.depth);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    m_gl.GenFramebuffers(1, &copy.framebuffer);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, copy.framebuffer);
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.texture, 0);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, copy.depth);
    CopyPixels(target->Framebuffer(), copy.framebuffer, w, h);
    BindTarget();
    return copy;
  }

  void DeleteTextlessTarget(const TextlessTarget& copy) {
    if (!m_s->alive) return;
    if (copy.framebuffer) m_gl.DeleteFramebuffers(1, &copy.framebuffer);
    if (copy.depth) m_gl.DeleteRenderbuffers(1, &copy.depth);
    if (copy.texture) m_gl.DeleteTextures(1, &copy.texture);
  }

  void ForgetTextlessTarget(const void* target) {
    const auto found = m_textless.targets.find(static_cast<const GLTexture*>(target));
    if (found != m_textless.targets.end()) {
      DeleteTextlessTarget(found->second);
      m_textless.targets.erase(found);
    }
    m_textless.boxes.erase(static_cast<const GLTexture*>(target));
  }

  GLuint TextlessFramebuffer() { return m_target ? TextlessOf(m_target).framebuffer : m_textless.backFbo; }

  // The draw once more, into the copy of its target, reading the copies of
  // the render targets it samples.
  void SubmitTextless(uint32_t type, uint32_t count, const IndexSource* indices) {
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, TextlessFramebuffer());
    std::array<bool, kMaxStages> swapped{};
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
      const GLTexture* t = m_textures[stage];
      const auto found = t ? m_textless.targets.find(t) : m_textless.targets.end();
      if (found == m_textless.targets.end()) continue;
      m_gl.ActiveTexture(GL_TEXTURE0 + stage);
      m_gl.BindTexture(GL_TEXTURE_2D, found->second.texture);
      swapped[stage] = true;
    }
    Submit(type, count, indices);
    for (uint32_t stage = 0; stage < kMaxStages; ++stage) {
      if (!swapped[stage]) continue;
      m_gl.ActiveTexture(GL_TEXTURE0 + stage);
      m_gl.BindTexture(GL_TEXTURE_2D, m_textures[stage]->Name());
    }
    BindTarget();
  }

  // Where `count` vertices at `data` land on the bound target: the box of
  // their positions through the world, view and projection transforms and
  // the viewport, in window coordinates, and the texture coordinates of the two corners
  // of that box (those of the vertices nearest its top left and its bottom
  // right). False for vertices without a position of their own, through a
  // program of the game's, or behind the eye.
  struct Landing {
    float left = 0, top = 0, right = 0, bottom = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool uv = false;
  };
  bool Land(const uint8_t* data, uint32_t count, uint32_t stride, Landing* out) const {
    if (m_shader || m_decl || !(m_fvf & FVF_XYZ) || (m_fvf & FVF_XYZRHW) || count == 0 || stride < 12) return false;
    const uint32_t uvAt = 12 + ((m_fvf & FVF_NORMAL) ? 12 : 0) + ((m_fvf & FVF_DIFFUSE) ? 4 : 0);
    out->uv = (m_fvf & FVF_TEX1) && uvAt + 8 <= stride;
    float nearest = 0, farthest = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* vertex = data + size_t{i} * stride;
      float p[4] = {0, 0, 0, 1};
      std::memcpy(p, vertex, 12);
      for (const float* m : {m_world, m_view, m_proj}) {
        float q[4];
        for (int c = 0; c < 4; ++c) q[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + p[3] * m[12 + c];
        std::copy(q, q + 4, p);
      }
      if (p[3] <= 0) return false;
      // Window coordinates, moved as the vertex shader moves them.
      constexpr float kShift = 0.5f - 1.0f / 128.0f;
      const float x = static_cast<float>(m_viewport.x) +
                      (p[0] / p[3] + 1) * 0.5f * static_cast<float>(m_viewport.width) + kShift;
      const float y = static_cast<float>(m_viewport.y) +
                      (1 - p[1] / p[3]) * 0.5f * static_cast<float>(m_viewport.height) + kShift;
      float uv[2] = {0, 0};
      if (out->uv) std::memcpy(uv, vertex + uvAt, 8);
      if (i == 0 || x + y < nearest) {
        nearest = x + y;
        out->u0 = uv[0];
        out->v0 = uv[1];
      }
      if (i == 0 || x + y > farthest) {
        farthest = x + y;
        out->u1 = uv[0];
        out->v1 = uv[1];
      }
      out->left = i == 0 ? x : std::min(out->left, x);
      out->right = i == 0 ? x : std::max(out->right, x);
      out->top = i == 0 ? y : std::min(out->top, y);
      out->bottom = i == 0 ? y : std::max(out->bottom, y);
    }
    return true;
  }

  // The box of the pixels whose centres lie between window coordinates
  // (left, top) and (right, bottom), kept for the bound target, joined with
  // the text's box there.
  void KeepBox(int32_t text, float left, float top, float right, float bottom, bool drawnOver = false) {
    auto pixel = [](float edge) { return static_cast<int32_t>(std::ceil(edge - 0.5f)); };
    TextBox box{text, pixel(left), pixel(top), pixel(right), pixel(bottom), drawnOver};
    if (box.left >= box.right || box.top >= box.bottom) return;
    std::vector<TextBox>& kept = m_textless.boxes[m_target];
    for (TextBox& b : kept) {
      if (b.text != text) continue;
      b = {text,
           std::min(b.left, box.left),
           std::min(b.top, box.top),
           std::max(b.right, box.right),
           std::max(b.bottom, box.bottom),
           b.drawnOver || drawnOver};
      return;
    }
    kept.push_back(box);
  }

  // A text's draw keeps its box; a quad drawn from a render target that
  // holds texts carries their boxes over to the bound target. The vertices
  // of other draws come in quads of `corners` corners (4 for quads through
  // indices, 6 for two triangles; 0: the draw is one shape).
  void KeepTextBoxes(const uint8_t* data, uint32_t count, uint32_t stride, uint32_t corners) {
    Landing land;
    if (!Land(data, count, stride, &land)) return;
    if (m_textless.text >= 0) {
      KeepBox(m_textless.text, land.left, land.top, land.right, land.bottom);
      return;
    }
    // A quad that spans a text's box drawn before it on the bound target may
    // lie over the text (a dimming, a panel): what lies in the box is kept
    // to tell, once the quad is drawn, whether it changed.
    const auto pixel = [](float edge) { return static_cast<int32_t>(std::ceil(edge - 0.5f)); };
    std::vector<TextBox>& under = m_textless.boxes[m_target];
    const uint32_t step = corners ? corners : count;
    for (uint32_t first = 0; !under.empty() && first + step <= count; first += step) {
      Landing quad;
      if (!Land(data + size_t{first} * stride, step, stride, &quad)) break;
      for (size_t i = 0; i < under.size(); ++i) {
        const TextBox& b = under[i];
        if (b.drawnOver || pixel(quad.left) > b.left || pixel(quad.top) > b.top || pixel(quad.right) < b.right ||
            pixel(quad.bottom) < b.bottom ||
            std::any_of(m_textless.spanned.begin(), m_textless.spanned.end(),
                        [i](const Spanned& s) { return s.box == i; }))
          continue;
        m_textless.spanned.push_back({i, ReadTextlessBox(b)});
      }
    }
    const GLTexture* source = m_textures[0];
    const auto held = source ? m_textless.boxes.find(source) : m_textless.boxes.end();
    if (held == m_textless.boxes.end() || source == m_target || count > 6 || !land.uv || land.u1 == land.u0 ||
        land.v1 == land.v0)
      return;
    const float w = static_cast<float>(source->Width()), h = static_cast<float>(source->Height());
    const std::vector<TextBox> boxes = held->second;  // the bound target's list may grow
    for (const TextBox& b : boxes) {
      // Target pixels to texture coordinates, then to the bound target's pixels.
      auto x = [&](float px) {
        return land.left + (px / w - land.u0) / (land.u1 - land.u0) * (land.right - land.left);
      };
      auto y = [&](float py) { return land.top + (py / h - land.v0) / (land.v1 - land.v0) * (land.bottom - land.top); };
      const float x0 = x(static_cast<float>(b.left)), x1 = x(static_cast<float>(b.right));
      const float y0 = y(static_cast<float>(b.top)), y1 = y(static_cast<float>(b.bottom));
      KeepBox(b.text, std::max(std::min(x0, x1), land.left), std::max(std::min(y0, y1), land.top),
              std::min(std::max(x0, x1), land.right), std::min(std::max(y0, y1), land.bottom), b.drawnOver);
    }
  }
  // What lies in a text's box on the bound target's copy (B, G, R, A rows).
  std::vector<uint8_t> ReadTextlessBox(const TextBox& b) {
    std::vector<uint8_t> pixels(size_t(b.right - b.left) * size_t(b.bottom - b.top) * 4);
    const int32_t w = static_cast<int32_t>(m_target ? m_target->Width() : m_params.backBufferWidth);
    const int32_t h = static_cast<int32_t>(m_target ? m_target->Height() : m_params.backBufferHeight);
    ReadFramebuffer(TextlessFramebuffer(), w, h, b.left, b.top, b.right - b.left, b.bottom - b.top, pixels.data());
    return pixels;
  }

  // After a draw that spanned texts' boxes: a text whose box the draw
  // changed over most of it lies under what the draw made (a dimming, a
  // panel), one where it changed a few pixels (the snow's strips) does not.
  void SettleSpannedTexts() {
    std::vector<TextBox>& under = m_textless.boxes[m_target];
    for (const Spanned& s : m_textless.spanned) {
      if (s.box >= under.size()) continue;
      const std::vector<uint8_t> after = ReadTextlessBox(under[s.box]);
      size_t changed = 0;
      for (size_t p = 0; p + 3 < after.size() && p + 3 < s.before.size(); p += 4)
        changed += std::abs(after[p] - s.before[p]) > kChangeLevels ||
                   std::abs(after[p + 1] - s.before[p + 1]) > kChangeLevels ||
                   std::abs(after[p + 2] - s.before[p + 2]) > kChangeLevels;
      if (changed * 2 > after.size() / 4) under[s.box].drawnOver = true;
    }
    m_textless.spanned.clear();
  }


  std::shared_ptr<Shared> m_s;
  gl::Api& m_gl;
  Window* m_window;
  PresentParams m_params;
  DeviceStates m_states;
  float m_world[16] = {}, m_view[16] = {}, m_proj[16] = {};
  Viewport m_viewport;
  // A frame drawn into the window (DrawIntoWindow); the clip origin bound
  // (lower left while the window's framebuffer is); whether the window's
  // framebuffer matches the back buffer (-1 not yet asked).
  bool m_inWindow = false;
  bool m_lowerLeft = false;
  int m_windowMatch = -1;
  std::array<GLTexture*, kMaxStages> m_textures{};
  std::array<Light, kMaxLights> m_lights{};
  std::array<bool, kMaxLights> m_lightOn{};
  Material m_material;
  std::array<GLuint, kMaxStages> m_samplers{};
  GLTexture* m_target = nullptr;
  TargetCopy m_targetCopy;
  uint32_t m_fvf = 0;
  ElementListDeclaration* m_decl = nullptr;
  uint32_t m_declAttributes = 0;  // locations the last declaration enabled
  GLShaderProgram* m_shader = nullptr;
  ShaderRegisterFiles m_shaderRegisters;
  GLVertexBuffer* m_stream = nullptr;
  GLIndexBuffer* m_indices = nullptr;
  uint32_t m_streamOffset = 0, m_streamStride = 0;
  Program m_main, m_lines, m_textured;
  GLuint m_vao = 0, m_streamBuffer = 0, m_streamIndexBuffer = 0;
  GLuint m_backFbo = 0, m_backRb[2] = {0, 0}, m_resolveFbo = 0, m_resolveRb = 0;
  bool m_inScene = false;
  GLuint m_pixelQuery = 0;            // counting drawn pixels while not 0
  GLTexture* m_backSource = nullptr;  // the back buffer is still to be copied from it
  // The text-less copy of the frame (StartTextlessCopy): the back buffer's
  // copy, the copies of the render targets, the text whose draws are left
  // out (-1: none), and the texts' boxes on each target (null: the back buffer).
  struct {
    bool on = false;
    int32_t text = -1;
    GLuint backFbo = 0, backRb[2] = {0, 0};
    std::unordered_map<const GLTexture*, TextlessTarget> targets;
    std::unordered_map<const GLTexture*, std::vector<TextBox>> boxes;
    std::vector<Spanned> spanned;  // of the bound target's boxes, those the draw being made spans
  } m_textless;
};

DeviceCaps MakeCaps(const Shared& s) {
  DeviceCaps c;
  c.deviceType = kDevTypeHal;
  c.rasterCaps = kRasterCapsFogTable | kRasterCapsFogVertex;
  c.maxTextureWidth = c.maxTextureHeight = std::min<uint32_t>(8192, static_cast<uint32_t>(s.maxTextureSize));
  c.numSimultaneousRTs = 1;
  c.vertexShaderVersion = 0xFFFE0300u;
  c.pixelShaderVersion = 0xFFFF0300u;
  c.numberOfAdaptersInGroup = 1;
  return c;
}

Result GLDevice::GetDeviceCaps(DeviceCaps* out) {
  if (!out) return kErrInvalidCall;
  *out = MakeCaps(*m_s);
  return kOk;
}

class GLInterface final : public Interface {
 public:
  GLInterface(std::shared_ptr<Shared> s, GLDisplayInfo display) : m_s(std::move(s)), m_display(std::move(display)) {}
  ~GLInterface() override {
    m_s->worker.reset();
    m_s->ForgetFences(UINT64_MAX);
    m_s->alive = false;
    m_s->context.reset();
  }

  uint32_t GetAdapterCount() override { return 1; }
  Result GetDeviceCaps(uint32_t adapter, uint32_t devType, DeviceCaps* out) override {
    if (!out || adapter != 0 || devType != kDevTypeHal) return kErrInvalidCall;
    *out = MakeCaps(*m_s);
    return kOk;
  }
  Result GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* out) override {
    if (!out || adapter != 0) return kErrInvalidCall;
    *out = {};
    std::snprintf(out->driver, sizeof out->driver, "%s", m_s->vendor.c_str());
    std::snprintf(out->description, sizeof out->description, "%s", m_s->renderer.c_str());
    std::snprintf(out->deviceName, sizeof out->deviceName, "%s", m_display.deviceName.c_str());
    return kOk;
  }
  Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) override {
    if (!out || adapter != 0) return kErrInvalidCall;
    *out = m_display.desktop;
    return kOk;
  }
  bool EnumDisplaySettings(uint32_t adapter, uint32_t index, DisplayMode* out) override {
    if (!out || adapter != 0 || index >= m_display.modes.size()) return false;
    *out = m_display.modes[index];
    return true;
  }
  Result CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, uint32_t, bool, uint32_t samples) override {
    if (adapter != 0) return kErrInvalidCall;
    return samples <= static_cast<uint32_t>(m_s->maxSamples) ? kOk : kErrNotAvailable;
  }
  Result CreateDevice(uint32_t adapter, uint32_t devType, Window* window, uint32_t, PresentParams* params,
                      Device** out) override {
    if (!out || !params || adapter != 0 || devType != kDevTypeHal) return kErrInvalidCall;
    *out = nullptr;
    if (params->multiSampleType > static_cast<uint32_t>(m_s->maxSamples)) return kErrInvalidCall;
    if (!m_s->context->MakeCurrent(window)) return kErrNotAvailable;
    m_s->context->SetSwapInterval(params->presentationInterval == kPresentIntervalImmediate ? 0 : 1);
    if (!m_s->worker) m_s->worker = std::make_unique<GLWorker>(*m_s->context, m_s->gl);
    auto* device = new GLDevice(m_s, window, *params);
    std::string error;
    if (!device->Init(&error)) {
      std::fprintf(stderr, "OpenGL device: %s\n", error.c_str());
      delete device;
      return kErrNotAvailable;
    }
    *out = device;
    return kOk;
  }
  void Release() override { delete this; }

 private:
  std::shared_ptr<Shared> m_s;
  GLDisplayInfo m_display;
};

}  // namespace

Interface* CreateGLInterface(std::unique_ptr<GLContext> context, GLDisplayInfo display, const char** error) {
  auto s = std::make_shared<Shared>();
  s->context = std::move(context);
  if (!s->context->MakeCurrent(nullptr)) {
    if (error) *error = "the OpenGL context could not be made current";
    return nullptr;
  }
  GLContext* ctx = s->context.get();
  static thread_local GLContext* loading = nullptr;
  loading = ctx;
  const char* missing = nullptr;
  if (!s->gl.Load([](const char* name) { return loading->GetProc(name); }, &missing)) {
    if (error) *error = missing ? missing : "an OpenGL entry point is missing";
    return nullptr;
  }
  s->gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &s->maxTextureSize);
  s->gl.GetIntegerv(GL_MAX_SAMPLES, &s->maxSamples);
  auto str = [&](GLenum e) {
    const GLubyte* p = s->gl.GetString(e);
    return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
  };
  s->vendor = str(GL_VENDOR);
  s->renderer = str(GL_RENDERER);
  return new GLInterface(std::move(s), std::move(display));
}

}  // namespace platform::gfx
