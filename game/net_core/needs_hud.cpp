// Stand-in for the drop-down console's line writer until the console lands:
// the line goes to the output console.
#include "game/net_core/scripts.h"

namespace game {

// (text)
GAME_SCRIPT(Console_Add_Text) {
  Call(bi::show_debug_message, args[0]);
  return {};
}

}  // namespace game
