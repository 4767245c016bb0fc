// Read-back of targets and records, copies between records, the
// render-target stack and the colour arithmetic, on the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "texture_fixture.h"
#include "runner/core/memory.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/readback.h"

namespace pg = platform::gfx;

namespace {

class Readback : public gfxtest::TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    ASSERT_TRUE(Start_Frame());
  }
  void TearDown() override {
    End_Frame(false);
    TextureTest::TearDown();
  }

  // A render-target record filled with pixel values 0xFF000000 + y * 256 + x.
  TextureRecord* Numbered(uint32_t w, uint32_t h) {
    TextureRecord* r = GR_Texture_GetRecord(GR_Texture_Create(static_cast<int32_t>(w), static_cast<int32_t>(h), true));
    std::vector<uint32_t> px(w * h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) px[y * w + x] = 0xFF000000u + y * 256 + x;
    GR_Surface_WritePixels(reinterpret_cast<uint8_t*>(px.data()), r, 0, 0, static_cast<int32_t>(w),
                           static_cast<int32_t>(h));
    return r;
  }

  static uint32_t At(const uint8_t* block, int32_t width, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, block + (static_cast<size_t>(y) * width + x) * 4, 4);
    return v;
  }
};

TEST_F(Readback, ReadPixelsKeepsTheAskedSize) {
  TextureRecord* r = Numbered(100, 100);
  uint8_t* block = GR_Surface_ReadPixels(r, 95, 95, 10, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(MemoryManager::GetSize(block), 10u * 10 * 4);
  EXPECT_EQ(At(block, 10, 0, 0), 0xFF000000u + 95 * 256 + 95);
  EXPECT_EQ(At(block, 10, 4, 4), 0xFF000000u + 99 * 256 + 99);
  EXPECT_EQ(At(block, 10, 5, 0), 0u);
  EXPECT_EQ(At(block, 10, 0, 5), 0u);
  KW_FREE(block);
  EXPECT_EQ(GR_Surface_ReadPixels(r, 100, 0, 4, 4), nullptr);
  EXPECT_EQ(GR_Surface_ReadPixels(r, 0, 0, 0, 4), nullptr);
  EXPECT_EQ(GR_Surface_ReadPixels(nullptr, 0, 0, 4, 4), nullptr);
}

TEST_F(Readback, CopyClipsNegativeSourceAndBothEdges) {
  TextureRecord* src = Numbered(16, 16);
  TextureRecord* dst = GR_Texture_GetRecord(GR_Texture_Create(16, 16, true));
  GR_Surface_Copy(dst, 2, 2, src, -5, 0, 10, 4);  // lands at x 7, 5 wide
  uint8_t* block = GR_Surface_ReadPixels(dst, 0, 0, 16, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(At(block, 16, 6, 2), 0u);
  EXPECT_EQ(At(block, 16, 7, 2), 0xFF000000u);
  EXPECT_EQ(At(block, 16, 11, 5), 0xFF000000u + 3 * 256 + 4);
  EXPECT_EQ(At(block, 16, 12, 2), 0u);
  EXPECT_EQ(At(block, 16, 7, 6), 0u);
  KW_FREE(block);
  // Past the destination's edge nothing is written outside it.
  GR_Surface_Copy(dst, 14, 14, src, 0, 0, 16, 16);
  block = GR_Surface_ReadPixels(dst, 14, 14, 2, 2);
  EXPECT_EQ(At(block, 2, 1, 1), 0xFF000000u + 256 + 1);
  KW_FREE(block);
}

TEST_F(Readback, RegionOfTheCurrentTargetAndScreenBitmap) {
  TextureRecord* r = Numbered(32, 16);
  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, r));
  int32_t w = 8, h = 4;
  uint8_t* block = GR_Surface_ReadRegion(1000, 1000, -10, 2, &w, &h);  // the rectangle moves, it is not cut
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(At(block, w, 0, 0), 0xFF000000u + 2 * 256);
  KW_FREE(block);
  w = 40;
  h = 4;
  block = GR_Surface_ReadRegion(1000, 1000, 30, 0, &w, &h);
  EXPECT_EQ(w, 2);  // clamped to the record
  KW_FREE(block);
  EXPECT_TRUE(GR_Surface_PopTarget());
  EXPECT_EQ(GR_Surface_CurrentTarget(0), nullptr);

  // The back buffer after a clear: the screen read-back sees the clear colour.
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);  // opaque red
  std::unique_ptr<TBitmap> shot(GR_D3D_ScreenToBitmap(-5, 0, 4, 2));
  ASSERT_NE(shot, nullptr);
  uint8_t* row = nullptr;
  int32_t stride = 0;
  shot->GetScanLine(0, &row, &stride);
  uint32_t px;
  std::memcpy(&px, row, 4);
  EXPECT_EQ(px, 0xFFFF0000u);
  EXPECT_EQ(GR_D3D_GetPixel(3, 3), 0xFF0000FFu);
  EXPECT_EQ(GR_D3D_ScreenToBitmap(640, 0, 4, 4), nullptr);
}

TEST_F(Readback, TargetStackDepthAndFreedRecords) {
  TextureRecord* r = GR_Texture_GetRecord(GR_Texture_Create(8, 8, true));
  for (int i = 0; i < kTargetStackLevels; ++i) EXPECT_TRUE(GR_Surface_PushTarget()) << i;
  EXPECT_FALSE(GR_Surface_PushTarget());
  for (int i = 0; i < kTargetStackLevels; ++i) EXPECT_TRUE(GR_Surface_PopTarget()) << i;
  EXPECT_FALSE(GR_Surface_PopTarget());
  GR_Surface_PopAllTargets();  // nothing to do

  EXPECT_FALSE(GR_Surface_SetTarget(4, r));
  EXPECT_FALSE(GR_Surface_SetTarget(-1, r));
  EXPECT_FALSE(GR_Surface_SetTarget(0, nullptr));

  // Two levels: the surface, then another target on top of it.
  const int32_t id2 = GR_Texture_Create(8, 8, true);
  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, r));
  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, GR_Texture_GetRecord(id2)));
  EXPECT_EQ(device->GetRenderTarget(0), GR_Texture_GetRecord(id2)->texture);
  // Freeing the record saved on the stack: the pop restores the back buffer, not freed memory.
  TextureRecord* saved = r;
  for (int32_t id = 0; id < GR_Texture_Count(); ++id)
    if (GR_Texture_GetRecord(id) == saved) GR_Texture_Free(id);
  EXPECT_TRUE(GR_Surface_PopTarget());
  EXPECT_EQ(GR_Surface_CurrentTarget(0), nullptr);
  EXPECT_EQ(device->GetRenderTarget(0), nullptr);
  EXPECT_TRUE(GR_Surface_PopTarget());
  EXPECT_EQ(GR_Surface_TargetDepth(), 0);
}

// A device with one simultaneous target: slot 1 is refused, and a push saves
// and a pop restores slot 0 alone, whatever the other slots hold.
TEST_F(Readback, OneTargetDeviceSavesSlotZeroOnly) {
  TextureRecord* a = GR_Texture_GetRecord(GR_Texture_Create(8, 8, true));
  TextureRecord* b = GR_Texture_GetRecord(GR_Texture_Create(8, 8, true));
  TextureRecord* c = GR_Texture_GetRecord(GR_Texture_Create(8, 8, true));
  ASSERT_TRUE(GR_Surface_SetTarget(1, c));  // four slots still
  struct OneTarget {
    uint32_t saved = g_GfxProcess.maxRenderTargets;
    OneTarget() { g_GfxProcess.maxRenderTargets = 1; }
    ~OneTarget() { g_GfxProcess.maxRenderTargets = saved; }
  } oneTarget;
  EXPECT_FALSE(GR_Surface_SetTarget(1, b));
  ASSERT_TRUE(GR_Surface_SetTarget(0, a));
  ASSERT_TRUE(GR_Surface_PushTarget());
  EXPECT_EQ(g_GfxProcess.targets.levels[0].records[0], a);
  EXPECT_EQ(g_GfxProcess.targets.levels[0].records[1], nullptr);
  ASSERT_TRUE(GR_Surface_SetTarget(0, b));
  device->SetRenderTarget(1, nullptr);
  ASSERT_TRUE(GR_Surface_PopTarget());
  EXPECT_EQ(device->GetRenderTarget(0), a->texture);
  EXPECT_EQ(device->GetRenderTarget(1), nullptr);  // not restored
  EXPECT_EQ(GR_Surface_CurrentTarget(1), c);       // nor forgotten
  device->SetRenderTarget(0, nullptr);
}

TEST_F(Readback, PopFlushesWhatWasQueuedOntoTheSurface) {
  TextureRecord* r = GR_Texture_GetRecord(GR_Texture_Create(8, 8, true));
  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, r));
  device->ClearDraws();
  auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 3));
  for (int i = 0; i < 3; ++i) v[i] = {0, 0, 0, 0xFFFFFFFFu};
  ASSERT_TRUE(GR_Surface_PopTarget());
  ASSERT_EQ(device->Draws().size(), 1u);
  EXPECT_EQ(device->Draws()[0].target, r->texture);
  EXPECT_TRUE(r->flags & TRF_NEEDS_RESOLVE);
  GR_TextureRecord_SetStage(0, r);
  EXPECT_FALSE(r->flags & TRF_NEEDS_RESOLVE);
}

TEST_F(Readback, OnDemandTargetsAreMadeWhenFirstBound) {
  g_GfxGame.createTexturesOnDemand = true;
  TextureRecord* r = GR_Texture_GetRecord(GR_Texture_Create(100, 60, true));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->texture, nullptr);
  EXPECT_EQ(r->pixels, nullptr);  // a target keeps no pixel buffer
  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, r));
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(r->texture->Width(), 100u);
  EXPECT_TRUE(r->texture->Usage() & pg::USAGE_RENDERTARGET);
  EXPECT_EQ(device->GetRenderTarget(0), r->texture);
  // Giving the device objects back while it is the target returns drawing to the back buffer.
  GR_TextureRecord_ReleaseDevice(r);
  EXPECT_EQ(r->texture, nullptr);
  EXPECT_EQ(device->GetRenderTarget(0), nullptr);
  EXPECT_EQ(GR_Surface_CurrentTarget(0), nullptr);
  ASSERT_TRUE(GR_Surface_PopTarget());
}

TEST(Colours, HsvAndMerge) {
  struct Case {
    uint32_t rgb;  // red x 65536 + green x 256 + blue
    uint8_t h, s, v;
  };
  for (const Case& c : {Case{0xFF0000, 0, 255, 255}, Case{0x00FF00, 85, 255, 255}, Case{0x0000FF, 170, 255, 255},
                        Case{0x000000, 0, 0, 0}}) {
    ColourTriple t = GR_Colour_RGBToHSV(c.rgb);
    EXPECT_EQ(t.b0, c.h) << std::hex << c.rgb;
    EXPECT_EQ(t.b1, c.s) << std::hex << c.rgb;
    EXPECT_EQ(t.b2, c.v) << std::hex << c.rgb;
  }
  ColourTriple red = GR_Colour_HSVToRGB({255, 255, 255});  // hue 360 taken as 0
  EXPECT_EQ(red.b0, 0);                                    // blue
  EXPECT_EQ(red.b2, 255);                                  // red
  ColourTriple grey = GR_Colour_HSVToRGB({77, 0, 99});
  EXPECT_EQ(grey.b0, 99);
  EXPECT_EQ(grey.b1, 99);
  EXPECT_EQ(grey.b2, 99);
  EXPECT_EQ(GR_Colour_FromHSV(GR_Colour_ToHSV(0x0000FF)), 0x0000FFu);  // engine red survives the round trip
  EXPECT_EQ(GR_Colour_PackBytes(GR_Colour_MakeBGR(1, 2, 3)), 3 * 65536 + 2 * 256 + 1);

  EXPECT_EQ(GR_Colour_MergeEngine(0x000000, 0x0000FF, 0.5f), 0x000080u);
  EXPECT_EQ(GR_Colour_MergeEngine(0x000000, 0x0000FF, 2.0f), 0x0000FEu);  // wraps
}

}  // namespace
