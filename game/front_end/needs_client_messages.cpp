// The client's one-call send to its host, needed here by the menu's quit
// page; it belongs with the client's message handling.
#include "game/front_end/scripts.h"
#include "game/net_core/scripts.h"

namespace game {

// (type, then `msg_args` (value, buffer type) pairs of the caller): the
// client header, the pairs, one datagram to the host.
GAME_SCRIPT(Send_Message_To_Host) {
  Standard_Client_Header({args[0]});
  const int pairs = Self(v::msg_args).Int();
  for (int i = 0; i < pairs && 2 + 2 * i < Args::kMax; ++i) buffer_generate({args[2 + 2 * i], args[1 + 2 * i]});
  udp_send({Global(g::udp_socket), Global(g::host_ip), Global(g::host_port), Global(g::buffer)});
  return {};
}

}  // namespace game
