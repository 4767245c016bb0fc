// A client's taunt availability check, run from the match controller's step
// beside the download pumps: every 10 seconds it asks the host which taunts
// the players still on cl_taunts_discover have (one datagram listing those
// it knows nothing about yet), drops the players that have none or whose
// taunts it holds, and starts the web download of one taunt the host said a
// player has and this copy lacks. The host's answer fills cl_has_taunt.
//
// The check keeps its own pass time (taunts_query_time) with the taunt
// pump's interval: sharing the pump's time would let whichever runs first in
// a step starve the other.
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/net_core/scripts.h"
#include "game/net_core/send.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

// The count is one byte.
constexpr int kMaxAsked = 255;

Value Row(const Value& list, const Value& row) { return Call(bi::ds_list_find_value, list, row); }

}  // namespace

GAME_SCRIPT(Check_Taunts_Client_Side) {
  if (IsSet(Self(v::iserver)) || !IsSet(Self(v::game_taunts))) return {};
  const Value last = Self(v::taunts_query_time).Get().IsNumber() ? Self(v::taunts_query_time).Get() : Value(0);
  if (!(CurrentTime() > last + Self(v::taunts_check_time_max))) return {};
  Self(v::taunts_query_time) = CurrentTime();

  const Value buffer = Call(bi::buffer_create, 16, net::kBufferGrow, 1);
  net::WriteToHost(buffer, net::from_client::TauntQuery::Count{});
  bool requested = false;
  int asked = 0;
  const Value list = Global(g::cl_taunts_discover);
  for (int32_t i = 0; i < Call(bi::ds_list_size, list).Int(); ++i) {
    const Value c = Row(list, i);
    const Value row = Get_Client_Position_From_Name({c});
    if (!(row > -1)) continue;
    Value have[kTauntSlots], weHave[kTauntSlots];
    bool none = true, held = true;
    for (int s = 0; s < kTauntSlots; ++s) {
      have[s] = Row(Global(g::cl_has_taunt)[s], row);
      weHave[s] = Row(Global(g::cl_we_have_their_taunt)[s], row);
      none = none && have[s] == 0;
      held = held && weHave[s] == have[s];
    }
    if (none || held) {
      Call(bi::ds_list_delete, list, i--);
    } else if (have[0] == -1) {
      if (asked < kMaxAsked &&
          net::AppendPart(buffer, net::from_client::TauntQuery::Asked{.computer = net::Whole(c)})) {
        ++asked;
      }
    } else if (!requested && have[0] == 1) {
      for (int s = 0; s < kTauntSlots; ++s) {
        if (!(have[s] == 1) || !(weHave[s] == 0)) continue;
        Self(v::taunt_request_cli) = c;
        Self(v::taunt_request_resp) = HTTP_Get_Taunt({c, s});
        Self(v::taunt_request_num) = s + 1;
        requested = true;
        break;
      }
    }
  }
  if (asked > 0) {
    net::PatchPart(buffer, net::kClientHeaderSize, net::from_client::TauntQuery::Count{.count = asked});
    udp_send({Self(v::iudp), Global(g::host_ip), Global(g::host_port), buffer});
  }
  Call(bi::buffer_delete, buffer);
  return {};
}

}  // namespace game
