#include <gtest/gtest.h>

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
