// The host's entry point for every datagram of the game socket: the frame
// filters, the connected-sender test and the three dispatch stages.

#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/dispatch.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace host {

namespace {

// Whether the datagram comes from a registered client at the address and
// port registered for its computer number.
bool FromConnectedClient(const Incoming& in) {
  if (!IsSet(Check_Is_Connected_Client({in.sender}))) return false;
  Value row = Get_Client_Position_From_Name({in.sender});
  if (!(row > -1)) return false;
  Value ip = ListGet(Global(g::cl_ip), row);
  Value port = ListGet(Global(g::cl_port), row);
  return ip.IsString() && in.ip.IsString() && ip.Text() == in.ip.Text() && Same(port, in.port);
}

// A reliable client message's id, confirmed to its sender; true when the
// message is new and is to take effect.
bool ConfirmReliable(const Incoming& in) {
  return IsSet(Important_Message_ID_From_Client_Side_Confirm({in.sender, in.reliableId, in.ip, in.port}));
}

// The three stages' rows in one table, gathered once.
std::span<const HandlerEntry> HostHandlers() {
  static const std::vector<HandlerEntry> table = [] {
    std::vector<HandlerEntry> all;
    for (auto stage : {InMapHandlers(), ConnectedHandlers(), AnySenderHandlers()}) {
      all.insert(all.end(), stage.begin(), stage.end());
    }
    return all;
  }();
  return table;
}

void NoteSender(const Incoming& in) { Self(v::comp_name) = in.sender; }

// The client header after the sender's number: the type.
bool ClientHeader(WireReader* header, Incoming* in) {
  in->type = header->U8();
  return true;
}

const Side kHostSide = {
    Direction::kClientToHost, {},      FromConnectedClient, nullptr,     nullptr, nullptr, ConfirmReliable,
    kClientHeaderSize,        nullptr, NoteSender,          ClientHeader};

// The 16 arguments of a send: the leading ones, the pairs, then zeros.
std::vector<Value> SendArguments(std::initializer_list<Value> leading, std::initializer_list<Pair> pairs) {
  std::vector<Value> list(leading);
  for (const Pair& p : pairs) {
    list.push_back(p.value);
    list.emplace_back(p.type);
  }
  list.resize(Args::kMax, Value(0));
  return list;
}

// Calls a script with the values as its arguments.
Value CallScript(Value (*script)(Args), std::vector<Value>& values) {
  std::vector<RValue*> raw;
  for (Value& v : values) raw.push_back(v.Raw());
  return script(Args(static_cast<int>(raw.size()), raw.data()));
}

// The (value, type) list of a reliable message, element by element: the
// type byte, then every pair. A script's 16 arguments would cut off a message
// of more than seven fields (the frag messages carry eight).
Value PairArray(Msg type, std::initializer_list<Pair> pairs) {
  Value array;
  array.Set(0, Id(type));
  array.Set(1, kU8);
  int32_t i = 2;
  for (const Pair& p : pairs) {
    array.Set(i++, p.value);
    array.Set(i++, p.type);
  }
  return array;
}

}  // namespace

void ReliableToAll(Msg type, std::initializer_list<Pair> pairs) {
  Value packet = Packet_Number_Create({});
  Value array = PairArray(type, pairs);
  Important_Message_Create_To_All({packet, kResendMs, kResendTries, array});
}

void ReliableToClient(Msg type, const Value& client, std::initializer_list<Pair> pairs) {
  Important_Message_Create({Packet_Number_Create({}), kResendMs, kResendTries, client, PairArray(type, pairs)});
}

void ReliableToAllExcept(Msg type, const Value& excluded, std::initializer_list<Pair> pairs) {
  Value packet = Packet_Number_Create({});
  Value array = PairArray(type, pairs);
  Important_Message_Create_To_All_Except({packet, kResendMs, kResendTries, excluded, array});
}

void PlainToAll(Msg type, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({Id(type)}, pairs);
  Self(v::msg_args) = static_cast<int>(pairs.size());
  CallScript(Send_Message_To_All_Clients, list);
}

void PlainToClient(Msg type, const Value& client, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({Id(type), client}, pairs);
  Self(v::msg_args) = static_cast<int>(pairs.size());
  CallScript(Send_Message_To_Client, list);
}

void PlainToAllExcept(Msg type, const Value& excluded, std::initializer_list<Pair> pairs) {
  std::vector<Value> list = SendArguments({Id(type), excluded}, pairs);
  Self(v::msg_args) = static_cast<int>(pairs.size());
  CallScript(Send_Message_To_All_Clients_Except_This_One, list);
}

}  // namespace host

// The host's socket event: the client header (u16 sender, u8 type), then
// the one dispatch (game/net_core/dispatch.h: Receive).
GAME_SCRIPT(Server_Messages) {
  Side side = host::kHostSide;
  side.handlers = host::HostHandlers();
  Receive(side);
  return {};
}

}  // namespace game
