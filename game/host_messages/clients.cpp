// Whether a computer number is a registered client.
#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

// (computer number): 1 when the number is listed in the registry.
GAME_SCRIPT(Check_Is_Connected_Client) {
  Value position = Call(bi::ds_list_find_index, Global(g::cl_comp_name), args[0]);
  return position + 1 > kTolerance ? 1 : 0;
}

// Kept for callers by name; it has nothing to do.
GAME_SCRIPT(Server_Check_Casts) { return {}; }

}  // namespace game
