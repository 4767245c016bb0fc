// The host's sender of a destroyed projectile, which the hit tests need,
// until it lands with the host's other senders.
#include "game/common/lists.h"
#include "game/host_messages/scripts.h"
#include "game/weapons/scripts.h"

namespace game {

// (ammo id, weapon, x, y): queued for the clients only while one is connected.
GAME_SCRIPT(Send_Destroy_Ammo) {
  if (ListSize(Global(g::cl_comp_name)) > 1)
    Destroy_Ammo_Add({args[0], Call(bi::round, args[2]), Call(bi::round, args[3]), args[1]});
  return {};
}

}  // namespace game
