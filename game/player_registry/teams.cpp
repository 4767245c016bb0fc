// The registry's team setter: the team is stored in the player's row and on
// the player's instance, and the game types hear of the change (a tree
// carrier hands the tree back, game/modes/trees.cpp).
#include "game/player_registry/registry.h"
#include "game/player_registry/scripts.h"

namespace game {

GAME_SCRIPT(Set_Team_From_Comp_Name) {
  const Value &computer = args[0], &team = args[1];
  const Value row = Get_Client_Position_From_Name({computer});
  if (!(row > -1)) return {};
  Call(bi::ds_list_replace, Global(g::cl_team), row, team);
  Self(v::c_pos_inst) = Get_Instance_From_Comp_Name({computer});
  if (!(Self(v::c_pos_inst) > 0)) return {};
  CInstance* player = InstanceOf(Self(v::c_pos_inst));
  if (!player) return {};
  Of(player, v::team) = team;
  registry::team_changed(Self(v::c_pos_inst));
  return {};
}

}  // namespace game
