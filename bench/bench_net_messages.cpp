// Decode and dispatch of a client's 30-byte position message (type 36 with
// a projectile firing record, five bytes after its last field) on the host:
// the whole socket event through the game's code, from the datagram's buffer
// to the player copy moved, and the checked reading of a fixed row straight into
// its typed view on its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game_map_room.h"
#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/dispatch.h"
#include "game/net_core/level.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/core/variables.h"
#include "runner/net/net_hooks.h"
#include "runner/net/vx_socket.h"
#include "runner/shell/run_state.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/object_base.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace {

using namespace game;

constexpr int kHost = 54321;
constexpr int kClient = 11111;
constexpr int kClientPort = 27921;

// u16 sender, u8 36, x, y, facing, sprite, weapon, two angle bytes, dead,
// sound, fired; the firing record (projectile: weapon, id, ammunition, fx,
// fy); five bytes the reader leaves alone.
const std::vector<uint8_t> kPosition = {0x67, 0x2B, 36, 100, 0,  200, 0,  1, 2, 3, 0xD3, 50, 0, 4, 1,
                                        0,    2,    7,  3,   90, 1,   80, 1, 0, 0, 0,    0,  0, 0, 0};

// The host's controller on a room of its own with one registered client and
// its player copy.
CInstance* HostRoom() {
  static CInstance* controller = [] {
    bench_game::LoadGame();
    int32_t room = Room_Count();
    Room_ListSet(room, new CRoom());
    g_Run.running = true;
    g_Run.newRoom = kNewRoomNone;
    StartRoom(room, true);
    CInstance* c = g_WorldGame.room->AddInstance(0, 0, obj::obj_init_level);
    detail::Scope scope(c, c);
    Net_Config().broadcastAddress = 0x7FFFFFFFu;
    Global(g::computer_name) = kHost;
    Global(g::volume_sfx) = 1;
    Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
    Global(g::udp_socket) = Call(bi::network_create_socket, 1);
    Client_Lists({});
    Important_Init({});
    Self(v::iudp) = Global(g::udp_socket);
    Self(v::icomputer) = kHost;
    Self(v::icl_comp_name) = Global(g::cl_comp_name);
    Add_Client_To_List({kClient, "127.0.0.1", kClientPort, "p", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Create_Network_Player({kClient, 10, 10});
    return c;
  }();
  return controller;
}

Value CallNamed(const char* name, std::initializer_list<Value> args) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) std::abort();
  std::vector<RValue*> argv;
  for (const Value& v : args) argv.push_back(const_cast<Value&>(v).Raw());
  RValue result = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &result, static_cast<int>(argv.size()), id, argv.data());
  return Value::Adopt(result);
}

void BM_HostDecodeAndDispatchPosition(benchmark::State& state) {
  CInstance* controller = HostRoom();
  detail::Scope scope(controller, controller);
  Value buffer = Call(bi::buffer_create, static_cast<int>(kPosition.size()), 0, 1);
  for (uint8_t b : kPosition) Call(bi::buffer_write, buffer, 1, b);
  Value map = CallNamed("ds_map_create", {});
  CallNamed("ds_map_add", {map, "id", Self(v::iudp)});
  CallNamed("ds_map_add", {map, "type", 3});
  CallNamed("ds_map_add", {map, "ip", "127.0.0.1"});
  CallNamed("ds_map_add", {map, "port", kClientPort});
  CallNamed("ds_map_add", {map, "buffer", buffer});
  Async_SetLoad(map.Int());
  const uint64_t handled = level.Dispatched(net::Direction::kClientToHost).handled;
  for ([[maybe_unused]] auto _ : state) {
    Call(bi::buffer_seek, buffer, 0, 0);
    Server_Messages({});
  }
  Async_SetLoad(-1);
  if (level.Dispatched(net::Direction::kClientToHost).handled - handled != static_cast<uint64_t>(state.iterations())) {
    state.SkipWithError("the position message was not handled every time");
  }
  CallNamed("ds_map_destroy", {map});
  Call(bi::buffer_delete, buffer);
}
BENCHMARK(BM_HostDecodeAndDispatchPosition);

// The reading alone: the 20-byte full player state a client receives
// (header, then ten fields straight into the row's typed view).
void BM_ReadPlayerStateView(benchmark::State& state) {
  const std::vector<uint8_t> bytes = {0x31, 0xD4, 0x39, 0x30, 1, 0, 36,   0x67, 0x2B, 100,
                                      0,    200,  0,    1,    2, 3, 0xD3, 50,   0,    4};
  net::from_host::PlayerState view;
  for ([[maybe_unused]] auto _ : state) {
    net::WireReader reader(bytes, 7);
    net::from_host::PlayerState::Read(&reader, &view);
    benchmark::DoNotOptimize(reader.ok());
    benchmark::DoNotOptimize(view);
  }
}
BENCHMARK(BM_ReadPlayerStateView);

}  // namespace
