// The registry's team setter: the team is stored in the player's row and on
// the player's instance, and the game types hear of the change (a tree
// carrier hands the tree back, game/modes/trees.cpp). And the friendly-fire
// test of a hit, by the two players' teams.
#include "game/common/game_types.h"
#include "game/common/resources.h"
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
  CInstance *player = InstanceOf(Self(v::c_pos_inst));
  if (!player) return {};
  Of(player, v::team) = team;
  registry::team_changed(Self(v::c_pos_inst));
  return {};
}

// (shooter, hit player): 1 when the match spares team mates (its
// game_friendly option) in a team game and the two share a team, or either
// has none; 0 for a player hitting himself.
GAME_SCRIPT(Get_Hit_Team_Friendly) {
  const Value &shooter = args[0], &hit = args[1];
  if (!InstanceExists(obj::obj_init_level) || !IsSet(Target(obj::obj_init_level, v::game_friendly)) || shooter == hit) {
    return 0;
  }
  if (!game_type::IsTeam(Target(obj::obj_init_level, v::game_type))) return 0;
  Value shooterTeam = Get_Team_From_Comp_Name({shooter});
  Value hitTeam = Get_Team_From_Comp_Name({hit});
  return shooterTeam == hitTeam || shooterTeam == -1 || hitTeam == -1 ? 1 : 0;
}

}  // namespace game
