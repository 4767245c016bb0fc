// Unreliable sends of one message to one client, to every client, or to every
// client but one. The pairs follow the leading arguments; the caller's
// `msg_args` says how many it passes (seven at most are written). A
// broadcast writes its packet once, under one packet number, and patches only
// the recipient (bytes 2-3) before each send.
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/player_registry/scripts.h"

namespace game {

using namespace net;

namespace {

// Argument positions stop before this one: seven pairs at most.
constexpr int kPairEnd = 15;
constexpr int kAllPlaceholder = 60000;
constexpr int kExceptPlaceholder = 55555;

// Writes the caller's `msg_args` pairs starting at argument `first`.
void WritePairs(const Value& buffer, const Args& args, int first) {
  int count = Self(v::msg_args).Int();
  for (int k = 0, j = first; k < count && j < kPairEnd; ++k, j += 2) {
    buffer_generate_local({args[j + 1], args[j], buffer});
  }
}

// Sends the packet through the socket to every client row (1 and up) except
// `excluded` (no exclusion when undefined), with the row's number patched in.
void SendToRows(const Value& buffer, const Value& excluded, const Value& socket) {
  int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  for (int32_t p = 1; p < rows; ++p) {
    if (!IsSet(Get_Client_From_Position_Minimal({p}))) continue;
    Value client = Self(v::cli_comp_name);
    if (!excluded.IsUndefined() && Same(client, excluded)) continue;
    Call(bi::buffer_poke, buffer, 2, kU16, client);
    udp_send({socket, Self(v::cli_ip), Self(v::cli_port), buffer});
  }
}

void SendToRows(const Value& buffer, const Value& excluded) { SendToRows(buffer, excluded, Global(g::udp_socket)); }

Value NewBuffer() { return Call(bi::buffer_create, 16, kBufferGrow, 1); }

// A broadcast: header with the placeholder, pairs from `first`, one send per
// client row but the excluded one.
void Broadcast(const Args& args, int placeholder, int first, const Value& excluded) {
  Value buffer = NewBuffer();
  if (ListSize(Global(g::cl_comp_name)) > 1) {
    Standard_Header_Local({placeholder, args[0], buffer});
    WritePairs(buffer, args, first);
    SendToRows(buffer, excluded);
  }
  Call(bi::buffer_delete, buffer);
}

}  // namespace

namespace host {

void BeginCountedBroadcast(const Value& buffer, int type, int count) {
  Seek(buffer);
  Write(buffer, kU16, Self(v::icomputer));
  Write(buffer, kU16, kExceptPlaceholder);
  Write(buffer, kU16, Packet_Number_Create({}));
  Write(buffer, kU8, type);
  Write(buffer, kU8, count);
}

void SendToEveryClient(const Value& buffer) {
  int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  for (int32_t p = 1; p < rows; ++p) {
    if (!IsSet(Get_Client_From_Position_Minimal({p}))) continue;
    Call(bi::buffer_poke, buffer, 2, kU16, Self(v::cli_comp_name));
    udp_send({Self(v::iudp), Self(v::cli_ip), Self(v::cli_port), buffer});
  }
}

void SendToClientRows(const Value& buffer) { SendToRows(buffer, Value()); }

void SendToClientRowsExcept(const Value& buffer, const Value& excluded, const Value& socket) {
  SendToRows(buffer, excluded, socket);
}

}  // namespace host

// The scripts run with their caller's self; `msg_args` is the caller's, and
// the registry lookups fill the caller's cli_* row copy.

// (message type, client, value, type, ...)
GAME_SCRIPT(Send_Message_To_Client) {
  if (!IsSet(Get_Client_From_Comp_Name({args[1]}))) return {};
  Value buffer = NewBuffer();
  Standard_Header_Local({Self(v::cli_comp_name), args[0], buffer});
  WritePairs(buffer, args, 2);
  udp_send({Global(g::udp_socket), Self(v::cli_ip), Self(v::cli_port), buffer});
  Call(bi::buffer_delete, buffer);
  return {};
}

// (message type, value, type, ...)
GAME_SCRIPT(Send_Message_To_All_Clients) {
  Broadcast(args, kAllPlaceholder, 1, Value());
  return {};
}

// (message type, excluded client, value, type, ...)
GAME_SCRIPT(Send_Message_To_All_Clients_Except_This_One) {
  Broadcast(args, kExceptPlaceholder, 2, args[1]);
  return {};
}

}  // namespace game
