// Vector sprites: gradient sampling and baking, reading hand-encoded blocks
// (and refusing malformed ones), and frames drawn on the recording device.
#include <zlib.h>

#include <cmath>
#include <fstream>

#include "draw_fixture.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/vector_sprite.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/render_state.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "tests/draw/vector_fixture.h"
#include "tests/gfx/image_fixtures.h"
#include "tests/support/temp_save_area.h"

namespace {

using namespace vectortest;
using package::VectorStop;
namespace pg = platform::gfx;

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;

// ---- gradients ----

TEST(VectorGradient, SamplingFollowsTheStopRule) {
  const std::vector<VectorStop> redBlue{{0, kRed}, {255, kBlue}};
  const std::vector<VectorStop> late{{100, kGreen}, {200, kWhite}};
  const std::vector<VectorStop> doubled{{100, kGreen}, {100, kBlue}, {200, kWhite}};
  struct Case {
    const std::vector<VectorStop>* stops;
    int32_t ratio;
    uint32_t want;
  } cases[] = {
      // t = 128: every channel (hi x 128 >> 8) + (lo x 128 >> 8).
      {&redBlue, 128, 0xFE7F007Fu},
      {&redBlue, 0, kRed},
      {&redBlue, 255, kBlue},
      {&redBlue, -40, kRed},   // clamped to 0
      {&redBlue, 900, kBlue},  // clamped to 255
      {&late, 50, kGreen},     // below the first stop
      {&late, 250, kWhite},    // past the last stop
      // t = (150 - 100) x 256 / 100 = 128: green 255 -> 127 + 127, red and blue 127.
      {&late, 150, 0xFE7FFE7Fu},
      {&doubled, 100, kGreen},  // stops of equal ratio: the earlier colour
  };
  for (const Case& c : cases) EXPECT_EQ(VectorGradient_Sample(*c.stops, c.ratio), c.want) << c.ratio;
  EXPECT_EQ(VectorGradient_Sample({}, 10), 0u);
}

TEST(VectorGradient, BakedTexels) {
  package::VectorFill g;
  g.type = package::kFillGradient;
  g.stops = {{0, kRed}, {255, kBlue}};
  int32_t w = 0, h = 0;
  auto linear = VectorGradient_Texels(g, &w, &h);
  ASSERT_EQ(w, 256);
  ASSERT_EQ(h, 1);
  EXPECT_EQ(linear[0], kRed);
  EXPECT_EQ(linear[128], 0xFE7F007Fu);
  EXPECT_EQ(linear[255], kBlue);

  g.gradientKind = package::kGradientRadial;
  auto radial = VectorGradient_Texels(g, &w, &h);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 64);
  EXPECT_EQ(radial[31 * 64 + 31], kRed);  // the centre: ratio 0
  EXPECT_EQ(radial[31 * 64 + 0], kBlue);  // 31 texels out: ratio 255
  EXPECT_EQ(radial[0], kBlue);            // the corner lies past 255
  // (31 + 16, 31): 16 / 31 x 255 = 131.6 -> 131, t = 131
  EXPECT_EQ(radial[31 * 64 + 47], VectorGradient_Sample(g.stops, 131));
  EXPECT_EQ(VectorGradient_Sample(g.stops, 131), 0xFE7C0082u);

  g.gradientKind = 7;
  EXPECT_TRUE(VectorGradient_Texels(g, &w, &h).empty());
}

TEST(VectorTiles, WrapCoordinate) {
  struct Case {
    float value, period, want;
  } cases[] = {{5, 4, 1}, {-1, 4, 3}, {8, 4, 0}, {3, 0, 3}, {3, -2, 3}, {-2.5f, 2, 1.5f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Sprite_WrapCoordinate(c.value, c.period), c.want) << c.value;
}

// ---- bitmaps ----

TEST(VectorBitmap, DecodesByImageKind) {
  package::VectorItem item;
  item.type = package::kVectorBitmap;
  int32_t w = 0, h = 0;
  // Paletted 3 x 2: rows padded to 4 bytes; index 2 lies past the palette.
  item.imageKind = 5, item.width = 3, item.height = 2;
  item.blockA = {0, 1, 0, 9, 1, 2, 1, 9};
  item.blockC = {255, 0, 0, 255, 0, 0, 255, 128};
  EXPECT_EQ(VectorBitmap_Decode(item, {}, &w, &h),
            (std::vector<uint32_t>{kRed, 0x800000FFu, kRed, 0x800000FFu, 0, 0x800000FFu}));
  EXPECT_EQ(w, 3);
  item.blockA.resize(7);  // the last row is short
  EXPECT_TRUE(VectorBitmap_Decode(item, {}, &w, &h).empty());

  // Raw: four bytes a pixel, at least width x height of them.
  item.imageKind = 9, item.width = 2, item.height = 1;
  item.blockA = {0, 255, 0, 255, 1, 2, 3, 4, 7, 7, 7, 7};
  EXPECT_EQ(VectorBitmap_Decode(item, {}, &w, &h), (std::vector<uint32_t>{kGreen, 0x04010203u}));
  item.width = 4;
  EXPECT_TRUE(VectorBitmap_Decode(item, {}, &w, &h).empty());

  // PNG, whatever the stored size says.
  const std::vector<uint8_t> rgba{0, 0, 255, 255};
  item.imageKind = 3, item.width = 40;
  ASSERT_TRUE(PNG_Encode(rgba.data(), 1, 1, item.blockA));
  EXPECT_EQ(VectorBitmap_Decode(item, {}, &w, &h), (std::vector<uint32_t>{kBlue}));
  EXPECT_EQ(w, 1);

  for (int32_t kind : {0, 1, 2, 4, 10}) {
    item.imageKind = kind;
    item.blockA = {1, 2, 3};
    EXPECT_TRUE(VectorBitmap_Decode(item, {}, &w, &h).empty()) << kind;
  }
}

// Kind 0 carries a JPEG without its tables, which the block keeps once for
// every such bitmap; kind 2 adds a deflated alpha byte a pixel.
TEST(VectorBitmap, JpegKindsTakeTheSharedTablesAndTheAlphaBlock) {
  const std::vector<uint8_t> whole = fixtures::MakeJpeg(4, 2, 1, std::vector<uint8_t>(8, 0x80));
  // Split before the frame header: SOI and the tables, then EOI; SOI and the rest.
  size_t sof = 2;
  while (sof + 4 <= whole.size() && !(whole[sof] == 0xFF && whole[sof + 1] == 0xC0))
    sof += 2 + (size_t{whole[sof + 2]} << 8 | whole[sof + 3]);
  ASSERT_LT(sof + 4, whole.size());
  std::vector<uint8_t> tables(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(sof));
  tables.insert(tables.end(), {0xFF, 0xD9});
  std::vector<uint8_t> image = whole;
  image.erase(image.begin() + 2, image.begin() + static_cast<std::ptrdiff_t>(sof));

  package::VectorItem item;
  item.type = package::kVectorBitmap;
  int32_t w = 0, h = 0;
  item.imageKind = 0;
  item.blockA = image;
  const std::vector<uint32_t> joined = VectorBitmap_Decode(item, tables, &w, &h);
  ASSERT_EQ(joined.size(), 8u);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  for (uint32_t p : joined) EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_TRUE(VectorBitmap_Decode(item, {}, &w, &h).empty());  // the tables are needed

  item.imageKind = 1;
  item.blockA = whole;
  EXPECT_EQ(VectorBitmap_Decode(item, tables, &w, &h), joined);  // complete: the tables are not used

  item.imageKind = 2;
  const std::vector<uint8_t> alpha{0, 16, 32, 48, 64, 80, 96, 255};
  uLongf packed = compressBound(static_cast<uLong>(alpha.size()));
  item.blockB.resize(packed);
  ASSERT_EQ(compress(item.blockB.data(), &packed, alpha.data(), static_cast<uLong>(alpha.size())), Z_OK);
  item.blockB.resize(packed);
  const std::vector<uint32_t> withAlpha = VectorBitmap_Decode(item, {}, &w, &h);
  ASSERT_EQ(withAlpha.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(withAlpha[i] >> 24, alpha[i]) << i;
    EXPECT_EQ(withAlpha[i] & 0xFFFFFFu, joined[i] & 0xFFFFFFu) << i;
  }
}

// ---- loading ----

class VectorSpriteTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    drawtest::RecordingTest::SetUp();
    g_DrawProcess.vectorAntiAlias = false;
    g_DrawProcess.vectorAntiAliasLevel = 1;
  }
  void TearDown() override {
    sprite.Clear();
    g_DrawProcess.vectorAntiAlias = false;
    drawtest::RecordingTest::TearDown();
  }
  bool Load(const Words& b, int32_t xo = 0, int32_t yo = 0) {
    const auto bytes = b.Bytes();
    return sprite.LoadVectorData(bytes.data(), bytes.size(), xo, yo);
  }
  // Decoded 16-byte vertices of every recorded draw.
  static std::vector<VertexColour> Vertices(const std::vector<pg::DrawRecord>& draws) {
    std::vector<VertexColour> out;
    for (const auto& d : draws) {
      if (d.stride != sizeof(VertexColour)) continue;
      const size_t n = d.vertices.size() / sizeof(VertexColour);
      const size_t at = out.size();
      out.resize(at + n);
      std::memcpy(&out[at], d.vertices.data(), n * sizeof(VertexColour));
    }
    return out;
  }
  static uint32_t Triangles(const std::vector<pg::DrawRecord>& draws) {
    uint32_t n = 0;
    for (const auto& d : draws) n += d.primitiveCount;
    return n;
  }
  CSprite sprite;
};

// Header 0: version 4, no JPEG tables, subshapes with five counts. One
// 10 x 10 pixel square, one frame.
Words Version4Square(uint32_t rgba = Rgba(255, 0, 0)) {
  Words b;
  b.U(0).U(1);
  SolidRectShape(b, 4, 1, rgba, 0, 0, 200, 200);
  Timeline(b, 1, 0, 200, 0, 200);
  FrameHeader(b, 1, 0, 200, 0, 200);
  Instance(b, 0, 1, 0);
  return b;
}

TEST_F(VectorSpriteTest, Version4BlockFromAFile) {
  ASSERT_TRUE(Load(Version4Square(), 3, 4));
  ASSERT_NE(sprite.vectorData, nullptr);
  const package::VectorBlock& v = *sprite.vectorData;
  EXPECT_EQ(v.version, 4u);
  EXPECT_TRUE(v.jpegTables.empty());
  ASSERT_EQ(v.items.size(), 1u);
  ASSERT_EQ(v.items[0].groups.size(), 1u);
  const auto& sub = v.items[0].groups[0].subshapes.at(0);
  EXPECT_EQ(sub.points.size(), 8u);
  EXPECT_EQ(sub.triangles.size(), 6u);
  EXPECT_TRUE(sub.fillEdges.empty());
  EXPECT_EQ(v.items[0].groups[0].fills[0].colour, kRed);  // bytes r, g, b, a read as ARGB
  EXPECT_EQ(sprite.frameCount, 1);
  // No masks: the size is the timeline's right and bottom, and a file sprite is not precise.
  EXPECT_EQ(sprite.width, 10);
  EXPECT_EQ(sprite.height, 10);
  EXPECT_FALSE(sprite.precise);
  EXPECT_EQ(sprite.bbox.left, 0);
  EXPECT_EQ(sprite.bbox.right, 10);
  EXPECT_EQ(sprite.bbox.bottom, 10);
  EXPECT_EQ(sprite.xOrigin, 3);
  EXPECT_EQ(sprite.yOrigin, 4);
  // The farthest box corner from (3, 4) is (10, 10): sqrt(49 + 36) = 9.2.
  EXPECT_EQ(sprite.cullRadius, 9);
}

TEST_F(VectorSpriteTest, Version6BlockWithTablesMasksAndBounds) {
  Words b;
  b.U(0x80000000u | 16).U(6);
  b.U({0x11111111, 0x22222222, 0x33333333, 0x44444444});  // 16 bytes of JPEG tables
  b.U(2);
  SolidRectShape(b, 6, 7, Rgba(0, 0, 255), -100, -60, 300, 140);
  b.U({9, 42});  // an unknown item type: kept, empty
  // Bounds left -100, right 300, top -60, bottom 140 (x 0.05: -5, 15, -3, 7); one mask of 4 x 2.
  Timeline(b, 2, -100, 300, -60, 140, 1, 4, 2);
  FrameHeader(b, 1, -100, 300, -60, 140);
  Instance(b, 0, 1, 0);
  FrameHeader(b, 0, 0, 20, 0, 20);
  // Mask runs: 3 solid, 2 clear, 3 solid (bit 7 value, bits 0-6 length - 1).
  b.U(3).U(0x00820182u);
  ASSERT_TRUE(Load(b, 5, 2));
  const package::VectorBlock& v = *sprite.vectorData;
  EXPECT_EQ(v.version, 6u);
  EXPECT_EQ(v.jpegTables.size(), 16u);
  ASSERT_EQ(v.items.size(), 2u);
  EXPECT_EQ(v.items[0].id, 7);
  EXPECT_EQ(v.items[1].type, 9);
  EXPECT_EQ(sprite.frameCount, 2);
  // Masks: precise, the mask size, unpacked runs.
  EXPECT_TRUE(sprite.precise);
  EXPECT_EQ(sprite.width, 4);
  EXPECT_EQ(sprite.height, 2);
  ASSERT_EQ(sprite.masks.size(), 1u);
  EXPECT_EQ(sprite.masks[0], (std::vector<uint8_t>{1, 1, 1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(sprite.bbox.left, -5);
  EXPECT_EQ(sprite.bbox.top, -3);
  EXPECT_EQ(sprite.bbox.right, 15);
  EXPECT_EQ(sprite.bbox.bottom, 7);
  const IntRect second = sprite.GetFrameContentRect(1);
  EXPECT_EQ(second.right, 1);
  EXPECT_EQ(second.bottom, 1);
  // Corners from (5, 2): (-5, -3) is sqrt(125) = 11.18, (15, 7) and (-5, 7) the same.
  EXPECT_EQ(sprite.cullRadius, 11);
}

TEST_F(VectorSpriteTest, PackageRecordKeepsItsBoxUnlessPrecise) {
  const auto bytes = Version4Square().Bytes();
  package::Sprite r;
  r.typed = true;
  r.typedKind = 1;
  r.vector = bytes;
  r.bboxLeft = 1, r.bboxTop = 2, r.bboxRight = 3, r.bboxBottom = 4;
  r.xOrigin = 5, r.yOrigin = 5;
  r.preload = false;
  std::vector<TPageEntry> pages;
  ASSERT_TRUE(sprite.LoadFromChunk(r, pages));
  EXPECT_EQ(sprite.kind, kSpriteVector);
  EXPECT_EQ(sprite.frameCount, 1);
  EXPECT_EQ(sprite.bbox.right, 3);
  EXPECT_FALSE(sprite.preload);     // package sprites keep their flags
  EXPECT_EQ(sprite.cullRadius, 5);  // from (5, 5) to the record's box corner (1, 2)

  r.separateMasks = true;  // precise: the timeline's box
  ASSERT_TRUE(sprite.LoadFromChunk(r, pages));
  EXPECT_EQ(sprite.bbox.right, 10);
  EXPECT_EQ(sprite.bbox.top, 0);

  // A block that does not read leaves a vector sprite with nothing to draw.
  r.vector.resize(r.vector.size() - 8);
  ASSERT_TRUE(sprite.LoadFromChunk(r, pages));
  EXPECT_EQ(sprite.kind, kSpriteVector);
  EXPECT_EQ(sprite.vectorData, nullptr);
  EXPECT_EQ(sprite.frameCount, 0);
  g_GfxProcess.view.spriteCullingBypass = true;
  SpriteDraw(&sprite, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  g_GfxProcess.view.spriteCullingBypass = false;
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(VectorSpriteTest, GradientAndBitmapFillsGetTextures) {
  Words b;
  b.U(0).U(2);
  // A raw 2 x 1 bitmap (kind 6): red, green.
  b.U({2, 50, 6, 2, 1, 8, 0, 0}).U({Rgba(255, 0, 0), Rgba(0, 255, 0)});
  b.U({1, 1}).F({0, 0, 0, 0}).U(1);
  b.U({3, 0, 3});  // three fills, no lines, three subshapes
  b.U({2, 0}).F({1, 0, 0, 0, 1, 0}).U({0, 0, 0}).U(2).U({0, Rgba(255, 0, 0)}).U({255, Rgba(0, 0, 255)});
  b.U({3, 0, 50}).F({1, 0, 0, 0, 1, 0}).U({0, 0, 0});  // the bitmap above
  b.U({3, 0, 51}).F({1, 0, 0, 0, 1, 0}).U({0, 0, 0});  // names no bitmap
  b.U({0, uint32_t(-1), uint32_t(-1), 0, 0, 0, 0, 0});
  b.U({0, uint32_t(-1), uint32_t(-1), 0, 0, 0, 0, 0});
  b.U({0, uint32_t(-1), uint32_t(-1), 0, 0, 0, 0, 0});
  Timeline(b, 1, 0, 20, 0, 20);
  FrameHeader(b, 0, 0, 20, 0, 20);
  ASSERT_TRUE(Load(b));
  const auto& items = sprite.vectorData->items;
  EXPECT_TRUE(GR_Texture_Exists(items[0].texture));
  EXPECT_EQ(items[0].textureWidth, 2);
  const auto& fills = items[1].groups[0].fills;
  EXPECT_TRUE(GR_Texture_Exists(fills[0].texture));
  EXPECT_EQ(fills[1].bitmapItem, 0);
  EXPECT_EQ(fills[2].bitmapItem, -1);
  const int32_t bitmap = items[0].texture, gradient = fills[0].texture;
  sprite.Clear();
  EXPECT_EQ(sprite.vectorData, nullptr);
  EXPECT_FALSE(GR_Texture_Exists(bitmap));
  EXPECT_FALSE(GR_Texture_Exists(gradient));
}

TEST_F(VectorSpriteTest, FileLoadingThroughTheSaveArea) {
  TempSaveArea area("vector_files");
  const auto bytes = Version4Square().Bytes();
  std::ofstream(area.root / "game" / "square.vxs", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_TRUE(sprite.LoadVectorFile("square.vxs", 0, 0));
  EXPECT_EQ(sprite.kind, kSpriteVector);
  EXPECT_FALSE(sprite.LoadVectorFile("missing.vxs", 0, 0));
}

// Each case breaks one rule of an otherwise good block.
TEST_F(VectorSpriteTest, MalformedBlocksAreRefused) {
  const std::vector<uint32_t> good = Version4Square().w;
  // Word offsets in the good block: 0 header, 1 item count, 2 type, 3 id,
  // 4-7 bounds, 8 group count, 9-11 group counts, 12-13 fill, 14-16
  // subshape words, 17-21 counts, 22-29 points, 30-35 triangles, 36 timeline.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    size_t truncate;  // words kept, 0 for all
  } cases[] = {
      {"truncated timeline", 0, 0, 40},
      {"truncated in a subshape", 0, 0, 25},
      {"JPEG tables past the end", 0, 0x7FFF0000u, 0},
      {"item count past the end", 1, 0x10000000u, 0},
      {"group count past the end", 8, 0xFFFFFFFFu, 0},
      {"point count past the end", 17, 0x40000000u, 0},
      {"triangle index past the points", 33, 4, 0},
      {"fill index past the group", 15, 1, 0},
      {"line index with no lines", 16, 0, 0},
      {"frame count past the end", 37, 1000, 0},
      {"instance count past the end", 45, 2, 0},
      {"instance of a missing item", 51, 1, 0},
      {"masks of no size", 42, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> w = good;
    if (c.truncate) w.resize(c.truncate);
    else w[c.at] = c.value;
    Words b;
    b.w = w;
    drawtest::g_errors.clear();
    sprite.Clear();
    EXPECT_FALSE(Load(b)) << c.what;
    EXPECT_EQ(sprite.vectorData, nullptr) << c.what;
    EXPECT_EQ(sprite.frameCount, 0) << c.what;
  }
  EXPECT_FALSE(sprite.LoadVectorData(nullptr, 0, 0, 0));
  // The untouched block loads.
  Words b;
  b.w = good;
  EXPECT_TRUE(Load(b));
}

// Any negative fill or line index means none, and the index pairs, which
// drawing never uses, may hold anything: such a block loads and draws what
// it fills.
TEST_F(VectorSpriteTest, NegativeIndicesAndUnusedPairsLoad) {
  Words b;
  b.U(0).U(1);
  b.U({1, 1}).F({0, 200, 0, 200}).U(1);
  b.U({1, 0, 2}).U({1, Rgba(255, 0, 0)});  // one solid fill, no lines, two subshapes
  // No fill (-2) and no line (-3).
  b.U({0, uint32_t(-2), uint32_t(-3)}).U({4, 0, 2, 0, 0}).F({0, 0, 200, 0, 200, 200, 0, 200}).U({0, 1, 2, 0, 2, 3});
  // The fill, with an index pair naming no point.
  b.U({0, 0, uint32_t(-1)}).U({4, 1, 2, 0, 0}).F({0, 0, 100, 0, 100, 100, 0, 100}).U({7, 9}).U({0, 1, 2, 0, 2, 3});
  Timeline(b, 1, 0, 200, 0, 200);
  FrameHeader(b, 1, 0, 200, 0, 200);
  Instance(b, 0, 1, 0);
  ASSERT_TRUE(Load(b)) << drawtest::Errors();
  sprite.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const auto v = Vertices(Drawn());
  ASSERT_EQ(v.size(), 6u);        // the second subshape only
  EXPECT_FLOAT_EQ(v[2].x, 5.0f);  // its (100, 100) corner
}

TEST_F(VectorSpriteTest, OffsetsThatDoNotMatchThePointsAreRefused) {
  Words b;
  b.U(0x80000000u).U(5).U(1);
  b.U({1, 1}).F({0, 0, 0, 0}).U(1).U({1, 0, 1}).U({1, Rgba(1, 2, 3)});
  b.U({0, 0, uint32_t(-1)}).U({3, 0, 1, 0, 0, 0, 2});  // two offsets for three points
  b.F({0, 0, 1, 0, 0, 1}).U({0, 1, 2}).F({0, 0, 0, 0});
  Timeline(b, 1, 0, 20, 0, 20);
  FrameHeader(b, 0, 0, 20, 0, 20);
  EXPECT_FALSE(Load(b));
}

// ---- drawing ----

TEST_F(VectorSpriteTest, FrameIsTransformedAndColoured) {
  // Instance terms: red x 0.5, green + 10.
  Words b;
  b.U(0).U(1);
  SolidRectShape(b, 4, 1, Rgba(255, 0, 0), 0, 0, 200, 200);
  Timeline(b, 1, 0, 200, 0, 200);
  FrameHeader(b, 1, 0, 200, 0, 200);
  Instance(b, 0, 1, 0, {128, 256, 256, 256}, {0, 10, 0, 0}, 20, 0);
  ASSERT_TRUE(Load(b, 5, 5));
  // Origin (5, 5) x 20, scale 2, at (100, 50); the instance moves one pixel right.
  sprite.DrawVectorFrame(0, 5, 5, 100, 50, 2, 2, 0, 0xFFFFFF, 1);
  const auto draws = Drawn();
  EXPECT_EQ(Triangles(draws), 2u);
  const auto v = Vertices(draws);
  ASSERT_EQ(v.size(), 6u);
  const float want[6][2] = {{92, 40}, {112, 40}, {112, 60}, {92, 40}, {112, 60}, {92, 60}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, want[i][1]) << i;
    // Red: (128 x ((255 x 255) >> 8)) >> 8 = 127; green 0 + 10; alpha (256 x 254) >> 8.
    EXPECT_EQ(v[i].colour, 0xFE7F0A00u) << i;
  }

  // Turned 90 degrees about (100, 50): x' = y, y' = -x relative to it.
  sprite.DrawVectorFrame(0, 5, 5, 100, 50, 2, 2, 90, 0xFFFFFF, 1);
  const auto turned = Vertices(Drawn());
  ASSERT_EQ(turned.size(), 6u);
  EXPECT_NEAR(turned[1].x, 100 + (40 - 50), 1e-4);
  EXPECT_NEAR(turned[1].y, 50 - (112 - 100), 1e-4);
}

TEST_F(VectorSpriteTest, FrameTransformRoundsEachProductOnce) {
  // Each element of the composed transform and each transformed coordinate
  // is summed in double precision and rounded to a float once; in single
  // precision every product and sum rounded on its own, which moved these
  // far corners by one to four steps of the last bit.
  ASSERT_TRUE(Load(Version4Square()));
  struct Case {
    float origin, position, scale, want;
  } cases[] = {
      {7, 33.3f, 0.3f, 34.2000008f},    // single precision gave 34.1999969
      {5, 33.3f, 2.7f, 46.7999992f},    // 46.8000031
      {5, -7.9f, 2.7f, 5.59999943f},    // 5.60000038
      {3, -7.9f, 1.1f, -0.200000077f},  // -0.199999809
  };
  for (const Case& c : cases) {
    sprite.DrawVectorFrame(0, c.origin, c.origin, c.position, c.position, c.scale, c.scale, 0, 0xFFFFFF, 1);
    const auto v = Vertices(Drawn());
    ASSERT_EQ(v.size(), 6u);
    // Vertex 2 is the square's (200, 200) corner in twips.
    EXPECT_EQ(v[2].x, c.want) << c.origin << " " << c.position << " " << c.scale;
    EXPECT_EQ(v[2].y, c.want) << c.origin << " " << c.position << " " << c.scale;
  }
}

TEST_F(VectorSpriteTest, FringesOnlyWhenEnabled) {
  Words b;
  b.U(0x80000000u).U(5).U(1);
  SolidRectShape(b, 5, 1, Rgba(255, 255, 255), 0, 0, 200, 200, true);
  Timeline(b, 1, 0, 200, 0, 200);
  FrameHeader(b, 1, 0, 200, 0, 200);
  Instance(b, 0, 1, 0);
  ASSERT_TRUE(Load(b));
  sprite.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(Triangles(Drawn()), 2u);

  g_DrawProcess.vectorAntiAlias = true;
  sprite.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const auto draws = Drawn();
  EXPECT_EQ(Triangles(draws), 2u + 4 * 2);
  const auto v = Vertices(draws);
  ASSERT_EQ(v.size(), 30u);
  // First edge (0, 1): inner 0, inner 1, outer 0. The outer vertex lies out
  // by its offset scaled to the fringe level in screen pixels (one pixel per
  // offset unit here) and has alpha 0.
  EXPECT_EQ(v[0].colour >> 24, 254u);
  EXPECT_EQ(v[2].colour >> 24, 0u);
  EXPECT_NEAR(v[2].x, -1, 1e-3);
  EXPECT_NEAR(v[2].y, -1, 1e-3);
  // Half the level: half a pixel.
  g_DrawProcess.vectorAntiAliasLevel = 0.5f;
  sprite.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_NEAR(Vertices(Drawn())[2].x, -0.5, 1e-3);
}

// The fringe scale comes from the screen length of the shape's unit vectors,
// a difference of two nearly equal projected points: formed in double
// precision the outer corner lies its one pixel out to within a step or two
// of the last bit; in single precision it was up to 8e-5 pixels off.
TEST_F(VectorSpriteTest, FringeScaleIsMeasuredInDoublePrecision) {
  Words b;
  b.U(0x80000000u).U(5).U(1);
  SolidRectShape(b, 5, 1, Rgba(255, 255, 255), 0, 0, 200, 200, true);
  Timeline(b, 1, 0, 200, 0, 200);
  FrameHeader(b, 1, 0, 200, 0, 200);
  Instance(b, 0, 1, 0);
  ASSERT_TRUE(Load(b));
  g_DrawProcess.vectorAntiAlias = true;
  struct Case {
    float scale, position;
    double want;  // position - origin 3 x scale - 1 pixel of fringe
  } cases[] = {{1.3f, 17.3f, 12.4}, {1.3f, 101.7f, 96.8}, {1.3f, -3.3f, -8.2}, {0.7f, 17.3f, 14.2}};
  for (const Case& c : cases) {
    sprite.DrawVectorFrame(0, 3, 3, c.position, c.position, c.scale, c.scale, 0, 0xFFFFFF, 1);
    const auto v = Vertices(Drawn());
    ASSERT_EQ(v.size(), 30u);
    EXPECT_NEAR(v[2].x, c.want, 2e-5) << c.scale << " " << c.position;  // the outer vertex of edge (0, 1)
    EXPECT_NEAR(v[2].y, c.want, 2e-5) << c.scale << " " << c.position;
  }
}

TEST_F(VectorSpriteTest, ClippingMaskCountsThroughTheStencil) {
  // Instance 0 is a mask (depth 1, clip depth 5), instance 1 (depth 2) is
  // clipped by it, instance 2 (depth 6) removes the mask first.
  Words b;
  b.U(0).U(2);
  SolidRectShape(b, 4, 1, Rgba(0, 0, 255), 0, 0, 200, 400);
  SolidRectShape(b, 4, 2, Rgba(255, 0, 0), 0, 0, 400, 400);
  Timeline(b, 1, 0, 400, 0, 400);
  FrameHeader(b, 3, 0, 400, 0, 400);
  Instance(b, 0, 1, 5);
  Instance(b, 1, 2, 0);
  Instance(b, 1, 6, 0);
  ASSERT_TRUE(Load(b));
  sprite.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 4u);
  struct Want {
    uint32_t enable, func, pass, ref, colourWrite;
  } want[4] = {
      {1, 8, 7, 0, 0},   // the mask: always, increment, no colour
      {1, 3, 1, 1, 15},  // clipped: equal to 1, keep
      {1, 8, 8, 1, 0},   // the mask again: always, decrement
      {0, 3, 1, 0, 15},  // unclipped: the test off
  };
  for (size_t i = 0; i < 4; ++i) {
    const auto& rs = draws[i].renderStates;
    EXPECT_EQ(rs[pg::RS_STENCILENABLE], want[i].enable) << i;
    EXPECT_EQ(rs[pg::RS_STENCILFUNC], want[i].func) << i;
    EXPECT_EQ(rs[pg::RS_STENCILPASS], want[i].pass) << i;
    EXPECT_EQ(rs[pg::RS_COLORWRITEENABLE], want[i].colourWrite) << i;
    if (want[i].enable) {
      EXPECT_EQ(rs[pg::RS_STENCILREF], want[i].ref) << i;
    }
    EXPECT_EQ(rs[pg::RS_ZWRITEENABLE],
              want[i].colourWrite ? g_GfxProcess.renderStates.GetRenderState(ERS_DEPTHWRITE) : 0u)
        << i;
  }
  // The stencil states are back as they were.
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_STENCIL), 0u);
  EXPECT_EQ(g_GfxProcess.renderStates.GetRenderState(ERS_COLOURWRITE), 15u);
}

TEST_F(VectorSpriteTest, GradientFillIsTexturedAndClamped) {
  // u = x - 16384: x = 0 maps to 0 and x = 32768 to 1.
  ASSERT_TRUE(Load(GradientRectBlock(1, 32768, 200)));
  const uint32_t address = g_GfxProcess.renderStates.GetSamplerState(0, ESK_ADDRESSU);
  g_GfxProcess.renderStates.SetSamplerState(0, ESK_ADDRESSU, 0);
  sprite.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  const auto& d = draws[0];
  ASSERT_EQ(d.stride, sizeof(VertexColourTex));
  EXPECT_NE(d.textures[0], nullptr);
  EXPECT_EQ(d.samplerStates[0][pg::SAMP_ADDRESSU], uint32_t(pg::TADDRESS_CLAMP));
  std::vector<VertexColourTex> v(d.vertices.size() / sizeof(VertexColourTex));
  std::memcpy(v.data(), d.vertices.data(), d.vertices.size());
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].u, 0.0f);
  EXPECT_FLOAT_EQ(v[1].u, 1.0f);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  // Textured fills take the draw and instance terms alone: (255 x 256) >> 8.
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  // The sampler state is back to what it was after the frame.
  EXPECT_EQ(g_GfxProcess.renderStates.GetSamplerState(0, ESK_ADDRESSU), 0u);
  g_GfxProcess.renderStates.SetSamplerState(0, ESK_ADDRESSU, address);
}

TEST_F(VectorSpriteTest, LinesAndBitmapFills) {
  Words b;
  b.U(0).U(2);
  // A raw 4 x 2 bitmap (id 50).
  b.U({2, 50, 6, 4, 2, 32, 0, 0});
  for (int i = 0; i < 8; ++i) b.U(Rgba(0, 0, 255));
  b.U({1, 1}).F({0, 0, 0, 0}).U(1);
  b.U({2, 1, 2});                                      // two fills, one line colour, two subshapes
  b.U({3, 0, 50}).F({1, 0, 0, 0, 1, 0}).U({0, 0, 0});  // repeats
  b.U({3, 1, 50}).F({1, 0, 0, 0, 1, 0}).U({0, 0, 0});  // clamps
  b.U(Rgba(0, 255, 0));
  // Subshape 1: fill 0 and the line (a single line triangle).
  b.U({0, 0, 0}).U({3, 0, 1, 3, 1}).F({0, 0, 8, 0, 0, 4}).U({0, 1, 2}).F({0, 0, 20, 0, 0, 20}).U({0, 1, 2});
  // Subshape 2: fill 1.
  b.U({0, 1, uint32_t(-1)}).U({3, 0, 1, 0, 0}).F({0, 0, 8, 0, 0, 4}).U({0, 1, 2});
  Timeline(b, 1, 0, 20, 0, 20);
  FrameHeader(b, 1, 0, 20, 0, 20);
  Instance(b, 1, 1, 0);
  ASSERT_TRUE(Load(b));
  sprite.DrawVectorFrame(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 3u);
  // The repeating bitmap fill: coordinates divided by the size of the
  // bitmap's texture, 4 x 2 texels, so the point (8, 4) repeats it twice
  // across and twice down.
  EXPECT_EQ(draws[0].stride, sizeof(VertexColourTex));
  EXPECT_EQ(draws[0].samplerStates[0][pg::SAMP_ADDRESSU], uint32_t(pg::TADDRESS_WRAP));
  std::vector<VertexColourTex> t(3);
  std::memcpy(t.data(), draws[0].vertices.data(), sizeof(VertexColourTex) * 3);
  EXPECT_FLOAT_EQ(t[1].u, 2.0f);
  EXPECT_FLOAT_EQ(t[1].v, 0.0f);
  EXPECT_FLOAT_EQ(t[2].u, 0.0f);
  EXPECT_FLOAT_EQ(t[2].v, 2.0f);
  // The line: its colour as a solid fill, (255 x 255) >> 8 = 254 a channel.
  const auto line = Vertices({draws[1]});
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0].colour, 0xFE00FE00u);
  EXPECT_FLOAT_EQ(line[1].x, 1.0f);
  // The clamping bitmap fill.
  EXPECT_EQ(draws[2].samplerStates[0][pg::SAMP_ADDRESSU], uint32_t(pg::TADDRESS_CLAMP));
}

TEST_F(VectorSpriteTest, SpriteDrawRoutesVectorFramesAndTiles) {
  ASSERT_TRUE(Load(Version4Square()));
  g_GfxProcess.view.spriteCullingBypass = true;
  SpriteDraw(&sprite, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(Triangles(Drawn()), 2u);
  // 10 x 10 tiles over an area 25 wide and 15 high from (0, 0): columns
  // ceil(25 / 10) + 1 = 4, rows ceil(15 / 10) + 1 = 3.
  Sprite_DrawTiled(&sprite, 0, 3, 4, 1, 1, true, true, 0, 0, 25, 15, 0xFFFFFF, 1);
  const auto v = Vertices(Drawn());
  ASSERT_EQ(v.size(), 4u * 3u * 6u);
  // The first tile starts one tile before the area: 3 - 10, 4 - 10.
  EXPECT_FLOAT_EQ(v[0].x, -7);
  EXPECT_FLOAT_EQ(v[0].y, -6);
  g_GfxProcess.view.spriteCullingBypass = false;
  // A zero scale tiles nothing.
  Sprite_DrawTiled(&sprite, 0, 3, 4, 0, 1, true, true, 0, 0, 25, 15, 0xFFFFFF, 1);
  EXPECT_EQ(Triangles(Drawn()), 0u);
}

TEST_F(VectorSpriteTest, TilesStartAtWholeStepsFromThePosition) {
  // The start and every tile's place are each summed in double precision
  // and rounded once, so tiles sit at x + n w (w = 10 x scale) to the last
  // bit where the wrapped offset is exact; summing in single precision put
  // them one or two steps of the last bit off. The square's first vertex is
  // its (0, 0) corner, which the frame transform leaves where the tile is.
  ASSERT_TRUE(Load(Version4Square()));
  struct Case {
    float scale, x, areaStart;
    float want[2];  // the first two tiles' x (and, the same, y)
  } cases[] = {
      {2.9f, -12.1f, 5.3f, {-12.1f, 16.9f}},            // x lies in the tile before the area: the first tile is at x
      {0.7f, -12.1f, 0.1f, {-5.1000004f, 1.8999996f}},  // one tile on from x
  };
  for (const Case& c : cases) {
    Sprite_DrawTiled(&sprite, 0, c.x, c.x, c.scale, c.scale, true, true, c.areaStart, c.areaStart, 25, 15, 0xFFFFFF, 1);
    const auto v = Vertices(Drawn());
    const float w = c.scale * 10;
    const size_t rows = static_cast<size_t>(std::ceil(15 / static_cast<double>(w))) + 1;
    ASSERT_GE(v.size(), (rows + 1) * 6) << c.scale;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(v[i * rows * 6].x, c.want[i]) << c.scale << " column " << i;  // tile (i, 0)
      EXPECT_EQ(v[i * 6].y, c.want[i]) << c.scale << " row " << i;            // tile (0, i)
    }
  }
}

}  // namespace
