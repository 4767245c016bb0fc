#include "runner/gfx/tpage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/device9.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/numeric.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/gfx/gfx_lifetime.h"

namespace pg = platform::gfx;

namespace {

// ---- entry handles ----
constexpr int32_t kIndexBits = 20;
constexpr int32_t kIndexMask = (1 << kIndexBits) - 1;
constexpr int32_t kGenerationMask = (1 << (30 - kIndexBits)) - 1;

// ---- quads ----
// The corners each quad's two triangles are drawn through.
constexpr uint8_t kListOrder[6] = {0, 1, 2, 2, 3, 0};   // TL, TR, BR, BR, BL, TL
constexpr uint8_t kPartOrder[6] = {0, 1, 3, 1, 2, 3};   // TL, TR, BL, TR, BR, BL
constexpr uint8_t kTiledOrder[6] = {3, 0, 1, 1, 2, 3};  // BL, TL, TR, TR, BR, BL

struct Quad {
  float pos[4][2];  // TL, TR, BR, BL
  float uL, vT, uR, vB;
  uint32_t colour[4];
};

uint8_t AlphaByte(float alpha) {
  const double a = static_cast<double>(alpha) * 255.0;
  if (!(a > 0)) return 0;
  return a >= 255.0 ? 255 : static_cast<uint8_t>(static_cast<int32_t>(a));
}

uint8_t AlphaByteRounded(float alpha) {
  double a = static_cast<double>(alpha) * 255.0;
  if (!(a > 0)) return 0;
  if (a > 255.0) a = 255.0;
  return static_cast<uint8_t>(Num_RoundToInt32(a));
}

uint32_t MakeVertexColour(int32_t colour, uint8_t alpha) {
  const uint32_t c = static_cast<uint32_t>(colour);
  return (uint32_t{alpha} << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint32_t MarkCorner(uint32_t colour, int corner) {
  static const uint32_t kRed[4] = {0, 0, 1, 1}, kBlue[4] = {0, 1, 0, 1};
  return (colour & ~0x00010001u) | (kRed[corner] << 16) | kBlue[corner];
}

float DrawAlpha() { return Graphics().device.drawAlpha ? Graphics().device.drawAlpha() : 1.0f; }

// Writes the quad's four corners (TL, TR, BR, BL) into the batch.
void Emit(pg::Texture* texture, const Quad& q, const uint8_t* order, bool mark) {
  auto* v = static_cast<VertexColourTex*>(AllocBatchQuads(texture, 24, 1, order));
  const float u[4] = {q.uL, q.uR, q.uR, q.uL}, w[4] = {q.vT, q.vT, q.vB, q.vB};
  for (int c = 0; c < 4; ++c) {
    const uint32_t colour = mark && g_GfxGame.cornerIds ? MarkCorner(q.colour[c], c) : q.colour[c];
    v[c] = {q.pos[c][0], q.pos[c][1], g_GfxProcess.view.drawDepth, colour, u[c], w[c]};
  }
}

// Whether a texel of alpha 0 leaves the target as it was under the current
// state: blending by the source's alpha (so the texel's colour and alpha
// count for nothing), no depth or stencil write, no shader of the game's.
// The texture stage's alpha always takes the texel's.
bool ClearTexelsDrawNothing() {
  const CRenderStateManager& m = g_GfxProcess.renderStates;
  return m.GetRenderState(ERS_ALPHABLEND) != 0 && m.GetRenderState(ERS_SRCBLEND) == pg::BLEND_SRCALPHA &&
         m.GetRenderState(ERS_DESTBLEND) == pg::BLEND_INVSRCALPHA &&
         !(m.GetRenderState(ERS_DEPTHTEST) && m.GetRenderState(ERS_DEPTHWRITE)) && !m.GetRenderState(ERS_STENCIL) &&
         !g_GfxGame.currentShader && !g_GfxGame.pendingShader;
}

// Draws an upright quad of a page (a sprite or background drawn unrotated,
// at any scale) in parts that leave out its page's clear cells, where it
// would only shade pixels it leaves as they are: a snow strip is mostly
// clear. Each row of cells the quad covers becomes one part per run of
// cells that are not clear. The parts meet where the rows do at the same
// coordinates, so every pixel that the quad draws something into is drawn
// once, with the same texture coordinates. False when the quad is drawn as
// it is: not upright, corners of different colours, a state under which
// clear texels show, too little of it clear to be worth the parts, or a
// device that does not shade pixels (parts would only cost it more).
bool EmitWithoutClearCells(const TextureSlot* s, pg::Texture* texture, const Quad& q, const uint8_t* order) {
  const TextureRecord* r = s->record;
  if (!r || !r->clearCells || (r->flags & TRF_WRITTEN) || g_GfxGame.cornerIds || !g_GfxProcess.device ||
      !g_GfxProcess.device->ShadesPixels())
    return false;
  if (q.pos[0][1] != q.pos[1][1] || q.pos[3][1] != q.pos[2][1] || q.pos[0][0] != q.pos[3][0] ||
      q.pos[1][0] != q.pos[2][0] || q.colour[1] != q.colour[0] || q.colour[2] != q.colour[0] ||
      q.colour[3] != q.colour[0] || !(q.uR > q.uL) || !(q.vB > q.vT) || !ClearTexelsDrawNothing())
    return false;
  const ClearCells& cells = *r->clearCells;
  const double w = r->Width(), h = r->Height(), side = kClearCellSide;
  const double u0 = q.uL * w, u1 = q.uR * w, v0 = q.vT * h, v1 = q.vB * h;  // in texels
  const auto c0 = static_cast<uint32_t>(std::max(0.0, std::floor(u0 / side)));
  const auto c1 = static_cast<uint32_t>(std::max(0.0, std::ceil(u1 / side)));
  const auto r0 = static_cast<uint32_t>(std::max(0.0, std::floor(v0 / side)));
  const auto r1 = static_cast<uint32_t>(std::max(0.0, std::ceil(v1 / side)));
  uint32_t clear = 0;
  for (uint32_t cy = r0; cy < r1; ++cy)
    for (uint32_t cx = c0; cx < c1; ++cx) clear += cells.Clear(cx, cy);
  const uint32_t covered = (c1 - c0) * (r1 - r0);
  if (covered < 8 || clear * 4 < covered) return false;
  // Where a texel coordinate lies on the quad; its own edges stay exact.
  const double x0 = q.pos[0][0], x1 = q.pos[1][0], y0 = q.pos[0][1], y1 = q.pos[3][1];
  auto X = [&](double u) { return u <= u0 ? x0 : u >= u1 ? x1 : x0 + (u - u0) / (u1 - u0) * (x1 - x0); };
  auto Y = [&](double v) { return v <= v0 ? y0 : v >= v1 ? y1 : y0 + (v - v0) / (v1 - v0) * (y1 - y0); };
  auto U = [&](double u) { return u <= u0 ? q.uL : u >= u1 ? q.uR : static_cast<float>(u / w); };
  auto V = [&](double v) { return v <= v0 ? q.vT : v >= v1 ? q.vB : static_cast<float>(v / h); };
  for (uint32_t cy = r0; cy < r1; ++cy) {
    const double top = std::max(v0, cy * side), bottom = std::min(v1, (cy + 1) * side);
    for (uint32_t cx = c0; cx < c1;) {
      if (cells.Clear(cx, cy)) {
        ++cx;
        continue;
      }
      uint32_t end = cx + 1;
      while (end < c1 && !cells.Clear(end, cy)) ++end;
      const double left = std::max(u0, cx * side), right = std::min(u1, end * side);
      const auto xl = static_cast<float>(X(left)), xr = static_cast<float>(X(right));
      const auto yt = static_cast<float>(Y(top)), yb = static_cast<float>(Y(bottom));
      Quad part{{{xl, yt}, {xr, yt}, {xr, yb}, {xl, yb}}, U(left), V(top), U(right), V(bottom), {}};
      for (uint32_t& c : part.colour) c = q.colour[0];
      Emit(texture, part, order, false);
      cx = end;
    }
  }
  return true;
}

// Whether blending by the source's alpha is all that the current state asks
// of a draw, so that a draw whose every fragment has alpha 1 writes the same
// pixels without it: no alpha test (its reference could turn away alpha 1),
// no shader of the game's.
bool OnlyAlphaBlends() {
  const CRenderStateManager& m = g_GfxProcess.renderStates;
  return m.GetRenderState(ERS_ALPHABLEND) != 0 && m.GetRenderState(ERS_SRCBLEND) == pg::BLEND_SRCALPHA &&
         m.GetRenderState(ERS_DESTBLEND) == pg::BLEND_INVSRCALPHA && !m.GetRenderState(ERS_ALPHATEST) &&
         !g_GfxGame.currentShader && !g_GfxGame.pendingShader;
}

// The quads of at least this many pixels are worth a draw of their own.
constexpr double kMinUnblendedArea = 64.0 * 64.0;

// Draws an upright quad of a page unblended where blending would change
// nothing: every corner has alpha 255 and every texel the quad samples is
// fully opaque, so each fragment's alpha is 1 and blending by it writes the
// source's colour and alpha as they are. A full-screen backdrop is then
// drawn without reading the target back. Bilinear filtering reaches the
// texel beyond each edge of the texels the quad covers (a fragment at a
// texel's centre still weighs in a trace of its neighbour), so where the
// texels beyond an edge are not all opaque, a band one texel deep along that
// edge is drawn blended as before and the rest unblended; the parts meet
// where the texel edges lie, as the clear cells' parts do. Beyond the page's
// edge a clamping sampler reads the edge texel itself, a repeating one the
// far edge, which is then taken as not opaque. False when the quad is drawn
// as it is: not upright, corners of different colours or below full alpha,
// a state under which blending does more, a texel it covers not opaque, too
// small to be worth a draw of its own, or a device that does not shade
// pixels.
bool EmitOpaqueUnblended(const TextureSlot* s, pg::Texture* texture, const Quad& q, const uint8_t* order) {
  const TextureRecord* r = s->record;
  if (!r || !r->opaqueRuns || (r->flags & TRF_WRITTEN) || g_GfxGame.cornerIds || !g_GfxProcess.device ||
      !g_GfxProcess.device->ShadesPixels())
    return false;
  if (q.pos[0][1] != q.pos[1][1] || q.pos[3][1] != q.pos[2][1] || q.pos[0][0] != q.pos[3][0] ||
      q.pos[1][0] != q.pos[2][0] || q.colour[1] != q.colour[0] || q.colour[2] != q.colour[0] ||
      q.colour[3] != q.colour[0] || (q.colour[0] >> 24) != 0xFF || !(q.uR > q.uL) || !(q.vB > q.vT))
    return false;
  const double x0 = q.pos[0][0], x1 = q.pos[1][0], y0 = q.pos[0][1], y1 = q.pos[3][1];
  if (!(x1 > x0) || !(y1 > y0) || (x1 - x0) * (y1 - y0) < kMinUnblendedArea || !OnlyAlphaBlends()) return false;
  const OpaqueRuns& runs = *r->opaqueRuns;
  const double w = r->Width(), h = r->Height();
  // In texels; a coordinate within a rounding error of a whole texel is
  // taken as that texel's edge (the page's coordinates are single floats).
  auto Snap = [](double t) { return std::fabs(t - std::round(t)) < 1.0 / 1024 ? std::round(t) : t; };
  const double u0 = Snap(q.uL * w), u1 = Snap(q.uR * w), v0 = Snap(q.vT * h), v1 = Snap(q.vB * h);
  if (u0 < 0 || v0 < 0 || u1 > w || v1 > h) return false;
  const auto c0 = static_cast<int64_t>(std::floor(u0)), c1 = static_cast<int64_t>(std::ceil(u1));
  const auto r0 = static_cast<int64_t>(std::floor(v0)), r1 = static_cast<int64_t>(std::ceil(v1));
  if (!runs.Opaque(static_cast<uint32_t>(c0), static_cast<uint32_t>(r0), static_cast<uint32_t>(c1),
                   static_cast<uint32_t>(r1)))
    return false;
  // Whether the texels of columns [a, b) and rows [c, d) that the sampler
  // reads are opaque: beyond the page's edge the edge texels under clamping.
  const CRenderStateManager& m = g_GfxProcess.renderStates;
  const uint32_t stage = g_GfxProcess.baseTextureStage;
  const bool clampU = m.GetSamplerState(stage, ESK_ADDRESSU) != 0, clampV = m.GetSamplerState(stage, ESK_ADDRESSV) != 0;
  const auto pw = static_cast<int64_t>(w), ph = static_cast<int64_t>(h);
  auto opaque = [&](int64_t a, int64_t c, int64_t b, int64_t d) {
    if ((a < 0 || b > pw) && !clampU) return false;
    if ((c < 0 || d > ph) && !clampV) return false;
    return runs.Opaque(static_cast<uint32_t>(std::clamp<int64_t>(a, 0, pw - 1)),
                       static_cast<uint32_t>(std::clamp<int64_t>(c, 0, ph - 1)),
                       static_cast<uint32_t>(std::clamp<int64_t>(b, 1, pw)),
                       static_cast<uint32_t>(std::clamp<int64_t>(d, 1, ph)));
  };
  // The texel edges of the part drawn unblended.
  const double iu0 = opaque(c0 - 1, r0 - 1, c0, r1 + 1) ? u0 : c0 + 1.0;
  const double iu1 = opaque(c1, r0 - 1, c1 + 1, r1 + 1) ? u1 : c1 - 1.0;
  const double iv0 = opaque(c0 - 1, r0 - 1, c1 + 1, r0) ? v0 : r0 + 1.0;
  const double iv1 = opaque(c0 - 1, r1, c1 + 1, r1 + 1) ? v1 : r1 - 1.0;
  if (!(iu1 > iu0) || !(iv1 > iv0)) return false;
  auto X = [&](double u) { return u <= u0 ? x0 : u >= u1 ? x1 : x0 + (u - u0) / (u1 - u0) * (x1 - x0); };
  auto Y = [&](double v) { return v <= v0 ? y0 : v >= v1 ? y1 : y0 + (v - v0) / (v1 - v0) * (y1 - y0); };
  if ((X(iu1) - X(iu0)) * (Y(iv1) - Y(iv0)) < kMinUnblendedArea) return false;
  auto U = [&](double u) { return u <= u0 ? q.uL : u >= u1 ? q.uR : static_cast<float>(u / w); };
  auto V = [&](double v) { return v <= v0 ? q.vT : v >= v1 ? q.vB : static_cast<float>(v / h); };
  auto part = [&](double left, double top, double right, double bottom) {
    if (!(right > left) || !(bottom > top)) return;
    const auto xl = static_cast<float>(X(left)), xr = static_cast<float>(X(right));
    const auto yt = static_cast<float>(Y(top)), yb = static_cast<float>(Y(bottom));
    Quad p{{{xl, yt}, {xr, yt}, {xr, yb}, {xl, yb}}, U(left), V(top), U(right), V(bottom), {}};
    for (uint32_t& c : p.colour) c = q.colour[0];
    Emit(texture, p, order, false);
  };
  // The bands along the edges, blended; then the rest in a draw of its own.
  part(u0, v0, u1, iv0);
  part(u0, iv1, u1, v1);
  part(u0, iv0, iu0, iv1);
  part(iu1, iv0, u1, iv1);
  CRenderStateManager& states = g_GfxProcess.renderStates;
  GraphicsFlush();
  states.SetRenderState(ERS_ALPHABLEND, 0);
  part(iu0, iv0, iu1, iv1);
  GraphicsFlush();
  states.SetRenderState(ERS_ALPHABLEND, 1);
  return true;
}

// Places corner offsets about (x, y), rotated by the angle when it is at
// least the threshold; s and c are its sine and cosine.
void Place(Quad& q, const double off[4][2], double x, double y, double angle, double threshold, double s, double c) {
  const bool rotate = std::fabs(angle) >= threshold;
  for (int i = 0; i < 4; ++i) {
    const double px = off[i][0], py = off[i][1];
    q.pos[i][0] = static_cast<float>(rotate ? x + px * c + py * s : x + px);
    q.pos[i][1] = static_cast<float>(rotate ? y - px * s + py * c : y + py);
  }
}

// The same for a member that turns the quad about (x, y) alone: the sine and
// cosine are taken only when the angle reaches the threshold.
void Place(Quad& q, const double off[4][2], double x, double y, float angle, double threshold) {
  const bool rotate = std::fabs(angle) >= threshold;
  Place(q, off, x, y, angle, threshold, rotate ? std::sin(angle) : 0.0f, rotate ? std::cos(angle) : 1.0f);
}

void Rect(double off[4][2], double x0, double y0, double x1, double y1) {
  off[0][0] = x0;
  off[0][1] = y0;
  off[1][0] = x1;
  off[1][1] = y0;
  off[2][0] = x1;
  off[2][1] = y1;
  off[3][0] = x0;
  off[3][1] = y1;
}

void Fill(Quad& q, uint32_t colour) {
  for (uint32_t& c : q.colour) c = colour;
}

// The slot of a usable texture id and the texture to draw it with.
TextureSlot* Usable(int32_t id, pg::Texture** texture) {
  TextureSlot* s = GR_Texture_GetSlot(id);
  if (s) *texture = GR_TextureRecord_ForBatch(s->record);
  return s;
}

TextureSlot* EntrySlot(TPageEntry* e, pg::Texture** texture) { return e ? Usable(e->texture, texture) : nullptr; }

void PageUV(const TPageEntry* e, const TextureSlot* s, Quad& q) {
  q.uL = static_cast<float>(e->x * static_cast<double>(s->inverseWidth));
  q.vT = static_cast<float>(e->y * static_cast<double>(s->inverseHeight));
  q.uR = static_cast<float>((e->x + e->width) * static_cast<double>(s->inverseWidth));
  q.vB = static_cast<float>((e->y + e->height) * static_cast<double>(s->inverseHeight));
}

void WholeUV(const TextureSlot* s, Quad& q) {
  q.uL = q.vT = 0;
  q.uR = static_cast<float>(static_cast<double>(s->inverseWidth) * s->width);
  q.vB = static_cast<float>(static_cast<double>(s->inverseHeight) * s->height);
}

void FixTarget(TPageEntry* e) {
  if (e->targetWidth == 0) e->targetWidth = 1;
  if (e->targetHeight == 0) e->targetHeight = 1;
}

// Clips a rectangle of the full image to the entry's stored part (steps
// shared by the part and general members); x and y move with the clip.
// Every value it changes, the distance cut off included, is kept as a
// float, as the coordinates it replaces are; the sums and products that
// form them are taken in double.
void ClipToStored(const TPageEntry* e, float& left, float& top, float& width, float& height, float& x, float& y,
                  float s, float c, float xScale, float yScale) {
  if (e->targetX <= left) {
    left = static_cast<float>(left - static_cast<double>(e->targetX));
  } else {
    const auto d = static_cast<float>(e->targetX - static_cast<double>(left));
    x = static_cast<float>(x + std::trunc(static_cast<double>(d) * c * xScale));
    y = static_cast<float>(y - std::trunc(static_cast<double>(d) * s * yScale));
    width = static_cast<float>(static_cast<double>(width) - d);
    left = 0;
  }
  if (e->targetY <= top) {
    top = static_cast<float>(top - static_cast<double>(e->targetY));
  } else {
    const auto d = static_cast<float>(e->targetY - static_cast<double>(top));
    x = static_cast<float>(x + std::trunc(static_cast<double>(d) * s * xScale));
    y = static_cast<float>(y + std::trunc(static_cast<double>(d) * c * yScale));
    height = static_cast<float>(static_cast<double>(height) - d);
    top = 0;
  }
  if (width > e->targetWidth) width = e->targetWidth;
  if (height > e->targetHeight) height = e->targetHeight;
}

}  // namespace

// ---- handles ------------------------------------------------------------------

namespace {

// Frees a handle slot: every handle naming it so far is refused from now on.
void Retire(int32_t index) {
  TPageHandleSlot& h = g_GfxGame.pageHandles[static_cast<size_t>(index)];
  h = TPageHandleSlot{nullptr, h.generation + 1};
  g_GfxGame.freePageHandles.push_back(index);
}

}  // namespace

int32_t GR_TPE_Register(TPageEntry* entry) { return GR_TPE_RegisterFor(entry, nullptr, nullptr, -1); }

int32_t GR_TPE_RegisterFor(TPageEntry* entry, TPageOwnerCheck stillShown, const void* owner, int32_t ownerIndex) {
  if (!entry) return -1;
  int32_t index;
  if (!g_GfxGame.freePageHandles.empty()) {
    index = g_GfxGame.freePageHandles.back();
    g_GfxGame.freePageHandles.pop_back();
  } else {
    if (g_GfxGame.pageHandles.size() > static_cast<size_t>(kIndexMask)) return -1;
    index = static_cast<int32_t>(g_GfxGame.pageHandles.size());
    g_GfxGame.pageHandles.emplace_back();
  }
  TPageHandleSlot& h = g_GfxGame.pageHandles[static_cast<size_t>(index)];
  h.entry = entry;
  h.stillShown = stillShown;
  h.owner = owner;
  h.ownerIndex = ownerIndex;
  return kEntryHandleBit | ((h.generation & kGenerationMask) << kIndexBits) | index;
}

TPageEntry* GR_TPE_FromHandle(int32_t handle) {
  if (!GR_TPE_IsHandle(handle)) return nullptr;
  const int32_t index = handle & kIndexMask;
  if (static_cast<size_t>(index) >= g_GfxGame.pageHandles.size()) return nullptr;
  TPageHandleSlot& h = g_GfxGame.pageHandles[static_cast<size_t>(index)];
  if (((handle >> kIndexBits) & kGenerationMask) != (h.generation & kGenerationMask) || !h.entry) return nullptr;
  // The resource that handed the entry out is gone or shows another image:
  // the handle is stale and its slot is free again.
  if (h.stillShown && !h.stillShown(h.owner, h.ownerIndex, h.entry)) {
    Retire(index);
    return nullptr;
  }
  return h.entry;
}

void GR_TPE_Unregister(int32_t handle) {
  if (GR_TPE_FromHandle(handle)) Retire(handle & kIndexMask);
}

bool GR_TPE_IsHandle(int32_t value) { return value >= 0 && (value & kEntryHandleBit) != 0; }

void GR_TPE_ClearHandles() {
  g_GfxGame.pageHandles.clear();
  g_GfxGame.freePageHandles.clear();
}

bool GR_TextureHandle_Resolve(int32_t value, TPageEntry** entry, int32_t* textureId) {
  if (entry) *entry = nullptr;
  if (textureId) *textureId = -1;
  if (GR_TPE_IsHandle(value)) {
    TPageEntry* e = GR_TPE_FromHandle(value);
    if (!e) return false;
    if (entry) *entry = e;
    if (textureId) *textureId = e->texture;
    return true;
  }
  if (!GR_Texture_Exists(value)) return false;
  if (textureId) *textureId = value;
  return true;
}

// ---- colours ------------------------------------------------------------------

uint32_t GR_Colour_ToVertexColour(int32_t colour, float alpha) { return MakeVertexColour(colour, AlphaByte(alpha)); }
uint32_t GR_Colour_ToVertexColourRounded(int32_t colour, float alpha) {
  return MakeVertexColour(colour, AlphaByteRounded(alpha));
}

// ---- members ------------------------------------------------------------------

bool GR_Texture_DrawQuad(TextureRecord* record, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float uL, float vT, float uR, float vB, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4) {
  Quad q{{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, uL, vT, uR, vB, {c1, c2, c3, c4}};
  Emit(GR_TextureRecord_ForBatch(record), q, kListOrder, false);
  return true;
}

bool GR_Texture_Draw(int32_t id, float x, float y) {
  pg::Texture* t = nullptr;
  TextureSlot* s = Usable(id, &t);
  if (!s) return false;
  Quad q;
  double off[4][2];
  Rect(off, 0, 0, s->width, s->height);
  Place(q, off, x, y, 0, 1, 0, 1);
  WholeUV(s, q);
  Fill(q, MakeVertexColour(0xFFFFFF, AlphaByte(DrawAlpha())));
  Emit(t, q, kListOrder, true);
  return true;
}

bool GR_TPE_Draw(TPageEntry* e, float x, float y) {
  pg::Texture* t = nullptr;
  TextureSlot* s = EntrySlot(e, &t);
  if (!s) return false;
  FixTarget(e);
  // The trimmed part's top-left corner is a float before the size is added.
  // The sums are taken in float, which rounds each as its double sum stored
  // as a float would: a double sum narrowed to a float and widened again is
  // a round trip the optimiser's vectoriser folds away, losing the rounding.
  const float left = x + static_cast<float>(e->targetX), top = y + static_cast<float>(e->targetY);
  const float right = left + static_cast<float>(e->targetWidth);
  const float bottom = top + static_cast<float>(e->targetHeight);
  Quad q{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}, 0, 0, 0, 0, {}};
  PageUV(e, s, q);
  Fill(q, MakeVertexColour(0xFFFFFF, AlphaByte(DrawAlpha())));
  if (!EmitOpaqueUnblended(s, t, q, kListOrder) && !EmitWithoutClearCells(s, t, q, kListOrder))
    Emit(t, q, kListOrder, true);
  return true;
}

bool GR_TPE_DrawPos(TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    int32_t colour, float alpha) {
  pg::Texture* t = nullptr;
  TextureSlot* s = EntrySlot(e, &t);
  if (!s) return false;
  Quad q{{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, 0, 0, 0, 0, {}};
  PageUV(e, s, q);
  Fill(q, GR_Colour_ToVertexColour(colour, alpha));
  Emit(t, q, kListOrder, true);
  return true;
}

bool GR_Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                        float angle, int32_t colour, float alpha) {
  pg::Texture* t = nullptr;
  TextureSlot* s = Usable(id, &t);
  if (!s) return false;
  if (s->width == 0 || s->height == 0) {
    s->width = s->height = 8;
    s->inverseWidth = s->inverseHeight = 0.125f;
  }
  const float px0 = static_cast<float>(-static_cast<double>(xScale) * xOrigin);
  const float py0 = static_cast<float>(-static_cast<double>(yScale) * yOrigin);
  double off[4][2];
  Rect(off, px0, py0, static_cast<float>(static_cast<double>(xScale) * s->width + px0),
       static_cast<float>(static_cast<double>(yScale) * s->height + py0));
  Quad q;
  Place(q, off, x, y, angle, 0.001);
  WholeUV(s, q);
  Fill(q, GR_Colour_ToVertexColour(colour, alpha));
  Emit(t, q, kListOrder, false);
  return true;
}

bool GR_TPE_DrawExt(TPageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                    float angle, int32_t colour, float alpha) {
  pg::Texture* t = nullptr;
  TextureSlot* s = EntrySlot(e, &t);
  if (!s) return false;
  FixTarget(e);
  const float px0 = static_cast<float>((e->targetX - static_cast<double>(xOrigin)) * xScale);
  const float py0 = static_cast<float>((e->targetY - static_cast<double>(yOrigin)) * yScale);
  const float px1 = static_cast<float>(static_cast<double>(xScale) * e->targetWidth + px0);
  const float py1 = static_cast<float>(static_cast<double>(yScale) * e->targetHeight + py0);
  double off[4][2];
  Rect(off, px0, py0, px1, py1);
  Quad q;
  Place(q, off, x, y, angle, 0.001);
  PageUV(e, s, q);
  Fill(q, GR_Colour_ToVertexColour(colour, alpha));
  if (!EmitOpaqueUnblended(s, t, q, kListOrder) && !EmitWithoutClearCells(s, t, q, kListOrder))
    Emit(t, q, kListOrder, true);
  return true;
}

namespace {

bool TexturePart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                 float yScale, float angle, const uint32_t colours[4], double threshold) {
  pg::Texture* t = nullptr;
  TextureSlot* s = Usable(id, &t);
  if (!s) return false;
  double off[4][2];
  Rect(off, 0, 0, static_cast<float>(static_cast<double>(width) * xScale),
       static_cast<float>(static_cast<double>(height) * yScale));
  Quad q;
  Place(q, off, x, y, angle, threshold);
  q.uL = static_cast<float>(static_cast<double>(left) * s->inverseWidth);
  q.vT = static_cast<float>(static_cast<double>(top) * s->inverseHeight);
  q.uR = static_cast<float>((static_cast<double>(left) + width) * s->inverseWidth);
  q.vB = static_cast<float>((static_cast<double>(top) + height) * s->inverseHeight);
  for (int i = 0; i < 4; ++i) q.colour[i] = colours[i];
  Emit(t, q, kListOrder, false);
  return true;
}

}  // namespace

bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                         float yScale, float angle, int32_t colour, float alpha) {
  const uint32_t c = GR_Colour_ToVertexColour(colour, alpha);
  const uint32_t colours[4] = {c, c, c, c};
  return TexturePart(id, left, top, width, height, x, y, xScale, yScale, angle, colours, 0.001);
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                            float alpha) {
  const uint8_t a = AlphaByte(alpha);
  const uint32_t colours[4] = {MakeVertexColour(c1, a), MakeVertexColour(c2, a), MakeVertexColour(c3, a),
                               MakeVertexColour(c4, a)};
  return TexturePart(id, left, top, width, height, x, y, xScale, yScale, angle, colours, 0.01);
}

bool GR_TPE_DrawPart(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, int32_t colour, float alpha) {
  pg::Texture* t = nullptr;
  TextureSlot* s = EntrySlot(e, &t);
  if (!s) return false;
  FixTarget(e);
  const float sn = std::sin(angle), cs = std::cos(angle);
  float l = left, tp = top, w = width, h = height, px = x, py = y;
  ClipToStored(e, l, tp, w, h, px, py, sn, cs, xScale, yScale);
  double off[4][2];
  Rect(off, 0, 0, static_cast<float>(static_cast<double>(w) * xScale),
       static_cast<float>(static_cast<double>(h) * yScale));
  Quad q;
  Place(q, off, px, py, angle, 0.001, sn, cs);
  // Page pixels per image pixel, as floats.
  const auto fx = static_cast<float>(static_cast<double>(e->width) / e->targetWidth);
  const auto fy = static_cast<float>(static_cast<double>(e->height) / e->targetHeight);
  const double dfx = fx, dfy = fy;
  q.uL = static_cast<float>((e->x + dfx * l) * s->inverseWidth);
  q.uR = static_cast<float>((e->x + dfx * l + dfx * w) * s->inverseWidth);
  q.vT = static_cast<float>((e->y + dfy * tp) * s->inverseHeight);
  q.vB = static_cast<float>((e->y + dfy * tp + dfy * h) * s->inverseHeight);
  Fill(q, GR_Colour_ToVertexColour(colour, alpha));
  Emit(t, q, kPartOrder, true);
  return true;
}

bool GR_TPE_DrawGeneral(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xScale,
                        float yScale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
  pg::Texture* t = nullptr;
  TextureSlot* s = EntrySlot(e, &t);
  if (!s) return false;
  FixTarget(e);
  const uint8_t a = AlphaByteRounded(alpha);
  uint32_t colours[4] = {MakeVertexColour(c1, a), MakeVertexColour(c2, a), MakeVertexColour(c3, a),
                         MakeVertexColour(c4, a)};
  if (g_GfxGame.cornerIds)
    for (int i = 0; i < 4; ++i) colours[i] = MarkCorner(colours[i], i);
  const float sn = std::sin(angle), cs = std::cos(angle);
  float l = left, tp = top, w = width, h = height, px = x, py = y;
  ClipToStored(e, l, tp, w, h, px, py, sn, cs, xScale, yScale);
  double off[4][2];
  Rect(off, 0, 0, static_cast<float>(static_cast<double>(w) * xScale),
       static_cast<float>(static_cast<double>(h) * yScale));
  Quad q;
  Place(q, off, px, py, angle, 0.01, sn, cs);
  const double dl = l, dt = tp;
  return GR_Texture_DrawQuad(
      s->record, q.pos[0][0], q.pos[0][1], q.pos[1][0], q.pos[1][1], q.pos[2][0], q.pos[2][1], q.pos[3][0], q.pos[3][1],
      static_cast<float>((e->x + dl) * s->inverseWidth), static_cast<float>((e->y + dt) * s->inverseHeight),
      static_cast<float>((e->x + dl + w) * s->inverseWidth), static_cast<float>((e->y + dt + h) * s->inverseHeight),
      colours[0], colours[1], colours[2], colours[3]);
}

bool GR_Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                          bool across, bool down, float regionLeft, float regionTop, float regionWidth,
                          float regionHeight, int32_t colour, float alpha) {
  pg::Texture* t = nullptr;
  TextureSlot* s = Usable(id, &t);
  if (!s) return false;
  const int32_t stepX = Num_TruncToInt32(static_cast<double>(s->width) * xScale);
  const int32_t stepY = Num_TruncToInt32(static_cast<double>(s->height) * yScale);
  if (stepX <= 0 || stepY <= 0) return false;
  const uint32_t c = GR_Colour_ToVertexColourRounded(colour, alpha);
  Quad uv;
  WholeUV(s, uv);
  auto start = [](float pos, bool tile, int32_t step, float regionStart) {
    int64_t i = Num_RoundToInt32(pos);
    if (tile) {
      i %= step;
      if (i > 0) i -= step;
      while (i + step < regionStart) i += step;
    }
    return i;
  };
  const double w = static_cast<double>(s->width) * xScale, h = static_cast<double>(s->height) * yScale;
  const double ox = static_cast<double>(xScale) * xOrigin, oy = static_cast<double>(yScale) * yOrigin;
  for (int64_t i = start(x, across, stepX, regionLeft); i < regionLeft + static_cast<double>(regionWidth);) {
    for (int64_t j = start(y, down, stepY, regionTop); j < regionTop + static_cast<double>(regionHeight);) {
      auto* v = static_cast<VertexColourTex*>(AllocBatchVertices(pg::PT_TRIANGLEFAN, t, 24, 4));
      const float x0 = static_cast<float>(i - ox), x1 = static_cast<float>(i + w - ox);
      const float y0 = static_cast<float>(j - oy), y1 = static_cast<float>(j + h - oy);
      v[0] = {x0, y0, g_GfxProcess.view.drawDepth, c, 0, 0};
      v[1] = {x1, y0, g_GfxProcess.view.drawDepth, c, uv.uR, 0};
      v[2] = {x1, y1, g_GfxProcess.view.drawDepth, c, uv.uR, uv.vB};
      v[3] = {x0, y1, g_GfxProcess.view.drawDepth, c, 0, uv.vB};
      if (!down) break;
      j += stepY;
    }
    if (!across) break;
    i += stepX;
  }
  return true;
}

bool GR_TPE_DrawTiled(TPageEntry* e, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                      bool across, bool down, float, float, float, float, int32_t colour, float alpha) {
  if (!e || static_cast<double>(xScale) < 0.0001 || static_cast<double>(yScale) < 0.0001) return false;
  pg::Texture* t = nullptr;
  TextureSlot* s = EntrySlot(e, &t);
  if (!s) return false;
  if (!across && !down) return GR_TPE_DrawExt(e, xOrigin, yOrigin, x, y, xScale, yScale, 0, colour, alpha);
  FixTarget(e);
  const float bw = static_cast<float>(static_cast<double>(e->boundWidth) * xScale);
  const float bh = static_cast<float>(static_cast<double>(e->boundHeight) * yScale);
  // An entry without a full-image size has no cell to repeat: nothing is
  // drawn, where the cell count would be a division by 0.
  if (!(bw > 0) || !(bh > 0)) return false;
  const double left = g_GfxProcess.view.viewBoundsLeft, top = g_GfxProcess.view.viewBoundsTop,
               right = g_GfxProcess.view.viewBoundsRight, bottom = g_GfxProcess.view.viewBoundsBottom;
  double totalW = bw, totalH = bh;
  // The position moved back to the cell before the edge is kept as a float,
  // as the position it replaces is.
  float fx = x, fy = y;
  if (across) {
    totalW = ((right - left + bw - 1) / bw + 2) * bw;
    fx = static_cast<float>(std::fmod(fx - left, static_cast<double>(bw)) + left - bw);
  }
  if (down) {
    totalH = ((bottom - top + bh - 1) / bh + 2) * bh;
    fy = static_cast<float>(std::fmod(fy - top, static_cast<double>(bh)) + top - bh);
  }
  const int64_t columns = static_cast<int64_t>(totalW / bw), rows = static_cast<int64_t>(totalH / bh);
  if (columns <= 0 || rows <= 0) return true;
  const uint32_t c = GR_Colour_ToVertexColour(colour, alpha);
  Quad q;
  PageUV(e, s, q);
  Fill(q, c);
  // Consecutive quads of one texture extend the open batch, so the whole
  // tiling is one draw call (split only where the batch is full).
  // A cell's far corner is its start plus the scaled size, summed in double
  // and rounded once when the corner is placed.
  const double tw = static_cast<double>(e->targetWidth) * xScale;
  const double th = static_cast<double>(e->targetHeight) * yScale;
  const double off[4][2] = {{0, 0}, {tw, 0}, {tw, th}, {0, th}};
  float yr = static_cast<float>(e->targetY * static_cast<double>(yScale) + fy);
  for (int64_t row = 0; row < rows; ++row, yr += bh) {
    float xc = static_cast<float>(e->targetX * static_cast<double>(xScale) + fx);
    for (int64_t col = 0; col < columns; ++col, xc += bw) {
      Quad cell = q;
      Place(cell, off, xc, yr, 0, 1, 0, 1);
      Emit(t, cell, kTiledOrder, true);
    }
  }
  return true;
}
