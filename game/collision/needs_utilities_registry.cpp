// Scripts of the game utilities that the collision scripts call, until that
// subsystem's own folder has them.
#include "game/collision/scripts.h"

namespace game {

// The absolute value of the argument, kept in the caller's ret_res.
GAME_SCRIPT(Make_Positive) {
  Self(v::ret_res) = args[0];
  if (Self(v::ret_res).Real() < -MathEpsilon) Self(v::ret_res) = -Self(v::ret_res).Real();
  return Self(v::ret_res);
}

// The obj_player instance of a computer number while it exists, else 0; the
// stored -1 while its row has no instance yet.
GAME_SCRIPT(Get_Instance_From_Comp_Name) {
  Value result = 0;
  const Value row = Call(bi::ds_list_find_index, Global(g::cl_comp_name), args[0]);
  if (row.Real() + 1 > MathEpsilon) {
    result = Call(bi::ds_list_find_value, Global(g::cl_instance), row);
    if (!InstanceExists(result)) result = 0;
  }
  return result;
}

}  // namespace game
