// Precise instance collisions through real sprite masks, and grids blocked by
// the shapes of instances.
#include "../world/world_fixture.h"
#include "runner/core/graphics_interface.h"
#include "runner/draw/motion_draw.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite.h"
#include "runner/world/collision.h"
#include "runner/world/draw_services.h"
#include "runner/world/mp_grid.h"
#include "runner/world/world_lifetime.h"

using namespace wt;

namespace {

// Gives each test a started room and object 0, whose sprite has a bounding box over the whole 4 x
// 4 frame but a single solid pixel, so box tests and precise tests give different answers at the
// other fifteen pixels.
class PreciseMasks : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Only the world and device entries are replaced; the rest keep the saved values, and TearDown
    // puts the whole table back.
    GraphicsInterface graphics = savedGraphics;
    graphics.world = Draw_WorldGraphics();
    graphics.device = Draw_DeviceGraphics();
    Graphics_Install(graphics);
    // 4 x 4 with the top-left pixel solid only.
    auto* s = new CSprite();
    s->width = s->height = 4;
    s->frameCount = 1;
    s->bbox = IntRect{0, 0, 3, 3};
    s->precise = true;
    std::vector<uint8_t> mask(16, 0);
    mask[0] = 1;
    s->masks = {mask};
    Sprite_Set(0, s);
    Obj(0, "dot")->spriteIndex = 0;
    Room(0, {});
    Order({0});
    StartRoom(0, true);
  }
  void TearDown() override {
    Graphics_Install(savedGraphics);
    Grid_FreeAll();
    Sprite_FreeAll();
    WorldTest::TearDown();
  }
  // Initialised when the fixture is constructed, before SetUp runs, so it holds the table from
  // before the Graphics_Install there.
  const GraphicsInterface savedGraphics = Graphics();
  // Places object 0 in the current room, so it needs the StartRoom at the end of SetUp.
  CInstance* Put(float x, float y) { return g_WorldGame.room->AddInstance(x, y, 0); }
};

TEST_F(PreciseMasks, ShapesAgainstTheMask) {
  CInstance* a = Put(10, 10);  // box 10..13
  // The test pointers take lambdas without captures, so each row carries its own coordinates and
  // receives only the instance and the precise flag.
  struct Case {
    const char* what;
    bool (*test)(CInstance*, bool);
    bool precise, hit;
  };
  const Case cases[] = {
      {"point on the solid pixel", [](CInstance* i, bool p) { return Instance_CollisionPoint(i, 10, 10, p); }, true,
       true},
      {"point on an empty pixel", [](CInstance* i, bool p) { return Instance_CollisionPoint(i, 12, 12, p); }, true,
       false},
      {"same point by the box", [](CInstance* i, bool p) { return Instance_CollisionPoint(i, 12, 12, p); }, false,
       true},
      {"rectangle over the solid pixel",
       [](CInstance* i, bool p) { return Instance_CollisionRectangle(i, 8, 8, 10, 10, p); }, true, true},
      {"rectangle over empty pixels",
       [](CInstance* i, bool p) { return Instance_CollisionRectangle(i, 11, 11, 13, 13, p); }, true, false},
      {"line along the top row", [](CInstance* i, bool p) { return Instance_CollisionLine(i, 0, 10, 20, 10, p); }, true,
       true},
      {"line along an empty row", [](CInstance* i, bool p) { return Instance_CollisionLine(i, 0, 12, 20, 12, p); },
       true, false},
      {"ellipse over the solid pixel",
       [](CInstance* i, bool p) { return Instance_CollisionEllipse(i, 6, 6, 12, 12, p); }, true, true},
      {"ellipse over empty pixels",
       [](CInstance* i, bool p) { return Instance_CollisionEllipse(i, 11, 11, 16, 16, p); }, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.test(a, c.precise), c.hit) << c.what;

  // At scale 2 room x 11 maps to sprite column trunc((11 - 10) * 0.5) = 0, the solid one, and x 12
  // maps to column 1, which is empty.
  a->SetImageXScale(2);  // the solid pixel covers x 10..11
  EXPECT_TRUE(Instance_CollisionPoint(a, 11, 10, true));
  EXPECT_FALSE(Instance_CollisionPoint(a, 12, 10, true));
  EXPECT_TRUE(Instance_CollisionPoint(a, 16, 10, false)) << "the scaled box reaches 17";
}

TEST_F(PreciseMasks, TwoInstancesAndGrids) {
  CInstance* a = Put(10, 10);
  // At (13, 13) a has its empty pixel (3, 3) and b its solid pixel (0, 0).
  CInstance* b = Put(13, 13);  // boxes share the pixel (13, 13), the masks do not
  EXPECT_TRUE(Collision_Instance(a, b, false));
  EXPECT_FALSE(Collision_Instance(a, b, true));
  b->SetPosition(10, 10);
  EXPECT_TRUE(Collision_Instance(a, b, true));

  // One-pixel cells starting at (8, 8): room pixel (10, 10) is cell (2, 2), and the box 10..13
  // covers cells 2..5 both ways.
  const int grid = Grid_Create(8, 8, 8, 8, 1, 1);
  Grid_AddInstance(grid, a, true);
  EXPECT_EQ(Grid_GetCell(grid, 2, 2), -1) << "the solid pixel's cell";
  EXPECT_EQ(Grid_GetCell(grid, 3, 3), 0);
  Grid_AddInstance(grid, a, false);
  EXPECT_EQ(Grid_GetCell(grid, 5, 5), -1) << "the whole box";
  EXPECT_EQ(Grid_GetCell(grid, 6, 6), 0);
}

}  // namespace
