// Cost of a profiler section: one flag test when profiling is off, and the
// push/pop pair (with its overhead bookkeeping) when it is on.
#include <benchmark/benchmark.h>

#include "runner/shell/profiler.h"
#include "runner/shell/timing.h"

static void BM_SectionProfilingOff(benchmark::State& state) {
  g_Profiler.Free();
  for (auto _ : state) {
    ProfileSection s(kProfileRunner, kSectionHandleStep);
    benchmark::DoNotOptimize(&s);
  }
}
BENCHMARK(BM_SectionProfilingOff);

static void BM_SectionProfilingOn(benchmark::State& state) {
  Timing_Init();
  g_Profiler.Start("/dev/null", 0, Timing_Time);
  g_Profiler.FrameBegin();
  for (auto _ : state) {
    ProfileSection outer(kProfileRunner, kSectionHandleStep);
    ProfileSection inner(kProfileBuiltin, 7);
    benchmark::DoNotOptimize(&inner);
  }
  g_Profiler.FrameEnd();
  g_Profiler.Free();
}
BENCHMARK(BM_SectionProfilingOn);

// The pacing computation of one tick.
static void BM_PacingComputeSleep(benchmark::State& state) {
  int64_t elapsed = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Pacing_ComputeSleep(60, elapsed));
    elapsed = (elapsed + 977) % 20000;
  }
}
BENCHMARK(BM_PacingComputeSleep);
