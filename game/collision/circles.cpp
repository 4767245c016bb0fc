// Circle and distance tests on their arguments alone.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/common/numeric.h"

namespace game {

// 1 when (x1, y1) and (x2, y2) lie at most `radius` apart; the boundary is
// inclusive within the script comparison.
GAME_SCRIPT(In_Circle) {
  const double dy = args[1].Real() - args[3].Real();
  const double dx = args[0].Real() - args[2].Real();
  const double d = std::sqrt(dx * dx + dy * dy);
  return TolLessEq(d, args[4].Real()) ? 1 : 0;
}

// The Euclidean distance in double precision.
GAME_SCRIPT(Distance_Between_Points_Accurate) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const double dy = TolLess(y2, y1) ? y1 - y2 : y2 - y1;
  const double dx = TolLess(x2, x1) ? x1 - x2 : x2 - x1;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace game
