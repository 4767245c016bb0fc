#include <gtest/gtest.h>

#include <string>

#include "runner/core/memory.h"
#include "runner/core/text.h"

TEST(Text, BoundedLengthStopsAtTheFirstZeroOrTheLimit) {
  const char exact[4] = {'a', 'b', 'c', 'd'};  // no terminator: must not be read past 4
  EXPECT_EQ(Text_BoundedLength(exact, 4), 4u);
  EXPECT_EQ(Text_BoundedLength("ab\0cd", 5), 2u);
  EXPECT_EQ(Text_BoundedLength("abc", 2), 2u);
  EXPECT_EQ(Text_BoundedLength("", 8), 0u);
  EXPECT_EQ(Text_BoundedLength("abc", 0), 0u);
}

TEST(Text, TrimDropsBlanksAndControlsAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"  x\t", "x"},
      {"   ", ""},
      {"", ""},
      {"\r\n a b \x01", "a b"},
      {"inner  gaps stay", "inner  gaps stay"},
      // Bytes of 128 and above count as blanks at the ends, and stay inside.
      {" caf\xC3\xA9 ", "caf"},
      {"\xE2\x82\xAC", ""},
      {"\xFFname\x80", "name"},
      {"a\xC3\xA9z", "a\xC3\xA9z"},
  };
  char* out = nullptr;
  for (const Case& c : cases) {
    String_Trim(&out, c.in);  // releases the previous result (leaks show under asan)
    ASSERT_NE(out, nullptr) << c.in;
    EXPECT_TRUE(MemoryManager::IsValid(out));
    EXPECT_EQ(std::string(out), c.out) << '"' << c.in << '"';
  }
  String_Trim(&out, nullptr);
  EXPECT_EQ(out, nullptr);
}
