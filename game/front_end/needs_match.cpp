// The object that ends the game after the front end's quit, once it is the
// last instance; it belongs with the match flow.
#include "game/front_end/scripts.h"
#include "game/net_core/scripts.h"

namespace game {

GAME_EVENT(obj_cleanup_quit_Step_0) {
  if (Call(bi::instance_number, -3).Int() > 1) return;
  Game_End({});
  Call(bi::instance_destroy);
  Call(bi::game_end);
}

}  // namespace game
