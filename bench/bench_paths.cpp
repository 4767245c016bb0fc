// Path computation and grid path searches: a smooth path recomputed after an
// edit, positions looked up along it, and breadth-first searches across open
// and maze-like grids (the search reuses its queue and allocates per call only
// for the path it writes).
#include <benchmark/benchmark.h>

#include "runner/world/mp_grid.h"
#include "runner/world/path.h"

namespace {

void BM_SmoothPathRecompute(benchmark::State& state) {
  CPath path;
  path.SetKind(kPathSmooth);
  path.SetPrecision(8);
  for (int i = 0; i < state.range(0); ++i) path.AddPoint(static_cast<float>(i * 40), (i % 2) * 200.0f, 100);
  float x = 0;
  for (auto _ : state) {
    path.ChangePoint(0, x, 0, 100);  // every edit recomputes the curve and its lengths
    x = x == 0 ? 1 : 0;
    benchmark::DoNotOptimize(path.GetLength());
  }
}
BENCHMARK(BM_SmoothPathRecompute)->Arg(8)->Arg(64);

void BM_PathPosition(benchmark::State& state) {
  CPath path;
  path.SetKind(kPathSmooth);
  path.SetPrecision(8);
  for (int i = 0; i < 32; ++i) path.AddPoint(static_cast<float>(i * 40), (i % 2) * 200.0f, 100);
  double pos = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(path.GetPosition(pos));
    pos += 0.001;
    if (pos > 1) pos = 0;
  }
}
BENCHMARK(BM_PathPosition);

void BM_GridSearch(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool maze = state.range(1) != 0;
  const int grid = Grid_Create(0, 0, n, n, 16, 16);
  if (maze) {
    // Walls down every other column with a gap alternating bottom and top; the
    // goal sits in the last free column.
    for (int i = 1; i < n; i += 2) {
      const int gap = (i / 2) % 2 == 0 ? n - 1 : 0;
      for (int j = 0; j < n; ++j) {
        if (j != gap) Grid_AddCell(grid, i, j);
      }
    }
  }
  const int path = Path_Add();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Grid_FindPath(grid, path, 8, 8, n * 16 - 24, n * 16 - 8, true));
  }
  Grid_FreeAll();
  Path_FreeAll();
}
BENCHMARK(BM_GridSearch)->Args({64, 0})->Args({64, 1})->Args({256, 0});

}  // namespace
