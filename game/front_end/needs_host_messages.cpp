// The host's one-call send, needed here by the menu's quit page; it belongs
// with the host's message handling.
#include "game/front_end/scripts.h"
#include "game/net_core/scripts.h"

namespace game {

// (type, then `msg_args` (value, buffer type) pairs of the caller): one
// datagram built once and sent to every client row with its computer number
// in the recipient field. No confirmation, no resend.
GAME_SCRIPT(Send_Message_To_All_Clients) {
  Value rows = Call(bi::ds_list_size, Global(g::cl_comp_name));
  if (!(rows.Real() > 1)) return {};
  Value buffer = Global(g::buffer);
  Standard_Header({0, args[0]});
  const int pairs = Self(v::msg_args).Int();
  for (int i = 0; i < pairs && 2 + 2 * i < Args::kMax; ++i) buffer_generate({args[2 + 2 * i], args[1 + 2 * i]});
  constexpr int kRecipientOffset = 2, kU16 = 3;
  for (int row = 1; row < rows.Int(); ++row) {
    Call(bi::buffer_poke, buffer, kRecipientOffset, kU16, Call(bi::ds_list_find_value, Global(g::cl_comp_name), row));
    udp_send({Global(g::udp_socket), Call(bi::ds_list_find_value, Global(g::cl_ip), row),
              Call(bi::ds_list_find_value, Global(g::cl_port), row), buffer});
  }
  return {};
}

}  // namespace game
