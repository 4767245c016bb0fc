// Texture records, creation on demand and the texture table, on the
// recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "image_fixtures.h"
#include "runner/gfx/gfx_lifetime.h"
#include "texture_fixture.h"
#include "runner/gfx/bitmap.h"

namespace pg = platform::gfx;

namespace {

using gfxtest::TextureTest;

std::vector<uint8_t> RawBlock(uint32_t w, uint32_t h, uint32_t format, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> b(16 + pixels.size());
  std::memcpy(b.data(), "RAW ", 4);
  std::memcpy(&b[4], &w, 4);
  std::memcpy(&b[8], &h, 4);
  std::memcpy(&b[12], &format, 4);
  std::copy(pixels.begin(), pixels.end(), b.begin() + 16);
  return b;
}

int RecordCount() {
  int n = 0;
  for (TextureRecord* r = GR_TextureRecord_First(); r; r = r->next) ++n;
  return n;
}

TEST_F(TextureTest, SizeRule) {
  const int records = RecordCount();
  struct Case {
    uint32_t w, h;
    bool onDemand, renderTarget;
    uint32_t maxSize;
    uint32_t expectW, expectH;
  };
  const Case cases[] = {
      {100, 60, false, false, 8192, 128, 64}, {100, 60, true, false, 8192, 100, 60},
      {100, 60, false, true, 8192, 100, 60},  {3000, 10, false, false, 2048, 2048, 16},
      {1, 1, false, false, 8192, 1, 1},       {2048, 2048, false, false, 2048, 2048, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " demand " << c.onDemand << " rt " << c.renderTarget);
    g_GfxGame.createTexturesOnDemand = c.onDemand;
    g_GfxProcess.caps.maxTextureWidth = g_GfxProcess.caps.maxTextureHeight = c.maxSize;
    TextureRecord* r = GR_TextureRecord_Create(c.w, c.h, 1, c.renderTarget, TEXFMT_A8R8G8B8);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Width(), c.expectW);
    EXPECT_EQ(r->Height(), c.expectH);
    EXPECT_EQ(r->texture != nullptr, !c.onDemand);
    if (r->texture) {
      EXPECT_EQ(r->texture->Width(), c.expectW);
      EXPECT_EQ(r->texture->Height(), c.expectH);
    }
    GR_TextureRecord_Free(r);
  }
  g_GfxProcess.caps.maxTextureWidth = g_GfxProcess.caps.maxTextureHeight = 8192;
  EXPECT_EQ(RecordCount(), records);  // every record unlinked
}

// Engine texture format codes and the device formats they stand for; a code
// above 11 is passed on unchanged.
TEST(TextureFormat, CodesMapToDeviceFormats) {
  auto fourCC = [](char n) {
    return uint32_t{'D'} | (uint32_t{'X'} << 8) | (uint32_t{'T'} << 16) | (static_cast<uint32_t>(n) << 24);
  };
  const std::pair<uint32_t, uint32_t> table[] = {
      {0, 0xFFFFFFFFu}, {1, fourCC('1')}, {2, fourCC('2')}, {3, fourCC('3')}, {4, fourCC('4')},
      {5, fourCC('5')}, {6, 21},          {7, 71},          {8, 75},          {9, 111},
      {10, 114},        {11, 26},         {12, 12},         {50, 50},
  };
  for (const auto& [code, device] : table) EXPECT_EQ(GR_TextureFormat_ToDevice(code), device) << code;
}

TEST_F(TextureTest, RawPagesAreConvertedInPlaceAndChecked) {
  for (bool onDemand : {false, true}) {
    SCOPED_TRACE(onDemand ? "on demand" : "at once");
    g_GfxGame.createTexturesOnDemand = onDemand;
    std::vector<uint8_t> raw32 = RawBlock(1, 1, 0, {0x11, 0x22, 0x33, 0x44});
    PageInfo info;
    TextureRecord* r = GR_TextureRecord_CreateFromPage(raw32.data(), static_cast<uint32_t>(raw32.size()), &info, 6);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(info.width, 1);
    EXPECT_EQ(r->format, uint32_t{TEXFMT_A8R8G8B8});
    GR_TextureRecord_SetStage(0, r);  // on demand: made here
    ASSERT_NE(r->texture, nullptr);
    EXPECT_EQ(Bytes(r->texture), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));

    std::vector<uint8_t> raw16 = RawBlock(1, 1, 1, {0x34, 0x12});
    TextureRecord* q = GR_TextureRecord_CreateFromPage(raw16.data(), static_cast<uint32_t>(raw16.size()), &info, 6);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->format, uint32_t{TEXFMT_A4R4G4B4});
    GR_TextureRecord_EnsureCreated(q);
    ASSERT_NE(q->texture, nullptr);
    EXPECT_EQ(q->texture->Format(), uint32_t{pg::FMT_A4R4G4B4});
    std::vector<uint8_t> bytes = Bytes(q->texture);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 0x4321);
    GR_TextureRecord_Free(r);
    GR_TextureRecord_Free(q);
  }
  // Unknown pixel format, or pixels shorter than the header claims: no record.
  // The page info of an unknown format still tells the header's size.
  std::vector<uint8_t> bad = RawBlock(4, 2, 2, std::vector<uint8_t>(4 * 2 * 4, 0));
  PageInfo badInfo;
  EXPECT_EQ(GR_TextureRecord_CreateFromPage(bad.data(), static_cast<uint32_t>(bad.size()), &badInfo, 6), nullptr);
  EXPECT_EQ(badInfo.width, 4);
  EXPECT_EQ(badInfo.height, 2);
  std::vector<uint8_t> shortBlock = RawBlock(64, 64, 0, {1, 2, 3, 4});
  EXPECT_EQ(GR_TextureRecord_CreateFromPage(shortBlock.data(), static_cast<uint32_t>(shortBlock.size()), nullptr, 6),
            nullptr);
  EXPECT_EQ(shortBlock[16], 1);  // a refused block is left as it was
}

TEST_F(TextureTest, EncodedPagesAtOnceAndOnDemand) {
  fixtures::PngRecipe spec;
  spec.width = 4;
  spec.height = 2;
  spec.rows.assign(4 * 2 * 3, 0);
  spec.rows[0] = 0xFF;  // pixel (0, 0) red
  std::vector<uint8_t> png = fixtures::MakePng(spec);

  PageInfo info;
  TextureRecord* r = GR_TextureRecord_CreateFromPage(png.data(), static_cast<uint32_t>(png.size()), &info, 6);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(info.width, 4);
  EXPECT_EQ(info.height, 2);
  EXPECT_EQ(r->Mips(), 3u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(Bytes(r->texture)[2], 0xFF);
  GR_TextureRecord_Free(r);

  g_GfxGame.createTexturesOnDemand = true;
  r = GR_TextureRecord_CreateFromPage(png.data(), static_cast<uint32_t>(png.size()), &info, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->texture, nullptr);
  EXPECT_EQ(r->Width(), 4u);
  EXPECT_EQ(r->Height(), 2u);
  EXPECT_EQ(r->Mips(), 1u);
  EXPECT_EQ(r->format, uint32_t{TEXFMT_A8R8G8B8});
  GR_TextureRecord_Prefetch(r);
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(Bytes(r->texture)[2], 0xFF);

  // draw_texture_flush gives the device texture back; the next use makes it again.
  GR_Texture_FlushAll();
  EXPECT_EQ(r->texture, nullptr);
  GR_TextureRecord_SetStage(0, r);
  EXPECT_NE(r->texture, nullptr);
  GR_TextureRecord_Free(r);

  // Other encoded data made on demand: the page info has the image's size,
  // the record keeps 1 x 1 and its requested format; the texture made at
  // first use has the image's own size.
  std::vector<uint8_t> jpeg = fixtures::MakeJpeg(6, 3, 1, std::vector<uint8_t>(6 * 3, 0x80));
  info = {};
  r = GR_TextureRecord_CreateFromPage(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &info, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(info.width, 6);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(r->Width(), 1u);
  EXPECT_EQ(r->Height(), 1u);
  EXPECT_EQ(r->Mips(), 1u);
  EXPECT_EQ(r->format, uint32_t{TEXFMT_NONE});
  EXPECT_EQ(r->texture, nullptr);
  GR_TextureRecord_Prefetch(r);
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(r->texture->Width(), 6u);
  EXPECT_EQ(r->texture->Height(), 3u);
  GR_TextureRecord_Free(r);

  // Garbage that is neither RAW nor a readable image gives no record on demand.
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(GR_TextureRecord_CreateFromPage(junk.data(), static_cast<uint32_t>(junk.size()), &info, 6), nullptr);
}

// Refusals go to the debug console: a texture the device cannot make gives no
// record, and a PNG page whose size cannot be read while made on demand keeps
// its 1 x 1 record and requested format.
TEST_F(TextureTest, RefusalsAreLoggedOnTheDebugConsole) {
  g_GfxProcess.caps.maxTextureWidth = g_GfxProcess.caps.maxTextureHeight = 16384;
  harness.debug.text.clear();
  EXPECT_EQ(GR_TextureRecord_Create(10000, 10, 1, false, TEXFMT_A8R8G8B8), nullptr);  // 16384 wide
  EXPECT_EQ(harness.debug.text, "CreateTexture failed - 8876086c\n");
  g_GfxProcess.caps.maxTextureWidth = g_GfxProcess.caps.maxTextureHeight = 8192;
  // The device's own result is the one logged, however the record is made.
  const uint32_t pixel = 0xFF000000u;
  for (bool fromPixels : {false, true}) {
    SCOPED_TRACE(fromPixels ? "from pixels" : "empty");
    iface.Config().createTexture = {pg::kErrOutOfVideoMemory};
    harness.debug.text.clear();
    EXPECT_EQ(fromPixels ? GR_TextureRecord_CreateFromPixels(&pixel, 1, 1, nullptr)
                         : GR_TextureRecord_Create(1, 1, 1, false, TEXFMT_A8R8G8B8),
              nullptr);
    EXPECT_EQ(harness.debug.text, "CreateTexture failed - 8876017c\n");
  }

  g_GfxGame.createTexturesOnDemand = true;
  std::vector<uint8_t> broken = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  harness.debug.text.clear();
  PageInfo info;
  TextureRecord* r = GR_TextureRecord_CreateFromPage(broken.data(), static_cast<uint32_t>(broken.size()), &info, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(harness.debug.text.find("an error occured"), std::string::npos) << harness.debug.text;
  EXPECT_EQ(r->Width(), 1u);
  EXPECT_EQ(r->Height(), 1u);
  EXPECT_EQ(r->format, uint32_t{TEXFMT_NONE});
  EXPECT_EQ(info.width, 1);
  EXPECT_EQ(info.height, 1);
  GR_TextureRecord_Free(r);
}

// Under compressed textures every image page becomes a block-compressed
// texture, whenever it is made; raw pages and pixels keep their formats.
TEST_F(TextureTest, CompressedTexturesAreForImagePagesOnly) {
  g_GfxGame.compressTextures = true;
  fixtures::PngRecipe spec;
  spec.width = spec.height = 2;
  spec.rows.assign(2 * 2 * 3, 0x40);
  std::vector<uint8_t> png = fixtures::MakePng(spec);
  std::vector<uint8_t> raw = RawBlock(1, 1, 0, {1, 2, 3, 4});
  const uint32_t pixel = 0xFF102030u;
  const auto bytes = static_cast<uint32_t>(png.size());
  const int32_t firstUse = GR_Texture_CreatePageOnFirstUse(png.data(), bytes);
  GR_Texture_Preload(firstUse);
  std::vector<uint8_t> onDemandCopy = png;
  g_GfxGame.createTexturesOnDemand = true;
  TextureRecord* onDemand = GR_TextureRecord_CreateFromPage(onDemandCopy.data(), bytes, nullptr, 6);
  GR_TextureRecord_Prefetch(onDemand);
  g_GfxGame.createTexturesOnDemand = false;
  struct Case {
    const char* what;
    TextureRecord* record;
    uint32_t format;
  };
  const Case cases[] = {
      {"page at once", GR_TextureRecord_CreateFromPage(png.data(), bytes, nullptr, 6), pg::FMT_DXT5},
      {"page on first use", GR_Texture_GetRecord(firstUse), pg::FMT_DXT5},
      {"page on demand", onDemand, pg::FMT_DXT5},
      {"raw page", GR_TextureRecord_CreateFromPage(raw.data(), static_cast<uint32_t>(raw.size()), nullptr, 6),
       pg::FMT_A8R8G8B8},
      {"pixels", GR_TextureRecord_CreateFromPixels(&pixel, 1, 1, nullptr), pg::FMT_A8R8G8B8},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.record && c.record->texture) << c.what;
    EXPECT_EQ(c.record->texture->Format(), c.format) << c.what;
    EXPECT_EQ(c.record->format, uint32_t{TEXFMT_A8R8G8B8}) << c.what;  // the record keeps the format it was asked for
  }
  for (const Case& c : cases)
    if (c.record != GR_Texture_GetRecord(firstUse)) GR_TextureRecord_Free(c.record);
  GR_Texture_Free(firstUse);
}

// texture_preload makes the texture of a page that waits for its first use;
// with creation on demand the record keeps waiting.
TEST_F(TextureTest, PreloadMakesAPageThatWaitsForItsFirstUse) {
  fixtures::PngRecipe spec;
  spec.width = 2;
  spec.height = 2;
  spec.rows.assign(2 * 2 * 3, 0);
  spec.rows[0] = 0xFF;  // pixel (0, 0) red
  std::vector<uint8_t> png = fixtures::MakePng(spec);
  const int32_t page = GR_Texture_CreatePageOnFirstUse(png.data(), static_cast<uint32_t>(png.size()));
  ASSERT_GE(page, 0);
  TextureRecord* r = GR_Texture_GetRecord(page);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->texture, nullptr);
  GR_Texture_Preload(page);
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(Bytes(r->texture)[2], 0xFF);
  GR_Texture_Free(page);

  g_GfxGame.createTexturesOnDemand = true;
  std::vector<uint8_t> copy = png;
  TextureRecord* onDemand = GR_TextureRecord_CreateFromPage(copy.data(), static_cast<uint32_t>(copy.size()), nullptr,
                                                            6);
  ASSERT_NE(onDemand, nullptr);
  GR_TextureRecord_PreLoad(onDemand);
  EXPECT_EQ(onDemand->texture, nullptr);
  GR_TextureRecord_Free(onDemand);
}

TEST_F(TextureTest, StageBindingCountsSwaps) {
  TextureRecord* a = GR_TextureRecord_Create(4, 4, 1, false, TEXFMT_A8R8G8B8);
  TextureRecord* b = GR_TextureRecord_Create(4, 4, 1, false, TEXFMT_A8R8G8B8);
  g_GfxProcess.counters.textureSwaps = 0;
  GR_TextureRecord_SetStage(9, a);
  EXPECT_EQ(g_GfxProcess.counters.textureSwaps, 0u);
  GR_TextureRecord_SetStage(0, a);
  GR_TextureRecord_SetStage(0, a);
  EXPECT_EQ(g_GfxProcess.counters.textureSwaps, 1u);
  GR_TextureRecord_SetStage(1, b);
  GR_TextureRecord_SetStage(0, a);
  EXPECT_EQ(g_GfxProcess.counters.textureSwaps, 3u);
  EXPECT_EQ(device->BoundTexture(0), a->texture);
  // Stage 8 is taken although the device refuses it: b counts, nothing else
  // is bound, and a on stage 0 counts again.
  GR_TextureRecord_SetStage(8, b);
  EXPECT_EQ(g_GfxProcess.counters.textureSwaps, 4u);
  EXPECT_EQ(device->BoundTexture(0), a->texture);
  EXPECT_EQ(device->BoundTexture(1), b->texture);
  GR_TextureRecord_SetStage(0, a);
  EXPECT_EQ(g_GfxProcess.counters.textureSwaps, 5u);
  // A record without a device texture changes the bound texture too.
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
  TextureRecord* bare = GR_TextureRecord_CreateFromPage(junk.data(), static_cast<uint32_t>(junk.size()), nullptr, 6);
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->texture, nullptr);
  GR_TextureRecord_SetStage(0, bare);
  EXPECT_EQ(device->BoundTexture(0), nullptr);
  GR_TextureRecord_SetStage(0, a);
  EXPECT_EQ(g_GfxProcess.counters.textureSwaps, 7u);
  GR_TextureRecord_Free(bare);
  // Freeing a bound record unbinds it from the device.
  GR_TextureRecord_Free(a);
  EXPECT_EQ(device->BoundTexture(0), nullptr);
  GR_TextureRecord_Free(b);

  // Made on demand, a record bound on stage 8 is made there; on stage 9 it is not.
  g_GfxGame.createTexturesOnDemand = true;
  TextureRecord* late = GR_TextureRecord_Create(4, 4, 1, false, TEXFMT_A8R8G8B8);
  ASSERT_NE(late, nullptr);
  GR_TextureRecord_SetStage(9, late);
  EXPECT_EQ(late->texture, nullptr);
  GR_TextureRecord_SetStage(8, late);
  EXPECT_NE(late->texture, nullptr);
  GR_TextureRecord_Free(late);
}

TEST_F(TextureTest, UploadRectClipsToTheRecord) {
  TextureRecord* r = GR_TextureRecord_Create(8, 2, 1, false, TEXFMT_A8R8G8B8);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 8 * 2 * 4; ++i) r->pixels[i] = 0x77;
  EXPECT_TRUE(GR_TextureRecord_UploadRect(r, -5, 0, 10, 1));
  std::vector<uint8_t> bytes = Bytes(r->texture);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(bytes[x * 4], x < 5 ? 0x77 : 0) << x;
  EXPECT_EQ(bytes[8 * 4], 0);  // row 1 untouched
  EXPECT_TRUE(GR_TextureRecord_UploadRect(r, 8, 0, 4, 1));
  EXPECT_FALSE(GR_TextureRecord_UploadRect(nullptr, 0, 0, 1, 1));
  GR_TextureRecord_Free(r);

  // A 16-bit record uploads rows of two bytes a pixel, from its own rows.
  r = GR_TextureRecord_Create(4, 2, 1, false, TEXFMT_A4R4G4B4);
  ASSERT_NE(r, nullptr);
  auto* words = reinterpret_cast<uint16_t*>(r->pixels);
  for (uint16_t i = 0; i < 8; ++i) words[i] = static_cast<uint16_t>(0x1000 + i);
  EXPECT_TRUE(GR_TextureRecord_UploadRect(r, 1, 0, 2, 2));
  bytes = Bytes(r->texture);
  const auto pitch = bytes.size() / 2;
  auto texel = [&](size_t x, size_t y) { return bytes[y * pitch + x * 2] | (bytes[y * pitch + x * 2 + 1] << 8); };
  for (size_t y = 0; y < 2; ++y)
    for (size_t x = 0; x < 4; ++x) EXPECT_EQ(texel(x, y), x == 1 || x == 2 ? 0x1000 + y * 4 + x : 0) << x << "," << y;
  GR_TextureRecord_Free(r);

  // Without creation on demand a release keeps the device texture.
  r = GR_TextureRecord_Create(2, 2, 1, false, TEXFMT_A8R8G8B8);
  pg::Texture* t = r->texture;
  GR_TextureRecord_ReleaseDevice(r);
  EXPECT_EQ(r->texture, t);
  GR_TextureRecord_Free(r);
}

// A record made on demand whose texture cannot be made yet keeps the new
// pixels in its buffer, so the update succeeds and the texture made at its
// first bind shows them; a record with neither texture nor buffer refuses.
TEST_F(TextureTest, UpdatePixelsWithoutATextureYet) {
  g_GfxGame.createTexturesOnDemand = true;
  pg::Device* const saved = g_GfxProcess.device;
  g_GfxProcess.device = nullptr;  // nothing can be made
  TextureRecord* r = GR_TextureRecord_Create(2, 1, 1, false, TEXFMT_A8R8G8B8);
  ASSERT_NE(r, nullptr);
  const uint32_t pixels[2] = {0xFF112233u, 0x80445566u};
  EXPECT_TRUE(GR_TextureRecord_UpdatePixels(r, 0, 2, 1, pixels));
  EXPECT_EQ(r->texture, nullptr);
  const uint8_t coverage[2] = {0x80, 0x00};
  const int32_t alpha = GR_Texture_CreateAlphaTexture(2, 1, coverage, 2);
  EXPECT_GE(alpha, 0);
  g_GfxProcess.device = saved;
  GR_TextureRecord_SetStage(0, r);
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(Bytes(r->texture), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0x80}));
  GR_TextureRecord_Free(r);
  ASSERT_NE(GR_Texture_GetRecord(alpha), nullptr);
  GR_TextureRecord_SetStage(0, GR_Texture_GetRecord(alpha));
  const std::vector<uint8_t> bytes = Bytes(GR_Texture_GetRecord(alpha)->texture);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[3], 0x80);
  EXPECT_EQ(bytes[7], 0x00);

  g_GfxGame.createTexturesOnDemand = false;
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
  TextureRecord* bare = GR_TextureRecord_CreateFromPage(junk.data(), static_cast<uint32_t>(junk.size()), nullptr, 6);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->texture, nullptr);
  EXPECT_FALSE(GR_TextureRecord_UpdatePixels(bare, 0, 2, 1, pixels));
  GR_TextureRecord_Free(bare);
}

TEST_F(TextureTest, TableReusesTheLowestFreeId) {
  const int32_t base = GR_Texture_Count();  // the white texture
  const int32_t a = GR_Texture_Create(4, 4, false), b = GR_Texture_Create(4, 4, false),
                c = GR_Texture_Create(4, 4, false);
  EXPECT_EQ(a, base);
  EXPECT_EQ(b, base + 1);
  EXPECT_EQ(c, base + 2);
  GR_Texture_Free(b);
  EXPECT_FALSE(GR_Texture_Exists(b));
  EXPECT_EQ(GR_Texture_GetRecord(b), nullptr);
  EXPECT_EQ(GR_Texture_Create(4, 4, false), b);

  // Bad ids get neutral answers.
  for (int32_t bad : {-1, GR_Texture_Count(), 1 << 30}) {
    EXPECT_FALSE(GR_Texture_Exists(bad));
    EXPECT_EQ(GR_Texture_GetWidth(bad), 1.0f);
    EXPECT_EQ(GR_Texture_GetHeight(bad), 1.0f);
    EXPECT_EQ(GR_Texture_GetRecord(bad), nullptr);
    GR_Texture_Free(bad);
    GR_Texture_Preload(bad);
  }
}

TEST_F(TextureTest, UsedFractionsRawDataAndAlphaTextures) {
  std::vector<uint32_t> pixels(100 * 60, 0xFF123456u);
  const int32_t id = GR_Texture_CreateFromData(100, 60, reinterpret_cast<uint8_t*>(pixels.data()), 100 * 60 * 4);
  EXPECT_EQ(GR_Texture_GetWidth(id), 0.78125f);
  EXPECT_EQ(GR_Texture_GetHeight(id), 0.9375f);
  TextureRecord* r = GR_Texture_GetRecord(id);
  ASSERT_NE(r, nullptr);
  std::vector<uint8_t> bytes = Bytes(r->texture);
  EXPECT_EQ(bytes[0], 0x56);
  EXPECT_EQ(bytes[99 * 4 + 1], 0x34);
  EXPECT_EQ(bytes[100 * 4], 0);  // padding right of the image stays clear

  // Data exactly w * h * 4 bytes long is taken as raw pixels even when it is a PNG.
  fixtures::PngRecipe spec;
  spec.rows = {1, 2, 3};
  std::vector<uint8_t> png = fixtures::MakePng(spec);
  const int32_t side = 1;
  std::vector<uint8_t> block(png.begin(), png.begin() + 4);
  const int32_t raw = GR_Texture_CreateFromData(side, side, block.data(), 4);
  EXPECT_EQ(Bytes(GR_Texture_GetRecord(raw)->texture), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
  const int32_t decoded = GR_Texture_CreateFromData(1, 1, png.data(), static_cast<uint32_t>(png.size()));
  EXPECT_EQ(Bytes(GR_Texture_GetRecord(decoded)->texture), (std::vector<uint8_t>{3, 2, 1, 0xFF}));

  const uint8_t coverage[2] = {0x80, 0x00};
  const int32_t alpha = GR_Texture_CreateAlphaTexture(2, 1, coverage, 2);
  ASSERT_GE(alpha, 0);
  bytes = Bytes(GR_Texture_GetRecord(alpha)->texture);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(GR_Texture_CreateAlphaTexture(4, 4, coverage, 2), -1);  // coverage shorter than the image

  CBitmap32 bitmap(3, 3, 0x0000FF);
  const int32_t fromBitmap = GR_Texture_CreateFromBitmap(&bitmap);
  EXPECT_EQ(Bytes(GR_Texture_GetRecord(fromBitmap)->texture)[2], 0xFF);
  EXPECT_EQ(GR_Texture_CreateFromBitmap(nullptr), -1);
}

TEST_F(TextureTest, BuiltinEntriesAreBoundsChecked) {
  std::vector<uint8_t> raw = RawBlock(2, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<uint8_t> block(4 + 8 * 2);
  const uint32_t count = 2, size0 = static_cast<uint32_t>(raw.size()), offset0 = static_cast<uint32_t>(block.size());
  const uint32_t size1 = 1000, offset1 = 4;  // runs past the block
  std::memcpy(block.data(), &count, 4);
  std::memcpy(&block[4], &size0, 4);
  std::memcpy(&block[8], &offset0, 4);
  std::memcpy(&block[12], &size1, 4);
  std::memcpy(&block[16], &offset1, 4);
  block.insert(block.end(), raw.begin(), raw.end());
  GR_BuiltinTextures_Register(block.data(), static_cast<uint32_t>(block.size()));
  TextureRecord* r = GR_BuiltinTexture_Load(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Width(), 2u);
  GR_TextureRecord_Free(r);
  EXPECT_EQ(GR_BuiltinTexture_Load(1), nullptr);
  EXPECT_EQ(GR_BuiltinTexture_Load(2), nullptr);
  GR_BuiltinTextures_Register(nullptr, 0);
}

}  // namespace
