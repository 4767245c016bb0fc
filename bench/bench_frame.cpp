// CPU cost of one frame with N instances that each run a Step and a Draw
// event (compiled events that move the instance and read it back), with no
// graphics device: drawing runs the draw events only.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runner/core/code_link.h"
#include "runner/shell/run_state.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"

namespace {

float g_sink = 0;

void StepEvent(CInstance* self, CInstance*) { self->SetPosition(self->x + 1, self->y); }
void DrawEvent(CInstance* self, CInstance*) { g_sink += self->x; }

ScriptLink g_scripts[] = {
    {"ksc_Object_bench_Step_0", nullptr, StepEvent},
    {"ksc_Object_bench_Draw_0", nullptr, DrawEvent},
};
VarLink* g_vars[] = {nullptr};
FuncLink* g_funcs[] = {nullptr};
CodeLinkDescriptor g_descriptor{nullptr, 0, 0, 8, 2, g_vars, g_funcs, g_scripts};

void BuildWorld(int instances) {
  std::vector<std::string> errors;
  if (!Code_BindLinks(&g_descriptor, &errors)) std::abort();
  World_Free();
  World_InstallDirectory();
  Instance_SetSlotCount(g_descriptor.instanceCount);
  LastInstanceId = 100000 + instances;
  Object_Reset(1);
  auto* o = new CObject();
  o->name = "obj_bench";
  o->SetEvent(kEventStep, kStepNormal, new CEvent(new CCode(0, false)));
  o->SetEvent(kEventDraw, kDrawNormal, new CEvent(new CCode(1, false)));
  Object_Set(0, o);
  Object_LinkParents();
  package::Room r;
  r.width = 100000;
  for (int i = 0; i < instances; ++i) {
    package::InstanceDef d;
    d.object = 0;
    d.id = 100000 + i;
    d.x = i % 640;
    d.y = (i / 640) % 480;
    r.instances.push_back(d);
  }
  Room_ListReset(1);
  auto* room = new CRoom();
  room->LoadFromRecord(r);
  Room_ListSet(0, room);
  Room_SetOrder({0});
  New_Room = kNewRoomNone;
  StartGame();
}

void BM_Frame(benchmark::State& state) {
  BuildWorld(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DoAStep();
    benchmark::DoNotOptimize(g_sink);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["instances"] = static_cast<double>(state.range(0));
  World_Free();
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
