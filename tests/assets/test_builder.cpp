// The builder features the game's tree relies on: map grids, physics fields,
// extra font glyphs, the resource list and the index header. Each refusal
// names the file and the field at fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tools/packer/asset_tree.h"
#include "tools/packer/manifest.h"
#include "tools/packer/map_grid.h"

namespace {
namespace fs = std::filesystem;

// Map grids for a room of 8 x 12 cells: rows are given top to bottom.
std::string Rows(std::initializer_list<const char*> rows) {
  // The heading line that starts with ";" does not count as a row: kGrid has thirteen lines with
  // it, yet it builds for a room twelve cells high.
  std::string text = "; test map\n";
  for (const char* r : rows) text += std::string(r) + "\n";
  return text;
}
// One full row: 8 cells of 32 px cover the room's width of 256. Four such rows are 128 px high,
// which gives exactly two blocks of 4 x 4 cells side by side.
const char* const kFloor = "########";
// Two spawn points over a floor of two blocks.
const std::string kGrid = Rows({"........", "........", "........", "........", "..R..R..", "........", "........",
                                "........", kFloor, kFloor, kFloor, kFloor});

// The size has to agree with the grid: 256 / 32 = 8 columns and 384 / 32 = 12 rows. The grid path
// is taken from the room file's folder, hence the "../". Some refusal cases search this text for
// exact pieces and replace them; if a piece is respelled here, find gives npos and replace throws
// while kRefusals is being set up, before a test can run.
std::string MapRoom(const std::string& grid = "../maps/m.txt", const std::string& extra = "") {
  return R"({ "width": 256, "height": 384, "map": { "grid": ")" + grid +
         R"(", "tiles": { "block": "tile_block", "slab": "tile_slab", "ramp_up": "tile_up", "ramp_down": "tile_down" },
           "visible": { "background": "tiles_look", "depth": 10 },
           "markers": { "R": { "object": "obj_spawn", "offset": [16, 16] } },
           "check": { "spawn": "obj_spawn" } }, "physics": { "gravity": [0, 160], "pixels_to_metres": 0.1 })" +
         extra + " }";
}

// Writes a small complete tree and lays the given files over it. The name becomes part of the
// folder, so two callers with the same name would wipe each other's files.
fs::path WriteTree(const std::string& name, const std::map<std::string, std::string>& extra) {
  fs::path root = fs::path(::testing::TempDir()) / ("assets_tree_" + name);
  // Files left by an earlier run would otherwise be built into the game as well.
  fs::remove_all(root);
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128"><rect width="128" height="128" fill="#fff"/></svg>)";
  std::map<std::string, std::string> files = {
      {"game.json", R"({ "name": "t" })"},
      {"art/t.svg", svg},
      {"backgrounds/tile_block.json", R"({ "image": "../art/t.svg" })"},
      {"backgrounds/tile_slab.json", R"({ "image": "../art/t.svg" })"},
      {"backgrounds/tile_up.json", R"({ "image": "../art/t.svg" })"},
      {"backgrounds/tile_down.json", R"({ "image": "../art/t.svg" })"},
      {"backgrounds/tiles_look.json", R"({ "image": "../art/t.svg" })"},
      {"objects/obj_spawn.json", R"({ })"},
      {"maps/m.txt", kGrid},
      {"rooms/rm.json", MapRoom()},
  };
  // A path already in the base set replaces that file, and a new path adds one, so a test states
  // just what differs from a tree that builds.
  for (const auto& [k, v] : extra) files[k] = v;
  for (const auto& [rel, text] : files) {
    // An ofstream does not create folders, so the parent has to exist before the file is opened.
    fs::create_directories((root / rel).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // builder reads it.
    std::ofstream(root / rel) << text;
  }
  return root;
}

TEST(AssetsBuilder, MapGridBecomesLayersInstancesAndPhysics) {
  const fs::path tree = WriteTree("good", {{"objects/obj_ball.json",
                                            R"({ "physics": { "shape": "circle", "points": [[0, 0], [48, 48]],
                                                 "density": 0.005, "restitution": 0.5, "awake": true } })"}});
  auto built = packer::BuildGame(tree, {});
  ASSERT_TRUE(built.ok()) << built.error.Text();
  const package::Game& g = built.built->game;
  const package::Room& room = *g.rooms[0];
  int collision = 0, visible = 0;
  // Depth -15 marks the collision layer. The rest are the pieces the room's "visible" entry asks
  // for at depth 10.
  for (const auto& t : room.tiles) (t.depth == -15 ? collision : visible) += 1;
  EXPECT_EQ(collision, 2);    // two 128 x 128 blocks
  EXPECT_EQ(visible, 4 * 8);  // one 32-px piece per solid cell
  ASSERT_EQ(room.instances.size(), 2u);
  // The first R stands in column 2 of row 4. The marker's offset of 16, 16 moves it from the
  // cell's corner to its middle: x = 64 + 16 = 80, y = 128 + 16 = 144.
  EXPECT_EQ(room.instances[0].x, 2 * 32 + 16);
  EXPECT_EQ(room.instances[0].y, 4 * 32 + 16);
  EXPECT_TRUE(room.physics);
  EXPECT_EQ(room.gravityY, 160.0f);
  const auto& ball = *g.objects[0];  // obj_ball sorts first
  EXPECT_TRUE(ball.physics.enabled);
  EXPECT_EQ(ball.physics.shape, 0);
  EXPECT_FLOAT_EQ(ball.physics.density, 0.005f);
  ASSERT_EQ(ball.physics.points.size(), 2u);
  // The grid read back from the tiles is the source grid.
  packer::CollisionBackgrounds bgs{0, 1, 4, 3};
  // Tiles refer to backgrounds by index, and the builder gives these out, so each kind is looked
  // up by name before the tiles are turned back into characters.
  for (size_t i = 0; i < g.backgrounds.size(); ++i) {
    const std::string& n = g.backgrounds[i]->name;
    int32_t idx = int32_t(i);
    if (n == "tile_block") bgs.block = idx;
    if (n == "tile_slab") bgs.slab = idx;
    if (n == "tile_up") bgs.rampUp = idx;
    if (n == "tile_down") bgs.rampDown = idx;
  }
  auto rows = packer::KindRows(room, packer::RebuildCollisionGrid(room, -15), bgs);
  ASSERT_EQ(rows.size(), 12u);
  // Row 4 holds the two R markers in the source. They become instances, not tiles, so the row
  // reads back as empty.
  EXPECT_EQ(rows[4], "........");
  EXPECT_EQ(rows[8], "########");
  EXPECT_EQ(rows[11], "########");
}

// One tree that must not build, and the error expected from it. The files are laid over the base
// tree of WriteTree; file and field must match in full, while message need only occur somewhere in
// the error's text. The name serves as both test name and folder name, so it must be unique and
// made of letters and digits.
struct Refusal {
  const char* name;
  std::map<std::string, std::string> files;
  const char* file;
  const char* field;
  const char* message;
};
// GoogleTest finds this by argument lookup; without it a failing case would be shown as the raw
// bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class AssetsBuilderRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(AssetsBuilderRefuses, NamesFileAndField) {
  const Refusal& c = GetParam();
  auto built = packer::BuildGame(WriteTree(c.name, c.files), {});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error.file, c.file);
  EXPECT_EQ(built.error.field, c.field);
  EXPECT_NE(built.error.message.find(c.message), std::string::npos) << built.error.Text();
}

// Faults in the map text are reported against the room's "map.grid" field, not against the map
// file. Each case breaks one thing: in BrokenBlock the last cell of the floor is gone, so the
// right-hand block has 15 of its 16 cells.
const Refusal kRefusals[] = {
    {"GridMissing", {{"rooms/rm.json", MapRoom("../maps/none.txt")}}, "rooms/rm.json", "map.grid", "does not exist"},
    {"GridWrongSize", {{"maps/m.txt", "....\n####\n"}}, "rooms/rm.json", "map.grid", "the room needs 8 x 12"},
    {"UnevenRows", {{"maps/m.txt", "........\n.......\n"}}, "rooms/rm.json", "map.grid", "line 2 has 7 cells"},
    {"UnknownCharacter",
     {{"maps/m.txt", Rows({"........", "....x...", "........", "........", "..R..R..", "........", "........",
                           "........", kFloor, kFloor, kFloor, kFloor})}},
     "rooms/rm.json",
     "map.grid",
     "'x' is neither a tile kind nor a marker"},
    {"BrokenBlock",
     {{"maps/m.txt", Rows({"........", "........", "........", "........", "..R..R..", "........", "........",
                           "........", kFloor, kFloor, kFloor, "#######."})}},
     "rooms/rm.json",
     "map.grid",
     "needs 4 x 4 cells"},
    {"TileOutsideRoom",
     {{"maps/m.txt", Rows({"........", "........", "........", "........", "..R..R..", "........", "........", kFloor,
                           kFloor, kFloor, kFloor, ".......="})}},
     "rooms/rm.json",
     "map.grid",
     "reaches outside the room"},
    {"SpawnInGround",
     {{"maps/m.txt", Rows({"........", "........", "========", "========", "..R..R..", "........", "........",
                           "........", kFloor, kFloor, kFloor, kFloor})}},
     "rooms/rm.json",
     "map.grid",
     "inside solid ground"},
    {"SpawnWithoutGround",
     {{"maps/m.txt", Rows({"........", "........", "........", "........", "..R.....", "........", "........",
                           "........", "........", "........", "........", "........"})}},
     "rooms/rm.json",
     "map.grid",
     "no ground below"},
    {"UnknownTileBackground",
     {{"rooms/rm.json",
       [] {
         std::string r = MapRoom();
         // The 9 is the length of "tile_up" with its quotes. The background file stays in the
         // tree; just the reference to it goes astray.
         return r.replace(r.find("\"tile_up\""), 9, "\"tile_no\"");
       }()}},
     "rooms/rm.json",
     "map.tiles.ramp_up",
     "no background named \"tile_no\""},
    {"UnknownMarkerObject",
     {{"objects/obj_spawn.json", "{}"},
      {"rooms/rm.json",
       [] {
         std::string r = MapRoom();
         // The 21 characters include the key, so the marker's entry is changed and the same object
         // name under "check" stays valid.
         return r.replace(r.find("\"object\": \"obj_spawn\""), 21, "\"object\": \"obj_nope\"");
       }()}},
     "rooms/rm.json",
     "map.markers.R.object",
     "no object named \"obj_nope\""},
    {"PhysicsShape",
     {{"objects/obj_b.json", R"({ "physics": { "shape": "star", "points": [] } })"}},
     "objects/obj_b.json",
     "physics.shape",
     "expected \"circle\", \"box\" or \"polygon\""},
    {"PhysicsPolygonPoints",
     {{"objects/obj_b.json", R"({ "physics": { "shape": "polygon", "points": [[0, 0], [1, 1]] } })"}},
     "objects/obj_b.json",
     "physics.points",
     "at least 3 points"},
    {"RoomScale",
     {{"rooms/rm.json",
       [] {
         std::string r = MapRoom();
         // Plain 0 is still a valid number, so the text parses and the refusal comes from the
         // range check.
         return r.replace(r.find("0.1"), 3, "0");
       }()}},
     "rooms/rm.json",
     "physics.pixels_to_metres",
     "must be above 0"},
    {"FontExtraBelowLast",
     {{"fonts/fnt_a.json", R"({ "file": "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               "first": 32, "last": 127, "extra": [65] })"}},
     "fonts/fnt_a.json",
     "extra[0]",
     "above \"last\""},
    {"FontExtraWithoutGlyph",
     {{"fonts/fnt_a.json", R"({ "file": "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                               "first": 32, "last": 127, "extra": [57344] })"}},
     "fonts/fnt_a.json",
     "extra[0]",
     "no glyph"},
};
INSTANTIATE_TEST_SUITE_P(Cases, AssetsBuilderRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssetsBuilder, FontCarriesExtraGlyphs) {
  auto built = packer::BuildGame(
      WriteTree("font",
                {{"fonts/fnt_a.json", R"({ "file": "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                                    "size": 12, "first": 32, "last": 127, "extra": [163, 9608] })"}}),
      {});
  ASSERT_TRUE(built.ok()) << built.error.Text();
  const auto& font = *built.built->game.fonts[0];
  // Codes 32 to 127 give 127 - 32 + 1 = 96 glyphs, so the extras follow at positions 96 and 97, in
  // the order listed.
  ASSERT_EQ(font.glyphs.size(), 96u + 2u);
  EXPECT_EQ(font.glyphs[96].character, 163);
  EXPECT_EQ(font.glyphs[97].character, 9608);
  EXPECT_GT(font.glyphs[97].width, 0);
  // Extra glyphs do not stretch the range: last stays at 127 although a glyph for 9608 is present.
  EXPECT_EQ(font.last, 127u);
}

TEST(AssetsBuilder, ResourceListAndIndexHeader) {
  const fs::path tree = WriteTree("list", {{"objects/obj_pinned.json", R"({ "index": 5 })"}});
  auto built = packer::BuildGame(tree, {});
  ASSERT_TRUE(built.ok()) << built.error.Text();
  const package::Game& g = built.built->game;
  // Each call overwrites list.txt and checks it against the same built game. An empty result means
  // the list agrees.
  auto check = [&](const std::string& text) {
    std::ofstream(tree / "list.txt") << text;
    return packer::CheckManifest(g, tree / "list.txt");
  };
  // A "-" accepts the resource at whatever index it has, while a number must match exactly.
  EXPECT_FALSE(check("# ok\nobject 5 obj_pinned\nobject - obj_spawn\nroom - rm\n"));
  // The list says 4 and the build has 5. The error points to the resource's own file and its
  // "index" field, not to the list.
  auto moved = check("object 4 obj_pinned\n");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->file, "objects/obj_pinned.json");
  EXPECT_EQ(moved->field, "index");
  auto missing = check("sprite - spr_gone\n");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->file, "sprites/spr_gone.json");
  EXPECT_NE(missing->message.find("missing"), std::string::npos);
  // An unknown kind leads to no resource file, so the list itself is named, with the line counted
  // from 1.
  auto bad = check("thing 1 x\n");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->file, "list.txt");
  EXPECT_EQ(bad->field, "line 1");

  const std::string header = packer::IndexHeader(g);
  EXPECT_NE(header.find("namespace object {"), std::string::npos);
  EXPECT_NE(header.find("inline constexpr int obj_pinned = 5;"), std::string::npos);
  // The room gives no index of its own and is the sole room, so it gets 0.
  EXPECT_NE(header.find("inline constexpr int rm = 0;"), std::string::npos);
}

}  // namespace

namespace {

// The map check's point test follows the game's: ramps by their solid
// triangle (the falling ramp reaching one pixel left of its tile), blocks
// whole, points outside the grid solid.
TEST(AssetsMapPoints, RampsBlocksAndEdges) {
  package::Room room;
  room.width = 4000, room.height = 2242;
  const packer::CollisionBackgrounds bgs{42, 44, 43, 45};
  struct Case {
    int background;
    double x, y;
    bool solid;
  };
  // The tile's top left corner is (0, 64). Ramp 43 is 64 high and rises to the right along y = 128
  // - x / 2: at x = 120 the line is at 68, so y 120 is solid; at x = 10 it is at 123, so y 70 is
  // free. Ramp 45 slopes the other way.
  const Case cases[] = {
      {43, 120, 120, true}, {43, 10, 70, false},  {43, 64, 96, false},  // on the slope line: free
      {45, 10, 120, true},  {45, 120, 70, false}, {42, 5, 70, true},   {44, 127, 127, true},
  };
  for (const Case& c : cases) {
    // A single tile at a time, so no neighbour can decide the result.
    room.tiles = {{0, 64, c.background, 0, 0, 128, c.background == 42 ? 128 : 64, -15, 10000001}};
    const auto grid = packer::RebuildCollisionGrid(room, -15);
    EXPECT_EQ(packer::PointSolid(room, grid, bgs, c.x, c.y), c.solid) << c.background << " " << c.x << "," << c.y;
  }
  room.tiles.clear();
  const auto grid = packer::RebuildCollisionGrid(room, -15);
  EXPECT_EQ(grid.cols, 125);
  // 2242 / 32 is just over 70, so the part row at the bottom gets a row of its own. The grid then
  // ends at 71 * 32 = 2272, which is the first y outside it.
  EXPECT_EQ(grid.rows, 71);
  EXPECT_FALSE(packer::PointSolid(room, grid, bgs, 3999, 2241));
  EXPECT_TRUE(packer::PointSolid(room, grid, bgs, 4000, 0));
  EXPECT_TRUE(packer::PointSolid(room, grid, bgs, 0, 2272));
  // Rounding towards zero would put -0.5 in column 0, which is empty here, and call the point
  // free; it has to round down.
  EXPECT_TRUE(packer::PointSolid(room, grid, bgs, -0.5, 10));
}

// Where two collision tiles overlap, a cell takes the tile whose centre is
// nearer its corner; at equal distance the earlier one.
TEST(AssetsMapPoints, OverlapTakesNearestCentre) {
  package::Room room;
  room.width = 256, room.height = 256;
  room.tiles = {{0, 0, 42, 0, 0, 128, 128, -15, 1},
                {32, 0, 42, 0, 0, 128, 128, -15, 2},
                {0, 0, 42, 0, 0, 128, 128, 10, 3}};  // another depth: ignored
  const auto grid = packer::RebuildCollisionGrid(room, -15);
  // At gives an index into room.tiles, or -1 where no tile of that depth covers the cell's corner.
  EXPECT_EQ(grid.At(0, 0), 0);   // (0, 0): only the first
  EXPECT_EQ(grid.At(2, 0), 0);   // (64, 0): the first's centre (64, 64) is nearer
  EXPECT_EQ(grid.At(3, 0), 1);   // (96, 0): the second's centre (96, 64) is nearer
  EXPECT_EQ(grid.At(4, 0), 1);   // (128, 0): only the second
  EXPECT_EQ(grid.At(5, 0), -1);  // (160, 0): the second's right edge is outside
  room.tiles[1].x = 64;          // centres (64, 64) and (128, 64): (96, 0) is as far from both
  // The grid is built again because the earlier one still holds the result from before the tile
  // moved.
  EXPECT_EQ(packer::RebuildCollisionGrid(room, -15).At(3, 0), 0);
}

}  // namespace
