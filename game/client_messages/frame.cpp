// The client's entry point for every datagram of the game socket: the header
// tests, the repeated-packet filter and the four dispatch sections.

#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/net_core/dispatch.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"

namespace game {

using namespace net;

namespace client {

namespace {

bool SameAddress(const Incoming& in, const Value& ip, const Value& port) {
  return ip.IsString() && in.ip.IsString() && ip.Text() == in.ip.Text() && SameNumber(port, in.port);
}

// Whether the datagram carries the host's number and comes from the address
// and port the join registered for the host: a copy that merely writes the
// host's number into its header is not the host.
bool FromHost(const Incoming& in) {
  return SameNumber(in.sender, Self(v::ihost)) && SameAddress(in, Global(g::host_ip), Global(g::host_port));
}

// Whether the datagram comes from the server the browser sent its join
// request to, while that join is pending; a server joined from the list also
// writes the number it was listed with into the header.
bool FromJoinTarget(const Incoming& in) {
  if (IsSet(Global(g::connected))) return false;
  if (!InstanceExists(obj::obj_serverlist) || NumberOr0(Self(v::join_server)) < 1) return false;
  const Value listed = Self(v::join_hl);
  if (listed.IsNumber() && IsValidComputer(listed.Real()) && !SameNumber(in.sender, listed)) return false;
  return SameAddress(in, Self(v::join_ip), Self(v::join_pt));
}

bool NewPacket(const Incoming& in) {
  if (IsSet(Packet_Number_Check({in.packet}))) return true;
  // A repeat of a packet taken already: the host sends a reliable message
  // again until a confirmation reaches it, and a lost one is not made again.
  if (IsSet(Global(g::connected))) RuleLog("repeated host packet " + RuleNumber(in.packet) + " refused");
  return false;
}

void HostContact(const Incoming&) { Self(v::last_server_contact) = CurrentTime(); }

// The packet number has been accepted as new: confirm and apply.
bool Confirm(const Incoming& in) {
  Important_Client_Received({in.packet});
  return true;
}

bool Open() { return !IsSet(Self(v::kill)); }

// The host header after the sender's number: a valid computer number, the
// recipient (this copy), the packet number and the type.
bool HostHeader(WireReader* header, Incoming* in) {
  if (!IsValidComputer(in->sender.Real())) return false;
  Value recipient = header->U16();
  Self(v::comp_for) = recipient;
  if (!SameNumber(recipient, Self(v::icomputer))) return false;
  in->packet = header->U16();
  in->type = header->U8();
  Self(v::msg_id) = in->type;
  return true;
}

const Side kClientSide = {Direction::kHostToClient, {},   FromHost, FromJoinTarget, NewPacket, HostContact, Confirm,
                          kHostHeaderSize,          Open, nullptr,  HostHeader};

}  // namespace

}  // namespace client

// The client's socket event: the host header (u16 sender, u16 recipient,
// u16 packet number, u8 type), then the one dispatch
// (game/net_core/dispatch.h: Receive).
GAME_SCRIPT(Client_Messages) {
  Side side = client::kClientSide;
  side.handlers = client::ClientHandlers();
  Receive(side);
  return {};
}

}  // namespace game
