// A jagged lightning bolt between two points: segments whose joints lie at
// random steps along the line and are pushed sideways, most in the middle,
// each drawn as a faint wide glow (optional) under a thin bright core.
#include "game/combat/scripts.h"
#include "game/common/numeric.h"

namespace game {

namespace {


constexpr double kStepMin = 5, kStepMax = 24;
constexpr double kOffsetBase = 3, kOffsetSpread = 15;
constexpr double kGlowAlpha = 0.2, kCoreAlpha = 0.7, kCoreWidth = 0.3;
constexpr int32_t kMaxJoints = 10000;

double Step() { return Call(bi::random_range, kStepMin, kStepMax).Real(); }

}  // namespace

// (x1, y1, x2, y2, glow width, glow flag, core colour, glow colour): draws
// one bolt and returns the number of joints made.
GAME_SCRIPT(Draw_Lightning) {
  const double x1 = args[0].Real(), y1 = args[1].Real(), x2 = args[2].Real(), y2 = args[3].Real();
  const double width = args[4].Real();
  const bool glow = IsSet(args[5]);
  const double length = Call(bi::point_distance, x1, y1, x2, y2).Real();
  if (TolEqual(length, 0)) return 0;
  const double dir = Call(bi::point_direction, x1, y1, x2, y2).Real();
  const double ux = Call(bi::lengthdir_x, 1, dir).Real(), uy = Call(bi::lengthdir_y, 1, dir).Real();
  const double nx = Call(bi::lengthdir_x, 1, dir + 90).Real(), ny = Call(bi::lengthdir_y, 1, dir + 90).Real();
  const Value alpha = Call(bi::draw_get_alpha);
  double px = x1, py = y1, pos = Step();
  int32_t joints = 0;
  for (int32_t k = 0; k < kMaxJoints; ++k) {
    const double bulge = Call(bi::lengthdir_y, Call(bi::random, 1), 180 * pos / length).Real();
    const double off = Call(bi::choose, -1, 1).Real() * (kOffsetBase + kOffsetSpread * bulge);
    const bool last = !(pos < length - MathEpsilon);
    const double qx = last ? x2 : x1 + ux * pos + nx * off;
    const double qy = last ? y2 : y1 + uy * pos + ny * off;
    if (glow) {
      Call(bi::draw_set_alpha, alpha.Real() * kGlowAlpha);
      Call(bi::draw_set_colour, args[7]);
      Call(bi::draw_line_width, px, py, qx, qy, width);
    }
    Call(bi::draw_set_alpha, alpha.Real() * kCoreAlpha);
    Call(bi::draw_set_colour, args[6]);
    Call(bi::draw_line_width, px, py, qx, qy, width * kCoreWidth);
    if (last) break;
    px = qx;
    py = qy;
    ++joints;
    pos += Step();
  }
  Call(bi::draw_set_alpha, alpha);
  return joints;
}

}  // namespace game
