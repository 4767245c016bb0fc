// Fonts and text: line splitting, measures, alignment, package glyphs,
// sprite fonts, TrueType faces and the text built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/function_table.h"
#include "runner/core/utf8.h"
#include "runner/draw/background.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/font.h"
#include "runner/draw/sprite.h"
#include "runner/draw/sprite_runtime.h"
#include "runner/draw/text.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/texture.h"
#include "runner/world/instance.h"
#include "tests/draw/draw_fixture.h"

namespace {

using drawtest::Vertices;

// Every character from ' ' to '~' advances 10 and is 15 high; '!' advances
// 11 so that halving its width rounds; 9647 is the missing-glyph mark.
class TextTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    texture = GR_Texture_Create(256, 256, false);
    pages.assign(1, TPageEntry{16, 32, 128, 128, 0, 0, 128, 128, 128, 128, static_cast<int16_t>(texture)});
    package::Font record;
    record.typeface = "Fixture";
    record.size = 12;
    record.texturePage = 0;
    for (int c = 32; c < 127; ++c)
      record.glyphs.push_back({static_cast<uint16_t>(c), int16_t((c - 32) % 10 * 12), int16_t((c - 32) / 10 * 16),
                               c == '!' ? int16_t(11) : int16_t(10), 15, c == '!' ? int16_t(11) : int16_t(10), 0});
    auto* f = new CFontKW;
    f->LoadFromChunk(record, pages);
    Font_Set(0, f);
    Draw_SetFont(0);
    Draw_SetAlignH(0);
    Draw_SetAlignV(0);
  }
  void TearDown() override {
    Font_FreeAll();
    Text_Shutdown();
    GR_Texture_Free(texture);
    RecordingTest::TearDown();
  }
  // The one quad of a single glyph drawn since the last call, and the
  // texture slot of the current font; false (with the failure said) when the
  // drawing was not that.
  bool OneGlyphQuad(std::vector<VertexColourTex>* v, const TextureSlot** slot) {
    const auto draws = Drawn();
    if (draws.size() != 1u) {
      ADD_FAILURE() << draws.size() << " draws where one glyph makes one";
      return false;
    }
    *v = Vertices<VertexColourTex>(draws[0]);
    const CFontKW* f = Text_Font();
    *slot = f ? GR_Texture_GetSlot(f->TextureId()) : nullptr;
    EXPECT_EQ(v->size(), 6u);
    EXPECT_NE(*slot, nullptr);
    return v->size() == 6u && *slot != nullptr;
  }
  // Top-left corners of the glyph quads drawn since the last call.
  std::vector<std::pair<float, float>> QuadCorners() {
    std::vector<std::pair<float, float>> out;
    for (const auto& d : Drawn()) {
      auto v = Vertices<VertexColourTex>(d);
      for (size_t i = 0; i + 5 < v.size(); i += 6) out.emplace_back(v[i].x, v[i].y);
    }
    return out;
  }

  int32_t texture = -1;
  std::vector<TPageEntry> pages;
};

std::string Narrow(const uint16_t* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<char>(*s);
  return out;
}

// "#" turns into a line break and "\#" into a "#", walking the text by
// characters as the text code reads them (1 to 3 bytes by the lead byte);
// the count is of the result's characters, a multi-byte one counted once.
TEST(HashToNewline, HashesBecomeLineBreaks) {
  struct Case {
    const char* in;
    const char* out;
    int count;
  };
  const Case cases[] = {
      {"Line 1#Line 2", "Line 1\rLine 2", 13},
      {"a\\#b", "a#b", 3},
      {"#x", "\rx", 2},
      {"\xc3\xa9#\xe2\x82\xac", "\xc3\xa9\r\xe2\x82\xac", 3},
      {"a\\\\#b", "a\\#b", 4},
      {"\\##", "#\r", 2},
      // A "#" inside a character cut short is a byte of that character.
      {"\xc3#x", "\xc3#x", 2},
      {"\xe2\x82#a", "\xe2\x82#a", 2},
      {"\xf0#ab", "\xf0#ab", 2},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(Text_HashToNewline(text), c.count) << c.in;
    EXPECT_STREQ(text.c_str(), c.out);
  }
}

TEST_F(TextTest, SplitsLinesAtHashesBreaksAndWidths) {
  struct Case {
    const char* text;
    int32_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"a#b", -1, {"a", "b"}},
      {"a\\#b", -1, {"a#b"}},
      {"a\r\nb", -1, {"a", "b"}},
      {"a\n\rb", -1, {"a", "b"}},
      {"a\r\n\r\nb", -1, {"a", "", "b"}},
      {"a##b", -1, {"a", "", "b"}},
      {"aaaa bbbb", -1, {"aaaa bbbb"}},
      {"aaaa bbbb", 50, {"aaaa", "bbbb"}},
      {"aaaaaaaaaaaa", 50, {"aaaaa", "aaaaa", "aa"}},
      {"aaaa", 5, {}},
      {" aaaa", 5, {}},
      // The spaces a cut moves back over start the next line.
      {"ab  cd", 30, {"ab", " cd"}},
      {"aaaa   bbbb", 50, {"aaaa", "  bbbb"}},
      {"aa  bbb", 50, {"aa", " bbb"}},
      {" ab cd", 40, {" ab", "cd"}},
      // A word too long for its line is cut at the last space after the
      // line's start; the space that starts the line is not one of them.
      {" aaaaaa", 50, {" aaaaa", "a"}},
      {"  aaaaaa", 50, {" aaaaa", "a"}},
      {" a bbbbbb", 50, {" a", "bbbbb", "b"}},
      {"a#bb", 100, {"a", "bb"}},
      {"a\nb", 100, {"a\nb"}},  // only CR ends a wrapped line
      {"", -1, {}},
  };
  for (const Case& c : cases) {
    TextLines lines;
    Text_SplitLines(c.text, c.width, &lines);
    std::vector<std::string> got;
    for (size_t i = 0; i < lines.Count(); ++i) got.push_back(Narrow(lines.Line(i)));
    EXPECT_EQ(got, c.lines) << '"' << c.text << "\" width " << c.width;
  }
}

TEST_F(TextTest, MeasuresWidthAndHeight) {
  EXPECT_EQ(Text_StringWidth("", -1, -1), 0);
  EXPECT_EQ(Text_StringWidth("ab#abc", -1, -1), 30);
  EXPECT_EQ(Text_StringWidth("a!", -1, -1), 21);
  EXPECT_EQ(Text_StringHeight("", -1, -1), 0);
  EXPECT_EQ(Text_StringHeight("a#b", -1, -1), 30);
  EXPECT_EQ(Text_StringHeight("a#b#c", 20, -1), 55);
  EXPECT_EQ(Text_StringHeight("aaaa bbbb", -1, 50), 30);
}

TEST_F(TextTest, AlignmentOffsetsTheLines) {
  Draw_SetAlignH(1);
  Draw_TextExt(100, 50, "!", -1, -1);
  auto q = QuadCorners();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].first, 95);  // 11 / 2 = 5 pixels left of x

  Draw_SetAlignH(2);
  Draw_TextExt(100, 50, "ab", -1, -1);
  q = QuadCorners();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].first, 80);
  EXPECT_FLOAT_EQ(q[1].first, 90);

  Draw_SetAlignH(7);
  EXPECT_EQ(Draw_GetAlignH(), 0);
  Draw_SetAlignV(1);
  Draw_TextExt(10, 100, "a#b#c", 15, -1);
  q = QuadCorners();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_FLOAT_EQ(q[0].second, 78);  // 3 x 15 / 2 = 22 above y
  EXPECT_FLOAT_EQ(q[2].second, 108);

  Draw_SetAlignV(2);
  Draw_TextExt(10, 100, "a##b", -1, -1);  // the empty line still takes its place
  q = QuadCorners();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].second, 55);
  EXPECT_FLOAT_EQ(q[1].second, 85);
}

// Turned text steps from line to line along the angle, which goes from
// degrees to radians with the single-precision value of pi like every other
// angle: at 10 degrees each line starts sin(10) x separation to the right.
TEST_F(TextTest, TurnedLinesStepAlongTheAngle) {
  constexpr double kPi = 3.1415927410125732;
  const float rad = static_cast<float>(10.0 * kPi / 180.0);
  const float s = std::sin(rad), c = std::cos(rad);
  Draw_TextExtTransformed(0, 0, "a#a", 1000, -1, 1, 1, 10);
  const auto q = QuadCorners();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].first - q[0].first, s * 1000.0f);
  EXPECT_EQ(q[1].second - q[0].second, c * 1000.0f);
}

// The line step s x ys x sep and the start moved back by lines x step / 2
// are each formed in double precision and rounded to a float once; in single
// precision both came out a step or two of the last bit off at this angle
// and scale.
TEST_F(TextTest, TurnedLineStepAndStartRoundOnce) {
  constexpr double kPi = 3.1415927410125732;
  const float rad = static_cast<float>(33.0 * kPi / 180.0);
  const double s = std::sin(rad), c = std::cos(rad);
  const float stepX = static_cast<float>(s * 1.3f * 23), stepY = static_cast<float>(c * 1.3f * 23);
  const float startX = static_cast<float>(10 - 3.0 * stepX / 2), startY = static_cast<float>(20 - 3.0 * stepY / 2);
  Draw_SetAlignV(1);
  Draw_TextExtTransformed(10, 20, "a#a#a", 23, -1, 1, 1.3f, 33);
  const auto q = QuadCorners();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].first, startX);
  EXPECT_EQ(q[0].second, startY);
  EXPECT_EQ(q[1].first, startX + stepX);
  EXPECT_EQ(q[1].second, startY + stepY);

  // Centred, each line moves back along the angle by h = -(width x xs x 0.5),
  // kept as a float, and x + c h and y - s h are each rounded once (in single
  // precision the first line started at x -6.08837891).
  Draw_SetAlignH(1);
  Draw_TextExtTransformed(10, 20, "a#a#a", 23, -1, 0.7f, 0.7f, 33);
  const auto centred = QuadCorners();
  ASSERT_EQ(centred.size(), 3u);
  const float h = static_cast<float>(-(10 * static_cast<double>(0.7f) * 0.5));
  const float startX7 = static_cast<float>(10 - 3.0 * static_cast<float>(s * 0.7f * 23) / 2);
  const float startY7 = static_cast<float>(20 - 3.0 * static_cast<float>(c * 0.7f * 23) / 2);
  EXPECT_EQ(centred[0].first, static_cast<float>(startX7 + c * h));
  EXPECT_EQ(centred[0].second, static_cast<float>(startY7 - s * h));
}

TEST_F(TextTest, PackageGlyphQuadAndAdvance) {
  // The glyph record (32, 11, 2, 7, 15, 7, 0, 0).
  package::Font record;
  record.typeface = "Space";
  record.texturePage = 0;
  record.glyphs.push_back({32, 11, 2, 7, 15, 7, 0});
  auto* f = new CFontKW;
  f->LoadFromChunk(record, pages);
  Font_Set(1, f);
  Draw_SetFont(1);
  EXPECT_EQ(f->GetHeight(), 15);
  Draw_SetColour(0x00FF00);
  Draw_SetAlpha(0.5f);
  Draw_TextExt(20, 30, "  ", -1, -1);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  const auto v = Vertices<VertexColourTex>(draws[0]);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[0].x, 20);
  EXPECT_FLOAT_EQ(v[0].y, 30);
  EXPECT_FLOAT_EQ(v[2].x, 27);  // bottom right: 7 x 15
  EXPECT_FLOAT_EQ(v[2].y, 45);
  EXPECT_FLOAT_EQ(v[6].x, 27);  // the second space starts one advance on
  const TextureSlot* s = GR_Texture_GetSlot(texture);
  EXPECT_FLOAT_EQ(v[0].u, (16 + 11) * s->inverseWidth);
  EXPECT_FLOAT_EQ(v[0].v, (32 + 2) * s->inverseHeight);
  EXPECT_FLOAT_EQ(v[2].u, (16 + 11 + 7) * s->inverseWidth);
  EXPECT_EQ(v[0].colour >> 24, 127u);
  EXPECT_EQ(v[0].colour & 0xFFFFFF, 0x00FF00u);
}

// A glyph's corners and the pen's advance are each formed in double precision
// and rounded once: with a scale of 0.1 x 0.3, a glyph 13 x 7 advancing 9,
// drawn at (1, 3), rounding each product to single precision first would put
// the right edge, the bottom and the second glyph a unit in the last place
// off. The same holds for a turned run.
TEST_F(TextTest, GlyphCornersAndAdvanceAreRoundedOnce) {
  package::Font record;
  record.typeface = "Scaled";
  record.texturePage = 0;
  record.xScale = 0.1f;
  record.yScale = 0.3f;
  record.glyphs.push_back({'!', 0, 0, 13, 7, 9, 0});
  CFontKW f;
  f.LoadFromChunk(record, pages);
  const uint16_t text[] = {'!', '!', 0};
  const double xs = 0.1f, ys = 0.3f;
  Drawn();
  f.DrawString(1, 3, text, 0xFFFFFF, 1);
  auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  auto v = Vertices<VertexColourTex>(draws[0]);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[2].x, static_cast<float>(1 + 13 * xs));  // bottom right
  EXPECT_EQ(v[2].y, static_cast<float>(3 + 7 * ys));
  EXPECT_EQ(v[6].x, static_cast<float>(1 + 9 * xs));  // the second glyph's left edge

  const float angle = 30, rad = static_cast<float>(angle * 0.01745329238474369);
  const double s = std::sin(rad), c = std::cos(rad);
  f.DrawStringTransformed(1, 3, text, 0.1f, 0.3f, angle, 0xFFFFFF, 1);
  draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  v = Vertices<VertexColourTex>(draws[0]);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[1].x, static_cast<float>(1 + c * (13 * xs)));  // top right
  EXPECT_EQ(v[1].y, static_cast<float>(3 - s * (13 * xs)));
  EXPECT_EQ(v[2].x, static_cast<float>(1 + c * (13 * xs) + s * (7 * ys)));  // bottom right
  const float penX = static_cast<float>(1 + c * xs * 9), penY = static_cast<float>(3 - s * xs * 9);
  EXPECT_EQ(v[6].x, penX);  // the second glyph's top left
  EXPECT_EQ(v[6].y, penY);
}

// A run of one colour turned by less than 0.001 degree is drawn unturned. A
// run of blended colours draws each glyph as a general quad, which turns its
// corners only from 0.01 radian on: below that a glyph stays square to the
// screen while the pen still steps along the angle.
TEST_F(TextTest, BlendedRunsTurnGlyphCornersFromOneHundredthOfARadian) {
  package::Font record;
  record.typeface = "Wide";
  record.texturePage = 0;
  record.glyphs.push_back({'!', 0, 0, 13, 7, 9, 0});
  CFontKW f;
  f.LoadFromChunk(record, pages);
  const uint16_t text[] = {'!', '!', 0};
  const auto quads = [&] {
    const auto draws = Drawn();
    EXPECT_EQ(draws.size(), 1u);
    return draws.empty() ? std::vector<VertexColourTex>{} : Vertices<VertexColourTex>(draws[0]);
  };
  Drawn();
  f.DrawStringTransformed(1, 3, text, 1, 1, 0.0005f, 0xFFFFFF, 1);
  auto v = quads();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[1].y, 3.0f);  // top right, one colour: unturned
  EXPECT_EQ(v[7].y, 3.0f);  // and the pen did not turn either
  const struct {
    float degrees;
    bool cornersTurn;
  } cases[] = {{0.0005f, false}, {0.5f, false}, {1.0f, true}};  // 0.5 degree is 0.0087 radian
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    const float rad = static_cast<float>(c.degrees * 0.01745329238474369);
    const double sn = std::sin(rad), cs = std::cos(rad);
    f.DrawStringTransformedColour(1, 3, text, 1, 1, c.degrees, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    v = quads();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].y, 3.0f);
    EXPECT_EQ(v[1].y, c.cornersTurn ? static_cast<float>(3 - sn * 13) : 3.0f);  // top right
    // The second glyph starts one turned advance on.
    EXPECT_EQ(v[6].x, static_cast<float>(1 + cs * 9));
    EXPECT_EQ(v[6].y, static_cast<float>(3 - sn * 9));
  }
}

// The record's packed word gives the charset, taken when not 0, and the
// antialiasing level as its byte less one, taken when the byte is not 0: a
// byte of 0 (read as -1) leaves the default level 0.
TEST_F(TextTest, PackageFontCharsetAndAntialias) {
  const struct {
    uint8_t charset;
    int32_t antiAlias;
    int32_t wantCharset, wantAntialias;
  } cases[] = {{0, -1, 0, 0}, {0, 0, 0, 0}, {1, 2, 1, 2}, {204, 3, 204, 3}};
  for (const auto& c : cases) {
    package::Font record;
    record.typeface = "Packed";
    record.texturePage = 0;
    record.charset = c.charset;
    record.antiAlias = c.antiAlias;
    CFontKW f;
    f.LoadFromChunk(record, pages);
    EXPECT_EQ(f.charset, c.wantCharset) << int{c.charset};
    EXPECT_EQ(f.antialias, c.wantAntialias) << c.antiAlias;
  }
}

// A package whose glyph records are out of character order still has each
// of them found.
TEST_F(TextTest, PackageGlyphsOutOfOrderAreAllFound) {
  package::Font record;
  record.typeface = "Shuffled";
  record.texturePage = 0;
  for (uint16_t c : {uint16_t{'c'}, uint16_t{'a'}, uint16_t{'d'}, uint16_t{'b'}})
    record.glyphs.push_back({c, 0, 0, 4, 4, static_cast<int16_t>(c - 'a' + 1), 0});
  CFontKW f;
  f.LoadFromChunk(record, pages);
  for (uint16_t c : {uint16_t{'a'}, uint16_t{'b'}, uint16_t{'c'}, uint16_t{'d'}})
    EXPECT_EQ(f.GetShift(c), c - 'a' + 1) << static_cast<char>(c);
}

// Glyph sizes are unsigned 16-bit fields: the font's height is the largest
// glyph height read so, past 32767 too.
TEST_F(TextTest, PackageFontHeightIsTheTallestUnsignedGlyph) {
  package::Font record;
  record.typeface = "Tall";
  record.texturePage = 0;
  record.glyphs.push_back({'a', 0, 0, 4, 15, 4, 0});
  record.glyphs.push_back({'b', 0, 0, 4, static_cast<int16_t>(40000 - 65536), 4, 0});
  CFontKW f;
  f.LoadFromChunk(record, pages);
  EXPECT_EQ(f.GetHeight(), 40000);
}

// A package font has no alpha image: making its own texture makes none, and
// it goes on drawing from its page entry.
TEST_F(TextTest, PackageFontMakesNoTextureOfItsOwn) {
  CFontKW* f = Font_Data(0);
  ASSERT_NE(f->Entry(), nullptr);
  EXPECT_GT(f->textureWidth, 0);
  f->InitTexture();
  EXPECT_EQ(f->TextureId(), -1);
  Draw_TextExt(0, 0, "a", -1, -1);
  EXPECT_EQ(QuadCorners().size(), 1u);
}

TEST_F(TextTest, MissingCharactersUseTheMarkOrNothing) {
  package::Font record;
  record.typeface = "Marked";
  record.texturePage = 0;
  record.glyphs.push_back({'a', 0, 0, 5, 9, 6, 0});
  record.glyphs.push_back({kMissingGlyphMark, 40, 0, 8, 9, 9, 1});
  auto* f = new CFontKW;
  f->LoadFromChunk(record, pages);
  Font_Set(1, f);
  Draw_SetFont(1);
  EXPECT_EQ(Text_StringWidth("a\xC3\xA9", -1, -1), 15);
  Draw_TextExt(0, 0,
               "\xC3\xA9"
               "a",
               -1, -1);
  auto q = QuadCorners();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[0].first, 1);  // the mark, with its offset
  EXPECT_FLOAT_EQ(q[1].first, 9);

  Draw_SetFont(0);  // no mark in this font: nothing drawn, no advance
  EXPECT_EQ(Text_StringWidth("\xC3\xA9"
                             "a",
                             -1, -1),
            10);
  Draw_TextExt(0, 0,
               "\xC3\xA9"
               "a",
               -1, -1);
  q = QuadCorners();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].first, 0);
}

TEST_F(TextTest, MissingFontSelectsTheDefaultFont) {
  Draw_SetFont(42);
  EXPECT_EQ(Draw_GetFont(), -1);
  CFontKW* f = Text_Font();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name, "debug");
  EXPECT_EQ(f->Glyphs().size(), 105u);
  EXPECT_GT(Text_StringWidth("abc", -1, -1), 0);
  EXPECT_EQ(Text_StringHeight("a#b", -1, -1), 2 * f->GetHeight());
}

// The default font's quads reach half a pixel past each glyph; their
// texture coordinates reach as far, so a glyph is drawn pixel for pixel.
TEST_F(TextTest, DefaultFontGlyphsMapOneTexelToOnePixel) {
  Draw_SetFont(-1);
  Draw_TextExt(10, 20, "A", -1, -1);
  std::vector<VertexColourTex> v;
  const TextureSlot* slot = nullptr;
  ASSERT_TRUE(OneGlyphQuad(&v, &slot));
  const int32_t width = Text_DefaultFontBoxes()[('A' - 32) * 4 + 2];
  EXPECT_FLOAT_EQ(v[1].x - v[0].x, width + 1.0f) << "the quad: the glyph and half a pixel each side";
  EXPECT_NEAR((v[1].u - v[0].u) / slot->inverseWidth, v[1].x - v[0].x, 1e-3);
  EXPECT_NEAR((v[4].v - v[0].v) / slot->inverseHeight, v[4].y - v[0].y, 1e-3);
}

// Coloured text draws each glyph's own rectangle, without the pad, and its
// texture coordinates cover that rectangle alone.
TEST_F(TextTest, DefaultFontColouredGlyphsCoverTheirRectangleOnly) {
  Draw_SetFont(-1);
  Draw_TextExtColour(10, 20, "A", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
  std::vector<VertexColourTex> v;
  const TextureSlot* slot = nullptr;
  ASSERT_TRUE(OneGlyphQuad(&v, &slot));
  const uint8_t* box = Text_DefaultFontBoxes() + ('A' - 32) * 4;
  EXPECT_FLOAT_EQ(v[0].x, 10.0f);
  EXPECT_FLOAT_EQ(v[1].x - v[0].x, box[2]);
  EXPECT_FLOAT_EQ(v[0].u, static_cast<float>(box[0] * slot->inverseWidth));
  EXPECT_FLOAT_EQ(v[1].u, static_cast<float>((box[0] + box[2]) * slot->inverseWidth));
  EXPECT_FLOAT_EQ(v[0].v, static_cast<float>(box[1] * slot->inverseHeight));
  EXPECT_FLOAT_EQ(v[4].v, static_cast<float>((box[1] + box[3]) * slot->inverseHeight));
}

TEST_F(TextTest, ColouredTextBlendsAcrossEachLine) {
  Draw_TextExtColour(0, 0, "ab", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 1u);
  const auto v = Vertices<VertexColourTex>(draws[0]);
  ASSERT_EQ(v.size(), 12u);
  // Vertex colours are A R G B; engine colours are B G R.
  EXPECT_EQ(v[0].colour, 0xFFFF0000u);  // left edge: c1
  EXPECT_EQ(v[7].colour, 0xFF0000FFu);  // right edge: c2
  EXPECT_EQ(v[1].colour, v[6].colour);  // the middle is shared
  Draw_TextExtColour(0, 0, "ab", -1, -1, 0x123456, 0x123456, 0x123456, 0x123456, 1.0f);
  const auto same = Drawn();
  ASSERT_EQ(same.size(), 1u);
  Draw_SetColour(0x123456);
  Draw_TextExt(0, 0, "ab", -1, -1);
  const auto plain = Drawn();
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(same[0].vertices, plain[0].vertices);
}

// A text drawn again with the same font and wrap width (as outlined text is,
// five times a frame) is not laid out again, and the same picture is drawn
// from the kept layout; another width, another font or a text not drawn
// for a while is laid out anew.
TEST_F(TextTest, LayoutsAreKeptForTheSameTextFontAndWidth) {
  const TextLayoutStats before = Text_LayoutStats();
  Draw_SetAlignH(1);
  Draw_TextExtColour(50, 20, "ab cd#efg", -1, 30, 0x112233, 0x112233, 0x112233, 0x112233, 1.0f);
  const auto first = Drawn();
  Draw_TextExtColour(50, 20, "ab cd#efg", -1, 30, 0x112233, 0x112233, 0x112233, 0x112233, 1.0f);
  const auto again = Drawn();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].vertices, first[0].vertices);
  EXPECT_EQ(Text_LayoutStats().laidOut, before.laidOut + 1);
  EXPECT_EQ(Text_LayoutStats().reused, before.reused + 1);

  Draw_TextExtColour(50, 20, "ab cd#efg", -1, -1, 0x112233, 0x112233, 0x112233, 0x112233, 1.0f);
  EXPECT_NE(Drawn()[0].vertices, first[0].vertices);  // unwrapped: "ab cd" on one line
  Draw_SetFont(-1);
  Draw_TextExtColour(50, 20, "ab cd#efg", -1, 30, 0x112233, 0x112233, 0x112233, 0x112233, 1.0f);
  Drawn();
  EXPECT_EQ(Text_LayoutStats().laidOut, before.laidOut + 3);

  Draw_SetFont(0);
  for (int i = 0; i < 8; ++i) Draw_TextExt(0, 0, std::to_string(i).c_str(), -1, -1);
  Drawn();
  Draw_TextExtColour(50, 20, "ab cd#efg", -1, 30, 0x112233, 0x112233, 0x112233, 0x112233, 1.0f);
  const auto late = Drawn();
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].vertices, first[0].vertices);
  EXPECT_EQ(Text_LayoutStats().laidOut, before.laidOut + 12);  // pushed out by eight others
}

TEST_F(TextTest, SpriteFontTakesOneFramePerCharacter) {
  auto* s = new CSprite;
  s->frameCount = 2;
  s->width = 16;
  s->height = 20;
  Sprite_Set(3, s);
  CFontKW f(3, "ABC", false, 2);
  ASSERT_EQ(f.Glyphs().size(), 3u);
  EXPECT_EQ(f.Glyphs()[0].ch, ' ');
  EXPECT_EQ(f.GetShift('A'), 18);
  EXPECT_EQ(f.GetShift('B'), 18);
  EXPECT_EQ(f.GetShift(' '), 18);
  EXPECT_EQ(f.GetShift('C'), 0);
  EXPECT_EQ(f.first, 32);
  EXPECT_EQ(f.last, 35);
  EXPECT_EQ(f.GetHeight(), 20);
  CFontKW none(99, "AB", false, 0);
  EXPECT_TRUE(none.Glyphs().empty());
  Sprite_Set(3, nullptr);
}

// The added space advances as far as the widest glyph, also when a
// separation below minus the frame width makes every advance negative.
TEST_F(TextTest, AddedSpaceTakesTheLargestShiftEvenWhenNegative) {
  auto* s = new CSprite;
  s->frameCount = 2;
  s->width = 16;
  s->height = 20;
  Sprite_Set(3, s);
  CFontKW f(3, "AB", false, -20);
  ASSERT_EQ(f.Glyphs().size(), 3u);
  EXPECT_EQ(f.GetShift('A'), -4);
  EXPECT_EQ(f.GetShift(' '), -4);
  Sprite_Set(3, nullptr);
}

// A proportional sprite font measures each frame by where its page entry
// draws it inside the full image (target offset and target width), not by
// its size on the texture page, which is smaller when the page holds the
// frame scaled down.
TEST_F(TextTest, ProportionalSpriteFontMeasuresTheFramesTargetBox) {
  TPageEntry scaled{0, 0, 5, 8, 2, 0, 10, 16, 16, 20, 0};
  TPageEntry whole{8, 0, 16, 20, 0, 0, 16, 20, 16, 20, 0};
  auto* s = new CSprite;
  s->frameCount = 2;
  s->width = 16;
  s->height = 20;
  s->entries = {&scaled, &whole};
  Sprite_Set(3, s);
  CFontKW f(3, "AB", true, 1);
  EXPECT_EQ(f.GetShift('A'), 11);  // target width 10 + separation 1
  EXPECT_EQ(f.GetGlyph('A')->offset, -2);
  EXPECT_EQ(f.GetShift('B'), 17);
  s->entries.clear();
  Sprite_Set(3, nullptr);
}

// A sprite font draws glyph i as frame i at the pen plus its offset, the
// space only advancing; turned by less than a thousandth of a degree it is
// drawn as unturned text is.
TEST_F(TextTest, SpriteFontDrawsFramesAlongThePen) {
  TPageEntry a{0, 0, 100, 100, 0, 0, 100, 100, 100, 100, static_cast<int16_t>(texture)};
  TPageEntry b{100, 0, 100, 100, 0, 0, 100, 100, 100, 100, static_cast<int16_t>(texture)};
  auto* s = new CSprite;
  s->frameCount = 2;
  s->width = 100;
  s->height = 100;
  s->cullRadius = 200;
  s->entries = {&a, &b};
  Sprite_Set(3, s);
  CFontKW f(3, "AB", false, 5);  // every glyph advances 100 + 5
  const uint16_t text[] = {'B', ' ', 'A', 0};
  f.DrawString(10, 20, text, 0xFFFFFF, 1);
  const auto flat = Drawn();
  std::vector<VertexColourTex> v;
  for (const auto& d : flat) {
    auto part = Vertices<VertexColourTex>(d);
    v.insert(v.end(), part.begin(), part.end());
  }
  ASSERT_EQ(v.size(), 12u);  // two frames; the space draws nothing
  const TextureSlot* slot = GR_Texture_GetSlot(texture);
  EXPECT_FLOAT_EQ(v[0].x, 10);
  EXPECT_FLOAT_EQ(v[0].y, 20);
  EXPECT_FLOAT_EQ(v[0].u, 100 * slot->inverseWidth);  // 'B' is frame 1
  EXPECT_FLOAT_EQ(v[6].x, 10 + 2 * 105);              // after 'B' and the space
  EXPECT_FLOAT_EQ(v[6].u, 0);
  const auto flatVertices = [&] {
    std::vector<uint8_t> all;
    for (const auto& d : flat) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    return all;
  }();
  f.DrawStringTransformed(10, 20, text, 1, 1, 0.0005f, 0xFFFFFF, 1);
  std::vector<uint8_t> turned;
  for (const auto& d : Drawn()) turned.insert(turned.end(), d.vertices.begin(), d.vertices.end());
  EXPECT_EQ(turned, flatVertices);
  s->entries.clear();
  Sprite_Set(3, nullptr);
}

TEST_F(TextTest, BuiltinsDrawValuesAsText) {
  Draw_RegisterTextBuiltins();
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("draw_text", &id));
  BuiltinRoutine drawText = Function_Entry(id)->routine;
  RValue args[3] = {MakeReal(0), MakeReal(0), MakeReal(2.5)};
  RValue result = MakeUndefined();
  drawText(&result, nullptr, nullptr, 3, args);
  EXPECT_EQ(QuadCorners().size(), 4u);  // "2.50"
  args[2] = MakeReal(3);
  drawText(&result, nullptr, nullptr, 3, args);
  EXPECT_EQ(QuadCorners().size(), 1u);

  ASSERT_TRUE(Function_Find("string_width", &id));
  RValue text = MakeUndefined();
  RValue_SetString(&text, "ab#abcd");
  Function_Entry(id)->routine(&result, nullptr, nullptr, 1, &text);
  EXPECT_EQ(result.real, 40);
  RValue_Free(&text);

  ASSERT_TRUE(Function_Find("font_get_uvs", &id));
  RValue font = MakeReal(0);
  RValue uvs = MakeUndefined();
  Function_Entry(id)->routine(&uvs, nullptr, nullptr, 1, &font);
  RValue e = MakeUndefined();
  ASSERT_TRUE(RValue_GetElement(&e, &uvs, 2));
  EXPECT_FLOAT_EQ(static_cast<float>(e.real), (16.0f + 128.0f) / 256.0f);
  RValue_Free(&uvs);
  Function_Free();
}

TEST_F(TextTest, TextureQueriesOfSprites) {
  Draw_RegisterTextBuiltins();
  TPageEntry entry{0, 0, 32, 16, 0, 0, 32, 16, 32, 16, static_cast<int16_t>(texture)};
  auto* s = new CSprite;
  s->frameCount = 1;
  s->width = 32;
  s->height = 16;
  s->entries = {&entry};
  Sprite_Set(2, s);
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("sprite_get_uvs", &id));
  RValue args[2] = {MakeReal(2), MakeReal(0)};
  RValue uvs = MakeUndefined();
  Function_Entry(id)->routine(&uvs, nullptr, nullptr, 2, args);
  RValue e = MakeUndefined();
  ASSERT_TRUE(RValue_GetElement(&e, &uvs, 0));
  EXPECT_EQ(e.real, 0);
  ASSERT_TRUE(RValue_GetElement(&e, &uvs, 2));
  EXPECT_EQ(e.real, 0.125);  // 32 of a 256-wide page
  RValue_Free(&uvs);
  // A trimmed frame: its place on the page, its trim offsets and the share
  // of the full image it stores; an entry without a full-image size counts
  // as storing all of it.
  struct UvCase {
    int16_t boundWidth, boundHeight;
    double values[8];
  };
  for (const UvCase& c : {UvCase{64, 64, {0.25, 0.5, 0.375, 0.5625, 3, 2, 0.5, 0.25}},
                          UvCase{0, 0, {0.25, 0.5, 0.375, 0.5625, 3, 2, 1, 1}}}) {
    SCOPED_TRACE(c.boundWidth);
    entry = TPageEntry{64, 128, 32, 16, 3, 2, 32, 16, c.boundWidth, c.boundHeight, static_cast<int16_t>(texture)};
    Function_Entry(id)->routine(&uvs, nullptr, nullptr, 2, args);
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(RValue_GetElement(&e, &uvs, i));
      EXPECT_EQ(e.real, c.values[i]) << i;
    }
    RValue_Free(&uvs);
  }
  // On a page of 100 x 10 the inverse sizes are single-precision numbers
  // (1 / 100 is 0.00999999977...), so x = 30 gives 0.2999999933, not 0.3.
  const int32_t oddPage = GR_Texture_AddRecord(nullptr, 100, 10);
  entry = TPageEntry{30, 3, 40, 4, 0, 0, 40, 4, 40, 4, static_cast<int16_t>(oddPage)};
  Function_Entry(id)->routine(&uvs, nullptr, nullptr, 2, args);
  const double oddValues[4] = {0.29999999329447746, 0.30000000447034836, 0.6999999843537807, 0.7000000104308128};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(RValue_GetElement(&e, &uvs, i));
    EXPECT_EQ(e.real, oddValues[i]) << i;
  }
  RValue_Free(&uvs);
  GR_Texture_Free(oddPage);
  entry = TPageEntry{0, 0, 32, 16, 0, 0, 32, 16, 32, 16, static_cast<int16_t>(texture)};

  // The same frame handle twice; a missing sprite is reported.
  ASSERT_TRUE(Function_Find("sprite_get_texture", &id));
  RValue a = MakeUndefined(), b = MakeUndefined();
  Function_Entry(id)->routine(&a, nullptr, nullptr, 2, args);
  Function_Entry(id)->routine(&b, nullptr, nullptr, 2, args);
  EXPECT_EQ(a.ptr, b.ptr);
  TPageEntry* resolved = nullptr;
  int32_t textureId = -1;
  ASSERT_TRUE(GR_TextureHandle_Resolve(static_cast<int32_t>(reinterpret_cast<intptr_t>(a.ptr)), &resolved, &textureId));
  EXPECT_EQ(resolved, &entry);
  // The size queries answer for texture ids; a page-entry handle names none.
  const int32_t padded = GR_Texture_Create(100, 60, false);  // a 128 x 64 texture
  struct SizeCase {
    RValue texture;
    double width, height;
  };
  for (const SizeCase& c : {SizeCase{a, 1, 1}, SizeCase{MakeReal(padded), 0.78125, 0.9375}}) {
    RValue w = MakeUndefined(), h = MakeUndefined();
    RValue arg = c.texture;
    ASSERT_TRUE(Function_Find("texture_get_width", &id));
    Function_Entry(id)->routine(&w, nullptr, nullptr, 1, &arg);
    ASSERT_TRUE(Function_Find("texture_get_height", &id));
    Function_Entry(id)->routine(&h, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(w.real, c.width);
    EXPECT_EQ(h.real, c.height);
  }
  GR_Texture_Free(padded);
  ASSERT_TRUE(Function_Find("sprite_get_texture", &id));
  drawtest::g_errors.clear();
  args[0] = MakeReal(77);
  Function_Entry(id)->routine(&a, nullptr, nullptr, 2, args);
  EXPECT_NE(drawtest::Errors().find("Trying to get texture from non-existing sprite."), std::string::npos);
  Sprite_Set(2, nullptr);
  Function_Free();
}

// A negative subimg is the instance's current frame for sprite_get_texture
// only; sprite_get_uvs takes every frame number modulo the frame count.
TEST_F(TextTest, NegativeSubimgIsTheCurrentFrameOnlyForTheTexture) {
  Draw_RegisterTextBuiltins();
  std::vector<TPageEntry> frames;
  for (int16_t i = 0; i < 4; ++i)
    frames.push_back(TPageEntry{int16_t(i * 32), 0, 32, 16, 0, 0, 32, 16, 32, 16, static_cast<int16_t>(texture)});
  auto* s = new CSprite;
  s->frameCount = 4;
  s->width = 32;
  s->height = 16;
  for (TPageEntry& e : frames) s->entries.push_back(&e);
  Sprite_Set(2, s);
  CInstance self(0, 0, 100001, -1, false);
  self.image_index = 1.7f;
  auto call = [&self](const char* name, double subimg) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue args[2] = {MakeReal(2), MakeReal(subimg)};
    RValue r = MakeUndefined();
    Function_Entry(id)->routine(&r, &self, &self, 2, args);
    return r;
  };
  const RValue handle = call("sprite_get_texture", -1);
  TPageEntry* resolved = nullptr;
  int32_t textureId = -1;
  ASSERT_TRUE(
      GR_TextureHandle_Resolve(static_cast<int32_t>(reinterpret_cast<intptr_t>(handle.ptr)), &resolved, &textureId));
  EXPECT_EQ(resolved, &frames[1]);
  struct Case {
    double subimg, left;
  };
  for (const Case c : {Case{-1, 96 / 256.0}, Case{-2, 64 / 256.0}, Case{5, 32 / 256.0}}) {
    RValue uvs = call("sprite_get_uvs", c.subimg);
    RValue e = MakeUndefined();
    ASSERT_TRUE(RValue_GetElement(&e, &uvs, 0)) << c.subimg;
    EXPECT_EQ(e.real, c.left) << c.subimg;
    RValue_Free(&uvs);
  }
  Sprite_Set(2, nullptr);
  Function_Free();
}

// A sprite made at run time has entries of its own only for drawing: what
// scripts get for its frames is the frame's texture id, which texture_exists
// knows; uvs of such a frame are the whole texture. A value naming no texture
// measures 1 in both directions.
TEST_F(TextTest, RunTimeSpriteFramesAreTheirTextureIds) {
  Draw_RegisterTextBuiltins();
  const std::vector<uint32_t> px(16 * 8, 0xFF336699u);
  auto* s = new CSprite;
  ASSERT_TRUE(Sprite_LoadFromBitmapData(s, px.data(), 16, 8, 2, false, false, false, 0, 0, true));
  s->InitTextures();
  s->CreateTexturePageEntries();
  ASSERT_TRUE(s->OwnsEntries());
  Sprite_Set(2, s);
  auto call = [](const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue r = MakeUndefined();
    Function_Entry(id)->routine(&r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return r;
  };
  const RValue handle = call("sprite_get_texture", {MakeReal(2), MakeReal(3)});  // frame 3 is frame 1
  ASSERT_EQ(handle.kind, static_cast<uint32_t>(KIND_PTR));
  EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<intptr_t>(handle.ptr)), s->textures[1]);
  EXPECT_EQ(call("texture_exists", {handle}).real, 1);
  RValue uvs = call("sprite_get_uvs", {MakeReal(2), MakeReal(1)});
  RValue e = MakeUndefined();
  ASSERT_TRUE(RValue_GetElement(&e, &uvs, 2));
  EXPECT_EQ(e.real, 1);
  RValue_Free(&uvs);

  for (double bad : {-1.0, 777.0}) {
    EXPECT_EQ(call("texture_get_width", {MakeReal(bad)}).real, 1) << bad;
    EXPECT_EQ(call("texture_get_height", {MakeReal(bad)}).real, 1) << bad;
  }
  Sprite_Set(2, nullptr);
  Function_Free();
}

// The texture and uv queries name what is missing or not supported, leave
// the result undefined, and give -1 for a vector or skeleton sprite's
// texture.
TEST_F(TextTest, TextureQueriesReportWhatTheyCannotAnswer) {
  Draw_RegisterTextBuiltins();
  auto* s = new CSprite;
  s->frameCount = 1;
  Sprite_Set(2, s);
  struct Case {
    int32_t kind;
    const char* name;
    double resource;
    const char* error;
    bool minusOne;
  };
  const Case cases[] = {
      {kSpriteBitmap, "sprite_get_texture", 77, "Trying to get texture from non-existing sprite.", false},
      {kSpriteBitmap, "sprite_get_uvs", 77, "Trying to get texture from non-existing sprite.", false},
      {kSpriteVector, "sprite_get_texture", 2, "sprite_get_texture: not supported for vector sprites", true},
      {kSpriteSkeleton, "sprite_get_texture", 2, "sprite_get_texture: not supported for skeleton based sprites", true},
      {kSpriteVector, "sprite_get_uvs", 2, "sprite_get_uvs: not supported for vector sprites", false},
      {kSpriteSkeleton, "sprite_get_uvs", 2, "sprite_get_uvs: not supported for vector sprites", false},
      {kSpriteBitmap, "background_get_texture", 99, "Trying to get texture from non-existing background.", false},
      {kSpriteBitmap, "background_get_uvs", 99, "Trying to get texture from non-existing background.", false},
      {kSpriteBitmap, "font_get_texture", 99, "trying to get texture from non-existing font", false},
      {kSpriteBitmap, "font_get_uvs", 99, "trying to get texture from non-existing font", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " of " << c.resource << " kind " << c.kind);
    s->kind = c.kind;
    drawtest::g_errors.clear();
    int32_t id = -1;
    ASSERT_TRUE(Function_Find(c.name, &id));
    RValue args[2] = {MakeReal(c.resource), MakeReal(0)};
    RValue result = MakeUndefined();
    Function_Entry(id)->routine(&result, nullptr, nullptr, Function_Entry(id)->argCount, args);
    ASSERT_EQ(drawtest::g_errors.size(), 1u);
    EXPECT_NE(drawtest::g_errors[0].find(std::string("\r\n") + c.error + "\r\n"), std::string::npos)
        << drawtest::g_errors[0];
    if (c.minusOne) {
      EXPECT_EQ(result.kind, static_cast<uint32_t>(KIND_REAL));
      EXPECT_EQ(result.real, -1);
    } else {
      EXPECT_EQ(result.kind, static_cast<uint32_t>(KIND_UNDEFINED));
    }
  }
  s->kind = kSpriteBitmap;
  Sprite_Set(2, nullptr);
  Function_Free();
}

// A texture handle lives as long as the resource that handed it out shows
// its entry: once the sprite, background or font is deleted or replaced (a
// new object in its slot or another entry in the same one) the handle is
// refused as an illegal texture, and asking again hands out a live one.
TEST_F(TextTest, TextureHandlesEndWithTheirResource) {
  Draw_RegisterTextBuiltins();
  std::vector<TPageEntry> bgPages{TPageEntry{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(texture)},
                                  TPageEntry{8, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<int16_t>(texture)}};
  auto newSprite = [&](size_t page) {
    auto* s = new CSprite;
    s->frameCount = 1;
    s->width = s->height = 8;
    s->entries = {&bgPages[page]};
    return s;
  };
  auto newBackground = [&](int32_t page) {
    auto* b = new CBackground;
    package::Background record;
    record.texturePage = page;
    b->LoadFromChunk(record, bgPages);
    return b;
  };
  auto handle = [](const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue r = MakeUndefined();
    Function_Entry(id)->routine(&r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    EXPECT_EQ(r.kind, static_cast<uint32_t>(KIND_PTR)) << name;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(r.ptr));
  };
  struct Case {
    const char* what;
    const char* builtin;
    std::function<void()> make, end;
  };
  const Case cases[] = {
      {"sprite deleted", "sprite_get_texture", [&] { Sprite_Set(2, newSprite(0)); }, [] { Sprite_Set(2, nullptr); }},
      {"sprite replaced by a new one", "sprite_get_texture", [&] { Sprite_Set(2, newSprite(0)); },
       [&] { Sprite_Set(2, newSprite(0)); }},
      {"sprite given other frames", "sprite_get_texture", [&] { Sprite_Set(2, newSprite(0)); },
       [&] { Sprite_Data(2)->entries = {&bgPages[1]}; }},
      {"background deleted", "background_get_texture", [&] { Background_Set(2, newBackground(0)); },
       [] { Background_Set(2, nullptr); }},
      {"background given another page", "background_get_texture", [&] { Background_Set(2, newBackground(0)); },
       [&] {
         package::Background other;
         other.texturePage = 1;
         Background_Data(2)->LoadFromChunk(other, bgPages);
       }},
      {"font replaced", "font_get_texture", [] {},
       [&] {
         auto* f = new CFontKW;
         package::Font record;
         record.texturePage = 0;
         f->LoadFromChunk(record, pages);
         Font_Set(0, f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    std::vector<RValue> args{MakeReal(c.builtin[0] == 'f' ? 0 : 2)};
    if (c.builtin[0] == 's') args.push_back(MakeReal(0));
    const int32_t h = handle(c.builtin, args);
    EXPECT_EQ(handle(c.builtin, args), h) << "the same handle while it lives";
    TPageEntry* e = nullptr;
    int32_t id = -1;
    ASSERT_TRUE(GR_TextureHandle_Resolve(h, &e, &id));
    drawtest::g_errors.clear();
    Error_ClearAborting();  // each case's refusal is a fatal error of its own
    EXPECT_TRUE(Draw_PrimitiveBegin(4, h));
    c.end();
    EXPECT_FALSE(GR_TextureHandle_Resolve(h, &e, &id));
    EXPECT_FALSE(Draw_PrimitiveBegin(4, h));
    EXPECT_NE(drawtest::Errors().find("Illegal texture supplied."), std::string::npos);
    if (c.builtin[0] != 'f' && !(c.builtin[0] == 's' ? Sprite_Exists(2) : Background_Exists(2))) continue;
    const int32_t again = handle(c.builtin, args);
    EXPECT_NE(again, h);
    EXPECT_TRUE(GR_TextureHandle_Resolve(again, &e, &id));
  }
  Sprite_Set(2, nullptr);
  Background_Set(2, nullptr);
  Function_Free();
}

// texture_set_priority reads its priority as an integer whatever the texture
// argument names: a priority of the wrong kind is the reader's error for a
// value that names no texture as well.
TEST_F(TextTest, TextureSetPriorityReadsBothArguments) {
  Draw_RegisterTextBuiltins();
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("texture_set_priority", &id));
  const int32_t live = GR_Texture_Create(4, 4, false);
  struct Case {
    double texture;
    bool priorityIsNumber;
    bool error;
  };
  for (const Case c : {Case{-1, false, true}, Case{777, false, true}, Case{static_cast<double>(live), false, true},
                       Case{-1, true, false}, Case{static_cast<double>(live), true, false}}) {
    SCOPED_TRACE(testing::Message() << c.texture << " number " << c.priorityIsNumber);
    RValue args[2] = {MakeReal(c.texture), c.priorityIsNumber ? MakeReal(3) : MakeUndefined()};
    RValue result = MakeUndefined();
    const RuntimeErrorState outer = g_ErrorState;
    g_ErrorState.capture = true;
    g_ErrorState.failed = false;
    g_ErrorState.capturedText.clear();
    Function_Entry(id)->routine(&result, nullptr, nullptr, 2, args);
    const std::string text = g_ErrorState.capturedText;
    g_ErrorState = outer;
    EXPECT_EQ(text.find("argument 2 incorrect type (5) expecting a Number (VXGI32)") != std::string::npos, c.error)
        << text;
  }
  GR_Texture_Free(live);
  Function_Free();
}

// ---- TrueType ----

const char* kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontCache, TextureSizeRule) {
  EXPECT_EQ(Font_CacheTextureSize(8, 14), 512);
  EXPECT_EQ(Font_CacheTextureSize(110, 111), 1024);  // 114 x 115 > 13107
  EXPECT_EQ(Font_CacheTextureSize(106, 107), 512);   // 110 x 111 <= 13107
}

// A glyph bitmap stored bottom row first (a negative pitch, the buffer at the
// bottom row) lands in the cell the same way up as one stored top row first,
// and is read from its own rows only: the bytes before it are decoys.
TEST(FontGlyphBitmap, RowsStoredBottomUpLandTheSameWayUp) {
  constexpr uint8_t kGrey = 2;  // a byte per pixel
  const uint8_t topDown[] = {10, 20, 30, 40, 50, 60};
  std::vector<uint8_t> memory(6, 0x11);  // decoys
  for (const uint8_t row : {2, 1, 0}) {
    memory.push_back(topDown[row * 2]);
    memory.push_back(topDown[row * 2 + 1]);
  }
  const GlyphBitmap cases[] = {{topDown, 2, 3, 2, kGrey}, {memory.data() + 6, -2, 3, 2, kGrey}};
  for (const GlyphBitmap& bm : cases) {
    SCOPED_TRACE(bm.pitch);
    std::vector<uint32_t> px(16, 0);
    Font_CopyGlyphBitmap(bm, px.data(), 4, 1, 0, 0, 3, 4);
    std::vector<uint32_t> alphas;
    for (const uint32_t p : px) alphas.push_back(p >> 24);
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 10, 20, 0, 0, 30, 40, 0, 0, 50, 60, 0, 0, 0, 0, 0}));
    EXPECT_EQ(px[1] & 0xFFFFFFu, 0xFFFFFFu);  // white
  }
}

TEST_F(TextTest, TrueTypeMetricsAndCache) {
  std::vector<uint8_t> bytes = ReadFile(kSans);
  ASSERT_FALSE(bytes.empty()) << "fonts-liberation2 is needed";
  // Owned here until the font list takes it, also when an assertion ends the test first.
  auto owned = std::make_unique<CFontKW>("LiberationSans-Regular.ttf", bytes, 12, false, false, 32, 127);
  CFontKW* f = owned.get();
  ASSERT_TRUE(f->IsTrueType());
  const auto& g = f->Glyphs();
  ASSERT_GT(g.size(), 95u);
  for (size_t i = 1; i < g.size(); ++i) ASSERT_LT(g[i - 1].ch, g[i].ch);
  // At 12 pixels per em 'A' is 2/3 em and a space 0.28 em; hinting may move
  // an advance by a pixel, so only the range is checked.
  EXPECT_NEAR(f->GetShift('A'), 8, 1);
  EXPECT_NEAR(f->GetShift(' '), 3.5, 0.5);
  EXPECT_GT(f->GetShift('W'), f->GetShift('i'));
  EXPECT_EQ(f->antialias, 3);
  EXPECT_EQ(f->first, 32);
  EXPECT_EQ(f->last, 127);
  const FontGlyphCache& c = f->Cache();
  EXPECT_EQ(c.textureWidth, Font_CacheTextureSize(c.cellWidth, c.cellHeight));
  EXPECT_EQ(c.slotCount, ((c.textureWidth - 3) / (c.cellWidth + 2)) * ((c.textureWidth - 4) / (c.cellHeight + 2)));
  EXPECT_EQ(f->GetHeight(), c.cellHeight);

  Font_Set(1, owned.release());
  Draw_SetFont(1);
  Draw_TextExt(0, 0, "AA", -1, -1);
  const FontGlyph* a = f->GetGlyph('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->x, 2);  // the first slot
  EXPECT_EQ(a->y, 2);
  // The glyph's pixels are in its cell and nowhere else.
  const TextureRecord* r = GR_Texture_GetRecord(f->TextureId());
  ASSERT_NE(r, nullptr);
  const auto* px = reinterpret_cast<const uint32_t*>(r->pixels);
  const int64_t w = r->Width();
  bool inked = false, outside = false;
  for (int64_t y = 0; y < r->Height(); ++y)
    for (int64_t x = 0; x < w; ++x) {
      const uint32_t p = px[y * w + x];
      if ((p >> 24) == 0) continue;
      if (x >= 2 && x < 2 + c.cellWidth && y >= 2 && y < 2 + c.cellHeight) inked = true;
      else outside = true;
    }
  EXPECT_TRUE(inked);
  EXPECT_FALSE(outside);
  const auto q = QuadCorners();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_FLOAT_EQ(q[1].first - q[0].first, static_cast<float>(f->GetShift('A')));
}

TEST_F(TextTest, TrueTypeGlyphsStayInsideTheirCells) {
  // Accents above the ascender and descenders at a large size would reach
  // past the cell; they are clipped to it.
  std::vector<uint8_t> bytes = ReadFile(kSans);
  ASSERT_FALSE(bytes.empty());
  auto* f = new CFontKW("LiberationSans-Regular.ttf", bytes, 96, true, false, 0, 300);
  Font_Set(1, f);
  Draw_SetFont(1);
  Draw_TextExt(0, 0, "\xC3\x85j\xC3\x89g|\xC3\x87", -1, -1);
  EXPECT_EQ(QuadCorners().size(), 6u);
}

TEST_F(TextTest, ReusingACellDrawnThisFrameFlushesFirst) {
  std::vector<uint8_t> bytes = ReadFile(kSans);
  ASSERT_FALSE(bytes.empty());
  // Owned here until the font list takes it, also when an assertion ends the test first.
  auto owned = std::make_unique<CFontKW>("LiberationSans-Regular.ttf", bytes, 96, false, false, 32, 127);
  CFontKW* f = owned.get();
  const int32_t slots = f->Cache().slotCount;
  ASSERT_GT(slots, 0);
  std::string printable;
  for (char c = 33; c < 127; ++c)
    if (c != '#' && c != '\\') printable += c;
  ASSERT_LT(slots + 4, static_cast<int32_t>(printable.size()));  // a large size keeps the cache small
  Font_Set(1, owned.release());
  Draw_SetFont(1);
  const std::string fits = printable.substr(0, static_cast<size_t>(slots));
  const std::string overflows = printable.substr(0, static_cast<size_t>(slots) + 4);
  Drawn();
  Draw_TextExt(0, 0, fits.c_str(), -1, -1);
  EXPECT_EQ(Drawn().size(), 1u);  // one batch: no cell was reused
  GR_Batch_EndFrame();            // a new frame: the cells may be reused freely
  Draw_TextExt(0, 0, overflows.c_str(), -1, -1);
  const auto draws = Drawn();
  ASSERT_EQ(draws.size(), 5u);  // flushed before each of the four reused cells
  size_t quads = 0;
  for (const auto& d : draws) quads += d.primitiveCount / 2;
  EXPECT_EQ(quads, overflows.size());
}

// The face's bytes with the em square of its head table set to `unitsPerEm`,
// so that every glyph is that many times larger than the face says.
std::vector<uint8_t> WithUnitsPerEm(std::vector<uint8_t> face, uint16_t unitsPerEm) {
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(face.at(at) << 8 | face.at(at + 1)); };
  const uint32_t tables = u16(4);
  for (uint32_t t = 0; t < tables; ++t) {
    const size_t record = 12 + 16 * static_cast<size_t>(t);
    if (std::memcmp(&face.at(record), "head", 4) != 0) continue;
    const size_t head = u16(record + 8) << 16 | u16(record + 10);
    face.at(head + 18) = static_cast<uint8_t>(unitsPerEm >> 8);
    face.at(head + 19) = static_cast<uint8_t>(unitsPerEm);
  }
  return face;
}

// Cells too large for the cache texture the device makes (a size of 1800, a
// face whose glyphs are 128 em squares) are laid out on the texture made, a
// glyph that finds no cell is not drawn, and FreeType is asked for a bounded
// size: every pixel written stays inside the texture.
TEST_F(TextTest, HugeGlyphCellsStayInsideTheCacheTexture) {
  const std::vector<uint8_t> sans = ReadFile(kSans);
  ASSERT_FALSE(sans.empty());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int size;
  } cases[] = {
      {"size 1800", sans, 1800},
      {"16 units per em at size 12", WithUnitsPerEm(sans, 16), 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Owned here until the font list takes it, also when an assertion ends the test first.
    auto owned = std::make_unique<CFontKW>("LiberationSans-Regular.ttf", c.bytes, c.size, false, false, 32, 127);
    CFontKW* f = owned.get();
    ASSERT_TRUE(f->IsTrueType());
    const FontGlyphCache& cache = f->Cache();
    const TextureRecord* r = GR_Texture_GetRecord(f->TextureId());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(cache.textureWidth, static_cast<int32_t>(r->Width()));
    EXPECT_EQ(cache.textureHeight, static_cast<int32_t>(r->Height()));
    EXPECT_LE(cache.cellWidth, 512);
    EXPECT_LE(cache.cellHeight, 512);
    EXPECT_GT(cache.slotCount, 0);
    for (const FontCacheSlot& s : cache.slots) {
      EXPECT_LE(s.x + cache.cellWidth, cache.textureWidth);
      EXPECT_LE(s.y + cache.cellHeight, cache.textureHeight);
    }
    Font_Set(1, owned.release());
    Draw_SetFont(1);
    // More glyphs than the first row of cells the old layout placed on a
    // texture twice the size of the one made.
    Draw_TextExt(0, 0, "AgW@QjMk", -1, -1);
    EXPECT_EQ(QuadCorners().size(), 8u);
  }
}

// A rasteriser that cannot start is said once per attempt; a TrueType font
// made then opens no face, as FreeType says of a missing library.
TEST_F(TextTest, WithoutARasteriserATrueTypeFontHasNoGlyphs) {
  const std::vector<uint8_t> bytes = ReadFile(kSans);
  ASSERT_FALSE(bytes.empty()) << "fonts-liberation2 is needed";
  FT_LibraryRec_* const running = g_DrawProcess.rasteriser;
  g_DrawProcess.rasteriser = nullptr;
  g_DrawProcess.startRasteriser = [](FT_LibraryRec_**) { return 7; };
  harness.debug.text.clear();
  {
    CFontKW f("LiberationSans-Regular.ttf", bytes, 12, false, false, 32, 127);
    EXPECT_TRUE(f.Glyphs().empty());
    EXPECT_FALSE(f.IsTrueType());
  }
  g_DrawProcess.startRasteriser = nullptr;
  g_DrawProcess.rasteriser = running;
  EXPECT_EQ(harness.debug.text,
            "Error while initialising FreeType 7\n"
            "FreeType :: error = 00000021(33) :: Unable to open font file LiberationSans-Regular.ttf\n");
}

TEST_F(TextTest, TrueTypeFailuresLeaveAnEmptyFont) {
  std::vector<uint8_t> junk(64, 0x5A);
  harness.debug.text.clear();
  CFontKW f("junk.ttf", junk, 12, false, false, 32, 127);
  EXPECT_TRUE(f.Glyphs().empty());
  // FreeType's error code (a stream too short to read), in hex and in decimal.
  EXPECT_EQ(harness.debug.text, "FreeType :: error = 00000055(85) :: Unable to open font file junk.ttf\n");
  const uint16_t abc[] = {'a', 'b', 'c', 0};
  EXPECT_EQ(f.GetStringWidth(abc), 0);
  f.DrawString(0, 0, abc, 0, 1);
  EXPECT_TRUE(Drawn().empty());
  // A file in neither the save area nor the game's folder.
  harness.debug.text.clear();
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(Font_ReadFile("nowhere.ttf", &bytes));
  EXPECT_EQ(harness.debug.text, "FreeType :: unable to find font file nowhere.ttf\n");
}

TEST(FontFiles, CommonFacesMapToFreeFaces) {
  EXPECT_EQ(Font_SubstituteFile("C:\\Windows\\Fonts\\ARIAL.TTF"),
            "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  EXPECT_EQ(Font_SubstituteFile("cour.ttf"), "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf");
  EXPECT_EQ(Font_SubstituteFile("times.ttf"), "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  EXPECT_EQ(Font_SubstituteFile("mine.ttf"), "");
}

}  // namespace
