// How a projectile of the table strikes: the host decides strikes on beach
// balls and ragdoll doubles and reports them, every copy finds strikes on the
// map itself, and a client otherwise strikes only the rows the host flagged.
// The scripts of subsystems that may not be in the build yet are called by
// name and do nothing until their owner's script is in the table.
#include "assets/resource_ids.h"
#include "game/collision/scripts.h"
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/weapons/rows.h"
#include "game/hud/other_scripts.h"
#include "game/weapons/projectile_table.h"
#include "game/weapons/scripts.h"

namespace game {

namespace obj = velmorant::res::object;
using hud::CallOtherScript;

namespace {

constexpr int32_t kRocketLauncher = 2;
constexpr int32_t kZirodarerod = 3;


bool Killed() { return static_cast<bool>(Self(v::kill)); }

void ReportDestroyed(const ProjectilePass& pass) {
  CallOtherScript(OTHER_SCRIPT(Send_Destroy_Ammo), {pass.id, Self(v::get_weapon), Self(v::get_x), Self(v::get_y)});
}

// True when (x, y) of the other instance lies in one square of the running
// ragdoll double and in its turned corners.
bool InPart(const Value& x, const Value& y, v::Instance cx, v::Instance cy, v::Instance half,
            const v::Instance (&corners)[8]) {
  if (!static_cast<bool>(CallOtherScript(OTHER_SCRIPT(In_Square), {Self(cx), Self(cy), x, y, Self(half)}))) {
    return false;
  }
  return static_cast<bool>(Check_Point_In_Rotated_Rectangle({x, y, Self(corners[0]), Self(corners[1]),
                                                             Self(corners[2]), Self(corners[3]), Self(corners[4]),
                                                             Self(corners[5]), Self(corners[6]), Self(corners[7])}));
}

// A rocket against the ragdoll doubles, at most once per mimic_tick_max ms for
// the whole table.
void RagdollTest(const ProjectilePass& pass) {
  if (CurrentTime() < Self(v::mimic_tick).Real() + Self(v::mimic_tick_max).Real()) return;
  Self(v::mimic_tick) = CurrentTime();
  Self(v::found_mimic_col) = 0;
  const Value x = Self(v::get_x), y = Self(v::get_y);
  static constexpr v::Instance kHead[8] = {v::hx1, v::hy1, v::hx2, v::hy2, v::hx3, v::hy3, v::hx4, v::hy4};
  static constexpr v::Instance kBody[8] = {v::bx1, v::by1, v::bx2, v::by2, v::bx3, v::by3, v::bx4, v::by4};
  With(obj::obj_physics_mimic, [&] {
    if (static_cast<bool>(Other(v::found_mimic_col))) return;
    if (InPart(x, y, v::head_center_x, v::head_center_y, v::head_rad, kHead) ||
        InPart(x, y, v::body_center_x, v::body_center_y, v::body_rad, kBody)) {
      Other(v::found_mimic_col) = 1;
      Other(v::kill) = 1;
    }
  });
  if (static_cast<bool>(Self(v::found_mimic_col))) ReportDestroyed(pass);
}

}  // namespace

void HostFlightTests(const ProjectilePass& pass) {
  Self(v::col_found) = 0;
  Self(v::col_id) = -1;
  Self(v::col_inst) = -1;
  Self(v::who_fired) = pass.shooter;
  Self(v::weapon) = Self(v::get_weapon);
  Self(v::inst_fired) = Field(v::am_pla_inst, pass.row);
  // Hits on players are tested here, ahead of the pickups, once they are built.
  Check_Player_Collision_Ammo_With_Powerup({Self(v::get_x), Self(v::get_y)});
}

void StrikeTests(const ProjectilePass& pass) {
  const bool host = static_cast<bool>(Self(v::iserver));
  if (host) {
    if (!Killed()) {
      const double push = Field(v::am_facing, pass.row) == 1 ? pass.angle : pass.angle + 180;
      CallOtherScript(OTHER_SCRIPT(Collision_Check_With_Beachball),
                      {Self(v::get_x), Self(v::get_y), push, Self(v::get_weapon), pass.shooter});
      if (Killed()) ReportDestroyed(pass);
    }
  } else {
    Self(v::kill) = Field(v::am_kill, pass.row);
  }
  if (!Killed() && static_cast<bool>(Get_Map_Position_Collision({Self(v::get_x), Self(v::get_y)}))) {
    Self(v::kill) = 1;
  }
  if (!Killed() && Self(v::iserver).Real() >= 1 && Self(v::get_weapon) == kRocketLauncher) RagdollTest(pass);
}

void Strike(const ProjectilePass& pass) {
  ListSet(Self(v::am_alive), pass.row, 0);
  Call(bi::audio_emitter_gain, Field(v::am_emitter2, pass.row), 0);
  const Value x = Self(v::get_x), y = Self(v::get_y);
  CallOtherScript(OTHER_SCRIPT(Mine_Queue_Possible_Collision), {x, y, pass.shooter});
  switch (Self(v::get_weapon).Int()) {
    case kZirodarerod:
      CallOtherScript(OTHER_SCRIPT(Nebula_Collision_Create), {x, y, 1, 1, 0, 1, 1});
      break;
    case kRocketLauncher:
      CallOtherScript(OTHER_SCRIPT(Explosion_Create), {x, y, pass.id, pass.shooter, Self(v::get_weapon), pass.shooter});
      break;
    default:
      CallOtherScript(OTHER_SCRIPT(Snowball_Collision_Create), {x, y});
      break;
  }
}

}  // namespace game
