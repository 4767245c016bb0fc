// The host's supervision of its clients, run from the controller's Step: the
// ping list (message 21) every 2000 ms, the ping request (19) every
// `chk_ping_time` seconds, and the heartbeat check that drops a client whose
// last heartbeat is `chk_beats` seconds old.
#include <vector>

#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/hud/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr double kPingListMs = 2000;
constexpr const char* kTimedOut = "timed out";

// Whether `interval` seconds have passed since `since` (ms).
bool SecondsPassed(const Value& since, const Value& interval) {
  return !(CurrentTime() / 1000 - since.Real() / 1000 - interval.Real() < -kTolerance);
}

// Writes a due ping-list packet into `ping_buff`; the number of entries, 0
// when the cycle is not due or no client has answered yet.
int WritePingList() {
  if (!(CurrentTime() - (Self(v::send_ping_times).Real() + Self(v::send_ping_times_max).Real()) > kTolerance)) {
    return 0;
  }
  Self(v::send_ping_times) = CurrentTime();
  Value buffer = Self(v::ping_buff);
  int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  CountedBatch list(buffer, from_host::PingList::Count{});
  for (int32_t j = 1; j < rows; ++j) {
    Value ping = ListGet(Global(g::cl_ping), j);
    Value computer = ListGet(Global(g::cl_comp_name), j);
    if (ping + 1 > kTolerance && computer + 1 > kTolerance) {
      list.Add(from_host::PingList::Entry{.computer = Whole(computer), .ping = PingField(ping)});
    }
  }
  list.Close(from_host::PingList::Count{.count = list.count()});
  return list.count();
}

// Tells a dropped client and the others, then removes its row.
void Drop(const Value& computer) {
  if (!IsSet(Get_Client_From_Comp_Name_Minimal({computer}))) return;
  Value client = Self(v::cli_comp_name);
  Value row = Self(v::cli_position);
  RuleLog("client " + RuleNumber(client) + " timed out");
  if (InstanceExists(obj::obj_init_level)) {
    // In a map room 16 is reliable: its row goes below, so it is sent to the
    // address the client had, up to five times.
    Value buffer = Call(bi::buffer_create, 16, kBufferGrow, 1);
    if (WriteToClients(buffer, client, from_host::Kicked{.reason = kTimedOut})) {
      ReliableToDeparting(Self(v::cli_ip), Self(v::cli_port), buffer);
    }
    Call(bi::buffer_delete, buffer);
  } else {
    net::PlainToClient(client, from_host::Kicked{.reason = kTimedOut});
  }
  if (InstanceExists(obj::obj_init_level)) {
    net::ReliableToAllExcept(client, from_host::OtherKicked{.reason = kTimedOut, .computer = Whole(client)});
  } else {
    net::PlainToAllExcept(client, from_host::OtherKicked{.reason = kTimedOut, .computer = Whole(client)});
  }
  Message_Data_Message({client, kTimedOut});
  List_Remove_Client({row});
}

}  // namespace

GAME_SCRIPT(Send_Pings_To_All_Setup) {
  Self(v::send_ping_times) = CurrentTime();
  Self(v::send_ping_times_max) = kPingListMs;
  Self(v::ping_buff) = Call(bi::buffer_create, 16, kBufferGrow, 1);
  return {};
}

GAME_SCRIPT(Send_Pings_To_All_Kill) {
  Call(bi::buffer_delete, Self(v::ping_buff));
  return {};
}

GAME_SCRIPT(Send_Pings_To_All) {
  if (WritePingList() == 0) return {};
  SendToEveryClient(Self(v::ping_buff));
  return {};
}

// The ping list written but not sent: its caller sends it after its own
// per-frame packet.
GAME_SCRIPT(Send_Pings_To_All_Just_Buffer) { return WritePingList(); }

GAME_SCRIPT(Ping_In_Game) {
  if (!SecondsPassed(Self(v::chk_ping), Self(v::chk_ping_time))) return {};
  Self(v::chk_ping) = CurrentTime();
  Global(g::check_ping) = Self(v::chk_ping);
  net::PlainToAll(from_host::PingRequest{});
  return {};
}

GAME_SCRIPT(Check_Heartbeats) {
  if (!SecondsPassed(Self(v::chk_time), Self(v::chk_beats))) return {};
  Self(v::chk_time) = CurrentTime();
  Global(g::check_time) = Self(v::chk_time);
  // Collected first: nothing leaves the registry while it is scanned.
  std::vector<Value> drop;
  int32_t rows = ListSize(Global(g::cl_heartbeat)).Int();
  for (int32_t i = 1; i < rows; ++i) {
    Self(v::millisecs) = ListGet(Global(g::cl_heartbeat), i);
    if (SecondsPassed(Self(v::millisecs), Self(v::chk_beats))) drop.push_back(Get_Client_Comp_Name_From_Position({i}));
  }
  for (const Value& computer : drop) Drop(computer);
  return {};
}

// (computer number, reason): a bare kick message; the registry keeps the
// client. Every 16 carries its reason as text, which is what a client reads,
// so a number given as the reason goes out as its digits.
GAME_SCRIPT(Kick_Client_From_Comp_Name) {
  const Value reason = args[1].IsString() ? args[1] : Call(bi::string, args[1]);
  net::PlainToClient(args[0], from_host::Kicked{.reason = TextOf(reason)});
  return {};
}

}  // namespace game
