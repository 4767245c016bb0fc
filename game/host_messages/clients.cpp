// Whether a computer number is a registered client, and the per-player death
// ids that tie a networked ragdoll copy to one death.
#include "game/common/resources.h"
#include "game/host_messages/scripts.h"
#include "game/net_core/net_core.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr int kDeathIdMax = 255;

}  // namespace

// (computer number): 1 when the number is listed in the registry.
GAME_SCRIPT(Check_Is_Connected_Client) {
  Value position = Call(bi::ds_list_find_index, Global(g::cl_comp_name), args[0]);
  return position + 1 > kTolerance ? 1 : 0;
}

// (computer number): the player's next death id (1..255, then 0), stored in
// the registry; 0 for a number that is not registered.
GAME_SCRIPT(Death_ID_Generate) {
  Value position = Get_Client_Position_From_Name({args[0]});
  if (!(position + 1 > kTolerance)) return 0;
  Value id = ListGet(Global(g::cl_death_id), position) + 1;
  if (id - kDeathIdMax > kTolerance) id = 0;
  ListSet(Global(g::cl_death_id), position, id);
  return id;
}

// (computer number): the player's last death id, 0 when not registered.
GAME_SCRIPT(Death_ID_Get_Current) {
  Value position = Get_Client_Position_From_Name({args[0]});
  if (!(position + 1 > kTolerance)) return 0;
  return ListGet(Global(g::cl_death_id), position);
}

// Kept for callers by name; it has nothing to do.
GAME_SCRIPT(Server_Check_Casts) { return {}; }

}  // namespace game
