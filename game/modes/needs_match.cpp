// The least of the rule handler's hand-offs that the game-mode scripts need,
// until the match folder has them: the centre text and the clearing of every
// player's holder state.
#include "assets/resource_ids.h"
#include "game/modes/scripts.h"

namespace game {

namespace {
namespace obj = velmorant::res::object;
}  // namespace

GAME_SCRIPT(Handler_Add_Text) {
  const Value text = args[0];
  With(obj::obj_game_type_handler, [&] {
    Self(v::text) = text;
    Self(v::init_show_text) = 1;
  });
  return {};
}

GAME_SCRIPT(Reset_Player_Game_Type) {
  With(obj::obj_player, [] {
    Self(v::has_tree) = 0;
    Self(v::has_turkey) = 0;
    Self(v::has_bauble) = 0;
    Self(v::has_pie) = 0;
    Self(v::bauble_time) = -1;
    Self(v::pie_time) = 0;
  });
  With(obj::obj_game_type_handler, [] { Self(v::text) = ""; });
  return {};
}

}  // namespace game
