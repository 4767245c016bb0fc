// Packet numbers (host to client) and reliable ids (client to host), and the
// duplicate checks on each side.
//
// A client keeps, for every packet number, when it last accepted it, and
// refuses a number it accepted less than ten seconds ago. The host keeps the
// same per client and reliable id in imp_array_all (one row per registry row).
#include "game/common/lists.h"
#include "game/common/rule_log.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

// True when a number (or id) was last accepted more than ten seconds ago. The
// tables start at 0, which stands for "never accepted": the first datagram
// with a number is taken even in the first ten seconds after start-up.
bool SeenLongAgo(const Value& lastAccepted) {
  if (!lastAccepted.IsNumber()) return false;
  if (lastAccepted.Real() == 0) return true;
  return (CurrentTime() - lastAccepted.Real()) - kDuplicateWindowMs > kTolerance;
}

}  // namespace

GAME_SCRIPT(Packet_Number_Create_List) {
  Global(g::packet_max_number) = kPacketMax;
  Var table = Global(g::packet_array);
  for (int32_t p = kPacketMax; p >= 0; --p) table.Set(p, 0);
  return {};
}

GAME_SCRIPT(Packet_Number_Destroy_List) {
  Global(g::packet_array) = 0;
  return {};
}

// The next host packet number: 0, 1, ..., 20000, 0, ...
GAME_SCRIPT(Packet_Number_Create) {
  Value n = Global(g::last_packet_number).Get() + 1;
  if (n > Global(g::packet_max_number).Get()) n = 0;
  Global(g::last_packet_number) = n;
  return n;
}

GAME_SCRIPT(Packet_Number_Reset) {
  Global(g::last_packet_number) = -1;
  return {};
}

// (packet number): 1 when a host datagram is new and to be processed, no
// value for a duplicate. A number outside 0..20000 can only come from a
// faulty or foreign peer and is refused.
GAME_SCRIPT(Packet_Number_Check) {
  const Value& p = args[0];
  Value table = Global(g::packet_array);
  if (!p.IsNumber() || !table.IsArray() || p.Real() < 0 || p.Real() > kPacketMax) return {};
  int32_t number = p.Int();
  if (!SeenLongAgo(table[number])) return {};
  double now = CurrentTime();
  Global(g::packet_array).Set(number, now);
  Global(g::last_packet_number) = number;
  Global(g::last_packet_time) = now;
  return 1;
}

GAME_SCRIPT(Important_Message_ID_Client_Side_Setup) {
  Self(v::important_id_client_side) = 0;
  Self(v::important_id_max) = kReliableIdMax;
  return {};
}

// The next reliable id of the in-map controller: 1, 2, ..., 255, 0, 1, ...
GAME_SCRIPT(Important_Message_ID_Client_Side) {
  Value result;
  With(InMapController(), [&] {
    Value id = Self(v::important_id_client_side).Get() + 1;
    if (id > Self(v::important_id_max).Get()) id = 0;
    Self(v::important_id_client_side) = id;
    result = id;
  });
  return result;
}

// (client computer number, reliable id, client address, client port): 1 when
// the message is new (it is recorded and confirmed), no value for an unknown
// client, a datagram from another address or port than the client's
// registered ones, or a repeat within ten seconds.
GAME_SCRIPT(Important_Message_ID_From_Client_Side_Confirm) {
  const Value& client = args[0];
  const Value& id = args[1];
  if (!id.IsNumber() || id.Real() < 0 || id.Real() > kReliableIdMax) return {};
  Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), client);
  if (row < 0) return {};
  if (ListGet(Global(g::cl_ip), row) != args[2] || ListGet(Global(g::cl_port), row) != args[3]) return {};
  if (!SeenLongAgo(Global(g::imp_array_all).At(row.Int(), id.Int()))) {
    RuleLog("repeated reliable message " + RuleNumber(id) + " from client " + RuleNumber(client) + " refused");
    return {};
  }
  Global(g::imp_array_all).Set(row.Int(), id.Int(), CurrentTime());
  Important_Server_Received({client, id, args[2], args[3]});
  return 1;
}

}  // namespace game
