// CPU cost of drawing one room with N instances that draw their own sprite
// (no Draw event), merged by depth with a layer of tiles, on the recording
// device: culling, quads, the batch and what the device records; with what
// each frame asks of the device (draw calls, state and texture calls, clears,
// pixels filled). And the memory of a -headless run over many frames: the
// process's resident size before and after 600 frames.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/core_tables.h"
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
#include "runner/world/world_lifetime.h"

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
  EditCoreHost([](CoreHostInterface& h) { h.instances = World_InstanceDirectory(); });
  Instance_SetSlotCount(g_descriptor.instanceCount);
  g_WorldGame.lastInstanceId = 100000 + instances;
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
  g_Run.newRoom = kNewRoomNone;
  StartGame();
  for (int i = 0; i < 200; ++i) {
    RoomTile t;
    t.x = static_cast<float>((i % 40) * 16);
    t.y = static_cast<float>(400 + (i / 40) * 16);
    t.width = t.height = 16;
    t.depth = static_cast<float>(1000 - (i % 3) * 500);
    g_WorldGame.room->AddTile(t);
  }
}

void LoadResources() {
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
}

void FreeResources() {
  World_Free();
  Sprite_FreeAll();
  Background_FreeAll();
}

// One presented frame of the room.
void DrawFrame() {
  Start_Frame();
  DrawRoom();
  End_Frame(true);
}

void BM_DrawRoom(benchmark::State& state) {
  BenchDevice gfx;
  if (!gfx.Ready()) {
    state.SkipWithError("no recording device");
    return;
  }
  LoadResources();
  BuildWorld(static_cast<int>(state.range(0)));
  Draw_RoomStateReset(640, 480);
  auto* device = gfx.Device();
  for (auto _ : state) {
    DrawFrame();
    state.PauseTiming();
    if (device) device->ClearDraws();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  if (device) ReportFrameStats(state, device->LastFrameStats());
  FreeResources();
}
BENCHMARK(BM_DrawRoom)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Resident bytes of the process (0 when unreadable).
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A -headless run's device over 600 frames of 10,000 sprites: the resident
// size grows by what the first frames allocate, not with the frame count.
void BM_HeadlessMemory(benchmark::State& state) {
  BenchDevice gfx(/*keepOneFrame=*/true);
  if (!gfx.Ready()) {
    state.SkipWithError("no recording device");
    return;
  }
  LoadResources();
  BuildWorld(10000);
  Draw_RoomStateReset(640, 480);
  for (int i = 0; i < 10; ++i) DrawFrame();  // what the first frames allocate once
  double growth = 0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    for (int i = 0; i < 600; ++i) DrawFrame();
    growth = ResidentBytes() - before;
  }
  state.counters["rss_growth_600_frames_kb"] = growth / 1024;
  FreeResources();
}
BENCHMARK(BM_HeadlessMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
