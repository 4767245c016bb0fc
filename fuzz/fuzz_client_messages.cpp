// Feeds arbitrary datagrams to a joined client's handler on the whole
// runtime: the game's code bound, its package's objects loaded, a map room
// running with the client's controller, the host and one other player
// registered and on the map. The first byte picks the sender's port (mostly
// the bound host's, sometimes another) and, with its bit 0x10, the server
// browser in place of the joined client: not joined, with a LAN broadcast
// just sent, so descriptions (2), ping answers (8) and punch-through
// datagrams (90) from any source reach its list. The rest is the datagram.
// Replies only ever go to 127.0.0.1.
#include "fuzz/game_messages.h"
#include "game/net_core/asked.h"
#include "game/client_messages/scripts.h"
#include "game/host_messages/scripts.h"
#include "runner/world/world_lifetime.h"

namespace {

using namespace game;

constexpr int kMe = 12345;
constexpr int kHost = 54321;
constexpr int kOther = 22222;
constexpr int kHostPort = 27920;

CInstance* g_controller = nullptr;
CInstance* g_browser = nullptr;

// The server browser as its Create leaves it, without its socket search and
// master-server requests.
CInstance* MakeBrowser() {
  CInstance* browser = g_WorldGame.room->AddInstance(0, 0, velmorant::res::object::obj_serverlist);
  detail::Scope scope(browser, browser);
  Self(v::iudp) = Global(g::udp_socket);
  Self(v::icomputer) = kMe;
  Self(v::kill) = 0;
  Self(v::join_server) = 0;
  Self(v::game_highlighted) = -1;
  Self(v::successful_punches) = Call(bi::ds_list_create);
  Server_Lists({});
  Hole_Punch_Create({});
  return browser;
}

// The joined state, brought back when an earlier input ended it (a kick, a
// ban, the host leaving, a removal).
void KeepJoined() {
  Global(g::connected) = 1;
  Global(g::host_ip) = "127.0.0.1";
  Global(g::host_port) = kHostPort;
  Self(v::kill) = 0;
  Self(v::ihost) = kHost;
  Self(v::icomputer) = kMe;
  Remove_Clients({});
  for (int computer : {kHost, kMe, kOther}) {
    if (Get_Client_Position_From_Name({computer}) > -1) continue;
    Add_Client_To_List({computer, "0", 0, "p", 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Create_Network_Player({computer, 10, 10});
  }
}

// The runtime as the game runs it, once per process, joined to a host.
bool StartOnce() {
  g_controller = fuzzgame::StartRuntime("fuzz_client", kMe);
  if (g_controller == nullptr) return false;
  detail::Scope scope(g_controller, g_controller);
  Self(v::last_server_contact) = 0;
  Global(g::client_in_game) = 0;
  KeepJoined();
  g_browser = MakeBrowser();
  return true;
}

}  // namespace

// The runtime is started once and lives until the process ends, so what it
// holds at exit is not a leak of the handler.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = StartOnce();
  if (!started || size == 0) return 0;
  const int port = data[0] % 4 < 3 ? kHostPort : 40000;
  if (data[0] & 0x10) {
    detail::Scope scope(g_browser, g_browser);
    Global(g::connected) = 0;
    for (int p = 27920; p <= 27940; ++p) net::NoteBroadcastAsked(p, CurrentTime());
    fuzzgame::Deliver(Client_Messages, data + 1, size - 1, port);
    return 0;
  }
  detail::Scope scope(g_controller, g_controller);
  KeepJoined();
  // Packet numbers taken by earlier inputs would hide later ones.
  Packet_Number_Create_List({});
  fuzzgame::Deliver(Client_Messages, data + 1, size - 1, port);
  return 0;
}
