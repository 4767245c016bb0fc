// Scripts of the game network core that the power-up checks call, until that
// subsystem's own folder has them: packet numbers, pair lists and the
// queueing of a reliable message to every client.
#include <cmath>
#include <initializer_list>

#include "assets/resource_ids.h"
#include "game/collision/scripts.h"

namespace game {

namespace {

namespace obj = velmorant::res::object;

constexpr int32_t kMaxPairElements = 16;

// Whether a new host message of type `type` makes a pending one of type
// `pending` to the same client obsolete.
bool Supersedes(int type, int pending) {
  const auto among = [pending](std::initializer_list<int> types) {
    for (int t : types) {
      if (t == pending) return true;
    }
    return false;
  };
  switch (type) {
    case 32: return among({97, 68});
    case 60: return among({62, 68, 77});
    case 61: return among({60, 68, 77});
    case 72: case 73: case 74: return among({72, 73, 74});
    case 87: case 88: return among({87, 88});
    case 70: case 71: case 75: case 79: case 82: case 83: case 89: case 113: return pending == type;
    default: return false;
  }
}

// The pending-message lists live on the in-map controller.
Value PendingList(v::Instance list) { return Target(obj::obj_init_level, list).Get(); }

Value ListAt(const Value& list, int32_t i) { return Call(bi::ds_list_find_value, list, i); }

}  // namespace

// Hands out the host's next packet number: 0 to packet_max_number, then 0.
GAME_SCRIPT(Packet_Number_Create) {
  double n = Global(g::last_packet_number).Real() + 1;
  if (n > Global(g::packet_max_number).Real()) n = 0;
  Global(g::last_packet_number) = n;
  return n;
}

// A pair list of (value, buffer type) from up to 16 arguments, ending at the
// first pair whose buffer type is 0.
GAME_SCRIPT(To_Array) {
  // An array even when the first pair already ends the list.
  RValue empty = MakeUndefined();
  empty.v64 = 0;
  empty.kind = KIND_ARRAY;
  Value result = Value::Adopt(empty);
  for (int32_t i = 0; i + 1 < kMaxPairElements; i += 2) {
    const Value& type = args[i + 1];
    if (!(type.IsNumber() && std::fabs(type.Real()) > MathEpsilon)) break;
    result.Set(i, args[i]);
    result.Set(i + 1, type);
  }
  return result;
}

// Flags as obsolete the pending messages to `client` that a new message of
// `type` supersedes.
GAME_SCRIPT(Important_Check_Existing) {
  const Value client = args[0];
  const int type = args[1].Int();
  const Value ids = PendingList(v::imp_message_id);
  const Value recipients = PendingList(v::imp_comp_name);
  const Value messages = PendingList(v::imp_values_array);
  const Value obsolete = PendingList(v::imp_confirmed);
  const int32_t n = Call(bi::ds_list_size, ids).Int();
  for (int32_t i = 0; i < n; ++i) {
    if (ListAt(recipients, i) != client) continue;
    if (Supersedes(type, ListAt(messages, i)[0].Int())) Call(bi::ds_list_replace, obsolete, i, 1);
  }
  return {};
}

// Queues one reliable message for every client of the registry (row 0 is the
// host itself), all under one packet number and one pair list.
GAME_SCRIPT(Important_Message_Create_To_All) {
  // Without the in-map controller there are no pending lists to queue to.
  if (!InstanceExists(obj::obj_init_level)) return {};
  const Value packet = args[0], interval = args[1], limit = args[2], pairs = args[3];
  const Value type = pairs[0];
  const Value clients = Global(g::cl_comp_name);
  const int32_t rows = Call(bi::ds_list_size, clients).Int();
  for (int32_t row = 1; row < rows; ++row) {
    const Value client = ListAt(clients, row);
    Important_Check_Existing({client, type});
    Call(bi::ds_list_add, PendingList(v::imp_message_id), packet);
    Call(bi::ds_list_add, PendingList(v::imp_time_last_sent), CurrentTime() - (interval.Real() + 1));
    Call(bi::ds_list_add, PendingList(v::imp_time_wait), interval);
    Call(bi::ds_list_add, PendingList(v::imp_time_try), 0);
    Call(bi::ds_list_add, PendingList(v::imp_time_max_tries), limit);
    Call(bi::ds_list_add, PendingList(v::imp_comp_name), client);
    Call(bi::ds_list_add, PendingList(v::imp_values_num), pairs.Length());
    Call(bi::ds_list_add, PendingList(v::imp_values_array), pairs);
    Call(bi::ds_list_add, PendingList(v::imp_confirmed), 0);
  }
  return {};
}

}  // namespace game
