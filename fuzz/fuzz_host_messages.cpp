// Feeds arbitrary datagrams to the host's handler on the whole runtime: the
// game's code bound, its package's objects loaded and a map controller
// hosting two registered clients. The first byte picks the sender's address
// and port (a registered client's, or another port); the rest is the
// datagram. Replies only ever go to 127.0.0.1.
#include "fuzz/game_messages.h"
#include "game/host_messages/scripts.h"

namespace {

using namespace game;

constexpr int kHost = 54321;
constexpr int kClients[] = {11111, 22222};
constexpr int kPorts[] = {27921, 27922};

CInstance* g_controller = nullptr;

// The two clients are registered again when an earlier input removed them.
void KeepClients() {
  Remove_Clients({});
  for (int i = 0; i < 2; ++i) {
    if (Get_Client_Position_From_Name({kClients[i]}) > -1) continue;
    Add_Client_To_List({kClients[i], "127.0.0.1", kPorts[i], "p", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Create_Network_Player({kClients[i], 10, 10});
  }
}

// The runtime as the game runs it, once per process, hosting a game.
bool StartOnce() {
  g_controller = fuzzgame::StartRuntime("fuzz_host", kHost);
  if (g_controller == nullptr) return false;
  detail::Scope scope(g_controller, g_controller);
  Hole_Punch_Create({});
  Send_Pings_To_All_Setup({});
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
  fuzzgame::Deliver(Server_Messages, data + 1, size - 1, from < 2 ? kPorts[from] : 40000);
  return 0;
}
