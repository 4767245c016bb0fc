// Hash-map look-up cost against the number of keys per bucket, and list growth.
#include <benchmark/benchmark.h>

#include <vector>

#include "runner/core/containers.h"

// Instance ids are dense and counted upward; 512 buckets as the instance map.
static void BM_HashMapFind(benchmark::State& state) {
  const auto keys = static_cast<uint32_t>(state.range(0));
  CHashMap<int> map(512);
  // All keys map to this one address, so entries differ by key alone and the time is that of the
  // look-up.
  static int value;
  for (uint32_t k = 0; k < keys; ++k) map.Insert(100000 + k, &value);
  uint32_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Find(100000 + k));
    // Wraps by comparison instead of a remainder, so each look-up asks for a key that was
    // inserted: with 512 keys, 511 is followed by 0.
    k = k + 1 == keys ? 0 : k + 1;
  }
  state.counters["keys_per_bucket"] = static_cast<double>(keys) / 512;
}
BENCHMARK(BM_HashMapFind)->Arg(512)->Arg(4096)->Arg(32768);

static void BM_HashMapInsertClear(benchmark::State& state) {
  const auto keys = static_cast<uint32_t>(state.range(0));
  static int value;
  CHashMap<int> map(512);
  for (auto _ : state) {
    for (uint32_t k = 0; k < keys; ++k) map.Insert(k, &value);
    // Timed with the inserts. Without it, later passes would insert keys the map already holds.
    map.Clear(0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * keys);
}
BENCHMARK(BM_HashMapInsertClear)->Arg(1024);

static void BM_ListAdd(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::vector<int> items(static_cast<size_t>(n));
  for (auto _ : state) {
    // A new list per pass, so growth from empty is timed each time.
    CList<int> list;
    for (int& i : items) list.Add(&i);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_ListAdd)->Arg(1000)->Arg(100000);
