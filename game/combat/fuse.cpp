// The burning fuse drawn along an arc about a centre, as points ring by ring
// or as one frame of the fuse sprite; either leaves the burning tip in the
// caller's _flame_x, _flame_y.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"

namespace game {

namespace {


// The angle in radians as scripts convert it, and the point at `radius`
// along it from (x, y), with the runner's cosine and sine.
double Radians(double degrees) { return Call(bi::degtorad, degrees).Real(); }
double AlongX(double x, double radius, double radians) { return x + radius * Call(bi::cos, radians).Real(); }
double AlongY(double y, double radius, double radians) { return y + radius * Call(bi::sin, radians).Real(); }

}  // namespace

// (x, y, radius, base angle, start, end, step in radians, half width, tip
// mode): the arc from base + start to base + end degrees drawn as points on
// the rings radius - w .. radius + w - 1. Tip mode 1 keeps the middle ring's
// last point, -1 its first.
GAME_SCRIPT(Draw_Semi_Circle) {
  const double x = args[0].Real(), y = args[1].Real(), radius = args[2].Real();
  const double from = Radians(args[3].Real() + args[4].Real());
  const double to = Radians(args[3].Real() + args[5].Real());
  const double step = args[6].Real(), half = args[7].Real(), mode = args[8].Real();
  // A step that does not advance would never reach the end.
  if (!(step > MathEpsilon)) return {};
  // The rings and the angle advance by adding, as the script's loops do: a
  // counted loop would round the last points differently.
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): see above
  for (double t = -half; t < half - MathEpsilon; t += 1) {
    const bool middle = TolEqual(t, 0);
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): see above
    for (double angle = from; angle <= to + MathEpsilon; angle += step) {
      const double px = AlongX(x, radius + t, angle), py = AlongY(y, radius + t, angle);
      Call(bi::draw_point, px, py);
      if (middle && (TolEqual(mode, 1) || (TolEqual(mode, -1) && angle == from))) {
        Self(v::_flame_x) = px;
        Self(v::_flame_y) = py;
      }
    }
  }
  return {};
}

// One frame of the fuse sprite: the arc from `from` to `to` degrees of a
// semicircle about (x, y), its burning end left in _flame_x, _flame_y.
GAME_SCRIPT(Draw_Semi_Circle_Sprite) {
  const double x = args[0].Real(), y = args[1].Real(), radius = args[2].Real();
  const double offset = args[3].Real(), from = args[4].Real(), to = args[5].Real();
  const bool forwards = TolEqual(args[6].Real(), 1);
  const double end = Radians(forwards ? offset + from + to : offset + from);
  Self(v::_flame_x) = AlongX(x, radius, end);
  Self(v::_flame_y) = AlongY(y, radius, end);
  double frame = forwards ? 44 - std::floor(to * 0.25) : std::floor(from * 0.25);
  if (frame < -MathEpsilon) frame = 0;
  Call(bi::draw_sprite_ext, spr::spr_fuse, frame, x, y, 1, args[6], -offset, kWhite, 1);
  return {};
}

}  // namespace game
