// Backgrounds made at run time: from pixels and image data, colours, copies
// of package backgrounds, and the failure messages.
#include <cstring>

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

TEST_F(DrawBackgrounds, OversizedImagesBecomeRed) {
  const int32_t limit = static_cast<int32_t>(GR_Texture_GetMaxSize());
  std::vector<uint32_t> pixels(static_cast<size_t>(limit + 8) * 2, 0xFF00FF00u);
  CBackground b;
  ASSERT_TRUE(b.CreateFromPixels(pixels.data(), limit + 8, 2, false, false, false, false));
  EXPECT_EQ(b.GetWidth(), limit);
  EXPECT_EQ(b.GetHeight(), 2);
  ASSERT_NE(b.GetBitmap(), nullptr);
  EXPECT_EQ(b.GetBitmap()->GetData()[0], 0xFFFF0000u);
  EXPECT_NE(
      harness.debug.text.find("Error creating background: image width or height exceeds maximum texture size of " +
                              std::to_string(limit) + "\n"),
      std::string::npos);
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

}  // namespace
