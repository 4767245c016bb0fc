// Feeds arbitrary datagrams to the host's handler on the whole runtime: the
// game's code bound, its package's objects loaded and a map controller
// hosting two registered clients. The first byte picks the sender's address
// and port (a registered client's, or another port); the rest is the
// datagram. Replies only ever go to 127.0.0.1.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "assets/resource_ids.h"
#include "fuzz/game_runtime.h"
#include "game/common/game.h"
#include "game/descriptor.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/scripts.h"
#include "game/utilities_registry/scripts.h"
#include "runner/core/builtin_vars.h"
#include "runner/core/function_table.h"
#include "runner/core/variables.h"
#include "runner/data/ds.h"
#include "runner/net/net_hooks.h"
#include "runner/net/vx_socket.h"
#include "runner/shell/command_line.h"
#include "runner/shell/files/paths.h"
#include "runner/shell/modules.h"
#include "runner/shell/package/package.h"
#include "runner/shell/run_state.h"
#include "runner/shell/startup.h"
#include "runner/world/game.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world.h"

namespace {

using namespace game;
namespace obj = velmorant::res::object;

constexpr int kHost = 54321;
constexpr int kClients[] = {11111, 22222};
constexpr int kPorts[] = {27921, 27922};

CInstance* g_controller = nullptr;

// A runner built-in by name (the map built-ins are not among the game's).
Value CallNamed(const char* name, std::initializer_list<Value> args) {
  int32_t id = -1;
  if (!Function_Find(name, &id)) return Value();
  std::vector<RValue*> argv;
  for (const Value& v : args) argv.push_back(const_cast<Value&>(v).Raw());
  RValue result = MakeUndefined();
  VXCallBuiltin(nullptr, nullptr, &result, static_cast<int>(argv.size()), id, argv.data());
  return Value::Adopt(result);
}

// The two clients are registered again when an earlier input removed them.
void KeepClients() {
  Remove_Clients({});
  for (int i = 0; i < 2; ++i) {
    if (Get_Client_Position_From_Name({kClients[i]}) > -1) continue;
    Add_Client_To_List({kClients[i], "127.0.0.1", kPorts[i], "p", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Create_Network_Player({kClients[i], 10, 10});
  }
}

// The runtime as the game runs it, once per process.
bool StartOnce() {
  if (!FuzzGame_Start(VELMORANT_GAME_PACKAGE)) return false;
  std::string folder = (std::filesystem::temp_directory_path() / ("fuzz_host_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  files::SetFolders(files::Folders{folder + "/", folder + "/", folder + "/"});
  int32_t room = Room_Count();
  Room_ListSet(room, new CRoom());
  Run_Running = true;
  New_Room = kNewRoomNone;
  StartRoom(room, true);
  g_controller = Run_Room->AddInstance(0, 0, obj::obj_init_level);
  detail::Scope scope(g_controller, g_controller);
  Global(g::computer_name) = kHost;
  Global(g::game_version) = "1.0";
  Net_Config().broadcastAddress = 0x7FFFFFFFu;  // 127.255.255.255: nothing leaves the machine
  // What the game sets at start-up and players' events rely on.
  Global(g::volume_sfx) = 1;
  for (g::Global list : {g::cl_text_list, g::cl_tcol_list, g::cl_width_list}) Global(list) = Call(bi::ds_list_create);
  Global(g::buffer) = Call(bi::buffer_create, 32, 1, 1);
  Global(g::udp_socket) = Call(bi::network_create_socket, 1);
  Packet_Number_Create_List({});
  Packet_Number_Reset({});
  Client_Lists({});
  Important_Init({});
  Hole_Punch_Create({});
  Send_Pings_To_All_Setup({});
  Self(v::iudp) = Global(g::udp_socket);
  Self(v::icomputer) = kHost;
  Self(v::icl_comp_name) = Global(g::cl_comp_name);
  Self(v::game_pass) = "pw";
  Value table;
  table.Set(2, 0, "Free For All");
  table.Set(5, 0, "4");
  table.Set(6, 0, "Icebox 1");
  Self(v::setup_lists) = table;
  Self(v::game_name) = "fuzz";
  Self(v::game_type) = 0;
  Self(v::game_players) = 0;
  Self(v::game_maps) = 0;
  Self(v::game_taunts) = 0;
  Self(v::game_taunt_num) = 0;
  Add_Client_To_List({kHost, "127.0.0.1", 27920, "host", 0, 0, 0, 0, 0, 0, 0, 0, 0});
  KeepClients();
  return true;
}

}  // namespace

// The runtime is started once and lives until the process ends, so what it
// holds at exit is not a leak of the handler.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = StartOnce();
  if (!started || size == 0) return 0;
  detail::Scope scope(g_controller, g_controller);
  KeepClients();
  int from = data[0] % 3;
  Value buffer = Call(bi::buffer_create, static_cast<int>(size > 1 ? size - 1 : 1), 0, 1);
  for (size_t i = 1; i < size; ++i) Call(bi::buffer_write, buffer, 1, data[i]);
  Call(bi::buffer_seek, buffer, 0, 0);
  Value map = CallNamed("ds_map_create", {});
  CallNamed("ds_map_add", {map, "id", Self(v::iudp)});
  CallNamed("ds_map_add", {map, "type", 3});
  CallNamed("ds_map_add", {map, "ip", "127.0.0.1"});
  CallNamed("ds_map_add", {map, "port", from < 2 ? kPorts[from] : 40000});
  CallNamed("ds_map_add", {map, "buffer", buffer});
  Async_SetLoad(map.Int());
  Server_Messages({});
  Async_SetLoad(-1);
  CallNamed("ds_map_destroy", {map});
  Call(bi::buffer_delete, buffer);
  return 0;
}
