// Packet headers, message fields and the one-call send.
//
// Host to client: u16 sender, u16 recipient, u16 packet number, u8 type (7
// bytes). Client to host: u16 sender, u8 type (3 bytes). The "without id"
// forms leave the type out, for resends whose pair list starts with it.
// Every header writer rewinds its buffer first, and a send takes exactly the
// bytes before the write position, so stale bytes of a longer earlier
// message never leave.
#include <cmath>

#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"

namespace game {

using namespace net;

namespace {

void HostHeader(const Value& buffer, const Value& recipient, const Value& type) {
  Seek(buffer);
  Write(buffer, kU16, Global(g::computer_name));
  Write(buffer, kU16, recipient);
  Write(buffer, kU16, Packet_Number_Create({}));
  Write(buffer, kU8, type);
}

void ClientHeader(const Value& buffer, const Value& type) {
  Seek(buffer);
  Write(buffer, kU16, Global(g::computer_name));
  Write(buffer, kU8, type);
}

}  // namespace

// (recipient, message type)
GAME_SCRIPT(Standard_Header) {
  HostHeader(Global(g::buffer), args[0], args[1]);
  return {};
}

// (recipient, message type, buffer)
GAME_SCRIPT(Standard_Header_Local) {
  HostHeader(args[2], args[0], args[1]);
  return {};
}

// (recipient, packet number, buffer): a resend's header, the type follows
// from its pair list.
GAME_SCRIPT(Standard_Header_Without_ID_Local) {
  const Value& buffer = args[2];
  Seek(buffer);
  Write(buffer, kU16, Global(g::computer_name));
  Write(buffer, kU16, args[0]);
  Write(buffer, kU16, args[1]);
  return {};
}

// (message type)
GAME_SCRIPT(Standard_Client_Header) {
  ClientHeader(Global(g::buffer), args[0]);
  return {};
}

// (message type, buffer)
GAME_SCRIPT(Standard_Client_Header_Local) {
  ClientHeader(args[1], args[0]);
  return {};
}

GAME_SCRIPT(Standard_Client_Header_Without_ID) {
  Value buffer = Global(g::buffer);
  Seek(buffer);
  Write(buffer, kU16, Global(g::computer_name));
  return {};
}

// (buffer type, value)
GAME_SCRIPT(buffer_generate) {
  Write(Global(g::buffer), args[0].Int(), args[1]);
  return {};
}

// (buffer type, value, buffer)
GAME_SCRIPT(buffer_generate_local) {
  Write(args[2], args[0].Int(), args[1]);
  return {};
}

// (value, type, value, type, ...): the pairs up to the first whose type is 0,
// at most eight. Later pairs are dropped even when their type is set.
GAME_SCRIPT(To_Array) {
  Value pairs;
  for (int i = 0; i + 1 < Args::kMax; i += 2) {
    const Value& type = args[i + 1];
    if (type.IsUndefined() || !type.IsNumber() || std::fabs(type.Real()) <= kTolerance) break;
    pairs.Set(i, args[i]);
    pairs.Set(i + 1, type);
  }
  return pairs;
}

// (socket, ip, port, buffer): the written part of the buffer as one raw
// datagram. The send result is not looked at; what must arrive goes through
// the reliable layer.
GAME_SCRIPT(udp_send) {
  Call(bi::network_send_udp_raw, args[0], args[1], args[2], args[3], Tell(args[3]));
  return {};
}

}  // namespace game
