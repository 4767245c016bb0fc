// The projectile table of obj_global_ammo: adding a row, removing one by
// position or flagging one by id, and choosing a row's hit box.
#include <cmath>

#include "game/collision/scripts.h"
#include "game/combat/emitters.h"
#include "game/combat/scripts.h"
#include "game/common/numeric.h"
#include "game/common/resources.h"

namespace game {

namespace {

using combat::CreatePlacedEmitter;

// The row's lists before its two emitters, in the order rows are filled and
// emptied.
constexpr v::Instance kLeadingColumns[] = {
    v::am_id,
    v::am_temp_id,
    v::am_kill,
    v::am_weapon,
    v::am_facing,
    v::am_born,
    v::am_sprite1,
    v::am_sprite1_cycle_to,
    v::am_sprite1_frames,
    v::am_sprite1_frame_on,
    v::am_angle1,
    v::am_angle1_rad,
    v::am_speed,
    v::am_grav_max,
    v::am_grav_plus,
    v::am_grav_on,
    v::am_sprite2,
    v::am_sprite2_frames,
    v::am_sprite2_cycle_to,
    v::am_sprite2_frame_on,
    v::am_angle2,
    v::am_script,
    v::am_script_run,
};
// Kept apart from the plain columns because these entries own audio emitters: a row creates its
// own pair, and Ammo_Kill has to free them before it drops the entries.
constexpr v::Instance kEmitterColumns[] = {v::am_emitter1, v::am_emitter2};
// The row's lists after its emitters.
constexpr v::Instance kTrailingColumns[] = {
    v::am_sound1, v::am_repeat1,        v::am_sound2,     v::am_repeat2, v::am_alive,     v::am_time_min,
    v::am_virgin, v::am_collision_inst, v::am_x,          v::am_y,       v::am_pla_inst,  v::am_who_fired,
    v::am_wobble, v::am_wobble_range,   v::am_wobble_dir, v::am_spin_on, v::am_spin_plus, v::am_angle_plus,
    v::am_last_x,
};
// The hit box is stored by corner: am_point_x and am_point_y each hold four lists, and a row has
// one entry in each of those eight lists.
constexpr int32_t kCorners = 4;

// The weapon numbers that get a row in the table; Ammo_Create ignores any other number.
bool FliesAsProjectile(double weapon) {
  return TolEqual(weapon, 0) || TolEqual(weapon, 2) || TolEqual(weapon, 3) || TolEqual(weapon, 4);
}

}  // namespace

// (weapon, angle): the calling instance's point_x and point_y at the
// weapon's row take the weapon's hit box.
GAME_SCRIPT(Ammo_Collision_Box) {
  const Value weapon = args[0], angle = args[1];
  // The fraction is dropped only to choose the box; the scripts below still receive the weapon
  // value as it was passed.
  const double whole = std::trunc(weapon.Real());
  if (whole == 4) {
    Collision_Box_Weapon_Arrow({55, angle, weapon});
  } else if (whole == 2) {
    Collision_Box_Weapon_Rocket({30, angle, weapon});
  } else {
    // The fallback for every other number; of the weapons Ammo_Create lets through, 0 and 3 end up
    // here.
    Collision_Box_Weapon_Snowball({25, angle, weapon});
  }
  return {};
}

// (x, y, angle, facing, weapon, id, player, who fired, temporary id):
// appends one row, its values from the first player's weapon table.
GAME_SCRIPT(Ammo_Create) {
  const Value x = args[0], y = args[1], angle = args[2], facing = args[3], weapon = args[4];
  // Leaves before any list has grown, so a refused weapon adds no partial row.
  if (!FliesAsProjectile(weapon.Real())) return {};
  const Value id = args[5], player = args[6], whoFired = args[7], temporary = args[8];
  const int32_t row = weapon.Int();
  // Reads one weapon's entry of a per-weapon array: for weapon 4, table(v::weapon_sound) is
  // element 4 of weapon_sound. The values come through obj_player, not through the `player`
  // argument, which is merely stored in the row.
  const auto table = [row](v::Instance column) { return Target(obj::obj_player, column).Get()[row]; };
  // A projectile is the same position in every column list, so each list has to grow by exactly
  // one entry here. A column left out would shift its later values onto the wrong projectiles.
  With(obj::obj_global_ammo, [&] {
    const double degrees = angle.Real();
    // Matched to kLeadingColumns by position alone. An angle of 90 is stored as 90, as about 1.571
    // radians and, for the second sprite, as -90. The speed carries the facing's sign: facing -1
    // with a table speed of 12 stores -12.
    const Value leading[] = {id,
                             temporary,
                             0,
                             weapon,
                             facing,
                             CurrentTime(),
                             table(v::weapon_bullet_sprite),
                             table(v::weapon_sprite1_cycle),
                             table(v::weapon_bullet_frames),
                             0,
                             angle,
                             degrees * M_PI / 180,
                             facing.Real() * table(v::weapon_bullet_speed).Real(),
                             table(v::weapon_bullet_gravity_max),
                             table(v::weapon_bullet_gravity),
                             0,
                             table(v::weapon_sprite2),
                             table(v::weapon_sprite2_frames),
                             table(v::weapon_sprite2_cycle),
                             0,
                             -degrees,
                             table(v::weapon_script),
                             table(v::weapon_script_run)};
    // Catches a missing or extra value, but not two values in the wrong order.
    static_assert(std::size(leading) == std::size(kLeadingColumns));
    for (size_t i = 0; i < std::size(leading); ++i) Call(bi::ds_list_add, Self(kLeadingColumns[i]), leading[i]);
    for (v::Instance list : kEmitterColumns) Call(bi::ds_list_add, Self(list), CreatePlacedEmitter(x, y));
    // Matched to kTrailingColumns by position. The start x is stored twice, in am_x and am_last_x,
    // so a new row begins with no horizontal movement between them. The wobble direction is drawn
    // at random for each row.
    const Value trailing[] = {table(v::weapon_sound),
                              table(v::weapon_sound_repeat),
                              table(v::weapon_sound2),
                              table(v::weapon_sound_repeat2),
                              1,
                              table(v::weapon_time_min),
                              1,
                              table(v::weapon_collision_inst),
                              x,
                              y,
                              player,
                              whoFired,
                              table(v::weapon_wobble),
                              table(v::weapon_wobble_range),
                              Call(bi::choose, 0, 1),
                              0,
                              table(v::weapon_spin),
                              table(v::weapon_angle_plus),
                              x};
    static_assert(std::size(trailing) == std::size(kTrailingColumns));
    for (size_t i = 0; i < std::size(trailing); ++i) Call(bi::ds_list_add, Self(kTrailingColumns[i]), trailing[i]);
    // Runs inside the With, so the box lands in obj_global_ammo's own point_x and point_y, where
    // the loop below reads it. It has to come before that loop.
    Ammo_Collision_Box({weapon, angle});
    for (int32_t k = 0; k < kCorners; ++k) {
      Call(bi::ds_list_add, Self(v::am_point_x)[k], Self(v::point_x).At(row, k));
      Call(bi::ds_list_add, Self(v::am_point_y)[k], Self(v::point_y).At(row, k));
    }
    // The corners now live in the lists, so the working arrays are replaced by a plain 0 and no
    // box is carried over to the next call.
    Self(v::point_x) = 0;
    Self(v::point_y) = 0;
  });
  return {};
}

// (position): deletes the row there from every list, freeing its emitters.
GAME_SCRIPT(Ammo_Kill) {
  const Value position = args[0];
  With(obj::obj_global_ammo, [&] {
    // Deleting closes the gap: after removing position 2 of five rows, the old rows 3 and 4 are at
    // 2 and 3. Positions kept from before the call may then name another row, and a caller that
    // removes rows while counting upwards has to allow for that.
    for (v::Instance list : kLeadingColumns) Call(bi::ds_list_delete, Self(list), position);
    for (v::Instance list : kEmitterColumns) {
      // Outside the table the list holds no emitter, and nothing is freed.
      const Value emitter = Call(bi::ds_list_find_value, Self(list), position);
      if (emitter.IsNumber()) Call(bi::audio_emitter_free, emitter);
      // Comes after the lookup and the free, because once the entry is deleted the same position
      // names the next row's emitter.
      Call(bi::ds_list_delete, Self(list), position);
    }
    for (v::Instance list : kTrailingColumns) Call(bi::ds_list_delete, Self(list), position);
    // The corner lists are part of the row too; skipping them would leave later projectiles with
    // their neighbour's hit box.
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
  // Taken before the With, inside which Self means obj_global_ammo; the result belongs in the
  // calling instance's ds_found_ammo.
  CInstance* caller = SelfInstance();
  // Cleared first, so an empty table or an unknown id returns 0 rather than the result of an
  // earlier search.
  Of(caller, v::ds_found_ammo) = 0;
  With(obj::obj_global_ammo, [&] {
    if (IsSet(Call(bi::ds_list_empty, Self(v::am_id)))) return;
    const Value position = Call(bi::ds_list_find_index, Self(v::am_id), id);
    // ds_list_find_index gives -1 when the id is absent; the return leaves only the With body, and
    // the script still returns the 0 set above.
    if (!(position >= 0)) return;
    Of(caller, v::ds_found_ammo) = 1;
    // The row is only marked, so no position shifts and its emitters stay allocated until
    // Ammo_Kill is run on it.
    Call(bi::ds_list_replace, Self(v::am_kill), position, 1);
  });
  return Of(caller, v::ds_found_ammo);
}

}  // namespace game
