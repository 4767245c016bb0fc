// The score board's time column.
#pragma once

#include "game/common/game.h"

namespace game::hud {

// A time in minutes as the board shows it: minutes, a colon and seconds
// ("02:30" for 2.5), the seconds taken from the hundredths of the minutes and
// never above 59. A `limit` of 0 or more keeps the time within 0 to limit
// minutes. Uses the running instance's decimal-split variables.
Value BoardTimeText(double minutes, double limit = -1);

}  // namespace game::hud
