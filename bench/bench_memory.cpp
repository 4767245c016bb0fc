// Cost of the tracked heap against the plain process heap.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "runner/core/memory.h"

// Times an allocate and free pair on the tracked heap and on malloc at the same three sizes, so
// the difference is the cost of tracking; a third benchmark grows one tracked block.
static void BM_TrackedAllocFree(benchmark::State& state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    void* p = KW_ALLOC(size);
    benchmark::DoNotOptimize(p);
    KW_FREE(p);
  }
}
BENCHMARK(BM_TrackedAllocFree)->Arg(16)->Arg(256)->Arg(4096);

static void BM_PlainMallocFree(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    benchmark::DoNotOptimize(p);
    std::free(p);
  }
}
BENCHMARK(BM_PlainMallocFree)->Arg(16)->Arg(256)->Arg(4096);

static void BM_ReallocGrowByOne(benchmark::State& state) {
  for (auto _ : state) {
    void* p = nullptr;
    // Starts from null and grows to 1024 bytes, so one iteration covers 1024 reallocations and one
    // free.
    for (uint32_t n = 1; n <= 1024; ++n) p = KW_REALLOC(p, n);
    KW_FREE(p);
  }
}
BENCHMARK(BM_ReallocGrowByOne);
