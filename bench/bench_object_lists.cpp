// Building the per-event object lists and the collision pairs for a game
// whose N objects each have a collision handler for every object.
#include <benchmark/benchmark.h>

#include "runner/core/code_link.h"
#include "runner/world/object.h"

namespace {

void BM_ObjectListsBuild(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  Object_Reset(n);
  for (int32_t i = 0; i < n; ++i) {
    auto* o = new CObject();
    Object_Set(i, o);
    for (int32_t j = 0; j < n; ++j) o->SetEvent(kEventCollision, j, new CEvent(new CCode(-1, false)));
  }
  Object_LinkParents();
  for (auto _ : state) {
    Object_Lists_Build();
    benchmark::DoNotOptimize(Object_CollisionPairs().data());
  }
  state.counters["pairs"] = static_cast<double>(Object_CollisionPairs().size());
  Object_Lists_Free();
  Object_FreeAll();
}
BENCHMARK(BM_ObjectListsBuild)->Arg(32)->Arg(128);

}  // namespace
