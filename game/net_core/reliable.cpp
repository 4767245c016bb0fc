// Reliable messages: pending entries held in nine parallel lists of the
// in-map controller, resent once a second until the other side confirms them
// with message 107 or five transmissions have gone out.
//
// On the host an entry is keyed by the packet number it travels under (one
// broadcast shares one number across its clients) and names its client; on a
// client it is keyed by its one-byte reliable id and names the host as 1.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <vector>

#include "game/common/lists.h"
#include "game/common/rule_log.h"
#include "game/net_core/level.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/net_core/wire.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

constexpr v::Instance kLists[] = {v::imp_message_id, v::imp_time_last_sent, v::imp_time_wait,
                                  v::imp_time_try,   v::imp_time_max_tries, v::imp_comp_name,
                                  v::imp_values_num, v::imp_values_array,   v::imp_confirmed};

// The nine lists of the controller, read once per call.
struct Pending {
  Value id, lastSent, wait, tries, maxTries, recipient, count, pairs, obsolete;

  // The lists of the in-map controller, found from any caller.
  static Pending OfController() {
    return From([](v::Instance list) { return Target(InMapController(), list).Get(); });
  }
  // The lists of the running instance (the controller's own Step).
  static Pending OfSelf() {
    return From([](v::Instance list) { return Self(list).Get(); });
  }
  template <class Read>
  static Pending From(Read read) {
    return {read(v::imp_message_id), read(v::imp_time_last_sent), read(v::imp_time_wait),
            read(v::imp_time_try),   read(v::imp_time_max_tries), read(v::imp_comp_name),
            read(v::imp_values_num), read(v::imp_values_array),   read(v::imp_confirmed)};
  }

  // False when no controller (or no lists) exists: nothing can be queued.
  bool Exists() const { return id.IsNumber() && IsSet(Call(bi::ds_exists, id, 2)); }
  int32_t Size() const { return ListSize(id).Int(); }

  void Append(const Value& number, const Value& interval, const Value& limit, const Value& to,
              const Value& pairList) const {
    ListAdd(id, number);
    ListAdd(lastSent, CurrentTime() - (interval.Real() + 1));
    ListAdd(wait, interval);
    ListAdd(tries, 0);
    ListAdd(maxTries, limit);
    ListAdd(recipient, to);
    ListAdd(count, pairList.Length());
    ListAdd(pairs, pairList);
    ListAdd(obsolete, 0);
  }
  void RemoveAt(int32_t i) const {
    for (const Value* list : {&id, &lastSent, &wait, &tries, &maxTries, &recipient, &count, &pairs, &obsolete}) {
      ListDelete(*list, i);
    }
  }
  Value Type(int32_t i) const { return ListGet(pairs, i)[0]; }
};

// Pending types that a new host message of `type` makes obsolete.
std::vector<int> SupersededBy(int type) {
  static const struct {
    std::vector<int> newTypes;
    std::vector<int> obsolete;  // empty: the new type itself
  } kTable[] = {
      {{32}, {97, 68}},     {{60}, {62, 68, 77}},
      {{61}, {60, 68, 77}}, {{72, 73, 74}, {72, 73, 74}},
      {{87, 88}, {87, 88}}, {{70, 71, 75, 79, 82, 83, 89, 113}, {}},
  };
  for (const auto& row : kTable) {
    if (std::find(row.newTypes.begin(), row.newTypes.end(), type) == row.newTypes.end()) continue;
    return row.obsolete.empty() ? std::vector<int>{type} : row.obsolete;
  }
  return {};
}

bool OneOf(const Value& type, const std::vector<int>& types) {
  for (int t : types) {
    if (Same(type, t)) return true;
  }
  return false;
}

// Writes the pairs of an entry after a header, up to the count or the first
// pair whose type is 0.
void WritePairs(const Value& buffer, const Value& pairList, int32_t count) {
  for (int32_t j = 0; j < count; j += 2) {
    Value type = pairList[j + 1];
    if (std::fabs(type.Real()) <= kTolerance) break;
    Write(buffer, type.Int(), pairList[j]);
  }
}

bool RegistryHasClients() { return ListSize(Global(g::cl_comp_name)) > 1; }

void Transmit(const Pending& lists, int32_t i, bool host) {
  Value pairList = ListGet(lists.pairs, i);
  int32_t count = ListGet(lists.count, i).Int();
  Value id = ListGet(lists.id, i);
  if (host) {
    Value buffer = Self(v::position_buff);
    Value client = ListGet(lists.recipient, i);
    Standard_Header_Without_ID_Local({client, id, buffer});
    WritePairs(buffer, pairList, count);
    if (RegistryHasClients() && IsSet(Get_Client_From_Comp_Name_Minimal({client}))) {
      udp_send({Self(v::iudp), Self(v::cli_ip), Self(v::cli_port), buffer});
    }
  } else {
    Value buffer = Global(g::buffer);
    Standard_Client_Header_Without_ID({});
    WritePairs(buffer, pairList, count);
    Write(buffer, kU8, id);
    if (RegistryHasClients()) udp_send({Global(g::udp_socket), Global(g::host_ip), Global(g::host_port), buffer});
  }
}

// Reliable messages to clients whose registry rows are gone (a kick's 16)
// are kept in level.departing, the oldest giving way beyond this many.
constexpr size_t kDepartingMax = 64;

// Sends what is due of them, as the pump sends a pending entry: a second
// apart, kResendTries times in all.
void PumpDeparting() {
  const double now = CurrentTime();
  for (auto it = level.departing.begin(); it != level.departing.end();) {
    if (it->sent > 0 && now < it->lastSent + kResendMs) {
      ++it;
      continue;
    }
    Value buffer = Call(bi::buffer_create, static_cast<int32_t>(it->bytes.size()), kBufferGrow, 1);
    for (uint8_t byte : it->bytes) Write(buffer, kU8, byte);
    udp_send({Self(v::iudp), it->ip, it->port, buffer});
    Call(bi::buffer_delete, buffer);
    it->lastSent = now;
    ++it->sent;
    if (it->sent >= kResendTries) {
      it = level.departing.erase(it);
    } else {
      ++it;
    }
  }
}

// One pass of the resend pump over the running controller's lists.
void Pump(bool host) {
  if (host) PumpDeparting();
  Pending lists = Pending::OfSelf();
  if (!lists.Exists()) return;
  for (int32_t i = 0; i < lists.Size(); ++i) {
    if (IsSet(ListGet(lists.obsolete, i))) {
      // Superseded: it would never be sent again.
      lists.RemoveAt(i);
      --i;
      continue;
    }
    Value tries = ListGet(lists.tries, i);
    if (tries >= ListGet(lists.maxTries, i)) {
      // Timed out. Removed by position: the copies of one broadcast share an
      // id, and the one that timed out is the one to go.
      RuleLog("reliable message " + RuleNumber(ListGet(lists.id, i)) + " of type " + RuleNumber(lists.Type(i)) +
              " to " + RuleNumber(ListGet(lists.recipient, i)) + " given up after " + RuleNumber(tries) + " sends");
      lists.RemoveAt(i);
      --i;
      continue;
    }
    if (CurrentTime() >= (ListGet(lists.lastSent, i) + ListGet(lists.wait, i)).Real()) {
      Transmit(lists, i, host);
      ListSet(lists.lastSent, i, CurrentTime());
      ListSet(lists.tries, i, tries + 1);
    }
  }
}

// The most entries one recipient can have pending. Past it the oldest
// superseded or spent entry gives way, or else the oldest entry, with a
// debug line: a client that never confirms cannot make the lists grow
// without bound.
constexpr int32_t kPendingPerRecipientMax = 1024;

void MakeRoomFor(const Pending& lists, const Value& client) {
  int32_t count = 0, oldest = -1, oldestSpent = -1;
  for (int32_t i = 0; i < lists.Size(); ++i) {
    if (ListGet(lists.recipient, i) != client) continue;
    ++count;
    if (oldest < 0) oldest = i;
    bool spent = IsSet(ListGet(lists.obsolete, i)) || ListGet(lists.tries, i) >= ListGet(lists.maxTries, i);
    if (spent && oldestSpent < 0) oldestSpent = i;
  }
  if (count < kPendingPerRecipientMax) return;
  if (oldestSpent < 0) {
    Call(bi::show_debug_message, "Reliable messages to " + client.Text() + " pile up; the oldest is dropped.");
  }
  lists.RemoveAt(oldestSpent >= 0 ? oldestSpent : oldest);
}

// Appends one host entry for a client after flagging what it supersedes.
void QueueForClient(const Pending& lists, const Value& client, Args args, const Value& pairList) {
  Important_Check_Existing({client, pairList[0]});
  MakeRoomFor(lists, client);
  lists.Append(args[0], args[1], args[2], client, pairList);
}

// One entry for every registered client (rows 1 and up) except `excluded`
// (undefined: none), all under the one packet number of args[0].
void QueueForEveryClientBut(const Value& excluded, Args args, const Value& pairList) {
  Pending lists = Pending::OfController();
  if (!lists.Exists()) return;
  Value clients = Global(g::cl_comp_name);
  int32_t rows = ListSize(clients).Int();
  for (int32_t row = 1; row < rows; ++row) {
    Value client = ListGet(clients, row);
    if (!excluded.IsUndefined() && client == excluded) continue;
    QueueForClient(lists, client, args, pairList);
  }
}

}  // namespace

namespace net {

void ReliableToDeparting(const Value& ip, const Value& port, const Value& buffer) {
  std::span<const uint8_t> bytes = BufferBytes(buffer);
  std::span<const uint8_t> written = bytes.first(
      std::min(bytes.size(), static_cast<size_t>(std::max(Tell(buffer), 0))));
  if (level.departing.size() == kDepartingMax) level.departing.pop_front();
  level.departing.push_back({ip, port, {written.begin(), written.end()}, 0, 0});
}

}  // namespace net

GAME_SCRIPT(Important_Init) {
  MakeLists(kLists);
  level.departing.clear();
  return {};
}

GAME_SCRIPT(Important_Destroy) {
  DestroyLists(kLists);
  return {};
}

// (packet number, interval, limit, client, pair list)
GAME_SCRIPT(Important_Message_Create) {
  Pending lists = Pending::OfController();
  if (!lists.Exists()) return {};
  QueueForClient(lists, args[3], args, args[4]);
  return {};
}

// (packet number, interval, limit, pair list): one entry per client (rows 1
// and up), all under the one packet number.
GAME_SCRIPT(Important_Message_Create_To_All) {
  QueueForEveryClientBut(Value(), args, args[3]);
  return {};
}

// (packet number, interval, limit, excluded client, pair list)
GAME_SCRIPT(Important_Message_Create_To_All_Except) {
  QueueForEveryClientBut(args[3], args, args[4]);
  return {};
}

// (reliable id, interval, limit, pair list): a new name, colour or team makes
// the pending one of the same kind obsolete.
GAME_SCRIPT(Important_Message_Create_Client_Side) {
  Pending lists = Pending::OfController();
  if (!lists.Exists()) return {};
  Value type = args[3][0];
  if (OneOf(type, {78, 98, 99})) {
    for (int32_t i = 0; i < lists.Size(); ++i) {
      if (!IsSet(ListGet(lists.obsolete, i)) && Same(lists.Type(i), type)) ListSet(lists.obsolete, i, 1);
    }
  }
  lists.Append(args[0], args[1], args[2], kHostRecipient, args[3]);
  return {};
}

// (client, new message type): flags the client's pending entries that the
// new type supersedes.
GAME_SCRIPT(Important_Check_Existing) {
  Pending lists = Pending::OfController();
  if (!lists.Exists() || !args[1].IsNumber()) return {};
  if (!Same(args[1], args[1].Int())) return {};
  std::vector<int> superseded = SupersededBy(args[1].Int());
  if (superseded.empty()) return {};
  for (int32_t i = 0; i < lists.Size(); ++i) {
    if (Same(ListGet(lists.recipient, i), args[0]) && OneOf(lists.Type(i), superseded)) {
      ListSet(lists.obsolete, i, 1);
    }
  }
  return {};
}

GAME_SCRIPT(Important_Message_Resend) {
  Pump(true);
  return {};
}

GAME_SCRIPT(Important_Message_Resend_Client_Side) {
  Pump(false);
  return {};
}

// (id, reason, peer): removes the first pending entry with the id that
// belongs to the peer (the confirming client; on a client every entry is the
// host's); a peer of 0 names none and takes the first entry with the id.
// 1 when an entry went, no value otherwise.
GAME_SCRIPT(Important_Message_Remove) {
  Pending lists = Pending::OfController();
  if (!lists.Exists()) return {};
  const Value& peer = args[2];
  bool anyPeer = !peer.IsNumber() || std::fabs(peer.Real()) <= kTolerance;
  for (int32_t i = 0; i < lists.Size(); ++i) {
    if (ListGet(lists.id, i) != args[0]) continue;
    Value recipient = ListGet(lists.recipient, i);
    if (anyPeer || recipient == peer || Same(recipient, kHostRecipient)) {
      lists.RemoveAt(i);
      return 1;
    }
  }
  // A confirmation repeated, or one of the last send of a message given up
  // (which therefore did arrive).
  if (Same(args[1], 1)) {
    RuleLog("confirmation of reliable message " + RuleNumber(args[0]) + " from " +
            (peer.IsNumber() ? RuleNumber(peer) : std::string("the host")) + " with nothing pending");
  }
  return {};
}

// (packet number): the client confirms a reliable host message.
GAME_SCRIPT(Important_Client_Received) {
  PlainToHost(from_client::Confirmation{.packet = Whole(args[0])});
  return {};
}

// (client, reliable id, address, port): the host confirms a reliable client
// message, under a packet number of its own.
GAME_SCRIPT(Important_Server_Received) {
  if (!WriteToClients(Global(g::buffer), args[0], from_host::Confirmation{.reliableId = Whole(args[1])})) return {};
  udp_send({Global(g::udp_socket), args[2], args[3], Global(g::buffer)});
  return {};
}

// (message type): the kind's name in parentheses; the name alone is left in
// the caller's imp_ret_text.
GAME_SCRIPT(Important_Lookup) {
  static const struct {
    int type;
    const char* name;
  } kKinds[] = {
      {16, "Kicked"},
      {17, "Other player kicked"},
      {25, "Client leaving"},
      {26, "Client left"},
      {43, "Player respawn"},
      {44, "Parachute spawn"},
      {45, "Parachute destroy"},
      {46, "Player powerup"},
      {47, "Ammo destroy"},
      {48, "Frag message"},
      {52, "STATE: Game start"},
      {53, "STATE: Warmup"},
      {54, "Client in game"},
      {60, "STATE: Init warmup"},
      {61, "STATE: Init gameplay"},
      {62, "STATE: Init endplay"},
      {65, "Explosion frag"},
      {68, "STATE: Game in progress"},
      {70, "SUBGAME: New victim"},
      {71, "SUBGAME: No players"},
      {72, "SUBGAME: Tree dropped"},
      {73, "SUBGAME: Tree claimed"},
      {74, "SUBGAME: Tree returned"},
      {75, "SUBGAME: Tree scored"},
      {76, "SUBGAME: Player score"},
      {77, "SUBGAME: Player wins"},
      {78, "Player team"},
      {79, "SUBGAME: Tree update"},
      {80, "SUBGAME: Team scores"},
      {81, "SUBGAME: Team DM scores"},
      {82, "SUBGAME: Bauble time"},
      {83, "SUBGAME: Bauble kill player"},
      {84, "SUBGAME: Frag player [combust]"},
      {87, "SUBGAME: Pie dropped"},
      {88, "SUBGAME: Pie claimed"},
      {89, "SUBGAME: Pie time"},
      {98, "Player name"},
      {99, "Player color"},
      {100, "A client entered map"},
      {103, "Parcel destroy"},
      {104, "Parcel create"},
      {113, "Cheat applied"},
      {114, "Client confirm on taunt download"},
      {115, "Play taunt"},
      {116, "Mine destroy"},
      {117, "Mine create"},
  };
  Value text = args[0].Text() + " <--no textual const";
  for (const auto& kind : kKinds) {
    if (Same(args[0], kind.type)) text = kind.name;
  }
  Self(v::imp_ret_text) = text;
  return std::string("(").append(text.Text()).append(")");
}

}  // namespace game
