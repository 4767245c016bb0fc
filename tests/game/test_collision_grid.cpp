// The map collision grid built from a room's collision tiles, and the point,
// area and object tests on it.
#include <fstream>
#include <string>
#include <vector>

#include "game/collision/scripts.h"
#include "game/common/resources.h"
#include "game/player_registry/scripts.h"
#include "game_fixture.h"
#include "map_tiles.h"
#include "runner/world/world_lifetime.h"

namespace gametest {
namespace {

constexpr double kDepth = -15;

class CollisionGrid : public GameTest {
 protected:
  // Sizes the test room and adds collision tiles with AddTile before Build.
  void SizeRoom(double width, double height) {
    As(self, [&] {
      SetBuiltin(bv::room_width, width);
      SetBuiltin(bv::room_height, height);
    });
  }
  int32_t AddTile(int32_t background, double x, double y, double width, double height, double depth = kDepth) {
    return AddMapTile(background, x, y, width, height, depth);
  }
  void Build() { BuildCollisionGrid(self, kDepth); }
  struct PointResult {
    Value result, angled, type;
  };
  PointResult Probe(double x, double y) {
    PointResult r;
    As(self, [&] {
      r.result = Get_Map_Position_Collision({x, y});
      r.angled = Self(v::_angled_tile);
      r.type = Self(v::_tile_type);
    });
    return r;
  }
  Value GridCell(int32_t row, int32_t column) {
    Value v;
    As(self, [&] { v = Global(g::collision_array).At(row, column); });
    return v;
  }
  static const RoomTile* TileById(int32_t id) {
    const int32_t index = g_WorldGame.room->FindTileIndex(id);
    return index < 0 ? nullptr : &g_WorldGame.room->tiles[static_cast<size_t>(index)];
  }
};

TEST_F(CollisionGrid, CellsHoldTheTileAtTheirCornerAndTheLayerIsHidden) {
  SizeRoom(4000, 2242);
  const int32_t block = AddTile(bg::tile_ice1, 512, 0, 128, 128);
  const int32_t slab = AddTile(bg::tile_smaller1, 0, 256, 128, 64);
  const int32_t scenery = AddTile(bg::tile_ice1, 1024, 0, 128, 128, 10);
  Build();

  As(self, [&] {
    const Value grid = Global(g::collision_array);
    EXPECT_EQ(Call(bi::array_length_2d, grid, 0), Value(125));
    EXPECT_EQ(Call(bi::array_height_2d, grid), Value(71));
    EXPECT_EQ(Call(bi::array_length_2d, grid, 70), Value(125));
  });
  EXPECT_EQ(GridCell(0, 16), Value(block));
  EXPECT_EQ(GridCell(3, 19), Value(block));
  EXPECT_EQ(GridCell(0, 20), Value(-1));
  EXPECT_EQ(GridCell(4, 16), Value(-1));
  EXPECT_EQ(GridCell(8, 0), Value(slab));
  EXPECT_EQ(GridCell(9, 3), Value(slab));
  EXPECT_EQ(GridCell(10, 0), Value(-1));
  EXPECT_EQ(GridCell(0, 32), Value(-1));  // another depth is not collision

  EXPECT_FALSE(TileById(block)->visible);
  EXPECT_FALSE(TileById(slab)->visible);
  EXPECT_TRUE(TileById(scenery)->visible);
  As(self, [&] {
    const Value ids = Global(g::all_tile_ids);
    ASSERT_EQ(ids.Length(), 2);
    EXPECT_EQ(ids[0], Value(block));
    EXPECT_EQ(ids[1], Value(slab));
  });
}

TEST_F(CollisionGrid, PointTestAgainstBlocksRampsAndTheGridEdges) {
  SizeRoom(4000, 2242);
  AddTile(bg::tile_angle1, 0, 64, 128, 64);
  AddTile(bg::tile_angle2, 256, 64, 128, 64);
  const int32_t block = AddTile(bg::tile_ice1, 512, 0, 128, 128);
  Build();

  struct Case {
    double x, y;
    double result, angled, type;
  } cases[] = {
      {3999, 2241, -1, 0, -1},  // last cell of the grid, free
      {4000, 0, 1, 0, -1},      // right of the grid
      {0, 2272, 1, 0, -1},      // below the grid
      {-0.5, 10, 1, 0, -1},     // left of the grid
      {10, -0.5, 1, 0, -1},     // above the grid
      {120, 120, 1, 1, 43},     // rising ramp: below its diagonal
      {10, 70, -1, 0, -1},      // rising ramp: above its diagonal
      {64, 96, -1, 0, -1},      // rising ramp: on the diagonal
      {266, 120, 1, 1, 45},     // falling ramp: below its diagonal
      {376, 70, -1, 0, -1},     // falling ramp: above its diagonal
      // The falling ramp's diagonal starts at x - 1: at x = 256.5 it lies
      // at y = 64.74, so this point is still above it.
      {256.5, 64.5, -1, 0, -1},
      {256.5, 65, 1, 1, 45},
      {600, 100, static_cast<double>(block), 0, -1},  // a block gives its own id
  };
  for (const Case& c : cases) {
    // A ramp hit first, so every case also shows the outputs reset.
    Probe(120, 120);
    const PointResult r = Probe(c.x, c.y);
    EXPECT_EQ(r.result, Value(c.result)) << c.x << "," << c.y;
    EXPECT_EQ(r.angled, Value(c.angled)) << c.x << "," << c.y;
    EXPECT_EQ(r.type, Value(c.type)) << c.x << "," << c.y;
  }
}

TEST_F(CollisionGrid, EveryPointIsSolidWithoutAGrid) {
  As(self, [&] { Global(g::collision_array) = 0; });
  EXPECT_EQ(Probe(10, 10).result, Value(1));
  As(self, [&] { Global(g::collision_array).Set(0, -1); });  // one free cell
  EXPECT_EQ(Probe(10, 10).result, Value(-1));
  EXPECT_EQ(Probe(40, 10).result, Value(1));
  EXPECT_EQ(Probe(10, 40).result, Value(1));
}

// A cell size that never advances would hang both loops; an area scan with
// no cell to clamp to would read outside the grid.
TEST_F(CollisionGrid, NoCellSizeOrNoGridBuildsAndScansNothing) {
  SizeRoom(640, 480);
  AddTile(bg::tile_ice1, 0, 0, 128, 128);
  As(self, [&] {
    Global(g::divider) = 0;
    Global(g::collision_array) = 0;
    Get_Map_Collision_Data({kDepth});
    EXPECT_FALSE(Global(g::collision_array).Get().IsArray());
    Get_Map_Position_Within_Area({10, 10, 64});
    EXPECT_EQ(Self(v::glob_col_arr), Value(0));
    Global(g::divider) = 32;
    Get_Map_Position_Within_Area({10, 10, 64});
    EXPECT_EQ(Self(v::glob_col_arr), Value(0));
  });
  EXPECT_FALSE(Error_Aborting());
}

TEST(CollisionTriangle, PointInTriangleIsStrict) {
  struct Case {
    double args[8];
    double expected;
  } cases[] = {
      {{1, 1, 0, 0, 4, 0, 0, 4}, 1}, {{1, 1, 0, 0, 0, 4, 4, 0}, 1},  // the other turning direction
      {{2, 0, 0, 0, 4, 0, 0, 4}, 0},                                 // on an edge
      {{0, 0, 0, 0, 4, 0, 0, 4}, 0},                                 // on a corner
      {{2, 2, 0, 0, 4, 0, 0, 4}, 0},                                 // on the long edge
      {{3, 3, 0, 0, 4, 0, 0, 4}, 0},                                 // outside
      {{3, 3, 0, 0, 0, 4, 4, 0}, 0}, {{1, 1, 0, 0, 2, 2, 4, 4}, 0},  // no area
      {{2, 2, 0, 0, 2, 2, 4, 4}, 0},
  };
  for (const Case& c : cases) {
    const double* a = c.args;
    EXPECT_EQ(Point_In_Triangle({a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]}), Value(c.expected))
        << a[0] << "," << a[1] << " in " << a[2] << "," << a[3] << " " << a[4] << "," << a[5] << " " << a[6] << ","
        << a[7];
  }
}

TEST_F(CollisionGrid, AreaScanListsTheIdOfEverySampledSolidCell) {
  SizeRoom(2048, 1024);
  const int32_t block = AddTile(bg::tile_ice1, 512, 0, 128, 128);
  Build();
  const auto scan = [&](double x, double y, double r) {
    Value found;
    As(self, [&] {
      Get_Map_Position_Within_Area({x, y, r});
      found = Self(v::glob_col_arr);
    });
    return found;
  };

  const Value none = scan(1500, 800, 64);
  EXPECT_FALSE(none.IsArray());
  EXPECT_EQ(none, Value(0));

  // 4 x 4 samples from (x - 64, y - 64) to (x + 32, y + 32), all on the block.
  const Value all = scan(576, 64, 64);
  ASSERT_EQ(all.Length(), 16);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(all[i], Value(block));

  // Near the top edge rows -2 and -1 clamp to row 0: rows 0, 0, 0, 1 of
  // columns 14 to 17, of which 16 and 17 lie on the block.
  EXPECT_EQ(scan(528, 16, 64).Length(), 8);
  // Past the room's right and bottom edges the samples clamp to the last cell.
  EXPECT_EQ(scan(5000, 5000, 64), Value(0));
}

TEST_F(CollisionGrid, OutOfBoundsAllowsThirtyTwoPixelsAroundTheRoom) {
  SizeRoom(640, 480);
  struct Case {
    double x, y, expected;
  } cases[] = {
      {-32, 10, 0}, {-33, 10, 1}, {672, 10, 0},   {673, 10, 1},  {10, -32, 0},
      {10, -33, 1}, {10, 512, 0}, {10, 512.5, 1}, {320, 240, 0},
  };
  for (const Case& c : cases) {
    Value r;
    As(self, [&] { r = Out_Of_Bounds({c.x, c.y}); });
    EXPECT_EQ(r, Value(c.expected)) << c.x << "," << c.y;
  }
}

TEST_F(CollisionGrid, ObjectExistsAtComparesWholePixels) {
  const auto existsAt = [&](double x, double y) {
    Value r;
    As(self, [&] { r = Check_Object_Exists_At({obj::obj_respawn_effect, x, y}); });
    return r;
  };
  EXPECT_EQ(existsAt(100, 200), Value(0));
  As(self, [&] {
    InstanceCreate(99.9, 200, obj::obj_respawn_effect);
    InstanceCreate(100.7, 200.2, obj::obj_respawn_effect);
  });
  EXPECT_EQ(existsAt(100, 200), Value(1));
  EXPECT_EQ(existsAt(99, 200), Value(1));
  EXPECT_EQ(existsAt(101, 200), Value(0));
}

// The grid of a map room of the game package matches the map it was drawn
// from: a cell is solid exactly where the map has a tile character.
TEST_F(CollisionGrid, MapRoomGridMatchesItsMap) {
  // The room's controller builds a match when the room starts: it needs the
  // registry, the music emitter and the lobby's set-up.
  Run(Client_Lists);
  As(self, [] {
    Global(g::global_emitter_music) = Call(bi::audio_emitter_create);
    for (g::Global setup : {g::s_gtype, g::s_gtime, g::s_gvict, g::s_gplay, g::s_gmaps, g::s_gwarm, g::s_gfriendly,
                            g::s_gcrazy, g::s_grockets, g::s_gweather, g::s_gtaunts, g::s_gtaunt_num, g::s_ggore}) {
      Global(setup) = 0;
    }
  });
  StartRoom(room::map_icebox1, false);
  ASSERT_NE(g_WorldGame.room, nullptr);
  self = g_WorldGame.room->AddInstance(0, 0, -1);
  Build();

  std::ifstream in(std::string(VELMORANT_ASSETS_DIR) + "/maps/map_icebox1.txt");
  ASSERT_TRUE(in.good());
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ';') rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 71u);
  As(self, [&] {
    EXPECT_EQ(Call(bi::array_length_2d, Global(g::collision_array), 0), Value(125));
    EXPECT_EQ(Call(bi::array_height_2d, Global(g::collision_array)), Value(71));
  });
  int solid = 0;
  for (int32_t r = 0; r < 71; ++r) {
    ASSERT_EQ(rows[r].size(), 125u);
    for (int32_t c = 0; c < 125; ++c) {
      const bool tile = std::string("#=/\\").find(rows[r][c]) != std::string::npos;
      const Value cell = GridCell(r, c);
      EXPECT_EQ(cell.Real() >= 0, tile) << "cell " << r << "," << c;
      solid += tile;
    }
  }
  EXPECT_GT(solid, 0);

  // The rising ramp whose first cell is row 17, column 7 (x 224, y 544).
  const RoomTile* ramp = TileById(GridCell(17, 7).Int());
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->background, bg::tile_angle1);
  EXPECT_EQ(ramp->x, 224);
  EXPECT_EQ(ramp->y, 544);
  EXPECT_EQ(Probe(224 + 120, 544 + 56).result, Value(1));
  EXPECT_EQ(Probe(224 + 10, 544 + 6).result, Value(-1));
  EXPECT_GE(Probe(10, 62 * 32 + 10).result.Real(), 10000000);  // the floor block
}

}  // namespace
}  // namespace gametest
