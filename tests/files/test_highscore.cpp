#include <cstring>

#include "tests/files/files_fixture.h"
#include "runner/files/highscore.h"

TEST(FilesHighscore, AddKeepsOrderAndEqualValuesGoBelow) {
  HighscoreTable t;
  t.Add("a", 5);
  t.Add("b", 5);
  t.Add("c", 7);
  EXPECT_EQ(t.Name(1), "c");
  EXPECT_EQ(t.Name(2), "a");
  EXPECT_EQ(t.Name(3), "b");
  EXPECT_EQ(t.Value(4), 0);
  EXPECT_EQ(t.Name(4), "<nobody>");
  EXPECT_TRUE(t.Changed());

  HighscoreTable z;
  z.Add("zero", 0);
  EXPECT_FALSE(z.Changed());
  EXPECT_EQ(z.Name(0), "<nobody>");
  EXPECT_EQ(z.Value(11), 0);
}

TEST(FilesHighscore, GoldenBytes) {
  HighscoreTable t;
  std::vector<uint8_t> all = t.Serialise();
  ASSERT_EQ(all.size(), 168u);
  EXPECT_EQ(all[4], 168);
  EXPECT_EQ(std::string(all.begin(), all.begin() + 4), "HISC");

  t.Add("abcde", 0x01020304);
  std::vector<uint8_t> b = t.Serialise();
  const uint8_t first[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 4, 3, 2, 1};
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), b.begin() + 8));
}

TEST(FilesHighscore, RoundTripAndMalformedFiles) {
  HighscoreTable t;
  t.Add("x", 9);
  t.Add("y", 3);
  std::vector<uint8_t> bytes = t.Serialise();

  HighscoreTable back;
  ASSERT_TRUE(back.Deserialise(bytes));
  EXPECT_EQ(back.Name(1), "x");
  EXPECT_EQ(back.Value(2), 3);

  // Truncated everywhere: never a crash, never half an entry.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
    if (n >= 8) {
      uint32_t len = static_cast<uint32_t>(n);
      std::memcpy(cut.data() + 4, &len, 4);
    }
    HighscoreTable h;
    h.Deserialise(cut);
    for (int p = 1; p <= 10; ++p) EXPECT_TRUE(h.Name(p) == "x" || h.Name(p) == "y" || h.Name(p) == "<nobody>");
  }
  // A nameless entry keeps its value through a save and a load.
  std::vector<uint8_t> nameless = {'H', 'I', 'S', 'C', 16, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0};
  HighscoreTable n;
  ASSERT_TRUE(n.Deserialise(nameless));
  EXPECT_EQ(n.Name(1), "");
  EXPECT_EQ(n.Value(1), 10);
  HighscoreTable again;
  ASSERT_TRUE(again.Deserialise(n.Serialise()));
  EXPECT_EQ(again.Value(1), 10);
  EXPECT_EQ(again.Name(2), "<nobody>");

  // A name is text up to its first zero byte, as a stored C string is.
  std::vector<uint8_t> zeroInName = {'H', 'I', 'S', 'C', 20, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 0, 'd', 7, 0, 0, 0};
  HighscoreTable z;
  ASSERT_TRUE(z.Deserialise(zeroInName));
  EXPECT_EQ(z.Name(1), std::string("ab"));
  EXPECT_EQ(z.Value(1), 7);

  // A stored length beyond the file: nothing read.
  std::vector<uint8_t> lying = bytes;
  lying[4] = 0xFF;
  HighscoreTable l;
  EXPECT_FALSE(l.Deserialise(lying));
  EXPECT_EQ(l.Name(1), "<nobody>");

  // The stored length is only held against the file's size: a smaller one
  // (the header alone, or 0) still has every entry read, as far as the file's
  // bytes go.
  for (const uint32_t stored : {8u, 0u}) {
    std::vector<uint8_t> shortLength = bytes;
    std::memcpy(shortLength.data() + 4, &stored, 4);
    HighscoreTable s;
    ASSERT_TRUE(s.Deserialise(shortLength)) << stored;
    EXPECT_EQ(s.Name(1), "x") << stored;
    EXPECT_EQ(s.Value(1), 9) << stored;
    EXPECT_EQ(s.Name(2), "y") << stored;
    EXPECT_EQ(s.Value(2), 3) << stored;
  }
}

TEST_F(FilesFixture, HighscoreSaveOnlyWhenChanged) {
  HighscoreTable t;
  EXPECT_TRUE(t.Save());
  EXPECT_FALSE(File_ExistsA(save + "hiscore.dat"));  // nothing changed: nothing written
  t.Add("p", 10);
  EXPECT_TRUE(t.Save());  // creates the save folder
  EXPECT_TRUE(File_ExistsA(save + "hiscore.dat"));
  HighscoreTable r;
  r.Load();
  EXPECT_EQ(r.Name(1), "p");
  EXPECT_FALSE(r.Changed());
}
