// The hot collision tests of the game's code on the grid of a package map
// room: the point test that movement and projectiles probe many times a
// frame, and a shot line against a ramp's triangle and against a circle.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "assets/resource_ids.h"
#include "bench/game_map_room.h"
#include "game/collision/scripts.h"
#include "runner/core/numeric.h"

namespace {

using namespace game;

// A map room running with its grid built.
CInstance* MapRoom() {
  static CInstance* self = bench_game::StartMapRoom(velmorant::res::room::map_icebox1);
  return self;
}

// Points spread over the room, the same every run.
std::vector<std::pair<double, double>> Points(int n) {
  CRand_Seed(2101988);
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(CRand_Next() % 4000 + 0.5, CRand_Next() % 2242 + 0.25);
  return out;
}

void BM_PointTest(benchmark::State& state) {
  CInstance* self = MapRoom();
  const auto points = Points(1024);
  detail::Scope scope(self, self);
  size_t i = 0;
  for (auto _ : state) {
    const auto& [x, y] = points[i++ & 1023];
    benchmark::DoNotOptimize(Get_Map_Position_Collision({x, y}));
  }
}
BENCHMARK(BM_PointTest);

// A point inside a ramp cell: the cell read plus four tile queries and the
// triangle test.
void BM_PointTestOnRamp(benchmark::State& state) {
  CInstance* self = MapRoom();
  detail::Scope scope(self, self);
  for (auto _ : state) benchmark::DoNotOptimize(Get_Map_Position_Collision({224 + 120.0, 544 + 56.0}));
}
BENCHMARK(BM_PointTestOnRamp);

void BM_ShotAgainstTriangle(benchmark::State& state) {
  CInstance* self = MapRoom();
  detail::Scope scope(self, self);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        Line_Intersects_Triangle_Return_Closest({0.0, 600.0, 600.0, 560.0, 224.0, 608.0, 352.0, 544.0, 352.0, 608.0}));
}
BENCHMARK(BM_ShotAgainstTriangle);

void BM_ShotAgainstCircle(benchmark::State& state) {
  CInstance* self = MapRoom();
  detail::Scope scope(self, self);
  for (auto _ : state) benchmark::DoNotOptimize(Collision_Line_Circle({0.0, 0.0, 200.0, 10.0, 100.0, 0.0, 25.0}));
}
BENCHMARK(BM_ShotAgainstCircle);

}  // namespace
