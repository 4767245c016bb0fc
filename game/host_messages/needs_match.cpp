// Stand-ins for the match flow's clock and in-game state senders, until the
// match flow has them: the arrival catch-up and message 37 use them.
#include "assets/resource_ids.h"
#include "game/host_messages/host.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/message_types.h"
#include "game/net_core/net_core.h"
#include "game/utilities_registry/scripts.h"

namespace game {

namespace obj = velmorant::res::object;
using namespace net;

// (mode): every registered player's play time as minutes and hundredths of
// a minute (108): 0 at the start, 1 during play, 2 at the score board.
GAME_SCRIPT(Send_Time_In_Game) {
  const int32_t rows = ListSize(Global(g::cl_comp_name)).Int();
  if (rows < 2) return {};
  const Value mode = args[0];
  for (int32_t i = 0; i < rows; ++i) {
    const Value start = ListGet(Global(g::cl_time), i);
    Value whole = 0, hundredths = 0;
    if (start.IsNumber() && (start > MathEpsilon || start < -MathEpsilon) && !Same(mode, 0)) {
      double minutes = 0;
      bool fromStart = false;
      if (Same(mode, 1)) {
        minutes = (CurrentTime() - start.Real()) / 1000 / 60;
      } else if (InstanceExists(obj::obj_game_state)) {
        const Value began = Target(obj::obj_game_state, v::game_started_time).Get();
        const Value end = Target(obj::obj_game_state, v::current_time_max).Get();
        fromStart = began.IsNumber() && Same(start, began);
        minutes = ((end.IsNumber() ? end.Real() : CurrentTime()) - start.Real()) / 1000 / 60;
      }
      if (fromStart && InstanceExists(obj::obj_init_level)) {
        whole = Target(obj::obj_init_level, v::game_time_real).Get();
      } else {
        Break_Decimal({minutes});
        whole = Self(v::cnum1);
        hundredths = Self(v::cnum2).Get().Real() * 100;
      }
    }
    Self(v::msg_args) = 3;
    Send_Message_To_All_Clients({Id(Msg::kMatchClock), ListGet(Global(g::cl_comp_name), i), kU16, whole, kU8,
                                 hundredths, kU8});
  }
  return {};
}

GAME_SCRIPT(Send_Host_In_Game_State) {
  Self(v::msg_args) = 1;
  Global(g::host_in_game) = 1;
  Send_Message_To_All_Clients({Id(Msg::kHostInGame), 1, kBool});
  return {};
}

}  // namespace game
