// The host's mine messages on a client: a mine laid (117), by anyone, this
// copy's player included, and a mine gone off (116).
#include <vector>

#include "game/client_messages/client.h"
#include "game/common/resources.h"
#include "game/common/weapons.h"
#include "game/explosions/scripts.h"
#include "game/mines/scripts.h"

namespace game::client {

namespace {}  // namespace

// (owner, id, x, y): listed once, whatever the repeats.
void MineCreated(const Incoming&, const net::from_host::MineCreate& m) {
  const Value &owner = m.owner, &id = m.id;
  Mine_Create({m.x, m.y, owner, id, 0});
  if (owner == Global(g::computer_name)) Mines_Display_Adjust({Mine_Count({Global(g::computer_name)})});
}

// (id): a listed mine explodes at its centre; an unknown id does nothing.
void MineDestroyed(const Incoming&, const net::from_host::MineDestroy& m) {
  const Value id = m.id;
  Mine_Destroy({id});
  if (!(Self(v::_m_x) > -1) || !(Self(v::_m_y) > -1)) return;
  const double half = Call(bi::sprite_get_width, spr::spr_mine).Real() / 2;
  Explosion_Create({Self(v::_m_x).Real() + half, Self(v::_m_y), id, 0, weapon::kMine, -1});
}

}  // namespace game::client
