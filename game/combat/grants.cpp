// Handing a decided shot to its player, and the grants of weapons and
// ammunition to a player.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/common/numeric.h"

namespace game {

namespace {


constexpr double kMaxHandedOverAmmo = 5;
constexpr double kShortHandOver = 1;

enum class Amount { OneClip, Forced };

// The shared grant loop, run with the player as self. Every held copy of the
// weapon gets the amount (an unlimited weapon only when it is down to its
// last shot); a weapon not held is appended. Returns 1 when it was held and
// leaves the loop's end position in `position`.
double GrantWeapon(const Value& weapon, Amount kind, double forcedAmount, double& position) {
  const int32_t w = weapon.Int();
  const auto give = [&] {
    const double amount = kind == Amount::Forced ? forcedAmount : Self(v::weapon_clip)[w].Real();
    Self(v::weapon_available_rounds).Set(w, Self(v::weapon_available_rounds)[w].Real() + amount);
  };
  const bool unlimited = IsSet(Self(v::weapon_unlimited)[w]);
  double found = 0;
  for (position = 0; TolLess(position, Self(v::player_weapons).Real()); position += 1) {
    if (!TolEqual(Self(v::player_weapon)[static_cast<int32_t>(position)].Real(), weapon.Real())) continue;
    if (!unlimited || TolLessEq(Self(v::weapon_available_rounds)[w].Real(), 1)) give();
    found = 1;
  }
  if (found == 0) {
    Self(v::player_weapon).Set(Self(v::player_weapons).Int(), weapon);
    give();
    Self(v::player_weapons) = Self(v::player_weapons).Real() + 1;
  }
  return found;
}

}  // namespace

// (player, weapon, ammo, facing, angle, angle whole, angle hundredths, fire x,
// fire y, ammo type, temporary id): leaves the shot waiting in the player.
GAME_SCRIPT(Fired_Set) {
  const Value player = args[0];
  if (!InstanceExists(player)) return {};
  const Args shot = args;
  With(player, [&] {
    if (IsSet(Self(v::iamdead)) || IsSet(Self(v::fire_handling))) return;
    if (TolEqual(shot[9].Real(), kShortHandOver)) {
      Self(v::do_fire_weapon) = shot[1];
      Self(v::do_fire_ammo_type) = 1;
    } else {
      Self(v::do_fire_temp_id) = shot[10];
      Self(v::do_fire_ammo_type) = shot[9];
      Self(v::do_fire_weapon) = shot[1];
      Self(v::do_fire_ammo) = std::fmin(kMaxHandedOverAmmo, shot[2].Real());
      Self(v::do_fire_facing) = shot[3];
      Self(v::do_fire_angle) = shot[4];
      Self(v::do_fire_pang_orig1) = shot[5];
      Self(v::do_fire_pang_orig2) = shot[6];
      Self(v::do_fire_fx) = shot[7];
      Self(v::do_fire_fy) = shot[8];
    }
    Self(v::do_fire) = 1;
    Self(v::weapon_last_fired).Set(shot[1].Int(), CurrentTime());
  });
  return {};
}

GAME_SCRIPT(Hit_By_Electric) {
  if (InstanceExists(args[0])) Target(args[0], v::hit_by_electric) = 1;
  return {};
}

// (player, weapon): one clip; 1 when the weapon was already held.
GAME_SCRIPT(Add_Weapon_Or_Ammo) {
  const Value player = args[0], weapon = args[1];
  double found = 0;
  With(player, [&] {
    if (!TolLess(weapon.Real(), Self(v::weapons_max).Real())) return;
    double position = 0;
    found = GrantWeapon(weapon, Amount::OneClip, 0, position);
  });
  return found;
}

// (player, weapon, amount): like Add_Weapon_Or_Ammo with an explicit amount
// and no range test; the caller's `added` keeps the result.
GAME_SCRIPT(Add_Weapon_Or_Ammo_Forced_Amount) {
  const Value player = args[0], weapon = args[1];
  const double amount = args[2].Real();
  double found = 0, position = 0;
  // Weapon numbers come from messages and console commands: a negative one
  // names no array slot and is refused.
  if (!(weapon.Real() < 0)) {
    With(player, [&] { found = GrantWeapon(weapon, Amount::Forced, amount, position); });
  }
  Self(v::added) = found;
  Self(v::adi) = position;
  return found;
}

// (player): every limited weapon is taken away; weapon 0 keeps its place.
GAME_SCRIPT(Ammo_Wipe) {
  With(args[0], [&] {
    for (int32_t i = 0; TolLess(i, Self(v::weapons_max).Real()); ++i) {
      if (IsSet(Self(v::weapon_unlimited)[i])) continue;
      Self(v::weapon_available_rounds).Set(i, 0);
      if (i > 0) Self(v::player_weapon).Set(i, -1);
    }
  });
  return {};
}

}  // namespace game
