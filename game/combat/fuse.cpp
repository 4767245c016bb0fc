// The burning fuse drawn along a semicircle.
#include <cmath>

#include "assets/resource_ids.h"
#include "game/collision/compare.h"
#include "game/combat/scripts.h"

namespace game {

namespace {

namespace spr = velmorant::res::sprite;
using collision::TolEqual;

}  // namespace

// One frame of the fuse sprite: the arc from `from` to `to` degrees of a
// semicircle about (x, y), its burning end left in _flame_x, _flame_y.
GAME_SCRIPT(Draw_Semi_Circle_Sprite) {
  const double x = args[0].Real(), y = args[1].Real(), radius = args[2].Real();
  const double offset = args[3].Real(), from = args[4].Real(), to = args[5].Real();
  const bool forwards = TolEqual(args[6].Real(), 1);
  const double end = (forwards ? offset + from + to : offset + from) * M_PI / 180;
  Self(v::_flame_x) = x + radius * std::cos(end);
  Self(v::_flame_y) = y + radius * std::sin(end);
  double frame = forwards ? 44 - std::floor(to * 0.25) : std::floor(from * 0.25);
  if (frame < -MathEpsilon) frame = 0;
  Call(bi::draw_sprite_ext, spr::spr_fuse, frame, x, y, 1, args[6], -offset, 16777215, 1);
  return {};
}

}  // namespace game
