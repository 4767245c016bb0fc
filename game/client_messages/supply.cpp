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
  net::from_host::ConsoleToAll::Grant m;
  if (!net::ReadPart(in, &m)) return;
  Self(v::item) = m.weapon;
  Self(v::amnt) = m.amount;
  Value player = PlayerInstance(Global(g::computer_name));
  Self(v::c_inst) = player;
  if (player.IsUndefined()) return;
  With(player, [] { Self(v::weapon_reload).Set(weapon::kCrossbow, 1); });
  Add_Weapon_Or_Ammo_Forced_Amount({player, m.weapon, m.amount});
}

// Every entry is read, listed or not, so the later ones stay aligned; a
// table cut short is dropped whole.
void CrossbowRounds(const Incoming& in) {
  net::from_host::CrossbowRounds::Count count;
  if (!net::ReadPart(in, &count)) return;
  std::vector<net::from_host::CrossbowRounds::Entry> entries;
  if (!net::ReadParts(in, count.count, &entries)) return;
  for (const net::from_host::CrossbowRounds::Entry& e : entries) {
    Value player = PlayerInstance(e.computer);
    if (player.IsUndefined()) continue;
    With(player, [&] {
      Self(v::weapon_available_rounds).Set(weapon::kCrossbow, e.rounds);
      if (e.rounds == 0) {
        Self(v::weapon_image_on).Set(weapon::kCrossbow, 1);
        Self(v::weapon_reload).Set(weapon::kCrossbow, 0);
      }
      Self(v::crossbow_informed) = 1;
    });
  }
}

}  // namespace game::client
