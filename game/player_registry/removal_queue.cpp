// Departed clients wait in `cl_queue_remove` until the room's controller
// removes them at the start of its next Step, never in the middle of the
// networking event that reported the departure.
#include "game/common/lists.h"
#include "game/player_registry/scripts.h"

namespace game {

// (computer number)
GAME_SCRIPT(Remove_Clients_Add) {
  ListAdd(Global(g::cl_queue_remove), args[0]);
  return {};
}

// Removes every queued client, oldest first; a number no longer registered
// changes nothing. The queue ends empty.
GAME_SCRIPT(Remove_Clients) {
  Value queue = Global(g::cl_queue_remove);
  if (!IsSet(Call(bi::ds_exists, queue, 2))) return {};
  while (ListSize(queue) > 0) {
    List_Remove_Client_From_Comp_Name({ListGet(queue, 0)});
    ListDelete(queue, 0);
  }
  return {};
}

}  // namespace game
