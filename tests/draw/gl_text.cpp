// Text and surfaces read back from the OpenGL device on a surfaceless context.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/core/memory.h"
#include "runner/draw/font.h"
#include "runner/draw/primitives.h"
#include "runner/draw/surface.h"
#include "runner/draw/text.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "tests/gfx/gfx_fixture.h"

namespace pg = platform::gfx;

namespace {

// Both the harness target and the read-back use this size, and kW is the row stride in every pixel
// index.
constexpr int kW = 120, kH = 40;

std::vector<uint32_t> ReadBack() { return gfxtest::ReadBackArgb(kW, kH); }

class TextGl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    pg::Interface* iface = gfxtest::HeadlessGl(&skip);
    if (!iface) GTEST_SKIP() << skip;
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
    Draw_ResetTextState();
    g_GfxProcess.view.drawDepth = 0;
  }
  void TearDown() override {
    // TearDown runs even after SetUp has skipped, when there may be no device to clean up.
    if (!g_GfxProcess.device) return;
    // The harness is a member and outlives this function, so surfaces, fonts and textures are all
    // released while it still exists.
    Surface_ResetAll();
    Font_FreeAll();
    Text_Shutdown();
    End_Frame(false);
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
  }
  gfxtest::DeviceHarness harness;
};

TEST_F(TextGl, TrueTypeTextInksOnlyItsBox) {
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A font file that cannot be opened leaves the vector empty, and the test fails here instead of
  // at the pixel checks.
  ASSERT_FALSE(bytes.empty());
  Font_Set(0, new CFontKW("sans", bytes, 16, false, false, 32, 127));
  Draw_SetFont(0);
  Draw_SetColour(0xFFFFFF);
  const int32_t w = Text_StringWidth("Hello", -1, -1), h = Text_StringHeight("Hello", -1, -1);
  Draw_TextExt(10, 5, "Hello", -1, -1);
  const auto px = ReadBack();
  ASSERT_EQ(px.size(), size_t(kW * kH));
  int inked = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Alpha is masked off because the cleared background is opaque black; even a faint grey edge
      // pixel counts as ink.
      if ((px[y * kW + x] & 0xFFFFFF) == 0) continue;
      ++inked;
      // One spare column is allowed on the right but no spare row below: a width of 30 accepts x
      // from 10 to 40.
      EXPECT_TRUE(x >= 10 && x < 10 + w + 1 && y >= 5 && y < 5 + h) << x << "," << y;
    }
  // An empty screen would pass the box check, so some ink is required as well.
  EXPECT_GT(inked, 20);
}

TEST_F(TextGl, SurfaceDrawnIntoAndBack) {
  const int32_t s = Surface_Create(16, 8);
  ASSERT_GE(s, 0);
  ASSERT_TRUE(Surface_SetTarget(s));
  Draw_Clear(0xFF00FF00u);  // green, engine order
  // The target must be put back before the surface is drawn, so that the drawing lands on the
  // screen that is read back.
  ASSERT_TRUE(Surface_ResetTarget());
  Surface_Draw(s, 50, 20);
  const auto px = ReadBack();
  ASSERT_EQ(px.size(), size_t(kW * kH));
  // The 16 x 8 surface at (50, 20) covers x 50 to 65 and y 20 to 27. These are its first and last
  // pixels; the two checks after them look just below and just right of it.
  EXPECT_EQ(px[20 * kW + 50] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(px[27 * kW + 65] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(px[28 * kW + 50] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[20 * kW + 66] & 0xFFFFFF, 0u);
}

}  // namespace
