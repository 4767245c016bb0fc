// Colour codes: splitting into coloured pieces, stripping, outlined text and
// word wrapping.
#include "game/player_registry/colour_codes.h"
#include "hud_fixture.h"
#include "game/common/resources.h"
#include "game/player_registry/scripts.h"
#include "game/ui/scripts.h"

namespace gametest {
namespace {

// Checks the text routines for colour codes, in which a caret and a digit switch the colour of
// what follows. Most tests run the game's scripts inside an instance, where the split leaves
// pieces, colours and widths in three parallel lists; one calls the C++ split and strip functions
// directly on a very large text. The outline test reads the recorded text draws in order, and the
// wrapping test derives its line widths from a measured word, so it does not depend on the font's
// pixel sizes.
struct Piece {
  const char* text;
  // -1 marks text that stands before any code and so has no colour of its own.
  double colour;
};

using ColourText = HudTest;

TEST_F(ColourText, SplitGivesPiecesInReadingOrderWithTheirCodesColours) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    int result;
  } cases[] = {
      {"", {{"", -1}}, 0},
      {"hello", {{"hello", -1}}, 1},
      {"^3abc", {{"abc", 8388736}}, 1},
      {"ab^1cd^7", {{"ab", -1}, {"cd", 16711680}, {"", 16777215}}, 1},
      {"^1^2x", {{"", 16711680}, {"x", 219}}, 1},
      {"x^", {{"x^", -1}}, 1},
      {"x^a", {{"x^a", -1}}, 1},
      {"^^5x", {{"^", -1}, {"x", 16776960}}, 1},
      {"^0a^4b^6c^8d^9e", {{"a", 0}, {"b", 124836}, {"c", 52479}, {"d", 4235519}, {"e", 1648710}}, 1},
  };
  As(self, [&] {
    for (const Case& c : cases) {
      EXPECT_EQ(Text_Get_Lists({c.text, font::fnt_screen_text}), Value(c.result)) << c.text;
      std::vector<Value> texts = ListValues(Global(g::cl_text_list));
      std::vector<Value> colours = ListValues(Global(g::cl_tcol_list));
      std::vector<Value> widths = ListValues(Global(g::cl_width_list));
      // A failed ASSERT leaves the lambda, so the remaining cases do not run. The loop below needs
      // all three lists to be as long as the expected pieces before it indexes them.
      ASSERT_EQ(texts.size(), c.pieces.size()) << c.text;
      ASSERT_EQ(colours.size(), c.pieces.size()) << c.text;
      ASSERT_EQ(widths.size(), c.pieces.size()) << c.text;
      for (size_t k = 0; k < c.pieces.size(); ++k) {
        EXPECT_EQ(texts[k], Value(c.pieces[k].text)) << c.text << " piece " << k;
        EXPECT_EQ(colours[k], Value(c.pieces[k].colour)) << c.text << " piece " << k;
        // An empty piece must be 0 wide; the others are measured here in the font the split has
        // just left set.
        Value width = std::string(c.pieces[k].text).empty() ? Value(0) : Call(bi::string_width, c.pieces[k].text);
        EXPECT_EQ(widths[k], width) << c.text << " piece " << k;
      }
    }
  });
}

TEST_F(ColourText, SplitFollowsTheColourGlobalsAndLeavesItsFontSet) {
  As(self, [&] {
    Call(bi::draw_set_font, font::fnt_console);
    Text_Get_Lists({"", font::fnt_powerup});
    // An empty text must not touch the font: the console font set above stays current although
    // fnt_powerup was passed.
    EXPECT_EQ(Value(Recorded().font), Value(font::fnt_console));
    // The table test gets 219 for ^2; with this global set the same code must give 255.
    Global(g::col_red2) = 255;
    Text_Get_Lists({"^2x", font::fnt_powerup});
    EXPECT_EQ(Value(Recorded().font), Value(font::fnt_powerup));
    EXPECT_EQ(ListGet(Global(g::cl_tcol_list), 0), Value(255));
    Value width = Call(bi::string_width, "x");
    EXPECT_GT(width, Value(0));
    EXPECT_EQ(ListGet(Global(g::cl_width_list), 0), width);
  });
}

TEST_F(ColourText, LocalListsAreTheCallersOwnUntilDestroyed) {
  As(self, [&] {
    EXPECT_EQ(Text_Get_Lists_Local({"a^5b", font::fnt_screen_text}), Value(1));
    Value texts = Self(v::lc_text_list);
    EXPECT_EQ(ListValues(texts), Texts({"a", "b"}));
    EXPECT_EQ(ListValues(Self(v::lc_tcol_list)), (std::vector<Value>{-1, 16776960}));
    // The local form must leave the global list empty, since its pieces belong to the calling
    // instance.
    EXPECT_EQ(ListSize(Global(g::cl_text_list)), 0);
    Text_Get_Lists_Local_Destroy({});
    EXPECT_EQ(DsLists().Get(texts.Int()), nullptr);
  });
}

TEST_F(ColourText, StripRemovesEveryCodeDigitByDigit) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {{"^1Red ^7White", "Red White"}, {"a^b", "a^b"}, {"^^12", ""}, {"", ""}, {"x^9", "x"}, {"^", "^"}};
  // In "^^12" removing ^1 joins the first caret to the 2, which makes a new code ^2 that must go
  // as well, so nothing remains.
  for (const Case& c : cases) EXPECT_EQ(Run(Text_Get_Lists_Strip, {c.text}), Value(c.plain)) << c.text;
}

// A reply of megabytes from a web site is split and stripped in one pass
// over it; the pieces and the stripped text are exact.
TEST(ColourCodes, TextsOfMegabytesAreSplitAndStrippedWhole) {
  constexpr int kRepeats = 1000000;
  std::string text;
  text.reserve(6 * kRepeats);
  for (int i = 0; i < kRepeats; ++i) text += "ab^3cd";
  const std::vector<game::text::CodedPiece> pieces = game::text::SplitColourCodes(text);
  // Each repeat adds one code, and the text before the first code is a piece too. Two repeats,
  // "ab^3cdab^3cd", would give "ab", "cdab" and "cd": three pieces.
  ASSERT_EQ(pieces.size(), static_cast<size_t>(kRepeats) + 1);
  EXPECT_EQ(pieces.front().text, "ab");
  EXPECT_EQ(pieces.front().digit, -1);
  for (size_t k = 1; k + 1 < pieces.size(); ++k) {
    if (pieces[k].text != "cdab" || pieces[k].digit != 3) FAIL() << "piece " << k << ": " << pieces[k].text;
  }
  EXPECT_EQ(pieces.back().text, "cd");
  const std::string stripped = game::text::StripColourCodes(text);
  ASSERT_EQ(stripped.size(), 4u * kRepeats);
  EXPECT_EQ(stripped.find_first_not_of("abcd"), std::string::npos);
  // The input is kRepeats + 2 carets followed by 12. The 1 takes the last caret and the 2 the one
  // before it, so exactly kRepeats carets remain.
  EXPECT_EQ(game::text::StripColourCodes(std::string(kRepeats, '^') + "^^12"), std::string(kRepeats, '^'));
}

TEST_F(ColourText, OutlinedTextIsFourDiagonalCopiesThenTheFace) {
  Run(draw_text_outline, {100, 50, "Hi", font::fnt_screen_text, 0xFFFFFF, 0x404040, 0.5});
  const auto& drawn = Recorded().texts;
  ASSERT_EQ(drawn.size(), 5u);
  // The copies sit one pixel out on each diagonal, and the face comes last so that the outline
  // does not cover it.
  const double where[5][2] = {{99, 49}, {101, 49}, {101, 51}, {99, 51}, {100, 50}};
  for (size_t i = 0; i < 5; ++i) {
    double colour = i < 4 ? 0x404040 : 0xFFFFFF;
    EXPECT_EQ(drawn[i].x, where[i][0]) << i;
    EXPECT_EQ(drawn[i].y, where[i][1]) << i;
    EXPECT_EQ(drawn[i].text, "Hi");
    EXPECT_EQ((std::vector<double>{drawn[i].c1, drawn[i].c2, drawn[i].c3, drawn[i].c4}),
              (std::vector<double>(4, colour)))
        << i;
    EXPECT_EQ(drawn[i].alpha, 0.5);
  }
  As(self, [] { EXPECT_EQ(Value(Recorded().font), Value(font::fnt_screen_text)); });

  Recorded().texts.clear();
  Run(draw_text_outline_grad, {10, 20, "G", font::fnt_screen_text, 1, 2, 3, 1});
  ASSERT_EQ(Recorded().texts.size(), 5u);
  const DrawnText& face = Recorded().texts[4];
  // Of the colour arguments 1, 2 and 3, the first fills corners c1 and c2 of the face, the second
  // c3 and c4, and the third is the outline.
  EXPECT_EQ((std::vector<double>{face.c1, face.c2, face.c3, face.c4}), (std::vector<double>{1, 1, 2, 2}));
  EXPECT_EQ(Recorded().texts[0].c1, 3);
}

TEST_F(ColourText, ParagraphsWrapAtTheWidthKeepingTheBlankAfterEachWord) {
  As(self, [&] {
    Call(bi::draw_set_font, font::fnt_console);
    // One word with its blank is the unit of width: 3 * a holds two words on a line, while 1.5 * a
    // has room for one but not for a second.
    const double a = Call(bi::string_width, "aaaa ").Real();
    const std::string cr = "\r";
    struct Case {
      const char* text;
      double width;
      std::string wrapped;
    } cases[] = {
        {"aaaa bbbb", 3 * a, "aaaa bbbb "},  // fits
        {"aaaa bbbb cccc", 1.5 * a, "aaaa " + cr + "bbbb " + cr + "cccc "},
        {"aaaa", a / 2, cr + "aaaa "},         // first word too wide: empty first line
        {"aaaa  bbbb", 3 * a, "aaaa  bbbb "},  // two blanks keep an empty word
        {"", 100, ""},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(Paragraph_Construct({c.text, c.width, font::fnt_console}), Value(c.wrapped)) << c.text;
      EXPECT_EQ(Self(v::explode3), Value(0)) << c.text;
    }
    // The array form returns the number of lines and stores them from index 0 without the "\r"
    // breaks; an empty text still counts as one empty line.
    EXPECT_EQ(Paragraph_Construct_Array({"aaaa bbbb cccc", 1.5 * a, font::fnt_console}), Value(3));
    EXPECT_EQ(Self(v::_para_text)[2], Value("cccc "));
    EXPECT_EQ(Paragraph_Construct_Array({"", 100, font::fnt_console}), Value(1));
    EXPECT_EQ(Self(v::_para_text)[0], Value(""));
    // A single word is kept, as the text form keeps it.
    EXPECT_EQ(Paragraph_Construct_Array({"word", 10 * a, font::fnt_console}), Value(1));
    EXPECT_EQ(Self(v::_para_text)[0], Value("word "));
  });
}

}  // namespace
}  // namespace gametest
