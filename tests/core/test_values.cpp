#include <climits>
#include <cstring>

#include "tests/core/value_test_support.h"

namespace {

using Values = ValueTest;

RValue Str(const char* text) {
  RValue v = MakeUndefined();
  RValue_SetString(&v, text);
  return v;
}

double RealAt(RValue* array, int32_t index) {
  RValue out = MakeUndefined();
  EXPECT_TRUE(RValue_GetElement(&out, array, index));
  EXPECT_EQ(out.Kind(), KIND_REAL);
  return out.real;
}

// ---------------------------------------------------------------- strings

TEST_F(Values, StringsShareOneRecordAndTheLastReleaseFreesIt) {
  RValue a = Str("hello");
  RValue b = MakeUndefined();
  RValue_Copy(&b, &a);
  ASSERT_EQ(a.str, b.str);
  EXPECT_EQ(a.str->references, 2);
  EXPECT_EQ(a.str->length, 5u);
  EXPECT_STREQ(RValue_GetText(&b), "hello");

  RValue_Release(&a);
  EXPECT_EQ(a.Kind(), KIND_UNDEFINED);
  EXPECT_EQ(a.v64, 0);
  EXPECT_EQ(a.flags, 0u);
  EXPECT_EQ(b.str->references, 1);
  RValue_Release(&b);
  ExpectMemoryBack();
}

TEST_F(Values, NullTextMakesARecordWithoutText) {
  RValue v = MakeReal(1);
  RValue_SetString(&v, nullptr);
  ASSERT_EQ(v.Kind(), KIND_STRING);
  ASSERT_NE(v.str, nullptr);
  EXPECT_EQ(v.str->text, nullptr);
  EXPECT_EQ(v.str->length, 0u);
  EXPECT_EQ(RValue_GetText(&v), nullptr);
  RValue real = MakeReal(2);
  EXPECT_EQ(RValue_GetText(&real), nullptr);
  RValue_Release(&v);
  ExpectMemoryBack();
}

TEST_F(Values, SettingAStringFromItsOwnTextKeepsTheText) {
  RValue v = Str("self");
  RValue_SetString(&v, RValue_GetText(&v));
  EXPECT_STREQ(RValue_GetText(&v), "self");
  RValue_SetStringLen(&v, RValue_GetText(&v) + 1, 2);
  EXPECT_STREQ(RValue_GetText(&v), "el");
  EXPECT_EQ(v.str->length, 2u);
  RValue_Release(&v);
  ExpectMemoryBack();
}

TEST_F(Values, TextBlockHelpers) {
  struct Case {
    const char* a;
    const char* b;
    const char* concat;  // null: the result is null
  };
  const Case cases[] = {
      {"ab", "cd", "abcd"}, {"ab", nullptr, "ab"}, {nullptr, "cd", "cd"}, {nullptr, nullptr, nullptr}, {"", "", ""},
  };
  for (const Case& c : cases) {
    char* out = String_Concat(c.a, c.b);
    if (c.concat) {
      ASSERT_NE(out, nullptr);
      EXPECT_STREQ(out, c.concat);
      EXPECT_TRUE(MemoryManager::IsValid(out));
      // A copy, never one of the arguments.
      EXPECT_NE(out, c.a);
      EXPECT_NE(out, c.b);
    } else {
      EXPECT_EQ(out, nullptr);
    }
    KW_FREE(out);
  }
  uint32_t length = 99;
  char* dup = String_DuplicateLen("héllo", &length);
  EXPECT_EQ(length, 6u);
  EXPECT_STREQ(dup, "héllo");
  KW_FREE(dup);
  EXPECT_EQ(String_DuplicateLen(nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(String_Duplicate(nullptr), nullptr);
  ExpectMemoryBack();
}

// ---------------------------------------------------------------- copy rules

TEST_F(Values, CopyCarriesKindFlagsAndTheWholeEightBytePayload) {
  int local = 0;
  RValue ptr = MakePtr(&local);
  RValue dst = Str("old");
  RValue_Copy(&dst, &ptr);
  EXPECT_EQ(dst.Kind(), KIND_PTR);
  EXPECT_EQ(dst.ptr, &local);

  RValue i64 = MakeInt64(INT64_C(0x123456789A));
  i64.flags = 7;
  RValue_Copy(&dst, &i64);
  EXPECT_EQ(dst.v64, INT64_C(0x123456789A));
  EXPECT_EQ(dst.flags, 7u);

  RValue vec = MakeUndefined();
  vec.kind = KIND_VEC3;
  vec.v64 = 42;  // payload not used by this kind: not copied
  RValue_Copy(&dst, &vec);
  EXPECT_EQ(dst.Kind(), KIND_VEC3);
  EXPECT_EQ(dst.v64, 0);

  RValue_Copy(&dst, &dst);  // self assignment is harmless
  EXPECT_EQ(dst.Kind(), KIND_VEC3);
  ExpectMemoryBack();
}

struct Pointee : OwnedPointee {
  explicit Pointee(int* counter) : deletes(counter) {}
  ~Pointee() override { ++*deletes; }
  int* deletes;
};

TEST_F(Values, AnOwnedPointeeIsDeletedOnceByItsOwner) {
  int deletes = 0;
  RValue owner = MakePtr(new Pointee(&deletes));
  owner.flags = VALUE_FLAG_OWNS_POINTER;
  RValue copy = MakeUndefined();
  RValue_Copy(&copy, &owner);
  EXPECT_EQ(copy.ptr, owner.ptr);
  EXPECT_EQ(copy.flags & VALUE_FLAG_OWNS_POINTER, 0u);
  RValue_Release(&copy);
  EXPECT_EQ(deletes, 0);
  RValue_Release(&owner);
  EXPECT_EQ(deletes, 1);

  RValue borrowed = MakePtr(&deletes);  // flag clear: never deleted
  RValue_Release(&borrowed);
}

// ---------------------------------------------------------------- arrays

TEST_F(Values, WriteThroughACopyLeavesTheOriginal) {
  RValue a = MakeUndefined(), b = MakeUndefined();
  RValue one = MakeReal(1), two = MakeReal(2);
  RValue_SetElement(&a, &one, 0);
  RValue_Copy(&b, &a);
  RefArray* shared = a.arr;
  ASSERT_EQ(shared->references, 2);
  ASSERT_EQ(shared->owner, &a);

  RValue_SetElement(&b, &two, 0);
  EXPECT_NE(b.arr, shared);
  EXPECT_EQ(b.arr->owner, &b);
  EXPECT_EQ(shared->references, 1);
  EXPECT_EQ(RealAt(&a, 0), 1.0);
  EXPECT_EQ(RealAt(&b, 0), 2.0);

  RValue_Release(&a);
  RValue_Release(&b);
  ExpectMemoryBack();
}

TEST_F(Values, WriteThroughTheOwnerIsSeenByEveryHolder) {
  RValue a = MakeUndefined(), b = MakeUndefined();
  RValue one = MakeReal(1), two = MakeReal(2);
  RValue_SetElement(&a, &one, 0);
  RValue_Copy(&b, &a);

  RValue_SetElement(&a, &two, 0);
  EXPECT_EQ(a.arr, b.arr);
  EXPECT_EQ(RealAt(&b, 0), 2.0);
  // The compiled-code write path follows the same rule.
  RValue_GetElementForWrite(&a, 1)->real = 3;
  EXPECT_EQ(RealAt(&b, 1), 3.0);
  *RValue_GetElementForWrite(&b, 1) = MakeReal(4);
  EXPECT_NE(a.arr, b.arr);
  EXPECT_EQ(RealAt(&a, 1), 3.0);

  RValue_Release(&a);
  RValue_Release(&b);
  ExpectMemoryBack();
}

TEST_F(Values, ReleasingTheOwnerLetsTheNextHolderTakeOver) {
  RValue a = MakeUndefined(), b = MakeUndefined(), c = MakeUndefined();
  RValue one = MakeReal(1);
  RValue_SetElement(&a, &one, 0);
  RValue_Copy(&b, &a);
  RValue_Copy(&c, &a);
  RValue_Release(&a);
  EXPECT_EQ(b.arr->owner, nullptr);
  // An element read claims the ownerless record for the reader.
  EXPECT_EQ(RealAt(&b, 0), 1.0);
  EXPECT_EQ(b.arr->owner, &b);
  RValue_Release(&b);
  RValue_Release(&c);
  ExpectMemoryBack();
}

TEST_F(Values, IndexSplitTable) {
  // Fill a 3 x 4 array whose element [r][c] holds 10 * r + c.
  RValue a = MakeUndefined();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      RValue v = MakeReal(10 * r + c);
      RValue_SetElement(&a, &v, Idx(r, c));
    }
  struct Case {
    int32_t index;
    bool found;
    double value;
    int32_t row, column;
  };
  const Case cases[] = {
      {0, true, 0, 0, 0},          {3, true, 3, 0, 3},    {32000, true, 10, 1, 0}, {2 * 32000 + 3, true, 23, 2, 3},
      {4, false, 0, 0, 4},         {-1, false, 0, 0, -1},  // row 0, column -1
      {-32001, false, 0, -1, -1},                          // truncating division
      {3 * 32000, false, 0, 3, 0},                         // past the last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    g_ArrayError = {};
    RValue out = Str("previous");
    EXPECT_EQ(RValue_GetElement(&out, &a, c.index), c.found);
    EXPECT_EQ(out.Kind(), KIND_REAL);
    EXPECT_EQ(out.real, c.value);
    if (!c.found) {
      EXPECT_EQ(g_ArrayError.failed, 1);
      EXPECT_EQ(g_ArrayError.row, c.row);
      EXPECT_EQ(g_ArrayError.column, c.column);
      EXPECT_EQ(g_ArrayError.rowCount, 3);
      EXPECT_EQ(g_ArrayError.rowLength, c.row >= 0 && c.row < 3 ? 4 : -1);
    }
  }
  // The whole-value index copies the array itself.
  RValue whole = MakeUndefined();
  EXPECT_TRUE(RValue_GetElement(&whole, &a, ARRAY_INDEX_NONE));
  EXPECT_EQ(whole.arr, a.arr);
  EXPECT_EQ(a.arr->references, 2);
  RValue_Release(&whole);
  RValue_Release(&a);
  EXPECT_TRUE(Errors().empty());
  ExpectMemoryBack();
}

TEST_F(Values, WritePastTheEndGrowsRowsAndColumns) {
  RValue v = MakeUndefined();
  RValue seven = MakeReal(7);
  RValue_SetElement(&v, &seven, Idx(2, 5));
  ASSERT_EQ(v.Kind(), KIND_ARRAY);
  RefArray* a = v.arr;
  ASSERT_EQ(a->rowCount, 3);
  EXPECT_EQ(a->rows[0].length, 0);
  EXPECT_EQ(a->rows[1].length, 0);
  ASSERT_EQ(a->rows[2].length, 6);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(RealAt(&v, Idx(2, c)), 0.0);
  EXPECT_EQ(RealAt(&v, Idx(2, 5)), 7.0);

  // The compiled-code write path grows the same way, from any kind.
  RValue w = Str("not an array");
  *RValue_GetElementForWrite(&w, Idx(2, 5)) = MakeReal(7);
  ASSERT_EQ(w.Kind(), KIND_ARRAY);
  EXPECT_EQ(w.arr->rowCount, 3);
  EXPECT_EQ(w.arr->rows[2].length, 6);
  EXPECT_EQ(w.arr->owner, &w);

  RValue_Release(&v);
  RValue_Release(&w);
  ExpectMemoryBack();
}

TEST_F(Values, NegativeWritesStoreNothing) {
  RValue v = MakeUndefined();
  RValue s = Str("x");
  g_ArrayError = {};
  RValue_SetElement(&v, &s, -1);
  EXPECT_EQ(g_ArrayError.failed, 1);
  EXPECT_EQ(g_ArrayError.row, 0);
  EXPECT_EQ(g_ArrayError.column, -1);
  EXPECT_EQ(g_ArrayError.rowLength, 0);
  EXPECT_EQ(s.str->references, 1);  // the refused copy was given back

  // Compiled code gets an error and a scratch slot: the store lands nowhere.
  RValue* slot = RValue_GetElementForWrite(&v, -1);
  ASSERT_NE(slot, nullptr);
  RValue_Copy(slot, &s);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "second index out of bounds request 0,-1 maximum size is 0");
  slot = RValue_GetElementForWrite(&v, Idx(-2, 0));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Kind(), KIND_UNDEFINED);  // the earlier store was dropped
  EXPECT_EQ(s.str->references, 1);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[1], "first index out of bounds request -2 maximum size is 1");
  EXPECT_EQ(v.arr->rows[0].length, 0);

  RValue_Release(&v);
  RValue_Release(&s);
  ExpectMemoryBack();
}

TEST_F(Values, CompiledReadErrors) {
  RValue v = MakeUndefined();
  RValue one = MakeReal(1);
  RValue_SetElement(&v, &one, Idx(0, 2));
  RValue_SetElement(&v, &one, Idx(1, 0));

  RValue* e = RValue_ArrayGet(&v, Idx(1, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e, &v.arr->rows[1].items[0]);  // the element itself

  struct Case {
    int32_t index;
    const char* text;
  };
  const Case cases[] = {
      {Idx(2, 0), "first index out of bounds request 2 maximum size is 2"},
      {Idx(-1, 0), "first index out of bounds request -1 maximum size is 2"},
      {Idx(0, 3), "second index out of bounds request 0,3 maximum size is 3"},
      {Idx(1, 1), "second index out of bounds request 1,1 maximum size is 1"},
      {-1, "second index out of bounds request 0,-1 maximum size is 3"},
  };
  for (const Case& c : cases) {
    Errors().clear();
    RValue* got = RValue_ArrayGet(&v, c.index);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Kind(), KIND_UNDEFINED);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], c.text);
  }

  Errors().clear();
  RValue real = MakeReal(5);
  EXPECT_EQ(RValue_ArrayGet(&real, 0), &real);
  RValue out = MakeUndefined();
  EXPECT_TRUE(RValue_GetElement(&out, &real, 0));
  EXPECT_EQ(out.real, 5.0);
  EXPECT_TRUE(RValue_GetElement(&out, &real, ARRAY_INDEX_NONE));
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0], "trying to index variable that is not an array");
  EXPECT_EQ(Errors()[1], "trying to index a variable which is not an array");

  RValue_Release(&v);
  ExpectMemoryBack();
}

TEST_F(Values, NestedArraysReleaseTheirStrings) {
  RValue outer = MakeUndefined();
  {
    RValue inner = MakeUndefined();
    RValue text = Str("inner text");
    RValue_SetElement(&inner, &text, Idx(1, 3));
    RValue_SetElement(&outer, &inner, 0);
    RValue_SetElement(&outer, &text, Idx(4, 0));
    RValue_Release(&text);
    RValue_Release(&inner);
  }
  // A clone shares the inner records, one more reference each.
  RValue copy = MakeUndefined();
  RValue_Copy(&copy, &outer);
  RValue two = MakeReal(2);
  RValue_SetElement(&copy, &two, 1);
  ASSERT_NE(copy.arr, outer.arr);
  EXPECT_EQ(copy.arr->rows[0].items[0].arr, outer.arr->rows[0].items[0].arr);
  EXPECT_EQ(outer.arr->rows[0].items[0].arr->references, 2);

  RValue_Release(&outer);
  RValue_Release(&copy);
  ExpectMemoryBack();  // and LeakSanitizer sees the RefString records go
}

TEST_F(Values, SourcesInsideTheDestinationSurvive) {
  // a[5] = a[0]: the row grows (and moves) while the source lives in it.
  RValue a = MakeUndefined();
  RValue s = Str("moved");
  RValue_SetElement(&a, &s, 0);
  RValue_Release(&s);
  RValue_SetElement(&a, &a.arr->rows[0].items[0], 5);
  EXPECT_STREQ(RValue_GetText(&a.arr->rows[0].items[5]), "moved");

  // a = a[0]: the element outlives the array it came from.
  RValue_GetElement(&a, &a, 5);
  EXPECT_STREQ(RValue_GetText(&a), "moved");
  EXPECT_EQ(a.str->references, 1);
  RValue_Release(&a);
  ExpectMemoryBack();
}

TEST_F(Values, RecordLevelWriteWritesInPlaceAndCopesWithoutARecord) {
  RValue a = MakeUndefined(), b = MakeUndefined();
  RValue one = MakeReal(1), two = MakeReal(2);
  RValue_SetElement(&a, &one, 0);
  RValue_Copy(&b, &a);
  // No copy-on-write at this level: every holder sees the change.
  RefArray_SetElement(&b, &two, Idx(1, 1));
  EXPECT_EQ(a.arr, b.arr);
  EXPECT_EQ(RealAt(&a, Idx(1, 1)), 2.0);
  EXPECT_EQ(a.arr->rows[1].length, 2);

  RValue bare = MakeUndefined();
  bare.kind = KIND_ARRAY;
  RefArray_SetElement(&bare, &two, 2);
  ASSERT_NE(bare.arr, nullptr);
  EXPECT_EQ(RealAt(&bare, 2), 2.0);
  for (RValue* v : {&a, &b, &bare}) RValue_Release(v);
  ExpectMemoryBack();
}

TEST_F(Values, WholeValueAssignmentMakesTheSourceTheOwner) {
  RValue a = MakeUndefined(), b = MakeUndefined(), held = MakeUndefined();
  RValue one = MakeReal(1);
  RValue_SetElement(&a, &one, 0);
  RValue_Copy(&held, &a);
  RValue_Release(&a);  // the record now has no owner
  RValue_SetElement(&b, &one, 0);
  RValue_SetElement(&b, &held, ARRAY_INDEX_NONE);
  EXPECT_EQ(b.arr, held.arr);
  EXPECT_EQ(held.arr->owner, &held);
  RValue_Release(&b);
  RValue_Release(&held);
  ExpectMemoryBack();
}

}  // namespace
