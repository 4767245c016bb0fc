// The client's entry point for every datagram of the game socket: the header
// tests, the repeated-packet filter and the four dispatch sections.

#include "assets/resource_ids.h"
#include "game/client_messages/client.h"
#include "game/client_messages/scripts.h"
#include "game/common/lists.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"

namespace game {

namespace obj = velmorant::res::object;
using namespace net;

namespace client {

namespace {

// Runs the route of the type, if the section has one.
void Dispatch(std::span<const Route> routes, const Incoming& in) {
  for (const Route& route : routes) {
    if (route.type == in.type) {
      route.handle(in);
      return;
    }
  }
}

// Whether the datagram carries the host's number and comes from the address
// and port the join registered for the host: a copy that merely writes the
// host's number into its header is not the host.
bool FromHost(const Incoming& in) {
  if (!SameNumber(in.sender, Self(v::ihost))) return false;
  Value ip = Global(g::host_ip);
  Value port = Global(g::host_port);
  return ip.IsString() && in.ip.IsString() && ip.Text() == in.ip.Text() && SameNumber(port, in.port);
}

void HostSections(const Incoming& in) {
  Self(v::last_server_contact) = CurrentTime();
  const bool holding = InstanceExists(obj::obj_holding_area);
  if (!holding && InstanceExists(obj::obj_init_level)) Dispatch(InGameRoutes(), in);
  if (!InstanceExists(obj::obj_holding_area) && ListSize(Global(g::cl_comp_name)) > 0) Dispatch(LobbyRoutes(), in);
  Dispatch(CommonRoutes(), in);
}

void JoinSection(const Incoming& in) {
  if (NumberOr0(Global(g::connected)) > 0.5) return;
  Packet_Number_Reset({});
  Dispatch(JoinRoutes(), in);
}

}  // namespace

}  // namespace client

GAME_SCRIPT(Client_Messages) {
  using client::Incoming;
  if (client::NumberOr0(Self(v::kill)) > 0.5) return {};
  if (AsyncEntry("id") != Self(v::iudp)) return {};
  Value kind = AsyncEntry("type");
  Incoming in;
  in.ip = AsyncEntry("ip");
  in.port = AsyncEntry("port");
  in.buffer = AsyncEntry("buffer");
  Self(v::buff) = in.buffer;
  if (!in.buffer.IsNumber()) return {};
  in.size = Call(bi::buffer_get_size, in.buffer).Int();
  if (in.size < kHostHeaderSize) return {};
  in.sender = Call(bi::buffer_read, in.buffer, kU16);
  if (!client::SameNumber(kind, 3)) return {};
  if (client::SameNumber(in.sender, Self(v::icomputer))) return {};
  if (in.sender.Real() < 10000) return {};
  Value recipient = Call(bi::buffer_read, in.buffer, kU16);
  Self(v::comp_for) = recipient;
  if (!client::SameNumber(recipient, Self(v::icomputer))) return {};
  in.packet = Call(bi::buffer_read, in.buffer, kU16);
  in.type = Call(bi::buffer_read, in.buffer, kU8).Int();
  Self(v::msg_id) = in.type;
  if (client::FromHost(in) && Packet_Number_Check({in.packet}) > 0.5) client::HostSections(in);
  client::JoinSection(in);
  return {};
}

}  // namespace game
