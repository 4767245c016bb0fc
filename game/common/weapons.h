// The weapon numbers: entries of a player's weapon table (the `weapon_*`
// arrays), a pick-up's `item`, and the weapon or kind of damage a message
// names.
#pragma once

namespace game::weapon {

inline constexpr int kSnowballGun = 0;
inline constexpr int kSubmachineGun = 1;  // hit-scan
inline constexpr int kRocketLauncher = 2;
inline constexpr int kZirodarerod = 3;
inline constexpr int kCrossbow = 4;   // reloaded and refilled by its own rule
inline constexpr int kZuvidIrav = 5;  // the electric bolt, hit-scan
// One past the last gun (a player's `weapons_max`): the health pack.
inline constexpr int kHealth = 6;
inline constexpr int kMine = 20;
inline constexpr int kBaubleBomb = 69;

}  // namespace game::weapon
