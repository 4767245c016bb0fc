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

}  // namespace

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
