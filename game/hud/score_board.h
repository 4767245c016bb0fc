// The score board's time column and its frame.
#pragma once

#include "game/common/game.h"

namespace game::hud {

// A time in minutes as the board shows it: minutes, a colon and seconds
// ("02:30" for 2.5), the seconds taken from the hundredths of the minutes and
// never above 59. A `limit` of 0 or more keeps the time within 0 to limit
// minutes. Uses the running instance's decimal-split variables.
Value BoardTimeText(double minutes, double limit = -1);

// The top of the column heads' plate in the score board's header picture
// (bg_scoreboard and bg_scoreboard_no_wins); the picture is clear above it.
inline constexpr double kBoardHeadsTop = 34;

// The height of that plate.
inline constexpr double kBoardHeadsHeight = 24;

// A board's panel from (left, top) to (right, bottom): the header's red
// filled under everything the board draws in it, the header background at
// (headerX, headerY), and a gold edge around them. With headsRight above
// headsLeft, the column heads' plate is widened under the header picture to
// run from headsLeft to headsRight, so the heads span the rows below them.
void DrawBoardPanel(double left, double top, double right, double bottom, const Value& header, double headerX,
                    double headerY, double headsLeft = 0, double headsRight = 0);

}  // namespace game::hud
