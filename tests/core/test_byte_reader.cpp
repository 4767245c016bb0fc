#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runner/core/byte_reader.h"

namespace {

// One read of each kind: its width and what it gives for the bytes
// 01 02 03 04 05 06 07 08, as a 64-bit pattern.
struct ReadCase {
  const char* name;
  size_t width;
  std::function<uint64_t(ByteReader&)> read;
  uint64_t expected;
};

uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

const std::vector<ReadCase>& Reads() {
  static const std::vector<ReadCase> cases = {
      {"U8", 1, [](ByteReader& r) { return uint64_t{r.U8()}; }, 0x01},
      {"I8", 1, [](ByteReader& r) { return static_cast<uint64_t>(r.I8()); }, 0x01},
      {"U16", 2, [](ByteReader& r) { return uint64_t{r.U16()}; }, 0x0201},
      {"I16", 2, [](ByteReader& r) { return static_cast<uint64_t>(r.I16()); }, 0x0201},
      {"U32", 4, [](ByteReader& r) { return uint64_t{r.U32()}; }, 0x04030201},
      {"I32", 4, [](ByteReader& r) { return static_cast<uint64_t>(r.I32()); }, 0x04030201},
      {"U64", 8, [](ByteReader& r) { return r.U64(); }, 0x0807060504030201},
      {"I64", 8, [](ByteReader& r) { return static_cast<uint64_t>(r.I64()); }, 0x0807060504030201},
      {"F32", 4, [](ByteReader& r) { return Bits(r.F32()); }, 0x04030201},
      {"F64", 8, [](ByteReader& r) { return Bits(r.F64()); }, 0x0807060504030201},
  };
  return cases;
}

const std::vector<uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(ByteReader, EachReadIsLittleEndianAndEndsExactlyAtTheEnd) {
  for (const ReadCase& c : Reads()) {
    SCOPED_TRACE(c.name);
    ByteReader r(kBytes.data(), c.width);
    EXPECT_EQ(c.read(r), c.expected);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Position(), c.width);
    EXPECT_EQ(r.Left(), 0u);
  }
}

TEST(ByteReader, AReadOneBytePastTheEndGivesZeroConsumesNothingAndSticks) {
  for (const ReadCase& c : Reads()) {
    SCOPED_TRACE(c.name);
    ByteReader r(kBytes.data(), c.width);
    ASSERT_TRUE(r.Skip(1));
    EXPECT_EQ(c.read(r), 0u);
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.Position(), 1u);
    EXPECT_EQ(r.Left(), 0u);
    // Sticky: a read that would fit on its own fails too.
    EXPECT_EQ(r.U8(), 0);
    EXPECT_EQ(r.Text(), "");
    EXPECT_TRUE(r.Take(0).empty());
    EXPECT_FALSE(r.Skip(0));
    EXPECT_EQ(r.Position(), 1u);
  }
}

TEST(ByteReader, SignedReadsKeepTheSign) {
  const std::vector<uint8_t> ones(8, 0xFF);
  ByteReader r(ones);
  EXPECT_EQ(r.I8(), -1);
  EXPECT_EQ(r.I16(), -1);
  EXPECT_EQ(r.I32(), -1);
  EXPECT_FALSE(r.Failed());
  ByteReader wide(ones);
  EXPECT_EQ(wide.I64(), -1);
}

TEST(ByteReader, TextsEndAtTheirZeroByte) {
  struct Case {
    std::string bytes;
    std::string first;
    bool failed;
    size_t position;
  } cases[] = {
      {std::string("ab\0cd\0", 6), "ab", false, 3},
      {std::string("\0", 1), "", false, 1},
      {"abc", "", true, 0},  // no zero byte: nothing taken
      {"", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ByteReader r(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(r.Text(), c.first);
    EXPECT_EQ(r.Failed(), c.failed);
    EXPECT_EQ(r.Position(), c.position);
  }
  const std::string two("ab\0cd\0", 6);
  ByteReader r(reinterpret_cast<const uint8_t*>(two.data()), two.size());
  EXPECT_EQ(r.Text(), "ab");
  EXPECT_EQ(r.Text(), "cd");
  EXPECT_EQ(r.Left(), 0u);
  EXPECT_EQ(r.Text(), "");
  EXPECT_TRUE(r.Failed());
}

TEST(ByteReader, TextsPointedAtByOffsetLeaveTheReaderWhereItWas) {
  const std::vector<uint8_t> bytes = {7, 'x', 'a', 'b', 0, 'c', 'd'};
  struct Case {
    uint64_t offset;
    bool found;
    std::string text;
  } cases[] = {
      {0, true, ""},    // offset 0 points at no text
      {2, true, "ab"},  // up to its zero byte
      {4, true, ""},    // the zero byte itself: an empty text
      {5, false, ""},   // runs off the end without a zero byte
      {7, false, ""},   // at the very end
      {99, false, ""},  // past it
  };
  ByteReader r(bytes);
  ASSERT_EQ(r.U8(), 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string text = "left over";
    EXPECT_EQ(r.TextAt(c.offset, &text), c.found);
    EXPECT_EQ(text, c.text);
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(r.Position(), 1u);
  }
}

TEST(ByteReader, FitsNeverWrapsItsProduct) {
  ByteReader r(kBytes);
  ASSERT_TRUE(r.Skip(2));
  EXPECT_TRUE(r.Fits(3, 2));
  EXPECT_TRUE(r.Fits(6, 1));
  EXPECT_FALSE(r.Fits(7, 1));
  EXPECT_FALSE(r.Fits(4, 2));
  EXPECT_TRUE(r.Fits(0, 100));
  EXPECT_TRUE(r.Fits(1000, 0));
  // 2^63 items of 2 bytes wrap to 0 in 64 bits.
  EXPECT_FALSE(r.Fits(uint64_t{1} << 63, 2));
  EXPECT_FALSE(r.Fits(std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()));
}

TEST(ByteReader, TakeSkipSeekAndReadStayInsideTheBytes) {
  ByteReader r(kBytes);
  EXPECT_EQ(r.Take(3).size(), 3u);
  EXPECT_EQ(r.U8(), 4);
  r.Seek(8);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.Left(), 0u);
  r.Seek(1);
  uint8_t out[3] = {9, 9, 9};
  EXPECT_TRUE(r.Read(out, 3));
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[2], 4);
  EXPECT_FALSE(r.Skip(5));
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.Position(), 4u);

  ByteReader past(kBytes);
  past.Seek(9);
  EXPECT_TRUE(past.Failed());
  // At() starts a reader of the same bytes elsewhere, this one unmoved.
  ByteReader origin(kBytes);
  origin.Skip(2);
  ByteReader at = origin.At(6);
  EXPECT_EQ(at.U16(), 0x0807);
  EXPECT_EQ(origin.Position(), 2u);
  EXPECT_TRUE(origin.At(9).Failed());
  EXPECT_FALSE(origin.Failed());
  ByteReader huge(kBytes);
  EXPECT_TRUE(huge.Take(std::numeric_limits<uint64_t>::max()).empty());
  EXPECT_TRUE(huge.Failed());
  ByteReader short_read(kBytes);
  uint8_t untouched[9] = {};
  EXPECT_FALSE(short_read.Read(untouched, 9));
  EXPECT_EQ(untouched[0], 0);
}

TEST(ByteReader, AnEmptyReaderFailsEveryReadButTheEmptyOnes) {
  ByteReader r;
  EXPECT_EQ(r.Left(), 0u);
  EXPECT_TRUE(r.Skip(0));
  EXPECT_TRUE(r.Take(0).empty());
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.Failed());
}

}  // namespace
