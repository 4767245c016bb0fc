// The map collision grid: every 32 x 32 cell of a map room holds the id of the
// collision tile at its top-left corner (or -1), so asking whether a point is
// solid costs one array read, plus a triangle test when the cell is a ramp.
#include <cmath>
#include <utility>

#include "game/collision/scripts.h"
#include "game/common/numeric.h"

namespace game {

namespace {

// Backgrounds of the collision tiles that are ramps; every other collision
// tile is a solid block.
constexpr int32_t kRampUp = 43;    // tile_angle1: solid below the rising diagonal
constexpr int32_t kRampDown = 45;  // tile_angle2: solid below the falling diagonal

// The point test always works in cells of 32 pixels.
constexpr double kInverseCell = 0.03125;

// The grid as it stands in collision_array: its size is that of
// array_length_2d(grid, 0) and array_height_2d(grid), 0 x 0 when the
// variable holds no array.
class CollisionGrid {
 public:
  CollisionGrid() : value_(Global(g::collision_array).Get()) {
    const RValue& raw = std::as_const(value_).Raw();
    if (raw.Kind() != KIND_ARRAY || raw.arr == nullptr || raw.arr->rowCount <= 0) return;
    rows = raw.arr->rowCount;
    columns = raw.arr->rows[0].length;
  }
  // The tile id of a cell inside the grid.
  Value Cell(double row, double column) const {
    return value_.At(static_cast<int32_t>(row), static_cast<int32_t>(column));
  }

  double rows = 0;
  double columns = 0;

 private:
  Value value_;
};

// A cell index outside 0 .. count - 1.
bool OutsideGrid(double index, double count) { return TolGreaterEq(index, count) || BelowNegEps(index); }

struct TileRect {
  double x, y, width, height;
};

TileRect TileRectOf(const Value& tile) {
  return {Call(bi::tile_get_x, tile).Real(), Call(bi::tile_get_y, tile).Real(), Call(bi::tile_get_width, tile).Real(),
          Call(bi::tile_get_height, tile).Real()};
}

// Solid part of a ramp tile: the lower triangle under its diagonal. The
// falling ramp's triangle reaches one pixel left of the tile.
bool InsideRamp(int32_t background, const TileRect& t, double px, double py) {
  const double left = t.x, top = t.y, right = t.x + t.width, bottom = t.y + t.height;
  const Value inside = background == kRampUp
                           ? Point_In_Triangle({px, py, left, bottom, right, top, right, bottom})
                           : Point_In_Triangle({px, py, right, bottom, left - 1, top, left - 1, bottom});
  return IsSet(inside);
}

}  // namespace

GAME_SCRIPT(Get_Map_Collision_Data) {
  const Value depth = args[0];
  const double divider = Global(g::divider).Real();
  // A cell size of zero or less would never leave the loops.
  if (!AboveEps(divider)) return {};
  const double width = Builtin(bv::room_width).Real();
  const double height = Builtin(bv::room_height).Real();
  Var grid = Global(g::collision_array);
  for (double y = 0; TolLess(y, height); y += divider) {
    for (double x = 0; TolLess(x, width); x += divider) {
      const Value tile = Call(bi::tile_layer_find, depth, x, y);
      grid.Set(static_cast<int32_t>(std::floor(y / divider)), static_cast<int32_t>(std::floor(x / divider)), tile);
      // The collision layer is never drawn.
      if (AboveEps(tile.Real() + 1)) Call(bi::tile_set_visible, tile, false);
    }
  }
  Global(g::all_tile_ids) = Call(bi::tile_get_ids_at_depth, depth);
  return {};
}

// -1 when (x, y) is free; otherwise solid: 1 inside a ramp or outside the
// grid, else the block's tile id.
GAME_SCRIPT(Get_Map_Position_Collision) {
  const double px = args[0].Real();
  const double py = args[1].Real();
  const double column = std::floor(px * kInverseCell);
  const double row = std::floor(py * kInverseCell);
  Self(v::_angled_tile) = 0;
  Self(v::_tile_type) = -1;

  const CollisionGrid grid;
  if (OutsideGrid(column, grid.columns) || OutsideGrid(row, grid.rows)) return 1;

  const Value tile = grid.Cell(row, column);
  if (!AboveEps(tile.Real() + 1)) return tile;

  const int32_t background = Call(bi::tile_get_background, tile).Int();
  if (background != kRampUp && background != kRampDown) return tile;
  if (!InsideRamp(background, TileRectOf(tile), px, py)) return -1;
  Self(v::_angled_tile) = 1;
  Self(v::_tile_type) = background;
  return 1;
}

// 1 when (px, py) lies strictly inside the triangle; edges, corners and
// triangles without area hold no point.
GAME_SCRIPT(Point_In_Triangle) {
  const double px = args[0].Real(), py = args[1].Real();
  const double x0 = args[2].Real(), y0 = args[3].Real();
  const double x1 = args[4].Real(), y1 = args[5].Real();
  const double x2 = args[6].Real(), y2 = args[7].Real();

  double s = y0 * x2 - x0 * y2 + (y2 - y0) * px + (x0 - x2) * py;
  double t = x0 * y1 - y0 * x1 + (y0 - y1) * px + (x1 - x0) * py;
  if (BelowNegEps(s) != BelowNegEps(t)) return 0;

  double area = -y1 * x2 + y0 * (x2 - x1) + x0 * (y1 - y2) + x1 * y2;
  if (BelowNegEps(area)) {
    s = -s;
    t = -t;
    area = -area;
  }
  return AboveEps(s) && AboveEps(t) && TolLess(s + t, area) ? 1 : 0;
}

// Lists in the caller's glob_col_arr the tile id of every sampled cell within
// r of (x, y) that holds one (the real 0 when none does). Cells are sampled
// every `divider` pixels from (x - r, y - r), clamped into the grid.
GAME_SCRIPT(Get_Map_Position_Within_Area) {
  const double px = args[0].Real(), py = args[1].Real(), r = args[2].Real();
  Self(v::glob_col_arr) = 0;
  const double divider = Global(g::divider).Real();
  const CollisionGrid grid;
  // Without a cell to clamp to, or a step that moves, there is nothing to scan.
  if (!AboveEps(divider) || !AboveEps(grid.rows) || !AboveEps(grid.columns)) return {};

  Var found = Self(v::glob_col_arr);
  int32_t n = 0;
  for (double i = -r; TolLess(i, r); i += divider) {
    for (double j = -r; TolLess(j, r); j += divider) {
      double row = std::floor((py + i) / divider);
      double column = std::floor((px + j) / divider);
      if (TolGreaterEq(row, grid.rows)) row = grid.rows - 1;
      if (TolGreaterEq(column, grid.columns)) column = grid.columns - 1;
      if (BelowNegEps(row)) row = 0;
      if (BelowNegEps(column)) column = 0;
      const Value tile = grid.Cell(row, column);
      if (AboveEps(tile.Real() + 1)) found.Set(n++, tile);
    }
  }
  return {};
}

// 1 when an instance of the object stands at the whole-pixel spot (x, y).
GAME_SCRIPT(Check_Object_Exists_At) {
  const double wantX = args[1].Real(), wantY = args[2].Real();
  bool found = false;
  With(args[0], [&] {
    const double ix = std::floor(Builtin(bv::x).Real());
    const double iy = std::floor(Builtin(bv::y).Real());
    if (TolEqual(ix, wantX) && TolEqual(iy, wantY)) found = true;
  });
  return found ? 1 : 0;
}

// 1 when (x, y) lies more than 32 pixels outside the room.
GAME_SCRIPT(Out_Of_Bounds) {
  const double px = args[0].Real(), py = args[1].Real();
  const double width = Builtin(bv::room_width).Real();
  const double height = Builtin(bv::room_height).Real();
  const bool outside = BelowNegEps(px + 32) || AboveEps(px - (width + 32)) || BelowNegEps(py + 32) ||
                       AboveEps(py - (height + 32));
  return outside ? 1 : 0;
}

}  // namespace game
