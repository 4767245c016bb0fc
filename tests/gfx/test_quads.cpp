// Textured quads from textures and texture-page entries, checked as the
// vertices the recording device receives; entry handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "image_fixtures.h"
#include "texture_fixture.h"
#include "runner/gfx/device.h"
#include "runner/gfx/tpage.h"

namespace pg = platform::gfx;

namespace {

class Quads : public gfxtest::TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    ASSERT_TRUE(Start_Frame());
    page = GR_Texture_Create(256, 256, false);
    device->ClearDraws();
  }
  void TearDown() override {
    g_GfxGame.cornerIds = false;
    GR_TPE_ClearHandles();
    End_Frame(false);
    TextureTest::TearDown();
  }

  // Every vertex drawn so far in the order the triangles take them, one draw
  // call after another.
  std::vector<std::vector<VertexColourTex>> Flushed() {
    GraphicsFlush();
    std::vector<std::vector<VertexColourTex>> out;
    for (const pg::DrawRecord& d : device->Draws()) {
      if (d.stride != sizeof(VertexColourTex)) continue;
      const std::vector<uint8_t> drawn = pg::DrawnVertices(d);
      std::vector<VertexColourTex> v(drawn.size() / sizeof(VertexColourTex));
      std::memcpy(v.data(), drawn.data(), drawn.size());
      out.push_back(v);
    }
    device->ClearDraws();
    return out;
  }

  TPageEntry Entry() const {
    TPageEntry e{};
    e.x = 16;
    e.y = 32;
    e.width = e.targetWidth = 20;
    e.height = e.targetHeight = 10;
    e.targetX = 5;
    e.targetY = 3;
    e.boundWidth = 30;
    e.boundHeight = 16;
    e.texture = static_cast<int16_t>(page);
    return e;
  }

  int32_t page = -1;
};

TEST(VertexColour, AlphaIsTruncatedAndClamped) {
  EXPECT_EQ(GR_Colour_ToVertexColour(0x0000FF, 0.5f), 0x7FFF0000u);
  EXPECT_EQ(GR_Colour_ToVertexColour(0x0000FF, 1.5f), 0xFFFF0000u);
  EXPECT_EQ(GR_Colour_ToVertexColour(0x0000FF, -1.0f), 0x00FF0000u);
  EXPECT_EQ(GR_Colour_ToVertexColourRounded(0x0000FF, 0.5f), 0x80FF0000u);
  EXPECT_EQ(GR_Colour_ToVertexColour(0x123456, 1.0f), 0xFF563412u);
}

// A page whose header reads but whose image data does not inflate: made on its
// first use, nothing is decoded until it is drawn; its first draw then fails
// to decode it as a page made at once fails at its load, with the same
// error, the same result of the draw and no texture, and a later draw does not
// try again.
TEST_F(Quads, ABrokenPageFailsAtItsFirstDrawAsAtItsLoad) {
  fixtures::PngRecipe spec;
  spec.width = spec.height = 8;
  spec.rows.assign(8 * 8 * 3, 0x40);
  std::vector<uint8_t> png = fixtures::MakePng(spec);
  const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(idat, png.end());
  idat[4] = idat[5] = 0xFF;  // no compressed stream starts so
  const auto size = static_cast<uint32_t>(png.size());
  std::vector<uint8_t> copy = png;

  harness.debug.text.clear();
  const int32_t atOnce = GR_Texture_CreateFromPage(copy.data(), size, 0, 0);
  const std::string loadError = harness.debug.text;
  ASSERT_NE(GR_Texture_GetRecord(atOnce), nullptr);
  EXPECT_EQ(GR_Texture_GetRecord(atOnce)->texture, nullptr);
  EXPECT_NE(loadError.find("a PNG error occured"), std::string::npos) << loadError;

  harness.debug.text.clear();
  const int32_t firstUse = GR_Texture_CreatePageOnFirstUse(png.data(), size);
  ASSERT_GE(firstUse, 0);
  EXPECT_EQ(harness.debug.text, "") << "nothing is decoded before the page is drawn";
  const bool drawnAtOnce = GR_Texture_Draw(atOnce, 0, 0);
  harness.debug.text.clear();
  EXPECT_EQ(GR_Texture_Draw(firstUse, 0, 0), drawnAtOnce);
  EXPECT_EQ(harness.debug.text, loadError);
  EXPECT_EQ(GR_Texture_GetRecord(firstUse)->texture, nullptr);
  harness.debug.text.clear();
  EXPECT_EQ(GR_Texture_Draw(firstUse, 0, 0), drawnAtOnce);
  EXPECT_EQ(harness.debug.text, "") << "a page that failed is not decoded again";
}

TEST_F(Quads, EntryDrawPlacesTheTrimmedPartWithPageCoordinates) {
  TPageEntry e = Entry();
  ASSERT_TRUE(GR_TPE_Draw(&e, 100, 200));
  auto draws = Flushed();
  ASSERT_EQ(draws.size(), 1u);
  const auto& v = draws[0];
  ASSERT_EQ(v.size(), 6u);
  // TL, TR, BR, BR, BL, TL
  EXPECT_EQ(v[0].x, 105);
  EXPECT_EQ(v[0].y, 203);
  EXPECT_EQ(v[2].x, 125);
  EXPECT_EQ(v[2].y, 213);
  EXPECT_FLOAT_EQ(v[0].u, 16.0f / 256);
  EXPECT_FLOAT_EQ(v[0].v, 32.0f / 256);
  EXPECT_FLOAT_EQ(v[2].u, 36.0f / 256);
  EXPECT_FLOAT_EQ(v[2].v, 42.0f / 256);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);

  e.targetWidth = 0;
  ASSERT_TRUE(GR_TPE_Draw(&e, 0, 0));
  EXPECT_EQ(e.targetWidth, 1);
  draws = Flushed();
  EXPECT_EQ(draws[0][1].x - draws[0][0].x, 1.0f);

  // Unusable entries draw nothing.
  TPageEntry bad = Entry();
  bad.texture = 999;
  EXPECT_FALSE(GR_TPE_Draw(&bad, 0, 0));
  EXPECT_FALSE(GR_TPE_Draw(nullptr, 0, 0));
  GR_Texture_Free(page);
  e = Entry();
  EXPECT_FALSE(GR_TPE_Draw(&e, 0, 0));
  EXPECT_TRUE(Flushed().empty());
}

// A batch of sprites reaches the device as one indexed draw: each sprite's
// four corners (TL, TR, BR, BL) and six indices naming the triangles it is
// drawn through, a part through the other diagonal.
TEST_F(Quads, SpritesOfOnePageAreOneIndexedDrawOfFourCornersEach) {
  TPageEntry e = Entry();
  ASSERT_TRUE(GR_TPE_Draw(&e, 100, 200));
  ASSERT_TRUE(GR_TPE_Draw(&e, 300, 400));
  ASSERT_TRUE(GR_TPE_DrawPart(&e, 5, 3, 20, 10, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  GraphicsFlush();
  ASSERT_EQ(device->Draws().size(), 1u);
  const pg::DrawRecord& d = device->Draws()[0];
  ASSERT_TRUE(d.indexed);
  ASSERT_EQ(d.stride, sizeof(VertexColourTex));
  ASSERT_EQ(d.vertexCount, 12u);
  EXPECT_EQ(d.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 11, 9, 10, 11}));
  std::vector<VertexColourTex> v(12);
  std::memcpy(v.data(), d.vertices.data(), d.vertices.size());
  const float corners[12][2] = {{105, 203}, {125, 203}, {125, 213}, {105, 213}, {305, 403}, {325, 403},
                                {325, 413}, {305, 413}, {0, 0},     {20, 0},    {20, 10},   {0, 10}};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].x, corners[i][0]);
    EXPECT_EQ(v[i].y, corners[i][1]);
  }
  EXPECT_FLOAT_EQ(v[2].u, 36.0f / 256);
  EXPECT_FLOAT_EQ(v[2].v, 42.0f / 256);
  device->ClearDraws();
}

TEST_F(Quads, RotationThresholds) {
  TPageEntry e = Entry();
  struct Case {
    float angle;
    bool extRotates, generalRotates;
  };
  for (const Case& c : {Case{0.0005f, false, false}, Case{0.005f, true, false}, Case{0.5f, true, true}}) {
    SCOPED_TRACE(c.angle);
    ASSERT_TRUE(GR_TPE_DrawExt(&e, 0, 0, 50, 50, 1, 1, c.angle, 0xFFFFFF, 1));
    ASSERT_TRUE(GR_TPE_DrawGeneral(&e, 0, 0, 30, 16, 50, 50, 1, 1, c.angle, 0, 0, 0, 0, 1));
    ASSERT_TRUE(GR_Texture_DrawPart(page, 0, 0, 10, 10, 50, 50, 1, 1, c.angle, 0xFFFFFF, 1));
    auto draws = Flushed();
    ASSERT_EQ(draws.size(), 1u);  // one texture, one kind: one batch
    const auto& v = draws[0];
    // Unrotated quads keep TL and TR on one row.
    EXPECT_EQ(v[0].y != v[1].y, c.extRotates);
    EXPECT_EQ(v[6].y != v[7].y, c.generalRotates);
    EXPECT_EQ(v[12].y != v[13].y, c.extRotates);
  }
}

TEST_F(Quads, DrawPartClipsToTheStoredPart) {
  TPageEntry e = Entry();  // target x 5
  ASSERT_TRUE(GR_TPE_DrawPart(&e, 2, 3, 10, 5, 100, 100, 2, 1, 0, 0xFFFFFF, 1));
  auto v = Flushed()[0];
  // Left 2 is 3 pixels before the stored part: x moves 3 x 2 = 6 right and
  // the width loses 3; order TL, TR, BL, TR, BR, BL.
  EXPECT_EQ(v[0].x, 106);
  EXPECT_EQ(v[1].x - v[0].x, 14);  // (10 - 3) x 2
  EXPECT_EQ(v[0].y, 100);          // top 3 equals target y: no shift
  EXPECT_FLOAT_EQ(v[0].u, 16.0f / 256);
  EXPECT_FLOAT_EQ(v[1].u, 23.0f / 256);
  EXPECT_EQ(v[2].y, 105);
}

// The entry's corner x + target x is a float before the target width is
// added: from x = -0.800311029 with target x 166 and width 314 the top-right
// corner is 479.199707, not the 479.199677 of the unrounded sum.
TEST_F(Quads, EntryDrawRoundsItsTopLeftBeforeAddingTheSize) {
  TPageEntry e = Entry();
  e.targetX = 166;
  e.targetY = 166;
  e.width = e.targetWidth = 314;
  e.height = e.targetHeight = 314;
  const float at = -0.8003110289573669f;
  ASSERT_TRUE(GR_TPE_Draw(&e, at, at));
  const auto v = Flushed()[0];
  EXPECT_EQ(v[0].x, 165.19969177246094f);  // TL
  EXPECT_EQ(v[1].x, 479.19970703125f);     // TR
  EXPECT_EQ(v[2].y, 479.19970703125f);     // BR
}

// The clip keeps what it changes as floats: left 0.1 is 11.9 before target
// x 12, a distance of 11.8999996 as a float, which leaves a width of
// 45.2 - 11.8999996 = 33.3000031; x moves by trunc(11.8999996) = 11. So the
// right edge is at 44.3000031 (not the 44.2999992 of unrounded values) and
// the page coordinate follows from the float width and the float 20 / 300
// page pixels per image pixel.
TEST_F(Quads, EntryPartsKeepTheirClippedValuesAsFloats) {
  TPageEntry e = Entry();  // page x 16, y 32, page width 20
  e.targetX = e.targetY = 12;
  e.targetWidth = e.targetHeight = 300;
  e.height = 20;
  ASSERT_TRUE(GR_TPE_DrawPart(&e, 0.1f, 0.1f, 45.2f, 45.2f, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
  auto v = Flushed()[0];
  // TL, TR, BL, TR, BR, BL
  EXPECT_EQ(v[0].x, 11.0f);
  EXPECT_EQ(v[1].x, 44.30000305175781f);
  EXPECT_EQ(v[2].y, 44.30000305175781f);
  EXPECT_EQ(v[1].u, 0.07117187976837158f);

  ASSERT_TRUE(GR_TPE_DrawGeneral(&e, 0.1f, 0.1f, 45.2f, 45.2f, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1));
  v = Flushed()[0];
  // TL, TR, BR, BR, BL, TL; page pixels taken as image pixels.
  EXPECT_EQ(v[1].x, 44.30000305175781f);
  EXPECT_EQ(v[2].y, 44.30000305175781f);
  EXPECT_EQ(v[1].u, static_cast<float>((16 + 33.30000305175781) / 256));
}

// The offsets of the corners from the anchor, -x scale x x origin and so on,
// are kept as floats before the corners are placed, as the entry member
// keeps its own; placed from the unrounded products the top-left corners
// came out a step of the last bit away (29.6700001, 19.1099987).
TEST_F(Quads, TextureDrawExtKeepsItsCornerOffsetsAsFloats) {
  struct Case {
    float origin, scale, position, wantTopLeft;
  } cases[] = {{3.3f, 1.1f, 33.3f, 29.6699982f}, {12.9f, 1.1f, 33.3f, 19.1100006f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(GR_Texture_DrawExt(page, c.origin, c.origin, c.position, c.position, c.scale, c.scale, 0, 0xFFFFFF, 1));
    const auto v = Flushed()[0];
    EXPECT_EQ(v[0].x, c.wantTopLeft) << c.origin;
    EXPECT_EQ(v[0].y, c.wantTopLeft) << c.origin;
  }
}

TEST_F(Quads, ZeroSizedTextureDrawsAsEightByEight) {
  const int32_t empty = GR_Texture_AddRecord(nullptr, 0, 0);
  ASSERT_TRUE(GR_Texture_DrawExt(empty, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
  auto v = Flushed()[0];
  EXPECT_EQ(v[2].x - v[0].x, 8.0f);
  EXPECT_EQ(GR_Texture_GetSlot(empty)->width, 8);
  EXPECT_EQ(GR_Texture_GetSlot(empty)->inverseWidth, 0.125f);
}

TEST_F(Quads, TiledTexturesAndEntries) {
  const int32_t strip = GR_Texture_Create(64, 64, false);
  device->ClearDraws();
  ASSERT_TRUE(GR_Texture_DrawTiled(strip, 0, 0, 10, 0, 1, 1, true, false, 0, 0, 200, 100, 0xFFFFFF, 1));
  auto draws = Flushed();
  ASSERT_EQ(draws.size(), 4u);  // a fan per tile
  const float columns[4] = {-54, 10, 74, 138};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(draws[i][0].x, columns[i]) << i;
  EXPECT_FALSE(GR_Texture_DrawTiled(strip, 0, 0, 10, 0, 0, 1, true, false, 0, 0, 200, 100, 0xFFFFFF, 1));

  // Entry cells are 30 x 16; the view is 640 x 480.
  TPageEntry e = Entry();
  e.boundWidth = 100;
  ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
  draws = Flushed();
  ASSERT_EQ(draws.size(), 1u);  // the whole row is one batch
  ASSERT_EQ(draws[0].size(), 9u * 6);
  // Order BL, TL, TR, TR, BR, BL: vertex 1 is a cell's top-left.
  EXPECT_EQ(draws[0][1].x, -100 + 5);
  EXPECT_GT(draws[0][1].x, -200);
  EXPECT_EQ(draws[0][7].x - draws[0][1].x, 100);

  // A cell's far corner is its start plus the scaled size in one double
  // sum, rounded to single precision once.
  {
    TPageEntry wide = Entry();
    wide.targetX = 0;
    wide.width = wide.targetWidth = wide.boundWidth = 434;
    const float xs = 0.7583848237991333f, x = 502.26507568359375f;
    ASSERT_TRUE(GR_TPE_DrawTiled(&wide, 0, 0, x, 0, xs, 1, false, true, 0, 0, 0, 0, 0xFFFFFF, 1));
    draws = Flushed();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0][1].x, x);                                                        // TL
    EXPECT_EQ(draws[0][2].x, static_cast<float>(static_cast<double>(x) + 434.0 * xs));  // TR
  }

  // Tiling across moves x back to the cell before the view's left edge,
  // fmod(x - left, bw) + left - bw, and keeps it as a float before the row
  // start e.target x x scale + x is formed: with bw = 32 x 0.7 that x is
  // -14.6299996 (from -14.62999963760376), so the first cell starts at
  // -12.5299988, not at the -12.5299997 of the unrounded start.
  {
    TPageEntry cell = Entry();
    cell.boundWidth = 32;
    cell.targetX = 3;
    ASSERT_TRUE(GR_TPE_DrawTiled(&cell, 0, 0, 7.77f, 0, 0.7f, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1));
    draws = Flushed();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0][1].x, -12.5299988f);  // TL of the first cell
  }

  ASSERT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 40, 50, 1, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
  draws = Flushed();
  ASSERT_EQ(draws[0].size(), 6u);
  EXPECT_EQ(draws[0][0].x, 45);  // exactly where the Ext member puts it
  EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 0.00001f, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  // An entry of no full-image size has no cell to repeat.
  e.boundWidth = 0;
  EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, true, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_TRUE(Flushed().empty());
}

// An entry's tiling refuses a scale below 0.0001, the float nearest 0.0001
// (0.0000999999975) among them, before it looks at the directions: tiled in
// neither, such a scale draws nothing rather than the one copy.
TEST_F(Quads, EntryTilingRefusesScalesBelowTheLimit) {
  TPageEntry e = Entry();
  for (const auto& [xs, ys] : {std::pair{0.0001f, 1.0f}, {1.0f, 0.0001f}}) {
    EXPECT_FALSE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, xs, ys, false, false, 0, 0, 0, 0, 0xFFFFFF, 1)) << xs << " " << ys;
  }
  EXPECT_TRUE(Flushed().empty());
  EXPECT_TRUE(GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 0.00011f, 1, false, false, 0, 0, 0, 0, 0xFFFFFF, 1));
  EXPECT_EQ(Flushed().size(), 1u);
}

// The cell count across is trunc(((right - left + bw - 1) / bw + 2) x bw /
// bw): the quotient is not cut to a whole number before the 2 is added. A
// view whose right edge lies 40 left of its left edge gives, with 30-pixel
// cells, trunc(-11 / 30 + 2) = 1 column, and 1 row down likewise.
TEST_F(Quads, EntryTilingCountsCellsFromTheUncutQuotient) {
  auto& view = g_GfxProcess.view;
  const int32_t kept[4] = {view.viewBoundsLeft, view.viewBoundsTop, view.viewBoundsRight, view.viewBoundsBottom};
  view.viewBoundsLeft = 40;
  view.viewBoundsRight = 0;
  view.viewBoundsTop = 30;
  view.viewBoundsBottom = 0;
  TPageEntry e = Entry();  // cells 30 x 16
  e.boundHeight = 30;
  const bool drew = GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1) &&
                    GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, false, true, 0, 0, 0, 0, 0xFFFFFF, 1);
  const auto draws = Flushed();
  view.viewBoundsLeft = kept[0];
  view.viewBoundsTop = kept[1];
  view.viewBoundsRight = kept[2];
  view.viewBoundsBottom = kept[3];
  ASSERT_TRUE(drew);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].size(), 2u * 6);  // one cell each
}

// With the corner-id flag on, the members that mark corners give each corner
// its id in the low bits of red and blue (TL 0/0, TR 0/1, BR 1/0, BL 1/1);
// the others leave every colour as it was. A corner is told by its place in
// its upright quad.
TEST_F(Quads, CornerIdsInTheMembersThatMarkThem) {
  g_GfxGame.cornerIds = true;
  TPageEntry e = Entry();
  TextureRecord* record = GR_Texture_GetSlot(page)->record;
  const uint32_t w = 0xFFFFFFFFu;
  struct Case {
    const char* member;
    std::function<bool()> draw;
    bool marks;
  };
  const Case cases[] = {
      {"GR_Texture_Draw", [&] { return GR_Texture_Draw(page, 0, 0); }, true},
      {"GR_TPE_Draw", [&] { return GR_TPE_Draw(&e, 0, 0); }, true},
      {"GR_TPE_DrawPos", [&] { return GR_TPE_DrawPos(&e, 0, 0, 20, 0, 20, 10, 0, 10, 0xFFFFFF, 1); }, true},
      {"GR_TPE_DrawExt", [&] { return GR_TPE_DrawExt(&e, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }, true},
      {"GR_TPE_DrawPart", [&] { return GR_TPE_DrawPart(&e, 0, 0, 30, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }, true},
      {"GR_TPE_DrawGeneral",
       [&] { return GR_TPE_DrawGeneral(&e, 0, 0, 30, 16, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1); },
       true},
      {"GR_TPE_DrawTiled", [&] { return GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1); },
       true},
      {"GR_Texture_DrawQuad",
       [&] { return GR_Texture_DrawQuad(record, 0, 0, 8, 0, 8, 8, 0, 8, 0, 0, 1, 1, w, w, w, w); }, false},
      {"GR_Texture_DrawExt", [&] { return GR_Texture_DrawExt(page, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }, false},
      {"GR_Texture_DrawPart", [&] { return GR_Texture_DrawPart(page, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 1); }, false},
      {"GR_Texture_DrawGeneral",
       [&] {
         return GR_Texture_DrawGeneral(page, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
       },
       false},
      {"GR_Texture_DrawTiled",
       [&] { return GR_Texture_DrawTiled(page, 0, 0, 0, 0, 1, 1, false, false, 0, 0, 100, 100, 0xFFFFFF, 1); }, false},
  };
  const uint32_t red[4] = {0, 0, 1, 1}, blue[4] = {0, 1, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ASSERT_TRUE(c.draw());
    const auto draws = Flushed();
    ASSERT_FALSE(draws.empty());
    for (const auto& v : draws) {
      if (!c.marks) {
        for (const VertexColourTex& vx : v) EXPECT_EQ(vx.colour, w);
        continue;
      }
      ASSERT_EQ(v.size() % 6, 0u);
      for (size_t q = 0; q < v.size(); q += 6) {
        float left = v[q].x, top = v[q].y;
        for (size_t i = q; i < q + 6; ++i) {
          left = std::min(left, v[i].x);
          top = std::min(top, v[i].y);
        }
        for (size_t i = q; i < q + 6; ++i) {
          const bool right = v[i].x > left, bottom = v[i].y > top;
          const int corner = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
          EXPECT_EQ((v[i].colour >> 16) & 1, red[corner]) << i;
          EXPECT_EQ(v[i].colour & 1, blue[corner]) << i;
        }
      }
    }
  }
}

// The alpha byte is alpha x 255 truncated, except in the two members that
// round it: alpha 0.5 is 0x7F in the others and 0x80 in those.
TEST_F(Quads, OnlyTwoMembersRoundTheAlphaByte) {
  TPageEntry e = Entry();
  struct Case {
    const char* member;
    std::function<bool()> draw;
    uint32_t alphaByte;
  };
  const Case cases[] = {
      {"GR_TPE_DrawGeneral", [&] { return GR_TPE_DrawGeneral(&e, 0, 0, 30, 16, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0.5f); },
       0x80},
      {"GR_Texture_DrawTiled",
       [&] { return GR_Texture_DrawTiled(page, 0, 0, 0, 0, 1, 1, false, false, 0, 0, 100, 100, 0, 0.5f); }, 0x80},
      {"GR_Texture_DrawGeneral",
       [&] { return GR_Texture_DrawGeneral(page, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0.5f); }, 0x7F},
      {"GR_TPE_DrawPos", [&] { return GR_TPE_DrawPos(&e, 0, 0, 20, 0, 20, 10, 0, 10, 0, 0.5f); }, 0x7F},
      {"GR_TPE_DrawExt", [&] { return GR_TPE_DrawExt(&e, 0, 0, 0, 0, 1, 1, 0, 0, 0.5f); }, 0x7F},
      {"GR_TPE_DrawPart", [&] { return GR_TPE_DrawPart(&e, 0, 0, 30, 16, 0, 0, 1, 1, 0, 0, 0.5f); }, 0x7F},
      {"GR_TPE_DrawTiled", [&] { return GR_TPE_DrawTiled(&e, 0, 0, 0, 0, 1, 1, true, false, 0, 0, 0, 0, 0, 0.5f); },
       0x7F},
      {"GR_Texture_DrawExt", [&] { return GR_Texture_DrawExt(page, 0, 0, 0, 0, 1, 1, 0, 0, 0.5f); }, 0x7F},
      {"GR_Texture_DrawPart", [&] { return GR_Texture_DrawPart(page, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0, 0.5f); }, 0x7F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ASSERT_TRUE(c.draw());
    const auto draws = Flushed();
    ASSERT_FALSE(draws.empty());
    for (const auto& v : draws)
      for (const VertexColourTex& vx : v) EXPECT_EQ(vx.colour, c.alphaByte << 24);
  }
}

TEST_F(Quads, EntryHandlesAreCheckedOnEveryUse) {
  TPageEntry e = Entry();
  const int32_t h = GR_TPE_Register(&e);
  EXPECT_TRUE(GR_TPE_IsHandle(h));
  EXPECT_EQ(GR_TPE_FromHandle(h), &e);
  TPageEntry* entry = nullptr;
  int32_t id = -2;
  EXPECT_TRUE(GR_TextureHandle_Resolve(h, &entry, &id));
  EXPECT_EQ(entry, &e);
  EXPECT_EQ(id, page);
  EXPECT_TRUE(GR_TextureHandle_Resolve(page, &entry, &id));
  EXPECT_EQ(entry, nullptr);

  GR_TPE_Unregister(h);
  EXPECT_EQ(GR_TPE_FromHandle(h), nullptr);   // stale
  const int32_t again = GR_TPE_Register(&e);  // the slot is reused with a new generation
  EXPECT_NE(again, h);
  EXPECT_EQ(GR_TPE_FromHandle(h), nullptr);
  for (int32_t bad : {-1, 16385, kEntryHandleBit | 12345, 0x7FFFFFFF, GR_Texture_Count()})
    EXPECT_FALSE(GR_TextureHandle_Resolve(bad, &entry, &id)) << bad;
}

}  // namespace
