// Image decoding and PNG writing: exact pixels of small files made with the
// libraries, clean failure on truncated and corrupted data, and whole-file
// PNG saves.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "gfx_fixture.h"
#include "image_fixtures.h"
#include "runner/core/memory.h"
#include "runner/gfx/device.h"
#include "runner/gfx/image_decode.h"
#include "runner/files/paths.h"
#include "tests/support/temp_save_area.h"

namespace {

using fixtures::MakeGif;
using fixtures::MakeJpeg;
using fixtures::MakePng;
using fixtures::PngRecipe;
using fixtures::PutChunk;

class ImageDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = g_Console.debug;
    g_Console.debug = &console;
  }
  void TearDown() override {
    PNG_FreeDecoded();
    g_Console.debug = saved;
  }

  // Decodes PNG data and copies the held pixels out.
  static std::vector<uint32_t> DecodePng(const std::vector<uint8_t>& data, int32_t* w, int32_t* h) {
    const uint32_t* px = PNG_Decode(data.data(), static_cast<uint32_t>(data.size()), w, h, false);
    if (!px) return {};
    std::vector<uint32_t> out(px, px + static_cast<size_t>(*w) * *h);
    PNG_FreeDecoded();
    return out;
  }

  gfxtest::CapturingConsole console;
  tagIConsole* saved = nullptr;
};

PngRecipe Rgb2x1() {
  PngRecipe s;
  s.width = 2;
  s.rows = {255, 0, 0, 0, 0, 255};
  return s;
}

PngRecipe Palette2x2(bool withAlpha) {
  PngRecipe s;
  s.width = s.height = 2;
  s.colourType = PNG_COLOR_TYPE_PALETTE;
  s.palette = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
  if (withAlpha) s.alphaOfPalette = {0, 128};
  s.rows = {0, 1, 2, 1};
  return s;
}

TEST_F(ImageDecode, PngColourTypesGiveFourBytesPerPixel) {
  struct Case {
    const char* name;
    PngRecipe spec;
    std::vector<uint32_t> expected;
  };
  PngRecipe grey16;
  grey16.width = 2;
  grey16.colourType = PNG_COLOR_TYPE_GRAY;
  grey16.bitDepth = 16;
  grey16.rows = {0x12, 0x34, 0xAB, 0xCD};
  PngRecipe grey1;
  grey1.width = 3;
  grey1.colourType = PNG_COLOR_TYPE_GRAY;
  grey1.bitDepth = 1;
  grey1.rows = {0xA0};  // 1, 0, 1
  PngRecipe grey4;
  grey4.width = 2;
  grey4.colourType = PNG_COLOR_TYPE_GRAY;
  grey4.bitDepth = 4;
  grey4.rows = {0x0F};  // 0, 15
  PngRecipe rgba16;
  rgba16.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba16.bitDepth = 16;
  rgba16.rows = {0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0};
  PngRecipe greyAlpha;
  greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
  greyAlpha.rows = {0x55, 0x66};
  PngRecipe rgba;
  rgba.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba.rows = {1, 2, 3, 4};
  PngRecipe palette2bit = Palette2x2(false);
  palette2bit.bitDepth = 2;
  palette2bit.rows = {0x10, 0x90};  // rows: (0, 1) and (2, 1)
  PngRecipe interlaced = Rgb2x1();
  interlaced.interlaced = true;

  const Case cases[] = {
      {"rgb 2x1 red and blue", Rgb2x1(), {0xFFFF0000u, 0xFF0000FFu}},
      {"palette without tRNS is opaque", Palette2x2(false), {0xFF0A141Eu, 0xFFC86432u, 0xFF010203u, 0xFFC86432u}},
      {"palette with tRNS keeps each entry's alpha",
       Palette2x2(true),
       {0x000A141Eu, 0x80C86432u, 0xFF010203u, 0x80C86432u}},
      {"2-bit palette", palette2bit, {0xFF0A141Eu, 0xFFC86432u, 0xFF010203u, 0xFFC86432u}},
      {"16-bit grey keeps the high byte", grey16, {0xFF121212u, 0xFFABABABu}},
      {"1-bit grey expands", grey1, {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
      {"4-bit grey expands", grey4, {0xFF000000u, 0xFFFFFFFFu}},
      {"16-bit rgba", rgba16, {0x40102030u}},
      {"grey with alpha", greyAlpha, {0x66555555u}},
      {"rgba", rgba, {0x04010203u}},
      {"interlaced", interlaced, {0xFFFF0000u, 0xFF0000FFu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = MakePng(c.spec);
    ASSERT_FALSE(file.empty());
    int32_t w = 0, h = 0;
    EXPECT_EQ(DecodePng(file, &w, &h), c.expected);
    EXPECT_EQ(w, c.spec.width);
    EXPECT_EQ(h, c.spec.height);
  }
}

TEST_F(ImageDecode, PngSizeFromHeaderAndRefusals) {
  std::vector<uint8_t> file = MakePng(Rgb2x1());
  int32_t w = 0, h = 0;
  EXPECT_TRUE(PNG_GetSize(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);

  const uint8_t jpegish[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(PNG_GetSize(jpegish, sizeof jpegish, &w, &h, false));
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(console.text, "Not a PNGReadPNG :: a PNG error occured");

  w = h = 0;
  EXPECT_EQ(PNG_Decode(jpegish, sizeof jpegish, &w, &h, false), nullptr);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);

  // A header claiming a side beyond the limit is refused before any pixels are allocated.
  PngRecipe wide;
  wide.width = kMaxImageSide + 1;
  wide.rows.assign(static_cast<size_t>(wide.width) * 3, 0);
  file = MakePng(wide);
  EXPECT_FALSE(PNG_GetSize(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false));
  EXPECT_EQ(PNG_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false), nullptr);
}

TEST_F(ImageDecode, PngTextureScaleHalvesTheImage) {
  PngRecipe s;
  s.width = 4;
  s.height = 2;
  s.colourType = PNG_COLOR_TYPE_GRAY;
  s.rows = {0, 100, 10, 20, 200, 100, 30, 40};
  std::vector<uint8_t> file = MakePng(s);
  g_GfxProcess.textureScale = 2;
  int32_t w = 0, h = 0;
  const uint32_t* px = PNG_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, true);
  g_GfxProcess.textureScale = 1;
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(px[0], 0xFF000000u + 100 * 0x10101u);  // (0 + 100 + 200 + 100) / 4
  EXPECT_EQ(px[1], 0xFF000000u + 25 * 0x10101u);   // (10 + 20 + 30 + 40) / 4
}

TEST_F(ImageDecode, JpegGreyAndColour) {
  std::vector<uint8_t> grey = MakeJpeg(8, 8, 1, std::vector<uint8_t>(64, 0x80));
  int32_t w = 0, h = 0;
  uint32_t* px = JPEG_Decode(grey.data(), static_cast<uint32_t>(grey.size()), &w, &h, false);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(px[i], 0xFF808080u) << i;
  KW_FREE(px);

  std::vector<uint8_t> rgb;
  for (int i = 0; i < 64; ++i) rgb.insert(rgb.end(), {200, 40, 90});
  std::vector<uint8_t> colour = MakeJpeg(8, 8, 3, rgb);
  px = JPEG_Decode(colour.data(), static_cast<uint32_t>(colour.size()), &w, &h, false);
  ASSERT_NE(px, nullptr);
  // Colour conversion rounds; the channels land within 2 of the source.
  EXPECT_EQ(px[0] >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((px[0] >> 16) & 0xFF), 200, 2);
  EXPECT_NEAR(static_cast<int>((px[0] >> 8) & 0xFF), 40, 2);
  EXPECT_NEAR(static_cast<int>(px[0] & 0xFF), 90, 2);
  KW_FREE(px);
}

// Four components are taken as bytes c0..c3 into red, green, blue and
// alpha; a file of any other number of components still decodes, to pixels
// left 0. The reader takes no scan of a fifth component, so the five-component
// file keeps the scans of the first four only.
TEST_F(ImageDecode, JpegFourComponentsAndOtherCounts) {
  struct Case {
    int components;
    uint32_t expected;
  };
  for (const Case c : {Case{4, 0x80C83C5Au}, Case{2, 0u}, Case{5, 0u}}) {
    SCOPED_TRACE(c.components);
    std::vector<uint8_t> samples;
    const uint8_t values[5] = {200, 60, 90, 128, 30};
    for (int i = 0; i < 64; ++i) samples.insert(samples.end(), values, values + c.components);
    std::vector<uint8_t> file = MakeJpeg(8, 8, c.components, samples);
    if (c.components == 5) {
      const uint8_t sos[2] = {0xFF, 0xDA};
      const auto last = std::find_end(file.begin(), file.end(), sos, sos + 2);
      ASSERT_NE(last, file.end());
      file.erase(last, file.end() - 2);  // up to the end-of-image marker
    }
    int32_t w = 0, h = 0;
    uint32_t* px = JPEG_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    for (int i = 0; i < 64; ++i)
      for (int shift = 0; shift < 32; shift += 8)
        ASSERT_NEAR(static_cast<int>((px[i] >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
            << i << " byte " << shift / 8;
    KW_FREE(px);
  }
}

TEST_F(ImageDecode, GifTransparentIndexAndOpaqueWithoutControlBlock) {
  const std::vector<GifColorType> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}};
  const std::vector<uint8_t> indices = {0, 1, 2, 3, 3, 2};
  int32_t w = 0, h = 0;
  std::vector<uint8_t> file = MakeGif(3, 2, colours, indices, 3);
  uint32_t* px = GIF_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  const std::vector<uint32_t> expected = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0x000A141Eu, 0x000A141Eu, 0xFF00FF00u};
  EXPECT_EQ(std::vector<uint32_t>(px, px + 6), expected);
  KW_FREE(px);

  file = MakeGif(3, 2, colours, indices, -1);
  px = GIF_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false);
  ASSERT_NE(px, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i] >> 24, 0xFFu) << i;
  KW_FREE(px);

  // Of several control blocks the last one marking an index counts; a block
  // without the transparency bit changes nothing.
  file = MakeGif(3, 2, colours, indices, 1);
  const uint8_t gce[4] = {0x21, 0xF9, 0x04, 0x01};
  const auto at = std::search(file.begin(), file.end(), gce, gce + 4);
  ASSERT_NE(at, file.end());
  const std::vector<uint8_t> more = {0x21, 0xF9, 4, 1, 0, 0, 3, 0, 0x21, 0xF9, 4, 0, 0, 0, 0, 0};
  file.insert(at + 8, more.begin(), more.end());
  px = GIF_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false);
  ASSERT_NE(px, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i] >> 24, indices[i] == 3 ? 0u : 0xFFu) << i;
  KW_FREE(px);
}

// The whole file is read: a damaged later image or a missing trailer gives
// no image, though the first image itself is whole.
TEST_F(ImageDecode, GifIsReadWholeAndGivesItsFirstImage) {
  const std::vector<uint8_t> whole = fixtures::MakeTwoImageGif(false);
  int32_t w = 0, h = 0;
  uint32_t* px = GIF_Decode(whole.data(), static_cast<uint32_t>(whole.size()), &w, &h, false);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(px, px + 2), (std::vector<uint32_t>{0xFF000000u, 0xFFFF0000u}));
  KW_FREE(px);

  struct Case {
    const char* name;
    size_t cut;  // bytes taken off the end
  };
  // The file ends: image 2's data (6 bytes: code size, a block of 2, its
  // terminator), then the trailer.
  for (const Case c : {Case{"no trailer", 1}, Case{"second image cut", 3}}) {
    std::vector<uint8_t> file(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.cut));
    w = h = 7;
    EXPECT_EQ(GIF_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false), nullptr) << c.name;
    EXPECT_EQ(w, 7) << c.name;
  }
}

// An image with a colour table of its own is drawn with that table.
TEST_F(ImageDecode, GifImageUsesItsOwnColourTable) {
  const std::vector<uint8_t> file = fixtures::MakeTwoImageGif(true);
  int32_t w = 0, h = 0;
  uint32_t* px = GIF_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(px, px + 2), (std::vector<uint32_t>{0xFFFF0000u, 0xFF000000u}));
  KW_FREE(px);
}

TEST_F(ImageDecode, GifWithHugeLogicalScreenIsRefused) {
  std::vector<uint8_t> file = MakeGif(2, 1, {{0, 0, 0}, {1, 1, 1}}, {0, 1}, -1);
  file[6] = file[7] = file[8] = file[9] = 0xFF;  // logical screen 65535 x 65535
  int32_t w = 7, h = 7;
  EXPECT_EQ(GIF_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, false), nullptr);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 7);
}

// Every prefix and a set of single-byte corruptions of each fixture either
// decodes or fails with null; AddressSanitizer catches any read outside.
TEST_F(ImageDecode, TruncatedAndCorruptedFilesFailCleanly) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)});
  const std::vector<std::vector<uint8_t>> files = {
      MakePng(Rgb2x1()), MakePng(Palette2x2(true)), MakeJpeg(16, 16, 3, rgb),
      MakeGif(3, 2, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}}, {0, 1, 2, 3, 3, 2}, 3)};
  for (size_t f = 0; f < files.size(); ++f) {
    const std::vector<uint8_t>& full = files[f];
    for (size_t n = 0; n < full.size(); ++n) {
      // Each prefix in a block of its own, so any over-read hits the redzone.
      std::vector<uint8_t> cut(full.begin(), full.begin() + n);
      int32_t w = 0, h = 0;
      uint32_t* px = Image_DecodeAny(cut.data(), static_cast<uint32_t>(cut.size()), &w, &h);
      // A PNG missing only its trailing chunks still holds all pixels; no
      // shorter prefix of an image may decode.
      if (px) {
        EXPECT_GE(n, full.size() - 12) << "file " << f << " cut at " << n;
      }
      KW_FREE(px);
    }
    for (size_t i = 0; i < full.size(); i += 3) {
      std::vector<uint8_t> bad = full;
      bad[i] ^= 0xA5;
      int32_t w = 0, h = 0;
      uint32_t* px = Image_DecodeAny(bad.data(), static_cast<uint32_t>(bad.size()), &w, &h);
      if (px) {
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
      }
      KW_FREE(px);
    }
  }
}

TEST_F(ImageDecode, JpegMagicThatFailsIsTriedAsPng) {
  const uint8_t data[] = {0xFF, 0xD8, 0xFF, 0x00, 0x01};
  int32_t w = 0, h = 0;
  EXPECT_EQ(Image_DecodeAny(data, sizeof data, &w, &h), nullptr);
  EXPECT_NE(console.text.find("Not a PNG"), std::string::npos);
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A small file whose metadata chunk claims about 2 GiB is refused without
// libpng allocating for the claim; a real metadata chunk beyond the chunk
// limit is skipped and the pixels still decode.
TEST_F(ImageDecode, PngChunkLengthsAreBoundedByTheFile) {
  const std::vector<uint8_t> good = MakePng(Rgb2x1());
  const std::vector<uint8_t> header(good.begin(), good.begin() + 33);  // signature and IHDR
  const long before = PeakKilobytes();
  for (const char* type : {"tEXt", "zTXt", "iTXt", "pCAL", "sCAL", "sPLT", "eXIf"}) {
    std::vector<uint8_t> file = header;
    for (int s = 24; s >= 0; s -= 8) file.push_back(static_cast<uint8_t>(0x7FFFFFF0u >> s));
    file.insert(file.end(), type, type + 4);
    file.resize(56, 'x');
    int32_t w = 0, h = 0;
    EXPECT_EQ(PNG_Decode(file.data(), 56, &w, &h, false), nullptr) << type;
    EXPECT_FALSE(PNG_GetSize(file.data(), 56, &w, &h, false)) << type;
  }
  EXPECT_LT(PeakKilobytes() - before, 256 * 1024);

  std::vector<uint8_t> big = header;
  std::vector<uint8_t> text(9u * 1024u * 1024u, 'a');
  text[3] = 0;  // keyword "aaa", then the text
  PutChunk(big, "tEXt", static_cast<uint32_t>(text.size()), text);
  big.insert(big.end(), good.begin() + 33, good.end());
  int32_t w = 0, h = 0;
  EXPECT_EQ(DecodePng(big, &w, &h), DecodePng(good, &w, &h));
  EXPECT_EQ(w, 2);
}

// Image data that inflates to far more than the rows need (a 1 x 1 image
// over megabytes of compressed zeros) is refused before libpng inflates it
// all; a stream a little longer than the rows, as encoders may leave, still
// decodes.
TEST_F(ImageDecode, PngImageDataLongerThanTheImageIsRefused) {
  const std::vector<uint8_t> good = MakePng(Rgb2x1());
  const std::vector<uint8_t> iend(good.end() - 12, good.end());
  struct Case {
    size_t extraZeros;
    bool decodes;
  } cases[] = {{0, true}, {1000, true}, {16u << 20, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> rows = {0, 255, 0, 0, 0, 0, 255};  // filter byte, two RGB pixels
    rows.resize(rows.size() + c.extraZeros, 0);
    std::vector<uint8_t> packed(compressBound(rows.size()));
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress2(packed.data(), &packedSize, rows.data(), rows.size(), 9), Z_OK);
    packed.resize(packedSize);
    std::vector<uint8_t> file(good.begin(), good.begin() + 33);  // signature and IHDR
    PutChunk(file, "IDAT", static_cast<uint32_t>(packed.size()), packed);
    file.insert(file.end(), iend.begin(), iend.end());
    console.text.clear();
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> px = DecodePng(file, &w, &h);
    if (c.decodes) {
      EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu})) << c.extraZeros;
    } else {
      EXPECT_TRUE(px.empty());
      EXPECT_EQ(w, -1);
      EXPECT_NE(console.text.find("inflates to more than the 2 x 1 image needs (7 bytes)"), std::string::npos)
          << console.text;
      const DecodedImage quiet = PNG_DecodeQuiet(file.data(), static_cast<uint32_t>(file.size()));
      EXPECT_EQ(quiet.pixels, nullptr);
    }
  }
}

class PngWrite : public ImageDecode {
 protected:
  TempSaveArea area{"vm_pngwrite"};
  const std::filesystem::path& root = area.root;
};

TEST_F(PngWrite, RoundTripIsEightBitRgba) {
  std::vector<uint8_t> pixels(3 * 2 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11 + 1);
  ASSERT_TRUE(write_png_file("shots/a.png", pixels.data(), 3, 2));
  std::vector<uint8_t> file;
  ASSERT_TRUE(LoadSave_ReadWholeFile((root / "save/shots/a.png").string(), file));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.format, PNG_FORMAT_RGBA);
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(back, pixels);
}

// The sizes a PNG may have are the writer's to judge: a size it refuses fails
// its header stage with that stage's message, and an image wider than any the
// decoders take in is still written.
TEST_F(PngWrite, SizesAreJudgedByTheHeaderStage) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kMaxImageSide + 1) * 4, 0x7F);
  for (const auto& [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 1}}) {
    console.text.clear();
    EXPECT_FALSE(write_png_file("refused.png", pixels.data(), w, h)) << w << " x " << h;
    EXPECT_EQ(console.text, "[write_png_file] Error during writing header\n") << w << " x " << h;
  }
  EXPECT_FALSE(std::filesystem::exists(root / "save/refused.png"));

  console.text.clear();
  ASSERT_TRUE(write_png_file("wide.png", pixels.data(), kMaxImageSide + 1, 1));
  EXPECT_EQ(console.text, "");
  std::vector<uint8_t> file;
  ASSERT_TRUE(LoadSave_ReadWholeFile((root / "save/wide.png").string(), file));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  EXPECT_EQ(image.width, static_cast<png_uint_32>(kMaxImageSide + 1));
  EXPECT_EQ(image.height, 1u);
  png_image_free(&image);
}

TEST_F(PngWrite, FailedSaveLeavesNoPartialFile) {
  std::vector<uint8_t> pixels(4, 0xFF);
  ASSERT_TRUE(write_png_file("keep.png", pixels.data(), 1, 1));
  std::vector<uint8_t> before;
  ASSERT_TRUE(LoadSave_ReadWholeFile((root / "save/keep.png").string(), before));

  // Bad sizes fail before anything is written; the old file stays whole.
  EXPECT_FALSE(write_png_file("keep.png", pixels.data(), 0, 1));
  EXPECT_FALSE(write_png_file("keep.png", nullptr, 1, 1));
  std::vector<uint8_t> after;
  ASSERT_TRUE(LoadSave_ReadWholeFile((root / "save/keep.png").string(), after));
  EXPECT_EQ(after, before);

  // A target that cannot be replaced (a folder of that name) fails without leftovers.
  std::filesystem::create_directories(root / "save/blocked.png/inner");
  EXPECT_FALSE(write_png_file("blocked.png", pixels.data(), 1, 1));
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(root / "save")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // keep.png and the folder

  // Names outside the save area are refused.
  EXPECT_FALSE(write_png_file("../escape.png", pixels.data(), 1, 1));
  EXPECT_FALSE(std::filesystem::exists(root / "escape.png"));
}

}  // namespace

namespace {

// Every file of the decoders' fuzz corpus decodes or fails cleanly (inputs
// that once broke a decoder are kept there).
TEST_F(ImageDecode, FuzzCorpusReplays) {
  const char* source = std::getenv("VELMORANT_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "VELMORANT_SOURCE_DIR not set";
  const std::filesystem::path dir = std::filesystem::path(source) / "fuzz/corpus/image_decode";
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  int files = 0, decoded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::vector<uint8_t> data;
    ASSERT_TRUE(LoadSave_ReadWholeFile(entry.path().string(), data));
    int32_t w = 0, h = 0;
    uint32_t* px = Image_DecodeAny(data.data(), static_cast<uint32_t>(data.size()), &w, &h);
    if (px) {
      ++decoded;
      EXPECT_EQ(MemoryManager::GetSize(px), static_cast<uint32_t>(w) * h * 4) << entry.path();
    }
    KW_FREE(px);
    ++files;
  }
  EXPECT_GT(files, 0);
  EXPECT_GT(decoded, 0);
}

}  // namespace
