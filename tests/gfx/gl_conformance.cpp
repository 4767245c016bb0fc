// Conformance of the OpenGL device with the fixed-function rules the drawing
// code is written for, checked by reading pixels back from a surfaceless
// context.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_fixture.h"
#include "runner/core/memory.h"

namespace pg = platform::gfx;

namespace {

constexpr int kW = 32, kH = 24;

// Pixels read back as 0xAARRGGBB.
class Pixels {
 public:
  Pixels() {
    int32_t w = kW, h = kH;
    uint8_t* block = GR_D3D_ReadRegion(0, 0, &w, &h, kW, kH);
    EXPECT_NE(block, nullptr);
    if (!block) return;
    m_px.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < m_px.size(); ++i)
      m_px[i] = block[i * 4] | (block[i * 4 + 1] << 8) | (block[i * 4 + 2] << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    KW_FREE(block);
  }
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
    ASSERT_NE(D3DDevice, nullptr);
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);  // opaque black
  }
  void TearDown() override {
    if (D3DDevice) End_Frame(false);
  }

  // A rectangle as two triangles in room coordinates covering [x0, x1) x [y0, y1).
  static void Rect(float x0, float y0, float x1, float y1, uint32_t argb) {
    auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 6));
    const float pts[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 6; ++i) v[i] = {pts[i][0], pts[i][1], 0.0f, argb};
  }

  gfxtest::DeviceHarness harness;
};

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

}  // namespace
