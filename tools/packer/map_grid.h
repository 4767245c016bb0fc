// Maps written as text grids, one character per 32 x 32 cell:
//
//   .  free            #  block tile (128 x 128)      =  slab tile (128 x 64)
//   /  ramp rising to the right (128 x 64)            \  ramp falling to the right (128 x 64)
//
// and marker letters (free cells that also place an object). The builder turns
// the grid into the room's hidden collision tile layer and a visible tile
// layer, then rebuilds the collision grid from those tiles the way the game
// samples it (tile found at each cell's top-left corner) and checks the map:
// spawn points stand free with ground below, and every spawn point can reach
// every other one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/package/package.h"

struct json_object;

namespace packer {

struct PackError;

inline constexpr int kMapCell = 32;
inline constexpr int32_t kCollisionDepth = -15;  // the hidden collision layer of every map

struct MapGrid {
  int cols = 0, rows = 0;
  std::vector<std::string> cells;  // rows x cols characters
  char At(int col, int row) const { return cells[size_t(row)][size_t(col)]; }
};

// Reads a grid file: rows of equal length; blank lines and lines starting
// with ';' are skipped. Fails with a message naming the line.
std::optional<MapGrid> ParseMapGrid(const std::string& text, std::string& error);

// The tile kind of a grid character: one of ". # = / \", markers read as '.'.
char CellKind(char c);

// Background indices of the four collision tile kinds.
struct CollisionBackgrounds {
  int32_t block = -1, slab = -1, rampUp = -1, rampDown = -1;
};

// The collision grid as the game builds it: per cell, the index into
// room.tiles of the tile at the cell's top-left corner at `depth` (nearest
// centre wins where tiles overlap), or -1.
struct CollisionGrid {
  int cols = 0, rows = 0;
  std::vector<int32_t> cells;
  int32_t At(int col, int row) const { return cells[size_t(row) * size_t(cols) + size_t(col)]; }
};
CollisionGrid RebuildCollisionGrid(const package::Room& room, int32_t depth);

// Whether a point is solid for the player: outside the grid counts as solid,
// ramps by their solid triangle.
bool PointSolid(const package::Room& room, const CollisionGrid& grid, const CollisionBackgrounds& bgs, double x,
                double y);

// The grid read back as kind characters (". # = / \"), for comparison with
// the source grid.
std::vector<std::string> KindRows(const package::Room& room, const CollisionGrid& grid,
                                  const CollisionBackgrounds& bgs);

// Problems of a built map room, empty when it is sound: spawn points
// (instances of `spawnObject`) must stand with the player's box (60 x 198 px)
// free and ground below, and reach each other. Reach is a model of the
// player's moves between standing spots: walking and falling anywhere, a
// jump up to 9 cells (a double jump) and 6 across, through free cells.
std::vector<std::string> CheckMap(const package::Room& room, const CollisionBackgrounds& bgs, int32_t spawnObject,
                                  int32_t depth = kCollisionDepth);

// Builder hook: applies a room's "map" block (grid file, tile backgrounds,
// visible tile set, markers, checks) to `room`. Names are looked up in the
// given tables; tile and instance ids continue from the counters. Throws
// PackError naming `file` and the field at fault.
struct MapNames {
  const std::map<std::string, int32_t>& backgrounds;
  const std::map<std::string, int32_t>& objects;
};
void ApplyMapBlock(json_object* map, const std::string& file, const std::string& treeFolder, const MapNames& names,
                   package::Room& room, uint32_t& lastTileId, uint32_t& lastInstanceId);

}  // namespace packer
