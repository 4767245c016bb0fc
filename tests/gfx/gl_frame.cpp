// What a frame hands the OpenGL device: only the vertices drawn, quads
// through indices written once, and the application surface's copy to the
// back buffer put off until something needs the back buffer. Checked on a
// surfaceless context through the device's statistics and read-back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_fixture.h"

namespace pg = platform::gfx;

namespace {

constexpr int kW = 32, kH = 24;
constexpr uint8_t kListOrder[6] = {0, 1, 2, 2, 3, 0};
constexpr uint8_t kPartOrder[6] = {0, 1, 3, 1, 2, 3};

class GfxFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    pg::Interface* iface = gfxtest::HeadlessGl(&skip);
    if (!iface) GTEST_SKIP() << skip;
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_NE(g_GfxProcess.device, nullptr);
    ASSERT_NE(g_GfxProcess.device->Statistics(), nullptr);
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  }
  void TearDown() override {
    if (g_GfxProcess.device) End_Frame(false);
  }

  static uint64_t Uploaded() { return g_GfxProcess.device->Statistics()->bytesUploaded; }

  // An untextured quad over [x, x + 1) x [y, y + 1), corners TL, TR, BR, BL.
  static void Quad(float x, float y, uint32_t argb, const uint8_t order[6]) {
    auto* v = static_cast<VertexColourTex*>(AllocBatchQuads(nullptr, 24, 1, order));
    const float pts[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int c = 0; c < 4; ++c) v[c] = {pts[c][0], pts[c][1], 0.0f, argb, 0.0f, 0.0f};
  }

  // One frame of `count` quads in a row along the top rows; the bytes it uploaded.
  static uint64_t FrameOfQuads(int count, const uint8_t* second = nullptr) {
    const uint64_t before = Uploaded();
    for (int i = 0; i < count; ++i)
      Quad(static_cast<float>(i % kW), static_cast<float>(i / kW), 0xFF0000FFu, second && i % 2 ? second : kListOrder);
    GraphicsFlush();
    return Uploaded() - before;
  }

  static void NextFrame() {
    End_Frame(true);
    ASSERT_TRUE(Start_Frame());
  }

  static pg::Texture* Target(int w, int h) {
    pg::Texture* t = nullptr;
    EXPECT_EQ(
        g_GfxProcess.device->CreateTexture(w, h, 1, pg::USAGE_RENDERTARGET, pg::FMT_A8R8G8B8, pg::POOL_DEFAULT, &t),
        pg::kOk);
    return t;
  }

  // Clears all of `target` to `clear` (the device's order: red in the low
  // byte) and paints its top-left pixel `corner` (0xAARRGGBB).
  static void Paint(pg::Texture* target, uint32_t clear, uint32_t corner) {
    GraphicsFlush();
    ASSERT_EQ(g_GfxProcess.device->SetRenderTarget(0, target), pg::kOk);
    GR_D3D_SetViewport(0, 0, kW, kH);
    GR_D3D_SetView(0, 0, kW, kH, 0);
    GR_D3D_Clear(clear, 1.0f, 0, 7);
    Quad(0, 0, corner, kListOrder);
    GraphicsFlush();
    g_GfxProcess.device->SetRenderTarget(0, nullptr);
    GR_D3D_SetViewport(0, 0, kW, kH);
    GR_D3D_SetView(0, 0, kW, kH, 0);
  }

  gfxtest::DeviceHarness harness;
};

TEST_F(GfxFrame, QuadsOfOneOrderUploadOnlyTheirVerticesOnceTheIndicesAreWritten) {
  FrameOfQuads(100);  // the first frame also writes the order's indices
  NextFrame();
  EXPECT_EQ(FrameOfQuads(100), 100u * 4 * sizeof(VertexColourTex));
  NextFrame();
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  EXPECT_EQ(FrameOfQuads(3), 3u * 4 * sizeof(VertexColourTex));
  const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFF0000FFu);
  EXPECT_EQ(px[2], 0xFF0000FFu);
  EXPECT_EQ(px[3], 0xFF000000u);
}

TEST_F(GfxFrame, ABatchMixingOrdersWritesItsIndicesAndDrawsEveryQuad) {
  FrameOfQuads(64, kPartOrder);
  NextFrame();
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  const uint64_t bytes = FrameOfQuads(64, kPartOrder);
  EXPECT_EQ(bytes, 64u * 4 * sizeof(VertexColourTex) + 64u * 6 * sizeof(uint16_t));
  const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  for (int i = 0; i < 64; ++i) EXPECT_EQ(px[i], 0xFF0000FFu) << "quad " << i;
  EXPECT_EQ(px[64], 0xFF000000u);
}

TEST_F(GfxFrame, CopyToBackBufferIsWhatReadBackSeesAndWhatLaterDrawingLandsOn) {
  pg::Texture* surface = Target(kW, kH);
  ASSERT_NE(surface, nullptr);
  Paint(surface, 0xFF00FF00u, 0xFFFF0000u);
  ASSERT_EQ(g_GfxProcess.device->CopyToBackBuffer(surface), pg::kOk);
  // Drawing into the back buffer after the copy lands on the copy.
  Quad(5, 5, 0xFF0000FFu, kListOrder);
  GraphicsFlush();
  // A change to the source after that leaves the back buffer as it was.
  Paint(surface, 0xFFFFFFFFu, 0xFFFFFFFFu);
  const std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF00FF00u);
  EXPECT_EQ(px[kW * kH - 1], 0xFF00FF00u);
  EXPECT_EQ(px[5 * kW + 5], 0xFF0000FFu);
  delete surface;
}

TEST_F(GfxFrame, APutOffCopyIsTakenBeforeItsSourceChangesOrGoes) {
  pg::Texture* surface = Target(kW, kH);
  ASSERT_NE(surface, nullptr);
  Paint(surface, 0xFF00FF00u, 0xFFFF0000u);
  ASSERT_EQ(g_GfxProcess.device->CopyToBackBuffer(surface), pg::kOk);
  Paint(surface, 0xFFFFFFFFu, 0xFFFFFFFFu);  // drawn into
  std::vector<uint32_t> px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[1], 0xFF00FF00u);

  Paint(surface, 0xFF808080u, 0xFF0000FFu);
  ASSERT_EQ(g_GfxProcess.device->CopyToBackBuffer(surface), pg::kOk);
  delete surface;  // freed
  px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t{kW * kH});
  EXPECT_EQ(px[0], 0xFF0000FFu);
  EXPECT_EQ(px[kW * kH - 1], 0xFF808080u);
}

TEST_F(GfxFrame, CopyToBackBufferTakesOnlyARenderTargetOfTheBackBuffersSize) {
  pg::Texture* small = Target(kW / 2, kH);
  pg::Texture* plain = nullptr;
  ASSERT_EQ(g_GfxProcess.device->CreateTexture(kW, kH, 1, 0, pg::FMT_A8R8G8B8, pg::POOL_MANAGED, &plain), pg::kOk);
  EXPECT_EQ(g_GfxProcess.device->CopyToBackBuffer(small), pg::kErrNotAvailable);
  EXPECT_EQ(g_GfxProcess.device->CopyToBackBuffer(plain), pg::kErrNotAvailable);
  EXPECT_EQ(g_GfxProcess.device->CopyToBackBuffer(nullptr), pg::kErrNotAvailable);
  delete small;
  delete plain;
}

}  // namespace
