/*
 * Turns a binary vector block into a sprite and draws its frames as batched triangles with stencil
 * masks and optional soft edges. LoadVectorData parses the block, makes textures for its bitmaps
 * and gradients and gives the block to the sprite; FreeVectorData releases both. DrawVectorFrame
 * builds one sprite transform and hands the frame's instances in stored order to DrawShape, which
 * sends fills and lines through DrawFill to EmitTriangles. DrawFill keeps its points in scratch
 * vectors of g_DrawProcess, so each call overwrites the last one's. DrawVectorFrame puts back the
 * render and sampler states changed on the way.
 */
#include "runner/draw/vector_sprite.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gfx/device9.h"
#include "runner/core/console.h"
#include "runner/core/memory.h"
#include "runner/core/numeric.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/room_draw.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/tpage.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/files/paths.h"
#include "runner/draw/draw_lifetime.h"

namespace pg = platform::gfx;
using namespace package;

namespace {

constexpr float kTwips = 0.05f;  // pixels per stored unit

// ---- textures ----

int32_t MakeTexture(std::vector<uint32_t>& texels, int32_t width, int32_t height) {
  return GR_Texture_CreateFromData(width, height, reinterpret_cast<uint8_t*>(texels.data()),
                                   static_cast<uint32_t>(texels.size() * 4));
}

// Takes bytes in the order red, green, blue, alpha and packs them as 0xAARRGGBB: the hex bytes 10
// 20 30 FF give 0xFF102030.
uint32_t RgbaToArgb(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The area is computed in 64 bits, because sides that fit an int32_t can still overflow a 32-bit
// product, as 65536 by 65536 would.
bool SaneSize(int32_t w, int32_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && int64_t{w} * h <= kMaxImagePixels;
}

// Replaces each pixel's alpha with the bytes that `deflated` inflates to.
bool ApplyAlpha(std::vector<uint32_t>& pixels, const std::vector<uint8_t>& deflated) {
  // One alpha byte is expected per pixel, so the output buffer's size also decides how much data
  // the stream must yield.
  std::vector<uint8_t> alpha(pixels.size());
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(deflated.data());
  z.avail_in = static_cast<uInt>(deflated.size());
  z.next_out = alpha.data();
  z.avail_out = static_cast<uInt>(alpha.size());
  const int rc = inflate(&z, Z_FINISH);
  // A full buffer is what counts. A stream that holds more than one byte per pixel stops with
  // Z_BUF_ERROR once the output is full and is still accepted, while a short one fails even if it
  // ends cleanly. The value is read before inflateEnd, which runs on both outcomes.
  const bool full = z.avail_out == 0;
  inflateEnd(&z);
  if (!full || (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK)) return false;
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | uint32_t{alpha[i]} << 24;
  return true;
}


// ---- drawing ----

// x' = a·x + b·y + c, y' = d·x + e·y + f
// Every result (a transformed coordinate, an element of a product) is formed
// in double precision and rounded to a float once, as the matrix product does.
struct Affine {
  // The defaults are the identity transform. The six values form two rows of three, the same order
  // From copies out of a stored matrix.
  float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  static Affine From(const VectorMatrix& m) { return Affine{m[0], m[1], m[2], m[3], m[4], m[5]}; }
  // p x + q y + r, rounded once.
  static float Sum(float p, float x, float q, float y, float r = 0) {
    return static_cast<float>(static_cast<double>(p) * x + static_cast<double>(q) * y + r);
  }
  float X(float x, float y) const { return Sum(a, x, b, y, c); }
  float Y(float x, float y) const { return Sum(d, x, e, y, f); }
  // This transform, then `then`.
  Affine Then(const Affine& t) const {
    // Composes so that this transform acts first. Scaling by 2 and then moving by 10 gives c = 1*0
    // + 0*0 + 10, so x = 3 becomes 16; in the opposite order it would become 26.
    return Affine{Sum(t.a, a, t.b, d), Sum(t.a, b, t.b, e), Sum(t.a, c, t.b, f, t.c),
                  Sum(t.d, a, t.e, d), Sum(t.d, b, t.e, e), Sum(t.d, c, t.e, f, t.f)};
  }
};

// Colour terms of the draw call: multipliers blue, green, red, alpha.
struct DrawTerms {
  int32_t mul[4];  // b, g, r, a
};

int32_t Clamp255(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Per-channel instance terms indexed b, g, r, a (the block stores r, g, b, a).
struct InstanceTerms {
  int32_t mul[4], add[4];
  explicit InstanceTerms(const VectorInstance& in) {
    // Reorders the stored r, g, b, a to b, g, r, a, so that index i matches the byte at bit 8*i of
    // a packed colour and the order in DrawTerms.
    static constexpr int kFrom[4] = {2, 1, 0, 3};
    for (int i = 0; i < 4; ++i) mul[i] = in.multiply[kFrom[i]], add[i] = in.add[kFrom[i]];
  }
};

// Each channel must already lie in 0..255, as Clamp255 leaves it, or its bits would run into the
// neighbouring channels.
uint32_t PackBgra(const int32_t ch[4]) {
  return static_cast<uint32_t>(ch[3]) << 24 | static_cast<uint32_t>(ch[2]) << 16 | static_cast<uint32_t>(ch[1]) << 8 |
         static_cast<uint32_t>(ch[0]);
}

// The vertex colour of a fill: solid fills scale the fill colour, textured
// fills take the draw and instance terms alone.
uint32_t FillColour(const DrawTerms& draw, const InstanceTerms& inst, const int32_t* add, const uint32_t* solid) {
  int32_t ch[4];
  for (int i = 0; i < 4; ++i) {
    const int64_t m = draw.mul[i];
    if (solid) {
      // Multipliers are fixed point with 256 as one. A fill channel of 200 with a draw term of 255
      // gives 51000 >> 8 = 199, and an instance multiplier of 256 keeps it at 199 before the add
      // term. The add may push the sum out of range either way, hence the clamp.
      const int64_t fill = (*solid >> (8 * i)) & 0xFF;
      ch[i] = Clamp255(((inst.mul[i] * ((fill * m) >> 8)) >> 8) + add[i]);
    } else {
      // The texel supplies the colour when drawn, so only the two multipliers combine here: 255
      // and 256 give 255.
      ch[i] = Clamp255(((m * inst.mul[i]) >> 8) + add[i]);
    }
  }
  return PackBgra(ch);
}

// Borrowed pointers into one subshape, valid while its block lives. Points and offsets are x, y
// pairs that share an index, edges are pairs of point indices and triangles are index triples.
struct FillSource {
  const std::vector<float>* points;
  const std::vector<uint16_t>* triangles;
  const std::vector<uint16_t>* edges;
  const std::vector<float>* offsets;
};

struct ShapeContext {
  Affine t;      // instance matrix, then the sprite transform
  float fringe;  // fringe offset scale (1 without fringes)
  DrawTerms inner, outer;
  InstanceTerms terms;
  bool fringes;
};

// Sends `count` vertices produced by `make(i, vertex)` in pieces the batch can take.
template <class Vertex, class Make>
void EmitTriangles(pg::Texture* texture, uint32_t key, uint32_t count, Make make) {
  // The piece size is a multiple of three, so no triangle is split between two allocations, and it
  // stays below the batch limit. A limit of 3000 would give (1000 - 1) * 3 = 2997 vertices.
  constexpr uint32_t kPiece = (GetMaxBatchVertices() / 3 - 1) * 3;
  for (uint32_t start = 0; start < count; start += kPiece) {
    const uint32_t n = std::min(kPiece, count - start);
    auto* v = static_cast<Vertex*>(AllocBatchVertices(pg::PT_TRIANGLELIST, texture, key, n));
    // The index passed to make counts over the whole list, not the piece, so the callers need not
    // know where the list was cut.
    for (uint32_t i = 0; i < n; ++i) make(start + i, v[i]);
  }
}

// Draws one fill: a solid colour (`solid`, untextured or on the white texture)
// or a texture whose coordinates come from the stored points through `uv`.
void DrawFill(const ShapeContext& ctx, const FillSource& src, const uint32_t* solid, pg::Texture* texture,
              const Affine* uv) {
  const size_t points = src.points->size() / 2;
  if (points == 0 || src.triangles->empty()) return;
  const Affine& t = ctx.t;
  // The points are transformed once here and looked up by index later, since triangles and fringe
  // edges share them. The vectors belong to g_DrawProcess and keep their capacity from one fill to
  // the next.
  g_DrawProcess.vectorInner.resize(points * 2);
  for (size_t i = 0; i < points; ++i) {
    const float x = (*src.points)[2 * i], y = (*src.points)[2 * i + 1];
    g_DrawProcess.vectorInner[2 * i] = t.X(x, y), g_DrawProcess.vectorInner[2 * i + 1] = t.Y(x, y);
  }
  // A fringe needs both the outline edges and an offset per point; without either, only the fill's
  // own triangles are drawn.
  const bool fringes = ctx.fringes && !src.offsets->empty() && !src.edges->empty();
  if (fringes) {
    g_DrawProcess.vectorOuter.resize(points * 2);
    for (size_t i = 0; i < points; ++i) {
      const double ox = static_cast<double>((*src.offsets)[2 * i]) * ctx.fringe;
      const double oy = static_cast<double>((*src.offsets)[2 * i + 1]) * ctx.fringe;
      // The offset is a direction, so it passes through the linear part a, b, d, e alone. The
      // inner point already holds the translation c, f, and adding that again would throw the
      // outer point far off.
      g_DrawProcess.vectorOuter[2 * i] = static_cast<float>(g_DrawProcess.vectorInner[2 * i] + t.a * ox + t.b * oy);
      g_DrawProcess.vectorOuter[2 * i + 1] = static_cast<float>(g_DrawProcess.vectorInner[2 * i + 1] + t.d * ox +
                                                                t.e * oy);
    }
  }
  const uint32_t innerColour = FillColour(ctx.inner, ctx.terms, ctx.terms.add, solid);
  int32_t outerAdd[4] = {0, ctx.terms.add[1], ctx.terms.add[2], ctx.terms.add[3]};
  const uint32_t outerColour = FillColour(ctx.outer, ctx.terms, outerAdd, solid);

  // Vertex k of the list: fringe triangles first (two per edge), then the fill's.
  const uint32_t edgeVertices = fringes ? static_cast<uint32_t>(src.edges->size() / 2) * 6 : 0;
  // Two triangles per edge make six vertices: an outline of 10 edges adds 60 vertices in front of
  // the fill's triangles. Without fringes the offset is 0 and k indexes the triangles directly.
  const uint32_t count = edgeVertices + static_cast<uint32_t>(src.triangles->size());
  // Which point and whether it is outer, for vertex k.
  auto corner = [&](uint32_t k, bool* outer) -> uint32_t {
    if (k < edgeVertices) {
      // Vertex 7, for example, belongs to edge 1 with which = 1, which selects the second end of
      // that edge on the inner side.
      const uint32_t e = k / 6, which = k % 6;
      const uint16_t i = (*src.edges)[2 * e], j = (*src.edges)[2 * e + 1];
      // (inner i, inner j, outer i), (outer i, inner j, outer j)
      static constexpr bool kOuter[6] = {false, false, true, true, false, true};
      // Read together with kOuter, entry by entry. The two triangles share the diagonal from outer
      // i to inner j, so they fill the strip between the inner and outer edge without a gap.
      static constexpr bool kSecond[6] = {false, true, false, false, true, true};
      *outer = kOuter[which];
      return kSecond[which] ? j : i;
    }
    *outer = false;
    return (*src.triangles)[k - edgeVertices];
  };
  if (uv) {
    const Affine& m = *uv;
    EmitTriangles<VertexColourTex>(texture, 24, count, [&](uint32_t k, VertexColourTex& v) {
      bool outer;
      const uint32_t p = corner(k, &outer);
      float x = (*src.points)[2 * p], y = (*src.points)[2 * p + 1];
      const std::vector<float>& at = outer ? g_DrawProcess.vectorOuter : g_DrawProcess.vectorInner;
      if (outer) {
        // The outer point is moved in stored units before uv is applied, so the texture runs on
        // across the fringe instead of smearing its edge texels. The same ctx.fringe scales the
        // position above, which keeps the two in step.
        x = static_cast<float>(x + static_cast<double>((*src.offsets)[2 * p]) * ctx.fringe);
        y = static_cast<float>(y + static_cast<double>((*src.offsets)[2 * p + 1]) * ctx.fringe);
      }
      v = VertexColourTex{at[2 * p], at[2 * p + 1], g_GfxProcess.view.drawDepth, outer ? outerColour : innerColour,
                          m.X(x, y), m.Y(x, y)};
    });
  } else if (texture) {
    // Solid colour through a shader: the white texture at (0, 0).
    EmitTriangles<VertexColourTex>(texture, 24, count, [&](uint32_t k, VertexColourTex& v) {
      bool outer;
      const uint32_t p = corner(k, &outer);
      const std::vector<float>& at = outer ? g_DrawProcess.vectorOuter : g_DrawProcess.vectorInner;
      v = VertexColourTex{at[2 * p], at[2 * p + 1], g_GfxProcess.view.drawDepth, outer ? outerColour : innerColour, 0,
                          0};
    });
  } else {
    // Without a texture the smaller vertex format is used; the stride given to the batch, 16 here
    // and 24 above, has to match the vertex type.
    EmitTriangles<VertexColour>(nullptr, 16, count, [&](uint32_t k, VertexColour& v) {
      bool outer;
      const uint32_t p = corner(k, &outer);
      const std::vector<float>& at = outer ? g_DrawProcess.vectorOuter : g_DrawProcess.vectorInner;
      v = VertexColour{at[2 * p], at[2 * p + 1], g_GfxProcess.view.drawDepth, outer ? outerColour : innerColour};
    });
  }
}

// Gives null for an id that does not exist, which DrawFill treats as untextured when it has no uv.
pg::Texture* BatchTexture(int32_t id) {
  TextureRecord* r = GR_Texture_Exists(id) ? GR_Texture_GetRecord(id) : nullptr;
  return r ? GR_TextureRecord_ForBatch(r) : nullptr;
}

// Both axes are set together on stage 0. DrawVectorFrame saves and restores these two states
// around the whole frame.
void SetAddress(uint32_t value) {
  g_GfxProcess.renderStates.SetSamplerState(0, ESK_ADDRESSU, value);
  g_GfxProcess.renderStates.SetSamplerState(0, ESK_ADDRESSV, value);
}

constexpr uint32_t kAddressWrap = 0, kAddressClamp = 1;

void DrawSolid(const ShapeContext& ctx, const FillSource& src, uint32_t colour) {
  // With a shader set, solid fills carry texture coordinates on the white texture.
  pg::Texture* white = Shader_Current() ? BatchTexture(g_GfxProcess.whiteTexture) : nullptr;
  DrawFill(ctx, src, &colour, white, nullptr);
}

// The larger on-screen length, in pixels, of the unit x and y vectors after `t`
// and the world, view and projection transforms.
float ScreenUnitLength(const Affine& t) {
  // The matrix is used in row-vector form, with its translation in elements 12 to 15, and the
  // current draw depth serves as z.
  const float* m = g_GfxProcess.view.keptMatrices[kMatrixWorldViewProjection];
  // Formed in double precision; only the length is rounded to a float.
  const double z = g_GfxProcess.view.drawDepth;
  auto project = [&](double x, double y, double* px, double* py) {
    const double cx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const double cy = x * m[1] + y * m[5] + z * m[9] + m[13];
    const double cw = x * m[3] + y * m[7] + z * m[11] + m[15];
    // A zero w would divide by zero, so it is replaced by 1.
    const double w = cw != 0 ? cw : 1.0;
    *px = cx / w * g_GfxProcess.view.viewportWidth * 0.5;
    *py = cy / w * g_GfxProcess.view.viewportHeight * 0.5;
  };
  double x0, y0, x1, y1, x2, y2;
  // Projects the origin and the tips of the two unit vectors, then measures the distances between
  // them, so translation cancels out. Clip space is 2 wide, hence the half viewport in project: a
  // clip distance of 0.01 on a viewport 800 wide is 4 pixels.
  project(t.c, t.f, &x0, &y0);
  project(static_cast<double>(t.a) + t.c, static_cast<double>(t.d) + t.f, &x1, &y1);
  project(static_cast<double>(t.b) + t.c, static_cast<double>(t.e) + t.f, &x2, &y2);
  // Taking the longer axis yields the smaller fringe scale, so under uneven scaling the fringe
  // does not grow past the requested width along that axis.
  return static_cast<float>(std::max(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0)));
}

void DrawShape(const VectorBlock& block, const VectorInstance& in, const Affine& sprite, const DrawTerms& inner,
               const DrawTerms& outer, bool fringes) {
  // Hidden instances and item numbers outside the block draw nothing. Items of another type, such
  // as bitmaps, are skipped below, since they are reached only through a fill that refers to them.
  if (in.drawFlag == 0 || in.item < 0 || static_cast<size_t>(in.item) >= block.items.size()) return;
  const VectorItem& item = block.items[in.item];
  if (item.type != kVectorShape) return;
  ShapeContext ctx{Affine::From(in.matrix).Then(sprite), 0, inner, outer, InstanceTerms(in), fringes};
  if (fringes) {
    const float length = ScreenUnitLength(ctx.t);
    // Converts a width in pixels to stored units. If one unit covers 0.05 pixels and the level is
    // 1, the scale is 20, and a stored offset of length 1 reaches about one pixel. A degenerate or
    // non-finite length gives 0, which collapses the fringe onto the outline.
    ctx.fringe = length > 0 && std::isfinite(length) ? g_DrawProcess.vectorAntiAliasLevel / length : 0.0f;
  } else {
    ctx.fringe = 1.0f;
  }
  for (const VectorStyleGroup& g : item.groups) {
    for (const VectorSubshape& s : g.subshapes) {
      // Subshapes are drawn in stored order, and the line of each follows its fill so that it lies
      // on top. A negative index means the subshape has no fill or no line.
      if (s.fill >= 0 && !s.triangles.empty()) {
        const VectorFill& fill = g.fills[s.fill];
        const FillSource src{&s.points, &s.triangles, &s.fillEdges, &s.fillOffsets};
        if (fill.type == kFillSolid) {
          DrawSolid(ctx, src, fill.colour);
        } else if (fill.type == kFillGradient && GR_Texture_Exists(fill.texture)) {
          // The gradient square -16384..16384 covers the texture once.
          const Affine toTexture{1.0f / 32768, 0, 0.5f, 0, 1.0f / 32768, 0.5f};
          const Affine uv = Affine::From(fill.matrix).Then(toTexture);
          SetAddress(kAddressClamp);
          DrawFill(ctx, src, nullptr, BatchTexture(fill.texture), &uv);
        } else if (fill.type == kFillBitmap && fill.bitmapItem >= 0) {
          const VectorItem& bitmap = block.items[fill.bitmapItem];
          if (const TextureRecord* record = GR_Texture_GetRecord(bitmap.texture)) {
            // The matrix gives texels: one texture width is one repeat.
            const float tw = static_cast<float>(record->Width()), th = static_cast<float>(record->Height());
            const Affine toTexture{1.0f / tw, 0, 0, 0, 1.0f / th, 0};
            const Affine uv = Affine::From(fill.matrix).Then(toTexture);
            // Kinds 0 and 2 repeat the bitmap; the others hold its edge texels beyond the border.
            SetAddress(fill.bitmapKind == 0 || fill.bitmapKind == 2 ? kAddressWrap : kAddressClamp);
            DrawFill(ctx, src, nullptr, BatchTexture(bitmap.texture), &uv);
          }
        }
      }
      if (s.line >= 0 && !s.lineTriangles.empty() && !s.linePoints.empty()) {
        const FillSource src{&s.linePoints, &s.lineTriangles, &s.lineEdges, &s.lineOffsets};
        DrawSolid(ctx, src, g.lineColours[s.line]);
      }
    }
  }
}

void SetState(uint32_t state, uint32_t value) { g_GfxProcess.renderStates.SetRenderState(state, value); }

// Engine values of the stencil states.
constexpr uint32_t kCompareEqual = 3, kCompareAlways = 8;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;

}  // namespace

// ---- gradients and bitmaps ----

std::vector<uint32_t> VectorBitmap_Decode(const VectorItem& item, const std::vector<uint8_t>& tables, int32_t* w,
                                          int32_t* h) {
  const std::vector<uint8_t>& a = item.blockA;
  // Copies the decoder's pixels into a vector and then frees the decoder's block in the way that
  // belongs to it: PNG pixels are released through PNG_FreeDecoded, the others through KW_FREE. A
  // null block gives an empty vector, which callers read as failure.
  auto take = [&](uint32_t* block, bool heldPng) {
    std::vector<uint32_t> out;
    if (block) out.assign(block, block + static_cast<size_t>(*w) * static_cast<size_t>(*h));
    if (heldPng) PNG_FreeDecoded();
    else if (block) KW_FREE(block);
    return out;
  };
  switch (item.imageKind) {
    case 0:
    case 1:
    case 2: {
      std::vector<uint8_t> jpeg;
      // Kind 0 carries only the image part, so the block's shared JPEG tables go in front of it to
      // make one stream. Kinds 1 and 2 are decoded as they stand.
      if (item.imageKind == 0) jpeg = tables;
      jpeg.insert(jpeg.end(), a.begin(), a.end());
      if (jpeg.empty()) return {};
      std::vector<uint32_t> pixels = take(JPEG_Decode(jpeg.data(), static_cast<uint32_t>(jpeg.size()), w, h, false),
                                          false);
      // Kind 2 keeps its alpha apart in blockB. If that does not cover every pixel, the whole
      // bitmap is dropped rather than shown opaque.
      if (item.imageKind == 2 && !pixels.empty() && !ApplyAlpha(pixels, item.blockB)) return {};
      return pixels;
    }
    case 3:
      if (a.empty()) return {};
      return take(PNG_Decode(a.data(), static_cast<uint32_t>(a.size()), w, h, false), true);
    case 4:
      if (a.empty()) return {};
      return take(GIF_Decode(a.data(), static_cast<uint32_t>(a.size()), w, h, false), false);
    case 5:
    case 8: {
      *w = item.width, *h = item.height;
      if (!SaneSize(*w, *h)) return {};
      // Rows of palette indices are padded to a multiple of four bytes, so a width of 5 occupies
      // 8. The size check below includes the padding of the last row.
      const size_t stride = (static_cast<size_t>(*w) + 3) & ~size_t{3};
      if (a.size() < stride * static_cast<size_t>(*h)) return {};
      const size_t entries = item.blockC.size() / 4;
      std::vector<uint32_t> pixels(static_cast<size_t>(*w) * *h, 0);
      for (int32_t y = 0; y < *h; ++y) {
        for (int32_t x = 0; x < *w; ++x) {
          const uint8_t index = a[y * stride + x];
          // An index past the palette stays transparent.
          if (index < entries) pixels[static_cast<size_t>(y) * *w + x] = RgbaToArgb(&item.blockC[index * 4u]);
        }
      }
      return pixels;
    }
    case 6:
    case 7:
    case 9: {
      *w = item.width, *h = item.height;
      // The size check comes first in the condition below, so n is compared, and the pixels
      // allocated, only when both sides are in range. Dividing the data size by 4 avoids overflow
      // from multiplying n.
      const size_t n = static_cast<size_t>(*w) * static_cast<size_t>(std::max(*h, 0));
      if (!SaneSize(*w, *h) || a.size() / 4 < n) return {};
      std::vector<uint32_t> pixels(n);
      for (size_t i = 0; i < n; ++i) pixels[i] = RgbaToArgb(&a[i * 4]);
      return pixels;
    }
    default: return {};
  }
}


uint32_t VectorGradient_Sample(const std::vector<VectorStop>& stops, int32_t ratio) {
  ratio = std::clamp(ratio, 0, 255);
  if (stops.empty()) return 0;
  // Below the first stop its colour holds, and past the last stop the last colour does, so the
  // stops need not reach 0 or 255.
  if (ratio < stops[0].ratio) return stops[0].colour;
  size_t k = 1;
  while (k < stops.size() && stops[k].ratio < ratio) ++k;
  if (k == stops.size()) return stops.back().colour;
  const VectorStop& lo = stops[k - 1];
  const VectorStop& hi = stops[k];
  // This happens when the first two stops both sit exactly at the wanted ratio; the first one
  // wins, and the division below never sees a zero span.
  if (lo.ratio == hi.ratio) return lo.colour;
  // Here lo.ratio <= ratio <= hi.ratio, so 0 <= t <= 256.
  const int64_t t = (int64_t{ratio} - lo.ratio) * 256 / (int64_t{hi.ratio} - lo.ratio);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int64_t a = (hi.colour >> shift) & 0xFF, b = (lo.colour >> shift) & 0xFF;
    // The two shares are truncated separately. With stops at 0 and 255, ratio 128 gives t = 128,
    // and two channels of 255 blend to 127 + 127 = 254. At t = 256 the upper colour comes out
    // exactly.
    out |= static_cast<uint32_t>(((a * t) >> 8) + ((b * (256 - t)) >> 8)) << shift;
  }
  return out;
}

std::vector<uint32_t> VectorGradient_Texels(const VectorFill& g, int32_t* width, int32_t* height) {
  std::vector<uint32_t> texels;
  if (g.gradientKind == kGradientLinear) {
    *width = 256, *height = 1;
    texels.resize(256);
    // One texel per ratio, so texel i is simply the gradient's colour at i.
    for (int32_t i = 0; i < 256; ++i) texels[i] = VectorGradient_Sample(g.stops, i);
  } else if (g.gradientKind == kGradientRadial) {
    *width = *height = 64;
    texels.resize(64 * 64);
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        // The centre is texel 31 and a distance of 31 texels maps to 255. Column 63 lies 32 away
        // and gives 263, which VectorGradient_Sample clamps, so the corners take the outermost
        // colour.
        const float dx = static_cast<float>(x - 31), dy = static_cast<float>(y - 31);
        const float d = std::sqrt(dx * dx + dy * dy) / 31.0f * 255.0f;
        texels[y * 64 + x] = VectorGradient_Sample(g.stops, static_cast<int32_t>(d));
      }
    }
  } else {
    *width = *height = 0;
  }
  return texels;
}

void VectorGradient_CreateTexture(VectorFill& g) {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> texels = VectorGradient_Texels(g, &w, &h);
  // A gradient kind that is neither linear nor radial yields no texels, and then the fill's
  // texture id is left as it was.
  if (!texels.empty()) g.texture = MakeTexture(texels, w, h);
}

void VectorBitmap_Load(VectorItem& item, const std::vector<uint8_t>& jpegTables) {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels = VectorBitmap_Decode(item, jpegTables, &w, &h);
  // Cleared first, so that a bitmap which fails to decode keeps -1 and VectorData_FreeTextures
  // passes over it. The old id is not freed here; this is meant for a freshly parsed block.
  item.texture = -1;
  // JPEG, PNG and GIF data bring their own size, which the decode step does not limit, so it is
  // checked here before a texture is made.
  if (pixels.empty() || !SaneSize(w, h)) return;
  item.textureWidth = w, item.textureHeight = h;
  item.texture = MakeTexture(pixels, w, h);
}

void VectorData_FreeTextures(VectorBlock& block) {
  for (VectorItem& item : block.items) {
    if (item.texture >= 0) GR_Texture_Free(item.texture);
    // Resetting the id after the free makes a second call harmless.
    item.texture = -1;
    for (VectorStyleGroup& g : item.groups) {
      for (VectorFill& f : g.fills) {
        if (f.texture >= 0) GR_Texture_Free(f.texture);
        f.texture = -1;
      }
    }
  }
}

// The stored order differs from IntRect's, so elements 2 and 1 swap places. A stored right edge of
// 11000 becomes 550 pixels.
IntRect VectorSprite_TimelineBox(const VectorBlock& b) {
  // Stored left, right, top, bottom.
  return IntRect{Num_TruncToInt32(b.bounds[0] * kTwips), Num_TruncToInt32(b.bounds[2] * kTwips),
                 Num_TruncToInt32(b.bounds[1] * kTwips), Num_TruncToInt32(b.bounds[3] * kTwips)};
}

IntRect VectorSprite_FrameBox(const VectorBlock& b, int32_t frame) {
  // A frame number outside the sprite gives an empty box; unlike DrawVectorFrame, this does not
  // wrap it.
  if (frame < 0 || static_cast<size_t>(frame) >= b.frames.size()) return IntRect{};
  const auto& f = b.frames[frame].bounds;
  return IntRect{Num_TruncToInt32(f[0] * kTwips), Num_TruncToInt32(f[2] * kTwips), Num_TruncToInt32(f[1] * kTwips),
                 Num_TruncToInt32(f[3] * kTwips)};
}

float Sprite_WrapCoordinate(float value, float period) {
  // Written as a negation so that a NaN period is caught along with zero and negative ones.
  if (!(period > 0)) return value;
  const float q = value / period;
  // Using floor keeps the result non-negative: -30 with a period of 100 gives q = -0.3, floor -1,
  // and so 70.
  return (q - std::floor(q)) * period;
}

// ---- the sprite ----

bool CSprite::LoadVectorData(const uint8_t* data, size_t size, int32_t xo, int32_t yo) {
  if (!data) return false;
  // The new data is parsed into its own block first. If that fails, the block is dropped and the
  // sprite keeps whatever vector data it had; the old data is freed only after parsing succeeds.
  auto block = std::make_unique<VectorBlock>();
  std::string error;
  if (!ParseVectorBlock(data, size, *block, error)) {
    if (g_Console.debug) g_Console.debug->Output("Error: %s\n", error.c_str());
    return false;
  }
  FreeVectorData();
  for (VectorItem& item : block->items) {
    if (item.type == kVectorBitmap) VectorBitmap_Load(item, block->jpegTables);
    for (VectorStyleGroup& g : item.groups)
      for (VectorFill& f : g.fills)
        if (f.type == kFillGradient) VectorGradient_CreateTexture(f);
  }
  // From here the sprite owns the block, and FreeVectorData deletes it.
  vectorData = block.release();
  kind = kSpriteVector;
  const VectorBlock& b = *vectorData;
  if (b.masks.empty()) {
    // Without masks the size is the right and bottom edge measured from 0, not the extent of the
    // box, so a negative left edge does not widen the sprite.
    width = Num_TruncToInt32(b.bounds[1] * kTwips);
    height = Num_TruncToInt32(b.bounds[3] * kTwips);
    if (!fromPackage) precise = false;
  } else {
    width = b.maskWidth;
    height = b.maskHeight;
    if (!fromPackage) precise = true;
    LoadRLEMasks(b.masks);
  }
  if (!fromPackage) {
    bboxMode = 0;
    preload = true;
  }
  // A sprite from the package that is not precise keeps the box and origin it already has, and xo
  // and yo are ignored.
  if (!fromPackage || precise) {
    bbox = VectorSprite_TimelineBox(b);
    xOrigin = xo;
    yOrigin = yo;
  }
  frameCount = static_cast<int32_t>(b.frames.size());
  transparent = true;
  const float ox = static_cast<float>(xOrigin), oy = static_cast<float>(yOrigin);
  float radius = 0;
  // The cull radius is the distance from the origin to the farthest corner of the box: a 30 by 40
  // box with its origin in the top left corner gives 50.
  for (int32_t cx : {bbox.left, bbox.right}) {
    for (int32_t cy : {bbox.top, bbox.bottom}) {
      const float dx = static_cast<float>(cx) - ox, dy = static_cast<float>(cy) - oy;
      radius = std::max(radius, std::sqrt(dx * dx + dy * dy));
    }
  }
  // Converting a float of 2^31 or more to int32_t is undefined, so such a radius is capped
  // instead.
  cullRadius = radius < 2147483648.0f ? static_cast<int32_t>(radius) : INT32_MAX;
  return true;
}

bool CSprite::LoadVectorFile(const char* name, int32_t xo, int32_t yo) {
  if (!name || !*name) return false;
  std::vector<uint8_t> bytes;
  // The save file is tried first, and the bundle is read only when that fails, so a saved file
  // takes the place of a bundled one with the same name.
  if (!LoadSave_ReadSaveFile(name, bytes) && !LoadSave_ReadBundleFile(name, bytes)) return false;
  return LoadVectorData(bytes.data(), bytes.size(), xo, yo);
}

void CSprite::FreeVectorData() {
  if (!vectorData) return;
  // The texture ids are stored inside the block, so they must be freed before it is deleted.
  VectorData_FreeTextures(*vectorData);
  delete vectorData;
  vectorData = nullptr;
}

void CSprite::DrawVectorFrame(int32_t frame, float xo, float yo, float x, float y, float xs, float ys, float angle,
                              uint32_t colour, float alpha) const {
  if (!vectorData || vectorData->items.empty() || vectorData->frames.empty()) return;
  const VectorBlock& b = *vectorData;
  const auto frames = static_cast<int32_t>(b.frames.size());
  // Wraps the frame in both directions: with 10 frames, 12 gives 2 and -1 gives 9.
  frame %= frames;
  if (frame < 0) frame += frames;

  CRenderStateManager& rs = g_GfxProcess.renderStates;
  const uint32_t savedU = rs.GetSamplerState(0, ESK_ADDRESSU), savedV = rs.GetSamplerState(0, ESK_ADDRESSV);
  const uint32_t savedRef = rs.GetRenderState(ERS_STENCILREF), savedEnable = rs.GetRenderState(ERS_STENCIL);
  const uint32_t savedFunc = rs.GetRenderState(ERS_STENCILFUNC), savedPass = rs.GetRenderState(ERS_STENCILPASS);
  const uint32_t savedColourWrite = rs.GetRenderState(ERS_COLOURWRITE);
  const uint32_t savedDepthWrite = rs.GetRenderState(ERS_DEPTHWRITE);

  const uint32_t vc = GR_Colour_ToVertexColour(static_cast<int32_t>(colour), alpha);
  const DrawTerms inner{{static_cast<int32_t>(vc & 0xFF), static_cast<int32_t>((vc >> 8) & 0xFF),
                         static_cast<int32_t>((vc >> 16) & 0xFF), static_cast<int32_t>(vc >> 24)}};
  // Zero alpha on the outer points makes the fringe fade out from the shape's edge; only an
  // instance's alpha add term can lift it again.
  const DrawTerms outer{{inner.mul[0], inner.mul[1], inner.mul[2], 0}};

  // translate(-origin x 20) . scale(0.05 x scale) . rotate(angle) . translate(x, y)
  float r[16];
  GR_Matrix_BuildRotationZ(r, angle);
  // The origin is given in pixels, so it is multiplied by 20 to match the stored points and must
  // be applied before the scale. An origin of 10 moves the points by -200 units, which the 0.05 in
  // the scale turns back into 10 pixels.
  const Affine toOrigin{1, 0, -xo * 20.0f, 0, 1, -yo * 20.0f};
  const Affine scale{kTwips * xs, 0, 0, 0, kTwips * ys, 0};
  // The matrix is laid out for row vectors, while Affine holds the factors of x' in its first row,
  // so elements 4 and 1 change places.
  const Affine rotate{r[0], r[4], 0, r[1], r[5], 0};
  const Affine place{1, 0, x, 0, 1, y};
  const Affine sprite = toOrigin.Then(scale).Then(rotate).Then(place);

  const bool fringes = g_DrawProcess.vectorAntiAlias;
  std::vector<const VectorInstance*> masks;
  auto restoreWrites = [&] {
    SetState(ERS_COLOURWRITE, savedColourWrite);
    SetState(ERS_DEPTHWRITE, savedDepthWrite);
  };
  auto countedTest = [&] {
    // Each active mask adds one to the pixels it covers, so a pixel inside all of them holds
    // exactly masks.size(). With two masks, a pixel under only one holds 1 and fails against 2.
    // This counts on the stencil being 0 before the first mask.
    SetState(ERS_STENCILREF, static_cast<uint32_t>(masks.size()));
    SetState(ERS_STENCILFUNC, kCompareEqual);
    SetState(ERS_STENCILPASS, kStencilKeep);
    restoreWrites();
  };
  auto removeMask = [&](size_t i) {
    // Takes a mask out by drawing the same shape again with decrement. It must cover the same
    // pixels as when it was added, so it uses the same transform and also no fringes. The entry is
    // erased before countedTest, which takes its reference value from the remaining count.
    SetState(ERS_STENCILFUNC, kCompareAlways);
    SetState(ERS_STENCILPASS, kStencilDecrement);
    SetState(ERS_COLOURWRITE, 0);
    SetState(ERS_DEPTHWRITE, 0);
    DrawShape(b, *masks[i], sprite, inner, outer, false);
    masks.erase(masks.begin() + static_cast<ptrdiff_t>(i));
    countedTest();
  };

  for (const VectorInstance& in : b.frames[frame].instances) {
    // Runs backwards because removeMask erases entry i. A mask with clipDepth 5 still applies to
    // an instance at depth 5 and is removed at depth 6.
    for (size_t i = masks.size(); i-- > 0;)
      if (masks[i]->clipDepth < in.depth) removeMask(i);
    if (in.clipDepth > 0) {
      SetState(ERS_STENCIL, 1);
      SetState(ERS_STENCILFUNC, kCompareAlways);
      SetState(ERS_STENCILPASS, kStencilIncrement);
      // A mask marks only the stencil; with colour and depth writes off it leaves no visible
      // trace. Its stencil test passes everywhere, and nesting comes from the count alone.
      SetState(ERS_COLOURWRITE, 0);
      SetState(ERS_DEPTHWRITE, 0);
      masks.push_back(&in);
      DrawShape(b, in, sprite, inner, outer, false);
      countedTest();
      continue;
    }
    // With no mask active the stencil test is switched off, so plain instances are drawn whatever
    // the buffer holds.
    if (masks.empty()) SetState(ERS_STENCIL, 0);
    DrawShape(b, in, sprite, inner, outer, fringes);
  }
  while (!masks.empty()) removeMask(masks.size() - 1);

  // All masks are gone by now, so their stencil marks have been counted back down, and the states
  // saved at the top can be put back for the next drawing.
  SetState(ERS_STENCILREF, savedRef);
  SetState(ERS_STENCIL, savedEnable);
  SetState(ERS_STENCILFUNC, savedFunc);
  SetState(ERS_STENCILPASS, savedPass);
  restoreWrites();
  rs.SetSamplerState(0, ESK_ADDRESSU, savedU);
  rs.SetSamplerState(0, ESK_ADDRESSV, savedV);
}

void CSprite::DrawVectorTiled(int32_t frame, float x, float y, float xs, float ys, bool, bool, float left, float top,
                              float right, float bottom, uint32_t colour, float alpha) const {
  if (xs == 0 || ys == 0) return;
  const float w = std::fabs(xs) * static_cast<float>(width), h = std::fabs(ys) * static_cast<float>(height);
  if (!(w > 0) || !(h > 0)) return;  // a sprite without size tiles nothing
  // Distance from a tile's left and top edge to its origin. A negative scale mirrors the tile, so
  // its size is added: width 100, origin 20 and scale -1 give -20 + 100 = 80.
  float ox = static_cast<float>(xOrigin) * xs, oy = static_cast<float>(yOrigin) * ys;
  if (xs < 0) ox += w;
  if (ys < 0) oy += h;
  // Each position is summed in double precision and rounded to a float once.
  const float rx = Sprite_WrapCoordinate(static_cast<float>(static_cast<double>(x) - left - ox), w);
  // The wrapped offset says where the tile grid falls inside the area. When it is positive, the
  // start moves back one tile so that the left and top edges are covered: x = 130 with 100-wide
  // tiles, left 0 and ox 0 gives 30 and a start of -70.
  const float ry = Sprite_WrapCoordinate(static_cast<float>(static_cast<double>(y) - top - oy), h);
  const float startX = static_cast<float>(static_cast<double>(ox) + left + (rx > 0 ? static_cast<double>(rx) - w : rx));
  const float startY = static_cast<float>(static_cast<double>(oy) + top + (ry > 0 ? static_cast<double>(ry) - h : ry));
  // The extra tile makes up for starting up to one tile early. A length of 250 with tiles of 100
  // gives 3 + 1 = 4 columns.
  const double columns = std::ceil(static_cast<double>(right) / w) + 1;
  const double rows = std::ceil(static_cast<double>(bottom) / h) + 1;
  // An area that needs more tiles than any screen could show is refused.
  if (!(columns * rows <= 1e6)) return;
  // Each position is computed from its index rather than by repeated adding, so rounding errors do
  // not build up along a row.
  for (int32_t i = 0; i < static_cast<int32_t>(columns); ++i)
    for (int32_t j = 0; j < static_cast<int32_t>(rows); ++j)
      DrawVectorFrame(frame, static_cast<float>(xOrigin), static_cast<float>(yOrigin),
                      static_cast<float>(startX + static_cast<double>(i) * w),
                      static_cast<float>(startY + static_cast<double>(j) * h), xs, ys, 0, colour, alpha);
}
