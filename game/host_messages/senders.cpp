// The host's counted broadcasts and their sends to every client row, over
// the network core's senders (game/net_core/send.h).
#include "game/host_messages/host.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"

namespace game::host {

using namespace net;

void BeginCountedBroadcast(const Value& buffer, int type, int count) {
  Seek(buffer);
  Write(buffer, kU16, Self(v::icomputer));
  Write(buffer, kU16, 55555);
  Write(buffer, kU16, Packet_Number_Create({}));
  Write(buffer, kU8, type);
  Write(buffer, kU8, count);
}

void SendToEveryClient(const Value& buffer) { net::SendToEveryClient(buffer); }

void SendToClientRows(const Value& buffer) { net::SendToClientRows(buffer); }

void SendToClientRowsExcept(const Value& buffer, const Value& excluded, const Value& socket) {
  net::SendToClientRows(buffer, excluded, socket);
}

}  // namespace game::host
