// The restart of a match, which the score board starts when its countdown
// ends, until the match flow has its step.
#include "game/hud/scripts.h"

namespace game {

GAME_SCRIPT(Init_Restart) {
  Call(bi::show_debug_message, "Init_Restart: restarting a match is not part of this build");
  return {};
}

}  // namespace game
