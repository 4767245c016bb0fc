// Playing a taunt: the clip sounds on the taunting player's emitter and a
// line naming the player and the taunt goes to the console and the screen.
// Every copy plays from its own registry rows, so a copy without the clip
// loaded plays and shows nothing.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/hud/scripts.h"
#include "game/taunts/scripts.h"
#include "game/taunts/taunts.h"
#include "game/player_registry/scripts.h"

namespace game {

// (slot index 0-2, computer number): the voice started, or 0.
GAME_SCRIPT(Taunt_Play) {
  const Value slotArg = args[0];
  const Value comp = args[1];
  if (!(slotArg > -1 && slotArg < kTauntSlots)) return 0;
  Value player = Get_Instance_From_Comp_Name({comp});
  if (!(player > 0)) return 0;
  Value row = Get_Client_Position_From_Name({comp});
  if (!(row > -1)) return 0;
  const int slot = static_cast<int>(std::trunc(slotArg.Real()));
  if (!IsSet(Call(bi::ds_list_find_value, Global(g::cl_taunt_loaded)[slot], row))) return 0;

  Value voice = 0;
  Value sound = Call(bi::ds_list_find_value, Global(g::cl_taunt_aud)[slot], row);
  if (sound > -1) voice = Audio_Emitter_Play_Instance({sound, 0, player});
  Value line = Get_Client_Player_Name_From_Name({comp}) + " ^7taunted " +
               Call(bi::ds_list_find_value, Global(g::cl_taunt_title)[slot], row);
  Call(bi::show_debug_message, "played taunt " + Call(bi::string, slot + 1) + " of client " + Call(bi::string, comp));
  Console_Add_Text({line});
  Add_Screen_Text({line});
  return voice;
}

}  // namespace game
