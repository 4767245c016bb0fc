// Vector sprites on the OpenGL device, read back: a clipping mask limits the
// shapes after it through the stencil buffer, and a linear gradient lands
// texel by texel across its shape.
#include <gtest/gtest.h>

#include <vector>

#include "runner/draw/vector_sprite.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_state.h"
#include "tests/draw/gl_fixture.h"
#include "tests/draw/vector_fixture.h"

using namespace vectortest;

namespace {

class VectorGl : public drawtest::GlDrawTest<64, 32> {
 protected:
  void SetUp() override {
    GlDrawTest::SetUp();
    if (IsSkipped()) return;
    // Unblended, so that every covered pixel is exactly its vertex colour or texel.
    g_GfxProcess.renderStates.SetRenderState(ERS_ALPHABLEND, 0);
  }
  void TearDown() override {
    sprite.Clear();
    GlDrawTest::TearDown();
  }
  bool Load(const Words& b) {
    const auto bytes = b.Bytes();
    return sprite.LoadVectorData(bytes.data(), bytes.size(), 0, 0);
  }
  CSprite sprite;
};

// A blue mask over the left half (depth 1, clip depth 5), a red square over
// the whole 20 x 20 area (depth 2, clipped), then a green square over the
// bottom right quarter (depth 6, after the mask is gone).
TEST_F(VectorGl, ClippingMaskLimitsTheShapesUpToItsDepth) {
  Words b;
  b.U(0).U(3);
  SolidRectShape(b, 4, 1, Rgba(0, 0, 255), 0, 0, 200, 400);
  SolidRectShape(b, 4, 2, Rgba(255, 0, 0), 0, 0, 400, 400);
  SolidRectShape(b, 4, 3, Rgba(0, 255, 0), 200, 200, 400, 400);
  Timeline(b, 1, 0, 400, 0, 400);
  FrameHeader(b, 3, 0, 400, 0, 400);
  // Add terms of 1 bring (255 x 255) >> 8 = 254 back to 255.
  Instance(b, 0, 1, 5, {256, 256, 256, 256}, {1, 1, 1, 1});
  Instance(b, 1, 2, 0, {256, 256, 256, 256}, {1, 1, 1, 1});
  Instance(b, 2, 6, 0, {256, 256, 256, 256}, {1, 1, 1, 1});
  ASSERT_TRUE(Load(b));
  sprite.DrawVectorFrame(0, 0, 0, 4, 6, 1, 1, 0, 0xFFFFFF, 1);
  // A second draw sees a clean stencil: the mask took itself away again.
  sprite.DrawVectorFrame(0, 0, 0, 34, 6, 1, 1, 0, 0xFFFFFF, 1);
  const auto px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int lx = x < 30 ? x - 4 : x - 34, ly = y - 6;
      uint32_t want = 0xFF000000u;
      if (lx >= 0 && lx < 20 && ly >= 0 && ly < 20) {
        if (lx >= 10 && ly >= 10) want = 0xFF01FF01u;  // green, unclipped
        else if (lx < 10) want = 0xFFFF0101u;          // red inside the mask
      }
      ASSERT_EQ(px[y * kW + x], want) << x << "," << y;
    }
  }
}

// A linear gradient from red to blue stretched over 64 pixels: pixel x
// samples texel 4x + 2 (its centre at u = (x + 0.5) / 64).
TEST_F(VectorGl, LinearGradientFillIsSampledAcrossTheShape) {
  // u = 25.6 x - 16384: x = 0 -> 0, x = 1280 (64 px) -> 1.
  ASSERT_TRUE(Load(GradientRectBlock(25.6f, 1280, 200)));
  sprite.DrawVectorFrame(0, 0, 0, 0, 8, 1, 1, 0, 0xFFFFFF, 1);
  const auto px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  const std::vector<package::VectorStop> stops{{0, 0xFFFF0000u}, {255, 0xFF0000FFu}};
  for (int x = 0; x < kW; ++x) {
    const uint32_t texel = VectorGradient_Sample(stops, 4 * x + 2);
    EXPECT_EQ(px[8 * kW + x] & 0xFFFFFF, texel & 0xFFFFFF) << x;
    EXPECT_EQ(px[17 * kW + x] & 0xFFFFFF, texel & 0xFFFFFF) << x;
    EXPECT_EQ(px[7 * kW + x], 0xFF000000u) << x;
    EXPECT_EQ(px[18 * kW + x], 0xFF000000u) << x;
  }
  // Spot values by the sampling rule: ratio 2 gives t = 2 (red 253, blue 1),
  // ratio 254 gives t = 254 (red 1, blue 253).
  EXPECT_EQ(px[8 * kW + 0] & 0xFFFFFF, 0xFD0001u);
  EXPECT_EQ(px[8 * kW + 63] & 0xFFFFFF, 0x0100FDu);
}

}  // namespace
