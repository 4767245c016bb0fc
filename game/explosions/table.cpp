// The explosion table of the obj_explosion manager: one row per explosion,
// each with its own sound emitter.
#include <cmath>

#include "game/combat/emitters.h"
#include "game/common/resources.h"
#include "game/common/rule_log.h"
#include "game/explosions/scripts.h"

namespace game {

namespace {

using combat::CreatePlacedEmitter;

constexpr double kFullTurn = 360;

}  // namespace

// (x, y, projectile id, shooter, weapon, own-explosion number): the first
// explosion of a room brings the manager into being.
GAME_SCRIPT(Explosion_Create) {
  const Value x = args[0], y = args[1], ammoId = args[2], shooter = args[3], weapon = args[4], own = args[5];
  RuleLog("explosion of weapon " + RuleNumber(weapon) + " fired by player " + RuleNumber(shooter) + " at " +
          RuleNumber(x) + " " + RuleNumber(y));
  if (!InstanceExists(obj::obj_explosion)) InstanceCreate(0, 0, obj::obj_explosion);
  With(obj::obj_explosion, [&] {
    const std::pair<v::Instance, Value> row[] = {
        {v::ex_x, x},
        {v::ex_y, y},
        {v::ex_ammo_id, ammoId},
        {v::ex_weapon, weapon},
        {v::ex_who_fired, shooter},
        {v::ex_own_explosion, own},
        {v::ex_img_on, 0},
        {v::ex_on_step, 0},
        {v::ex_on_rad, 0},
        {v::ex_first_run, 1},
        {v::ex_choose_angle, std::floor(Random(kFullTurn))},
    };
    for (const auto& [list, value] : row) Call(bi::ds_list_add, Self(list), value);
    Call(bi::ds_list_add, Self(v::ex_emitter), CreatePlacedEmitter(x, y));
    Call(bi::ds_list_add, Self(v::ex_virgin), 1);
  });
  return {};
}

// (row): removes the row and frees its emitter; run as the manager.
GAME_SCRIPT(Explosion_Delete) {
  const Value row = args[0];
  // Rows outside the table (negative ones included) hold nothing to remove.
  if (!(row >= 0) || !(row < Call(bi::ds_list_size, Self(v::ex_x)))) return {};
  for (v::Instance list : {v::ex_x, v::ex_y, v::ex_ammo_id, v::ex_weapon, v::ex_img_on, v::ex_on_step, v::ex_on_rad,
                           v::ex_first_run, v::ex_choose_angle}) {
    Call(bi::ds_list_delete, Self(list), row);
  }
  Call(bi::audio_emitter_free, Call(bi::ds_list_find_value, Self(v::ex_emitter), row));
  Call(bi::ds_list_delete, Self(v::ex_emitter), row);
  for (v::Instance list : {v::ex_who_fired, v::ex_own_explosion, v::ex_virgin}) {
    Call(bi::ds_list_delete, Self(list), row);
  }
  return {};
}

}  // namespace game
