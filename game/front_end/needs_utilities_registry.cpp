// The team setter of the player registry, needed by the team page.
#include "game/front_end/scripts.h"

namespace game {

// (computer number, team): the team of that computer's row, when it has one.
GAME_SCRIPT(Set_Team_From_Comp_Name) {
  Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), args[0]);
  if (row > -1) Call(bi::ds_list_replace, Global(g::cl_team), row, args[1]);
  return {};
}

}  // namespace game
