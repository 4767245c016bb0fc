/*
 * Turns a text grid into room tiles and instances, then tests the result by sampling the built
 * tiles instead of the source text. ApplyMapBlock drives it: it parses the grid, claims a tile
 * shape for each solid character, adds the visible pieces, places marker objects and, when the map
 * has a check block, runs CheckMap. CheckMap rebuilds the collision grid from the room's tiles,
 * lists the cells where the player can stand, links them by modelled moves and searches from every
 * spawn point. The room's width and height must be set beforehand, and tiles and instances must be
 * in place before the check. Faults in the map data leave as a thrown PackError; the grid parser
 * and CheckMap return messages, which ApplyMapBlock turns into one.
 */
#include "tools/packer/map_grid.h"

#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/packer/asset_tree.h"

namespace packer {
namespace fs = std::filesystem;
using package::Room;
using package::TileDef;

namespace {

// Margin for the triangle test, measured in doubled areas, not pixels.
constexpr double kEps = 1e-10;

// Player extents around its position: half width, head above, feet below.
constexpr double kPlayerSide = 30, kPlayerCeil = 110, kPlayerFloor = 88;
// Reach between standing spots, in cells: one jump rises about 160 px, a
// double jump (the second started at the top of the first) nearly twice that.
constexpr int kJumpUp = 9, kJumpAcross = 6;

struct TileShape {
  char kind;
  int w, h;  // in cells
};

// An empty result also serves as the test for "not a tile kind": CellKind, the marker rules and
// the visible layer rely on it, so a new shape added here changes all of them.
std::optional<TileShape> ShapeOf(char kind) {
  switch (kind) {
    case '#': return TileShape{'#', 4, 4};
    case '=': return TileShape{'=', 4, 2};
    case '/': return TileShape{'/', 4, 2};
    case '\\': return TileShape{'\\', 4, 2};
    default: return std::nullopt;
  }
}

// Compares two doubled sub-areas, s and t, with the doubled area a of the whole triangle; a point
// on an edge counts as outside. For a rising ramp at (0, 0) the corners are (0, 64), (128, 0),
// (128, 64): point (64, 48) gives s = 2048, t = 2048, a = 8192 and is inside, while (64, 16) gives
// s = 6144, t = -2048 and is rejected by the sign test.
bool PointInTriangle(double px, double py, double x0, double y0, double x1, double y1, double x2, double y2) {
  double s = y0 * x2 - x0 * y2 + (y2 - y0) * px + (x0 - x2) * py;
  double t = x0 * y1 - y0 * x1 + (y0 - y1) * px + (x1 - x0) * py;
  if ((s < -kEps) != (t < -kEps)) return false;
  double a = -y1 * x2 + y0 * (x2 - x1) + x0 * (y1 - y2) + x1 * y2;
  // The corners may run either way round. A falling ramp's corners give a negative area, so all
  // three values are flipped before the comparison.
  if (a < -kEps) s = -s, t = -t, a = -a;
  return s > kEps && t > kEps && s + t < a;
}

// Being noreturn, it lets callers go on to use a value they have just checked without an else
// branch.
[[noreturn]] void Fail(const std::string& file, const std::string& field, const std::string& message) {
  throw PackError{file, field, message};
}

// Accepts a null object, so a lookup can be made in a block that is absent. json-c hands out a
// JSON null as a null pointer, so such a field reads as absent too.
json_object* Get(json_object* obj, const char* key) {
  json_object* v = nullptr;
  return obj && json_object_object_get_ex(obj, key, &v) ? v : nullptr;
}

std::string ReqString(json_object* obj, const char* key, const std::string& file, const std::string& field) {
  json_object* v = Get(obj, key);
  if (!v || !json_object_is_type(v, json_type_string)) Fail(file, field + "." + key, "expected a text");
  return json_object_get_string(v);
}

// Absent or null takes the default, but a value of the wrong type is an error; 3.0 is refused as
// well, since json-c types it as a double.
int32_t IntField(json_object* obj, const char* key, int32_t def, const std::string& file, const std::string& field) {
  json_object* v = Get(obj, key);
  if (!v) return def;
  if (!json_object_is_type(v, json_type_int)) Fail(file, field + "." + key, "expected a whole number");
  return json_object_get_int(v);
}

int32_t Lookup(const std::map<std::string, int32_t>& table, const std::string& name, const char* kind,
               const std::string& file, const std::string& field) {
  auto it = table.find(name);
  if (it == table.end()) Fail(file, field, std::string("no ") + kind + " named \"" + name + "\"");
  return it->second;
}

}  // namespace

char CellKind(char c) { return ShapeOf(c) ? c : '.'; }

std::optional<MapGrid> ParseMapGrid(const std::string& text, std::string& error) {
  MapGrid grid;
  std::istringstream in(text);
  std::string row;
  int lineNo = 0;
  // Skipped lines still count in lineNo, so the number in a message matches the line in an editor.
  // The first line that is kept fixes the width for the rest.
  while (std::getline(in, row)) {
    ++lineNo;
    // The caller reads the file in binary mode, so a CRLF ending leaves its carriage return here,
    // where it would count as an extra cell.
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty() || row[0] == ';') continue;
    if (grid.cells.empty()) grid.cols = int(row.size());
    if (int(row.size()) != grid.cols) {
      error = "line " + std::to_string(lineNo) + " has " + std::to_string(row.size()) + " cells, the first row " +
              std::to_string(grid.cols);
      return std::nullopt;
    }
    grid.cells.push_back(row);
  }
  grid.rows = int(grid.cells.size());
  if (grid.rows == 0 || grid.cols == 0) {
    error = "the grid has no cells";
    return std::nullopt;
  }
  return grid;
}

CollisionGrid RebuildCollisionGrid(const Room& room, int32_t depth) {
  CollisionGrid g;
  // Rounds up, so a room 1000 px wide gets 32 columns, the last one only partly inside the room.
  // ApplyMapBlock sizes the text grid by the same formula.
  g.cols = (room.width + kMapCell - 1) / kMapCell;
  g.rows = (room.height + kMapCell - 1) / kMapCell;
  g.cells.assign(size_t(g.cols) * size_t(g.rows), -1);
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.cols; ++c) {
      const float x = float(c * kMapCell), y = float(r * kMapCell);
      int32_t best = -1;
      float bestDistance = FLT_MAX;
      for (size_t i = 0; i < room.tiles.size(); ++i) {
        const TileDef& t = room.tiles[i];
        // Depth is the sole filter: any tile already in the room at this depth takes part,
        // whatever its background.
        if (t.depth != depth) continue;
        const float tw = float(t.width) * t.xScale, th = float(t.height) * t.yScale;
        // The right and bottom edges are exclusive, so tiles side by side never share a corner: a
        // 128 px tile at x = 0 covers the corners 0, 32, 64 and 96, but not 128.
        if (!(x >= float(t.x) && float(t.x) + tw > x && y >= float(t.y) && float(t.y) + th > y)) continue;
        const float cx = float(t.x) + tw * 0.5f, cy = float(t.y) + th * 0.5f;
        const float d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
        // The strict comparison keeps the earlier tile in room.tiles when two centres are equally
        // near.
        if (d < bestDistance) bestDistance = d, best = int32_t(i);
      }
      g.cells[size_t(r) * size_t(g.cols) + size_t(c)] = best;
    }
  return g;
}

bool PointSolid(const Room& room, const CollisionGrid& grid, const CollisionBackgrounds& bgs, double x, double y) {
  // The factor is 1/32, exact in binary. Floor matters left of and above the room: x = -5 gives
  // column -1, which is outside, where a plain cast to int would give column 0.
  const double col = std::floor(x * 0.03125), row = std::floor(y * 0.03125);
  if (col < 0 || row < 0 || col >= grid.cols || row >= grid.rows) return true;
  const int32_t t = grid.At(int(col), int(row));
  if (t < 0) return false;
  const TileDef& tile = room.tiles[size_t(t)];
  const double tx = tile.x, ty = tile.y, tw = tile.width, th = tile.height;
  if (tile.background == bgs.rampUp) return PointInTriangle(x, y, tx, ty + th, tx + tw, ty, tx + tw, ty + th);
  // The left side is moved one pixel out because the triangle test leaves out its edges; without
  // that, points at exactly x = tx would be free and the ramp would have a gap along its tall
  // side.
  if (tile.background == bgs.rampDown) return PointInTriangle(x, y, tx + tw, ty + th, tx - 1, ty, tx - 1, ty + th);
  return true;
}

std::vector<std::string> KindRows(const Room& room, const CollisionGrid& grid, const CollisionBackgrounds& bgs) {
  std::vector<std::string> rows(size_t(grid.rows), std::string(size_t(grid.cols), '.'));
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.cols; ++c) {
      const int32_t t = grid.At(c, r);
      if (t < 0) continue;
      const int32_t b = room.tiles[size_t(t)].background;
      // A '?' marks a cell whose tile uses none of the four collision backgrounds.
      rows[size_t(r)][size_t(c)] = b == bgs.block      ? '#'
                                   : b == bgs.slab     ? '='
                                   : b == bgs.rampUp   ? '/'
                                   : b == bgs.rampDown ? '\\'
                                                       : '?';
    }
  return rows;
}

std::vector<std::string> CheckMap(const Room& room, const CollisionBackgrounds& bgs, int32_t spawnObject,
                                  int32_t depth) {
  std::vector<std::string> problems;
  const CollisionGrid grid = RebuildCollisionGrid(room, depth);
  auto solid = [&](double x, double y) { return PointSolid(room, grid, bgs, x, y); };
  // The player's box at (x, y) holds no solid point.
  // `feet` is how far below y the box is tested: a player standing on a ramp
  // has the slope beside its feet, so standing spots leave out the lowest
  // cell of the box.
  auto boxFree = [&](double x, double y, double feet = kPlayerFloor) {
    // Probes three columns 30 px apart, every 16 px down. Both gaps are smaller than a 32 px cell,
    // so no cell under the box slips between two probes.
    for (double dx : {-kPlayerSide, 0.0, kPlayerSide}) {
      // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): whole 16-pixel steps, exact in a double
      for (double yy = y - kPlayerCeil; yy < y + feet; yy += 16)
        if (solid(x + dx, yy)) return false;
      // The stepping seldom ends on the lower edge: over the full 198 px the last step is at 192,
      // so the feet need a probe of their own.
      if (solid(x + dx, y + feet)) return false;
    }
    return true;
  };
  // Standing spots: a free cell with solid ground under its centre, where the
  // player fits with its feet on the cell's floor.
  const int cols = grid.cols, rows = grid.rows;
  auto centre = [](int cell) { return cell * double(kMapCell) + kMapCell / 2.0; };
  std::vector<int> spotId(size_t(cols) * size_t(rows), -1);
  std::vector<std::pair<int, int>> spots;
  // The last row is left out because the area below the grid counts as solid and would pass for a
  // floor.
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (solid(centre(c), centre(r)) || !solid(centre(c), centre(r + 1))) continue;
      // Puts the feet one pixel above the floor and tests down to just above row r. For r = 10 the
      // floor is at 352, y is 263, and the probes run from 153 to 319. As outside counts as solid,
      // rows 0 to 5 and the first and last columns never hold a spot.
      if (!boxFree(centre(c), (r + 1) * double(kMapCell) - kPlayerFloor - 1, kPlayerFloor - kMapCell)) continue;
      spotId[size_t(r) * size_t(cols) + size_t(c)] = int(spots.size());
      spots.emplace_back(c, r);
    }
  // Looks at the cell's centre alone; room for the whole body is tested at the standing spots, not
  // along the way between them.
  auto freeCell = [&](int c, int r) { return r >= 0 && !solid(centre(c), centre(r)); };
  // Moves: a jump rises in its own column then crosses at the target's row; a
  // fall crosses at its own row then drops in the target's column.
  auto reachable = [&](int c0, int r0, int c1, int r1) {
    // With equal columns the step is -1 and the crossing loops still visit that one column,
    // because they stop one step past c1.
    const int step = c1 > c0 ? 1 : -1;
    // Walking along a row falls in this branch too. From (3, 10) to (5, 7) it needs column 3 free
    // from row 10 up to 7, then row 7 free from column 3 to 5.
    if (r1 <= r0) {
      for (int r = r0; r >= r1; --r)
        if (!freeCell(c0, r)) return false;
      for (int c = c0; c != c1 + step; c += step)
        if (!freeCell(c, r1)) return false;
      return true;
    }
    for (int c = c0; c != c1 + step; c += step)
      if (!freeCell(c, r0)) return false;
    for (int r = r0; r <= r1; ++r)
      if (!freeCell(c1, r)) return false;
    return true;
  };
  // Links run one way: a drop of any depth is allowed, while a rise stops at 9 rows, so a deep pit
  // can be entered without a way back.
  std::vector<std::vector<int>> next(spots.size());
  for (size_t s = 0; s < spots.size(); ++s) {
    auto [c0, r0] = spots[s];
    for (int c = std::max(0, c0 - kJumpAcross); c <= std::min(cols - 1, c0 + kJumpAcross); ++c)
      for (int r = std::max(0, r0 - kJumpUp); r < rows; ++r) {
        const int t = spotId[size_t(r) * size_t(cols) + size_t(c)];
        if (t < 0 || size_t(t) == s) continue;
        if (reachable(c0, r0, c, r)) next[s].push_back(t);
      }
  }

  std::vector<int> spawnSpots;
  // Faults of single spawn points are gathered for all of them before any reach test.
  for (const package::InstanceDef& in : room.instances) {
    if (in.object != spawnObject) continue;
    const std::string at = "spawn point at (" + std::to_string(in.x) + ", " + std::to_string(in.y) + ")";
    if (!boxFree(in.x, in.y)) {
      problems.push_back(at + ": the player would stand inside solid ground");
      continue;
    }
    // Feels for ground from the feet down the middle column in 4 px steps. With in.y = 200 the
    // feet are at 288, and a floor at 320 is met after eight steps.
    double y = in.y + kPlayerFloor;
    while (y < room.height && !solid(in.x, y)) y += 4;
    if (y >= room.height) {
      problems.push_back(at + ": no ground below");
      continue;
    }
    // The spot the player lands on (the box test above keeps x inside the grid).
    const int c = std::clamp(int(in.x) / kMapCell, 0, cols - 1);
    int found = -1;
    // Starts at the row of the player's position, not of its feet, and takes the first spot
    // further down that column. In the example above it starts at row 6 and finds the spot in row
    // 9, over the floor in row 10.
    for (int r = std::max(0, int(in.y) / kMapCell); r < rows && found < 0; ++r)
      found = spotId[size_t(r) * size_t(cols) + size_t(c)];
    if (found < 0) {
      problems.push_back(at + ": the player lands where it cannot stand");
      continue;
    }
    spawnSpots.push_back(found);
  }
  // Reach is tested only when every spawn point has landed, and it takes at least two of them; a
  // room with one or none passes here.
  if (!problems.empty() || spawnSpots.size() < 2) return problems;
  // Because links run one way, the search is repeated from each spawn point; reaching B from A
  // does not show that A can be reached from B.
  for (size_t a = 0; a < spawnSpots.size(); ++a) {
    std::vector<char> seen(spots.size(), 0);
    std::deque<int> queue{spawnSpots[a]};
    seen[size_t(spawnSpots[a])] = 1;
    while (!queue.empty()) {
      int s = queue.front();
      queue.pop_front();
      for (int t : next[size_t(s)])
        if (!seen[size_t(t)]) seen[size_t(t)] = 1, queue.push_back(t);
    }
    for (size_t b = 0; b < spawnSpots.size(); ++b)
      if (!seen[size_t(spawnSpots[b])]) {
        auto [ca, ra] = spots[size_t(spawnSpots[a])];
        auto [cb, rb] = spots[size_t(spawnSpots[b])];
        problems.push_back("the spot at cell (" + std::to_string(cb) + ", " + std::to_string(rb) +
                           ") cannot be reached from the spot at cell (" + std::to_string(ca) + ", " +
                           std::to_string(ra) + ")");
        // Stops at the first unreachable pair, so one break in the map does not fill the list with
        // its consequences.
        return problems;
      }
  }
  return problems;
}

// Tiles go into the room while the grid is still being checked, so a throw can leave the room
// partly filled and the counters advanced; a caller that catches the error must not go on with
// that room.
void ApplyMapBlock(json_object* map, const std::string& file, const std::string& treeFolder, const MapNames& names,
                   Room& room, uint32_t& lastTileId, uint32_t& lastInstanceId) {
  const std::string field = "map";
  if (!map || !json_object_is_type(map, json_type_object)) Fail(file, field, "expected an object");
  const std::string gridName = ReqString(map, "grid", file, field);
  const fs::path gridPath = fs::path(treeFolder) / gridName;
  std::ifstream in(gridPath, std::ios::binary);
  if (!in) Fail(file, field + ".grid", "file \"" + gridName + "\" does not exist");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto grid = ParseMapGrid(text, error);
  if (!grid) Fail(file, field + ".grid", gridName + ": " + error);
  const int cols = (room.width + kMapCell - 1) / kMapCell, rows = (room.height + kMapCell - 1) / kMapCell;
  if (grid->cols != cols || grid->rows != rows)
    Fail(file, field + ".grid",
         gridName + " is " + std::to_string(grid->cols) + " x " + std::to_string(grid->rows) +
             " cells; the room needs " + std::to_string(cols) + " x " + std::to_string(rows));

  // May be null: the first required lookup then fails and names map.tiles.block as the missing
  // field.
  json_object* tiles = Get(map, "tiles");
  const std::string tf = field + ".tiles";
  CollisionBackgrounds bgs;
  bgs.block = Lookup(names.backgrounds, ReqString(tiles, "block", file, tf), "background", file, tf + ".block");
  bgs.slab = Lookup(names.backgrounds, ReqString(tiles, "slab", file, tf), "background", file, tf + ".slab");
  bgs.rampUp = Lookup(names.backgrounds, ReqString(tiles, "ramp_up", file, tf), "background", file, tf + ".ramp_up");
  bgs.rampDown = Lookup(names.backgrounds, ReqString(tiles, "ramp_down", file, tf), "background", file,
                        tf + ".ramp_down");
  // The same depth goes to the tiles built below and to CheckMap, which finds them again by it.
  const int32_t depth = IntField(map, "collision_depth", kCollisionDepth, file, field);

  // Markers: letters that stand on free cells and place an object.
  struct Marker {
    int32_t object;
    int dx, dy;
  };
  std::map<char, Marker> markers;
  if (json_object* m = Get(map, "markers")) {
    json_object_object_foreach(m, key, val) {
      const std::string mf = field + ".markers." + key;
      // The length is counted in bytes, so a letter outside ASCII is refused. A '.' must stay
      // reserved, or the marker pass would place an object on every free cell.
      if (std::string(key).size() != 1 || ShapeOf(key[0]) || key[0] == '.')
        Fail(file, mf, "a marker is one character that is not a tile kind or '.'");
      Marker mk{Lookup(names.objects, ReqString(val, "object", file, mf), "object", file, mf + ".object"), 0, 0};
      if (json_object* off = Get(val, "offset")) {
        if (!json_object_is_type(off, json_type_array) || json_object_array_length(off) != 2 ||
            !json_object_is_type(json_object_array_get_idx(off, 0), json_type_int) ||
            !json_object_is_type(json_object_array_get_idx(off, 1), json_type_int))
          Fail(file, mf + ".offset", "expected [x, y] in whole pixels");
        // The offset is added to the cell's top-left corner: a marker at column 5, row 8 with
        // offset [16, -56] puts its object at (176, 200).
        mk.dx = json_object_get_int(json_object_array_get_idx(off, 0));
        mk.dy = json_object_get_int(json_object_array_get_idx(off, 1));
      }
      markers[key[0]] = mk;
    }
  }

  // Collision tiles: the first unclaimed cell of a kind in reading order is
  // the top-left cell of its tile.
  std::vector<char> claimed(size_t(cols) * size_t(rows), 0);
  std::vector<TileDef> visible;
  struct Piece {
    int col, row;
    char kind;
  };
  // Kept for the visible layer, which has to know where whole tiles begin; the characters alone do
  // not show that.
  std::vector<Piece> pieces;  // the top-left cell of every collision tile
  const std::string where = gridName + " row ";
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const char ch = grid->At(c, r);
      if (ch == '.') continue;
      auto shape = ShapeOf(ch);
      if (!shape) {
        // Markers are checked here but placed after all tiles are built, so an unknown character
        // stops the build before any instance is added.
        if (!markers.contains(ch))
          Fail(file, field + ".grid",
               where + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": '" + std::string(1, ch) +
                   "' is neither a tile kind nor a marker");
        continue;
      }
      if (claimed[size_t(r) * size_t(cols) + size_t(c)]) continue;
      // Must come before the cell loop, since At does not check its range. It compares pixels, so
      // in a room 1000 px wide a tile from column 28 is refused: it would end at 1024, although
      // column 31 exists.
      if ((c + shape->w) * kMapCell > room.width || (r + shape->h) * kMapCell > room.height)
        Fail(file, field + ".grid",
             where + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                 ": the tile starting here reaches outside the room");
      for (int y = r; y < r + shape->h; ++y)
        for (int x = c; x < c + shape->w; ++x) {
          // Tiles cannot overlap or be cut short. In a row of six '#' cells followed by '.', the
          // first tile takes four columns and the second fails at its third.
          if (grid->At(x, y) != ch || claimed[size_t(y) * size_t(cols) + size_t(x)])
            Fail(file, field + ".grid",
                 where + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": a '" + std::string(1, ch) +
                     "' tile needs " + std::to_string(shape->w) + " x " + std::to_string(shape->h) + " cells of '" +
                     std::string(1, ch) + "' from its top-left cell");
          claimed[size_t(y) * size_t(cols) + size_t(x)] = 1;
        }
      TileDef t;
      t.x = c * kMapCell, t.y = r * kMapCell;
      t.background = ch == '#' ? bgs.block : ch == '=' ? bgs.slab : ch == '/' ? bgs.rampUp : bgs.rampDown;
      t.width = shape->w * kMapCell, t.height = shape->h * kMapCell;
      t.depth = depth;
      // The counter holds the last id given out, hence the increment before use.
      t.id = int32_t(++lastTileId);
      room.tiles.push_back(t);
      pieces.push_back({c, r, ch});
    }

  // The visible layer: 32-px surface and fill cells over blocks and slabs
  // (whole-tile fills where a tile lies buried), hanging pieces in the free
  // cells under them, one ramp piece per ramp tile.
  if (json_object* vis = Get(map, "visible")) {
    const std::string vf = field + ".visible";
    const int32_t bg = Lookup(names.backgrounds, ReqString(vis, "background", file, vf), "background", file,
                              vf + ".background");
    // Must differ from the collision depth: the rebuilt grid picks tiles by depth alone and would
    // take visible pieces for ground.
    const int32_t vdepth = IntField(vis, "depth", 10, file, vf);
    // Everything outside the room reads as free, so ground that touches the room's side gets an
    // edge piece there.
    auto kind = [&](int c, int r) { return c < 0 || r < 0 || c >= cols || r >= rows ? '.' : CellKind(grid->At(c, r)); };
    auto ground = [&](char k) { return k == '#' || k == '='; };
    // A block or slab buried under ground gets one whole-tile fill piece:
    // 128 x 128 at (0, 96), 128 x 64 at (128, 96) of the tile set.
    std::vector<char> filled(size_t(cols) * size_t(rows), 0);
    for (const Piece& p : pieces) {
      // Nothing lies above row 0, so a tile there is never buried.
      if (!ground(p.kind) || p.row == 0) continue;
      bool buried = true;
      // All four cells above must be block or slab. Under a ramp, or when only partly covered, the
      // tile is drawn cell by cell instead.
      for (int x = p.col; x < p.col + 4; ++x) buried = buried && ground(kind(x, p.row - 1));
      if (!buried) continue;
      const int h = p.kind == '#' ? 4 : 2;
      TileDef t;
      t.background = bg, t.depth = vdepth, t.x = p.col * kMapCell, t.y = p.row * kMapCell;
      t.left = p.kind == '#' ? 0 : 128, t.top = 96, t.width = 128, t.height = h * kMapCell;
      t.id = int32_t(++lastTileId);
      visible.push_back(t);
      for (int y = p.row; y < p.row + h; ++y)
        for (int x = p.col; x < p.col + 4; ++x) filled[size_t(y) * size_t(cols) + size_t(x)] = 1;
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const char k = kind(c, r);
        if (filled[size_t(r) * size_t(cols) + size_t(c)]) continue;
        TileDef t;
        t.background = bg, t.depth = vdepth, t.x = c * kMapCell, t.y = r * kMapCell;
        // Marker cells read as free and get a hanging piece too; ramps are ruled out, as they have
        // art of their own. The choice between pieces 6 and 7 depends only on the cell, so the
        // same grid gives the same picture on every build.
        if (!ground(k) && r > 0 && ground(kind(c, r - 1)) && !ShapeOf(k)) {
          // The free cell under a ledge: a hanging piece.
          t.left = ((c * 5 + r) % 3 == 0 ? 7 : 6) * kMapCell, t.top = 0, t.width = kMapCell, t.height = kMapCell;
        } else if (ground(k)) {
          int piece;
          if (r > 0 && kind(c, r - 1) == '.') {
            // A ramp beside a block continues the surface: no edge there.
            const bool left = kind(c - 1, r) == '.', right = kind(c + 1, r) == '.';
            // A slab over columns 4 to 7 with free cells on both sides gets pieces 0, 1, 1, 2, at
            // 0, 32, 32 and 64 px in the tile set.
            piece = left && right ? 3 : left ? 0 : right ? 2 : 1;
          } else {
            // Reached with something solid above or in row 0. Piece 5 breaks up the plain fill at
            // fixed cells, such as column 1, row 1, where the sum is 10.
            piece = (c * 7 + r * 3) % 5 == 0 ? 5 : 4;
          }
          t.left = piece * kMapCell, t.top = 0, t.width = kMapCell, t.height = kMapCell;
        } else {
          continue;
        }
        t.id = int32_t(++lastTileId);
        visible.push_back(t);
      }
    // One 128 x 64 piece of the tile set per ramp: rising at (0, 32),
    // falling at (128, 32).
    for (const Piece& ramp : pieces) {
      if (ramp.kind != '/' && ramp.kind != '\\') continue;
      TileDef t;
      t.background = bg, t.depth = vdepth, t.x = ramp.col * kMapCell, t.y = ramp.row * kMapCell;
      t.left = ramp.kind == '/' ? 0 : 128, t.top = kMapCell, t.width = 128, t.height = 64;
      t.id = int32_t(++lastTileId);
      visible.push_back(t);
    }
  }
  room.tiles.insert(room.tiles.end(), visible.begin(), visible.end());

  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Looks up the raw character, since CellKind would already have turned the marker into '.'.
      auto it = markers.find(grid->At(c, r));
      if (it == markers.end()) continue;
      package::InstanceDef d;
      d.object = it->second.object;
      d.x = c * kMapCell + it->second.dx, d.y = r * kMapCell + it->second.dy;
      d.id = int32_t(++lastInstanceId);
      room.instances.push_back(d);
    }

  // Comes last because CheckMap reads the finished tiles and finds spawn points among all the
  // room's instances, including those just placed by markers. Without this block the map is built
  // unchecked.
  if (json_object* check = Get(map, "check")) {
    const std::string cf = field + ".check";
    const int32_t spawn = Lookup(names.objects, ReqString(check, "spawn", file, cf), "object", file, cf + ".spawn");
    auto problems = CheckMap(room, bgs, spawn, depth);
    // Only the first problem is reported, so others may appear once it is mended.
    if (!problems.empty()) Fail(file, field + ".grid", gridName + ": " + problems.front());
  }
}

}  // namespace packer
