#include "game/front_end/front_end.h"

namespace game::front_end {

// display_aa holds a bit for each multisampling level the device supports
// (2, 4, 8, and 16, which no entry offers). Each of 2, 4 and 8 it holds is
// offered after OFF, so a device that also supports 16 samples offers 2X, 4X
// and 8X rather than nothing.
Value AntiAliasLevels() {
  const Value mask = Builtin(bv::display_aa);
  const int64_t bits = mask.IsNumber() ? static_cast<int64_t>(mask.Real()) : 0;
  Value levels;
  int32_t count = 0;
  levels.Set(count++, 0);
  for (int level : {2, 4, 8})
    if ((bits & level) != 0) levels.Set(count++, level);
  return levels;
}

}  // namespace game::front_end
