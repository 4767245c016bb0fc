#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runner/data/ds.h"
#include "runner/data/ds_builtins.h"
#include "runner/data/json.h"

namespace {

std::string MapText(int32_t map, const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  RValue* v = DsGetMap(map)->Find(&k);
  RValue_Release(&k);
  const char* t = v ? RValue_GetText(v) : nullptr;
  return t ? t : "<none>";
}

const RValue* MapValue(int32_t map, const char* key) {
  RValue k = MakeUndefined();
  RValue_SetString(&k, key);
  const RValue* v = DsGetMap(map)->Find(&k);
  RValue_Release(&k);
  return v;
}

class Json : public ::testing::Test {
 protected:
  void TearDown() override { Ds_DestroyAll(); }
};

}  // namespace

TEST_F(Json, EncodesRealsWithSixDecimalsAndNestedStructures) {
  int32_t inner = DsMapCreate();
  DsMapAddString(inner, "name", "Holly");
  int32_t map = DsMapCreate();
  DsMapAddReal(map, "score", 2.5);
  int32_t list = DsListCreate();
  DsListAddMap(list, inner);
  DsMapAddList(map, "players", list);
  std::string text;
  ASSERT_TRUE(JSON_EncodeMapToText(map, &text));
  EXPECT_NE(text.find("\"score\": 2.500000"), std::string::npos) << text;
  EXPECT_NE(text.find("\"players\": [ { \"name\": \"Holly\" } ]"), std::string::npos) << text;
  EXPECT_EQ(text.front(), '{');
  EXPECT_FALSE(JSON_EncodeMapToText(999, &text));
}

TEST_F(Json, DecodesObjectsWithNestedMarksAndDropsNulls) {
  int32_t map = JSON_DecodeToMap(R"({"a": 1, "b": "two", "c": null, "d": true, "e": {"x": 5}, "f": [1, null]})");
  ASSERT_GE(map, 0);
  EXPECT_EQ(MapValue(map, "a")->real, 1);
  EXPECT_EQ(MapText(map, "b"), "two");
  EXPECT_EQ(MapValue(map, "c"), nullptr);
  EXPECT_EQ(MapValue(map, "d")->real, 1);
  EXPECT_TRUE(MapValue(map, "e")->kind & DS_MARK_MAP);
  const RValue* f = MapValue(map, "f");
  ASSERT_TRUE(f->kind & DS_MARK_LIST);
  CDS_List* list = DsLists().Get(static_cast<int32_t>(f->real));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 2);
  EXPECT_EQ(list->GetValue(1)->real, 0);  // a null element is the real 0
}

// Each map or list is made before what it holds, so on empty tables the
// decoded map is map 0 and its nested structures take the next indices in
// the order they stand in the text.
TEST_F(Json, AStructureTakesItsIndexBeforeWhatItHolds) {
  const int32_t map = JSON_DecodeToMap(R"({"a": {"b": 1}, "c": [{"d": 2}, [3]], "e": {}})");
  EXPECT_EQ(map, 0);
  EXPECT_EQ(MapValue(map, "a")->real, 1);
  const RValue* c = MapValue(map, "c");
  ASSERT_TRUE(c->kind & DS_MARK_LIST);
  EXPECT_EQ(c->real, 0);
  CDS_List* list = DsLists().Get(0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 2);
  EXPECT_TRUE(list->GetValue(0)->kind & DS_MARK_MAP);
  EXPECT_EQ(list->GetValue(0)->real, 2);
  EXPECT_TRUE(list->GetValue(1)->kind & DS_MARK_LIST);
  EXPECT_EQ(list->GetValue(1)->real, 1);
  EXPECT_EQ(MapValue(map, "e")->real, 3);
}

TEST_F(Json, BareTextArraysAndNumbersBecomeTheDefaultMember) {
  int32_t word = JSON_DecodeToMap("hello");
  EXPECT_EQ(MapText(word, "default"), "hello");
  int32_t array = JSON_DecodeToMap(" [1, 2, 3] ");
  EXPECT_TRUE(MapValue(array, "default")->kind & DS_MARK_LIST);
  EXPECT_EQ(JSON_DecodeToMap("a\"b"), -1);

  RValue args[1] = {MakeReal(3)};
  RValue result = MakeUndefined();
  F_JsonDecode(&result, nullptr, nullptr, 1, args);
  EXPECT_EQ(MapText(static_cast<int32_t>(result.real), "default"), "3.00");
}

// Reading ends with the first complete document, as json-c's parser's does:
// what follows it is not read.
TEST_F(Json, TextAfterTheDocumentIsNotRead) {
  const int32_t extra = JSON_DecodeToMap("{}}");
  ASSERT_GE(extra, 0);
  EXPECT_EQ(DsGetMap(extra)->Size(), 0);
  const int32_t two = JSON_DecodeToMap(R"({"a": 1}{"b": 2})");
  ASSERT_GE(two, 0);
  EXPECT_EQ(MapValue(two, "a")->real, 1);
  EXPECT_EQ(MapValue(two, "b"), nullptr);
  // White space after the document is fine.
  const int32_t spaced = JSON_DecodeToMap("{\"a\": 1} \n\t");
  ASSERT_GE(spaced, 0);
  EXPECT_EQ(MapValue(spaced, "a")->real, 1);
  // Every white-space character of the C library counts when the outer
  // brackets are looked for: form feed and vertical tab as well.
  const int32_t fed = JSON_DecodeToMap("\f{\"a\": 2}\v");
  ASSERT_GE(fed, 0);
  EXPECT_EQ(MapValue(fed, "a")->real, 2);
  const int32_t list = JSON_DecodeToMap("\v[4]\f");
  ASSERT_GE(list, 0);
  EXPECT_TRUE(MapValue(list, "default")->kind & DS_MARK_LIST);
}

TEST_F(Json, KeysKeepEscapedNulAndNumbersKeepTheirMagnitude) {
  const int32_t map = JSON_DecodeToMap(
      R"({"a\u0000b": 1, "a\u0000c": 2, "big": 100000000000000000000, "neg": -100000000000000000000,)"
      R"( "max": 18446744073709551615, "small": -9007199254740993, "huge": 1e400, "tiny": 1e-400})");
  ASSERT_GE(map, 0);
  EXPECT_EQ(DsGetMap(map)->Size(), 8);
  RValue k = MakeUndefined();
  RValue_SetStringLen(&k, "a\0b", 3);
  const RValue* v = DsGetMap(map)->Find(&k);
  RValue_Release(&k);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->real, 1);
  EXPECT_EQ(MapValue(map, "a"), nullptr);
  EXPECT_EQ(MapValue(map, "big")->real, 1e20);
  EXPECT_EQ(MapValue(map, "neg")->real, -1e20);
  EXPECT_EQ(MapValue(map, "max")->real, 18446744073709551615.0);
  EXPECT_EQ(MapValue(map, "small")->real, -9007199254740992.0);
  EXPECT_TRUE(std::isinf(MapValue(map, "huge")->real));
  EXPECT_EQ(MapValue(map, "tiny")->real, 0);
}

// The lenient forms web pages and scripts use keep working.
TEST_F(Json, LenientFormsAndEscapes) {
  const int32_t map = JSON_DecodeToMap(
      "{'q': 'single', \"c\": 1 // to the end of the line\n, \"t\": [1, 2,], \"b\": TRUE, \"n\": NaN,"
      " \"r\": 1., \"dup\": 1, \"dup\": 2, \"u\": \"\\u00e9\\ud83d\\ude00\\ud800x\", }");
  ASSERT_GE(map, 0);
  EXPECT_EQ(MapText(map, "q"), "single");
  EXPECT_EQ(MapValue(map, "c")->real, 1);
  EXPECT_EQ(DsLists().Get(static_cast<int32_t>(MapValue(map, "t")->real))->Size(), 2);
  EXPECT_EQ(MapValue(map, "b")->real, 1);
  EXPECT_TRUE(std::isnan(MapValue(map, "n")->real));
  EXPECT_EQ(MapValue(map, "r")->real, 1);
  EXPECT_EQ(MapValue(map, "dup")->real, 2);
  EXPECT_EQ(MapText(map, "u"), "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx");
  // Malformed objects; their quotes also keep the string wrapping from parsing.
  for (const char* bad : {R"({"a": +1})", R"({"a": .5})", R"({"a": "\x41"})", R"({"a": -})", "{\"a\": 1 /* open}"})
    EXPECT_EQ(JSON_DecodeToMap(bad), -1) << bad;
}

// Reals that are not finite are written so that json_decode reads them back.
TEST_F(Json, NonFiniteRealsRoundTrip) {
  const int32_t map = DsMapCreate();
  DsMapAddReal(map, "up", std::numeric_limits<double>::infinity());
  DsMapAddReal(map, "down", -std::numeric_limits<double>::infinity());
  DsMapAddReal(map, "none", std::numeric_limits<double>::quiet_NaN());
  std::string text;
  ASSERT_TRUE(JSON_EncodeMapToText(map, &text));
  const int32_t back = JSON_DecodeToMap(text);
  ASSERT_GE(back, 0) << text;
  EXPECT_EQ(MapValue(back, "up")->real, std::numeric_limits<double>::infinity());
  EXPECT_EQ(MapValue(back, "down")->real, -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(MapValue(back, "none")->real));
}

// A key of any number kind is written as its integer part, as a real key is.
TEST_F(Json, NumberKeysOfEveryKindAreWrittenAsIntegers) {
  const int32_t map = DsMapCreate();
  CDS_Map* m = DsGetMap(map);
  const RValue keys[] = {MakeReal(1.75), MakeInt32(-5), MakeInt64(int64_t{1} << 40), MakeReal(1e300)};
  for (const RValue& k : keys) {
    RValue v = MakeReal(0);
    m->Add(&k, &v);
  }
  std::string text;
  ASSERT_TRUE(JSON_EncodeMapToText(map, &text));
  for (const char* name : {"\"1\":", "\"-5\":", "\"1099511627776\":", "\"1000000000000000052504760255204"})
    EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
}

// The interpreter's integers and booleans are numbers, written as a real of
// the same value is.
TEST_F(Json, IntegerAndBooleanValuesAreNumbers) {
  const int32_t map = DsMapCreate();
  CDS_Map* m = DsGetMap(map);
  const std::pair<const char*, RValue> members[] = {{"i", MakeInt32(7)}, {"l", MakeInt64(-3)}, {"b", MakeBool(true)}};
  for (const auto& [name, value] : members) {
    RValue k = MakeUndefined();
    RValue_SetString(&k, name);
    m->Add(&k, &value);
    RValue_Release(&k);
  }
  std::string text;
  ASSERT_TRUE(JSON_EncodeMapToText(map, &text));
  for (const char* member : {"\"i\": 7.000000", "\"l\": -3.000000", "\"b\": 1.000000"})
    EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
}
