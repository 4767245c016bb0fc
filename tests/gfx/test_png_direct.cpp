// The direct decoder of the package builder's PNG form: it gives libpng's
// pixels exactly (same layout, same kind of block) on every row filter, on
// RGB and RGBA, on image data in several chunks and on every texture page of
// the game's package; and it declines every other or damaged file without
// leaving anything behind, so the full decode still gives libpng's answer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "image_fixtures.h"
#include "runner/core/memory.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/png_direct.h"
#include "runner/package/package.h"

namespace {

using fixtures::JoinPng;
using fixtures::MakePng;
using fixtures::PngChunk;
using fixtures::PngRecipe;
using fixtures::SplitPng;

std::vector<uint32_t> PixelsOf(const DecodedImage& image) {
  if (!image.pixels) return {};
  return {image.pixels, image.pixels + static_cast<size_t>(image.width) * image.height};
}

DecodedImage Direct(const std::vector<uint8_t>& file) {
  DecodedImage image;
  if (!PngDirect_Decode(file.data(), file.size(), &image)) return {};
  return image;
}

// What libpng alone makes of the file, as a copy (empty when it fails).
std::vector<uint32_t> ThroughLibpng(const std::vector<uint8_t>& file, int32_t* w = nullptr, int32_t* h = nullptr) {
  const DecodedImage image = PNG_DecodeThroughLibpng(file.data(), static_cast<uint32_t>(file.size()));
  std::vector<uint32_t> pixels = PixelsOf(image);
  if (w) *w = image.width;
  if (h) *h = image.height;
  KW_FREE(image.pixels);
  return pixels;
}

// The image data joined and inflated: each row's filter byte and its bytes.
std::vector<uint8_t> InflatedRows(const std::vector<PngChunk>& chunks, size_t rowsSize) {
  std::vector<uint8_t> stream;
  for (const PngChunk& c : chunks)
    if (c.type == "IDAT") stream.insert(stream.end(), c.body.begin(), c.body.end());
  std::vector<uint8_t> rows(rowsSize);
  uLongf size = rows.size();
  if (uncompress(rows.data(), &size, stream.data(), stream.size()) != Z_OK) return {};
  rows.resize(size);
  return rows;
}

// The chunks with their image data replaced by `stream`, in one IDAT chunk.
std::vector<PngChunk> WithStream(const std::vector<PngChunk>& chunks, std::vector<uint8_t> stream) {
  std::vector<PngChunk> out;
  for (const PngChunk& c : chunks) {
    if (c.type != "IDAT") {
      out.push_back(c);
    } else if (!stream.empty()) {
      out.push_back({"IDAT", std::move(stream)});
      stream.clear();
    }
  }
  return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(compressBound(bytes.size()));
  uLongf size = out.size();
  compress2(out.data(), &size, bytes.data(), bytes.size(), 9);
  out.resize(size);
  return out;
}

// Inserts a chunk before the first chunk of type `before`.
std::vector<PngChunk> Inserted(std::vector<PngChunk> chunks, const std::string& before, PngChunk chunk) {
  for (auto it = chunks.begin(); it != chunks.end(); ++it)
    if (it->type == before) {
      chunks.insert(it, std::move(chunk));
      break;
    }
  return chunks;
}

// A picture with smooth runs and noise, so that every filter predicts
// something different from its neighbours.
PngRecipe Picture(int colourType, int width, int height, int filters, size_t idatBytes) {
  PngRecipe s;
  s.width = width;
  s.height = height;
  s.colourType = colourType;
  s.filters = filters;
  s.idatBytes = idatBytes;
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      s.rows.push_back(static_cast<uint8_t>(x * 7 + y * 3));
      s.rows.push_back(static_cast<uint8_t>((x * y) ^ (noise >> 28)));
      s.rows.push_back(static_cast<uint8_t>(noise >> 24));
      if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) s.rows.push_back(static_cast<uint8_t>(255 - x * 5 - y));
    }
  return s;
}

// The recipe's pixels as words 0xAARRGGBB, alpha 255 where it has none.
std::vector<uint32_t> ExpectedPixels(const PngRecipe& s) {
  const size_t bpp = s.colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.rows.size(); i += bpp) {
    const uint32_t alpha = bpp == 4 ? s.rows[i + 3] : 0xFFu;
    out.push_back(alpha << 24 | uint32_t{s.rows[i]} << 16 | uint32_t{s.rows[i + 1]} << 8 | s.rows[i + 2]);
  }
  return out;
}

class PngDirect : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_Console.debug;
    g_Console.debug = &console;
  }
  void TearDown() override { g_Console.debug = saved; }

  // The direct decoder's block: the pixels, and a memory-manager block of
  // exactly width x height words, as libpng's decode hands out.
  static std::vector<uint32_t> TakeDirect(const DecodedImage& image) {
    EXPECT_TRUE(MemoryManager::IsValid(image.pixels));
    EXPECT_EQ(MemoryManager::GetSize(image.pixels), static_cast<uint32_t>(image.width) * image.height * 4);
    std::vector<uint32_t> pixels = PixelsOf(image);
    KW_FREE(image.pixels);
    return pixels;
  }

  gfxtest::CapturingConsole console;
  tagIConsole* saved = nullptr;
};

TEST_F(PngDirect, EveryFilterOnRgbAndRgbaInOneOrSeveralChunks) {
  const struct {
    const char* name;
    int mask;
    uint8_t type;
  } filters[] = {{"none", PNG_FILTER_NONE, 0},
                 {"sub", PNG_FILTER_SUB, 1},
                 {"up", PNG_FILTER_UP, 2},
                 {"average", PNG_FILTER_AVG, 3},
                 {"paeth", PNG_FILTER_PAETH, 4}};
  for (const int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA})
    for (const auto& filter : filters)
      for (const size_t idatBytes : {size_t{0}, size_t{97}}) {
        SCOPED_TRACE(std::string(colourType == PNG_COLOR_TYPE_RGB ? "rgb " : "rgba ") + filter.name +
                     (idatBytes ? " in several chunks" : " in one chunk"));
        const PngRecipe recipe = Picture(colourType, 37, 11, filter.mask, idatBytes);
        const std::vector<uint8_t> file = MakePng(recipe);
        ASSERT_FALSE(file.empty());

        // The file is what the case says: that filter on the rows, and the
        // image data in one chunk or several.
        const std::vector<PngChunk> chunks = SplitPng(file);
        size_t idats = 0;
        for (const PngChunk& c : chunks) idats += c.type == "IDAT";
        EXPECT_EQ(idats > 1, idatBytes != 0);
        const size_t stride = 1 + recipe.rows.size() / recipe.height;
        const std::vector<uint8_t> rows = InflatedRows(chunks, stride * recipe.height);
        ASSERT_EQ(rows.size(), stride * recipe.height);
        for (int y = 1; y < recipe.height; ++y) EXPECT_EQ(rows[y * stride], filter.type) << "row " << y;

        const DecodedImage image = Direct(file);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.width, recipe.width);
        EXPECT_EQ(image.height, recipe.height);
        const std::vector<uint32_t> pixels = TakeDirect(image);
        EXPECT_EQ(pixels, ExpectedPixels(recipe));
        EXPECT_EQ(pixels, ThroughLibpng(file));
      }
}

// The start-up decodes these pages: each is in the builder's form, so the
// direct decoder takes it, and gives what libpng gives.
TEST_F(PngDirect, EveryTexturePageOfTheGamePackage) {
  const package::LoadResult loaded = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
  ASSERT_TRUE(loaded.ok()) << VELMORANT_GAME_PACKAGE;
  const std::vector<std::span<const uint8_t>> pages = loaded.package->PeekTexturePageImages();
  ASSERT_FALSE(pages.empty());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    const std::vector<uint8_t> file(pages[i].begin(), pages[i].end());
    const DecodedImage image = Direct(file);
    ASSERT_NE(image.pixels, nullptr);
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> expected = ThroughLibpng(file, &w, &h);
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_EQ(TakeDirect(image), expected);
  }
}

// Files the direct decoder must decline: other forms, and damage it cannot
// judge as libpng would. Declining touches neither the result nor the heap,
// and the full decode then gives libpng's answer: its pixels or its error.
TEST_F(PngDirect, DeclinesOtherFormsAndDamageAndTheFullDecodeGivesLibpngsAnswer) {
  const PngRecipe base = Picture(PNG_COLOR_TYPE_RGB_ALPHA, 20, 6, PNG_FILTER_PAETH, 97);
  const std::vector<PngChunk> chunks = SplitPng(MakePng(base));
  const size_t stride = 1 + 20 * 4;
  const std::vector<uint8_t> rows = InflatedRows(chunks, stride * 6);
  ASSERT_EQ(rows.size(), stride * 6);
  size_t idats = 0;
  for (const PngChunk& c : chunks) idats += c.type == "IDAT";
  ASSERT_GE(idats, 2u);

  auto withRows = [&chunks](std::vector<uint8_t> r) { return JoinPng(WithStream(chunks, Deflate(r))); };
  auto damaged = [&chunks](const char* type, int nth) {
    std::vector<uint8_t> file = JoinPng(chunks);
    size_t pos = 8;
    for (const PngChunk& c : chunks) {
      pos += 12 + c.body.size();
      if (c.type == type && nth-- == 0) break;
    }
    file[pos - 1] ^= 0x40;  // the chunk's checksum
    return file;
  };
  std::vector<uint8_t> shortRows(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(stride));
  std::vector<uint8_t> longRows = rows;
  longRows.resize(rows.size() + 10, 0);
  std::vector<uint8_t> badFilter = rows;
  badFilter[3 * stride] = 5;
  std::vector<uint8_t> badAdler = Deflate(rows);
  badAdler.back() ^= 1;

  // Equal rows further apart than the 256-byte window the stream's header
  // then names: libdeflate would follow such a distance where zlib does not.
  PngRecipe wide = Picture(PNG_COLOR_TYPE_RGB_ALPHA, 100, 4, PNG_FILTER_NONE, 0);
  std::vector<uint8_t> repeated;
  for (int y = 0; y < wide.height; ++y) {
    repeated.push_back(0);
    repeated.insert(repeated.end(), wide.rows.begin(), wide.rows.begin() + 400);
  }
  std::vector<uint8_t> smallWindow = Deflate(repeated);
  smallWindow[0] = 0x08;  // a 256-byte window; the header's check bits follow
  const unsigned level = smallWindow[1] & 0xE0u;
  smallWindow[1] = static_cast<uint8_t>(level | (31 - (0x08 * 256 + level) % 31) % 31);

  std::vector<PngChunk> split = chunks;  // a text chunk between two IDAT chunks
  for (size_t i = 0; i + 1 < split.size(); ++i)
    if (split[i].type == "IDAT" && split[i + 1].type == "IDAT") {
      split.insert(split.begin() + static_cast<std::ptrdiff_t>(i + 1), PngChunk{"tEXt", {'k', 0, 'v'}});
      break;
    }

  PngRecipe palette;
  palette.width = palette.height = 2;
  palette.colourType = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{10, 20, 30}, {200, 100, 50}};
  palette.rows = {0, 1, 1, 0};
  PngRecipe deep = Picture(PNG_COLOR_TYPE_RGB, 3, 2, 0, 0);
  deep.bitDepth = 16;
  std::vector<uint8_t> samples;
  for (const uint8_t b : deep.rows) samples.insert(samples.end(), {b, static_cast<uint8_t>(b ^ 0x5A)});
  deep.rows = samples;
  PngRecipe interlaced = Picture(PNG_COLOR_TYPE_RGB_ALPHA, 9, 9, 0, 0);
  interlaced.interlaced = true;
  PngRecipe grey;
  grey.width = 2;
  grey.colourType = PNG_COLOR_TYPE_GRAY;
  grey.rows = {7, 200};
  const std::vector<uint8_t> rgb = MakePng(Picture(PNG_COLOR_TYPE_RGB, 5, 3, 0, 0));

  const struct {
    const char* name;
    std::vector<uint8_t> file;
    bool libpngDecodes;
  } cases[] = {
      {"a damaged IHDR checksum", damaged("IHDR", 0), false},
      {"a damaged checksum on the second IDAT", damaged("IDAT", 1), false},
      {"image data a row short", withRows(shortRows), false},
      {"image data a little longer than the rows", withRows(longRows), true},
      {"a filter byte that does not exist", withRows(badFilter), false},
      {"a damaged stream checksum", JoinPng(WithStream(chunks, badAdler)), false},
      {"a window too small for the stream's distances", JoinPng(WithStream(SplitPng(MakePng(wide)), smallWindow)),
       false},
      {"a chunk between the IDAT chunks", JoinPng(split), false},
      {"no image data", JoinPng(WithStream(chunks, {})), false},
      {"a chunk the decoder does not know", JoinPng(Inserted(chunks, "IDAT", {"prVt", {1, 2, 3}})), true},
      {"rgb with a transparent colour", JoinPng(Inserted(SplitPng(rgb), "IDAT", {"tRNS", {0, 7, 0, 3, 0, 255}})), true},
      {"a palette", MakePng(palette), true},
      {"16-bit samples", MakePng(deep), true},
      {"interlaced", MakePng(interlaced), true},
      {"grey", MakePng(grey), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.file.size(), 8u);
    const uint32_t blocks = MemoryManager::LiveBlocks(), bytes = MemoryManager::BytesInUse();
    uint32_t untouched = 0;
    DecodedImage out{&untouched, 7, 9};
    EXPECT_FALSE(PngDirect_Decode(c.file.data(), c.file.size(), &out));
    EXPECT_EQ(out.pixels, &untouched);
    EXPECT_EQ(out.width, 7);
    EXPECT_EQ(out.height, 9);
    EXPECT_EQ(MemoryManager::LiveBlocks(), blocks);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);

    const DecodedImage full = PNG_DecodeQuiet(c.file.data(), static_cast<uint32_t>(c.file.size()));
    const std::vector<uint32_t> pixels = PixelsOf(full);
    KW_FREE(full.pixels);
    EXPECT_EQ(!pixels.empty(), c.libpngDecodes);
    EXPECT_EQ(pixels, ThroughLibpng(c.file));
  }
}

}  // namespace
