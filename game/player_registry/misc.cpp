// A first-call flag, a debugging message box and the window-position hooks.
#include "game/player_registry/scripts.h"

namespace game {

GAME_SCRIPT(Virgin_Setup) {
  Self(v::virgin) = 1;
  return {};
}

GAME_SCRIPT(Virgin) {
  Value was = Self(v::virgin);
  Self(v::virgin) = 0;
  return was;
}

GAME_SCRIPT(echo) {
  Call(bi::show_message, Call(bi::string, args[0]));
  return {};
}

// The rooms call these on entry and exit; the window stays where the player put it.
GAME_SCRIPT(Window_Get_Position) { return {}; }

GAME_SCRIPT(Window_Set_Position) { return {}; }

}  // namespace game
