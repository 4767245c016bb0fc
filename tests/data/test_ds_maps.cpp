// Maps: keys, iteration order, nested structures and the map text.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/digest.h"
#include "ds_test_util.h"

using DsMap = DsTest;

namespace {

std::vector<std::string> KeysInOrder(const CDS_Map& m) {
  std::vector<std::string> keys;
  for (const RValue* k = m.FindFirst(); k; k = m.FindNext(k)) keys.push_back(TextOf(k));
  return keys;
}

}  // namespace

TEST_F(DsMap, AddReplaceSet) {
  CDS_Map m;
  RValue a = Str("a"), b = Str("b"), one = MakeReal(1), two = MakeReal(2), out = MakeUndefined();
  EXPECT_TRUE(m.Add(&a, &one));
  EXPECT_FALSE(m.Add(&a, &two));
  EXPECT_EQ(m.Find(&a)->real, 1.0);
  EXPECT_TRUE(m.Replace(&a, &two));
  EXPECT_EQ(m.Find(&a)->real, 2.0);
  EXPECT_FALSE(m.Replace(&b, &one));  // added
  EXPECT_EQ(m.Size(), 2);
  m.Set(&a, &one, &out);
  EXPECT_EQ(out.real, 2.0);  // the value before
  RValue c = Str("c");
  m.Set(&c, &two, &out);
  EXPECT_EQ(out.real, 2.0);  // absent: the new value
  m.Delete(&b);
  EXPECT_FALSE(m.Exists(&b));
  EXPECT_EQ(m.Size(), 2);
  for (RValue* v : {&a, &b, &c}) RValue_Release(v);
}

TEST_F(DsMap, KeysAreKindsAndBitsNotNumbers) {
  CDS_Map m;
  RValue realOne = MakeReal(1), textOne = Str("1"), intOne = MakeInt32(1), x = MakeReal(5);
  RValue sum = MakeReal(0.1 + 0.2), third = MakeReal(0.3);
  for (RValue* k : {&realOne, &textOne, &intOne, &sum, &third}) EXPECT_TRUE(m.Add(k, &x));
  EXPECT_EQ(m.Size(), 5);
  RValue_Release(&textOne);
}

TEST_F(DsMap, KeysSharingAHashStayApart) {
  // Two different texts with the same CRC-32 must not overwrite or delete
  // each other. Search a small space for a collision in a 1-bucket map.
  CDS_Map m(1);
  RValue first = Str("plumless"), second = Str("buckeroo");
  ASSERT_EQ(CRC32_HashString("plumless"), CRC32_HashString("buckeroo"));
  RValue one = MakeReal(1), two = MakeReal(2);
  m.Set(&first, &one);
  m.Set(&second, &two);
  EXPECT_EQ(m.Size(), 2);
  EXPECT_EQ(m.Find(&first)->real, 1.0);
  m.Delete(&second);
  EXPECT_EQ(m.Find(&first)->real, 1.0);
  EXPECT_FALSE(m.Exists(&second));
  RValue_Release(&first);
  RValue_Release(&second);
}

TEST_F(DsMap, IterationFollowsBucketsThenInsertion) {
  CDS_Map m(4);
  std::vector<std::string> names = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  RValue v = MakeReal(0);
  for (const std::string& n : names) {
    RValue k = Str(n.c_str());
    m.Add(&k, &v);
    RValue_Release(&k);
  }
  // expected order: by CRC-32 bucket, ties in insertion order
  std::vector<std::string> expected;
  for (uint32_t bucket = 0; bucket < 4; ++bucket)
    for (const std::string& n : names)
      if ((CRC32_HashString(n.c_str()) & 3) == bucket) expected.push_back(n);
  EXPECT_EQ(KeysInOrder(m), expected);
  RValue last = Str(expected.back().c_str()), absent = Str("omega"), first = Str(expected.front().c_str());
  EXPECT_EQ(TextOf(m.FindLast()), expected.back());
  EXPECT_EQ(m.FindNext(&last), nullptr);
  EXPECT_EQ(m.FindNext(&absent), nullptr);
  EXPECT_EQ(m.FindPrevious(&first), nullptr);
  EXPECT_EQ(TextOf(m.FindPrevious(&last)), expected[expected.size() - 2]);
  for (RValue* r : {&last, &absent, &first}) RValue_Release(r);
}

// The iteration finds match reals by value: 0 and -0 have other bits (and
// buckets) but are the same key to them, either way round.
TEST_F(DsMap, IterationFindsTakeMinusZeroForZero) {
  for (double stored : {0.0, -0.0}) {
    CDS_Map m;
    RValue key = MakeReal(stored), other = MakeReal(-stored), v = MakeReal(0);
    for (double k : {1.0, 2.0, 3.0}) {
      RValue r = MakeReal(k);
      m.Add(&r, &v);
    }
    m.Add(&key, &v);
    const RValue* after = m.FindNext(&key);
    const RValue* before = m.FindPrevious(&key);
    ASSERT_TRUE(after || before);
    EXPECT_EQ(m.FindNext(&other), after) << stored;
    EXPECT_EQ(m.FindPrevious(&other), before) << stored;
  }
}

// Keys spread over many buckets (more than one word of the map's record of
// which buckets hold entries, and a bucket count that is no multiple of 64),
// some deleted again: the walk forwards and backwards still meets every
// entry left in bucket order, and none of the deleted or cleared ones.
TEST_F(DsMap, IterationOverManyBucketsMeetsEveryEntryLeft) {
  for (int32_t buckets : {100, 4096}) {
    CDS_Map m(buckets);
    const uint32_t mask = static_cast<uint32_t>(buckets - 1);
    std::vector<std::string> kept;
    RValue v = MakeReal(0);
    for (int i = 0; i < 300; ++i) {
      const std::string name = "key" + std::to_string(i);
      RValue k = Str(name.c_str());
      m.Add(&k, &v);
      if (i % 3 == 0) m.Delete(&k);
      else kept.push_back(name);
      RValue_Release(&k);
    }
    std::vector<std::string> expected;
    for (uint32_t bucket = 0; bucket <= mask; ++bucket)
      for (const std::string& n : kept)
        if ((CRC32_HashString(n.c_str()) & mask) == bucket) expected.push_back(n);
    EXPECT_EQ(KeysInOrder(m), expected) << buckets << " buckets";
    EXPECT_EQ(TextOf(m.FindLast()), expected.back());
    std::vector<std::string> backwards;
    for (const RValue* k = m.FindLast(); k; k = m.FindPrevious(k)) backwards.push_back(TextOf(k));
    EXPECT_EQ(backwards, std::vector<std::string>(expected.rbegin(), expected.rend())) << buckets << " buckets";
    m.Clear();
    EXPECT_EQ(m.FindFirst(), nullptr);
    EXPECT_EQ(m.FindLast(), nullptr);
    RValue again = Str("again");
    m.Add(&again, &v);
    EXPECT_EQ(KeysInOrder(m), std::vector<std::string>{"again"});
    RValue_Release(&again);
  }
}

// The iteration finds match a key of the same kind word only, and only
// reals, int64 keys and strings: a key of any other kind (an int32 here) is
// never found, so the walk stops at it.
TEST_F(DsMap, IterationFindsMatchRealsInt64AndStringsOnly) {
  CDS_Map m(1);
  RValue text = Str("t"), big = MakeInt64(int64_t{1} << 40), small = MakeInt32(7), real = MakeReal(2.5),
         v = MakeReal(0);
  for (RValue* k : {&text, &big, &small, &real}) ASSERT_TRUE(m.Add(k, &v));
  ASSERT_EQ(TextOf(m.FindFirst()), "t");  // one bucket: the order of insertion
  const RValue* afterText = m.FindNext(&text);
  ASSERT_NE(afterText, nullptr);
  EXPECT_EQ(afterText->Kind(), static_cast<uint32_t>(KIND_INT64));
  const RValue* afterBig = m.FindNext(&big);
  ASSERT_NE(afterBig, nullptr);
  EXPECT_EQ(afterBig->Kind(), static_cast<uint32_t>(KIND_INT32));
  EXPECT_EQ(m.FindNext(&small), nullptr);
  EXPECT_EQ(m.FindPrevious(&small), nullptr);
  ASSERT_NE(m.FindPrevious(&real), nullptr);
  EXPECT_EQ(m.FindPrevious(&real)->Kind(), static_cast<uint32_t>(KIND_INT32));
  // The same int64 number as a real is another key.
  RValue sameAsReal = MakeReal(static_cast<double>(int64_t{1} << 40));
  EXPECT_EQ(m.FindNext(&sameAsReal), nullptr);
  RValue_Release(&text);
}

// Numbers of any kind are written as their 8 payload bytes and read back as
// the real of those bits.
TEST_F(DsMap, TextKeepsTheBitsOfIntegerValuesAsReals) {
  CDS_Map m;
  RValue key = Str("k"), five = MakeInt32(5);
  m.Add(&key, &five);
  EXPECT_EQ(m.WriteToString(), "1:6B:0000000000000005");
  CDS_Map back;
  ASSERT_TRUE(back.ReadFromString(m.WriteToString().c_str()));
  const RValue* v = back.Find(&key);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Kind(), static_cast<uint32_t>(KIND_REAL));
  EXPECT_EQ(std::bit_cast<uint64_t>(v->real), 5u);
  RValue_Release(&key);
}

TEST_F(DsMap, NestedStructuresBelongToTheMap) {
  int32_t mapId = DsMaps().Insert(new CDS_Map);
  int32_t inner = DsMaps().Insert(new CDS_Map);
  int32_t list = DsLists().Insert(new CDS_List);
  CDS_Map& m = *DsMaps().Get(mapId);
  RValue innerKey = Str("inner"), listKey = Str("list");
  RValue iv = MakeReal(inner), lv = MakeReal(list);
  iv.kind = DS_MARK_MAP;
  lv.kind = DS_MARK_LIST;
  m.Add(&innerKey, &iv);
  m.Add(&listKey, &lv);
  m.Delete(&listKey);  // a delete leaves the list alive
  EXPECT_TRUE(Ds_Exists(list, DS_KIND_LIST));
  m.Clear();
  EXPECT_FALSE(Ds_Exists(inner, DS_KIND_MAP));
  EXPECT_EQ(m.Size(), 0);
  RValue_Release(&innerKey);
  RValue_Release(&listKey);
}

TEST_F(DsMap, TextFieldsAndRoundTrip) {
  CDS_Map m;
  RValue key = Str("key"), one = MakeReal(1);
  m.Add(&key, &one);
  EXPECT_EQ(m.WriteToString(), "1:6B6579:3FF0");
  CDS_Map numbers;
  RValue k = MakeReal(2.5), zero = MakeReal(0), word = Str("hi");
  numbers.Add(&k, &zero);
  EXPECT_EQ(numbers.WriteToString(), "0:4004:");
  numbers.Replace(&k, &word);
  EXPECT_EQ(numbers.WriteToString(), "2:4004:6869");

  CDS_Map two;
  RValue a = Str("a"), b = Str("b");
  two.Add(&a, &one);
  two.Add(&b, &word);
  CDS_Map back;
  ASSERT_TRUE(back.ReadFromString(two.WriteToString().c_str()));
  EXPECT_EQ(back.WriteToString(), two.WriteToString());
  EXPECT_EQ(TextOf(back.Find(&b)), "hi");
  ASSERT_TRUE(back.ReadFromString(""));
  EXPECT_EQ(back.Size(), 0);
  for (RValue* r : {&key, &word, &a, &b}) RValue_Release(r);
}

// A digit of a number field below 'A' counts from '0', any other from 'A'
// plus 10, the pair making one byte; lower-case hex digits count as hex.
TEST_F(DsMap, NumberFieldDigitsOutsideHex) {
  struct Case {
    const char* field;
    uint64_t bits;
  } cases[] = {
      {"3FF0", 0x3FF0000000000000u}, {"3ff0", 0x3FF0000000000000u}, {"4G", 0x5000000000000000u},  // 4 x 16 + 16
      {"0!", 0xF100000000000000u},                                                                // '!' is 15 below '0'
      {"Z1", 0x3100000000000000u},  // 35 x 16 + 1 = 0x231, one byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    CDS_Map m;
    ASSERT_TRUE(m.ReadFromString((std::string("1:6B:") + c.field).c_str()));
    RValue key = Str("k");
    const RValue* v = m.Find(&key);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Kind(), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(std::bit_cast<uint64_t>(v->real), c.bits);
    RValue_Release(&key);
  }
}

TEST_F(DsMap, MalformedMapTextsChangeNothing) {
  const char* bad[] = {
      "4:61:3FF0",     // F outside 0..3
      "1:61",          // value field missing
      "1:61:3FF0:00",  // a third field
      "1:61:3FF0,x",   // a broken second entry
      ":61:3FF0",
  };
  for (const char* text : bad) {
    CDS_Map m;
    RValue k = Str("keep"), v = MakeReal(3);
    m.Add(&k, &v);
    EXPECT_FALSE(m.ReadFromString(text)) << text;
    EXPECT_EQ(m.Size(), 1) << text;
    RValue_Release(&k);
  }
  // odd digits and over-long numbers stay inside the field and 8 bytes
  CDS_Map lenient;
  ASSERT_TRUE(lenient.ReadFromString("2:3FF0000000000000112233:616"));
  RValue one = MakeReal(1);
  EXPECT_EQ(TextOf(lenient.Find(&one)), "a");
}

// A copy replaces the destination's pairs (what they marked stays alive) by
// the source's, marks and all, in the source's order when the bucket counts
// are equal; a map copied onto itself keeps its pairs.
TEST_F(DsMap, CopyTakesTheSourcesPairsAndKeepsASelfCopyWhole) {
  int32_t kept = DsLists().Insert(new CDS_List);
  int32_t shared = DsMaps().Insert(new CDS_Map);
  CDS_Map src(8), dst(8);
  RValue old = Str("old"), keptValue = MakeReal(kept);
  keptValue.kind = DS_MARK_LIST;
  dst.Add(&old, &keptValue);
  RValue v = MakeReal(1), nested = MakeReal(shared);
  nested.kind = DS_MARK_MAP;
  const std::vector<std::string> names = {"alpha", "beta", "gamma", "delta", "epsilon"};
  for (const std::string& n : names) {
    RValue k = Str(n.c_str());
    src.Add(&k, n == "gamma" ? &nested : &v);
    RValue_Release(&k);
  }
  dst.Assign(src);
  EXPECT_TRUE(Ds_Exists(kept, DS_KIND_LIST));
  EXPECT_FALSE(dst.Exists(&old));
  EXPECT_EQ(KeysInOrder(dst), KeysInOrder(src));
  RValue gamma = Str("gamma");
  ASSERT_NE(dst.Find(&gamma), nullptr);
  EXPECT_EQ(dst.Find(&gamma)->kind, DS_MARK_MAP);

  src.Assign(src);
  EXPECT_EQ(src.Size(), 5);
  EXPECT_EQ(KeysInOrder(src), KeysInOrder(dst));
  for (RValue* r : {&old, &gamma}) RValue_Release(r);
}
