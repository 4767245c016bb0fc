// The physics frame: one world step with write-back and collision events for
// a pile of bodies resting on a ground, and the contact filter alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/code_link.h"
#include "tests/support/core_tables.h"
#include "runner/physics/physics_world.h"
#include "runner/world/instance.h"
#include "runner/world/object.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace {

// The collision events: they count themselves.
int64_t g_events = 0;
// Counts calls instead of doing work, so the benchmark can report events per frame with little
// cost of its own.
void CollisionEvent(CInstance*, CInstance*) { ++g_events; }
ScriptLink g_scripts[] = {{"ksc_Object_Collision", nullptr, CollisionEvent}};
VarLink* g_noVars[] = {nullptr};
FuncLink* g_noFuncs[] = {nullptr};
CodeLinkDescriptor g_descriptor{nullptr, 0, 0, 0, 1, g_noVars, g_noFuncs, g_scripts};

// Objects 0 (box) and 1 (ground) in a room of their own, with collision
// events box-ground both ways and box-box.
void MakeWorld() {
  std::vector<std::string> errors;
  // Without the bound link tables no event could be counted, so a failure ends the program.
  if (!Code_BindLinks(&g_descriptor, &errors)) std::abort();
  EditCoreHost([](CoreHostInterface& h) { h.instances = World_InstanceDirectory(); });
  World_Free();
  Object_Reset(0);
  for (auto [index, name] : {std::pair{0, "box"}, std::pair{1, "ground"}}) {
    auto* o = new CObject();
    o->name = name;
    Object_Set(index, o);
  }
  Object_LinkParents();
  // Each pair is one direction: box-box, box-ground and ground-box. The ground has no handler
  // against itself.
  for (auto [self, other] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
    Object_Find(self)->SetEvent(kEventCollision, other, new CEvent(new CCode(0, false)));
  }
  Object_Lists_Build();
  g_WorldGame.room = new CRoom();
}

void BM_PhysicsFrame(benchmark::State& state) {
  MakeWorld();
  CRoom* room = g_WorldGame.room;
  {
    // The world lives in an inner block so that it is destroyed before the room and its instances
    // are.
    CPhysicsWorld world(0.1f, 30);
    auto bind = [&](CInstance* i, float hw, float hh, float density) {
      CPhysicsFixture f(0);
      f.SetBoxShape(hw * 0.1f, hh * 0.1f);
      f.density = density;
      world.BindFixture(&f, i, 0, 0);
    };
    bind(room->AddInstance(0, 400, 1), 2000, 20, 0);
    const int n = static_cast<int>(state.range(0));
    for (int k = 0; k < n; ++k) {
      // Rows of 40 boxes, 22 apart for a size of 20. Box 41 goes to x = -418, y = 348. The bottom
      // row's centre, 370, plus 10 meets the ground's top edge at 400 - 20 = 380.
      bind(room->AddInstance(static_cast<float>((k % 40) * 22.0 - 440), static_cast<float>(370 - (k / 40) * 22.0), 0),
           10, 10, 1);
    }
    for (int k = 0; k < 60; ++k) world.Update(30, false);  // let the pile settle
    // Drops the events raised while settling, since the counter below divides the total by the
    // timed iterations only.
    g_events = 0;
    for (auto _ : state) world.Update(30, false);
    state.counters["events/frame"] = benchmark::Counter(static_cast<double>(g_events),
                                                        benchmark::Counter::kAvgIterations);
    // Detaches every active instance from physics while the world still exists. The next pointer
    // is read after the call, so the instance must still be valid then.
    for (CInstance* i = room->active.head; i; i = i->next) Physics_DestroyObject(i);
  }
  room->DeleteAllInstances();
  // Cleared before the delete so the global never points at a freed room.
  g_WorldGame.room = nullptr;
  delete room;
  World_Shutdown();
}
BENCHMARK(BM_PhysicsFrame)->Arg(50)->Arg(200)->Arg(800);

void BM_ContactFilter(benchmark::State& state) {
  uint32_t category = 1;
  int32_t hits = 0;
  for (auto _ : state) {
    // Varies the filter inputs on each pass with cheap unsigned arithmetic, which wraps by
    // definition, so the result cannot be computed once and reused.
    category = category * 1664525u + 1013904223u;
    hits += PhysicsFilter_ShouldCollide(category, ~category, 0, category >> 3, category << 2, 0);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ContactFilter);

}  // namespace
