// A registry setter the team message needs; it belongs with the registry's
// other setters.
#include "game/host_messages/scripts.h"
#include "game/utilities_registry/scripts.h"

namespace game {

// (computer number, team)
GAME_SCRIPT(Set_Team_From_Comp_Name) {
  Value row = Get_Client_Position_From_Name({args[0]});
  if (row > -1) ListSet(Global(g::cl_team), row, args[1]);
  return {};
}

}  // namespace game
