// Instance collision tests against the bounding box and through the mask
// table, and the queries and motion commands built on them.
#include <cmath>
#include <vector>

#include "runner/core/random.h"
#include "runner/world/collision.h"
#include "runner/world/commands.h"
#include "runner/world/draw_services.h"
#include "runner/world/path.h"
#include "runner/world/world_lifetime.h"
#include "world_fixture.h"

using namespace wt;

namespace {

// An instance drawn from this sprite covers x-16..x+15 and y-16..y+15, so one at (100, 50) has the
// box 84..115 x 34..65. The positions and expected hits in the tests are worked out from this, so
// a change of size or origin here shifts nearly all of them.
constexpr int kBlock = 0;   // 32 x 32, origin 16,16, box 0..31
constexpr int kBar = 1;     // 32 x 16, origin 0,0, box 0..31 x 0..15
constexpr int kMasked = 2;  // as kBlock, with precise masks

// Starts each test in an empty room 0, so the instances a test meets are the ones it adds with
// Put. The room must be running before the first Put, which adds to the current room.
class Collide : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Draw_SetSpriteFacts(kBlock, BoxSprite(32, 32, 16, 16));
    Draw_SetSpriteFacts(kBar, BoxSprite(32, 16, 0, 0));
    Draw_SetSpriteFacts(kMasked, BoxSprite(32, 32, 16, 16, true));
    Obj(0, "thing");
    Obj(1, "wall");
    Room(0, {});
    Order({0});
    StartRoom(0, true);
  }
  void TearDown() override {
    // Tests that install their own mask table leave it in place, so the table from before the test
    // goes back here, also when a test ended early on a failed ASSERT.
    Graphics_Install(savedGraphics);
    Draw_ClearResourceFacts();
    WorldTest::TearDown();
  }
  // Initialised when the fixture is constructed, which is before SetUp and the test body, so it
  // holds the table as it was before any change by the test.
  const GraphicsInterface savedGraphics = Graphics();
  // Adds an instance to the current room and gives it its sprite directly, whatever its object.
  // Sprite -1 makes an instance without a box. Call order matters where a query takes the first
  // match in list order.
  CInstance* Put(float x, float y, int sprite, int object = 0, bool solid = false) {
    CInstance* i = g_WorldGame.room->AddInstance(x, y, object);
    i->SetSpriteIndex(sprite);
    i->solid = solid;
    return i;
  }
};

// The three instances share one position and differ only in shape. Each case tests one of them
// directly, so their overlap plays no part.
TEST_F(Collide, ShapeTestsAgainstTheBox) {
  CInstance* a = Put(100, 50, kBlock);  // box 84..115 x 34..65
  CInstance* bar = Put(100, 50, kBar);
  bar->SetImageAngle(90);  // turned upright: 100..115 x 18..49
  CInstance* wide = Put(100, 50, kBlock);
  wide->SetImageXScale(2);  // 68..131 x 34..65
  enum Kind { Point, Rect, Ellipse, Line };
  struct Case {
    const char* what;
    CInstance* who;
    Kind kind;
    float x1, y1, x2, y2;
    bool hit;
  };
  // The last column, 115, counts up to but not including 116, which is why 115.5 hits and 116
  // misses. The ellipse 114,64..154,104 has centre (134, 84) and radius 20, while the box corner
  // at (116, 66) is about 25.5 away: no hit. For 110,60..130,80 the corner is about 5.7 from the
  // centre with radius 10: a hit. The steep line has y = 2x and ends at x = 100, so within the
  // box's columns it runs from y 168 to 200, far below 65.
  const Case cases[] = {
      {"point on the right edge", a, Point, 115, 50, 0, 0, true},
      {"point half a pixel past it", a, Point, 115.5f, 50, 0, 0, true},
      {"point one pixel past it", a, Point, 116, 50, 0, 0, false},
      {"point left of the box", a, Point, 83.9f, 50, 0, 0, false},
      {"point in the rotated box", bar, Point, 105, 20, 0, 0, true},
      {"point where the unrotated box was", bar, Point, 120, 55, 0, 0, false},
      {"point in the scaled box", wide, Point, 130, 50, 0, 0, true},
      {"rectangle touching the edge", a, Rect, 115, 60, 200, 200, true},
      {"rectangle past the edge, corners reversed", a, Rect, 200, 200, 116, 0, false},
      {"ellipse whose box covers the corner but not its curve", a, Ellipse, 114, 64, 154, 104, false},
      {"ellipse over the corner", a, Ellipse, 110, 60, 130, 80, true},
      {"ellipse whose centre column crosses the box", a, Ellipse, 90, 0, 100, 40, true},
      {"flat ellipse acts as a rectangle", a, Ellipse, 100, 0, 100.2f, 100, true},
      {"line through the box", a, Line, 0, 0, 200, 100, true},
      {"line whose extent covers the box but passes below", a, Line, 0, 0, 200, 200, false},
      {"steep line clipped to the box's columns", a, Line, 100, 200, 0, 0, false},
      {"line along the bottom row", a, Line, 0, 65, 300, 65, true},
  };
  for (const Case& c : cases) {
    bool got = false;
    switch (c.kind) {
      case Point: got = Instance_CollisionPoint(c.who, c.x1, c.y1, false); break;
      case Rect: got = Instance_CollisionRectangle(c.who, c.x1, c.y1, c.x2, c.y2, false); break;
      case Ellipse: got = Instance_CollisionEllipse(c.who, c.x1, c.y1, c.x2, c.y2, false); break;
      case Line: got = Instance_CollisionLine(c.who, c.x1, c.y1, c.x2, c.y2, false); break;
    }
    EXPECT_EQ(got, c.hit) << c.what;
  }
  // The point is the middle of the box, so only the pending removal can turn the answer to false.
  a->pendingRemoval = 1;
  EXPECT_FALSE(Instance_CollisionPoint(a, 100, 50, false)) << "pending removal";
  CInstance* bare = Put(10, 10, -1);
  EXPECT_FALSE(Instance_CollisionPoint(bare, 10, 10, false)) << "no sprite";
}

// What the logging mask functions share with a test: each call adds a placement to seen and
// returns answer, so a test can both count the calls and choose the result.
struct MaskLog {
  std::vector<MaskPlacement> seen;
  bool answer = false;
};
// Global because the table holds free functions, which have nowhere else to keep state. It
// outlives a test, so a test that counts calls has to reset it first.
MaskLog g_mask;
bool MaskPoint(const MaskPlacement& m, int32_t, int32_t) {
  g_mask.seen.push_back(m);
  return g_mask.answer;
}
// Stands in for three table entries, the rectangle, ellipse and line tests. The log therefore
// shows that a mask was asked, not which of the three shapes asked.
bool MaskRect(const MaskPlacement& m, int32_t, int32_t, int32_t, int32_t) {
  g_mask.seen.push_back(m);
  return g_mask.answer;
}
// Logs only the first placement, so a pair test adds one entry to the count, not two.
bool MaskPair(const MaskPlacement& a, const MaskPlacement&) {
  g_mask.seen.push_back(a);
  return g_mask.answer;
}
const CollisionMaskTable kLoggingMasks{MaskPoint, MaskRect, MaskRect, MaskRect, MaskPair};

TEST_F(Collide, PreciseTestsAskTheMasksOnlyForPreciseSprites) {
  g_mask = {};
  // Works on a copy of the saved table with only the masks replaced, so the other graphics
  // services stay as they were.
  GraphicsInterface graphics = savedGraphics;
  graphics.world.masks = &kLoggingMasks;
  Graphics_Install(graphics);
  // 49.5 becomes 50 under half-to-even and half-up alike; the 100.5 that becomes 100 in the next
  // mask test is what tells the two apart.
  CInstance* m = Put(100.6f, 49.5f, kMasked);
  m->image_index = 2.7f;
  CInstance* plain = Put(100, 50, kBlock);

  EXPECT_FALSE(Instance_CollisionPoint(m, 100, 50, true)) << "the mask says no";
  ASSERT_EQ(g_mask.seen.size(), 1u);
  EXPECT_EQ(g_mask.seen[0].x, 101) << "rounded position";
  EXPECT_EQ(g_mask.seen[0].y, 50) << "halves to even";
  EXPECT_EQ(g_mask.seen[0].frame, 2) << "truncated frame";
  EXPECT_EQ(g_mask.seen[0].sprite, kMasked);

  // Neither this call nor the one on the sprite without masks may reach a mask function: the count
  // of 5 further down would be off.
  EXPECT_TRUE(Instance_CollisionPoint(m, 100, 50, false)) << "not precise: the box decides";
  EXPECT_TRUE(Instance_CollisionRectangle(plain, 90, 40, 95, 45, true)) << "sprite without masks";
  EXPECT_FALSE(Instance_CollisionRectangle(m, 90, 40, 95, 45, true));
  EXPECT_FALSE(Instance_CollisionEllipse(m, 90, 40, 110, 60, true));
  EXPECT_FALSE(Instance_CollisionLine(m, 0, 50, 200, 50, true));
  // One precise sprite of the two is enough to have the masks asked; plain has none.
  EXPECT_FALSE(Collision_Instance(plain, m, true));
  EXPECT_TRUE(Collision_Instance(plain, m, false));
  // One entry from the first point test, then one each from the rectangle, ellipse, line and pair
  // tests that asked for precision.
  EXPECT_EQ(g_mask.seen.size(), 5u);

  g_mask.answer = true;
  EXPECT_TRUE(Instance_CollisionPoint(m, 100, 50, true));
  EXPECT_FALSE(Instance_CollisionPoint(m, 300, 50, true)) << "the box rejects first";
  // Only the first of the two calls adds an entry. With answer now true, a mask asked about x =
  // 300 would also have turned the result to true.
  EXPECT_EQ(g_mask.seen.size(), 6u);
}

// The integer coordinates a mask function received. A point fills a and b and leaves the rest 0,
// so all shapes compare with the same operator.
struct ShapeArgs {
  int32_t a = 0, b = 0, c = 0, d = 0;
  bool operator==(const ShapeArgs&) const = default;
};
ShapeArgs g_shape;
// Returns true, as RecordRect does, so a hit in the test depends on the box test alone and the
// recorded shape is what is left to check.
bool RecordPoint(const MaskPlacement&, int32_t px, int32_t py) {
  g_shape = {px, py, 0, 0};
  return true;
}
bool RecordRect(const MaskPlacement&, int32_t l, int32_t t, int32_t r, int32_t b) {
  g_shape = {l, t, r, b};
  return true;
}
const CollisionMaskTable kRecordingMasks{RecordPoint, RecordRect, RecordRect, RecordRect, MaskPair};

// The mask tests get the shape as the box test left it: rectangles and
// ellipses ordered and rounded, lines clipped to the box's columns with x1 <= x2.
TEST_F(Collide, MasksGetTheOrderedRoundedOrClippedShape) {
  GraphicsInterface graphics = savedGraphics;
  graphics.world.masks = &kRecordingMasks;
  Graphics_Install(graphics);
  CInstance* m = Put(100, 50, kMasked);  // box 84..115 x 34..65
  enum Kind { Point, Rect, Ellipse, Line };
  // Halves go to the even number: 100.5 gives 100 and 40.5 gives 40, while 110.6 gives 111. The
  // line rises 10.2 over 200 columns, so at x = 84 it is at 54.28, rounded to 54, and at x = 116
  // at 55.92, rounded to 56. The right clip column is 116, one past the box's last pixel 115.
  const struct {
    const char* what;
    Kind kind;
    float x1, y1, x2, y2;
    ShapeArgs seen;
  } cases[] = {
      {"point rounded", Point, 100.5f, 49.6f, 0, 0, {100, 50, 0, 0}},
      {"rectangle ordered and rounded", Rect, 110.6f, 60.4f, 90.2f, 40.5f, {90, 40, 111, 60}},
      {"ellipse ordered and rounded", Ellipse, 110.6f, 60.4f, 90.2f, 40.5f, {90, 40, 111, 60}},
      {"line clipped at both columns", Line, 0, 50, 200, 60.2f, {84, 54, 116, 56}},
      {"line given right to left", Line, 200, 60.2f, 0, 50, {84, 54, 116, 56}},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a mask function that was never called shows as zeros and not as
    // the previous case's shape.
    g_shape = {};
    bool hit = false;
    switch (c.kind) {
      case Point: hit = Instance_CollisionPoint(m, c.x1, c.y1, true); break;
      case Rect: hit = Instance_CollisionRectangle(m, c.x1, c.y1, c.x2, c.y2, true); break;
      case Ellipse: hit = Instance_CollisionEllipse(m, c.x1, c.y1, c.x2, c.y2, true); break;
      case Line: hit = Instance_CollisionLine(m, c.x1, c.y1, c.x2, c.y2, true); break;
    }
    EXPECT_TRUE(hit) << c.what;
    EXPECT_EQ(g_shape, c.seen) << c.what << ": " << g_shape.a << "," << g_shape.b << "," << g_shape.c << ","
                               << g_shape.d;
  }
}

TEST_F(Collide, TwoInstances) {
  CInstance* a = Put(100, 50, kBlock);  // right edge 115
  CInstance* b = Put(132, 50, kBlock);  // left edge 116
  EXPECT_FALSE(Collision_Instance(a, b, false)) << "boxes touching at an edge";
  // The left edge is now 115, so the boxes share one column.
  b->SetPosition(131, 50);
  EXPECT_TRUE(Collision_Instance(a, b, false));
  EXPECT_FALSE(Collision_Instance(a, a, false)) << "never with itself";
  b->pendingRemoval = 1;
  EXPECT_FALSE(Collision_Instance(a, b, false));
}

TEST_F(Collide, QueriesFollowTheSelector) {
  // The boxes are 84..115 and 94..125 wide, so the point at x = 105 lies in both and the selector,
  // list order and notme decide the answer.
  CInstance* a = Put(100, 50, kBlock, 0);
  CInstance* w = Put(110, 50, kBlock, 1);
  EXPECT_EQ(Command_CollisionPoint(nullptr, 105, 50, kSelectAll, false, false), a) << "first in list order";
  EXPECT_EQ(Command_CollisionPoint(a, 105, 50, kSelectAll, false, true), w) << "notme";
  EXPECT_EQ(Command_CollisionPoint(nullptr, 105, 50, 1, false, false), w) << "by object";
  EXPECT_EQ(Command_CollisionPoint(a, 105, 50, a->id, false, true), nullptr) << "the caller by id with notme";
  EXPECT_EQ(Command_CollisionPoint(nullptr, 105, 50, kSelectSelf, false, false), nullptr) << "self names nothing here";
  EXPECT_EQ(Command_InstanceNearest(200, 50, kSelectAll), w);
  EXPECT_EQ(Command_InstanceFurthest(200, 50, kSelectAll), a);
  EXPECT_EQ(Command_InstanceNearest(200, 50, w->id), nullptr) << "an id selector finds nothing";
  EXPECT_EQ(Command_InstancePlace(a, 300, 50, kSelectAll), nullptr);
  // The place query tests the instance at the other position by moving it there, so its own
  // position has to be put back afterwards.
  EXPECT_EQ(a->x, 100) << "moved back";
  EXPECT_EQ(Command_InstancePlace(a, 100, 50, 1), w);
  EXPECT_EQ(Command_InstanceNumber(kSelectAll), 2);
  // A deactivated instance drops out of both counting and existence checks, while object 0's
  // instance is still found.
  w->deactivated = 1;
  EXPECT_EQ(Command_InstanceNumber(1), 0);
  EXPECT_FALSE(Instance_Exists(nullptr, nullptr, 1));
  EXPECT_TRUE(Instance_Exists(nullptr, nullptr, 0));
}

TEST_F(Collide, MoveContactAndOutside) {
  CInstance* m = Put(100, 50, kBlock);
  Put(200, 50, kBlock, 1, true);  // solid wall, box 184..215
  Command_MoveContact(m, 0, 10, false);
  EXPECT_EQ(m->x, 110) << "ten unit steps";
  // A distance of 0 or below sets no short limit: the instance goes on for 58 steps until the next
  // one would touch the wall. The call with -1 starts in contact, so it stays.
  Command_MoveContact(m, 0, 0, false);
  EXPECT_EQ(m->x, 168) << "up to the wall: right edge 183";
  Command_MoveContact(m, 0, -1, true);
  EXPECT_EQ(m->x, 168);

  m->SetPosition(190, 50);  // inside the wall
  Command_MoveContact(m, 180, 0, false);
  EXPECT_EQ(m->x, 190) << "already in collision: no move";
  // Moves left one pixel at a time while in collision: at x = 169 the right edge is 184, still on
  // the wall's first column, and at 168 it is 183.
  Command_MoveOutside(m, 180, 0, false);
  EXPECT_EQ(m->x, 168) << "first free position";
  Command_MoveOutside(m, 180, 0, false);
  EXPECT_EQ(m->x, 168) << "already free: no move";
}

TEST_F(Collide, BounceAgainstWallsAndCorners) {
  CInstance* m = Put(100, 50, kBlock);
  CInstance* wall = Put(136, 50, kBlock, 1, true);  // left edge 120
  // Moved by 6 across, the box reaches 121 and meets the wall at 120; moved by 2 down alone, it
  // stays clear. So only the horizontal speed turns.
  m->ChangeHspeed(6);
  m->ChangeVspeed(2);
  Command_MoveBounce(m, false, false);
  EXPECT_EQ(m->hspeed, -6) << "wall to the right";
  EXPECT_EQ(m->vspeed, 2);

  // Only the diagonal cell is blocked: both speeds turn.
  wall->SetPosition(140, 90);  // box 124..155 x 74..105
  m->ChangeHspeed(10);
  m->ChangeVspeed(10);
  Command_MoveBounce(m, false, false);
  EXPECT_EQ(m->hspeed, -10);
  EXPECT_EQ(m->vspeed, -10);

  // Not solid: only the all switch sees it.
  wall->SetPosition(136, 50);
  // The speeds are set again before each bounce, as the one before may have turned them.
  wall->solid = 0;
  m->ChangeHspeed(6);
  m->ChangeVspeed(0);
  Command_MoveBounce(m, false, false);
  EXPECT_EQ(m->hspeed, 6);
  Command_MoveBounce(m, false, true);
  EXPECT_EQ(m->hspeed, -6);

  // Advanced: heading straight into a wall turns right round.
  wall->solid = 1;
  m->SetDirection(0);
  m->SetSpeed(6);
  Command_MoveBounce(m, true, false);
  EXPECT_NEAR(m->direction, 180, 1e-3);
}

TEST_F(Collide, MoveRandomGivesUpAfterAHundredTries) {
  CInstance* m = Put(100, 50, kBlock);
  // These two make a wide and a tall strip through m, and stay when the big cover leaves. The
  // cover, 1280 pixels on each side around (320, 240), is what blocks the whole room.
  Put(100, 50, kBlock, 1, true)->SetImageXScale(100);  // a solid cover over the room
  Put(100, 50, kBlock, 1, true)->SetImageYScale(100);
  CInstance* cover = Put(320, 240, kBlock, 1, true);
  cover->SetImageXScale(40);
  cover->SetImageYScale(40);

  Random_Seed(1234);
  std::vector<uint32_t> expected;
  // One number more than the 200 the tries use up. Index 200 is then the first left over, so a try
  // more or less, or a different number of draws per try, shows as a mismatch.
  for (int k = 0; k < 201; ++k) expected.push_back(Random_Next());
  Random_Seed(1234);
  Command_MoveRandom(m, 0, 0, 100);
  EXPECT_EQ(m->x, 100);
  EXPECT_EQ(m->y, 50);
  EXPECT_EQ(Random_Next(), expected[200]) << "two draws for each of 100 tries";

  cover->SetPosition(-5000, -5000);
  Random_Seed(99);
  Command_MoveRandom(m, 16, 16, 100);
  // The start, 100 and 50, is not on the grid of 16, so these checks also prove that the instance
  // moved.
  EXPECT_EQ(static_cast<int>(m->x) % 16, 0) << m->x;
  EXPECT_EQ(static_cast<int>(m->y) % 16, 0) << m->y;
}

TEST_F(Collide, MotionPlanningSteps) {
  CInstance* m = Put(100, 50, kBlock);
  // The result tells whether the goal was reached, not whether the instance moved: here it moves
  // 10 pixels and the answer is false.
  EXPECT_FALSE(MP_LinearStep(m, 200, 50, 10, kSelectAll, false));
  EXPECT_EQ(m->x, 110);
  EXPECT_EQ(m->direction, 0);
  CInstance* wall = Put(150, 50, kBlock, 1, true);  // box 134..165
  EXPECT_TRUE(MP_LinearStep(m, 112, 50, 10, kSelectAll, false)) << "the goal lies within the step";
  EXPECT_EQ(m->x, 112);
  // The wall now covers 114..145 and blocks the goal at 114. That goal is only 2 pixels away, so
  // the step counts as arrived.
  wall->SetPosition(130, 50);
  EXPECT_TRUE(MP_LinearStep(m, 114, 50, 10, kSelectAll, false)) << "blocked goal within one step";
  EXPECT_EQ(m->x, 112) << "without moving";

  const int32_t path = Path_Add();
  wall->SetPosition(-500, -500);
  EXPECT_TRUE(MP_LinearPath(m, path, 142, 50, 10, kSelectAll, false));
  EXPECT_EQ(Path_Find(path)->GetNumber(), 4);  // 112, 122, 132 and the goal 142
  EXPECT_EQ(m->x, 112) << "restored";
  Path_FreeAll();
}

TEST_F(Collide, PotentialStepsTurnAroundWallsAndGiveUpWhenStuck) {
  CInstance* m = Put(100, 50, kBlock);
  // The planning settings are shared state, so they go back to their defaults before a test that
  // relies on the look-ahead and the maximum rotation.
  MP_ResetSettings();
  EXPECT_FALSE(MP_PotentialStep(m, 200, 50, 4, kSelectAll, false));
  EXPECT_EQ(m->x, 104) << "straight on while the way is free";
  EXPECT_EQ(m->direction, 0);

  // A wall ahead: the look-ahead of 3 steps sees it and the step turns.
  CInstance* wall = Put(140, 50, kBlock, 1, true);  // box 124..155
  EXPECT_FALSE(MP_PotentialStep(m, 200, 50, 4, kSelectAll, false));
  EXPECT_NE(m->direction, 0);
  // Directions above 180 are folded to negative angles, so 330 counts as a turn of -30.
  EXPECT_LE(std::abs(m->direction - 360 * (m->direction > 180)), 30) << "within the maximum rotation";
  wall->SetPosition(-500, -500);

  // Boxed in: every step fails, the path stops growing, and the search gives
  // up after more than 100 stalled steps with the instance restored.
  for (auto [x, y] : {std::pair{100.f, 10.f}, {100.f, 90.f}, {60.f, 50.f}, {140.f, 50.f}}) Put(x, y, kBlock, 1, true);
  m->SetPosition(100, 50);
  m->SetDirection(0);
  const int32_t path = Path_Add();
  EXPECT_FALSE(MP_PotentialPath(m, path, 300, 50, 4, 10, kSelectAll, false));
  EXPECT_EQ(m->x, 100);
  EXPECT_EQ(m->direction, 0) << "restored";
  EXPECT_EQ(Path_Find(path)->GetNumber(), 103) << "the start, then one point per try until the 101st stall";
  EXPECT_FALSE(MP_PotentialPath(m, path, 300, 50, 4, 0.5f, kSelectAll, false)) << "factor below 1";
  Path_FreeAll();
}

TEST_F(Collide, CollisionStageUsesTheShapeTests) {
  // Only object 0 handles the collision with object 1, so an overlap logs one event, not one for
  // each side.
  On(0, kEventCollision, 1);
  Object_Lists_Build();
  CInstance* a = Put(100, 50, kBlock, 0);
  CInstance* w = Put(132, 50, kBlock, 1);  // boxes touch at an edge: no event
  Log().clear();
  DoAStep();
  EXPECT_TRUE(Log().empty()) << Text(Log());
  w->SetPosition(131, 50);
  DoAStep();
  EXPECT_EQ(Log(), (std::vector<Entry>{{kEventCollision, 1, 0, a->id}})) << Text(Log());
}

TEST_F(Collide, SnapAndWrap) {
  CInstance* m = Put(37, 45, kBlock);
  Command_MoveSnap(m, 16, 0);
  EXPECT_EQ(m->x, 32);
  EXPECT_EQ(m->y, 45) << "a snap of 0 leaves the axis alone";
  Command_MoveSnap(m, 0, 10);
  EXPECT_EQ(m->y, 40) << "4.5 rounds to even";

  // Leaving the 640-wide room to the right re-enters one sprite width to the left.
  m->SetPosition(650, 100);
  m->ChangeHspeed(3);
  Command_WrapOnSpeed(m, true, true);
  // Gives -22, where the 32-wide sprite lies wholly left of the room. The sign of the speed picks
  // the edge: with -3 the same instance goes back to 650.
  EXPECT_EQ(m->x, 650 - 640 - 32);
  EXPECT_EQ(m->y, 100);
  m->ChangeHspeed(-3);
  Command_WrapOnSpeed(m, true, false);
  EXPECT_EQ(m->x, 640 - 22 + 32);

  Command_MoveTowardsPoint(m, m->x, m->y - 10, 4);
  EXPECT_EQ(m->direction, 90);
  // The y axis points down, so direction 90, straight up, has a negative vspeed.
  EXPECT_EQ(m->vspeed, -4);
}

// The neighbours in the room order. A room the order does not hold (or the
// first / last, which callers test first) gets the second-to-last entry as
// its previous and the second as its next; a room held twice answers from its
// first place (previous) or its last place (next).
TEST_F(Collide, RoomOrderNeighbours) {
  struct Case {
    std::vector<int32_t> order;
    int32_t room, previous, next;
  };
  // A place without a neighbour on the wanted side is passed over. In {3, 5, 3, 6} the leading 3
  // has nothing before it, so the previous room comes from the second 3 and is 5. In {5, 3, 6, 3}
  // the trailing 3 has nothing after it, so the next room comes from the first 3 and is 6.
  const Case cases[] = {
      {{0, 1, 2}, 1, 0, 2},    {{0, 1, 2}, 2, 1, 1},    {{0, 1, 2}, 0, 1, 1}, {{0, 1, 2}, 9, 1, 1},
      {{0, 1}, 0, 0, 1},       {{0, 1}, 1, 0, 1},       {{4}, 4, -1, -1},     {{}, 0, -1, -1},
      {{3, 5, 3, 6}, 3, 5, 6}, {{5, 3, 6, 3}, 3, 5, 6},
  };
  for (const Case& c : cases) {
    Order(c.order);
    EXPECT_EQ(Room_Previous(c.room), c.previous) << "previous of " << c.room << " in " << c.order.size() << " rooms";
    EXPECT_EQ(Room_Next(c.room), c.next) << "next of " << c.room << " in " << c.order.size() << " rooms";
  }
}

TEST_F(Collide, RoomCommandsSetThePendingChange) {
  Room(1, {});
  Order({0, 1});
  Command_RoomGotoNext();
  EXPECT_EQ(g_Run.newRoom, 1);
  // Reset before each command, so a value left by the one before cannot pass for its result.
  g_Run.newRoom = kNewRoomNone;
  EXPECT_EQ(Room_Next(0), 1);
  Command_RoomGoto(7);
  EXPECT_EQ(g_Run.newRoom, kNewRoomQuit);
  EXPECT_NE(Error_LastText().find("Unexisting room number: 7"), std::string::npos);
  Error_ClearAborting();
  g_Run.newRoom = kNewRoomNone;
  Command_RoomGotoPrevious();
  EXPECT_EQ(g_Run.newRoom, kNewRoomQuit);
  EXPECT_NE(Error_LastText().find("Moving to previous room before the first room."), std::string::npos);
  Error_ClearAborting();
  g_Run.newRoom = kNewRoomNone;
  // The commands only record the pending change and no step runs here, so the current room is set
  // by hand to stand at the end of the order.
  g_WorldGame.roomIndex = 1;
  Command_RoomGotoNext();
  EXPECT_EQ(g_Run.newRoom, kNewRoomQuit);
  EXPECT_NE(Error_LastText().find("Moving to next room after the last room."), std::string::npos);
  Error_ClearAborting();
  g_WorldGame.roomIndex = 0;
  Command_GameRestart();
  EXPECT_EQ(g_Run.newRoom, kNewRoomRestart);
}

TEST_F(Collide, CreateChangeDestroy) {
  On(0, kEventCreate, 0);
  On(0, kEventDestroy, 0);
  On(1, kEventCreate, 0);
  EXPECT_EQ(Command_InstanceCreate(9, 0, 0), nullptr);
  EXPECT_NE(Error_LastText().find("Creating instance for non-existing object: 9"), std::string::npos);
  Log().clear();
  CInstance* i = Command_InstanceCreate(0, 5, 5);
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->createRun);
  Command_InstanceChange(i, 0, true);
  EXPECT_EQ(Log().size(), 1u) << "same object: no events";
  Command_InstanceChange(i, 1, true);
  // An entry holds event type, event number, object and instance id. The change keeps the id, runs
  // destroy as object 0 and then create as object 1.
  EXPECT_EQ(Log(), (std::vector<Entry>{{0, 0, 0, i->id}, {1, 0, 0, i->id}, {0, 0, 1, i->id}})) << Text(Log());
  Command_InstanceDestroy(i);
  Command_InstanceDestroy(i);
  // Destroying only marks the instance, so it can still be read here and the second call finds it
  // marked already.
  EXPECT_TRUE(i->pendingRemoval);
  EXPECT_EQ(Log().size(), 3u) << "object 1 has no destroy handler";
}

}  // namespace
