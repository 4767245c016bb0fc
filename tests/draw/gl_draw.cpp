// Drawing read back from the OpenGL device on a surfaceless context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_util.h"
#include "runner/core/memory.h"
#include "runner/draw/primitives.h"
#include "runner/draw/sprite_draw.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "tests/draw/gl_fixture.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

constexpr int kW = 40, kH = 30;

std::vector<uint32_t> ReadBack() { return gfxtest::ReadBackArgb(kW, kH); }

class DrawGl : public drawtest::GlDrawTest<kW, kH> {};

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

// A 4 x 2 frame, left half red and right half green, drawn at (20, 10)
// turned 90 degrees counter-clockwise about its origin (0, 0): image pixel
// (u, v) lands on screen pixel (20 + v, 9 - u).
TEST_F(DrawGl, RotatedSpriteExt) {
  std::vector<uint32_t> texels(8);
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < 4; ++u) texels[v * 4 + u] = u < 2 ? 0xFFFF0000u : 0xFF00FF00u;
  // A frame of its own: its texture and page entry made from its bitmap.
  CSprite s;
  s.name = "spr_turned";
  s.width = 4, s.height = 2;
  s.frameCount = 1;
  s.bitmaps = drawtest::Frames(drawtest::MakeBitmap(4, 2, texels));
  s.InitTextures();
  s.CreateTexturePageEntries();
  ASSERT_TRUE(GR_Texture_Exists(s.textures[0]));
  ASSERT_EQ(s.GetEntry(0)->texture, s.textures[0]);
  s.ComputeCullRadius();
  GR_D3D_SetView(0, 0, kW, kH, 0);
  SpriteDraw(&s, 0, 20, 10, 1, 1, 90, 0xFFFFFF, 1);
  const auto px = ReadBack();
  ASSERT_EQ(px.size(), size_t(kW * kH));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint32_t expected = 0xFF000000u;
      if (x >= 20 && x <= 21 && y >= 6 && y <= 9) expected = y >= 8 ? 0xFFFF0000u : 0xFF00FF00u;
      ASSERT_EQ(px[y * kW + x], expected) << x << "," << y;
    }
  }
}

}  // namespace
