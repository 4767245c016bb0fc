// Slot tables, lists and the nested-structure marks.
#include <vector>

#include "ds_test_util.h"
#include "runner/core/random.h"

namespace {

int32_t NewList() { return DsLists().Insert(new CDS_List); }
int32_t NewMap() { return DsMaps().Insert(new CDS_Map); }

std::vector<double> Reals(CDS_List& l) {
  std::vector<double> out;
  for (int32_t i = 0; i < l.Size(); ++i) out.push_back(l.GetValue(i)->real);
  return out;
}

CDS_List& ListOf(std::initializer_list<double> values) {
  CDS_List* l = DsLists().Get(NewList());
  for (double v : values) {
    RValue r = MakeReal(v);
    l->Add(&r);
  }
  return *l;
}

}  // namespace

using DsStore = DsTest;
using DsList = DsTest;

TEST_F(DsStore, LowestFreeIndexPerKind) {
  EXPECT_EQ(NewList(), 0);
  EXPECT_EQ(NewList(), 1);
  EXPECT_EQ(NewList(), 2);
  EXPECT_TRUE(DsLists().Destroy(1));
  EXPECT_EQ(NewMap(), 0);  // kinds count on their own
  EXPECT_EQ(NewList(), 1);
  EXPECT_TRUE(Ds_Exists(1, DS_KIND_LIST));
  EXPECT_TRUE(Ds_Exists(0, DS_KIND_MAP));
  EXPECT_FALSE(Ds_Exists(1, DS_KIND_MAP));
  EXPECT_FALSE(Ds_Exists(0, 7));
  EXPECT_FALSE(Ds_Exists(-1, DS_KIND_LIST));
  EXPECT_FALSE(DsLists().Destroy(7));
}

TEST_F(DsStore, TableGrowsBySixteen) {
  for (int i = 0; i < 16; ++i) NewList();
  EXPECT_EQ(DsLists().Capacity(), 16);
  EXPECT_EQ(NewList(), 16);
  EXPECT_EQ(DsLists().Capacity(), 32);
}

TEST_F(DsList, GrowthSteps) {
  CDS_List& l = ListOf({});
  RValue v = MakeReal(1);
  std::vector<std::pair<int, int>> seen;  // (size, capacity) at each growth
  int last = 0;
  for (int i = 0; i < 200; ++i) {
    l.Add(&v);
    if (l.Capacity() != last) seen.emplace_back(l.Size(), last = l.Capacity());
  }
  const std::vector<std::pair<int, int>> expected = {{1, 16},    {17, 32},   {33, 48},   {49, 64},
                                                     {65, 80},   {81, 96},   {97, 112},  {113, 128},
                                                     {129, 144}, {145, 162}, {163, 182}, {183, 204}};
  EXPECT_EQ(seen, expected);
}

TEST_F(DsList, PositionalOperations) {
  CDS_List& l = ListOf({10, 20});
  RValue v = MakeReal(5);
  l.Insert(2, &v);  // at count: appends
  l.Insert(4, &v);  // past count: nothing
  l.Insert(-1, &v);
  EXPECT_EQ(Reals(l), (std::vector<double>{10, 20, 5}));
  l.Delete(0);
  l.Delete(3);
  EXPECT_EQ(Reals(l), (std::vector<double>{20, 5}));
  l.Replace(2, &v);  // outside: nothing
  EXPECT_EQ(l.Size(), 2);

  CDS_List& empty = ListOf({});
  RValue seven = MakeReal(7);
  empty.Set(5, &seven);
  EXPECT_EQ(Reals(empty), (std::vector<double>{0, 0, 0, 0, 0, 7}));
  RValue old = MakeUndefined();
  empty.Set(5, &v, &old);
  EXPECT_EQ(old.real, 7.0);
  empty.Set(-1, &v);
  EXPECT_EQ(empty.Size(), 6);
}

TEST_F(DsList, FindUsesThePrecision) {
  CDS_List& l = ListOf({0.3, 1});
  RValue sum = MakeReal(0.1 + 0.2), one = MakeReal(1), close = MakeReal(1.4), oneText = Str("1");
  EXPECT_EQ(l.FindIndex(&sum), 0);
  EXPECT_EQ(l.FindIndex(&oneText), -1);  // a string never matches a number
  EXPECT_EQ(l.FindIndex(&close), -1);
  DS_SetPrecision(-0.5);
  EXPECT_EQ(DS_GetPrecision(), 0.5);
  EXPECT_EQ(l.FindIndex(&close), 1);
  DS_SetPrecision(0);
  EXPECT_EQ(l.FindIndex(&one), -1);  // nothing is within a precision of 0
  RValue_Release(&oneText);
}

TEST_F(DsList, InsertionSort) {
  CDS_List& l = ListOf({3, 1, 2});
  l.Sort(true);
  EXPECT_EQ(Reals(l), (std::vector<double>{1, 2, 3}));
  l.Sort(false);
  EXPECT_EQ(Reals(l), (std::vector<double>{3, 2, 1}));

  CDS_List& texts = ListOf({});
  for (const char* t : {"b", "a", "B"}) {
    RValue s = Str(t);
    texts.Add(&s);
    RValue_Release(&s);
  }
  texts.Sort(true);
  EXPECT_EQ(TextOf(texts.GetValue(0)) + TextOf(texts.GetValue(1)) + TextOf(texts.GetValue(2)), "Bab");

  // kinds the comparison does not order sink below each other
  CDS_List& mixed = ListOf({});
  RValue b = Str("b"), one = MakeReal(1);
  mixed.Add(&b);
  mixed.Add(&one);
  mixed.Sort(true);
  EXPECT_EQ(mixed.GetValue(0)->Kind(), static_cast<uint32_t>(KIND_REAL));
  mixed.Sort(true);
  EXPECT_EQ(mixed.GetValue(0)->Kind(), static_cast<uint32_t>(KIND_STRING));
  RValue_Release(&b);
}

TEST_F(DsList, StoredValuesAreCopies) {
  CDS_List& l = ListOf({});
  RValue s = Str("shared");
  l.Add(&s);
  EXPECT_EQ(s.str->references, 2);
  RValue_SetString(&s, "changed");  // the caller's value moves on
  EXPECT_EQ(TextOf(l.GetValue(0)), "shared");
  l.Delete(0);
  RValue_Release(&s);

  CDS_List& src = ListOf({});
  RValue t = Str("t");
  src.Add(&t);
  CDS_List& dst = ListOf({1, 2, 3});
  dst.Assign(src);
  EXPECT_EQ(dst.Size(), 1);
  EXPECT_EQ(dst.GetValue(0)->str, src.GetValue(0)->str);  // shared by reference
  RValue_Release(&t);
}

TEST_F(DsList, ShuffleKeepsTheEntries) {
  CDS_List& l = ListOf({1, 2, 3, 4, 5, 6, 7, 8});
  l.Shuffle();
  std::vector<double> r = Reals(l);
  std::sort(r.begin(), r.end());
  EXPECT_EQ(r, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A shuffle makes count x 8 swaps, each of the slots at two draws of the
// generator modulo the count, the first draw first: every copy of a game
// seeded alike shuffles alike and draws alike afterwards.
TEST_F(DsList, ShuffleDrawsTwicePerSwapEightSwapsPerEntry) {
  CDS_List& l = ListOf({1, 2, 3, 4, 5, 6, 7});
  Random_Seed(2101988);
  l.Shuffle();
  const uint32_t next = Random_Next();

  std::vector<double> want = {1, 2, 3, 4, 5, 6, 7};
  Random_Seed(2101988);
  for (size_t k = 0; k < want.size() * 8; ++k) {
    const uint32_t a = Random_Next() % want.size();
    const uint32_t b = Random_Next() % want.size();
    std::swap(want[a], want[b]);
  }
  EXPECT_EQ(Reals(l), want);
  EXPECT_EQ(next, Random_Next());

  CDS_List& empty = ListOf({});
  Random_Seed(7);
  const uint32_t first = Random_Next();
  Random_Seed(7);
  empty.Shuffle();
  EXPECT_EQ(Random_Next(), first);  // an empty list draws nothing
}

TEST_F(DsList, MarksMakeTheListOwnNestedStructures) {
  int32_t outerId = NewList();
  int32_t inner = NewList(), map = NewMap();
  CDS_List& outer = *DsLists().Get(outerId);
  RValue i = MakeReal(inner), m = MakeReal(map), result = MakeUndefined();
  outer.Add(&i);
  outer.Add(&m);
  ASSERT_TRUE(outer.Mark(0, DS_MARK_LIST, &result));
  EXPECT_EQ(result.kind, static_cast<uint32_t>(KIND_REAL));  // the result carries no mark
  ASSERT_TRUE(outer.Mark(1, DS_MARK_MAP, &result));
  EXPECT_FALSE(outer.Mark(2, DS_MARK_MAP, &result));
  EXPECT_EQ(outer.GetValue(0)->kind, DS_MARK_LIST);

  // a delete does not destroy what the entry marked; a clear does
  outer.Delete(1);
  EXPECT_TRUE(Ds_Exists(map, DS_KIND_MAP));
  outer.Clear();
  EXPECT_FALSE(Ds_Exists(inner, DS_KIND_LIST));
  EXPECT_TRUE(Ds_Exists(map, DS_KIND_MAP));
  EXPECT_EQ(outer.Size(), 0);
}

TEST_F(DsList, CopiesShareOwnershipAndNestingIsDestroyedDeep) {
  int32_t a = NewList(), b = NewList(), c = NewList();
  RValue vb = MakeReal(b), vc = MakeReal(c);
  DsLists().Get(a)->Add(&vb);
  DsLists().Get(a)->Mark(0, DS_MARK_LIST, nullptr);
  DsLists().Get(b)->Add(&vc);
  DsLists().Get(b)->Mark(0, DS_MARK_LIST, nullptr);
  int32_t copy = NewList();
  DsLists().Get(copy)->Assign(*DsLists().Get(a));
  EXPECT_TRUE(DsLists().Destroy(copy));  // destroys b and, through b, c
  EXPECT_FALSE(Ds_Exists(b, DS_KIND_LIST));
  EXPECT_FALSE(Ds_Exists(c, DS_KIND_LIST));
  EXPECT_TRUE(Ds_Exists(a, DS_KIND_LIST));
}

TEST_F(DsList, StructuresThatMarkThemselvesAreClearedOnce) {
  int32_t self = NewList();
  RValue v = MakeReal(self);
  DsLists().Get(self)->Add(&v);
  DsLists().Get(self)->Mark(0, DS_MARK_LIST, nullptr);
  DsLists().Get(self)->Clear();  // must not destroy the list it is clearing
  EXPECT_TRUE(Ds_Exists(self, DS_KIND_LIST));

  // a list and a map that mark each other
  int32_t l = NewList(), m = NewMap();
  RValue lv = MakeReal(l), mv = MakeReal(m), key = Str("k");
  DsLists().Get(l)->Add(&mv);
  DsLists().Get(l)->Mark(0, DS_MARK_MAP, nullptr);
  lv.kind = DS_MARK_LIST;
  DsMaps().Get(m)->Add(&key, &lv);
  EXPECT_TRUE(DsLists().Destroy(l));
  EXPECT_FALSE(Ds_Exists(m, DS_KIND_MAP));
  RValue_Release(&key);
}

// An array read from a text is owned by its slot; the record must follow the
// slot when entries move (growth, insert, delete, sort), or a later value at
// the old address could write into it in place.
TEST_F(DsList, ArrayOwnersFollowTheirSlots) {
  CDS_List& l = ListOf({});
  ASSERT_TRUE(l.ReadFromString("2D010000010000000200000001000000010000000000000000000000000000F03F", false));
  ASSERT_EQ(l.GetValue(0)->Kind(), static_cast<uint32_t>(KIND_ARRAY));
  EXPECT_EQ(l.GetValue(0)->arr->owner, l.GetValue(0));
  RValue v = MakeReal(3);
  for (int i = 0; i < 40; ++i) l.Add(&v);  // the block is reallocated
  EXPECT_EQ(l.GetValue(0)->arr->owner, l.GetValue(0));
  l.Insert(0, &v);
  EXPECT_EQ(l.GetValue(1)->arr->owner, l.GetValue(1));
  l.Sort(false);  // the array sinks (it does not compare with reals)
  int32_t at = -1;
  for (int32_t i = 0; i < l.Size(); ++i)
    if (l.GetValue(i)->Kind() == KIND_ARRAY) at = i;
  ASSERT_GE(at, 0);
  EXPECT_EQ(l.GetValue(at)->arr->owner, l.GetValue(at));
  l.Delete(0);
  EXPECT_EQ(l.GetValue(at - 1)->arr->owner, l.GetValue(at - 1));
}

// What a clear destroys: the index is the marked real truncated toward zero,
// a map mark beats a list mark on the same entry, a mark on anything but a
// real destroys nothing, nor does one naming an index never handed out, and
// one naming a reused index destroys the structure now there.
TEST_F(DsList, ClearDestroysWhatTheMarksNameNow) {
  for (int i = 0; i < 3; ++i) NewList();
  CDS_List& outer = *DsLists().Get(NewList());  // list 3
  for (int i = 0; i < 3; ++i) NewMap();
  struct Entry {
    RValue value;
    uint32_t marks;
  };
  Entry entries[] = {
      {MakeReal(1.9), DS_MARK_LIST},              // list 1, not 2
      {MakeReal(2), DS_MARK_LIST | DS_MARK_MAP},  // map 2, not list 2
      {MakeReal(40), DS_MARK_LIST},               // never handed out
      {Str("0"), DS_MARK_MAP},                    // a string names nothing
      {MakeReal(0), DS_MARK_LIST},                // list 0, made anew below
  };
  for (Entry& e : entries) {
    outer.Add(&e.value);
    for (uint32_t mark : {DS_MARK_LIST, DS_MARK_MAP})
      if (e.marks & mark) outer.Mark(outer.Size() - 1, mark, nullptr);
    RValue_Release(&e.value);
  }
  ASSERT_TRUE(DsLists().Destroy(0));
  ASSERT_EQ(NewList(), 0);

  outer.Clear();
  EXPECT_FALSE(Ds_Exists(0, DS_KIND_LIST));
  EXPECT_FALSE(Ds_Exists(1, DS_KIND_LIST));
  EXPECT_TRUE(Ds_Exists(2, DS_KIND_LIST));
  EXPECT_TRUE(Ds_Exists(3, DS_KIND_LIST));
  EXPECT_TRUE(Ds_Exists(0, DS_KIND_MAP));
  EXPECT_TRUE(Ds_Exists(1, DS_KIND_MAP));
  EXPECT_FALSE(Ds_Exists(2, DS_KIND_MAP));
  EXPECT_EQ(outer.Size(), 0);
  EXPECT_EQ(NewList(), 0);  // the destroyed list's index is free again
}
