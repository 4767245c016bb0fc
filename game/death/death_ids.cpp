// The per-player death ids that tie a networked ragdoll copy to one death,
// kept in the registry.
#include "game/death/scripts.h"
#include "game/common/lists.h"
#include "game/player_registry/scripts.h"

namespace game {

namespace {

constexpr int kDeathIdMax = 255;

}  // namespace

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

}  // namespace game
