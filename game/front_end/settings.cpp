#include "game/front_end/front_end.h"

namespace game::front_end {

Value Setting(const char* name, const char* fallback) {
  Value value = Call(bi::environment_get_variable, name);
  return value.Text().empty() ? Value(fallback) : value;
}

// The runner offers no multisampling, so the list holds the level 0 alone.
Value AntiAliasLevels() {
  Value levels;
  levels.Set(0, 0);
  return levels;
}

}  // namespace game::front_end
