/*
 * Defines both state objects; a reset rebuilds the level in place.
 */
#include "game/net_core/level.h"

#include <memory>

namespace game {

Level level;
GameProcess game_process;

void ResetLevel() {
  std::destroy_at(&level);
  std::construct_at(&level);
}

}  // namespace game
