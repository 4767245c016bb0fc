// What the fuzz targets of the game's message handlers share: the game's
// runtime (game_runtime.h) with a room running, a map controller and the
// game's network globals, and a datagram handed to a socket event as the
// runner hands it over.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/resource_ids.h"
#include "fuzz/game_runtime.h"
#include "game/common/game.h"
#include "game/descriptor.h"
#include "game/front_end/front_end.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/data/ds.h"
#include "runner/net/net_hooks.h"
#include "runner/net/vx_socket.h"
#include "runner/shell/command_line.h"
#include "runner/files/paths.h"
#include "runner/app/modules.h"
#include "runner/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_lifetime.h"

namespace fuzzgame {

using namespace game;

// A runner built-in by name (the map built-ins are not among the game's).
inline Value CallNamed(const char* name, std::initializer_list<Value> args) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) return Value();
  std::vector<RValue*> argv;
  for (const Value& v : args) argv.push_back(const_cast<Value&>(v).Raw());
  RValue result = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &result, static_cast<int>(argv.size()), id, argv.data());
  return Value::Adopt(result);
}

// Starts the runtime with a save area of its own (named after `tag`) and a
// map controller (returned, null on failure) that runs as self from then on
// in the caller's scope; `computer` is this copy's number. The network
// globals, the registry lists and the reliable lists exist; broadcasts stay
// on the loopback network.
inline CInstance* StartRuntime(const char* tag, int computer) {
  if (!FuzzGame_Start(VELMORANT_GAME_PACKAGE)) return nullptr;
  std::string folder =
      (std::filesystem::temp_directory_path() / (std::string(tag) + "_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  files::SetFolders(files::Folders{folder + "/", folder + "/", folder + "/"});
  int32_t room = Room_Count();
  Room_ListSet(room, new CRoom());
  g_Run.running = true;
  g_Run.newRoom = kNewRoomNone;
  StartRoom(room, true);
  CInstance* controller = g_WorldGame.room->AddInstance(0, 0, velmorant::res::object::obj_init_level);
  detail::Scope scope(controller, controller);
  Global(g::computer_name) = computer;
  Global(g::game_version) = "1.0";
  Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255: nothing leaves the machine
  // What the game sets at start-up and players' events rely on.
  Global(g::volume_sfx) = 1;
  Global(g::global_emitter) = Call(bi::audio_emitter_create);
  Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
  front_end::SetPalette();
  for (g::Global list : {g::cl_text_list, g::cl_tcol_list, g::cl_width_list}) Global(list) = Call(bi::ds_list_create);
  Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
  Global(g::udp_socket) = Call(bi::network_create_socket, 1);
  Packet_Number_Create_List({});
  Packet_Number_Reset({});
  Client_Lists({});
  Important_Init({});
  Self(v::iudp) = Global(g::udp_socket);
  Self(v::icomputer) = computer;
  return controller;
}

// Runs the socket event `handler` on the running self for a datagram of
// `size` bytes from 127.0.0.1:port.
inline void Deliver(Value (*handler)(Args), const uint8_t* data, size_t size, int port) {
  Value buffer = Call(bi::buffer_create, static_cast<int>(size > 0 ? size : 1), 0, 1);
  for (size_t i = 0; i < size; ++i) Call(bi::buffer_write, buffer, 1, data[i]);
  Call(bi::buffer_seek, buffer, 0, 0);
  Value map = CallNamed("ds_map_create", {});
  CallNamed("ds_map_add", {map, "id", Self(v::iudp)});
  CallNamed("ds_map_add", {map, "type", 3});
  CallNamed("ds_map_add", {map, "ip", "127.0.0.1"});
  CallNamed("ds_map_add", {map, "port", port});
  CallNamed("ds_map_add", {map, "buffer", buffer});
  Async_SetLoad(map.Int());
  handler({});
  Async_SetLoad(-1);
  CallNamed("ds_map_destroy", {map});
  Call(bi::buffer_delete, buffer);
}

}  // namespace fuzzgame
