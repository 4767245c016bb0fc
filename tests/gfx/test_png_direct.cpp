// The direct decoder of the package builder's PNG form: it gives libpng's
// pixels exactly (same layout, same kind of block) on every row filter, on
// RGB and RGBA, on image data in several chunks and on every texture page of
// the game's package; and it declines every other or damaged file without
// leaving anything behind, so the full decode still gives libpng's answer,
// but for the deflate symbols and counts zlib holds invalid that its header
// names: those it decodes, to the pixels the stream's Adler-32 vouches for.
#include <gtest/gtest.h>

#include <algorithm>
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

// Deflate streams written bit by bit, for the forms an encoder never makes.
class DeflateWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++bit_) {
      if (bit_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1 << (bit_ % 8)));
    }
  }
  // A Huffman code, its first bit first.
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
  }
  void Align() {
    while (bit_ % 8) Bits(0, 1);
  }
  // A stored block; `nlen` as it should be unless told otherwise.
  void Stored(const uint8_t* data, size_t n, bool final, int nlenFlip = 0) {
    Bits(final ? 1 : 0, 1);
    Bits(0, 2);
    Align();
    Bits(static_cast<uint32_t>(n), 16);
    Bits((static_cast<uint32_t>(~n) & 0xFFFF) ^ static_cast<uint32_t>(nlenFlip), 16);
    for (size_t i = 0; i < n; ++i) Bits(data[i], 8);
  }
  // The fixed code's literal/length symbol, and a distance symbol.
  void FixedSymbol(int s) {
    if (s < 144) Code(0x30 + s, 8);
    else if (s < 256) Code(0x190 + s - 144, 9);
    else if (s < 280) Code(s - 256, 7);
    else Code(0xC0 + s - 280, 8);
  }
  void FixedDistance(int s) { Code(static_cast<uint32_t>(s), 5); }
  // The zlib stream of these blocks: its header, and the Adler-32 of `out`
  // (what the blocks decode to).
  std::vector<uint8_t> Zlib(const std::vector<uint8_t>& out) const {
    std::vector<uint8_t> z = {0x78, 0x01};
    z.insert(z.end(), bytes_.begin(), bytes_.end());
    const uLong adler = adler32(1, out.data(), static_cast<uInt>(out.size()));
    for (int i = 3; i >= 0; --i) z.push_back(static_cast<uint8_t>(adler >> (8 * i)));
    return z;
  }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

// The canonical codes of a set of code lengths.
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
  int counts[16] = {}, next[16] = {};
  for (int l : lengths) ++counts[l];
  counts[0] = 0;
  for (int bits = 1, code = 0; bits < 16; ++bits) next[bits] = code = (code + counts[bits - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i]) codes[i] = static_cast<uint32_t>(next[lengths[i]]++);
  return codes;
}

// A final dynamic block of `literals` under a code of 287 + `extraLiterals`
// literal/length symbols (HLIT counts from 257) and `distances` distance
// symbols, the byte values 0..254 eight bits long and 255 and the end of the
// block nine, every other symbol without a code. With `overrun`, the run of
// zeros that ends the code lengths says more zeros than are left.
void DynamicBlock(DeflateWriter& w, const std::vector<uint8_t>& literals, int literalSymbols, int distances,
                  bool overrun = false) {
  std::vector<int> lengths(static_cast<size_t>(literalSymbols + distances), 0);
  for (int i = 0; i < 255; ++i) lengths[static_cast<size_t>(i)] = 8;
  lengths[255] = lengths[256] = 9;
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(static_cast<uint32_t>(literalSymbols - 257), 5);
  w.Bits(static_cast<uint32_t>(distances - 1), 5);
  // The code-length code: 0, 8, 9, 17 and 18, two or three bits long.
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::vector<int> pre(19, 0);
  pre[0] = pre[8] = pre[9] = 2;
  pre[17] = pre[18] = 3;
  w.Bits(19 - 4, 4);
  for (int i = 0; i < 19; ++i) w.Bits(static_cast<uint32_t>(pre[static_cast<size_t>(kOrder[i])]), 3);
  const std::vector<uint32_t> preCodes = CanonicalCodes(pre);
  auto put = [&](int symbol) { w.Code(preCodes[static_cast<size_t>(symbol)], pre[static_cast<size_t>(symbol)]); };
  for (size_t i = 0; i < lengths.size();) {
    size_t run = 0;
    while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138) ++run;
    const bool last = i + run == lengths.size();
    if (run >= 11) {
      put(18);
      w.Bits(static_cast<uint32_t>(run - 11), 7);
    } else if (run >= 3 || (last && overrun)) {
      put(17);
      w.Bits(static_cast<uint32_t>(std::min<size_t>(run + (overrun && last ? 2 : 0), 10) - 3), 3);
    } else if (run > 0) {
      put(0);
      run = 1;
    } else {
      put(lengths[i]);
      run = 1;
    }
    i += run;
  }
  const std::vector<uint32_t> codes = CanonicalCodes(lengths);
  for (const uint8_t b : literals) w.Code(codes[b], lengths[b]);
  w.Code(codes[256], lengths[256]);
}

// The rows of a one-pixel black RGB image (a filter byte and three zeros) as
// a dynamic block: the literal 0, then a match of 3 at distance 1 under a
// distance code of that one distance, written with its one codeword or with
// the codeword the code leaves unused.
std::vector<uint8_t> OneDistanceCode(bool unusedCodeword) {
  DeflateWriter w;
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(258 - 257, 5);  // literal/length symbols 0..257
  w.Bits(0, 5);          // one distance symbol
  // The code-length code: 0, 1, 2 and 18, two bits each.
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::vector<int> pre(19, 0);
  pre[0] = pre[1] = pre[2] = pre[18] = 2;
  w.Bits(19 - 4, 4);
  for (int i = 0; i < 19; ++i) w.Bits(static_cast<uint32_t>(pre[static_cast<size_t>(kOrder[i])]), 3);
  const std::vector<uint32_t> preCodes = CanonicalCodes(pre);
  auto put = [&](int symbol) { w.Code(preCodes[static_cast<size_t>(symbol)], 2); };
  // Lengths: 0 two bits, 1..255 none, 256 two bits, 257 one bit; the one
  // distance one bit.
  put(2);
  put(18);
  w.Bits(138 - 11, 7);
  put(18);
  w.Bits(117 - 11, 7);
  put(2);
  put(1);
  put(1);
  // Codes: 257 is "0", the literal 0 "10", the end of the block "11".
  w.Code(2, 2);
  w.Code(0, 1);
  w.Code(unusedCodeword ? 1 : 0, 1);
  w.Code(3, 2);
  return w.Zlib({0, 0, 0, 0});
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


// Damage to the deflate stream that zlib refuses, and so libpng: the direct
// decoder declines it (libdeflate refuses it too), and the full decode
// gives libpng's refusal. Data after the stream's end, which libpng only
// warns of, is taken by both with the same pixels.
TEST_F(PngDirect, DeflateDamageZlibRefusesIsDeclined) {
  const PngRecipe base = Picture(PNG_COLOR_TYPE_RGB_ALPHA, 20, 6, PNG_FILTER_NONE, 0);
  const std::vector<PngChunk> chunks = SplitPng(MakePng(base));
  const std::vector<uint8_t> rows = InflatedRows(chunks, 81 * 6);
  ASSERT_EQ(rows.size(), 81u * 6);

  DeflateWriter tooFarBack;  // a match before the first byte, then the rows
  tooFarBack.Bits(0, 1);
  tooFarBack.Bits(1, 2);
  tooFarBack.FixedSymbol(257);
  tooFarBack.FixedDistance(0);
  tooFarBack.FixedSymbol(256);
  tooFarBack.Stored(rows.data(), rows.size(), true);
  DeflateWriter badLength;  // a stored block whose length check is off by one bit
  badLength.Stored(rows.data(), rows.size(), true, 1);
  std::vector<uint8_t> trailing = Deflate(rows);
  trailing.insert(trailing.end(), {0x12, 0x34, 0x56});

  const struct {
    const char* name;
    std::vector<uint8_t> stream;
    bool taken;
  } cases[] = {
      {"a distance before the start", tooFarBack.Zlib(rows), false},
      {"a stored block's length check", badLength.Zlib(rows), false},
      {"data after the end of the stream", trailing, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = JoinPng(WithStream(chunks, c.stream));
    const std::vector<uint32_t> libpng = ThroughLibpng(file);
    EXPECT_EQ(!libpng.empty(), c.taken);
    const DecodedImage direct = Direct(file);
    EXPECT_EQ(direct.pixels != nullptr, c.taken);
    if (direct.pixels) {
      EXPECT_EQ(TakeDirect(direct), libpng);
    }
    const DecodedImage full = PNG_DecodeQuiet(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(PixelsOf(full), libpng);
    KW_FREE(full.pixels);
  }
}

// What the direct decoder takes beyond zlib, as its header says: symbols
// zlib holds to be invalid, to which libdeflate gives a meaning of their own.
// The file's own Adler-32 vouches for the bytes they decode to, so the
// pixels are those the file was written to hold; zlib (and so libpng)
// refuses the file. Refusing them would take a second decode of every page.
TEST_F(PngDirect, WhatItTakesBeyondZlibIsWhatItsHeaderNames) {
  const PngRecipe small = Picture(PNG_COLOR_TYPE_RGB_ALPHA, 20, 6, PNG_FILTER_NONE, 0);
  const std::vector<PngChunk> smallChunks = SplitPng(MakePng(small));
  const std::vector<uint8_t> smallRows = InflatedRows(smallChunks, 81 * 6);
  ASSERT_EQ(smallRows.size(), 81u * 6);

  // Rows that begin with 259 zero bytes (three rows of black, transparent
  // pixels and a little more): one literal and one match of 258 at distance 1.
  PngRecipe dark = small;
  std::fill(dark.rows.begin(), dark.rows.begin() + 259 - 3, 0);
  const std::vector<PngChunk> darkChunks = SplitPng(MakePng(dark));
  const std::vector<uint8_t> darkRows = InflatedRows(darkChunks, 81 * 6);
  ASSERT_EQ(darkRows.size(), 81u * 6);
  ASSERT_TRUE(std::all_of(darkRows.begin(), darkRows.begin() + 259, [](uint8_t b) { return b == 0; }));
  auto longMatch = [&darkRows](int symbol) {
    DeflateWriter w;
    w.Bits(1, 1);
    w.Bits(1, 2);
    w.FixedSymbol(0);
    w.FixedSymbol(symbol);  // libdeflate: a length of 258
    w.FixedDistance(0);
    for (size_t i = 259; i < darkRows.size(); ++i) w.FixedSymbol(darkRows[i]);
    w.FixedSymbol(256);
    return w.Zlib(darkRows);
  };

  // Rows of 24577 bytes and more, three bytes of which repeat those 24577
  // bytes before them, reached by a distance symbol zlib does not have.
  PngRecipe wide = Picture(PNG_COLOR_TYPE_RGB_ALPHA, 100, 90, PNG_FILTER_NONE, 0);
  const size_t wideStride = 401, at = 33000, back = 24577;
  std::vector<uint8_t> wideRows = InflatedRows(SplitPng(MakePng(wide)), wideStride * 90);
  ASSERT_EQ(wideRows.size(), wideStride * 90);
  ASSERT_GT((at - back) % wideStride, 0u);  // pixel bytes, no filter byte
  ASSERT_GT(at % wideStride, 0u);
  for (size_t i = 0; i < 3; ++i) wideRows[at + i] = wideRows[at - back + i];
  auto farMatch = [&wideRows, at](int symbol) {
    DeflateWriter w;
    w.Stored(wideRows.data(), 32768, false);
    w.Stored(wideRows.data() + 32768, at - 32768, false);
    w.Bits(0, 1);
    w.Bits(1, 2);
    w.FixedSymbol(257);  // a length of 3
    w.FixedDistance(symbol);
    w.Bits(0, 13);  // libdeflate: symbol 29's 24577 and its 13 extra bits
    w.FixedSymbol(256);
    w.Stored(wideRows.data() + at + 3, wideRows.size() - at - 3, true);
    return w.Zlib(wideRows);
  };
  const std::vector<PngChunk> wideChunks = SplitPng(MakePng(wide));

  auto dynamic = [&smallRows](int literalSymbols, int distances, bool overrun) {
    DeflateWriter w;
    DynamicBlock(w, smallRows, literalSymbols, distances, overrun);
    return w.Zlib(smallRows);
  };

  PngRecipe black;
  black.rows = {0, 0, 0};
  const std::vector<PngChunk> blackChunks = SplitPng(MakePng(black));

  const struct {
    const char* name;
    std::vector<PngChunk> chunks;
    std::vector<uint8_t> stream, rows;
    const char* zlibSays;
    bool taken;
  } cases[] = {
      {"the unused codeword of a code of one distance",
       blackChunks,
       OneDistanceCode(true),
       {0, 0, 0, 0},
       "invalid distance code",
       true},
      {"the one codeword of a code of one distance", blackChunks, OneDistanceCode(false), {0, 0, 0, 0}, nullptr, true},
      {"literal/length symbol 286", darkChunks, longMatch(286), darkRows, "invalid literal/length code", true},
      {"literal/length symbol 287", darkChunks, longMatch(287), darkRows, "invalid literal/length code", true},
      {"distance symbol 30", wideChunks, farMatch(30), wideRows, "invalid distance code", true},
      {"distance symbol 31", wideChunks, farMatch(31), wideRows, "invalid distance code", true},
      {"distance symbol 29 (the same match as zlib reads it)", wideChunks, farMatch(29), wideRows, nullptr, true},
      {"a code of 288 literal/length symbols", smallChunks, dynamic(288, 1, false), smallRows,
       "too many length or distance symbols", true},
      {"a code of 32 distance symbols", smallChunks, dynamic(257, 32, false), smallRows,
       "too many length or distance symbols", true},
      {"code lengths whose last run of zeros runs over", smallChunks, dynamic(257, 1, true), smallRows,
       "invalid bit length repeat", true},
      {"a well-formed dynamic block (the writer itself)", smallChunks, dynamic(257, 1, false), smallRows, nullptr,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // zlib's verdict on the stream.
    std::vector<uint8_t> out(c.rows.size() + 16);
    uLongf size = out.size();
    z_stream z{};
    ASSERT_EQ(inflateInit(&z), Z_OK);
    z.next_in = const_cast<Bytef*>(c.stream.data());
    z.avail_in = static_cast<uInt>(c.stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(size);
    const int rc = inflate(&z, Z_FINISH);
    EXPECT_EQ(rc == Z_STREAM_END, c.zlibSays == nullptr);
    if (c.zlibSays) {
      EXPECT_STREQ(z.msg, c.zlibSays);
    }
    inflateEnd(&z);

    const std::vector<uint8_t> file = JoinPng(WithStream(c.chunks, c.stream));
    const std::vector<uint32_t> libpng = ThroughLibpng(file);
    EXPECT_EQ(libpng.empty(), c.zlibSays != nullptr);
    const DecodedImage direct = Direct(file);
    ASSERT_EQ(direct.pixels != nullptr, c.taken);
    if (!direct.pixels) continue;
    // The pixels the rows hold: those of a stream zlib takes.
    const std::vector<uint8_t> plain = JoinPng(WithStream(c.chunks, Deflate(c.rows)));
    EXPECT_EQ(TakeDirect(direct), ThroughLibpng(plain));
  }
}

}  // namespace
