// The built-in texture block the program carries: its layout, its images and
// what the texture table lends out of it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runner/core/memory.h"
#include "runner/draw/builtin_images.h"
#include "runner/draw/overlay.h"
#include "runner/draw/particles.h"
#include "runner/draw/text.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/texture.h"
#include "tests/draw/draw_fixture.h"

namespace {

uint32_t U32(const uint8_t* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

struct Entry {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // blue, green, red, alpha
};

// Entry n of the registered block, decoded.
Entry Decode(uint32_t n) {
  const uint8_t* block = g_GfxProcess.textures.builtinBlock;
  const uint32_t size = U32(block + 4 + 8 * n), offset = U32(block + 8 + 8 * n);
  EXPECT_LE(uint64_t{offset} + size, g_GfxProcess.textures.builtinBlockSize) << n;
  const DecodedImage image = PNG_DecodeThroughLibpng(block + offset, size);
  Entry e;
  if (!image.pixels) return e;
  e.width = image.width;
  e.height = image.height;
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.pixels);
  e.pixels.assign(bytes, bytes + static_cast<size_t>(image.width) * image.height * 4);
  KW_FREE(image.pixels);
  return e;
}

class BuiltinImages : public drawtest::RecordingTest {};

TEST_F(BuiltinImages, TheBlockHoldsSixteenImagesOfTheirSizes) {
  const uint8_t* block = g_GfxProcess.textures.builtinBlock;
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(U32(block), kBuiltinTextureCount);
  uint32_t total = 0;
  for (uint32_t n = 0; n < kBuiltinTextureCount; ++n) total += U32(block + 4 + 8 * n);
  EXPECT_EQ(g_GfxProcess.textures.builtinTotal, total);
  const Entry white = Decode(0);
  EXPECT_EQ(white.width, 1);
  EXPECT_EQ(white.pixels, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  for (uint32_t n = kBuiltinFirstShape; n < kBuiltinFirstShape + kParticleShapeCount; ++n) {
    const Entry e = Decode(n);
    EXPECT_EQ(e.width, kParticleShapeSide) << n;
    EXPECT_EQ(e.height, kParticleShapeSide) << n;
  }
  const Entry font = Decode(kBuiltinOverlayFont);
  EXPECT_EQ(font.width, 256);
  EXPECT_EQ(font.height, 128);
}

TEST_F(BuiltinImages, EveryShapeIsAGreyCentredImageOfItsOwn) {
  std::vector<std::vector<uint8_t>> images;
  for (int32_t shape = 0; shape < kParticleShapeCount; ++shape) {
    std::vector<uint8_t> px = Decode(kBuiltinFirstShape + static_cast<uint32_t>(shape)).pixels;
    ASSERT_EQ(px.size(), 64u * 64 * 4) << shape;
    int covered = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      ASSERT_EQ(px[i], px[i + 1]) << shape;
      ASSERT_EQ(px[i], px[i + 2]) << shape;
      covered += px[i + 3] > 0;
    }
    EXPECT_GT(covered, 0) << shape;
    for (int corner : {0, 63, 64 * 63, 64 * 64 - 1}) EXPECT_EQ(px[corner * 4 + 3], 0) << shape;
    for (const auto& other : images) EXPECT_NE(other, px) << shape;
    images.push_back(std::move(px));
  }
  const auto& disk = images[1];
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(disk[(y * 64 + x) * 4 + 3], disk[(y * 64 + 63 - x) * 4 + 3]);
  EXPECT_EQ(disk[(32 * 64 + 32) * 4 + 3], 255);
  EXPECT_EQ(images[6][(32 * 64 + 32) * 4 + 3], 0);  // the ring is hollow
}

// The font is white, its glyphs in alpha; every box lies on the image and
// every printable character but the space covers some of its box.
TEST_F(BuiltinImages, TheFontsGlyphBoxesLieOnItsImage) {
  const Entry font = Decode(kBuiltinOverlayFont);
  ASSERT_EQ(font.pixels.size(), 256u * 128 * 4);
  for (size_t i = 0; i < font.pixels.size(); i += 4)
    ASSERT_EQ(font.pixels[i] & font.pixels[i + 1] & font.pixels[i + 2], 0xFF);
  const uint8_t* boxes = Text_DefaultFontBoxes();
  for (int32_t c = kDefaultFontFirst; c <= kDefaultFontLast; ++c) {
    const uint8_t* b = boxes + (c - kDefaultFontFirst) * 4;
    ASSERT_LE(b[0] + b[2], 256) << c;
    ASSERT_LE(b[1] + b[3], 128) << c;
    ASSERT_GT(b[2], 0) << c;
    int covered = 0;
    for (int y = b[1]; y < b[1] + b[3]; ++y)
      for (int x = b[0]; x < b[0] + b[2]; ++x) covered += font.pixels[(y * 256 + x) * 4 + 3] > 0;
    if (c == ' ') EXPECT_EQ(covered, 0);
    else EXPECT_GT(covered, 0) << c;
  }
}

// Entry 15 becomes a record of 256 x 128, whether made at once or on demand
// (the PNG header gives the size); a number past the count gives none.
TEST_F(BuiltinImages, LoadingAnEntryGivesARecordOfItsSize) {
  for (bool onDemand : {false, true}) {
    g_GfxGame.createTexturesOnDemand = onDemand;
    TextureRecord* r = GR_BuiltinTexture_Load(kBuiltinOverlayFont);
    ASSERT_NE(r, nullptr) << onDemand;
    EXPECT_EQ(r->Width(), 256u);
    EXPECT_EQ(r->Height(), 128u);
    EXPECT_EQ(r->texture != nullptr, !onDemand);
    GR_TextureRecord_Free(r);
  }
  g_GfxGame.createTexturesOnDemand = false;
  EXPECT_EQ(GR_BuiltinTexture_Load(kBuiltinTextureCount), nullptr);
}

// The default text font lends the overlay's record on an id of its own; its
// end leaves the overlay's record to the overlay.
TEST_F(BuiltinImages, TheDefaultFontSharesTheOverlaysRecord) {
  Text_Shutdown();
  DebugOverlay_FreeFont();
  TextureRecord* overlay = DebugOverlay_FontRecord();
  ASSERT_NE(overlay, nullptr);
  Text_EnsureDefaultFont();
  const int32_t id = g_DrawGame.text.defaultTexture;
  EXPECT_EQ(GR_Texture_GetRecord(id), overlay);
  EXPECT_FLOAT_EQ(GR_Texture_GetWidth(id), 1.0f);
  Text_Shutdown();
  EXPECT_FALSE(GR_Texture_Exists(id));
  EXPECT_EQ(DebugOverlay_FontRecord(), overlay);
  EXPECT_NE(overlay->texture, nullptr);
  DebugOverlay_FreeFont();
}

}  // namespace
