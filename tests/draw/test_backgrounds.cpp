// Backgrounds made at run time: from pixels and image data, colours, copies
// of package backgrounds, and the failure messages.
#include <cstring>
#include <utility>

#include "draw_fixture.h"
#include "runner/draw/background.h"
#include "runner/gfx/bitmap.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"

namespace {

class DrawBackgrounds : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    g_GfxGame.createTexturesOnDemand = false;
    drawtest::RecordingTest::SetUp();
    harness.debug.text.clear();
  }
  void TearDown() override {
    drawtest::RecordingTest::TearDown();
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
  }
};

// The red image stands in for the oversized one and is made into the
// background as that image would have been: with the background colour
// removed when asked, which takes the whole red image.
TEST_F(DrawBackgrounds, OversizedImagesBecomeRed) {
  const int32_t limit = static_cast<int32_t>(GR_Texture_GetMaxSize());
  std::vector<uint32_t> pixels(static_cast<size_t>(limit + 8) * 2, 0xFF00FF00u);
  const struct {
    bool transparent, smooth, raw;
    uint32_t pixel;
  } cases[] = {
      {false, false, false, 0xFFFF0000u},
      {false, false, true, 0xFFFF0000u},
      {true, false, false, 0x00FF0000u},
      {true, true, false, 0x00FF0000u},
  };
  for (const auto& c : cases) {
    harness.debug.text.clear();
    CBackground b;
    ASSERT_TRUE(b.CreateFromPixels(pixels.data(), limit + 8, 2, c.transparent, c.smooth, false, c.raw));
    EXPECT_EQ(b.GetWidth(), limit);
    EXPECT_EQ(b.GetHeight(), 2);
    ASSERT_NE(b.GetBitmap(), nullptr);
    ASSERT_EQ(b.GetBitmap()->GetWidth(), limit);
    EXPECT_EQ(b.GetBitmap()->GetData()[0], c.pixel) << c.transparent << c.smooth << c.raw;
    EXPECT_EQ(b.GetBitmap()->GetData()[limit * 2 - 1], c.pixel) << c.transparent << c.smooth << c.raw;
    EXPECT_EQ(harness.debug.text, "Error creating background: image width or height exceeds maximum texture size of " +
                                      std::to_string(limit) + "\n");
  }
}

TEST_F(DrawBackgrounds, DecoderChosenByTheFirstBytes) {
  // A 2 x 1 PNG made here: red, then half-transparent blue.
  const uint8_t rgba[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  std::vector<uint8_t> png;
  ASSERT_TRUE(PNG_Encode(rgba, 2, 1, png));
  CBackground b;
  ASSERT_TRUE(b.LoadFromData("two.png", png.data(), static_cast<uint32_t>(png.size()), false, false, true, true));
  EXPECT_EQ(b.GetWidth(), 2);
  EXPECT_EQ(b.GetHeight(), 1);
  EXPECT_TRUE(GR_Texture_Exists(b.GetTextureId()));
  EXPECT_EQ(b.GetBitmap()->GetData()[0], 0xFFFF0000u);
  EXPECT_EQ(b.GetBitmap()->GetData()[1], 0x800000FFu);
  EXPECT_TRUE(harness.debug.text.empty());
  // JPEG magic with nothing valid behind it: one message, no other decoder tried.
  const uint8_t notJpeg[] = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02};
  EXPECT_FALSE(b.LoadFromData("x.jpg", notJpeg, sizeof notJpeg, false, false, true, false));
  EXPECT_EQ(harness.debug.text, "Failed to decode background data in x.jpg\n");
  // Shorter than any magic.
  harness.debug.text.clear();
  EXPECT_FALSE(b.LoadFromData("short", notJpeg, 2, false, false, true, false));
  EXPECT_EQ(harness.debug.text, "Failed to decode background data in short\n");
}

// Pixels of no size make no image: false, and the background keeps what it
// held, for every size that cannot be one.
TEST_F(DrawBackgrounds, PixelsOfNoSizeChangeNothing) {
  const uint32_t pixels[4] = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
  CBackground b;
  b.CreateColour(3, 2, 0xFF, false);
  const int32_t texture = b.GetTextureId();
  for (const auto& [w, h] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, -1}}) {
    EXPECT_FALSE(b.CreateFromPixels(pixels, w, h, false, false, false, true)) << w << " x " << h;
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    ASSERT_NE(b.GetBitmap(), nullptr);
    EXPECT_EQ(b.GetBitmap()->GetData()[0], 0xFFFF0000u);
    EXPECT_EQ(b.GetTextureId(), texture);
    EXPECT_TRUE(GR_Texture_Exists(texture));
  }
}

TEST_F(DrawBackgrounds, ColoursCopiesAndAlpha) {
  CBackground a;
  a.CreateColour(4, 3, 0xFF0000, false);  // blue as an engine colour
  EXPECT_EQ(a.GetWidth(), 4);
  EXPECT_EQ(a.GetBitmap()->GetData()[0], 0xFF0000FFu);
  EXPECT_TRUE(GR_Texture_Exists(a.GetTextureId()));
  CBackground b;
  b.Assign(a);
  EXPECT_NE(b.GetBitmap(), a.GetBitmap());  // a copy of its own
  EXPECT_NE(b.GetTextureId(), a.GetTextureId());
  EXPECT_EQ(b.GetBitmap()->GetData()[11], 0xFF0000FFu);

  // A background assigned to itself keeps its image and its texture.
  const int32_t own = b.GetTextureId();
  b.Assign(b);
  ASSERT_NE(b.GetBitmap(), nullptr);
  EXPECT_EQ(b.GetWidth(), 4);
  EXPECT_EQ(b.GetBitmap()->GetData()[11], 0xFF0000FFu);
  EXPECT_EQ(b.GetTextureId(), own);
  EXPECT_TRUE(GR_Texture_Exists(own));

  // Alpha from a background needs both bitmaps.
  TPageEntry e{};
  CBackground package;
  package.entry = &e;
  package.SetAlphaFromBackground(a);
  EXPECT_EQ(harness.debug.text, "Both bitmaps need to be duplicated first\n");
  // A copy of a package background keeps its entry (and so its full size).
  e.boundWidth = 30;
  e.boundHeight = 20;
  package.width = 30, package.height = 20;
  CBackground copy;
  copy.Assign(package);
  EXPECT_EQ(copy.GetEntry(), &e);
  EXPECT_EQ(copy.GetWidth(), 30);
  EXPECT_EQ(copy.GetTextureId(), -1);
  // Clearing frees the own texture.
  const int32_t id = b.GetTextureId();
  b.Clear();
  EXPECT_FALSE(GR_Texture_Exists(id));
}

// A package record takes its flags, its entry and the entry's full size; one
// without an entry is 0 x 0 and draws nothing in any form, and a stretch to
// no width draws nothing either.
TEST_F(DrawBackgrounds, PackageRecordsAndWhatTheyDraw) {
  CBitmap32 page(8, 8, 0xFFFFFF);
  const int32_t pageTexture = GR_Texture_CreateFromBitmap(&page);
  ASSERT_TRUE(GR_Texture_Exists(pageTexture));
  // 4 x 3 on the page, trimmed from a full 6 x 5.
  std::vector<TPageEntry> pages(1, TPageEntry{0, 0, 4, 3, 1, 1, 4, 3, 6, 5, static_cast<int16_t>(pageTexture)});

  package::Background none;
  none.transparent = true, none.smooth = false, none.preload = true;
  CBackground empty;
  ASSERT_TRUE(empty.LoadFromChunk(none, pages));
  EXPECT_EQ(empty.GetWidth(), 0);
  EXPECT_EQ(empty.GetHeight(), 0);
  EXPECT_EQ(empty.GetEntry(), nullptr);
  EXPECT_EQ(empty.GetTextureId(), -1);
  EXPECT_TRUE(empty.transparent);
  EXPECT_FALSE(empty.smooth);
  EXPECT_TRUE(empty.preload);
  EXPECT_FALSE(empty.Draw(0, 0));
  EXPECT_FALSE(empty.DrawExt(0, 0, 1, 1, 0, 0xFFFFFF, 1));
  EXPECT_FALSE(empty.DrawPart(0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1));
  EXPECT_FALSE(empty.DrawGeneral(0, 0, 1, 1, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1));
  EXPECT_FALSE(empty.DrawTiled(0, 0, 1, 1, true, true, 0, 0, 64, 64, 0xFFFFFF, 1));
  EXPECT_TRUE(Drawn().empty());

  package::Background withEntry;
  withEntry.texturePage = 0;
  withEntry.preload = false;
  CBackground b;
  ASSERT_TRUE(b.LoadFromChunk(withEntry, pages));
  EXPECT_EQ(b.GetEntry(), pages.data());
  EXPECT_EQ(b.GetWidth(), 6);  // the full size, not the trimmed one on the page
  EXPECT_EQ(b.GetHeight(), 5);
  EXPECT_FALSE(b.preload);
  for (float w : {0.0f, -2.0f}) EXPECT_FALSE(b.DrawStretched(0, 0, w, 10, 0xFFFFFF, 1)) << w;
  EXPECT_FALSE(b.DrawStretched(0, 0, 10, 0, 0xFFFFFF, 1));
  EXPECT_TRUE(Drawn().empty());
  EXPECT_TRUE(b.DrawStretched(0, 0, 12, 10, 0xFFFFFF, 1));
  EXPECT_EQ(Drawn().size(), 1u);
  GR_Texture_Free(pageTexture);
}

// A duplicate of a package background takes the entry's rectangle off its
// page row by row into a bitmap of its own, which then draws in its place.
TEST_F(DrawBackgrounds, PageRectangleCopiedIntoABitmapOfItsOwn) {
  CBitmap32 page(4, 3, 0);
  uint32_t* px = page.GetData();
  for (int32_t i = 0; i < 12; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);  // a distinct pixel each
  const int32_t pageTexture = GR_Texture_CreateFromBitmap(&page);
  ASSERT_TRUE(GR_Texture_Exists(pageTexture));
  // The entry stands on the page at (1, 0), 2 x 3; trimmed from a full 5 x 4.
  TPageEntry e{};
  e.x = 1, e.y = 0, e.width = 2, e.height = 3;
  e.boundWidth = 5, e.boundHeight = 4;
  e.texture = static_cast<int16_t>(pageTexture);
  CBackground b;
  b.entry = &e;
  b.width = 5, b.height = 4;
  ASSERT_TRUE(b.MakeBitmapFromPage());
  EXPECT_EQ(b.GetEntry(), nullptr);
  EXPECT_TRUE(GR_Texture_Exists(b.GetTextureId()));
  EXPECT_EQ(b.GetWidth(), 5);  // the size stays the full one
  ASSERT_NE(b.GetBitmap(), nullptr);
  ASSERT_EQ(b.GetBitmap()->GetWidth(), 2);
  ASSERT_EQ(b.GetBitmap()->GetHeight(), 3);
  const uint32_t* got = b.GetBitmap()->GetData();
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(got[y * 2 + x], px[y * 4 + x + 1]) << x << ", " << y;
  }
  EXPECT_FALSE(b.MakeBitmapFromPage());  // it has a bitmap now
}

}  // namespace
