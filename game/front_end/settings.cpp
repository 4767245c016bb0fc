#include "game/front_end/front_end.h"

namespace game::front_end {

// The runner offers no multisampling, so the list holds the level 0 alone.
Value AntiAliasLevels() {
  Value levels;
  levels.Set(0, 0);
  return levels;
}

}  // namespace game::front_end
