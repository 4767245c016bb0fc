// The senders of send.h and the Send_Message_To_* scripts over the same
// lower writer: a message's fields are (value, buffer type) pairs, written
// after the header by the runner's buffer writer, or queued as a pair list by
// the reliable layer (reliable.cpp), which writes them the same way on every
// transmission. A broadcast writes its packet once, under one packet number,
// and patches only the recipient (bytes 2-3) before each send.
#include "game/net_core/send.h"

#include <string>
#include <vector>

#include "game/common/lists.h"
#include "game/net_core/rate_limits.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace net {

namespace {

// The recipient a broadcast's header holds until each copy's is patched in.
constexpr int kAllPlaceholder = 60000;
constexpr int kExceptPlaceholder = 55555;
// The debug lines of refused sends share the network notes' limit under
// this key, which no address can be.
constexpr const char* kOwnSends = "this copy's sends";

Value NewBuffer() { return Call(bi::buffer_create, 16, kBufferGrow, 1); }

void WritePairs(const Value& buffer, std::span<const WireField> fields) {
  for (const WireField& f : fields) Write(buffer, f.type, f.value);
}

bool RegistryHasClients() { return ListSize(Global(g::cl_comp_name)) > 1; }

void Broadcast(const Value& type, std::span<const WireField> fields, int placeholder, const Value& excluded) {
  Value buffer = NewBuffer();
  if (RegistryHasClients()) {
    Standard_Header_Local({placeholder, type, buffer});
    WritePairs(buffer, fields);
    SendToClientRows(buffer, excluded, Global(g::udp_socket));
  }
  Call(bi::buffer_delete, buffer);
}

void Unicast(const Value& type, const Value& client, std::span<const WireField> fields) {
  if (!IsSet(Get_Client_From_Comp_Name({client}))) return;
  Value buffer = NewBuffer();
  Standard_Header_Local({Self(v::cli_comp_name), type, buffer});
  WritePairs(buffer, fields);
  udp_send({Global(g::udp_socket), Self(v::cli_ip), Self(v::cli_port), buffer});
  Call(bi::buffer_delete, buffer);
}

void UpToHost(const Value& type, std::span<const WireField> fields) {
  Standard_Client_Header({type});
  WritePairs(Global(g::buffer), fields);
  udp_send({Global(g::udp_socket), Global(g::host_ip), Global(g::host_port), Global(g::buffer)});
}

// The pair list of a reliable message, element by element: the type byte,
// then every field's value and buffer type.
Value PairArray(Msg type, const WireWriter& fields) {
  Value array;
  array.Set(0, Id(type));
  array.Set(1, kU8);
  int32_t i = 2;
  for (const WireField& f : fields.fields()) {
    array.Set(i++, f.value);
    array.Set(i++, f.type);
  }
  return array;
}

}  // namespace

namespace send_detail {

bool Sendable(Msg type, const WireWriter& fields) {
  if (fields.ok()) return true;
  if (MayNoteAbout(kOwnSends, CurrentTime())) {
    Call(bi::show_debug_message, "Message " + std::to_string(Id(type)) + " (" + MessageName(Id(type)) +
                                     ") not sent: its " + fields.refusal() + " is outside the field's range");
  }
  return false;
}

void PlainToAll(Msg type, const WireWriter& fields) {
  if (Sendable(type, fields)) Broadcast(Id(type), fields.fields(), kAllPlaceholder, Value());
}

void PlainToAllExcept(Msg type, const Value& excluded, const WireWriter& fields) {
  if (Sendable(type, fields)) Broadcast(Id(type), fields.fields(), kExceptPlaceholder, excluded);
}

void PlainToClient(Msg type, const Value& client, const WireWriter& fields) {
  if (Sendable(type, fields)) Unicast(Id(type), client, fields.fields());
}

void ReliableToAll(Msg type, const WireWriter& fields, Resend resend) {
  if (!Sendable(type, fields)) return;
  Value packet = Packet_Number_Create({});
  Important_Message_Create_To_All({packet, resend.intervalMs, resend.tries, PairArray(type, fields)});
}

void ReliableToAllExcept(Msg type, const Value& excluded, const WireWriter& fields, Resend resend) {
  if (!Sendable(type, fields)) return;
  Value packet = Packet_Number_Create({});
  Important_Message_Create_To_All_Except({packet, resend.intervalMs, resend.tries, excluded, PairArray(type, fields)});
}

void ReliableToClient(Msg type, const Value& client, const WireWriter& fields, Resend resend) {
  if (!Sendable(type, fields)) return;
  Value packet = Packet_Number_Create({});
  Important_Message_Create({packet, resend.intervalMs, resend.tries, client, PairArray(type, fields)});
}

void PlainToHost(Msg type, const WireWriter& fields) {
  if (Sendable(type, fields)) UpToHost(Id(type), fields.fields());
}

void ReliableToHost(Msg type, const WireWriter& fields, Resend resend) {
  if (!Sendable(type, fields)) return;
  Value id = Important_Message_ID_Client_Side({});
  Important_Message_Create_Client_Side({id, resend.intervalMs, resend.tries, PairArray(type, fields)});
}

void PlainTo(Msg type, const Value& socket, const Value& ip, const Value& port, const WireWriter& fields) {
  if (!Sendable(type, fields)) return;
  const Value buffer = Global(g::buffer);
  Standard_Client_Header({Id(type)});
  WritePairs(buffer, fields.fields());
  udp_send({socket, ip, port, buffer});
}

void DirectTo(Msg type, const Value& recipient, const Value& ip, const Value& port, const WireWriter& fields) {
  if (!Sendable(type, fields)) return;
  Value buffer = NewBuffer();
  Write(buffer, kU16, Self(v::icomputer));
  Write(buffer, kU16, recipient);
  Write(buffer, kU16, 0);
  Write(buffer, kU8, Id(type));
  WritePairs(buffer, fields.fields());
  udp_send({Self(v::iudp), ip, port, buffer});
  Call(bi::buffer_delete, buffer);
}

void ShortTo(Msg type, const Value& recipient, const Value& ip, const Value& port, const WireWriter& fields) {
  if (!Sendable(type, fields)) return;
  Value buffer = Global(g::buffer);
  Seek(buffer);
  Write(buffer, kU16, Self(v::icomputer));
  Write(buffer, kU16, recipient);
  Write(buffer, kU8, Id(type));
  WritePairs(buffer, fields.fields());
  udp_send({Self(v::iudp), ip, port, buffer});
}

bool WriteToClients(const Value& buffer, const Value& recipient, Msg type, const WireWriter& fields) {
  if (!Sendable(type, fields)) return false;
  Standard_Header_Local({recipient, Id(type), buffer});
  WritePairs(buffer, fields.fields());
  return true;
}

bool WriteToHost(const Value& buffer, Msg type, const WireWriter& fields) {
  if (!Sendable(type, fields)) return false;
  Standard_Client_Header_Local({Id(type), buffer});
  WritePairs(buffer, fields.fields());
  return true;
}

int32_t BeginCounted(const Value& buffer, Msg type) {
  Seek(buffer);
  Write(buffer, kU16, Self(v::icomputer));
  Write(buffer, kU16, kExceptPlaceholder);
  Write(buffer, kU16, Packet_Number_Create({}));
  Write(buffer, kU8, Id(type));
  return Tell(buffer);
}

void AppendFields(const Value& buffer, const WireWriter& fields) { WritePairs(buffer, fields.fields()); }

void PatchFields(const Value& buffer, int32_t at, const WireWriter& fields) {
  const int32_t end = Tell(buffer);
  Seek(buffer, at);
  WritePairs(buffer, fields.fields());
  Seek(buffer, end);
}

}  // namespace send_detail

void SendToClientRows(const Value& buffer, const Value& excluded, const Value& socket) {
  int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  for (int32_t p = 1; p < rows; ++p) {
    if (!IsSet(Get_Client_From_Position_Minimal({p}))) continue;
    Value client = Self(v::cli_comp_name);
    if (!excluded.IsUndefined() && Same(client, excluded)) continue;
    Call(bi::buffer_poke, buffer, 2, kU16, client);
    udp_send({socket, Self(v::cli_ip), Self(v::cli_port), buffer});
  }
}

void SendToEveryClient(const Value& buffer) { SendToClientRows(buffer, Value(), Self(v::iudp)); }

void SendToClientRows(const Value& buffer) { SendToClientRows(buffer, Value(), Global(g::udp_socket)); }

namespace by_pairs {

void ToAll(const Value& type, std::span<const WireField> pairs) { Broadcast(type, pairs, kAllPlaceholder, Value()); }

void ToAllExcept(const Value& type, const Value& excluded, std::span<const WireField> pairs) {
  Broadcast(type, pairs, kExceptPlaceholder, excluded);
}

void ToClient(const Value& type, const Value& client, std::span<const WireField> pairs) {
  Unicast(type, client, pairs);
}

void ToHost(const Value& type, std::span<const WireField> pairs) { UpToHost(type, pairs); }

}  // namespace by_pairs

}  // namespace net

using namespace net;

namespace {

// A pair's buffer type; past the arguments given there is none, and the
// buffer writer writes nothing for it.
int TypeOf(const Value& type) { return type.IsNumber() ? type.Int() : 0; }

// A script's pairs from argument `first` on: the caller's `msg_args` of
// them, never past argument 15 (seven pairs at most from argument 1).
std::vector<WireField> ScriptPairs(const Args& args, int first) {
  constexpr int kPairEnd = 15;
  std::vector<WireField> pairs;
  const int count = Self(v::msg_args).Int();
  for (int k = 0, j = first; k < count && j < kPairEnd; ++k, j += 2) pairs.push_back({args[j], TypeOf(args[j + 1])});
  return pairs;
}

}  // namespace

// The generic senders a script calls by name: (message type, then pairs of
// value and buffer type), the caller's `msg_args` pairs of them, written as
// given. They run with their caller's self; the registry lookups fill the
// caller's cli_* row copy.

// (message type, client, value, type, ...)
GAME_SCRIPT(Send_Message_To_Client) {
  by_pairs::ToClient(args[0], args[1], ScriptPairs(args, 2));
  return {};
}

// (message type, value, type, ...)
GAME_SCRIPT(Send_Message_To_All_Clients) {
  by_pairs::ToAll(args[0], ScriptPairs(args, 1));
  return {};
}

// (message type, excluded client, value, type, ...)
GAME_SCRIPT(Send_Message_To_All_Clients_Except_This_One) {
  by_pairs::ToAllExcept(args[0], args[1], ScriptPairs(args, 2));
  return {};
}

// (message type, value, type, ...): seven pairs at most, never past the
// arguments given.
GAME_SCRIPT(Send_Message_To_Host) {
  constexpr int kMaxPairs = 7;
  std::vector<WireField> pairs;
  const int count = Self(v::msg_args).Int();
  for (int i = 0, j = 1; i < count && i < kMaxPairs && j + 1 < args.size(); ++i, j += 2) {
    pairs.push_back({args[j], TypeOf(args[j + 1])});
  }
  by_pairs::ToHost(args[0], pairs);
  return {};
}

}  // namespace game
