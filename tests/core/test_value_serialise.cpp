#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runner/core/value_serialise.h"
#include "tests/core/test_buffer.h"
#include "tests/core/value_test_support.h"

namespace {

static_assert(ValueSerial::Buffer<TestBuffer>);

using Serialise = ValueTest;

std::vector<uint8_t> Bytes(const RValue& v) {
  TestBuffer b;
  RValue_Serialise(&v, b);
  return b.bytes;
}

TestBuffer FromBytes(std::vector<uint8_t> bytes) {
  TestBuffer b;
  b.bytes = std::move(bytes);
  return b;
}

// a[0][0] = 1.5, a[1][0] = "hi"
RValue TwoRowArray() {
  RValue a = MakeUndefined();
  RValue real = MakeReal(1.5), text = MakeUndefined();
  RValue_SetString(&text, "hi");
  RValue_SetElement(&a, &real, 0);
  RValue_SetElement(&a, &text, 32000);
  RValue_Release(&text);
  return a;
}

const std::vector<uint8_t> kTwoRowGolden = {
    0x02, 0, 0, 0,                                    // array
    0x02, 0, 0, 0,                                    // two rows
    0x01, 0, 0, 0,                                    // row 0: one element
    0x00, 0, 0, 0, 0,   0,   0, 0, 0, 0, 0xF8, 0x3F,  // real 1.5
    0x01, 0, 0, 0,                                    // row 1: one element
    0x01, 0, 0, 0, 'h', 'i', 0,                       // string "hi"
};

TEST_F(Serialise, GoldenBytesOfEachKind) {
  RValue a = TwoRowArray();
  EXPECT_EQ(Bytes(a), kTwoRowGolden);
  RValue_Release(&a);

  struct Case {
    RValue v;
    std::vector<uint8_t> bytes;
  };
  RValue noRecord = MakeUndefined();
  noRecord.kind = KIND_ARRAY;
  RValue nullText = MakeUndefined();
  RValue_SetString(&nullText, nullptr);
  const Case cases[] = {
      {MakeReal(-2), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
      {MakeUndefined(), {5, 0, 0, 0}},
      {MakeInt32(7), {7, 0, 0, 0}},  // payloads of other kinds are not part of the layout
      {MakeBool(true), {13, 0, 0, 0}},
      {MakeUnset(), {0xFF, 0xFF, 0xFF, 0}},
      {noRecord, {2, 0, 0, 0}},
      {nullText, {1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Bytes(c.v), c.bytes);
  RValue_Release(&nullText);
  ExpectMemoryBack();
}

TEST_F(Serialise, RoundTripGivesAnEqualArray) {
  RValue a = TwoRowArray();
  RValue nested = MakeUndefined();
  RValue_SetElement(&nested, &a, 3);  // row 0: three reals 0, then the array
  TestBuffer b;
  RValue_Serialise(&nested, b);

  RValue back = MakeUndefined();
  RValue_SetString(&back, "replaced");
  ASSERT_TRUE(RValue_Deserialise(&back, b));
  EXPECT_EQ(b.cursor, b.bytes.size());
  ASSERT_EQ(back.Kind(), KIND_ARRAY);
  EXPECT_EQ(back.arr->references, 1);
  EXPECT_EQ(back.arr->owner, &back);
  ASSERT_EQ(back.arr->rowCount, 1);
  ASSERT_EQ(back.arr->rows[0].length, 4);
  RValue& inner = back.arr->rows[0].items[3];
  EXPECT_EQ(inner.arr->owner, &inner);
  EXPECT_EQ(Bytes(inner), kTwoRowGolden);
  EXPECT_EQ(Bytes(back), b.bytes);

  RValue_Release(&a);
  RValue_Release(&nested);
  RValue_Release(&back);
  ExpectMemoryBack();
}

TEST_F(Serialise, ASelfContainingArrayIsWrittenWithAnEmptyInnerArray) {
  RValue a = MakeUndefined();
  RValue two = MakeReal(2);
  RValue_SetElement(&a, &two, 1);
  RValue_SetElement(&a, &a, 0);
  const std::vector<uint8_t> golden = {
      2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,     // array, one row of two
      2, 0, 0, 0, 0, 0, 0, 0,                 // the inner occurrence: no rows
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40,  // real 2
  };
  EXPECT_EQ(Bytes(a), golden);
  RValue_Release(&a.arr->rows[0].items[0]);  // break the cycle
  RValue_Release(&a);
  ExpectMemoryBack();
}

TEST_F(Serialise, MalformedDataIsRefusedAndChangesNothing) {
  auto with = [](std::vector<uint8_t> head, std::vector<uint8_t> tail = {}) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  std::vector<uint8_t> deep;
  for (int i = 0; i < ValueSerial::kMaxNesting + 1; ++i) deep = with(deep, {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  deep = with(deep, {5, 0, 0, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  std::vector<Case> cases = {
      {"empty", {}, "saved value is truncated"},
      {"unknown kind", {99, 0, 0, 0}, "saved value has an unknown kind"},
      {"negative kind", {0xFF, 0xFF, 0xFF, 0xFF}, "saved value has an unknown kind"},
      {"negative rows", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "saved array has a bad row count"},
      {"negative elements", {2, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, "saved array has a bad element count"},
      {"huge row count", {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "saved array has a bad row count"},
      {"large counts, little data",
       {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F, 5, 0, 0, 0},
       "saved value is truncated"},
      {"unterminated string", {1, 0, 0, 0, 'a', 'b'}, "saved string is truncated"},
      {"too deep", deep, "saved value is nested too deeply"},
  };
  // Every proper prefix of a valid array is truncated data.
  for (size_t n = 1; n < kTwoRowGolden.size(); ++n) {
    const char* why = n >= 32 ? "saved string is truncated" : "saved value is truncated";
    cases.push_back({"prefix", std::vector<uint8_t>(kTwoRowGolden.begin(), kTwoRowGolden.begin() + n), why});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " (" << c.bytes.size() << " bytes)");
    RValue kept = MakeUndefined();
    RValue_SetString(&kept, "kept");
    TestBuffer b = FromBytes(c.bytes);
    const char* error = nullptr;
    EXPECT_FALSE(RValue_Deserialise(&kept, b, &error));
    EXPECT_STREQ(error, c.error);
    EXPECT_STREQ(RValue_GetText(&kept), "kept");
    RValue_Release(&kept);
  }
  ExpectMemoryBack();
}

}  // namespace
