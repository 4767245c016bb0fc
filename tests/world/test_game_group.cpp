// The Game group called by name: the built-ins whose rules live in the
// group itself.
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/core/random.h"
#include "runner/core/variables.h"
#include "runner/world/collision.h"
#include "runner/world/game_group.h"
#include "runner/world/path.h"
#include "world_fixture.h"

using namespace wt;

namespace {

class GameGroup : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Function_Free();
    InitGameFunctions();
    SpriteFacts box;
    box.frameCount = 1;
    box.width = box.height = 10;
    box.bboxRight = box.bboxBottom = 9;
    Draw_SetSpriteFacts(0, box);
    Obj(0, "thing")->spriteIndex = 0;
    Obj(1, "other")->spriteIndex = 0;
    Room(0, {{0, 100001, 10, 10}, {1, 100002, 50, 10}, {0, 100003, 90, 10}});
    Room(1, {});
    Order({0, 1});
    StartRoom(0, true);
  }
  void TearDown() override {
    Function_Free();
    Path_FreeAll();
    Draw_ClearResourceFacts();
    WorldTest::TearDown();
  }
  double Call(const char* name, std::vector<double> a, CInstance* self = nullptr) {
    int32_t index = -1;
    EXPECT_TRUE(Function_Find(name, &index)) << name;
    const RFunction* f = Function_Entry(index);
    std::vector<RValue> args;
    for (double v : a) args.push_back(MakeReal(v));
    RValue result = MakeUndefined();
    f->routine(&result, self, nullptr, static_cast<int>(args.size()), args.data());
    return result.Kind() == KIND_REAL ? result.real : -12345;
  }
};

TEST_F(GameGroup, BounceSpellingsShareOneRoutine) {
  int32_t a = -1, b = -1;
  Function_Find("move_bounce", &a);
  Function_Find("move_bounce_solid", &b);
  EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine);
}

TEST_F(GameGroup, Containment) {
  EXPECT_EQ(Call("rectangle_in_rectangle", {0, 0, 10, 10, 10, 10, 20, 20}), 2) << "touching corners";
  EXPECT_EQ(Call("rectangle_in_rectangle", {12, 12, 15, 15, 10, 10, 20, 20}), 1);
  EXPECT_EQ(Call("rectangle_in_rectangle", {15, 15, 12, 12, 20, 20, 10, 10}), 1) << "corners in any order";
  EXPECT_EQ(Call("rectangle_in_rectangle", {0, 0, 9, 9, 10, 10, 20, 20}), 0);
  EXPECT_EQ(Call("point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}), 0) << "on the edge opposite vertex 1";
  EXPECT_EQ(Call("point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}), 1);
  EXPECT_EQ(Call("point_in_triangle", {0, 0, 0, 0, 5, 5, 10, 10}), 0) << "degenerate";
  EXPECT_EQ(Call("point_in_rectangle", {5, 5, 10, 10, 0, 0}), 0) << "corners not reordered";
  EXPECT_EQ(Call("point_in_rectangle", {10, 0, 0, 0, 10, 10}), 1);
  EXPECT_EQ(Call("point_in_circle", {3, 4, 0, 0, 5}), 1);
  EXPECT_EQ(Call("point_in_circle", {3, 4.01, 0, 0, 5}), 0);
  EXPECT_EQ(Call("rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}), 1);
  EXPECT_EQ(Call("rectangle_in_triangle", {1, 1, 8, 8, 0, 0, 10, 0, 0, 10}), 2);
  EXPECT_EQ(Call("rectangle_in_triangle", {-10, -10, 20, 20, 0, 0, 1, 0, 0, 1}), 0) << "triangle inside the rectangle";
  EXPECT_EQ(Call("rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}), 1);
  EXPECT_EQ(Call("rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}), 2);
  EXPECT_EQ(Call("rectangle_in_circle", {10, 10, 20, 20, 0, 0, 5}), 0);
}

TEST_F(GameGroup, InstanceQueries) {
  CInstance* first = Instance_Find(100001);
  EXPECT_EQ(Call("instance_find", {-3, -1}), 100001) << "n = -1 gives the first of the list";
  EXPECT_EQ(Call("instance_find", {-3, 0}), 100002);
  EXPECT_EQ(Call("instance_find", {0, -1}), -4);
  EXPECT_EQ(Call("instance_find", {0, 1}), 100003);
  EXPECT_EQ(Call("instance_find", {100002, 0}), 100002);
  EXPECT_EQ(Call("instance_number", {0}), 2);
  EXPECT_EQ(Call("instance_number", {-1}, first), 1);
  EXPECT_EQ(Call("distance_to_object", {-4}, first), 1000000);
  EXPECT_EQ(Call("distance_to_object", {1}, first), 31) << "right edge 19 to left edge 50";
  EXPECT_EQ(Call("distance_to_point", {22, 23}, first), 5);
  EXPECT_EQ(Call("instance_nearest", {60, 10, -3}), 100002);
  EXPECT_EQ(Call("collision_circle", {55, 15, 2, -3, 0, 0}), 100002);
  EXPECT_EQ(Call("position_empty", {30, 30}), 1);
  EXPECT_EQ(Call("position_meeting", {15, 15, -1}, first), 1);
  EXPECT_EQ(Call("place_meeting", {50, 10, 1}, first), 1);
  EXPECT_EQ(Call("instance_create", {0, 0, 42}), -1);
  EXPECT_NE(Error_LastText().find("Creating instance for non-existing object: 42"), std::string::npos);
  EXPECT_EQ(Call("place_snapped", {0, 0}, first), 1);
  EXPECT_EQ(Call("place_snapped", {4, 4}, first), 0);
  EXPECT_EQ(Call("room_previous", {0}), -1);
  EXPECT_EQ(Call("room_next", {0}), 1);
  EXPECT_EQ(Call("room_next", {5}), -1);
  EXPECT_EQ(Call("room_previous", {1}), 0);
  EXPECT_EQ(Call("room_next", {1}), -1) << "the last room has no next";
  EXPECT_EQ(Call("transition_exists", {0}), -1);

  const double copy = Call("instance_copy", {0}, first);
  CInstance* c = Instance_Find(static_cast<int32_t>(copy));
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, first);
  EXPECT_EQ(c->x, 10);
  EXPECT_EQ(c->object_index, 0);
}

TEST_F(GameGroup, ActivationIsSeenAtOnce) {
  CInstance* first = Instance_Find(100001);
  Call("instance_deactivate_object", {0});
  EXPECT_EQ(Call("instance_exists", {0}), 0) << "stops counting at once";
  UpdateActiveLists();
  Call("instance_activate_object", {100003});
  EXPECT_EQ(Call("instance_exists", {0}), 1) << "through the pending activations";
  UpdateActiveLists();

  Call("instance_deactivate_all", {1}, first);  // notme
  EXPECT_TRUE(first->deactivated == 0);
  EXPECT_TRUE(Instance_Find(100002)->deactivated);
  UpdateActiveLists();
  Call("instance_activate_all", {});
  UpdateActiveLists();
  // Deactivate everything inside x 40..70: only the instance at 50.
  Call("instance_deactivate_region", {40, 0, 30, 100, 1, 0});
  EXPECT_TRUE(Instance_Find(100002)->deactivated);
  EXPECT_FALSE(Instance_Find(100003)->deactivated);
  EXPECT_FALSE(first->deactivated);
}

TEST_F(GameGroup, PathsAndGridsByName) {
  CInstance* first = Instance_Find(100001);
  Call("mp_linear_path", {3, 50, 50, 4, 0}, first);
  EXPECT_NE(Error_LastText().find("Trying to assign to a non-existing path."), std::string::npos);
  const double path = Path_Add();
  const double grid = Call("mp_grid_create", {0, 0, 10, 10, 10, 10});
  Call("mp_grid_add_instances", {grid, 1, 0});
  EXPECT_EQ(Call("mp_grid_get_cell", {grid, 5, 1}), -1);
  EXPECT_EQ(Call("mp_grid_get_cell", {grid, 1, 1}), 0);
  EXPECT_EQ(Call("mp_grid_path", {grid, path, 5, 5, 95, 5, 1}), 1);
  EXPECT_EQ(Call("mp_grid_path", {grid, path, 5, 5, 55, 15, 1}), 0) << "goal on the blocked cell";

  Call("path_start", {path, 5, 0, 1}, first);
  EXPECT_EQ(first->path_index, path);
  EXPECT_EQ(first->x, 5) << "absolute: onto the path's start";
  Call("path_end", {}, first);
  EXPECT_EQ(first->path_index, -1);
}

// mp_grid_add_instances hands its third argument on as the precise switch of
// the grid: any value but 0 asks the masks, 0 blocks the whole box. The
// masks here find nothing, so only the box test blocks cells.
bool NoMaskPoint(const MaskPlacement&, int32_t, int32_t) { return false; }
bool NoMaskShape(const MaskPlacement&, int32_t, int32_t, int32_t, int32_t) { return false; }
bool NoMaskPair(const MaskPlacement&, const MaskPlacement&) { return false; }
const CollisionMaskTable kEmptyMasks{NoMaskPoint, NoMaskShape, NoMaskShape, NoMaskShape, NoMaskPair};

TEST_F(GameGroup, GridInstancesArePreciseForAnyNonZeroSwitch) {
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.world.masks = &kEmptyMasks;
  Graphics_Install(graphics);
  Draw_SetSpriteFacts(2, BoxSprite(10, 10, 0, 0, true));
  Obj(2, "masked")->spriteIndex = 2;
  Spawn(30, 30, 2);
  const struct {
    double precise;
    double cell;  // of the cell under the instance
  } cases[] = {{0, -1}, {1, 0}, {2, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.precise);
    const double grid = Call("mp_grid_create", {0, 0, 10, 10, 10, 10});
    Call("mp_grid_add_instances", {grid, 2, c.precise});
    EXPECT_EQ(Call("mp_grid_get_cell", {grid, 3, 3}), c.cell);
    Call("mp_grid_destroy", {grid});
  }
  Graphics_Install(saved);
}

}  // namespace

// move_random draws its position from the box's room area: an origin left of
// the box lets the area start left of 0; where every try collides with a
// solid instance it makes its hundred tries (two draws each) and stays.
TEST_F(GameGroup, MoveRandomTriesAHundredTimesInTheBoxArea) {
  Draw_SetSpriteFacts(3, BoxSprite(20, 20, 0, 0));
  SpriteFacts shifted;
  shifted.frameCount = 1;
  shifted.width = shifted.height = 20;
  shifted.bboxLeft = shifted.bboxTop = 10;
  shifted.bboxRight = shifted.bboxBottom = 19;
  Draw_SetSpriteFacts(4, shifted);
  Obj(3, "mover")->spriteIndex = 4;
  Obj(4, "wall")->spriteIndex = 3;
  g_WorldGame.room->width = 20;
  g_WorldGame.room->height = 20;
  CInstance* mover = Spawn(100, 100, 3);

  // Area x in [-10, 1): round(x - bbox_left) to round(width + x - bbox_right).
  bool leftOfZero = false;
  Random_Seed(7);
  for (int k = 0; k < 20; ++k) {
    Call("move_random", {0, 0}, mover);
    EXPECT_GE(mover->x, -10);
    EXPECT_LT(mover->x, 1);
    leftOfZero = leftOfZero || mover->x < 0;
  }
  EXPECT_TRUE(leftOfZero);

  CInstance* wall = Spawn(-200, -200, 4);
  wall->solid = 1;
  wall->SetImageXScale(30);
  wall->SetImageYScale(30);
  mover->SetPosition(-3, -4);
  Random_Seed(11);
  Call("move_random", {0, 0}, mover);
  EXPECT_EQ(mover->x, -3);
  EXPECT_EQ(mover->y, -4);
  const uint32_t after = Random_Next();
  Random_Seed(11);
  for (int k = 0; k < 200; ++k) Random_Next();
  EXPECT_EQ(Random_Next(), after) << "100 tries of two draws";
}

// distance_to_point takes the right (bottom) edge first: a box squeezed to
// no width by a zero scale ends one pixel left of where it starts, and a point
// between its two edges lies beyond the right edge.
TEST_F(GameGroup, DistanceToPointTakesTheFarEdgeFirst) {
  CInstance* first = Instance_Find(100001);  // box 10..19 at scale 1
  const struct {
    float xscale, yscale;
    double px, py, distance;
  } cases[] = {
      {0, 1, 9.75, 15, 0.75},  // box 10..9 across: 9.75 - bbox_right
      {1, 0, 15, 9.75, 0.75},  // and down
      {1, 1, 9.75, 15, 0.25},  // an ordinary box: 9.75 - bbox_left
      {1, 1, 22, 23, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.px + c.py);
    first->SetImageXScale(c.xscale);
    first->SetImageYScale(c.yscale);
    EXPECT_DOUBLE_EQ(Call("distance_to_point", {c.px, c.py}, first), c.distance);
  }
}

// move_wrap moves a position past a margin round to the other side, each
// axis only when asked.
TEST_F(GameGroup, MoveWrapWrapsPastTheMargin) {
  CInstance* first = Instance_Find(100001);
  const float w = static_cast<float>(g_WorldGame.room->width);
  const float h = static_cast<float>(g_WorldGame.room->height);
  first->SetPosition(-15, h + 12);
  Call("move_wrap", {1, 0, 10}, first);
  EXPECT_EQ(first->x, w - 15 + 20);
  EXPECT_EQ(first->y, h + 12) << "vertical not asked";
  Call("move_wrap", {0, 1, 10}, first);
  EXPECT_EQ(first->y, h + 12 - h - 20);
  first->SetPosition(w + 5, 0);
  Call("move_wrap", {1, 1, 10}, first);
  EXPECT_EQ(first->x, w + 5) << "within the margin";
}

// instance_copy: the copy takes the source's variables, alarms and path state,
// keeps its own id and carries a creation stamp of its own making.
TEST_F(GameGroup, InstanceCopyTakesVariablesAlarmsAndPathButNotTheStampOrId) {
  CInstance* source = Instance_Find(100001);
  *source->WriteSlot(1) = MakeReal(42);
  RValue named = MakeReal(7);
  source->NamedVars()->SetValue(Code_Variable_FindAlloc("copied_named"), ARRAY_INDEX_NONE, &named);
  source->SetAlarm(4, 9);
  source->path_index = 3;
  source->path_position = 0.5f;
  source->path_speed = 2;
  source->path_endaction = 3;
  source->stepStamp = 1;
  g_WorldGame.frame.stepCounter = 50;

  const int32_t copyId = static_cast<int32_t>(Call("instance_copy", {0}, source));
  CInstance* copy = Instance_Find(copyId);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copyId, source->id);
  EXPECT_EQ(copy->id, copyId) << "the copy keeps its own id";
  EXPECT_EQ(copy->ReadSlot(1)->real, 42);
  RValue read = MakeUndefined();
  EXPECT_TRUE(copy->NamedVars()->GetValue(Code_Variable_Find("copied_named"), ARRAY_INDEX_NONE, &read));
  EXPECT_EQ(read.real, 7);
  EXPECT_EQ(copy->GetAlarm(4), 9);
  EXPECT_EQ(copy->path_index, 3);
  EXPECT_EQ(copy->path_position, 0.5f);
  EXPECT_EQ(copy->path_speed, 2);
  EXPECT_EQ(copy->path_endaction, 3);
  EXPECT_EQ(copy->stepStamp, 50u) << "stamped when it was made, not the source's stamp";
  source->path_index = -1;
  copy->path_index = -1;
}
