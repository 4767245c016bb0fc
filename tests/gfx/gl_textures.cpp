// Textures, texture-page blits and render targets on the OpenGL device
// (surfaceless context), checked by reading pixels back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "image_fixtures.h"
#include "texture_fixture.h"
#include "runner/core/memory.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/tpage.h"

namespace pg = platform::gfx;

namespace {

constexpr int kW = 16, kH = 12;
constexpr uint32_t kBackground = 0xFF000000u;

class GlTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* error = nullptr;
    iface = pg::CreateInterface(pg::Backend::Headless, nullptr, &error);
    if (!iface) GTEST_SKIP() << "no OpenGL context on the surfaceless EGL platform: " << (error ? error : "unknown");
    g_GfxGame.createTexturesOnDemand = false;
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(false);
    GR_D3D_Clear(kBackground, 1.0f, 0, 7);
  }
  void TearDown() override {
    g_GfxGame.compressTextures = false;
    if (!g_GfxProcess.device) return;
    End_Frame(false);
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
  }

  // The current target's pixels as 0xAARRGGBB words.
  static std::vector<uint32_t> Screen() {
    int32_t w = kW, h = kH;
    uint8_t* block = GR_Surface_ReadRegion(kW, kH, 0, 0, &w, &h);
    std::vector<uint32_t> out(static_cast<size_t>(kW) * kH, 0xDEADBEEFu);
    if (block) {
      std::memcpy(out.data(), block, out.size() * 4);
      KW_FREE(block);
    }
    return out;
  }

  static std::vector<uint32_t> RecordPixels(TextureRecord* r, int w, int h) {
    uint8_t* block = GR_Surface_ReadPixels(r, 0, 0, w, h);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEFu);
    if (block) {
      std::memcpy(out.data(), block, out.size() * 4);
      KW_FREE(block);
    }
    return out;
  }

  pg::Interface* iface = nullptr;
  gfxtest::DeviceHarness harness;
};

TEST_F(GlTextures, EntryBlitIsPixelExact) {
  // A 4 x 4 page whose texels are all different and opaque.
  std::vector<uint32_t> texels(16);
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 0x0F0B07u + 0x102030u);
  const int32_t page = GR_Texture_CreateFromData(4, 4, reinterpret_cast<uint8_t*>(texels.data()), 64);
  TPageEntry e{};
  e.x = 1;
  e.y = 1;
  e.width = e.height = e.targetWidth = e.targetHeight = 2;
  e.targetX = 1;  // trimmed: the stored part starts one pixel into the image
  e.boundWidth = e.boundHeight = 3;
  e.texture = static_cast<int16_t>(page);
  ASSERT_TRUE(GR_TPE_Draw(&e, 3, 4));
  const std::vector<uint32_t> px = Screen();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t expected = kBackground;
      if (x >= 4 && x < 6 && y >= 4 && y < 6) expected = texels[(y - 4 + 1) * 4 + (x - 4 + 1)];
      ASSERT_EQ(px[y * kW + x], expected) << x << "," << y;
    }
}

TEST_F(GlTextures, RenderTargetStackByReadBack) {
  const int32_t surfaceA = GR_Texture_Create(8, 8, true), surfaceB = GR_Texture_Create(4, 4, true);
  TextureRecord* a = GR_Texture_GetRecord(surfaceA);
  TextureRecord* b = GR_Texture_GetRecord(surfaceB);
  ASSERT_TRUE(a && a->texture && b && b->texture);

  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, a));
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 7);  // red
  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, b));
  GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 7);  // green
  ASSERT_TRUE(GR_Surface_PopTarget());
  EXPECT_EQ(GR_Surface_CurrentTarget(0), a);
  // Back on A: a blue pixel written into it lands there, not on B or the screen.
  const uint32_t blue = 0xFF0000FFu;
  GR_Surface_WritePixels(reinterpret_cast<const uint8_t*>(&blue), a, 2, 3, 1, 1);
  ASSERT_TRUE(GR_Surface_PopTarget());
  EXPECT_EQ(GR_Surface_CurrentTarget(0), nullptr);

  std::vector<uint32_t> pa = RecordPixels(a, 8, 8);
  EXPECT_EQ(pa[0], 0xFFFF0000u);
  EXPECT_EQ(pa[3 * 8 + 2], 0xFF0000FFu);
  EXPECT_EQ(pa[63], 0xFFFF0000u);
  for (uint32_t p : RecordPixels(b, 4, 4)) EXPECT_EQ(p, 0xFF00FF00u);
  for (uint32_t p : Screen()) ASSERT_EQ(p, kBackground);

  // The surface drawn onto the screen at (5, 2), with record-to-record copy first.
  GR_Surface_Copy(a, 6, 6, b, 0, 0, 4, 4);  // clipped to A: 2 x 2 green at (6, 6)
  ASSERT_TRUE(GR_Texture_Draw(surfaceA, 5, 2));
  const std::vector<uint32_t> px = Screen();
  EXPECT_EQ(px[2 * kW + 5], 0xFFFF0000u);
  EXPECT_EQ(px[(2 + 3) * kW + 5 + 2], 0xFF0000FFu);
  EXPECT_EQ(px[(2 + 7) * kW + 5 + 7], 0xFF00FF00u);
  EXPECT_EQ(px[(2 + 5) * kW + 5 + 5], 0xFFFF0000u);
  EXPECT_EQ(px[2 * kW + 4], kBackground);
  EXPECT_EQ(px[(2 + 8) * kW + 5], kBackground);
}

// A surface drawn into itself, one pixel to the right: every pixel takes
// the one left of it as the surface stood before the draw, not as the same
// draw has already rewritten it.
TEST_F(GlTextures, ATargetDrawnIntoItselfReadsItsPixelsFromBeforeTheDraw) {
  const int32_t id = GR_Texture_Create(8, 8, true);
  TextureRecord* a = GR_Texture_GetRecord(id);
  ASSERT_TRUE(a && a->texture);
  std::vector<uint32_t> before(64);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) before[y * 8 + x] = 0xFF000000u | (x * 30) << 16 | (y * 30);
  GR_Surface_WritePixels(reinterpret_cast<const uint8_t*>(before.data()), a, 0, 0, 8, 8);
  ASSERT_TRUE(GR_Surface_PushTarget());
  ASSERT_TRUE(GR_Surface_SetTarget(0, a));
  GR_D3D_SetViewport(0, 0, 8, 8);
  GR_D3D_SetView(0, 0, 8, 8, 0);
  ASSERT_TRUE(GR_Texture_Draw(id, 1, 0));
  ASSERT_TRUE(GR_Surface_PopTarget());
  const std::vector<uint32_t> after = RecordPixels(a, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(after[y * 8 + x], before[y * 8 + std::max(x - 1, 0)]) << x << "," << y;
}

// Under compressed textures an image page is stored in blocks of 4 x 4
// texels: a block of two colours keeps them exactly, one of four colours
// off a line does not. The page draws, reads back, and takes a written texel
// into its block.
TEST_F(GlTextures, CompressedPagesAreStoredInBlocks) {
  g_GfxGame.compressTextures = true;
  constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
  std::vector<uint32_t> image(8 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      image[y * 8 + x] = x >= 4 ? kBlue : y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
  fixtures::PngRecipe spec;
  spec.width = 8;
  spec.height = 4;
  for (uint32_t p : image) spec.rows.insert(spec.rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  std::vector<uint8_t> png = fixtures::MakePng(spec);
  const int32_t page = GR_Texture_CreateFromPage(png.data(), static_cast<uint32_t>(png.size()), 0, 0);
  TextureRecord* r = GR_Texture_GetRecord(page);
  ASSERT_TRUE(r && r->texture);
  EXPECT_EQ(r->texture->Format(), uint32_t{pg::FMT_DXT5});

  ASSERT_TRUE(GR_Texture_Draw(page, 2, 2));
  const std::vector<uint32_t> screen = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(screen[(2 + y) * kW + 2 + x], kBlue) << x << "," << y;
  std::vector<uint32_t> stored = RecordPixels(r, 8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(stored[y * 8 + x], kBlue) << x << "," << y;
  bool changed = false;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) changed |= stored[y * 8 + x] != image[y * 8 + x];
  EXPECT_TRUE(changed);  // four colours in one block

  GR_Surface_WritePixels(reinterpret_cast<const uint8_t*>(&kGreen), r, 5, 1, 1, 1);
  stored = RecordPixels(r, 8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(stored[y * 8 + x], x == 5 && y == 1 ? kGreen : kBlue) << x << "," << y;
}

TEST_F(GlTextures, TexturePaddingStaysClearAndUsedFractionMapsTheImage) {
  // A 3 x 2 image in a 4 x 2 texture: drawing the whole texture covers 3 x 2 pixels.
  std::vector<uint32_t> image(6, 0xFF808080u);
  const int32_t id = GR_Texture_CreateFromData(3, 2, reinterpret_cast<uint8_t*>(image.data()), 24);
  EXPECT_EQ(GR_Texture_GetWidth(id), 0.75f);
  ASSERT_TRUE(GR_Texture_Draw(id, 1, 1));
  const std::vector<uint32_t> px = Screen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(px[y * kW + x], inside ? 0xFF808080u : kBackground) << x << "," << y;
    }
}

}  // namespace

namespace {

std::atomic<int> g_releasedBlocks{0};
void ReleaseBlock(void* p) {
  ++g_releasedBlocks;
  std::free(p);
}

// Locks the whole texture read-only and returns its pixels, row after row.
std::vector<uint32_t> LockedPixels(pg::Texture* t) {
  std::vector<uint32_t> out;
  pg::LockedRect lr;
  if (t->LockRect(&lr, nullptr, pg::LOCK_READONLY) != pg::kOk) return out;
  for (uint32_t y = 0; y < t->Height(); ++y)
    for (uint32_t x = 0; x < t->Width(); ++x) {
      uint32_t p;
      std::memcpy(&p, static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
      out.push_back(p);
    }
  t->UnlockRect();
  return out;
}

}  // namespace

// A texture that takes over a block of decoded pixels keeps no copy of its
// own on the OpenGL device: a lock reads the pixels back. On both devices a
// fresh texture reads as zeros, the block is released exactly once, and a
// render target refuses a block (releasing it).
TEST(GfxTextureAdoption, LocksSeeTheBlockTakenOverOnEveryDevice) {
  for (bool openGL : {false, true}) {
    SCOPED_TRACE(openGL ? "OpenGL" : "recording");
    pg::RecordingInterface recording{gfxtest::OneAdapter()};
    const char* error = nullptr;
    pg::Interface* iface = openGL ? pg::CreateInterface(pg::Backend::Headless, nullptr, &error) : &recording;
    if (!iface) GTEST_SKIP() << "no OpenGL context on the surfaceless EGL platform: " << (error ? error : "unknown");
    pg::PresentParams params;
    params.backBufferWidth = params.backBufferHeight = 8;
    params.windowed = 1;
    pg::Device* device = nullptr;
    ASSERT_EQ(iface->CreateDevice(0, pg::kDevTypeHal, nullptr, 0, &params, &device), pg::kOk);
    pg::Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, pg::FMT_A8R8G8B8, pg::POOL_MANAGED, &t), pg::kOk);
    EXPECT_EQ(LockedPixels(t), std::vector<uint32_t>(8, 0u));

    std::vector<uint32_t> expected;
    auto* block = static_cast<uint32_t*>(std::malloc(8 * 4));
    for (uint32_t i = 0; i < 8; ++i) expected.push_back(block[i] = 0x80000000u + i * 0x00102030u);
    g_releasedBlocks = 0;
    ASSERT_EQ(t->AdoptPixels(block, ReleaseBlock), pg::kOk);
    EXPECT_EQ(LockedPixels(t), expected);
    // A part written through a lock lands among the taken-over pixels.
    pg::LockedRect lr;
    const pg::Rect part{1, 1, 3, 2};
    ASSERT_EQ(t->LockRect(&lr, &part, 0), pg::kOk);
    static_cast<uint32_t*>(lr.bits)[1] = 0xFF00FF00u;
    ASSERT_EQ(t->UnlockRect(), pg::kOk);
    expected[6] = 0xFF00FF00u;
    EXPECT_EQ(LockedPixels(t), expected);
    delete t;
    EXPECT_EQ(g_releasedBlocks, 1);

    ASSERT_EQ(device->CreateTexture(4, 2, 1, pg::USAGE_RENDERTARGET, pg::FMT_A8R8G8B8, pg::POOL_DEFAULT, &t), pg::kOk);
    EXPECT_EQ(t->AdoptPixels(std::malloc(8 * 4), ReleaseBlock), pg::kErrInvalidCall);
    EXPECT_EQ(g_releasedBlocks, 2);
    delete t;
    device->Release();
    if (openGL) iface->Release();
  }
}

// Large textures are made and filled by the OpenGL device's worker thread
// when they take over their pixels; whatever the device does with one next
// (a lock, a draw, a lock of a part, deleting it unused) sees those pixels,
// and each block is released once.
TEST_F(GlTextures, LargeTexturesTakenOverAreSeenByTheirFirstUse) {
  constexpr uint32_t kSide = 300, kCount = kSide * kSide;
  auto makeBlock = [](uint32_t seed, bool managed = false) {
    auto* block = static_cast<uint32_t*>(managed ? KW_ALLOC(kCount * 4) : std::malloc(kCount * 4));
    for (uint32_t i = 0; i < kCount; ++i) block[i] = 0xFF000000u | (i * 0x00010307u + seed);
    return block;
  };
  auto texel = [](uint32_t i, uint32_t seed) { return 0xFF000000u | (i * 0x00010307u + seed); };

  // Drawn first: a page of the size of a package's pages, blitted.
  const int32_t page = GR_Texture_CreateFromDecodedPage(DecodedImage{makeBlock(5, true), kSide, kSide});
  ASSERT_TRUE(GR_Texture_Exists(page));
  TPageEntry e{};
  e.x = 290;
  e.y = 280;
  e.width = e.height = e.targetWidth = e.targetHeight = e.boundWidth = e.boundHeight = 4;
  e.texture = static_cast<int16_t>(page);
  ASSERT_TRUE(GR_TPE_Draw(&e, 2, 3));
  const std::vector<uint32_t> px = Screen();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
      const uint32_t at = (280 + y - 3) * kSide + (290 + x - 2);
      ASSERT_EQ(px[y * kW + x], inside ? texel(at, 5) : kBackground) << x << "," << y;
    }

  pg::Device* device = g_GfxProcess.device;
  for (int use = 0; use < 3; ++use) {
    SCOPED_TRACE(use);
    pg::Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, 0, pg::FMT_A8R8G8B8, pg::POOL_MANAGED, &t), pg::kOk);
    g_releasedBlocks = 0;
    ASSERT_EQ(t->AdoptPixels(makeBlock(use), ReleaseBlock), pg::kOk);
    if (use == 0) {
      const std::vector<uint32_t> all = LockedPixels(t);
      ASSERT_EQ(all.size(), kCount);
      for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(all[i], texel(i, use)) << i;
    } else if (use == 1) {
      pg::LockedRect lr;
      const pg::Rect part{10, 20, 12, 21};
      ASSERT_EQ(t->LockRect(&lr, &part, pg::LOCK_READONLY), pg::kOk);
      EXPECT_EQ(static_cast<const uint32_t*>(lr.bits)[1], texel(20 * kSide + 11, use));
      ASSERT_EQ(t->UnlockRect(), pg::kOk);
    }
    delete t;
    EXPECT_EQ(g_releasedBlocks, 1);
  }
}

namespace {

// An 8 x 8 opaque page image as PNG data, with its pixels as 0xAARRGGBB.
struct PagePng {
  static constexpr int kSide = 8;
  std::vector<uint8_t> png;
  std::vector<uint32_t> pixels;
};
PagePng MakePagePng() {
  constexpr int kSide = PagePng::kSide;
  PagePng out;
  std::vector<uint8_t> rgba(kSide * kSide * 4);
  for (int i = 0; i < kSide * kSide; ++i) {
    const uint8_t r = static_cast<uint8_t>(i * 7), g = static_cast<uint8_t>(255 - i * 3), b = static_cast<uint8_t>(i);
    rgba[i * 4] = r;
    rgba[i * 4 + 1] = g;
    rgba[i * 4 + 2] = b;
    rgba[i * 4 + 3] = 255;
    out.pixels.push_back(0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
  }
  EXPECT_TRUE(PNG_Encode(rgba.data(), kSide, kSide, out.png));
  return out;
}

// Draws the whole of page `id` (an 8 x 8 image) at the origin on a cleared
// target and returns it as drawn; without `readBack` only adds it to the batch.
std::vector<uint32_t> DrawnPage(int32_t id, bool readBack = true) {
  constexpr int kSide = PagePng::kSide;
  if (readBack) GR_D3D_Clear(kBackground, 1.0f, 0, 7);
  TPageEntry e{};
  e.width = e.height = e.targetWidth = e.targetHeight = e.boundWidth = e.boundHeight = kSide;
  e.texture = static_cast<int16_t>(id);
  EXPECT_TRUE(GR_TPE_Draw(&e, 0, 0));
  std::vector<uint32_t> image;
  if (!readBack) return image;
  int32_t w = kW, h = kH;
  uint8_t* block = GR_Surface_ReadRegion(kW, kH, 0, 0, &w, &h);
  if (!block) return image;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint32_t p;
      std::memcpy(&p, block + (static_cast<size_t>(y) * kW + x) * 4, 4);
      image.push_back(p);
    }
  KW_FREE(block);
  return image;
}

}  // namespace

// A texture page made on its first use: only its PNG header is read when the
// record is made (its size is known at once, nothing is decoded), the page is
// decoded when it is first drawn or read back, and its device texture then
// stays, drawn or not, frame after frame. Data that is not a PNG makes no
// such page.
TEST_F(GlTextures, PagesMadeOnFirstUseDecodeWhenFirstDrawnAndStay) {
  PagePng page = MakePagePng();
  const std::vector<uint32_t>& expected = page.pixels;
  std::vector<uint8_t>& png = page.png;
  const auto size = static_cast<uint32_t>(png.size());

  const int32_t drawn = GR_Texture_CreatePageOnFirstUse(png.data(), size);
  const int32_t read = GR_Texture_CreatePageOnFirstUse(png.data(), size);
  TextureRecord* a = GR_Texture_GetRecord(drawn);
  TextureRecord* b = GR_Texture_GetRecord(read);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Width(), uint32_t{PagePng::kSide});
  EXPECT_EQ(a->Height(), uint32_t{PagePng::kSide});
  EXPECT_EQ(GR_Texture_GetWidth(drawn), 1.0f);
  EXPECT_FALSE(a->texture);  // nothing is made before the page is used
  EXPECT_FALSE(b->texture);

  EXPECT_EQ(DrawnPage(drawn), expected);
  ASSERT_TRUE(a->texture);
  EXPECT_FALSE(b->texture);
  EXPECT_EQ(RecordPixels(b, 2, 1), (std::vector<uint32_t>{expected[0], expected[1]}));
  ASSERT_TRUE(b->texture);

  const pg::Texture* made = a->texture;
  for (int frame = 0; frame < 700; ++frame) {
    GR_D3D_BeginScene();
    GR_D3D_EndScene();
  }
  EXPECT_EQ(a->texture, made);
  EXPECT_EQ(DrawnPage(drawn), expected);

  std::vector<uint8_t> notPng = {'R', 'A', 'W', ' ', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  EXPECT_EQ(GR_Texture_CreatePageOnFirstUse(notPng.data(), static_cast<uint32_t>(notPng.size())), -1);
  std::vector<uint8_t> header(png.begin(), png.begin() + 12);  // cut before the size
  EXPECT_EQ(GR_Texture_CreatePageOnFirstUse(header.data(), static_cast<uint32_t>(header.size())), -1);
}

// A texture made from pixels (a sprite frame, a background, a skeleton page)
// keeps no copy of them in memory: the device texture holds the image with
// its padding clear, and later pixels are written into the texture itself.
TEST_F(GlTextures, TexturesFromPixelsLiveOnlyOnTheDevice) {
  std::vector<uint32_t> image = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0x80A0B0C0u, 0xFFD0E0F0u, 0x01020304u};
  const int32_t id = GR_Texture_CreateFromData(3, 2, reinterpret_cast<uint8_t*>(image.data()), 24);
  TextureRecord* r = GR_Texture_GetRecord(id);
  ASSERT_TRUE(r && r->texture);
  EXPECT_FALSE(r->owned);
  EXPECT_FALSE(r->pixels);
  EXPECT_EQ(RecordPixels(r, 4, 2),
            (std::vector<uint32_t>{image[0], image[1], image[2], 0, image[3], image[4], image[5], 0}));

  std::vector<uint32_t> next = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu, 0xFF000000u, 0xFF808080u};
  EXPECT_TRUE(GR_TextureRecord_UpdatePixels(r, 0, 3, 2, next.data()));
  EXPECT_FALSE(r->pixels);
  EXPECT_EQ(RecordPixels(r, 4, 2), (std::vector<uint32_t>{next[0], next[1], next[2], 0, next[3], next[4], next[5], 0}));
  GR_Texture_Free(id);
}

namespace {

// A larger target for pages drawn scaled.
constexpr int kWide = 160, kTall = 96;

class GlClearCells : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* error = nullptr;
    iface = pg::CreateInterface(pg::Backend::Headless, nullptr, &error);
    if (!iface) GTEST_SKIP() << "no OpenGL context on the surfaceless EGL platform: " << (error ? error : "unknown");
    g_GfxGame.createTexturesOnDemand = false;
    ASSERT_TRUE(harness.Start(iface, kWide, kTall));
    ASSERT_TRUE(Start_Frame());
    GR_Texture_SetInterpolation(true);
  }
  void TearDown() override {
    if (!g_GfxProcess.device) return;
    End_Frame(false);
    GR_Texture_FreeAll();
  }
  // The page drawn whole twice, scaled down and up (bilinear), over a
  // cleared target: its pixels, and how many fragments the draws shaded.
  std::vector<uint32_t> Drawn(int32_t page, uint64_t* shaded) {
    GR_D3D_Clear(0xFF204060u, 1.0f, 0, 7);
    GraphicsFlush();
    pg::Device* d = g_GfxProcess.device;
    d->CountDrawnPixels(true);
    const uint64_t before = d->Statistics()->pixelsFilled;
    TPageEntry e{};
    e.width = e.targetWidth = e.boundWidth = kPageW;
    e.height = e.targetHeight = e.boundHeight = kPageH;
    e.texture = static_cast<int16_t>(page);
    EXPECT_TRUE(GR_TPE_DrawExt(&e, 0, 0, 3.5f, 2.25f, 0.75f, 0.8f, 0, 0xFFFFFF, 1));
    EXPECT_TRUE(GR_TPE_DrawExt(&e, 0, 0, 20.0f, 10.0f, 1.3f, 1.1f, 0, 0xFFFFFF, 0.9f));
    GraphicsFlush();
    d->CountDrawnPixels(false);
    *shaded = d->Statistics()->pixelsFilled - before;
    int32_t w = kWide, h = kTall;
    uint8_t* block = GR_Surface_ReadRegion(kWide, kTall, 0, 0, &w, &h);
    std::vector<uint32_t> out(static_cast<size_t>(kWide) * kTall, 0);
    if (block) {
      std::memcpy(out.data(), block, out.size() * 4);
      KW_FREE(block);
    }
    return out;
  }
  static constexpr int kPageW = 160, kPageH = 80;
  pg::Interface* iface = nullptr;
  gfxtest::DeviceHarness harness;
};

}  // namespace

// A page drawn upright with the usual blending leaves out the cells where it
// is clear (with the texel beside each for bilinear filtering: a texel just
// left of a cell keeps that cell), and draws exactly the pixels its whole
// quad does, in fewer fragments. Once something is written into the page,
// its cells no longer hold and it is drawn whole.
TEST_F(GlClearCells, UprightDrawsLeaveOutClearCellsAndDrawTheSamePixels) {
  std::vector<uint8_t> rgba(static_cast<size_t>(kPageW) * kPageH * 4, 0);
  auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &rgba[(static_cast<size_t>(y) * kPageW + x) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  };
  put(40, 24, 255, 0, 0, 255);    // inside cell (2, 1)
  put(63, 40, 0, 255, 0, 255);    // the last column of cell (3, 2): cell (4, 2) keeps it
  put(100, 31, 0, 0, 255, 128);   // the last row of cell (6, 1): cell (6, 2) keeps it
  put(5, 5, 255, 255, 255, 255);  // on the page's edge
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNG_Encode(rgba.data(), kPageW, kPageH, png));
  const int32_t page = GR_Texture_CreatePageOnFirstUse(png.data(), static_cast<uint32_t>(png.size()));
  TextureRecord* r = GR_Texture_GetRecord(page);
  ASSERT_TRUE(r);

  uint64_t split = 0, whole = 0;
  Drawn(page, &split);  // the page is decoded on this first draw
  const std::vector<uint32_t> parts = Drawn(page, &split);
  ASSERT_TRUE(r->clearCells);
  EXPECT_FALSE(r->clearCells->Clear(2, 1));
  EXPECT_FALSE(r->clearCells->Clear(4, 2));
  EXPECT_FALSE(r->clearCells->Clear(6, 2));
  EXPECT_TRUE(r->clearCells->Clear(5, 2));
  delete r->clearCells;
  r->clearCells = nullptr;
  const std::vector<uint32_t> drawnWhole = Drawn(page, &whole);
  // The parts' texture coordinates are those of the whole quad up to the
  // last bit of a float: a filtered texel may come out one or two steps off.
  size_t changed = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int a = static_cast<int>((parts[i] >> shift) & 0xFF), b = static_cast<int>((drawnWhole[i] >> shift) & 0xFF);
      EXPECT_LE(std::abs(a - b), 2) << "pixel " << i % kWide << ", " << i / kWide;
    }
    changed += parts[i] != drawnWhole[i];
  }
  EXPECT_LE(changed * 1000, parts.size()) << "pixels not drawn the same";
  EXPECT_LT(split, whole * 3 / 4) << "the clear cells were drawn";

  // A texel written into a clear cell shows.
  const uint32_t red = 0xFFFF0000u;
  r->clearCells = new ClearCells{};
  r->clearCells->columns = 10, r->clearCells->rows = 5;
  r->clearCells->clear.assign(50, 1);
  GR_Surface_WritePixels(reinterpret_cast<const uint8_t*>(&red), r, 120, 40, 1, 1);
  uint64_t written = 0;
  EXPECT_NE(Drawn(page, &written), parts);
  EXPECT_EQ(written, whole);
}

namespace {

// A page with an opaque block in its top-left corner, 128 x 64 texels, in a
// page otherwise clear; one texel of the block half transparent, at (100, 60).
class GlOpaqueQuads : public GlClearCells {
 protected:
  int32_t MakePage() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kPageW) * kPageH * 4, 0);
    for (int y = 0; y < kBlockH; ++y)
      for (int x = 0; x < kBlockW; ++x) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * kPageW + x) * 4];
        p[0] = static_cast<uint8_t>(x * 2), p[1] = static_cast<uint8_t>(y * 4), p[2] = 90, p[3] = 255;
      }
    rgba[(static_cast<size_t>(60) * kPageW + 100) * 4 + 3] = 128;
    EXPECT_TRUE(PNG_Encode(rgba.data(), kPageW, kPageH, png));
    return GR_Texture_CreatePageOnFirstUse(png.data(), static_cast<uint32_t>(png.size()));
  }
  // The part (left, top, w, h) of the page drawn at (x, y) scaled by s over
  // a cleared target, with the alpha given: its pixels, and the draw calls
  // the device was asked for.
  std::vector<uint32_t> DrawnPart(int32_t page, int left, int top, int w, int h, float x, float y, float s, float alpha,
                                  int* draws) {
    GR_D3D_Clear(0xFF204060u, 1.0f, 0, 7);
    GraphicsFlush();
    const int before = g_GfxProcess.counters.drawCalls;
    TPageEntry e{};
    e.x = static_cast<int16_t>(left), e.y = static_cast<int16_t>(top);
    e.width = e.targetWidth = e.boundWidth = static_cast<int16_t>(w);
    e.height = e.targetHeight = e.boundHeight = static_cast<int16_t>(h);
    e.texture = static_cast<int16_t>(page);
    EXPECT_TRUE(GR_TPE_DrawExt(&e, 0, 0, x, y, s, s, 0, 0xFFFFFF, alpha));
    // A small quad after it joins the same batch unless the first was drawn on its own.
    EXPECT_TRUE(GR_TPE_DrawExt(&e, 0, 0, 1, 1, 0.05f, 0.05f, 0, 0xFFFFFF, 1));
    GraphicsFlush();
    *draws = g_GfxProcess.counters.drawCalls - before;
    int32_t rw = kWide, rh = kTall;
    uint8_t* block = GR_Surface_ReadRegion(kWide, kTall, 0, 0, &rw, &rh);
    std::vector<uint32_t> out(static_cast<size_t>(kWide) * kTall, 0);
    if (block) {
      std::memcpy(out.data(), block, out.size() * 4);
      KW_FREE(block);
    }
    return out;
  }
  static constexpr int kBlockW = 128, kBlockH = 64;
  std::vector<uint8_t> png;  // the page reads its data from here
};

}  // namespace

// A large upright quad whose every texel is opaque, drawn at full alpha
// under the usual blending, is drawn unblended in a draw of its own, to the
// same pixels: along an edge where bilinear filtering reaches texels beyond
// it that are not opaque (the clear page around the block, or the far edge
// of the page under a repeating sampler) a band one texel deep stays in the
// blended batch. A quad that covers a texel less than opaque, is drawn at
// less than full alpha, under an alpha test, too small, or after the page
// was written into, is drawn blended whole.
TEST_F(GlOpaqueQuads, OpaqueQuadsDrawUnblendedToTheSamePixels) {
  const int32_t page = MakePage();
  TextureRecord* r = GR_Texture_GetRecord(page);
  ASSERT_TRUE(r);
  int draws = 0;
  DrawnPart(page, 0, 0, 8, 8, 0, 0, 1, 1, &draws);  // the page is decoded on this first draw
  ASSERT_TRUE(r->opaqueRuns);
  EXPECT_TRUE(r->opaqueRuns->Opaque(0, 0, kBlockW, 60));
  EXPECT_FALSE(r->opaqueRuns->Opaque(0, 0, kBlockW, kBlockH)) << "the half transparent texel";
  EXPECT_FALSE(r->opaqueRuns->Opaque(0, 0, kBlockW + 1, 10));
  EXPECT_FALSE(r->opaqueRuns->Opaque(0, 0, 10, kPageH + 1)) << "past the page";

  struct Case {
    const char* what;
    int left, top, w, h;
    float x, y, scale, alpha;
    bool alphaTest;
    bool unblended;
  };
  const Case cases[] = {
      {"one to one, banded on every side", 0, 0, 128, 60, 4, 6, 1, 1, false, true},
      {"covering the half transparent texel", 0, 0, 128, 64, 4, 6, 1, 1, false, false},
      {"scaled, inside the block with an opaque border", 10, 10, 100, 40, 2, 3, 1.3f, 1, false, true},
      {"scaled, banded where the clear texels lie beside it", 20, 10, 108, 40, 2, 3, 1.3f, 1, false, true},
      {"at less than full alpha", 0, 0, 128, 60, 4, 6, 1, 0.9f, false, false},
      {"under an alpha test", 0, 0, 128, 60, 4, 6, 1, 1, true, false},
      {"too small to be worth a draw", 0, 0, 60, 60, 4, 6, 1, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_GfxProcess.renderStates.SetRenderState(ERS_ALPHATEST, c.alphaTest ? 1 : 0);
    int split = 0, kept = 0;
    const std::vector<uint32_t> drawn = DrawnPart(page, c.left, c.top, c.w, c.h, c.x, c.y, c.scale, c.alpha, &split);
    OpaqueRuns* runs = std::exchange(r->opaqueRuns, nullptr);
    const std::vector<uint32_t> blended = DrawnPart(page, c.left, c.top, c.w, c.h, c.x, c.y, c.scale, c.alpha, &kept);
    r->opaqueRuns = runs;
    g_GfxProcess.renderStates.SetRenderState(ERS_ALPHATEST, 0);
    EXPECT_EQ(split > 1, c.unblended);
    EXPECT_EQ(kept, 1);
    // The bands' texture coordinates are those of the whole quad up to the
    // last bit of a float: a filtered texel may come out a step or two off.
    size_t changed = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((drawn[i] >> shift) & 0xFF), b = static_cast<int>((blended[i] >> shift) & 0xFF);
        EXPECT_LE(std::abs(a - b), 2) << "pixel " << i % kWide << ", " << i / kWide;
      }
      changed += drawn[i] != blended[i];
    }
    EXPECT_LE(changed * 100, drawn.size()) << "pixels not drawn the same";
  }

  // A page written into is drawn blended.
  const uint32_t clear = 0;
  GR_Surface_WritePixels(reinterpret_cast<const uint8_t*>(&clear), r, 50, 30, 1, 1);
  DrawnPart(page, 0, 0, 128, 60, 4, 6, 1, 1, &draws);
  EXPECT_EQ(draws, 1);
}
