// Helpers shared by the code that works on the projectile table of
// obj_global_ammo (run as that instance).
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <span>

#include "game/common/game.h"

namespace game {

// A projectile's hit box has four corners, each kept in a list of its own.
inline constexpr int32_t kHitBoxCorners = 4;

// The field lists of a row, in the order the Create event makes them.
inline constexpr v::Instance kProjectileColumns[] = {
#define PROJECTILE_COLUMN(list) list,
#include "game/weapons/projectile_columns.def"
#undef PROJECTILE_COLUMN
};
inline constexpr size_t kProjectileColumnCount = std::size(kProjectileColumns);

// The position of `column` among kProjectileColumns (the count when it is
// not one of them).
constexpr size_t ProjectileColumnIndex(v::Instance column) {
  size_t i = 0;
  while (i < kProjectileColumnCount && kProjectileColumns[i] != column) ++i;
  return i;
}

std::span<const v::Instance> RowLists();

// Calls visit with every list of the running instance's table: the field
// lists, then the x and the y lists of the four corners.
void ForEachRowList(const std::function<void(const Value&)>& visit);

// What the Draw event knows of the row it is working on.
struct ProjectilePass {
  int32_t row;
  double angle;   // the flight angle after this frame's turn
  Value shooter;  // computer number of who fired
  Value id;       // network id of the projectile
};

// The hit tests of one pass, run as obj_global_ammo; each may set `kill`.
// HostFlightTests: the host's tests of a row that has moved this frame.
// StrikeTests: beach ball, the host's flag on a client, the map and the
// ragdoll doubles, on every pass.
void HostFlightTests(const ProjectilePass& pass);
void StrikeTests(const ProjectilePass& pass);
// Ends the flight of a row that struck this pass and starts its impact.
void Strike(const ProjectilePass& pass);

}  // namespace game
