// The tile built-ins on the current room.
#include <gtest/gtest.h>

#include "runner/core/console.h"
#include "runner/draw/background.h"
#include "runner/draw/tiles.h"
#include "runner/shell/error_report.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "tests/shell/builtin_call.h"

namespace {

std::vector<std::string> g_errors;
int RecordError(const std::string& text, bool) {
  g_errors.push_back(text);
  return 0;
}
bool Reported(const char* text) {
  for (const auto& e : g_errors)
    if (e.find(text) != std::string::npos) return true;
  return false;
}

class DrawTiles : public ::testing::Test {
 protected:
  void SetUp() override {
    int32_t id;
    if (!Function_Find("tile_add", &id)) Draw_RegisterTileBuiltins();
    g_errors.clear();
    Error_SetFormRunner(RecordError);
    Error_ClearAborting();
    Background_Set(0, new CBackground());
    g_WorldGame.room = &room;
  }
  void TearDown() override {
    g_WorldGame.room = nullptr;
    Background_FreeAll();
    Error_SetFormRunner(nullptr);
    Error_ClearAborting();
  }
  // tile_add(background 0, region 0, 0, w, h, x, y, depth); returns the id.
  static int Add(double x, double y, double depth, double w = 16, double h = 16) {
    CallResult c("tile_add", {N(0), N(0), N(0), N(w), N(h), N(x), N(y), N(depth)});
    return static_cast<int>(c.Real());
  }
  static double Get(const char* name, int id) {
    CallResult c(name, {N(id)});
    return c.Real();
  }
  CRoom room;
};

TEST_F(DrawTiles, AddGetAndMissingIds) {
  const int a = Add(10, 20, 1000);
  const int b = Add(0, 0, 1000);
  EXPECT_GT(b, a);
  EXPECT_EQ(Get("tile_get_x", a), 10);
  EXPECT_EQ(Get("tile_get_y", a), 20);
  EXPECT_EQ(Get("tile_get_xscale", a), 1);
  EXPECT_EQ(Get("tile_get_blend", a), 0xFFFFFF);
  EXPECT_EQ(Get("tile_get_alpha", a), 1);
  EXPECT_EQ(Get("tile_get_visible", a), 1);
  EXPECT_TRUE(g_errors.empty());

  EXPECT_EQ(Get("tile_exists", 12345), 0);
  EXPECT_TRUE(g_errors.empty());
  EXPECT_EQ(Get("tile_get_x", 12345), 0);
  EXPECT_TRUE(Reported("Tile does not exist."));

  {
    CallResult c("tile_add", {N(7), N(0), N(0), N(16), N(16), N(0), N(0), N(0)});
    EXPECT_EQ(c.Real(), -1);
  }
  EXPECT_TRUE(Reported("Background does not exist."));
  EXPECT_EQ(room.TileCount(), 2);

  { CallResult c("tile_set_position", {N(a), N(3), N(4)}); }
  { CallResult c("tile_set_scale", {N(a), N(2), N(0.5)}); }
  EXPECT_EQ(Get("tile_get_x", a), 3);
  EXPECT_EQ(Get("tile_get_yscale", a), 0.5);
  {
    CallResult c("tile_get_count");
    EXPECT_EQ(c.Real(), 2);
  }
  {
    CallResult c("tile_get_id", {N(2)});
    EXPECT_EQ(c.Real(), -1);
  }
  {
    CallResult c("tile_get_id", {N(1)});
    EXPECT_EQ(c.Real(), b);
  }
  { CallResult c("tile_delete", {N(a)}); }
  EXPECT_EQ(Get("tile_exists", a), 0);
  EXPECT_EQ(Get("tile_exists", b), 1);
}

TEST_F(DrawTiles, LayersMatchDepthExactly) {
  const int half = Add(0, 0, 1000.5);
  const int whole = Add(0, 0, 1000);
  { CallResult c("tile_layer_hide", {N(1000.5)}); }
  EXPECT_EQ(Get("tile_get_visible", half), 0);
  EXPECT_EQ(Get("tile_get_visible", whole), 1);
  { CallResult c("tile_layer_shift", {N(1000), N(5), N(6)}); }
  EXPECT_EQ(Get("tile_get_x", whole), 5);
  EXPECT_EQ(Get("tile_get_x", half), 0);
}

TEST_F(DrawTiles, FindUnderAPoint) {
  const int first = Add(0, 0, 100);
  const int second = Add(32, 0, 100);  // centres at 8 and 40: equally far from x 24
  Add(16, 0, 200);                     // another layer
  const struct {
    double x, y;
    int expected;
  } cases[] = {{0, 0, first}, {15.9, 15.9, first}, {16, 0, -1}, {0, 16, -1}, {32, 8, second}, {-0.1, 0, -1}};
  for (auto c : cases) {
    CallResult f("tile_layer_find", {N(100), N(c.x), N(c.y)});
    EXPECT_EQ(f.Real(), c.expected) << c.x << "," << c.y;
  }
  // Overlapping tiles at equal distance: the one earlier in the list wins.
  const int wide = Add(8, 0, 300, 32, 16);   // centre 24
  const int also = Add(16, 0, 300, 16, 16);  // centre 24
  {
    CallResult f("tile_layer_find", {N(300), N(20), N(8)});
    EXPECT_EQ(f.Real(), wide);
  }
  // A scaled tile is found over its whole scaled width.
  { CallResult c("tile_set_scale", {N(second), N(2), N(1)}); }
  {
    CallResult f("tile_layer_find", {N(100), N(63), N(8)});
    EXPECT_EQ(f.Real(), second);
  }
  (void)also;
}

// The point test's far edges, the centres and the distances are formed in
// double precision and rounded once: float steps on the way would lose the
// last column of a tile far out and make unequal distances tie.
TEST_F(DrawTiles, PointTestAndDistancesRoundOnce) {
  const int far = Add(16777216, 0, 400, 1, 16);  // x + width is 16777217, no float
  {
    CallResult f("tile_layer_find", {N(400), N(16777216), N(0)});
    EXPECT_EQ(f.Real(), far);
  }
  { CallResult d("tile_layer_delete_at", {N(400), N(16777216), N(0)}); }
  EXPECT_EQ(Get("tile_exists", far), 0);

  // Both centres lie 4097 to the right of the point; the first tile's centre is
  // one row lower. Its distance 4097² + 1 rounds to 16785410 and the second's
  // 4097² to 16785408: the second is nearer (squaring in floats makes both 16785408).
  Add(0, 0, 500, 8194, 4);
  const int nearer = Add(0, 0, 500, 8194, 2);
  CallResult f("tile_layer_find", {N(500), N(0), N(1)});
  EXPECT_EQ(f.Real(), nearer);
}

TEST_F(DrawTiles, IdListsAndDeletingUnderAPoint) {
  {
    CallResult c("tile_get_ids_at_depth", {N(5)});
    EXPECT_TRUE(c.IsUndefined());
  }  // no tiles at all
  const int a = Add(0, 0, 5);
  Add(0, 0, 6);
  const int c2 = Add(40, 0, 5);
  {
    RValue args[1] = {N(5)};
    int32_t id;
    ASSERT_TRUE(Function_Find("tile_get_ids_at_depth", &id));
    RValue r = MakeUndefined();
    Function_Entry(id)->routine(&r, nullptr, nullptr, 1, args);
    ASSERT_EQ(r.Kind(), KIND_ARRAY);
    ASSERT_EQ(r.arr->rowCount, 1);
    ASSERT_EQ(r.arr->rows[0].length, 2);
    EXPECT_EQ(r.arr->rows[0].items[0].real, a);
    EXPECT_EQ(r.arr->rows[0].items[1].real, c2);
    RValue_Release(&r);
    args[0] = N(99);
    Function_Entry(id)->routine(&r, nullptr, nullptr, 1, args);
    // One row without elements when the room has tiles but none at that depth.
    ASSERT_EQ(r.Kind(), KIND_ARRAY);
    ASSERT_EQ(r.arr->rowCount, 1);
    EXPECT_EQ(r.arr->rows[0].length, 0);
    RValue_Release(&r);
  }
  {
    CallResult c("tile_get_ids", {N(1)});
    EXPECT_TRUE(c.IsUndefined());
  }
  EXPECT_TRUE(Reported("Incorrect argument count"));
  { CallResult c("tile_layer_delete_at", {N(5), N(41), N(1)}); }
  EXPECT_EQ(Get("tile_exists", c2), 0);
  EXPECT_EQ(Get("tile_exists", a), 1);
  { CallResult c("tile_layer_delete", {N(5)}); }
  {
    CallResult c("tile_get_count");
    EXPECT_EQ(c.Real(), 1);
  }
}

// Nothing is read past a missing tile, nor by the layer routines without a
// room: an unreadable value there would be an error.
TEST_F(DrawTiles, NothingIsReadPastAMissingTileOrWithoutARoom) {
  const RValue bad = MakeUndefined();
  g_ErrorState.suppress = true;
  g_ErrorState.failed = false;
  for (const char* name : {"tile_set_position", "tile_set_region", "tile_set_background", "tile_set_visible",
                           "tile_set_depth", "tile_set_scale", "tile_set_blend", "tile_set_alpha"}) {
    g_errors.clear();
    { CallResult c(name, {N(12345), bad, bad, bad, bad}); }
    EXPECT_EQ(g_errors.size(), 1u) << name;
    EXPECT_TRUE(Reported("Tile does not exist.")) << name;
  }
  EXPECT_FALSE(g_ErrorState.failed);

  g_WorldGame.room = nullptr;
  g_errors.clear();
  for (const char* name : {"tile_layer_hide", "tile_layer_show", "tile_layer_delete", "tile_layer_shift",
                           "tile_layer_delete_at", "tile_layer_depth"}) {
    CallResult c(name, {bad, bad, bad});
  }
  {
    CallResult c("tile_layer_find", {bad, bad, bad});
    EXPECT_EQ(c.Real(), -1);
  }
  {
    CallResult c("tile_add", {N(0), bad, bad, bad, bad, bad, bad, bad});
    EXPECT_EQ(c.Real(), -1);
  }
  EXPECT_FALSE(g_ErrorState.failed);
  EXPECT_TRUE(g_errors.empty());
  g_ErrorState.suppress = false;
}

}  // namespace
