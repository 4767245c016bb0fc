// The projectile table: adding a row and choosing its hit box.
#include <cmath>

#include "assets/resource_ids.h"
#include "game/collision/compare.h"
#include "game/collision/scripts.h"
#include "game/combat/emitters.h"
#include "game/combat/scripts.h"

namespace game {

namespace {

namespace obj = velmorant::res::object;
using collision::TolEqual;
using combat::CreatePlacedEmitter;

}  // namespace

// Chooses the hit box of a projectile: the calling instance's point_x and
// point_y at the weapon's row.
GAME_SCRIPT(Ammo_Collision_Box) {
  const Value weapon = args[0], angle = args[1];
  if (TolEqual(weapon.Real(), 4)) {
    Collision_Box_Weapon_Arrow({55, angle, weapon});
  } else if (TolEqual(weapon.Real(), 2)) {
    Collision_Box_Weapon_Rocket({30, angle, weapon});
  } else {
    Collision_Box_Weapon_Snowball({25, angle, weapon});
  }
  return {};
}

// Appends one projectile row to the table of obj_global_ammo, its values
// from the weapon table of the first player.
GAME_SCRIPT(Ammo_Create) {
  const Value x = args[0], y = args[1], angle = args[2], facing = args[3], weapon = args[4];
  const double w = weapon.Real();
  if (!TolEqual(w, 0) && !TolEqual(w, 2) && !TolEqual(w, 3) && !TolEqual(w, 4)) return {};
  const Value id = args[5], player = args[6], whoFired = args[7], temporary = args[8];
  const int32_t row = weapon.Int();
  const auto table = [row](v::Instance column) { return Target(obj::obj_player, column).Get()[row]; };
  With(obj::obj_global_ammo, [&] {
    const auto add = [](v::Instance list, const Value& value) { Call(bi::ds_list_add, Self(list), value); };
    const double degrees = angle.Real();
    add(v::am_id, id);
    add(v::am_temp_id, temporary);
    add(v::am_kill, 0);
    add(v::am_weapon, weapon);
    add(v::am_facing, facing);
    add(v::am_born, CurrentTime());
    add(v::am_sprite1, table(v::weapon_bullet_sprite));
    add(v::am_sprite1_cycle_to, table(v::weapon_sprite1_cycle));
    add(v::am_sprite1_frames, table(v::weapon_bullet_frames));
    add(v::am_sprite1_frame_on, 0);
    add(v::am_angle1, angle);
    add(v::am_angle1_rad, degrees * M_PI / 180);
    add(v::am_speed, facing.Real() * table(v::weapon_bullet_speed).Real());
    add(v::am_grav_max, table(v::weapon_bullet_gravity_max));
    add(v::am_grav_plus, table(v::weapon_bullet_gravity));
    add(v::am_grav_on, 0);
    add(v::am_sprite2, table(v::weapon_sprite2));
    add(v::am_sprite2_frames, table(v::weapon_sprite2_frames));
    add(v::am_sprite2_cycle_to, table(v::weapon_sprite2_cycle));
    add(v::am_sprite2_frame_on, 0);
    add(v::am_angle2, -degrees);
    add(v::am_script, table(v::weapon_script));
    add(v::am_script_run, table(v::weapon_script_run));
    for (v::Instance list : {v::am_emitter1, v::am_emitter2}) {
      add(list, CreatePlacedEmitter(x, y));
    }
    add(v::am_sound1, table(v::weapon_sound));
    add(v::am_repeat1, table(v::weapon_sound_repeat));
    add(v::am_sound2, table(v::weapon_sound2));
    add(v::am_repeat2, table(v::weapon_sound_repeat2));
    add(v::am_alive, 1);
    add(v::am_time_min, table(v::weapon_time_min));
    add(v::am_virgin, 1);
    add(v::am_collision_inst, table(v::weapon_collision_inst));
    add(v::am_x, x);
    add(v::am_y, y);
    add(v::am_pla_inst, player);
    add(v::am_who_fired, whoFired);
    add(v::am_wobble, table(v::weapon_wobble));
    add(v::am_wobble_range, table(v::weapon_wobble_range));
    add(v::am_wobble_dir, Call(bi::choose, 0, 1));
    add(v::am_spin_on, 0);
    add(v::am_spin_plus, table(v::weapon_spin));
    add(v::am_angle_plus, table(v::weapon_angle_plus));
    add(v::am_last_x, x);
    Ammo_Collision_Box({weapon, angle});
    for (int32_t k = 0; k < 4; ++k) {
      Call(bi::ds_list_add, Self(v::am_point_x)[k], Self(v::point_x).At(row, k));
      Call(bi::ds_list_add, Self(v::am_point_y)[k], Self(v::point_y).At(row, k));
    }
    Self(v::point_x) = 0;
    Self(v::point_y) = 0;
  });
  return {};
}

}  // namespace game
