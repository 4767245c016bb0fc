#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/core_host.h"
#include "runner/core/memory.h"
#include "runner/core/string_builtins.h"
#include "runner/core/text.h"
#include "runner/core/text_ops.h"
#include "runner/core/utf8.h"
#include "runner/core/value.h"

namespace {

// "héllo": é is two bytes (C3 A9); "€" is three (E2 82 AC).
constexpr const char* kHello = "h\xC3\xA9llo";
constexpr const char* kEuro = "\xE2\x82\xAC";

TEST(Utf8, DecodeEncodeRoundTripsEveryWidth) {
  struct Case {
    uint16_t c;
    const char* bytes;
  } cases[] = {{'A', "A"}, {0xE9, "\xC3\xA9"}, {0x7FF, "\xDF\xBF"}, {0x20AC, kEuro}, {0xFFFF, "\xEF\xBF\xBF"}};
  for (const Case& k : cases) {
    char buffer[4] = {};
    char* end = buffer;
    UTF8_EncodeChar(&end, k.c);
    EXPECT_EQ(std::string(buffer, end), k.bytes);
    EXPECT_EQ(end - buffer, UTF8_EncodedSize(k.c));
    const char* p = k.bytes;
    EXPECT_EQ(UTF8_DecodeChar(&p), k.c);
    EXPECT_EQ(*p, '\0');
  }
}

TEST(Utf8, LeadBytesFollowTheBit0x20Rule) {
  // 0xF0 and above start three-byte characters, kept to 16 bits.
  const char* p = "\xF0\x9F\x98";
  EXPECT_EQ(UTF8_DecodeChar(&p), 0x07D8);
  EXPECT_EQ(*p, '\0');
}

TEST(Utf8, TruncatedSequenceStopsAtTheTerminator) {
  const char text[] = "a\xE2\x82";  // a three-byte character cut short
  const char* p = text + 1;
  UTF8_DecodeChar(&p);
  EXPECT_EQ(p, text + 3);
  EXPECT_EQ(UTF8_Length(text), 2);
  const char lone[] = "\xC3";
  EXPECT_EQ(UTF8_Length(lone), 1);
}

TEST(Utf8, LengthComparisonAndSearch) {
  EXPECT_EQ(UTF8_Length(kHello), 5);
  EXPECT_EQ(UTF8_Length(""), 0);
  EXPECT_EQ(UTF8_Length(nullptr), 0);

  EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
  EXPECT_EQ(UTF8_CompareN("abc", "abd", 3), 'c' - 'd');
  EXPECT_EQ(UTF8_CompareN("ab", "abc", 3), -'c');
  EXPECT_EQ(UTF8_CompareN("x", "y", 0), 0);

  EXPECT_EQ(UTF8_CompareNoCase("Save/File", "save/file"), 0);
  EXPECT_EQ(UTF8_CompareNoCase("A", "b"), 'A' - 'b');
  EXPECT_NE(UTF8_CompareNoCase("\xC3\x89", "\xC3\xA9"), 0);  // É and é: only ASCII folds

  EXPECT_EQ(UTF8_Find("", "a"), nullptr);
  const char* hay = "xyz";
  EXPECT_EQ(UTF8_Find(hay, ""), hay);
  EXPECT_EQ(UTF8_Pos("l", kHello), 2);  // characters, not bytes (byte 3)
  EXPECT_EQ(UTF8_Pos("", "abc"), -1);
  EXPECT_EQ(UTF8_Pos("a", nullptr), -1);
  EXPECT_EQ(UTF8_Pos("cd", "abc"), -1);
}

TEST(StringBuiltins, PositionsCountCharacters) {
  EXPECT_EQ(text::Pos("", "abc"), 0);
  EXPECT_EQ(text::Pos("c", "abc"), 3);
  EXPECT_EQ(text::Pos("llo", kHello), 3);

  struct CopyCase {
    const char* s;
    int index, count;
    std::string expected;
  } copies[] = {
      {"abcdef", 0, 3, "abc"}, {"abc", 10, 2, ""},          {"abcdef", 2, 100, "bcdef"},
      {"abc", 2, -4, ""},      {kHello, 2, 2, "\xC3\xA9l"}, {nullptr, 1, 2, ""},
  };
  for (const CopyCase& c : copies) EXPECT_EQ(text::Copy(c.s, c.index, c.count), c.expected) << c.index;

  EXPECT_EQ(text::CharAt("abc", 0), "a");
  EXPECT_EQ(text::CharAt(kHello, 2), "\xC3\xA9");
  EXPECT_EQ(text::CharAt("abc", 4), "");
  EXPECT_EQ(text::OrdAt("abc", 4), -1);
  EXPECT_EQ(text::OrdAt(kHello, 2), 0xE9);
  EXPECT_EQ(text::OrdAt(nullptr, 1), -1);
}

TEST(StringBuiltins, BytesAreSignedAndClamped) {
  EXPECT_EQ(text::ByteAt("\xC3\xA9", 1), -61);
  EXPECT_EQ(text::ByteAt("abc", 10), 99);
  EXPECT_EQ(text::ByteAt("abc", -5), 97);
  EXPECT_EQ(text::ByteAt("", 1), 0);

  std::string s = "abc";
  EXPECT_TRUE(text::SetByteAt(s, 2, 0x158));  // low 8 bits: 'X'
  EXPECT_EQ(s, "aXc");
  EXPECT_FALSE(text::SetByteAt(s, 4, 'z'));
  EXPECT_FALSE(text::SetByteAt(s, 0, 'z'));
  EXPECT_EQ(s, "aXc");
}

TEST(StringBuiltins, DeleteAndInsert) {
  struct Case {
    const char* s;
    int index, count;
    std::string expected;
  } deletes[] = {
      {"abcdef", 3, 2, "abef"},   {"abcdef", 3, 0, "abcdef"}, {"abcdef", 5, 10, "abcd"},
      {"abcdef", 0, 2, "abcdef"}, {"abcdef", 7, 1, "abcdef"}, {kHello, 2, 1, "hllo"},
  };
  for (const Case& c : deletes) EXPECT_EQ(text::Delete(c.s, c.index, c.count), c.expected) << c.index << "," << c.count;

  EXPECT_EQ(text::Insert("XY", "abc", 2), "aXYbc");
  EXPECT_EQ(text::Insert("XY", "abc", 99), "abcXY");
  EXPECT_EQ(text::Insert("XY", "abc", -3), "XYabc");
  EXPECT_EQ(text::Insert("-", kHello, 3), "h\xC3\xA9-llo");
}

// The bytes kept around a deletion or an insertion are copied unchanged, also
// where the 16-bit character model cannot represent them: an emoji's 4-byte
// sequence reads as a 3-byte character and a 2-byte one cut short, and the
// overlong form C0 80 reads as the character 0; encoded again they would turn
// into DF 98 and a 0 byte that ends the text.
TEST(StringBuiltins, DeleteAndInsertKeepBytesTheyCannotRepresent) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string overlongZero = "\xC0\x80";
  EXPECT_EQ(text::Delete(("x" + emoji).c_str(), 1, 1), emoji);
  EXPECT_EQ(text::Delete(("ab" + overlongZero + "c").c_str(), 1, 1), "b" + overlongZero + "c");
  EXPECT_EQ(text::Insert("X", ("a" + overlongZero + "b").c_str(), 3), "a" + overlongZero + "Xb");
  EXPECT_EQ(text::Insert("X", (emoji + "b").c_str(), 1), "X" + emoji + "b");

  char* s = String_Duplicate(("x" + emoji).c_str());
  String_DeleteChars(&s, 1, 1);
  EXPECT_EQ(std::string(s), emoji);
  KW_FREE(s);
  s = String_Duplicate(("ab" + overlongZero + "c").c_str());
  String_DeleteChars(&s, 2, 1);
  EXPECT_EQ(std::string(s), "a" + overlongZero + "c");
  KW_FREE(s);
}

TEST(StringBuiltins, ReplaceAndCount) {
  EXPECT_EQ(text::Replace("aaa", "a", "aa", true), "aaaaaa");  // inserted text is not searched again
  EXPECT_EQ(text::Replace("abab", "b", "", false), "aab");
  EXPECT_EQ(text::Replace("abab", "b", "", true), "aa");
  EXPECT_EQ(text::Replace("abc", "", "x", true), "abc");
  EXPECT_EQ(text::Replace("", "a", "x", true), "");
  EXPECT_EQ(text::Replace(kHello, "\xC3\xA9", "e", true), "hello");

  EXPECT_EQ(text::Count("aa", "aaaa"), 3);  // overlapping occurrences count
  EXPECT_EQ(text::Count("", "abc"), 3);
  EXPECT_EQ(text::Count("", kHello), 6);  // once per byte
  EXPECT_EQ(text::Count("a", ""), 0);
  EXPECT_EQ(text::Count("l", kHello), 2);
}

// LC_ALL set for one scope, restored after it.
class ScopedLocaleEnv {
 public:
  explicit ScopedLocaleEnv(const char* value) {
    if (const char* old = std::getenv("LC_ALL")) m_old = old, m_had = true;
    setenv("LC_ALL", value, 1);
  }
  ~ScopedLocaleEnv() {
    if (m_had) {
      setenv("LC_ALL", m_old.c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  ScopedLocaleEnv(const ScopedLocaleEnv&) = delete;
  ScopedLocaleEnv& operator=(const ScopedLocaleEnv&) = delete;

 private:
  std::string m_old;
  bool m_had = false;
};

// Case changes follow the user's locale: a UTF-8 locale maps accented letters,
// the "C" locale (and a locale the system lacks) only the ASCII ones; the
// process's own locale stays "C" throughout.
TEST(StringBuiltins, CaseMappingFollowsTheUsersLocale) {
  struct Case {
    const char* locale;
    const char* upperOfHello;
    const char* lowerOfShout;
    const char* upperOfStrasse;
  } cases[] = {
      {"C.UTF-8", "H\xC3\x89LLO", "h\xC3\xA9llo 12",
       "STRA\xC3\x9F"
       "E"},  // ß has no single upper form
      {"C", "H\xC3\xA9LLO", "h\xC3\x89llo 12",
       "STRA\xC3\x9F"
       "E"},
      {"xx_NOWHERE.UTF-8", "H\xC3\xA9LLO", "h\xC3\x89llo 12",
       "STRA\xC3\x9F"
       "E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScopedLocaleEnv env(c.locale);
    EXPECT_EQ(text::Upper(kHello), c.upperOfHello);
    EXPECT_EQ(text::Lower("H\xC3\x89LLO 12"), c.lowerOfShout);
    EXPECT_EQ(text::Upper("stra\xC3\x9F"
                          "e"),
              c.upperOfStrasse);
    EXPECT_EQ(text::Lower(""), "");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  }
}

// Copies past the longest text are the runtime error, and nothing is built
// (no size cut to 32 bits).
TEST(StringBuiltins, RepeatPastTheLongestTextIsAnError) {
  static std::vector<std::string> errors;
  errors.clear();
  Core_InstallHost(
      {.reportError = [](const char* text, bool) { errors.emplace_back(text); }, .exitProcess = [](int) {}});
  EXPECT_EQ(text::Repeat("ab", 1 << 30), "");
  EXPECT_EQ(errors, std::vector<std::string>{kTextTooLongError});
  errors.clear();
  EXPECT_EQ(text::Repeat("abc", 3), "abcabcabc");
  EXPECT_TRUE(errors.empty());
  Core_InstallHost({});
}

TEST(StringBuiltins, RepeatFilterAndCharacters) {
  EXPECT_EQ(text::Repeat("ab", 3), "ababab");
  EXPECT_EQ(text::Repeat("ab", -1), "");
  EXPECT_EQ(text::Filter("a1-B2 \xC3\xA9z", text::kLetters), "aBz");
  EXPECT_EQ(text::Filter("a1-B2 \xC3\xA9z", text::kDigits), "12");
  EXPECT_EQ(text::Filter("a1-B2 \xC3\xA9z", text::kLetters | text::kDigits), "a1B2z");

  EXPECT_EQ(text::Chr(233), "\xC3\xA9");
  EXPECT_EQ(text::Chr(0x20AC), kEuro);
  EXPECT_EQ(text::Chr(-191), "A");  // below 128: the low 7 bits
  EXPECT_EQ(text::Chr(0), "");
  EXPECT_EQ(text::AnsiChar(65), "A");
  EXPECT_EQ(text::AnsiChar(256), "");
  EXPECT_EQ(text::Ord(kHello + 1), 0xE9);
  EXPECT_EQ(text::Ord(""), 0);
}

TEST(StringBuiltins, FormatNumberWidthIsTotPlusDec) {
  EXPECT_EQ(text::FormatNumber(3.14159, 4, 2), "  3.14");
  EXPECT_EQ(text::FormatNumber(-2.5, 0, 0), "-2");  // halves to even
  EXPECT_EQ(text::FormatNumber(7, 3, 1), " 7.0");
  // A negative decimal count still counts in the width: 8 + -2 is 6.
  EXPECT_EQ(text::FormatNumber(3.14159, 8, -2), "     3");
  EXPECT_EQ(text::FormatNumber(1e300, 1, 2).size(), 304u);  // longer than any fixed buffer
}

TEST(TextOps, MemoryManagerBlocks) {
  char* s = String_Duplicate("abcdef");
  String_DeleteChars(&s, 3, 2);
  EXPECT_STREQ(s, "abef");
  String_DeleteChars(&s, 9, 2);
  EXPECT_STREQ(s, "abef");
  String_AppendText(&s, "\xC3\xA9");
  EXPECT_STREQ(s, "abef\xC3\xA9");
  char* sub = nullptr;
  String_Substring(&sub, s, 3, 5);
  EXPECT_STREQ(sub, "f\xC3\xA9");
  String_Substring(&sub, s, 4, 1);
  EXPECT_STREQ(sub, "\xC3\xA9");
  String_Substring(&sub, s, 5, 1);
  EXPECT_STREQ(sub, "");
  String_ReplaceCore(&sub, "a-b-c", "-", "+", true);
  EXPECT_STREQ(sub, "a+b+c");
  const uint16_t wide[] = {'p', 0xE9, '/', 0};
  char* narrow = String_NarrowCopy(wide);
  EXPECT_STREQ(narrow, "p\xC3\xA9/");
  KW_FREE(narrow);
  KW_FREE(sub);
  KW_FREE(s);
}

}  // namespace
