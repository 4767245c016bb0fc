// The game's text sanitisers on a 60,000-byte name: mostly allowed letters,
// and a name where every other character is dropped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/common/game.h"
#include "game/descriptor.h"
#include "game/utilities_registry/scripts.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/shell/command_line.h"
#include "runner/shell/modules.h"
#include "runner/shell/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/shell/startup.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/room.h"
#include "runner/world/world.h"

namespace {

using namespace game;

// The game's code bound to its package and an empty room with one instance
// to run the scripts as.
CInstance* Self() {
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
    const int32_t room = Room_Count();
    Room_ListSet(room, new CRoom());
    Run_Running = true;
    New_Room = kNewRoomNone;
    StartRoom(room, true);
    return Run_Room->AddInstance(0, 0, -1);
  }();
  return self;
}

std::string Name(const char* pattern) {
  std::string name;
  while (name.size() < 60000) name += pattern;
  name.resize(60000);
  return name;
}

void Sanitise(benchmark::State& state, Value (*script)(Args), const char* pattern) {
  CInstance* self = Self();
  detail::Scope scope(self, self);
  const Value name = Name(pattern);
  for (auto _ : state) benchmark::DoNotOptimize(script(Args({name})));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 60000);
}

void BM_MakeServerSafeAllowedName(benchmark::State& state) { Sanitise(state, Make_Server_Safe, "Tinsel_Rider-9 "); }
void BM_MakeServerSafeHalfDropped(benchmark::State& state) { Sanitise(state, Make_Server_Safe, "a#b|c.\xC3\xA9"); }
void BM_MakeServerSafePlusChatLine(benchmark::State& state) {
  Sanitise(state, Make_Server_Safe_Plus, "Merry (snowball) fight! \xC2\xA3" "5 #1 ");
}
BENCHMARK(BM_MakeServerSafeAllowedName);
BENCHMARK(BM_MakeServerSafeHalfDropped);
BENCHMARK(BM_MakeServerSafePlusChatLine);

}  // namespace
