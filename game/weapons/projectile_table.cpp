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

std::span<const v::Instance> RowLists() { return kProjectileColumns; }

void ForEachRowList(const std::function<void(const Value&)>& visit) {
  for (v::Instance list : kProjectileColumns) visit(Self(list));
  for (int32_t k = 0; k < kHitBoxCorners; ++k) visit(Self(v::am_point_x)[k]);
  for (int32_t k = 0; k < kHitBoxCorners; ++k) visit(Self(v::am_point_y)[k]);
}

GAME_EVENT(obj_global_ammo_Create_0) {
  Self(v::iserver) = Global(g::iamserver);
  for (v::Instance list : kProjectileColumns) Self(list) = ListCreate();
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
