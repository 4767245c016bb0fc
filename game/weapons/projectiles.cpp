// The projectile table of obj_global_ammo: adding a row, removing one by
// position or flagging one by id, and choosing a row's hit box.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <utility>

#include "game/collision/scripts.h"
#include "game/combat/emitters.h"
#include "game/combat/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"
#include "game/weapons/projectile_table.h"

namespace game {

namespace {

using combat::CreatePlacedEmitter;

// The columns holding a row's two sound emitters.
constexpr v::Instance kEmitterColumns[] = {v::am_emitter1, v::am_emitter2};

// One row's values, column by column, placed as they are worked out.
class RowValues {
 public:
  void Put(v::Instance column, Value value) {
    const size_t i = ProjectileColumnIndex(column);
    assert(i < kProjectileColumnCount && !placed_[i]);
    values_[i] = std::move(value);
    placed_[i] = true;
  }
  // Appends the row to the running instance's table; every column has its
  // value by now.
  void Append() const {
    assert(std::all_of(std::begin(placed_), std::end(placed_), [](bool p) { return p; }));
    for (size_t i = 0; i < kProjectileColumnCount; ++i) {
      Call(bi::ds_list_add, Self(kProjectileColumns[i]), values_[i]);
    }
  }

 private:
  Value values_[kProjectileColumnCount];
  bool placed_[kProjectileColumnCount] = {};
};

constexpr int32_t kCorners = 4;

bool FliesAsProjectile(double weapon) {
  return TolEqual(weapon, 0) || TolEqual(weapon, 2) || TolEqual(weapon, 3) || TolEqual(weapon, 4);
}

}  // namespace

// (weapon, angle): the calling instance's point_x and point_y at the
// weapon's row take the weapon's hit box.
GAME_SCRIPT(Ammo_Collision_Box) {
  const Value weapon = args[0], angle = args[1];
  const double whole = std::trunc(weapon.Real());
  if (whole == 4) {
    Collision_Box_Weapon_Arrow({55, angle, weapon});
  } else if (whole == 2) {
    Collision_Box_Weapon_Rocket({30, angle, weapon});
  } else {
    Collision_Box_Weapon_Snowball({25, angle, weapon});
  }
  return {};
}

// (x, y, angle, facing, weapon, id, player, who fired, temporary id):
// appends one row, its values from the first player's weapon table.
GAME_SCRIPT(Ammo_Create) {
  const Value x = args[0], y = args[1], angle = args[2], facing = args[3], weapon = args[4];
  if (!FliesAsProjectile(weapon.Real())) return {};
  const Value id = args[5], player = args[6], whoFired = args[7], temporary = args[8];
  const int32_t row = weapon.Int();
  const auto table = [row](v::Instance column) { return Target(obj::obj_player, column).Get()[row]; };
  With(obj::obj_global_ammo, [&] {
    const double degrees = angle.Real();
    RowValues rowValues;
    const auto put = [&rowValues](v::Instance column, Value value) { rowValues.Put(column, std::move(value)); };
    put(v::am_id, id);
    put(v::am_temp_id, temporary);
    put(v::am_kill, 0);
    put(v::am_weapon, weapon);
    put(v::am_facing, facing);
    put(v::am_born, CurrentTime());
    put(v::am_sprite1, table(v::weapon_bullet_sprite));
    put(v::am_sprite1_cycle_to, table(v::weapon_sprite1_cycle));
    put(v::am_sprite1_frames, table(v::weapon_bullet_frames));
    put(v::am_sprite1_frame_on, 0);
    put(v::am_angle1, angle);
    put(v::am_angle1_rad, degrees * M_PI / 180);
    put(v::am_speed, facing.Real() * table(v::weapon_bullet_speed).Real());
    put(v::am_grav_max, table(v::weapon_bullet_gravity_max));
    put(v::am_grav_plus, table(v::weapon_bullet_gravity));
    put(v::am_grav_on, 0);
    put(v::am_sprite2, table(v::weapon_sprite2));
    put(v::am_sprite2_frames, table(v::weapon_sprite2_frames));
    put(v::am_sprite2_cycle_to, table(v::weapon_sprite2_cycle));
    put(v::am_sprite2_frame_on, 0);
    put(v::am_angle2, -degrees);
    put(v::am_script, table(v::weapon_script));
    put(v::am_script_run, table(v::weapon_script_run));
    for (v::Instance column : kEmitterColumns) put(column, CreatePlacedEmitter(x, y));
    put(v::am_sound1, table(v::weapon_sound));
    put(v::am_repeat1, table(v::weapon_sound_repeat));
    put(v::am_sound2, table(v::weapon_sound2));
    put(v::am_repeat2, table(v::weapon_sound_repeat2));
    put(v::am_alive, 1);
    put(v::am_time_min, table(v::weapon_time_min));
    put(v::am_virgin, 1);
    put(v::am_collision_inst, table(v::weapon_collision_inst));
    put(v::am_x, x);
    put(v::am_y, y);
    put(v::am_pla_inst, player);
    put(v::am_who_fired, whoFired);
    put(v::am_wobble, table(v::weapon_wobble));
    put(v::am_wobble_range, table(v::weapon_wobble_range));
    put(v::am_wobble_dir, Call(bi::choose, 0, 1));
    put(v::am_spin_on, 0);
    put(v::am_spin_plus, table(v::weapon_spin));
    put(v::am_angle_plus, table(v::weapon_angle_plus));
    put(v::am_last_x, x);
    rowValues.Append();
    Ammo_Collision_Box({weapon, angle});
    for (int32_t k = 0; k < kCorners; ++k) {
      Call(bi::ds_list_add, Self(v::am_point_x)[k], Self(v::point_x).At(row, k));
      Call(bi::ds_list_add, Self(v::am_point_y)[k], Self(v::point_y).At(row, k));
    }
    Self(v::point_x) = 0;
    Self(v::point_y) = 0;
  });
  return {};
}

// (position): deletes the row there from every list, freeing its emitters.
GAME_SCRIPT(Ammo_Kill) {
  const Value position = args[0];
  With(obj::obj_global_ammo, [&] {
    // Outside the table the lists hold no emitter, and nothing is freed.
    for (v::Instance list : kEmitterColumns) {
      const Value emitter = Call(bi::ds_list_find_value, Self(list), position);
      if (emitter.IsNumber()) Call(bi::audio_emitter_free, emitter);
    }
    for (v::Instance list : kProjectileColumns) Call(bi::ds_list_delete, Self(list), position);
    for (int32_t k = 0; k < kCorners; ++k) {
      Call(bi::ds_list_delete, Self(v::am_point_x)[k], position);
      Call(bi::ds_list_delete, Self(v::am_point_y)[k], position);
    }
  });
  return {};
}

// (projectile id): flags the first row with that id for removal; 1 when found.
GAME_SCRIPT(Ammo_Kill_By_ID) {
  const Value id = args[0];
  CInstance* caller = SelfInstance();
  Of(caller, v::ds_found_ammo) = 0;
  With(obj::obj_global_ammo, [&] {
    if (IsSet(Call(bi::ds_list_empty, Self(v::am_id)))) return;
    const Value position = Call(bi::ds_list_find_index, Self(v::am_id), id);
    if (!(position >= 0)) return;
    Of(caller, v::ds_found_ammo) = 1;
    Call(bi::ds_list_replace, Self(v::am_kill), position, 1);
  });
  return Of(caller, v::ds_found_ammo);
}

}  // namespace game
