// Sprites made at run time: strips, image bytes, merges, alpha from another
// sprite and copies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runner/draw/sprite.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/sprite_runtime.h"
#include "runner/gfx/bitmap.h"
#include "runner/core/memory.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "tests/draw/draw_fixture.h"

namespace {

// Pixels whose red byte is the column and green byte the row.
std::vector<uint32_t> Gradient(int32_t w, int32_t h, uint32_t alpha = 0xFF) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = alpha << 24 | uint32_t(x) << 16 | uint32_t(y) << 8;
  return px;
}

uint32_t At(const CSprite& s, int frame, int x, int y) {
  const CBitmap32& b = *s.FrameBitmaps()[static_cast<size_t>(frame)];
  return b.GetData()[static_cast<size_t>(y) * b.GetWidth() + x];
}

class SpriteRuntimeTest : public drawtest::RecordingTest {};

TEST_F(SpriteRuntimeTest, StripIsCutIntoFrames) {
  const auto px = Gradient(97, 32);  // one column too many: dropped
  CSprite s;
  ASSERT_TRUE(Sprite_LoadFromBitmapData(&s, px.data(), 97, 32, 3, false, false, false, 4, 5, true));
  ASSERT_EQ(s.frameCount, 3);
  EXPECT_EQ(s.width, 32);
  EXPECT_EQ(s.height, 32);
  EXPECT_EQ(s.xOrigin, 4);
  EXPECT_EQ((At(s, 1, 0, 0) >> 16) & 0xFF, 32u);  // frame 1 starts at column 32
  EXPECT_EQ((At(s, 1, 31, 7) >> 16) & 0xFF, 63u);
  EXPECT_EQ((At(s, 2, 31, 7) >> 8) & 0xFF, 7u);
  EXPECT_EQ(s.textures.size(), 3u);
  EXPECT_TRUE(s.OwnsEntries());
  // Each frame's own entry covers its whole bitmap and names its texture.
  for (size_t f = 0; f < 3; ++f) {
    const TPageEntry& e = *s.entries[f];
    EXPECT_EQ(std::vector<int16_t>({e.x, e.y, e.width, e.height, e.targetX, e.targetY, e.targetWidth, e.targetHeight,
                                    e.boundWidth, e.boundHeight}),
              std::vector<int16_t>({0, 0, 32, 32, 0, 0, 32, 32, 32, 32}))
        << f;
    EXPECT_EQ(e.texture, static_cast<int16_t>(s.GetTextureId(static_cast<int32_t>(f))));
  }
  // A negative frame counts back from the last.
  EXPECT_GE(s.GetTextureId(2), 0);
  EXPECT_EQ(s.GetTextureId(-1), s.GetTextureId(2));
  EXPECT_EQ(s.GetEntry(-1), s.entries[2]);
}

TEST_F(SpriteRuntimeTest, ImageBytesDecideTheDecoder) {
  // PNG bytes load whatever the file would be called; alpha is kept.
  std::vector<uint32_t> argb = Gradient(8, 4, 0x80);
  std::vector<uint8_t> rgba;
  for (uint32_t p : argb) rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNG_Encode(rgba.data(), 8, 4, png));
  CSprite s;
  ASSERT_TRUE(
      Sprite_LoadFromImageData(&s, png.data(), static_cast<uint32_t>(png.size()), 2, false, false, false, 0, 0, true));
  EXPECT_EQ(s.frameCount, 2);
  EXPECT_EQ(s.width, 4);
  EXPECT_EQ(At(s, 1, 1, 2) >> 24, 0x80u);
  const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  CSprite bad;
  harness.debug.text.clear();
  EXPECT_FALSE(Sprite_LoadFromImageData(&bad, junk, sizeof junk, 1, false, false, false, 0, 0, true));
  EXPECT_EQ(harness.debug.text, "Not a PNGReadPNG :: a PNG error occured");  // said once

  // A PNG whose header reads but whose pixels do not decode fails the load,
  // with or without background removal, and leaves no frames; the sprite
  // holds no decoded pixels after a load that worked.
  std::vector<uint8_t> broken = png;
  const uint8_t tag[] = {'I', 'D', 'A', 'T'};
  const auto idat = std::search(broken.begin(), broken.end(), std::begin(tag), std::end(tag));
  ASSERT_NE(idat, broken.end());
  std::fill(idat + 4, std::min(idat + 24, broken.end() - 12), uint8_t{0xFF});
  for (bool removeBackground : {false, true}) {
    SCOPED_TRACE(removeBackground);
    CSprite s2;
    EXPECT_FALSE(Sprite_LoadFromImageData(&s2, broken.data(), static_cast<uint32_t>(broken.size()), 2, false,
                                          removeBackground, false, 0, 0, !removeBackground));
    EXPECT_EQ(s2.frameCount, 0);
    CSprite good;
    ASSERT_TRUE(Sprite_LoadFromImageData(&good, png.data(), static_cast<uint32_t>(png.size()), 2, false,
                                         removeBackground, false, 0, 0, !removeBackground));
    EXPECT_TRUE(good.HoldsEncodedImage());
    EXPECT_TRUE(good.bitmaps.empty());
  }
}

TEST_F(SpriteRuntimeTest, MergeStretchesTheSourceFrames) {
  const auto small = Gradient(32, 32), big = Gradient(64, 64);
  CSprite target, source;
  Sprite_LoadFromBitmapData(&target, small.data(), 32, 32, 1, false, false, false, 0, 0, true);
  Sprite_LoadFromBitmapData(&source, big.data(), 64, 64, 1, false, false, false, 0, 0, true);
  Sprite_Merge(&target, source);
  ASSERT_EQ(target.frameCount, 2);
  EXPECT_EQ(target.bitmaps[1]->GetWidth(), 32);
  EXPECT_EQ(target.bitmaps[1]->GetHeight(), 32);
  EXPECT_EQ(target.textures.size(), 2u);
}

TEST_F(SpriteRuntimeTest, MergeAndAlphaNeedBitmaps) {
  CSprite pageOnly;
  pageOnly.frameCount = 1;
  const auto px = Gradient(8, 8);
  CSprite own;
  Sprite_LoadFromBitmapData(&own, px.data(), 8, 8, 1, false, false, false, 0, 0, true);
  drawtest::g_errors.clear();
  Sprite_Merge(&pageOnly, own);
  Sprite_Merge(&own, pageOnly);
  Sprite_SetAlphaFromSprite(&pageOnly, own);
  ASSERT_EQ(drawtest::g_errors.size(), 3u);
  EXPECT_NE(drawtest::g_errors[0].find("sprite_merge() requires the destination sprite to have been duplicated"),
            std::string::npos);
  EXPECT_NE(drawtest::g_errors[1].find("sprite_merge() requires the source sprite to have been duplicated"),
            std::string::npos);
  EXPECT_NE(drawtest::g_errors[2].find(
                "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated"),
            std::string::npos);
  EXPECT_EQ(own.frameCount, 1);
}

// Frames read back from texture pages come back all or not at all: a frame
// whose page cannot be read leaves the sprite as it was, never with fewer
// bitmaps than frames.
TEST_F(SpriteRuntimeTest, FramesReadBackAllOrNone) {
  std::vector<uint32_t> page(4 * 4, 0xFF112233u);
  const int32_t texture = GR_Texture_CreateFromData(4, 4, reinterpret_cast<uint8_t*>(page.data()),
                                                    static_cast<uint32_t>(page.size() * 4));
  ASSERT_GE(texture, 0);
  static TPageEntry readable, gone;
  readable = TPageEntry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(texture)};
  gone = TPageEntry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(texture + 50)};
  CSprite s;
  s.width = s.height = 4;
  s.frameCount = 2;
  s.entries = {&readable, &gone};
  EXPECT_FALSE(Sprite_GetBitmapsFromTextures(&s));
  EXPECT_TRUE(s.bitmaps.empty());
  s.entries = {&readable, &readable};
  ASSERT_TRUE(Sprite_GetBitmapsFromTextures(&s));
  EXPECT_EQ(s.bitmaps.size(), 2u);
  s.entries.clear();
  GR_Texture_Free(texture);
}

TEST_F(SpriteRuntimeTest, OneAlphaFrameAppliesToEveryFrame) {
  const auto strip = Gradient(16, 8);
  std::vector<uint32_t> mask(8 * 8, 0xFF000000u);  // black: no alpha left
  CSprite target, source;
  Sprite_LoadFromBitmapData(&target, strip.data(), 16, 8, 2, false, false, false, 0, 0, true);
  Sprite_LoadFromBitmapData(&source, mask.data(), 8, 8, 1, false, false, false, 0, 0, true);
  Sprite_SetAlphaFromSprite(&target, source);
  EXPECT_EQ(At(target, 0, 3, 3) >> 24, 0u);
  EXPECT_EQ(At(target, 1, 5, 5) >> 24, 0u);
}

TEST_F(SpriteRuntimeTest, AssignCopiesFramesAndRebuildsTextures) {
  const auto px = Gradient(16, 8);
  CSprite source, copy;
  Sprite_LoadFromBitmapData(&source, px.data(), 16, 8, 2, true, false, false, 3, 4, true);
  Sprite_Assign(&copy, source);
  EXPECT_EQ(copy.frameCount, 2);
  EXPECT_EQ(copy.yOrigin, 4);
  ASSERT_EQ(copy.bitmaps.size(), 2u);
  EXPECT_EQ(At(copy, 1, 2, 3), At(source, 1, 2, 3));
  ASSERT_EQ(copy.textures.size(), 2u);
  EXPECT_NE(copy.textures[0], source.textures[0]);
}

// A sprite that is not preloaded (as sprite_add makes one) holds only its
// bitmaps until a frame is used: that frame's texture is made at its first
// draw, named in its entry and drawn from; frames never used take none.
TEST_F(SpriteRuntimeTest, AFrameNotPreloadedGetsItsTextureAtItsFirstUse) {
  const auto px = Gradient(24, 8);
  CSprite s;
  Sprite_LoadFromBitmapData(&s, px.data(), 24, 8, 3, false, false, false, 0, 0, true);
  s.preload = false;
  s.InitTextures();
  s.CreateTexturePageEntries();
  ASSERT_EQ(s.textures, (std::vector<int32_t>{-1, -1, -1}));

  SpriteDraw(&s, 1, 10, 20, 1, 1, 0, 0xFFFFFF, 1);
  const std::vector<drawtest::pg::DrawRecord> draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(s.textures[0], -1);
  EXPECT_EQ(s.textures[2], -1);
  const TextureRecord* made = GR_Texture_GetRecord(s.textures[1]);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(s.entries[1]->texture, s.textures[1]);
  EXPECT_EQ(draws[0].textures[0], made->texture);
  // The texture holds frame 1's pixels, whose first column is the strip's 8th.
  uint8_t* corner = GR_Surface_ReadPixels(GR_Texture_GetRecord(s.textures[1]), 0, 0, 1, 1);
  ASSERT_NE(corner, nullptr);
  uint32_t pixel = 0;
  std::memcpy(&pixel, corner, 4);
  KW_FREE(corner);
  EXPECT_EQ((pixel >> 16) & 0xFF, 8u);

  // A frame's texture asked for by id is made then; one made stays.
  const int32_t first = s.textures[1];
  EXPECT_GE(s.GetTextureId(2), 0);
  EXPECT_EQ(s.entries[2]->texture, s.textures[2]);
  SpriteDraw(&s, 1, 10, 20, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(s.textures[1], first);
}

}  // namespace
