// The text and number utilities, random texts and computer numbers,
// sanitising and address masking: tables of the cases that matter.
#include <cmath>
#include <random>
#include <regex>
#include <set>

#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "runner/core/random.h"

namespace gametest {
namespace {

using Text = GameTest;

// An empty text fails all three tests, while a lone "-" or "." passes. The decimal test does not
// count points, so "1.2.3" is accepted, and a plain 2.5 fails only the whole-number test. A minus
// sign counts only in front: "5-" is refused.
TEST_F(Text, NumericTests) {
  struct Case {
    Value value;
    int numeric, decimal, hasPoint;
  } cases[] = {
      {"", 0, 0, 0},  {"-", 1, 1, 0}, {"123", 1, 1, 0},   {"12a", 0, 0, 0}, {-5, 1, 1, 0},   {"5-", 0, 0, 0},
      {2.5, 0, 1, 1}, {".", 0, 1, 1}, {"1.2.3", 0, 1, 1}, {"-.5", 0, 1, 1}, {" 1", 0, 0, 0}, {"0x10", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(Is_Numeric, {c.value}), Value(c.numeric)) << c.value.Text();
    EXPECT_EQ(Run(Is_Numeric_Or_Decimal, {c.value}), Value(c.decimal)) << c.value.Text();
    EXPECT_EQ(Run(is_decimal, {c.value}), Value(c.hasPoint)) << c.value.Text();
  }
  // Everything but the digits is dropped and the rest is joined, so "7 of 9" reads as 79, not 7.
  EXPECT_EQ(Run(real2, {"ab12"}), Value(12));
  EXPECT_EQ(Run(real2, {"7 of 9"}), Value(79));
  EXPECT_EQ(Run(Make_Positive, {-3}), Value(3));
  EXPECT_EQ(Run(Make_Positive, {4}), Value(4));
  // The result is also left in ret_res, here the 4 of the latest call.
  As(self, [] { EXPECT_EQ(Self(v::ret_res), Value(4)); });
}

TEST_F(Text, ExplodeReturnsThePiecesBeforeTheLastSeparator) {
  // A piece counts only once a separator follows it: "a,b,c" loses its "c", and "a,b,c," keeps it.
  // Empty pieces are kept, so ",," gives two.
  struct Case {
    const char* text;
    std::vector<Value> pieces;  // empty: undefined
  } cases[] = {
      {"a,b,c", {"a", "b"}}, {"a,b,c,", {"a", "b", "c"}}, {"abc", {}}, {",x,", {"", "x"}}, {",,", {"", ""}},
  };
  for (const Case& c : cases) {
    Value result = Run(Explode, {c.text, ","});
    if (c.pieces.empty()) {
      EXPECT_TRUE(result.IsUndefined()) << c.text;
      continue;
    }
    // Type and length are asserted first, so a wrong result ends the test before the loop indexes
    // past its end.
    ASSERT_TRUE(result.IsArray()) << c.text;
    ASSERT_EQ(result.Length(), static_cast<int32_t>(c.pieces.size())) << c.text;
    for (size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(result[static_cast<int32_t>(i)], c.pieces[i]) << c.text;
  }
}

TEST_F(Text, ExplodeVariantsFillTheCallersArrayAndKeepWhatLiesBeyond) {
  // The order of these two calls matters: the first fills four entries and the second overwrites
  // only the first two, which leaves "3" and "4" behind for the checks below.
  EXPECT_EQ(Run(explode_script, {"1|2|3|4|", "|"}), Value(4));
  EXPECT_EQ(Run(explode_script, {"a|b|", "|"}), Value(2));
  EXPECT_EQ(Run(Explode_Ban, {"10.0.0.1:6510:", ":"}), Value(2));
  EXPECT_EQ(Run(explode_script2, {"x y ", " "}), Value(2));
  EXPECT_EQ(Run(explode_script3, {"no separator", "|"}), Value(0));
  As(self, [] {
    Value pieces = Self(v::explode);
    // The array is still four long although the second call returned 2, so a caller has to go by
    // the returned count and not by the array's length.
    ASSERT_EQ(pieces.Length(), 4);
    EXPECT_EQ(pieces[0], Value("a"));
    EXPECT_EQ(pieces[1], Value("b"));
    EXPECT_EQ(pieces[2], Value("3"));
    EXPECT_EQ(pieces[3], Value("4"));
    EXPECT_EQ(Self(v::explode_ban)[1], Value("6510"));
    EXPECT_EQ(Self(v::explode2)[0], Value("x"));
    // With no separator nothing is written, and the variable stays undefined instead of becoming
    // an empty array.
    EXPECT_TRUE(Self(v::explode3).Get().IsUndefined());
  });
}

TEST_F(Text, DecimalSplitJoinAndClockTexts) {
  // The whole part is cut towards zero, but the hundredths go down: 12.3456 gives 0.34, not 0.35,
  // and -3.456 gives -3 and -0.46. Both parts carry the sign of x.
  struct Split {
    double x, whole, fraction;
  } splits[] = {{12.3456, 12, 0.34}, {7, 7, 0}, {-2.5, -2, -0.5}, {0, 0, 0}, {-3.456, -3, -0.46}};
  for (const Split& s : splits) {
    Run(Break_Decimal, {s.x});
    As(self, [&] {
      EXPECT_EQ(Self(v::cnum1), Value(s.whole)) << s.x;
      EXPECT_EQ(Self(v::cnum2), Value(s.fraction)) << s.x;
      // The recombined value is built from the shortened parts, so 12.3456 comes back as 12.34.
      EXPECT_EQ(Self(v::cnew_angle), Value(s.whole + s.fraction)) << s.x;
    });
  }
  // The second number counts hundredths and is not a string of digits: 5 adds 0.05, while 50 adds
  // 0.5.
  struct Join {
    double whole, digits, expected;
  } joins[] = {{3, 5, 3.05}, {3, 50, 3.5}, {5, 25, 5.25}, {5, 7, 5.07}};
  for (const Join& j : joins) EXPECT_EQ(Run(Combine_For_Decimal, {j.whole, j.digits}), Value(j.expected));

  // Part seconds are dropped, so 59999 ms still shows 00:59. Minutes never roll over into hours:
  // 7500000 / 60000 gives 125:00.
  struct Clock {
    double ms;
    const char* text;
  } clocks[] = {{65000, "01:05"}, {0, "00:00"}, {600000, "10:00"}, {59999, "00:59"}, {7500000, "125:00"}};
  for (const Clock& c : clocks) EXPECT_EQ(Run(Get_Time_Format_String, {c.ms}), Value(c.text)) << c.ms;
}

TEST_F(Text, FileExtensions) {
  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {{"avatar.PNG", "png"}, {"a.tar.gz", "gz"}, {"noext", ""}, {"ends.", ""}, {".hidden", "hidden"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(File_Get_Extension, {c.name}), Value(c.extension)) << c.name;
    // This is the variable explode_script fills with its pieces. It holds 0 after this call, so
    // pieces needed later must be copied out first.
    As(self, [&] { EXPECT_EQ(Self(v::explode), Value(0)) << c.name; });
  }
}

TEST_F(Text, RandomIdentifiersDrawFromDigitsAndSmallLetters) {
  Random_Seed(12345);
  // A negative length gives an empty text, and a fractional one counts up: 2.5 yields three
  // characters.
  struct Case {
    double length;
    size_t size;
  } cases[] = {{0, 0}, {-3, 0}, {10, 10}, {2.5, 3}, {1, 1}};
  for (const Case& c : cases) {
    std::string text = Run(Random_Alphanumeric, {c.length}).Text();
    EXPECT_EQ(text.size(), c.size) << c.length;
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-z]*"))) << text;
  }
}

TEST_F(Text, ComputerNumbersHaveFiveDigitsBelow65000) {
  for (uint32_t seed : {1u, 2101988u}) {
    Random_Seed(seed);
    std::set<int> firstDigits;
    // Enough draws that each first digit from 1 to 6 turns up, which the set comparison after the
    // loop requires.
    for (int i = 0; i < 2000; ++i) {
      Value n = Run(Random_Computer_Number);
      ASSERT_TRUE(n.IsNumber());
      ASSERT_GE(n.Real(), 10000);
      ASSERT_LE(n.Real(), 64999);
      ASSERT_EQ(n.Real(), std::floor(n.Real()));
      // The second digit is capped whatever the first one is, so 17000 would fail here although it
      // lies within the range. For 64999, 64 % 10 gives 4.
      EXPECT_LE(static_cast<int>(n.Real()) / 1000 % 10, 4) << n.Real();  // second digit 0-4
      firstDigits.insert(static_cast<int>(n.Real()) / 10000);
    }
    EXPECT_EQ(firstDigits, (std::set<int>{1, 2, 3, 4, 5, 6}));
  }
  // The same seed draws the same numbers.
  Random_Seed(77);
  Value a = Run(Random_Computer_Number);
  Random_Seed(77);
  EXPECT_EQ(Run(Random_Computer_Number), a);
}

TEST_F(Text, SanitisersKeepOnlyTheirCharacterSets) {
  struct Case {
    const char* text;
    const char* safe;
    const char* safePlus;
  } cases[] = {
      {"Player_One-^ 9", "Player_One-^ 9", "Player_One-^ 9"},
      {"a#!b", "ab", "a!b"},
      {"#|\t", "", ""},
      {"a.b\u00a3c", "abc", "a.b\u00a3c"},
      {"caf\u00e9 ok", "caf ok", "caf ok"},
      {"x'@&*()$%!`:;,[]{}=+<>?/\\~y", "xy", "x'@&*()$%!`:;,[]{}=+<>?/\\~y"},
      {"", "", ""},
      // Multi-byte characters count as one; a lead byte takes its following
      // bytes whatever they are, as the text built-ins step through text.
      {"\u00a3\u00a3-\u20ac", "-", "\u00a3\u00a3-"},
      {"a\xC2", "a", "a"},                         // lead byte cut short at the end
      {"x\xC1\x81y", "x\xC1\x81y", "x\xC1\x81y"},  // an overlong 'A' is an 'A'
      {"x\xC0"
       "ay",
       "xy",
       "x\xC0"
       "ay"},  // lead byte and 'a' decode to '!'
      {"a\xF0\x9F\x98\x80"
       "b",
       "a", "a"},         // four bytes: two characters, the 'b' swallowed
      {"\xA3z", "", ""},  // a stray continuation byte takes the 'z'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(Make_Server_Safe, {c.text}), Value(c.safe)) << c.text;
    // The length is in characters, not bytes: "x\xC1\x81y" is four bytes but three characters, so
    // 4 is expected.
    As(self, [&] { EXPECT_EQ(Self(v::sv), Value(static_cast<int>(Call(bi::string_length, c.safe).Int()) + 1)); });
    EXPECT_EQ(Run(Make_Server_Safe_Plus, {c.text}), Value(c.safePlus)) << c.text;
  }
}

// The sanitisers as character-by-character loops over the text built-ins:
// each character not in the set is replaced everywhere by nothing.
Value PerCharacterSanitise(const Value& text, const char* allowed) {
  Value t = text;
  int32_t i = 1;
  // The length is read again on each pass because removals shorten the text; positions start at 1.
  while (i <= Call(bi::string_length, t).Int()) {
    Value c = Call(bi::string_char_at, t, i);
    if (Call(bi::string_count, c, allowed) == 0) {
      // The position stays put, since the next character has moved into it. In "a#!b", removing
      // "#" puts "!" at position 2, and advancing would skip it.
      t = Call(bi::string_replace_all, t, c, "");
    } else {
      ++i;
    }
  }
  return t;
}

TEST_F(Text, SanitisersAgreeWithTheTextBuiltInsOnRandomBytes) {
  const char* safe = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz-_^ ";
  const char* safePlus =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz-_^ '.@&*()$\u00a3%!`:;,[]{}=+<>?/\\~";
  // The fixed seed and the plain remainders below give the same inputs on every run, so a failure
  // can be repeated.
  std::mt19937 random(2101988);
  // Mostly allowed ASCII with lead, continuation and other high bytes mixed in.
  const std::string pool = std::string(safePlus) + "#\"|\t\xC2\xA3\xC3\xA9\xE2\x82\xAC\xF0\x9F\x80\xC0\xC1\xFF\xFE";
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    // Single bytes are drawn, not characters, so multi-byte characters get split and lead bytes
    // land before arbitrary ones.
    for (int k = 0; k < length; ++k) text += pool[random() % pool.size()];
    for (const char* set : {safe, safePlus}) {
      Value expected = PerCharacterSanitise(text, set);
      // The sets are told apart by pointer, which works because the loop runs over these same two
      // pointers.
      Value got = Run(set == safe ? Make_Server_Safe : Make_Server_Safe_Plus, {text});
      ASSERT_TRUE(got.IsString());
      ASSERT_EQ(got.Text(), expected.Text()) << "input bytes: " << testing::PrintToString(text);
    }
  }
}

TEST_F(Text, AddressMaskingHidesTheFirstTwoNumbers) {
  // Only texts of four parts are masked; three or five parts come back unchanged. An empty part
  // gets no stars, so ".5.6.7" keeps its leading dot bare. A number is returned as text with two
  // decimals.
  struct Case {
    Value address;
    const char* shown;
  } cases[] = {
      {"192.168.1.20", "***.***.1.20"}, {"10.0.0.7", "***.***.0.7"}, {"1.2.3", "1.2.3"}, {"1.2.3.4.5", "1.2.3.4.5"},
      {".5.6.7", ".***.6.7"},           {"..6.7", "..6.7"},          {12.5, "12.50"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(IP_Hide, {c.address}), Value(c.shown)) << c.address.Text();
}

}  // namespace
}  // namespace gametest
