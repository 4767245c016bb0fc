// Drawing read back from the OpenGL device on a surfaceless context.
#include <gtest/gtest.h>

#include <vector>

#include "runner/core/memory.h"
#include "runner/draw/primitives.h"
#include "tests/gfx/gfx_fixture.h"

namespace pg = platform::gfx;

namespace {

constexpr int kW = 40, kH = 30;

std::vector<uint32_t> ReadBack() {
  GraphicsFlush();
  int32_t w = kW, h = kH;
  uint8_t* block = GR_D3D_ReadRegion(0, 0, &w, &h, kW, kH);
  std::vector<uint32_t> px;
  if (!block) return px;
  px.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) | (uint32_t(block[i * 4 + 3]) << 24);
  KW_FREE(block);
  return px;
}

class DrawGl : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* error = nullptr;
    pg::Interface* iface = pg::CreateInterface(pg::Backend::Headless, nullptr, &error);
    if (!iface) GTEST_SKIP() << "no OpenGL context on the surfaceless EGL platform: " << (error ? error : "unknown");
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    Draw_ResetState();
    DrawDepth = 0;
  }
  void TearDown() override {
    if (D3DDevice) End_Frame(false);
  }
  gfxtest::DeviceHarness harness;
};

TEST_F(DrawGl, FilledRectangleCoversBothEdges) {
  Draw_SetColour(0xFFFFFF);
  Draw_Rectangle(20, 20, 10, 10, false);
  const auto px = ReadBack();
  ASSERT_EQ(px.size(), size_t(kW * kH));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 10 && x <= 20 && y >= 10 && y <= 20;
      ASSERT_EQ(px[y * kW + x], inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(DrawGl, OutlineRectangleLightsItsCorners) {
  Draw_SetColour(0x0000FF);
  Draw_Rectangle(5, 5, 15, 12, true);
  const auto px = ReadBack();
  ASSERT_EQ(px.size(), size_t(kW * kH));
  for (auto [x, y] : {std::pair{5, 5}, {15, 5}, {15, 12}, {5, 12}, {10, 5}, {5, 8}}) {
    EXPECT_EQ(px[y * kW + x], 0xFFFF0000u) << x << "," << y;
  }
  EXPECT_EQ(px[8 * kW + 10], 0xFF000000u);  // the inside stays clear
  EXPECT_EQ(px[4 * kW + 5], 0xFF000000u);
}

}  // namespace
