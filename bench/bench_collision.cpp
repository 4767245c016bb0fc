// The hot collision tests of the game's code on the grid of a package map
// room: the point test that movement and projectiles probe many times a
// frame, and a shot line against a ramp's triangle and against a circle.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "game/collision/scripts.h"
#include "game/descriptor.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/numeric.h"
#include "runner/core/variables.h"
#include "runner/shell/command_line.h"
#include "runner/app/modules.h"
#include "runner/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/shell/startup.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/room.h"
#include "runner/world/world.h"

namespace {

using namespace game;

// The game's code bound to the package, a map room running and its grid built.
CInstance* MapRoom() {
  static CInstance* self = [] {
    g_Options.noErrorForm = true;
    Runner_InstallModules();
    Variable_BuiltIn_Init();
    InitKSCFunctions();
    package::LoadResult r = package::LoadPackageFile(VELMORANT_GAME_PACKAGE);
    if (!r.ok()) std::abort();
    static package::Package pkg(std::move(*r.package));
    std::vector<std::string> errors;
    if (!Code_BindLinks(Game_CodeDescriptor(), &errors)) std::abort();
    World_InstallDirectory();
    if (!World_LoadGame(pkg.game())) std::abort();
    Variable_Global_SetObject(VXObjectBase::Allocate(kSlotCount, KIND_UNSET));
    Run_Running = true;
    New_Room = kNewRoomNone;
    StartRoom(velmorant::res::room::map_icebox1, true);
    CInstance* instance = Run_Room->AddInstance(0, 0, -1);
    detail::Scope scope(instance, instance);
    Global(g::divider) = 32;
    Get_Map_Collision_Data({-15});
    return instance;
  }();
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
  for (auto _ : state)
    benchmark::DoNotOptimize(Collision_Line_Circle({0.0, 0.0, 200.0, 10.0, 100.0, 0.0, 25.0}));
}
BENCHMARK(BM_ShotAgainstCircle);

}  // namespace
