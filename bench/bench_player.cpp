// The local player's per-frame movement on a package map room: the control
// object's Step while walking into a wall (the costliest walking step: the
// full-distance test, every closing-in distance and every climb height) and
// while running on open floor.
#include <benchmark/benchmark.h>

#include "bench/game_map_room.h"
#include "game/common/resources.h"
#include "game/player/scripts.h"

namespace {

using namespace game;

struct Match {
  CInstance* level;
  CInstance* player;
  CInstance* control;
};

// The game's code bound to the package, a map room running with its grid, a
// level controller, the local player and its control object.
Match MapRoom() {
  static Match match = [] {
    CInstance* self = bench_game::StartMapRoom(velmorant::res::room::map_icebox1);
    detail::Scope scope(self, self);
    Global(g::iamserver) = 1;
    Global(g::computer_name) = 7;
    Global(g::speed_divider) = 1;
    Global(g::volume_sfx) = 1;
    Match m{};
    // The room's own level controller when it has one: input is read from the first.
    if (!InstanceExists(obj::obj_init_level)) InstanceCreate(0, 0, obj::obj_init_level);
    With(obj::obj_init_level, [&] {
      if (m.level == nullptr) m.level = SelfInstance();
    });
    for (int32_t i = 0; i < 18; ++i) Of(m.level, v::contrl_active).Set(i, 0);
    Of(m.level, v::host_left) = 0;
    m.player = InstanceOf(InstanceCreate(0, 0, obj::obj_player));
    Of(m.player, v::my_id) = 7;
    m.control = InstanceOf(InstanceCreate(0, 0, obj::obj_player_control));
    Of(m.control, v::player) = m.player->id;
    return m;
  }();
  return match;
}

// A free spot on the floor found by dropping the player from (x, 100).
void Stand(const Match& m, double x) {
  m.player->SetPosition(static_cast<float>(x), 100);
  Of(m.player, v::grav) = 0;
  for (int i = 0; i < 200; ++i) ksc_Object_obj_player_control_Step_0(m.control, m.control);
}

void WalkStep(benchmark::State& state, bool intoWall) {
  const Match m = MapRoom();
  // A spot on the floor from which walking left moves the player.
  bool moving = false;
  for (double start : {2000.0, 1500.0, 2600.0, 1000.0, 3200.0, 600.0}) {
    Stand(m, start);
    const float before = m.player->x;
    Of(m.level, v::contrl_active).Set(0, 1);
    ksc_Object_obj_player_control_Step_0(m.control, m.control);
    moving = m.player->x != before;
    if (moving) break;
    Of(m.level, v::contrl_active).Set(0, 0);
  }
  // Walk on until the way is blocked, or keep running from this spot.
  if (intoWall) {
    for (int i = 0; i < 400; ++i) ksc_Object_obj_player_control_Step_0(m.control, m.control);
  }
  const float x = m.player->x, y = m.player->y;
  ksc_Object_obj_player_control_Step_0(m.control, m.control);
  if (!moving || intoWall != (m.player->x == x)) {
    state.SkipWithError(intoWall ? "the player reached no wall" : "the player found no open floor");
    Of(m.level, v::contrl_active).Set(0, 0);
    return;
  }
  m.player->SetPosition(x, y);
  for (auto _ : state) {
    ksc_Object_obj_player_control_Step_0(m.control, m.control);
    if (!intoWall) m.player->SetPosition(x, y);
  }
  Of(m.level, v::contrl_active).Set(0, 0);
}
void BM_ControlStepWalkingIntoAWall(benchmark::State& state) { WalkStep(state, true); }
void BM_ControlStepRunning(benchmark::State& state) { WalkStep(state, false); }
BENCHMARK(BM_ControlStepWalkingIntoAWall);
BENCHMARK(BM_ControlStepRunning);

}  // namespace
