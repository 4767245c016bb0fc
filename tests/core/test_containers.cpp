#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/core/containers.h"
#include "runner/core/memory.h"

namespace {

// Counts destructor runs, to see which elements a container deleted.
struct Tracked {
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() { ++*deaths; }
  int* deaths;
};

int g_values[8];  // values stored in the maps are pointers to these

}  // namespace

// ---- CHashMap ----

TEST(CHashMap, CollidingKeysShareABucketAndKeepTheirOwnValues) {
  CHashMap<int> map(16);
  map.Insert(3, &g_values[0]);
  map.Insert(3 + 16, &g_values[1]);
  map.Insert(3 + 32, &g_values[2]);
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(map.Find(3), &g_values[0]);
  EXPECT_EQ(map.Find(19), &g_values[1]);
  EXPECT_EQ(map.Find(35), &g_values[2]);
  EXPECT_EQ(map.Find(51), nullptr);
  EXPECT_EQ(map.Find(4), nullptr);
}

TEST(CHashMap, DuplicateKeysKeepBothNodesAndFindReturnsTheFirst) {
  CHashMap<int> map(8);
  map.Insert(5, &g_values[0]);
  map.Insert(5, &g_values[1]);
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(map.Find(5), &g_values[0]);
  EXPECT_EQ(map.Remove(5), &g_values[0]);  // unlinks the older node only
  EXPECT_EQ(map.Find(5), &g_values[1]);
  EXPECT_EQ(map.Count(), 1);
}

TEST(CHashMap, BucketCountIsRoundedUpToAPowerOfTwo) {
  EXPECT_EQ(CHashMap<int>(100).BucketCount(), 128u);
  EXPECT_EQ(CHashMap<int>(512).Mask(), 511u);
  EXPECT_EQ(CHashMap<int>(0).BucketCount(), 1u);
}

// The iterator visits every node: buckets in order, and within a bucket the
// nodes in insertion order, colliding keys included.
TEST(CHashMap, IteratorVisitsEveryNodeInBucketThenInsertionOrder) {
  CHashMap<int> map(4);
  map.Insert(6, &g_values[0]);  // bucket 2
  map.Insert(1, &g_values[1]);  // bucket 1
  map.Insert(2, &g_values[2]);  // bucket 2, after 6
  map.Insert(5, &g_values[3]);  // bucket 1, after 1
  map.Insert(3, &g_values[4]);  // bucket 3

  std::vector<int*> seen;
  CHashMap<int>::Iterator it;
  for (int* v = map.IteratorSeek(it); v; v = map.IteratorNext(it)) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int*>{&g_values[1], &g_values[3], &g_values[0], &g_values[2], &g_values[4]}));
  EXPECT_EQ(it.bucket, -1);
  EXPECT_EQ(it.node, nullptr);
  // At the end it stays there.
  EXPECT_EQ(map.IteratorNext(it), nullptr);
  EXPECT_EQ(map.IteratorNext(it), nullptr);
  EXPECT_EQ(it.bucket, -1);
  // Without a node to step from there is nothing next, and the iterator is
  // left as it was: a seek from its bucket still finds what follows.
  CHashMap<int>::Iterator unplaced{2, nullptr, &map};
  EXPECT_EQ(map.IteratorNext(unplaced), nullptr);
  EXPECT_EQ(unplaced.bucket, 2);
  EXPECT_EQ(map.IteratorSeek(unplaced), &g_values[0]);

  std::vector<uint32_t> keys;
  for (const auto& node : map) keys.push_back(node.key);
  EXPECT_EQ(keys, (std::vector<uint32_t>{1, 5, 6, 2, 3}));

  // IteratorBegin starts again from the first entry, also with an iterator
  // left at the end or one of another map.
  CHashMap<int> other(2);
  it.map = &other;
  CHashMap<int>::Iterator& begun = map.IteratorBegin(it);
  EXPECT_EQ(&begun, &it);
  EXPECT_EQ(it.map, &map);
  EXPECT_EQ(it.bucket, 1);
  ASSERT_NE(it.node, nullptr);
  EXPECT_EQ(it.node->value, &g_values[1]);
  EXPECT_EQ(other.IteratorBegin(it).node, nullptr);
  EXPECT_EQ(it.bucket, -1);
}

TEST(CHashMap, IteratorOnAnEmptyMapEndsAtOnce) {
  CHashMap<int> map(8);
  CHashMap<int>::Iterator it;
  EXPECT_EQ(map.IteratorSeek(it), nullptr);
  EXPECT_EQ(it.bucket, -1);
  EXPECT_EQ(map.IteratorNext(it), nullptr);
  EXPECT_TRUE(map.begin() == map.end());
}

TEST(CHashMap, RemoveKeepsTheBucketChainIntact) {
  CHashMap<int> map(2);
  for (int i = 0; i < 4; ++i) map.Insert(static_cast<uint32_t>(2 * i), &g_values[i]);  // all in bucket 0
  EXPECT_TRUE(map.Remove(2, &g_values[1]));                                            // middle
  EXPECT_TRUE(map.Remove(6, &g_values[3]));                                            // tail
  EXPECT_FALSE(map.Remove(4, &g_values[0]));                                           // key present, other value
  EXPECT_EQ(map.Remove(9), nullptr);
  map.Insert(8, &g_values[4]);  // appended after the new tail
  std::vector<uint32_t> keys;
  for (const auto& node : map) keys.push_back(node.key);
  EXPECT_EQ(keys, (std::vector<uint32_t>{0, 4, 8}));
  EXPECT_EQ(map.Count(), 3);
}

// Leaks or double releases of values show up under the asan preset.
TEST(CHashMap, ClearModesDecideWhatHappensToTheValues) {
  uint32_t blocks0 = MemoryManager::LiveBlocks();
  {
    CHashMap<char> map(8);
    for (uint32_t k = 0; k < 5; ++k) map.Insert(k * 8, static_cast<char*>(KW_ALLOC(16)));
    map.Clear(2);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Find(0), nullptr);
  }
  EXPECT_EQ(MemoryManager::LiveBlocks(), blocks0);

  CHashMap<char> heapMap(8);
  heapMap.Insert(1, static_cast<char*>(std::malloc(16)));
  heapMap.Clear(1);  // back to the process heap

  char keep[4];
  CHashMap<char> keepMap(8);
  keepMap.Insert(1, keep);
  keepMap.Clear(0);
  EXPECT_EQ(keepMap.Count(), 0);
  keepMap.Insert(1, keep);  // usable after a clear
  EXPECT_EQ(keepMap.Find(1), keep);
}

// ---- CList ----

TEST(CList, AddUniqueSkipsDuplicatesAndDoublesAtThe33rdEntry) {
  CList<int> list;
  EXPECT_EQ(list.Capacity(), 32);
  std::vector<int> items(40);
  for (int i = 0; i < 32; ++i) EXPECT_FALSE(list.AddUnique(&items[i]));
  EXPECT_EQ(list.Capacity(), 32);
  EXPECT_FALSE(list.AddUnique(&items[32]));
  EXPECT_EQ(list.Count(), 33);
  EXPECT_EQ(list.Capacity(), 64);
  EXPECT_TRUE(list.AddUnique(&items[7]));  // already there
  EXPECT_EQ(list.Count(), 33);
  for (int i = 0; i < 33; ++i) ASSERT_EQ(list[i], &items[i]);  // nothing lost in the reallocation
}

TEST(CList, AddUniqueOnAFullListDoublesEvenForAPointerAlreadyThere) {
  CList<int> list;
  std::vector<int> items(32);
  for (int& item : items) list.AddUnique(&item);
  ASSERT_EQ(list.Capacity(), 32);
  EXPECT_TRUE(list.AddUnique(&items[7]));
  EXPECT_EQ(list.Count(), 32);
  EXPECT_EQ(list.Capacity(), 64);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(list[i], &items[i]);
}

TEST(CList, RemoveAtKeepsOrderAndClearKeepsCapacity) {
  CList<int> list;
  std::vector<int> items(40);
  for (int i = 0; i < 40; ++i) list.Add(&items[i]);
  list.RemoveAt(0);
  list.RemoveAt(10);
  EXPECT_EQ(list.Count(), 38);
  EXPECT_EQ(list[0], &items[1]);
  EXPECT_EQ(list[10], &items[12]);
  EXPECT_EQ(list.IndexOf(&items[11]), -1);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.Capacity(), 64);
}

// ---- SLinkedList ----

namespace {
template <typename T>
std::vector<T*> Forward(const SLinkedList<T>& list) {
  std::vector<T*> out;
  for (auto* n = list.Head(); n; n = n->next) out.push_back(n->value);
  return out;
}
template <typename T>
std::vector<T*> Backward(const SLinkedList<T>& list) {
  std::vector<T*> out;
  for (auto* n = list.Tail(); n; n = n->previous) out.insert(out.begin(), n->value);
  return out;
}
}  // namespace

TEST(SLinkedList, RemoveFromHeadMiddleAndTailKeepsBothDirections) {
  int v[5];
  SLinkedList<int> list;
  for (int& x : v) list.Add(&x);
  EXPECT_TRUE(list.Remove(&v[0]));
  EXPECT_TRUE(list.Remove(&v[2]));
  EXPECT_TRUE(list.Remove(&v[4]));
  EXPECT_FALSE(list.Remove(&v[4]));
  std::vector<int*> expected{&v[1], &v[3]};
  EXPECT_EQ(Forward(list), expected);
  EXPECT_EQ(Backward(list), expected);
  EXPECT_EQ(list.Count(), 2);
  list.Add(&v[0]);
  EXPECT_EQ(list.Tail()->value, &v[0]);
  EXPECT_EQ(list.Tail()->previous->value, &v[3]);

  std::vector<int*> iterated;
  for (int* x : list) iterated.push_back(x);
  EXPECT_EQ(iterated, (std::vector<int*>{&v[1], &v[3], &v[0]}));
}

TEST(SLinkedList, ClearDeletesOrReleasesValuesByMode) {
  int deaths = 0;
  SLinkedList<Tracked> objects;
  for (int i = 0; i < 3; ++i) objects.Add(new Tracked(&deaths));
  objects.DeleteAll();
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(objects.Count(), 0);
  EXPECT_EQ(objects.Head(), nullptr);
  EXPECT_EQ(objects.Tail(), nullptr);

  uint32_t blocks0 = MemoryManager::LiveBlocks();
  SLinkedList<void> blocks;
  for (int i = 0; i < 3; ++i) blocks.Add(KW_ALLOC(8));
  blocks.Clear(2);
  EXPECT_EQ(MemoryManager::LiveBlocks(), blocks0);

  Tracked kept(&deaths);
  SLinkedList<Tracked> borrowed;
  borrowed.Add(&kept);
  borrowed.Clear(0);
  EXPECT_EQ(deaths, 3);
}

// ---- growable arrays ----

TEST(GrowableArrays, StructureArrayGrowsWithZeroEntriesAndEmptiesAtZero) {
  struct Pair {
    int32_t a;
    double b;
  };
  cARRAY_STRUCTURE<Pair> array;
  array.SetLength(3);
  array[2] = {7, 2.5};
  array.SetLength(10);
  EXPECT_EQ(array.Length(), 10);
  EXPECT_EQ(array[2].a, 7);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(array[i].a, 0) << i;

  // Shortening then growing back shows zero entries, not the old ones.
  array.SetLength(2);
  array.SetLength(3);
  EXPECT_EQ(array[2].a, 0);
  EXPECT_EQ(array[2].b, 0.0);

  array.SetLength(0);
  EXPECT_EQ(array.Length(), 0);
  EXPECT_EQ(array.Data(), nullptr);
}

TEST(GrowableArrays, ClassArrayDeletesWhatItDrops) {
  int deaths = 0;
  {
    cARRAY_CLASS<Tracked> array;
    array.SetLength(4);
    for (auto& p : array) p = new Tracked(&deaths);
    array.SetLength(4);  // same length: nothing happens
    EXPECT_EQ(deaths, 0);
    array.SetLength(2);  // entries 2 and 3 are owned: deleted
    EXPECT_EQ(deaths, 2);
    array.SetLength(3);
    EXPECT_EQ(array[2], nullptr);
    array.SetLength(0);
    EXPECT_EQ(deaths, 4);
    array.SetLength(1);
    array[0] = new Tracked(&deaths);
  }  // the destructor empties it
  EXPECT_EQ(deaths, 5);
}

TEST(GrowableArrays, MemoryArrayReleasesOnlyMemoryManagerBlocks) {
  alignas(16) static char foreign[64] = {};  // not from the memory manager
  uint32_t blocks0 = MemoryManager::LiveBlocks();
  {
    cARRAY_MEMORY<char> array;
    array.SetLength(3);
    array[0] = static_cast<char*>(KW_ALLOC(32));
    array[1] = foreign + 32;
    array[2] = static_cast<char*>(KW_ALLOC(32));
    array.SetLength(0);
    EXPECT_EQ(array.Length(), 0);
  }
  EXPECT_EQ(MemoryManager::LiveBlocks(), blocks0);
}
