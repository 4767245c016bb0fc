// The prop resets of the game types with props, which the match phases call
// at every new match, until the props' own folder has them: nothing to
// reset while no such prop exists in the room.
#include "game/match/scripts.h"

namespace game {

GAME_SCRIPT(Reset_Trees) { return {}; }
GAME_SCRIPT(Reset_Pie) { return {}; }
GAME_SCRIPT(Reset_Ball) { return {}; }

}  // namespace game
