// CPU cost of drawing one room with N instances that draw their own sprite
// (no Draw event), merged by depth with a layer of tiles, on the recording
// device: culling, quads, the batch and what the device records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_device.h"
#include "runner/core/code_link.h"
#include "runner/draw/background.h"
#include "runner/draw/room_draw.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/window.h"
#include "runner/shell/run_state.h"
#include "runner/world/frame.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"

namespace pg = platform::gfx;

namespace {

ScriptLink g_scripts[] = {{"ksc_Object_bench_unused", nullptr, nullptr}};
VarLink* g_vars[] = {nullptr};
FuncLink* g_funcs[] = {nullptr};
CodeLinkDescriptor g_descriptor{nullptr, 0, 0, 8, 0, g_vars, g_funcs, g_scripts};

TPageEntry g_entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};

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
  o->spriteIndex = 0;
  Object_Set(0, o);
  Object_LinkParents();
  package::Room r;
  r.width = 640;
  r.height = 480;
  for (int i = 0; i < instances; ++i) {
    package::InstanceDef d;
    d.object = 0;
    d.id = 100000 + i;
    d.x = (i * 37) % 700 - 30;  // some outside the view, culled
    d.y = (i * 11) % 500 - 10;
    r.instances.push_back(d);
  }
  Room_ListReset(1);
  auto* room = new CRoom();
  room->LoadFromRecord(r);
  Room_ListSet(0, room);
  Room_SetOrder({0});
  New_Room = kNewRoomNone;
  StartGame();
  for (int i = 0; i < 200; ++i) {
    RoomTile t;
    t.x = static_cast<float>((i % 40) * 16);
    t.y = static_cast<float>(400 + (i / 40) * 16);
    t.width = t.height = 16;
    t.depth = static_cast<float>(1000 - (i % 3) * 500);
    Run_Room->AddTile(t);
  }
}

void BM_DrawRoom(benchmark::State& state) {
  BenchDevice gfx;
  if (!gfx.Ready()) {
    state.SkipWithError("no recording device");
    return;
  }
  std::vector<uint32_t> texels(16 * 16, 0xFFFFFFFFu);
  g_entry.texture = static_cast<int16_t>(
      GR_Texture_CreateFromData(16, 16, reinterpret_cast<uint8_t*>(texels.data()), 16 * 16 * 4));
  auto* s = new CSprite();
  s->width = s->height = 16;
  s->xOrigin = s->yOrigin = 8;
  s->frameCount = 1;
  s->entries = {&g_entry};
  s->ComputeCullRadius();
  Sprite_Set(0, s);
  auto* b = new CBackground();
  b->entry = &g_entry;
  b->width = b->height = 16;
  Background_Set(0, b);
  BuildWorld(static_cast<int>(state.range(0)));
  Draw_RoomStateReset(640, 480);
  Start_Frame();
  auto* device = gfx.Device();
  for (auto _ : state) {
    DrawRoom();
    state.PauseTiming();
    if (device) device->ClearDraws();
    state.ResumeTiming();
  }
  End_Frame(false);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  World_Free();
  Sprite_FreeAll();
  Background_FreeAll();
}
BENCHMARK(BM_DrawRoom)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
