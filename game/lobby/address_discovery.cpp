// The two address fetchers: obj_fetch_local_ip finds this machine's address
// on the local network by broadcasting a token to a socket of its own and
// taking the source of its own echo; obj_fetch_internet_ip asks the web site
// which address it sees. Each ends itself once it has an address or gives up.
#include "assets/resource_ids.h"
#include "game/common/resources.h"
#include "game/hud/scripts.h"
#include "game/lobby/lobby.h"
#include "game/lobby/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr int kUdpSocket = 1;
constexpr int kSearchPeers = 8;
constexpr int kHighestPort = 65535;
constexpr int kTokenLength = 10;
constexpr double kLocalSearchMs = 5000;
constexpr int kLocalBroadcastSteps = 10;
constexpr int kPublicRequestSteps = 150;
constexpr size_t kAddressMaxLength = 15;
constexpr int kNetworkData = 3;  // the networking event's type for a datagram

bool SearchWanted() {
  const std::string ip = Global(g::local_ip).Get().Text();
  return ip.empty() || ip == "fetching..";
}

// Counts a step; true when the step is the one that acts.
bool CountStep() {
  Self(v::count) = Self(v::count).Get().Real() + 1;
  if (Self(v::count).Get() < Self(v::count_max).Get()) return false;
  Self(v::count) = 0;
  return true;
}

void CloseSearchSocket() {
  if (Self(v::udp_sock).Get() < 0) return;
  Call(bi::network_destroy, Self(v::udp_sock));
  Self(v::udp_sock) = -1;
}

}  // namespace

Value lobby::PublicAddressShown() {
  const Value ip = Global(g::internet_ip).Get();
  if (ip.Text() != "fetching..") return ip;
  const int32_t fetcher = obj::obj_fetch_internet_ip;
  if (InstanceExists(fetcher) && !IsSet(Target(fetcher, v::failed))) return ip;
  return "No Internet Connection";
}

GAME_EVENT(obj_fetch_local_ip_Create_0) {
  Self(v::count_max) = kLocalBroadcastSteps;
  Self(v::count) = Self(v::count_max).Get();
  Self(v::local_id) = Random_Alphanumeric({kTokenLength});
  Self(v::timeout) = CurrentTime() + kLocalSearchMs;
  Self(v::udp_sock) = -1;
  Self(v::kill) = 0;
  Self(v::find_port) = Global(g::client_port).Get();
  while (Self(v::udp_sock).Get() < 0 && Self(v::find_port).Get() < kHighestPort) {
    Self(v::find_port) = Self(v::find_port).Get().Real() + 1;
    Self(v::udp_sock) = Call(bi::network_create_server, kUdpSocket, Self(v::find_port), kSearchPeers);
  }
}

GAME_EVENT(obj_fetch_local_ip_Step_0) {
  if (IsSet(Self(v::kill))) {
    InstanceDestroy();
    return;
  }
  if (CountStep() && !(Self(v::udp_sock).Get() < 0))
    BroadcastAddressToken(Self(v::udp_sock), Self(v::find_port), Self(v::local_id));
  if (!SearchWanted()) {
    InstanceDestroy();
    return;
  }
  if (CurrentTime() > Self(v::timeout).Get().Real()) {
    Global(g::local_ip) = "127.0.0.1";
    Console_Add_Text({"Can't find unique IP address on LAN"});
    Console_Add_Text({"Using loopback address " + Global(g::local_ip).Get().Text()});
    InstanceDestroy();
  }
}

GAME_EVENT(obj_fetch_local_ip_Other_68) {
  if (IsSet(Self(v::kill)) || Self(v::udp_sock).Get() < 0) return;
  if (!Same(AsyncEntry("id"), Self(v::udp_sock)) || !Same(AsyncEntry("type"), kNetworkData)) return;
  const Value ip = AsyncEntry("ip");
  if (!IsAddressTokenEcho(AsyncEntry("buffer"), Self(v::local_id)) || !IsDottedAddress(ip.Text())) return;
  Global(g::local_ip) = ip;
  Console_Add_Text({"Got local area network IP " + ip.Text()});
  InstanceDestroy();
}

GAME_EVENT(obj_fetch_local_ip_Destroy_0) { CloseSearchSocket(); }

GAME_EVENT(obj_fetch_local_ip_Other_3) { CloseSearchSocket(); }

GAME_EVENT(obj_fetch_internet_ip_Create_0) {
  Self(v::count_max) = kPublicRequestSteps;
  Self(v::count) = Self(v::count_max).Get();
  Self(v::get_net_ip) = -1;
  Self(v::kill) = 0;
  Self(v::failed) = 0;
}

GAME_EVENT(obj_fetch_internet_ip_Step_0) {
  if (IsSet(Self(v::kill))) {
    InstanceDestroy();
    return;
  }
  if (!CountStep()) return;
  // The request before this one was never answered.
  if (Self(v::get_net_ip).Get() >= 0) Self(v::failed) = 1;
  Self(v::get_net_ip) = PageRequest(g::web_ip, {{"?user=", "general"}});
}

// The site's answer is shown to players and handed to peers, so only a
// dotted IPv4 address is taken.
GAME_EVENT(obj_fetch_internet_ip_Other_62) {
  if (IsSet(Self(v::kill)) || !Same(AsyncEntry("id"), Self(v::get_net_ip))) return;
  const Value status = AsyncEntry("status");
  if (status > 0) return;  // still arriving
  // Answered, well or not: a failed or unusable answer is shown as no
  // connection while the next request is awaited.
  Self(v::get_net_ip) = -1;
  Self(v::failed) = 1;
  if (status < 0) return;
  Self(v::get_ip) = Call(bi::string, AsyncEntry("result"));
  const std::string ip = Self(v::get_ip).Get().Text();
  if (ip.empty() || ip == "0") return;
  Self(v::scnt) = Call(bi::string_count, ".", ip);
  if (!Same(Self(v::scnt), 3) || ip.size() > kAddressMaxLength || !IsDottedAddress(ip)) return;
  Self(v::failed) = 0;
  Global(g::internet_ip) = ip;
  Console_Add_Text({"Got public IP. " + ip});
  Self(v::kill) = 1;
}

}  // namespace game
