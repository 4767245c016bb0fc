// The cheap first test of a hit: a point against an upright square.
#include <cmath>

#include "game/combat/scripts.h"

namespace game {

namespace {

// Script values compare in single precision, equal within the epsilon.
bool AtLeast(double a, double b) {
  return static_cast<double>(static_cast<float>(a)) - static_cast<float>(b) >= -MathEpsilon;
}
bool AtMost(double a, double b) { return AtLeast(b, a); }

}  // namespace

// (centre x, centre y, point x, point y, half side): 1 inside, edges included.
GAME_SCRIPT(In_Square) {
  const double cx = args[0].Real(), cy = args[1].Real(), px = args[2].Real(), py = args[3].Real();
  const double half = args[4].Real();
  const double left = cx - half, top = cy - half, right = cx + half, bottom = cy + half;
  double result = 0;
  if (AtLeast(px, left) && AtMost(px, right) && AtLeast(py, top) && AtMost(py, bottom)) result = 1;
  return result;
}

}  // namespace game
