// A trail of sparks behind the candy-cane pointer: each move of the pointer
// while that pointer shows makes one nebula-gun spark below its tip. The
// object draws nothing itself; the spark manager owns and draws the sparks.
#include "game/common/resources.h"
#include "game/front_end/scripts.h"
#include "game/impacts/scripts.h"

namespace game {

namespace {

// Where the spark appears relative to the pointer's hot spot, and its opacity.
constexpr double kSparkDx = 47;
constexpr double kSparkDy = 94;
constexpr double kSparkAlpha = 0.8;

}  // namespace

GAME_EVENT(obj_mouse_effects_Create_0) {
  Self(v::mouse_last_x) = Builtin(bv::mouse_x);
  Self(v::mouse_last_y) = Builtin(bv::mouse_y);
}

GAME_EVENT(obj_mouse_effects_Step_0) {
  const Value x = Builtin(bv::mouse_x), y = Builtin(bv::mouse_y);
  if (x == Self(v::mouse_last_x).Get() && y == Self(v::mouse_last_y).Get()) return;
  Self(v::mouse_last_x) = x;
  Self(v::mouse_last_y) = y;
  if (Builtin(bv::cursor_sprite) == Value(spr::spr_candycane)) {
    Nebula_Collision_Create({x + kSparkDx, y + kSparkDy, 0, 0, Builtin(bv::depth), 0, kSparkAlpha});
  }
}

}  // namespace game
