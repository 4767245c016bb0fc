// The projectile table of obj_global_ammo: one row per projectile of the
// snowball gun, rocket launcher, rod and crossbow, held as parallel lists
// (position i of every list is row i). Rows are added, flagged and removed
// by the ammunition scripts; the Draw event simulates them.
#include "game/combat/scripts.h"
#include "game/common/lists.h"
#include "game/common/resources.h"
#include "game/weapons/projectile_table.h"
#include "game/weapons/scripts.h"

namespace game {

namespace {

// Every field list of a row, in the order the lists are made.
constexpr v::Instance kRowLists[] = {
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
    v::am_sprite2_frame_on,
    v::am_sprite2_cycle_to,
    v::am_emitter1,
    v::am_sound1,
    v::am_repeat1,
    v::am_emitter2,
    v::am_sound2,
    v::am_repeat2,
    v::am_alive,
    v::am_time_min,
    v::am_virgin,
    v::am_x,
    v::am_y,
    v::am_who_fired,
    v::am_pla_inst,
    v::am_spin_on,
    v::am_spin_plus,
    v::am_angle_plus,
    // Fields the ammunition scripts keep besides the flight's own.
    v::am_angle2,
    v::am_script,
    v::am_script_run,
    v::am_collision_inst,
    v::am_wobble,
    v::am_wobble_range,
    v::am_wobble_dir,
    v::am_last_x,
};

}  // namespace

std::span<const v::Instance> RowLists() { return kRowLists; }

void ForEachRowList(const std::function<void(const Value&)>& visit) {
  for (v::Instance list : kRowLists) visit(Self(list));
  for (int32_t k = 0; k < kHitBoxCorners; ++k) visit(Self(v::am_point_x)[k]);
  for (int32_t k = 0; k < kHitBoxCorners; ++k) visit(Self(v::am_point_y)[k]);
}

GAME_EVENT(obj_global_ammo_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  for (v::Instance list : kRowLists) Self(list) = ListCreate();
  for (int32_t k = 0; k < kHitBoxCorners; ++k) Self(v::am_point_x).Set(k, ListCreate());
  for (int32_t k = 0; k < kHitBoxCorners; ++k) Self(v::am_point_y).Set(k, ListCreate());
  Self(v::time_allowed) = 500;
  Self(v::mimic_tick) = 0;
  Self(v::mimic_tick_max) = 50;
  Self(v::spd_dvdr) = Global(g::speed_divider);
  Self(v::computr_name) = Global(g::computer_name);
  Self(v::friend_fire) = Global(g::friendly_fire);
  Self(v::game_gore) = 1;
  Self(v::suicide_allow) = 0;
  if (InstanceExists(obj::obj_init_level)) {
    Self(v::game_gore) = Target(obj::obj_init_level, v::game_gore).Get();
    Self(v::suicide_allow) = Target(obj::obj_init_level, v::suicide_allow).Get();
  }
}

GAME_EVENT(obj_global_ammo_Destroy_0) {
  while (ListSize(Self(v::am_id)).Real() > 0) Ammo_Kill({0});
  ForEachRowList([](const Value& list) { ListDestroy(list); });
  Self(v::am_point_x) = 0;
  Self(v::am_point_y) = 0;
}

}  // namespace game
