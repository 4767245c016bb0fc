// The registry's team setter: the team is stored in the player's row and on
// the player's instance. On the host, a player who changes team while
// carrying a tree of the tree capture hands it back: the return goes to every
// client and the tree stands at home again.
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/common/upper_scripts.h"
#include "game/net_core/send.h"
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
  if (!(Global(g::iamserver) > 0.5)) return {};
  const Value carrier = Self(v::c_pos_inst), who = Of(player, v::my_id);
  With(obj::obj_flag, [&] {
    if (!(Self(v::claimed) > -1) || Self(v::claimed) != carrier) return;
    const Value colour = Self(v::colour);
    // Reliable, as every other return of a tree: a lost one would leave a
    // client showing the tree carried.
    net::ReliableToAll(net::from_host::TreeReturned{.player = net::Whole(who), .team = net::Flag(colour)});
    Set_Tree_Returned_From_Comp_Name({who, colour});
    TreeLog(colour, "returned", who);
    Reset_Tree({});
  });
  return {};
}

}  // namespace game
