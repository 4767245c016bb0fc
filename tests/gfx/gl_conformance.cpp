// Conformance of the OpenGL device with the fixed-function rules the drawing
// code is written for, checked by reading pixels back from a surfaceless
// context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx_fixture.h"
#include "runner/core/memory.h"
#include "runner/gfx/gfx_lifetime.h"

namespace pg = platform::gfx;

namespace {

constexpr int kW = 32, kH = 24;

// Pixels read back as 0xAARRGGBB.
class Pixels {
 public:
  Pixels() : m_px(gfxtest::ReadBackArgb(kW, kH)) { EXPECT_FALSE(m_px.empty()); }
  uint32_t At(int x, int y) const { return m_px.empty() ? 0xDEADBEEF : m_px[y * kW + x]; }

 private:
  std::vector<uint32_t> m_px;
};

class GfxConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* error = nullptr;
    pg::Interface* iface = pg::CreateInterface(pg::Backend::Headless, nullptr, &error);
    if (!iface) GTEST_SKIP() << "no OpenGL context on the surfaceless EGL platform: " << (error ? error : "unknown");
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_NE(g_GfxProcess.device, nullptr);
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);  // opaque black
  }
  void TearDown() override {
    if (g_GfxProcess.device) End_Frame(false);
  }

  // A rectangle as two triangles in room coordinates covering [x0, x1) x [y0, y1).
  static void Rect(float x0, float y0, float x1, float y1, uint32_t argb) {
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 6));
    const float pts[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 6; ++i) v[i] = {pts[i][0], pts[i][1], 0.0f, argb};
  }

  // A 2D texture of 0xAARRGGBB texels, rows top first.
  static pg::Texture* MakeTexture(int w, int h, const std::vector<uint32_t>& texels) {
    pg::Texture* t = nullptr;
    EXPECT_EQ(g_GfxProcess.device->CreateTexture(w, h, 1, 0, pg::FMT_A8R8G8B8, pg::POOL_MANAGED, &t), pg::kOk);
    if (!t || texels.empty()) return t;
    pg::LockedRect r;
    EXPECT_EQ(t->LockRect(&r, nullptr, 0), pg::kOk);
    for (int y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch, &texels[y * w], w * 4);
    t->UnlockRect();
    return t;
  }

  // A textured rectangle [x0, x1) x [y0, y1) with texture coordinates u0..u1, v0..v1.
  static void TexRect(pg::Texture* t, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                      uint32_t argb = 0xFFFFFFFFu) {
    auto* v = static_cast<VertexColourTex*>(AllocBatchVertices(pg::PT_TRIANGLELIST, t, 24, 6));
    const float pts[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1},
                             {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (int i = 0; i < 6; ++i) v[i] = {pts[i][0], pts[i][1], 0.0f, argb, pts[i][2], pts[i][3]};
  }

  static void Triangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t argb) {
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 3));
    v[0] = {ax, ay, 0.0f, argb};
    v[1] = {bx, by, 0.0f, argb};
    v[2] = {cx, cy, 0.0f, argb};
  }

  gfxtest::DeviceHarness harness;
};

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Every channel within `tolerance` of the expected colour.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift : {0, 8, 16, 24}) {
    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "0x%08X is not within %d of 0x%08X", actual, tolerance, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(GfxConformance, FilledRectangleCoversExactlyItsPixelsWithBgraColour) {
  Rect(10, 5, 20, 9, 0xFF336699u);
  GraphicsFlush();
  Pixels px;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 5 && y < 9;
      ASSERT_EQ(px.At(x, y), inside ? 0xFF336699u : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(GfxConformance, ReportedLimits) {
  EXPECT_EQ(g_GfxProcess.caps.maxTextureWidth, 8192u);  // the texture records hold 13-bit sizes
  EXPECT_EQ(g_GfxProcess.caps.maxTextureHeight, 8192u);
  pg::Texture* t = nullptr;
  EXPECT_NE(g_GfxProcess.device->CreateTexture(8193, 4, 1, 0, pg::FMT_A8R8G8B8, pg::POOL_MANAGED, &t), pg::kOk);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(GR_D3D_FogSupport(), 1);  // per-pixel (table) fog
  EXPECT_TRUE(GR_D3D_ShadersSupported());
  EXPECT_EQ(g_GfxProcess.maxRenderTargets, 1u);
}

TEST_F(GfxConformance, ReadBackIsTopRowFirst) {
  Rect(0, 0, kW, 1, 0xFFFF0000u);
  Rect(0, kH - 1, kW, kH, 0xFF0000FFu);
  GraphicsFlush();
  Pixels px;
  EXPECT_EQ(px.At(3, 0), 0xFFFF0000u);
  EXPECT_EQ(px.At(3, kH - 1), 0xFF0000FFu);
  EXPECT_EQ(px.At(3, 1), 0xFF000000u);
  // One pixel through the engine's read-back: engine colour order (red low).
  EXPECT_EQ(GR_D3D_GetPixel(3, 0), 0xFF0000FFu);
}

TEST_F(GfxConformance, ClearCoversTheViewportOnlyAndIgnoresWriteMasks) {
  GR_D3D_SetViewport(4, 3, 8, 6);
  GR_SetColourWriteEnable(false, false, false, false);
  GraphicsFlush();
  GR_D3D_Clear(0x800000FFu, 1.0f, 0, 1);  // red, alpha 0x80
  GR_D3D_SetViewport(0, 0, kW, kH);
  Pixels px;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 3 && y < 9;
      ASSERT_EQ(px.At(x, y), inside ? 0x80FF0000u : 0xFF000000u) << x << "," << y;
    }
}

// On adapters whose own clear is not trusted the clear is a drawn quad: it
// leaves the same pixels as the device's clear, the viewport and nothing
// else, whatever the write masks and the blending say.
TEST_F(GfxConformance, DrawnClearCoversTheViewportLikeTheDevicesClear) {
  g_GfxProcess.manualClears = true;
  GR_D3D_SetViewport(4, 3, 8, 6);
  GR_SetColourWriteEnable(false, false, false, false);
  GR_Blend_SetMode(1);
  GraphicsFlush();
  GR_D3D_Clear(0x800000FFu, 1.0f, 0, 7);  // red, alpha 0x80
  g_GfxProcess.manualClears = false;
  GR_D3D_SetViewport(0, 0, kW, kH);
  GR_SetColourWriteEnable(true, true, true, true);
  Pixels px;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 3 && y < 9;
      ASSERT_EQ(px.At(x, y), inside ? 0x80FF0000u : 0xFF000000u) << x << "," << y;
    }
}

// A drawn clear of the depth buffer alone keeps the colours and lets what is
// drawn afterwards pass the depth test again.
TEST_F(GfxConformance, DrawnDepthClearKeepsTheColours) {
  auto& c = g_GfxProcess.renderStates;
  c.SetRenderState(ERS_DEPTHTEST, 1);
  Rect(0, 0, 8, 8, 0xFFFF0000u);  // z 0, the depth written
  GraphicsFlush();
  g_GfxProcess.manualClears = true;
  GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 2);
  g_GfxProcess.manualClears = false;
  EXPECT_EQ(c.GetRenderState(ERS_DEPTHTEST), 1u);
  auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 6));
  const float pts[6][2] = {{0, 0}, {8, 0}, {0, 4}, {8, 0}, {8, 4}, {0, 4}};
  for (int i = 0; i < 6; ++i) v[i] = {pts[i][0], pts[i][1], 100.0f, 0xFF0000FFu};  // further than the red
  GraphicsFlush();
  c.SetRenderState(ERS_DEPTHTEST, 0);
  Pixels px;
  EXPECT_EQ(px.At(1, 1), 0xFF0000FFu);  // the depth was cleared
  EXPECT_EQ(px.At(1, 6), 0xFFFF0000u);  // the colour was not
  EXPECT_EQ(px.At(12, 1), 0xFF000000u);
}

TEST_F(GfxConformance, ViewportPlacesTheViewFromTheTopLeft) {
  GR_D3D_SetViewport(16, 12, 16, 12);
  GR_D3D_SetView(0, 0, 16, 12, 0);
  Rect(0, 0, 2, 2, 0xFF00FF00u);
  GraphicsFlush();
  Pixels px;
  EXPECT_EQ(px.At(16, 12), 0xFF00FF00u);
  EXPECT_EQ(px.At(17, 13), 0xFF00FF00u);
  EXPECT_EQ(px.At(18, 12), 0xFF000000u);
  EXPECT_EQ(px.At(15, 11), 0xFF000000u);
}

TEST_F(GfxConformance, PointsAndLinesLandOnTheirPixels) {
  // The drawing code offsets points and lines by one unit; with the view's
  // half-pixel shift they sit on pixel corners.
  auto* p = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_POINTLIST, nullptr, 16, 1));
  p[0] = {6, 6, 0, 0xFFFFFFFFu};
  auto* l = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_LINELIST, nullptr, 16, 2));
  l[0] = {3, 12, 0, 0xFF00FF00u};
  l[1] = {9, 12, 0, 0xFF00FF00u};
  GraphicsFlush();
  Pixels px;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = 0xFF000000u;
      if (x == 5 && y == 5) want = 0xFFFFFFFFu;
      if (y == 11 && x >= 3 && x <= 8) want = 0xFF00FF00u;
      ASSERT_EQ(px.At(x, y), want) << x << "," << y;
    }
}

TEST_F(GfxConformance, LastPixelOfLinesEndingOnAPixelCentre) {
  // Ends on pixel centres: the last pixel is drawn while the device state
  // asks for it (its default), in lists and at the end of strips only.
  auto* l = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_LINELIST, nullptr, 16, 4));
  l[0] = {3, 2.5f, 0, 0xFFFFFFFFu};  // row 2 from x 2.5 to 9.0: pixels 3..9
  l[1] = {9.5f, 2.5f, 0, 0xFFFFFFFFu};
  l[2] = {20.5f, 2.5f, 0, 0xFFFFFFFFu};  // vertical, column 20 from y 2.0 to 8.0: rows 2..8
  l[3] = {20.5f, 8.5f, 0, 0xFFFFFFFFu};
  auto* s = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_LINESTRIP, nullptr, 16, 3));
  s[0] = {3, 14.5f, 0, 0xFF00FF00u};  // row 14: x 2.5 .. 6.0, then 6.0 .. 10.0
  s[1] = {6.5f, 14.5f, 0, 0xFF00FF00u};
  s[2] = {10.5f, 14.5f, 0, 0xFF00FF00u};
  GraphicsFlush();
  g_GfxProcess.device->SetRenderState(pg::RS_LASTPIXEL, 0);
  l = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_LINELIST, nullptr, 16, 2));
  l[0] = {3, 18.5f, 0, 0xFF0000FFu};
  l[1] = {9.5f, 18.5f, 0, 0xFF0000FFu};
  GraphicsFlush();
  Pixels px;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = 0xFF000000u;
      if (y == 2 && x >= 3 && x <= 9) want = 0xFFFFFFFFu;
      if (x == 20 && y >= 2 && y <= 8) want = 0xFFFFFFFFu;
      if (y == 14 && x >= 3 && x <= 10) want = 0xFF00FF00u;
      if (y == 18 && x >= 3 && x <= 8) want = 0xFF0000FFu;  // without the last pixel
      ASSERT_EQ(px.At(x, y), want) << x << "," << y;
    }
}

TEST_F(GfxConformance, LinesBetweenPixelCornersAreUnaffectedByLastPixel) {
  g_GfxProcess.device->SetRenderState(pg::RS_LASTPIXEL, 0);
  auto* l = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_LINESTRIP, nullptr, 16, 3));
  l[0] = {3, 12, 0, 0xFF00FF00u};
  l[1] = {9, 12, 0, 0xFF00FF00u};
  l[2] = {9, 18, 0, 0xFF00FF00u};
  GraphicsFlush();
  Pixels px;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool on = (y == 11 && x >= 3 && x <= 8) || (x == 8 && y >= 11 && y <= 17);
      ASSERT_EQ(px.At(x, y), on ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    }
}

struct BlendCase {
  uint32_t src, dest;
};

TEST_F(GfxConformance, BlendFactors) {
  const uint32_t s = 0x80FF4020u, d = 0xFF2040C0u;
  // Per channel: result = src * F_src + dst * F_dst.
  const BlendCase cases[] = {
      {pg::BLEND_ONE, pg::BLEND_ZERO},
      {pg::BLEND_ZERO, pg::BLEND_ONE},
      {pg::BLEND_SRCALPHA, pg::BLEND_INVSRCALPHA},
      {pg::BLEND_SRCALPHA, pg::BLEND_ONE},
      {pg::BLEND_ZERO, pg::BLEND_INVSRCCOLOR},
      {pg::BLEND_SRCCOLOR, pg::BLEND_ZERO},
      {pg::BLEND_DESTCOLOR, pg::BLEND_ZERO},
      {pg::BLEND_INVDESTCOLOR, pg::BLEND_DESTALPHA},
      {pg::BLEND_ONE, pg::BLEND_INVDESTALPHA},
      {pg::BLEND_SRCALPHASAT, pg::BLEND_ZERO},
      {pg::BLEND_BOTHSRCALPHA, pg::BLEND_ZERO},  // the destination factor is overridden
      {pg::BLEND_BOTHINVSRCALPHA, pg::BLEND_ZERO},
      {pg::BLEND_BLENDFACTOR, pg::BLEND_INVBLENDFACTOR},  // blend factor white
  };
  auto channels = [](uint32_t c, double out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = Channel(c, 24 - 8 * i) / 255.0;  // a, r, g, b
  };
  double S[4], D[4];
  channels(s, S);
  channels(d, D);
  auto factor = [&](uint32_t f, int i, bool isSource) -> double {
    switch (f) {
      case pg::BLEND_ZERO: return 0;
      case pg::BLEND_ONE: return 1;
      case pg::BLEND_SRCCOLOR: return S[i];
      case pg::BLEND_INVSRCCOLOR: return 1 - S[i];
      case pg::BLEND_SRCALPHA: return S[0];
      case pg::BLEND_INVSRCALPHA: return 1 - S[0];
      case pg::BLEND_DESTALPHA: return D[0];
      case pg::BLEND_INVDESTALPHA: return 1 - D[0];
      case pg::BLEND_DESTCOLOR: return D[i];
      case pg::BLEND_INVDESTCOLOR: return 1 - D[i];
      case pg::BLEND_BOTHSRCALPHA: return isSource ? S[0] : 1 - S[0];
      case pg::BLEND_BOTHINVSRCALPHA: return isSource ? 1 - S[0] : S[0];
      case pg::BLEND_SRCALPHASAT: return i == 0 ? 1 : std::min(S[0], 1 - D[0]);
      case pg::BLEND_BLENDFACTOR: return 1;
      case pg::BLEND_INVBLENDFACTOR:
      default: return 0;
    }
  };
  int x = 0;
  std::vector<uint32_t> want;
  for (const auto& c : cases) {
    GR_Blend_SetModeExt(pg::BLEND_ONE, pg::BLEND_ZERO);
    Rect(static_cast<float>(x), 0, static_cast<float>(x + 1), 1, d);
    GraphicsFlush();
    GR_Blend_SetModeExt(c.src, c.dest);
    Rect(static_cast<float>(x), 0, static_cast<float>(x + 1), 1, s);
    GraphicsFlush();
    uint32_t e = 0;
    const uint32_t destFactor = c.src == pg::BLEND_BOTHSRCALPHA || c.src == pg::BLEND_BOTHINVSRCALPHA ? c.src : c.dest;
    for (int i = 0; i < 4; ++i) {
      const double v = S[i] * factor(c.src, i, true) + D[i] * factor(destFactor, i, false);
      e |= static_cast<uint32_t>(std::min(255.0, v * 255.0 + 0.5)) << (24 - 8 * i);
    }
    want.push_back(e);
    ++x;
  }
  Pixels px;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(Near(px.At(static_cast<int>(i), 0), want[i], 1)) << "case " << i;
  EXPECT_EQ(px.At(0, 0), s);
  EXPECT_EQ(px.At(1, 0), d);
}

TEST_F(GfxConformance, DepthAndStencilTests) {
  auto quad = [](float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 6));
    const float pts[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 6; ++i) v[i] = {pts[i][0], pts[i][1], z, argb};
  };
  auto& c = g_GfxProcess.renderStates;
  c.SetRenderState(ERS_DEPTHTEST, 1);
  quad(0, 0, 8, 8, 0, 0xFFFF0000u);
  quad(4, 0, 12, 8, 100, 0xFF00FF00u);  // further away: hidden where red is
  quad(0, 4, 4, 8, -100, 0xFF0000FFu);  // nearer: drawn over red
  GraphicsFlush();
  c.SetRenderState(ERS_DEPTHTEST, 0);
  // Stencil: mark a square, then draw only where it is marked.
  c.SetRenderState(ERS_STENCIL, 1);
  c.SetRenderState(ERS_STENCILPASS, 3);  // replace
  c.SetRenderState(ERS_STENCILREF, 1);
  c.SetRenderState(ERS_COLOURWRITE, 0);
  quad(16, 0, 20, 4, 0, 0xFFFFFFFFu);
  GraphicsFlush();
  c.SetRenderState(ERS_COLOURWRITE, 15);
  c.SetRenderState(ERS_STENCILPASS, 1);
  c.SetRenderState(ERS_STENCILFUNC, 3);  // equal
  quad(14, 0, 24, 8, 0, 0xFFFFFF00u);
  GraphicsFlush();
  c.SetRenderState(ERS_STENCIL, 0);
  Pixels px;
  EXPECT_EQ(px.At(1, 1), 0xFFFF0000u);
  EXPECT_EQ(px.At(6, 1), 0xFFFF0000u);   // green failed the depth test
  EXPECT_EQ(px.At(10, 1), 0xFF00FF00u);  // nothing in front there
  EXPECT_EQ(px.At(1, 6), 0xFF0000FFu);
  EXPECT_EQ(px.At(17, 1), 0xFFFFFF00u);
  EXPECT_EQ(px.At(15, 1), 0xFF000000u);
  EXPECT_EQ(px.At(17, 6), 0xFF000000u);
}

TEST_F(GfxConformance, AlphaTestComparesWholeAlphaWithTheReference) {
  GR_SetAlphaTest(true);
  GR_SetAlphaTestRef(128);  // function: greater
  Rect(0, 0, 1, 1, 0x80FFFFFFu);
  Rect(1, 0, 2, 1, 0x81FFFFFFu);
  GraphicsFlush();
  Pixels px;
  EXPECT_EQ(px.At(0, 0), 0xFF000000u);  // 128 is not greater than 128: discarded
  EXPECT_NE(px.At(1, 0), 0xFF000000u);
}

TEST_F(GfxConformance, CullingRemovesCounterClockwiseTriangles) {
  GR_3D_SetCulling(true);
  Triangle(0, 0, 10, 0, 0, 10, 0xFFFFFFFFu);    // clockwise on screen: kept
  Triangle(20, 0, 20, 10, 30, 0, 0xFFFFFFFFu);  // counter-clockwise: culled
  GraphicsFlush();
  GR_3D_SetCulling(false);
  Triangle(0, 14, 0, 24, 10, 14, 0xFFFFFFFFu);  // counter-clockwise with culling off: kept
  GraphicsFlush();
  Pixels px;
  EXPECT_EQ(px.At(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(px.At(22, 2), 0xFF000000u);
  EXPECT_EQ(px.At(2, 16), 0xFFFFFFFFu);
}

TEST_F(GfxConformance, PointSamplingWithWrapAndClamp) {
  const uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
  pg::Texture* t = MakeTexture(2, 2, {R, G, B, W});
  GR_Blend_SetModeExt(pg::BLEND_ONE, pg::BLEND_ZERO);
  GR_Texture_SetRepeat(true);
  TexRect(t, 0, 0, 8, 8, 0, 0, 2, 2);  // each texel 2 x 2 pixels, twice over
  GraphicsFlush();
  GR_Texture_SetRepeat(false);
  TexRect(t, 8, 0, 16, 8, 0, 0, 2, 2);  // clamped: the top-left texel quarter, then the edges
  GraphicsFlush();
  Pixels px;
  const uint32_t wrap[4][4] = {{R, G, R, G}, {B, W, B, W}, {R, G, R, G}, {B, W, B, W}};
  const uint32_t clamp[4][4] = {{R, G, G, G}, {B, W, W, W}, {B, W, W, W}, {B, W, W, W}};
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx)
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          ASSERT_EQ(px.At(tx * 2 + dx, ty * 2 + dy), wrap[ty][tx]) << tx << "," << ty;
          ASSERT_EQ(px.At(8 + tx * 2 + dx, ty * 2 + dy), clamp[ty][tx]) << tx << "," << ty;
        }
  delete t;
}

TEST_F(GfxConformance, LinearSamplingBlendsNeighbours) {
  pg::Texture* t = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
  GR_Blend_SetModeExt(pg::BLEND_ONE, pg::BLEND_ZERO);
  GR_Texture_SetInterpolation(true);
  // One pixel whose centre samples the middle between the two texels.
  TexRect(t, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
  GR_Texture_SetInterpolation(false);
  GraphicsFlush();
  TexRect(t, 1, 0, 2, 1, 0.5f, 0.5f, 0.5f, 0.5f);
  GraphicsFlush();
  Pixels px;
  EXPECT_TRUE(Near(px.At(0, 0), 0xFF808080u, 1));
  const uint32_t point = px.At(1, 0);
  EXPECT_TRUE(point == 0xFF000000u || point == 0xFFFFFFFFu) << std::hex << point;
  delete t;
}

TEST_F(GfxConformance, TextureStageModulateSelectAndUntouchedTexels) {
  pg::Texture* t = MakeTexture(1, 1, {0xFFFF8040u});
  pg::Texture* blank = MakeTexture(4, 4, {});
  GR_Blend_SetModeExt(pg::BLEND_ONE, pg::BLEND_ZERO);
  TexRect(t, 0, 0, 1, 1, 0, 0, 1, 1, 0x80808080u);
  GR_Texture_SetBlending(false);
  TexRect(t, 1, 0, 2, 1, 0, 0, 1, 1, 0x80808080u);
  GraphicsFlush();
  GR_Texture_SetBlending(true);
  TexRect(blank, 2, 0, 3, 1, 0, 0, 1, 1);  // a new texture holds transparent black
  GraphicsFlush();
  Pixels px;
  EXPECT_TRUE(Near(px.At(0, 0), 0x80804020u, 1));
  EXPECT_EQ(px.At(1, 0), 0xFFFF8040u);
  EXPECT_EQ(px.At(2, 0), 0x00000000u);
  delete t;
  delete blank;
}

TEST_F(GfxConformance, TexturesWithoutAlphaAreOpaque) {
  pg::Texture* t = nullptr;
  ASSERT_EQ(g_GfxProcess.device->CreateTexture(1, 1, 1, 0, pg::FMT_X8R8G8B8, pg::POOL_MANAGED, &t), pg::kOk);
  pg::LockedRect r;
  ASSERT_EQ(t->LockRect(&r, nullptr, 0), pg::kOk);
  const uint32_t texel = 0x00336699u;  // the fourth byte is not alpha
  std::memcpy(r.bits, &texel, 4);
  t->UnlockRect();
  TexRect(t, 0, 0, 1, 1, 0, 0, 1, 1);  // normal blending: source alpha
  GraphicsFlush();
  Pixels px;
  EXPECT_EQ(px.At(0, 0), 0xFF336699u);
  delete t;
}

TEST_F(GfxConformance, LinearFogTowardsTheFogColour) {
  GR_Blend_SetModeExt(pg::BLEND_ONE, pg::BLEND_ZERO);
  GR_3D_SetFog(true, 0x0000FF, 0, 32000);  // red fog over the whole depth range
  Rect(0, 0, 4, 4, 0xFF0000FFu);           // depth 0 lies half-way
  GraphicsFlush();
  GR_3D_SetFog(false, 0, 0, 0);
  Rect(4, 0, 8, 4, 0xFF0000FFu);
  GraphicsFlush();
  Pixels px;
  EXPECT_TRUE(Near(px.At(1, 1), 0xFF800080u, 2));
  EXPECT_EQ(px.At(5, 1), 0xFF0000FFu);
}

TEST_F(GfxConformance, RenderTargetTexturesDrawAndReadBack) {
  pg::Texture* target = nullptr;
  ASSERT_EQ(
      g_GfxProcess.device->CreateTexture(8, 8, 1, pg::USAGE_RENDERTARGET, pg::FMT_A8R8G8B8, pg::POOL_DEFAULT, &target),
      pg::kOk);
  GraphicsFlush();
  ASSERT_EQ(g_GfxProcess.device->SetRenderTarget(0, target), pg::kOk);
  GR_D3D_SetViewport(0, 0, 8, 8);
  GR_D3D_SetView(0, 0, 8, 8, 0);
  GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 7);
  Rect(0, 0, 1, 1, 0xFFFF0000u);
  GraphicsFlush();
  uint8_t px[8 * 8 * 4];
  ASSERT_EQ(g_GfxProcess.device->ReadPixels(0, 0, 8, 8, px), pg::kOk);
  EXPECT_EQ(px[0 * 4 + 2], 0xFF);            // (0, 0) red
  EXPECT_EQ(px[(8 * 8 - 1) * 4 + 1], 0xFF);  // (7, 7) green from the clear
  g_GfxProcess.device->SetRenderTarget(0, nullptr);
  GR_D3D_SetViewport(0, 0, kW, kH);
  GR_D3D_SetView(0, 0, kW, kH, 0);
  // Drawn as a texture on the back buffer.
  GR_Blend_SetModeExt(pg::BLEND_ONE, pg::BLEND_ZERO);
  TexRect(target, 0, 0, 8, 8, 0, 0, 1, 1);
  GraphicsFlush();
  Pixels back;
  EXPECT_EQ(back.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(back.At(7, 7), 0xFF00FF00u);
  delete target;
}

TEST_F(GfxConformance, ResetKeepsDrawingAndPresentIsHarmlessHeadless) {
  End_Frame(true);
  GR_Window_HandleEvent(gfxtest::Resize(40, 30));
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_EQ(g_GfxProcess.view.screenWidth, 40);
  ASSERT_TRUE(Start_Frame());
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  Rect(39, 29, 40, 30, 0xFFFFFFFFu);
  GraphicsFlush();
  EXPECT_EQ(GR_D3D_GetPixel(39, 29), 0xFFFFFFFFu);
  EXPECT_EQ(GR_D3D_GetPixel(38, 29), 0xFF000000u);
}

// The window backend on SDL's offscreen video driver: a real window and an
// OpenGL context through it, with no display server.
class GfxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    g_Console.settings.headless = false;
    const char* error = nullptr;
    if (!pg::VideoAvailable(&error)) GTEST_SKIP() << "no SDL video driver: " << (error ? error : "unknown");
    g_GfxProcess.backend = pg::Backend::Window;
  }
  void TearDown() override {
    GR_D3D_Shutdown();
    GR_Window_Destroy(g_GfxProcess.windowState.main);
    g_GfxProcess.backend = pg::Backend::Window;
  }
  gfxtest::DeviceHarness harness;
};

TEST_F(GfxWindow, WindowDeviceDrawsPresentsAndKeepsItsBackBuffer) {
  g_Console.settings.headless = false;
  g_GfxProcess.platform.create = nullptr;  // the real window backend
  pg::DesktopInfo desk;
  ASSERT_TRUE(pg::GetDesktop(&desk));
  EXPECT_EQ(GR_Display_GetColourDepth(), 32);  // 24-bit colour in 32-bit pixels counts as 32
  GR_Window_Create(desk.width + 100, desk.height + 100, 0);
  ASSERT_NE(g_GfxProcess.windowState.main, nullptr);
  EXPECT_EQ(g_GfxProcess.clientWidth, desk.width);
  EXPECT_EQ(g_GfxProcess.clientHeight, desk.height - kCaptionHeight - 2 * kSizeFrameHeight);
  int w = 0, h = 0;
  ASSERT_TRUE(GR_Window_GetClientSize(&w, &h));
  EXPECT_EQ(w, g_GfxProcess.clientWidth);
  if (!GR_D3D_Init(g_GfxProcess.windowState.main, 64, 48, 0))
    GTEST_SKIP() << "no OpenGL context through the SDL window";
  EXPECT_EQ(g_GfxProcess.deviceWidth, 64);
  ASSERT_TRUE(Start_Frame());
  GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 7);
  ASSERT_TRUE(End_Frame(true));
  EXPECT_FALSE(GR_Window_ShowPending());  // the first present showed the window
  ASSERT_TRUE(Start_Frame());
  EXPECT_EQ(GR_D3D_GetPixel(10, 10), 0xFF00FF00u);
  ASSERT_TRUE(End_Frame(false));
}

}  // namespace
