// The local player's combat keys, run inside the control object's Step: the
// mine key, the weapon keys, next and previous weapon, and the fire key.
#include <cmath>

#include "game/combat/scripts.h"
#include "game/hud/scripts.h"
#include "game/mines/scripts.h"
#include "game/player/control.h"
#include "game/player/hooks.h"
#include "game/player/scripts.h"
#include "game/player_registry/scripts.h"

namespace game::player {

namespace {

// Turns the local player's keys into changes on the player: a mine laid, a weapon chosen, a shot
// handed over. The weapon keys move player_weapon_on, a slot index below player_weapons, while
// Fire reads pweap_on, a weapon number that indexes the per-weapon tables. MineKey and Fire split
// by role: for a projectile weapon the host passes the shot on through Fired_Set alone, while a
// client also makes the projectile at once.
constexpr int32_t kMaxMinesLaid = 2;
constexpr double kLastTemporaryId = 255;

bool OnHost() { return IsSet(Self(v::iserver).Get()); }

// These weapons make no projectile here: Fire hands them over with the type flag 1 and zeros for
// rounds and aim.
bool HitScan(double weapon) { return TolEqual(weapon, 1) || TolEqual(weapon, 5); }

}  // namespace

void MineKey(const Player& p) {
  if (!Key(kLayMine) || p.Dead()) return;
  const Value owner = Self(v::icomputer);
  if (OnHost()) {
    const Value count = Mine_Count({owner});
    if (!TolLess(count.Real(), kMaxMinesLaid)) return;
    const Value id = Get_Mine_ID({});
    Mine_Create({p.X(), p.Y(), owner, id, 1});
    Mines_Display_Adjust({count.Real() + 1});
  } else {
    Mine_Create({p.X(), p.Y(), owner, 0, 1});
  }
}

void WeaponKeys(const Player& p) {
  // The inner break leaves only the slot loop, so brk is what ends the key loop. A key whose
  // weapon is not carried changes no slot and the next key is tried; the lowest active key with a
  // carried weapon wins.
  Self(v::brk) = 0;
  for (int32_t key = kSelectWeapon0; key <= kSelectWeapon5; ++key) {
    Self(v::i) = key;
    if (!ControlActive(key)) continue;
    const double weapon = key - kSelectWeapon0;
    const Value slots = p(v::player_weapon);
    for (double n = 0; TolLess(n, p.Real(v::player_weapons)); n += 1) {
      Self(v::n) = n;
      if (TolEqual(slots[static_cast<int32_t>(n)].Real(), weapon)) {
        p(v::player_weapon_on) = n;
        Self(v::brk) = 1;
        break;
      }
    }
    if (IsSet(Self(v::brk).Get())) break;
  }
}

void NextAndPreviousWeapon(const Player& p) {
  const double held = p.Real(v::player_weapons);
  if (Key(kNextWeapon) && AboveEps(held)) {
    double on = p.Real(v::player_weapon_on) + 1;
    // With 3 weapons held, slot 2 steps to 3 and wraps to 0.
    if (!TolLess(on, held)) on = 0;
    if (BelowNegEps(on)) on = held - 1;
    p(v::player_weapon_on) = on;
  }
  if (Key(kPreviousWeapon) && AboveEps(p.Real(v::player_weapons))) {
    const double on = p.Real(v::player_weapon_on);
    p(v::player_weapon_on) = AboveEps(on) ? on - 1 : p.Real(v::player_weapons) - 1;
  }
}

void Fire(const Player& p) {
  const Value weapon = p(v::pweap_on);
  Self(v::player_weap) = weapon;
  const int32_t w = weapon.Int();
  if (BelowNegEps(p(v::weapon_available_rounds)[w].Real())) p(v::weapon_available_rounds).Set(w, 0);

  if (!Key(kFire) || !AboveEps(p(v::weapon_available_rounds)[w].Real())) return;
  // Fired_Set writes weapon_last_fired, so a shot it refuses does not restart the delay. Last
  // fired at 5000 with a delay of 400, the weapon waits until 5400.
  const double ready = p(v::weapon_last_fired)[w].Real() + p(v::weapon_fire_delay)[w].Real();
  if (TolLess(CurrentTime(), ready)) return;

  const double pweap = Call(bi::round, weapon).Real();
  Self(v::pweap) = pweap;
  const Value player = Self(v::player);
  if (HitScan(pweap)) {
    Fired_Set({player, pweap, 0, 0, 0, 0, 0, 0, 0, 1, 0});
    return;
  }

  const Value rounds = p(v::weapon_available_rounds)[static_cast<int32_t>(pweap)];
  const Value facing = p(v::player_sprite_facing);
  const Value angle = p(v::angle_of_line);
  const Value mx = p(v::fire_pos_x);
  const Value my = p(v::fire_pos_y);
  Break_Decimal({angle});
  const Value whole = Self(v::cnum1);
  const Value fraction = Self(v::cnum2);
  if (OnHost()) {
    Fired_Set({player, pweap, rounds, facing, angle, whole, fraction, mx, my, 0, 0});
    return;
  }

  // A client's projectile exists at once under a temporary id.
  const Value temporary = Self(v::fire_temp_id);
  Fired_Set({player, pweap, rounds, facing, angle, whole, fraction, mx, my, 0, temporary});
  make_projectile({mx, my, angle, facing, pweap, -1, player, Self(v::icomputer), temporary});
  if (TolEqual(pweap, 4)) {
    p(v::weapon_image_on).Set(4, 1);
    // The rounds were read before this shot is taken off: 1 gives preload 0, 2 gives 1.
    Self(v::preload) = AboveEps(rounds.Real() - 1) ? 1 : 0;
    p(v::weapon_reload).Set(4, Self(v::preload));
  }
  Self(v::fire_temp_id) = temporary.Real() + 1;
  // 255 is still used as an id; the step after it gives 256, which wraps to 0.
  if (AboveEps(Self(v::fire_temp_id).Real() - kLastTemporaryId)) Self(v::fire_temp_id) = 0;
}

}  // namespace game::player
