// Weapons and rounds the host hands out: a grant to this copy's player and
// every player's crossbow rounds.

#include "game/combat/scripts.h"
#include "game/client_messages/client.h"
#include "game/common/weapons.h"
#include "game/player/scripts.h"
#include "game/player_registry/scripts.h"

namespace game::client {

namespace {}  // namespace

void WeaponGrant(const Incoming&, const net::from_host::WeaponGrant& m) {
  Self(v::item) = m.weapon;
  Value player = PlayerInstance(Global(g::computer_name));
  Self(v::c_inst) = player;
  if (player.IsUndefined()) return;
  With(player, [] { Self(v::weapon_reload).Set(weapon::kCrossbow, 1); });
  Add_Weapon_Or_Ammo({player, m.weapon});
}

// 86: a weapon with a given number of rounds for this copy's own player; a
// weapon outside the six guns is refused whole.
void WeaponGrantAmount(const Incoming& in) {
  std::vector<Value> f;
  if (!ReadLayout(in, "weapon u8", &f)) return;
  Self(v::item) = f[0];
  Self(v::amnt) = f[1];
  Value player = PlayerInstance(Global(g::computer_name));
  Self(v::c_inst) = player;
  if (player.IsUndefined()) return;
  With(player, [] { Self(v::weapon_reload).Set(weapon::kCrossbow, 1); });
  Add_Weapon_Or_Ammo_Forced_Amount({player, f[0], f[1]});
}

// Every entry is read, listed or not, so the later ones stay aligned; a
// table cut short is dropped whole.
void CrossbowRounds(const Incoming& in) {
  std::vector<Value> count;
  if (!ReadLayout(in, "u8", &count)) return;
  std::vector<std::vector<Value>> entries;
  if (!ReadEntries(in, count[0], "u16 u8", &entries)) return;
  for (const std::vector<Value>& e : entries) {
    Value player = PlayerInstance(e[0]);
    if (player.IsUndefined()) continue;
    With(player, [&] {
      Self(v::weapon_available_rounds).Set(weapon::kCrossbow, e[1]);
      if (SameNumber(e[1], 0)) {
        Self(v::weapon_image_on).Set(weapon::kCrossbow, 1);
        Self(v::weapon_reload).Set(weapon::kCrossbow, 0);
      }
      Self(v::crossbow_informed) = 1;
    });
  }
}

}  // namespace game::client
