// The map's collision layer in the running room, as the map loader leaves it:
// tiles at the collision depth, and the grid the game builds from them.
#pragma once

#include "game/collision/scripts.h"
#include "game_fixture.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"

namespace gametest {

inline constexpr double kCollisionDepth = -15;

// Adds a tile of `background` to the running room; the tile's id.
inline int32_t AddMapTile(int32_t background, double x, double y, double width, double height,
                          double depth = kCollisionDepth) {
  RoomTile t;
  t.background = background;
  t.width = static_cast<int32_t>(width);
  t.height = static_cast<int32_t>(height);
  t.x = static_cast<float>(x);
  t.y = static_cast<float>(y);
  t.depth = static_cast<float>(depth);
  t.visible = true;
  return g_WorldGame.room->tiles[static_cast<size_t>(g_WorldGame.room->AddTile(t))].id;
}

// Builds the collision grid (32-pixel cells) from the running room's tiles at
// `depth`, with `self` running the game's scan.
inline void BuildCollisionGrid(CInstance* self, double depth = kCollisionDepth) {
  detail::Scope scope(self, self);
  Global(g::divider) = 32;
  Global(g::collision_array).Set(0, 0);
  Get_Map_Collision_Data({depth});
}

}  // namespace gametest
