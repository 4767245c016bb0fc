// The row lists of the impact particle managers, in the order their Create
// events make them: snow crumbs (obj_snowball_collision) and sparks
// (obj_nebula_collision).
#pragma once

#include "game/common/game.h"

namespace game {

inline constexpr v::Instance kCrumbLists[] = {v::part_x, v::part_y, v::xspeed, v::yspeed, v::rot_speed,
                                              v::rot,    v::grv,    v::virgin, v::emitter};
inline constexpr v::Instance kSparkLists[] = {v::nebula_x,     v::nebula_y,     v::nebula_xspd,   v::nebula_yspd,
                                              v::nebula_on,    v::nebula_alpha, v::nebula_virgin, v::nebula_grav,
                                              v::nebula_angle, v::nebula_rad,   v::nebula_emitter};

}  // namespace game
