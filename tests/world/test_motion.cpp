// Motion fields in their two forms, friction and gravity, and the bounding box.
#include <cmath>
#include <vector>

#include "runner/core/builtin_vars.h"
#include "runner/core/variables.h"
#include "runner/world/instance_vars.h"
#include "world_fixture.h"

using namespace wt;

namespace {

class Motion : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Obj(0, "mover");
    inst = new CInstance(0, 0, 100001, 0, false);
  }
  void TearDown() override {
    delete inst;
    Draw_ClearResourceFacts();
    WorldTest::TearDown();
  }
  CInstance* inst = nullptr;
};

TEST_F(Motion, PolarAndCartesianFormsFollowEachOther) {
  inst->ChangeHspeed(3);
  inst->ChangeVspeed(4);
  EXPECT_EQ(inst->speed, 5);
  EXPECT_NEAR(inst->direction, 306.8699, 1e-4);

  inst->ChangeHspeed(0);
  inst->ChangeVspeed(-2);
  EXPECT_EQ(inst->direction, 90);
  EXPECT_EQ(inst->speed, 2);

  inst->SetDirection(90);
  inst->SetSpeed(5);
  EXPECT_EQ(inst->hspeed, 0) << "snapped from about -2.2e-7";
  EXPECT_EQ(inst->vspeed, -5);
}

// The angle is rounded to single precision, but its cosine and sine are
// not: each component is the double product rounded once. Rounding the
// cosine or sine first gives a neighbouring single in these cases.
TEST_F(Motion, SpeedAndDirectionGiveComponentsRoundedOnce) {
  struct Case {
    float direction, speed, hspeed, vspeed;
  } cases[] = {
      {1, 0.7f, 0.6998933553695679f, -0.01221668440848589f},
      {1, 0.3f, 0.2999543249607086f, -0.005235722288489342f},
      {37, 2.5f, 1.9965887069702148f, -1.504537582397461f},
  };
  for (const Case& c : cases) {
    inst->SetSpeed(0);
    inst->SetDirection(c.direction);
    inst->SetSpeed(c.speed);
    EXPECT_EQ(inst->hspeed, c.hspeed) << c.direction << " at " << c.speed;
    EXPECT_EQ(inst->vspeed, c.vspeed) << c.direction << " at " << c.speed;
  }
}

// Writing x alone is a move to (x, current y): with y a NaN the position
// counts as changed even when x is not, and the box is flagged; y likewise.
TEST_F(Motion, OneCoordinateWrittenWhileTheOtherIsNaNFlagsTheBox) {
  inst->SetPosition(5, NAN);
  inst->UpdateBoundingBox();
  ASSERT_FALSE(inst->bboxDirty);
  inst->SetX(5);
  EXPECT_TRUE(inst->bboxDirty);

  inst->SetPosition(NAN, 7);
  inst->UpdateBoundingBox();
  ASSERT_FALSE(inst->bboxDirty);
  inst->SetY(7);
  EXPECT_TRUE(inst->bboxDirty);

  inst->SetPosition(5, 7);
  inst->UpdateBoundingBox();
  inst->SetX(5);
  inst->SetY(7);
  EXPECT_FALSE(inst->bboxDirty) << "an unchanged finite position leaves the box alone";
}

TEST_F(Motion, DirectionWraps) {
  for (auto [in, out] : {std::pair{-90.f, 270.f}, {720.f, 0.f}, {360.f, 0.f}, {-450.f, 270.f}, {45.f, 45.f}}) {
    inst->SetDirection(in);
    EXPECT_EQ(inst->direction, out) << in;
  }
}

// Wrapping steps by 360 in single precision: a large direction steps by the
// amount its precision rounds 360 to, so it ends where the stepping ends, not
// at the exact remainder. The reference is the stepping loop itself.
float SteppedDirection(float v) {
  while (v < 0) v = static_cast<float>(static_cast<double>(v) + 360.0);
  while (v > 360) v = static_cast<float>(static_cast<double>(v) - 360.0);
  return static_cast<float>(std::fmod(static_cast<double>(v), 360.0));
}

TEST_F(Motion, LargeDirectionsWrapAsTheSteppingDoes) {
  EXPECT_EQ(SteppedDirection(1e9f), 168.f) << "not the exact remainder, 280";
  for (float in : {1e9f, -1e9f, 3e7f, -3e7f, 134217728.f, 134217744.f, 134217760.f, 123456789.f, 16777218.f, 5e9f,
                   -5e9f, 8589934592.f, -8589934592.f, 4294967296.f, 2147483904.f, 1000.5f, -1000.25f}) {
    inst->SetDirection(in);
    EXPECT_EQ(inst->direction, SteppedDirection(in)) << in;
  }
}

// Above 2^33 a step of 360 no longer moves the value (1e10 minus 360 rounds
// back to 1e10) and stepping would never end: such a direction, and an
// infinite one, is wrapped exactly instead.
TEST_F(Motion, DirectionsWhereSteppingNeverEndsWrapExactly) {
  for (auto [in, out] : {std::pair{1e10f, 280.f}, {-1e10f, 80.f}, {8589935616.f, 96.f}}) {
    inst->SetDirection(in);
    EXPECT_EQ(inst->direction, out) << in;
  }
  inst->SetDirection(INFINITY);
  EXPECT_TRUE(std::isnan(inst->direction));
  inst->SetDirection(-360);
  EXPECT_FALSE(std::signbit(inst->direction)) << "-360 + 360 is +0";
}

TEST_F(Motion, FrictionStopsAtZeroAndGravityAddsMotion) {
  for (float start : {1.f, -1.f}) {
    inst->SetDirection(0);
    inst->SetSpeed(start);
    inst->friction = 3;
    inst->ApplyFrictionGravity();
    EXPECT_EQ(inst->speed, 0) << start;
    EXPECT_EQ(inst->hspeed, 0) << start;
  }
  inst->friction = 0;
  inst->gravity = 0.5f;
  inst->gravity_direction = 270;
  inst->ApplyFrictionGravity();
  EXPECT_EQ(inst->vspeed, 0.5f);
  EXPECT_EQ(inst->speed, 0.5f);
  EXPECT_EQ(inst->direction, 270);
}

TEST_F(Motion, BoundingBoxFromSpriteOriginScaleAndAngle) {
  Draw_SetSpriteFacts(0, BoxSprite(32, 32, 16, 16));
  inst->SetSpriteIndex(0);
  inst->SetPosition(100, 50);
  inst->UpdateBoundingBox();
  EXPECT_EQ((std::vector<int>{inst->bbox_left, inst->bbox_right, inst->bbox_top, inst->bbox_bottom}),
            (std::vector<int>{84, 115, 34, 65}));
  inst->SetImageXScale(-1);
  EXPECT_TRUE(inst->bboxDirty);
  inst->UpdateBoundingBox();
  EXPECT_EQ(inst->bbox_left, 84);
  EXPECT_EQ(inst->bbox_right, 115);
  inst->SetImageXScale(1);
  inst->SetImageAngle(90);
  inst->UpdateBoundingBox();
  // A square about its centre keeps its box under a quarter turn.
  EXPECT_EQ((std::vector<int>{inst->bbox_left, inst->bbox_right, inst->bbox_top, inst->bbox_bottom}),
            (std::vector<int>{84, 115, 34, 65}));
}

// A sprite that is neither square nor centred on its origin shows which way
// each edge goes: 40 x 20 with origin (10, 5) at (100, 50). A quarter turn
// (90, counter-clockwise on screen) stands it up with its right side on top;
// a half turn flips it about the origin. A flipped y scale swaps top and bottom.
TEST_F(Motion, BoundingBoxOfAnOffCentreSpriteTurnsAndFlipsAboutItsOrigin) {
  Draw_SetSpriteFacts(0, BoxSprite(40, 20, 10, 5));
  inst->SetSpriteIndex(0);
  inst->SetPosition(100, 50);
  struct Case {
    float angle, xscale, yscale;
    std::vector<int> box;  // left, right, top, bottom
  } cases[] = {
      {0, 1, 1, {90, 129, 45, 64}},
      {90, 1, 1, {95, 114, 20, 59}},
      {180, 1, 1, {70, 109, 35, 54}},
      {0, 1.5f, -1, {85, 144, 35, 54}},
  };
  for (const Case& c : cases) {
    inst->SetImageAngle(c.angle);
    inst->SetImageXScale(c.xscale);
    inst->SetImageYScale(c.yscale);
    inst->UpdateBoundingBox();
    EXPECT_EQ((std::vector<int>{inst->bbox_left, inst->bbox_right, inst->bbox_top, inst->bbox_bottom}), c.box)
        << "angle " << c.angle << ", scale " << c.xscale << " x " << c.yscale;
  }
}

TEST_F(Motion, NoSpriteGivesAOnePixelBoxAtTheTruncatedPosition) {
  inst->SetPosition(10.7f, -3.2f);
  inst->UpdateBoundingBox();
  EXPECT_EQ((std::vector<int>{inst->bbox_left, inst->bbox_right, inst->bbox_top, inst->bbox_bottom}),
            (std::vector<int>{10, 10, -3, -3}));
  EXPECT_FALSE(inst->HasShape());
}

TEST_F(Motion, SpriteChangeResetsAnImageIndexPastTheNewFrames) {
  SpriteFacts two;
  two.frameCount = 2;
  Draw_SetSpriteFacts(1, two);
  inst->image_index = 1.5f;
  inst->SetSpriteIndex(1);
  EXPECT_EQ(inst->image_index, 1.5f);
  inst->image_index = 2.2f;
  inst->SetSpriteIndex(1);
  EXPECT_EQ(inst->image_index, 0);
  inst->image_index = 0.5f;
  inst->SetSpriteIndex(7);  // no such sprite
  EXPECT_EQ(inst->image_index, 0);
}

TEST_F(Motion, MotionStageMovesBySpeedAfterFrictionAndGravity) {
  Room(0, {{0, 100002, 10, 10}});
  Order({0});
  StartGame();
  CInstance* i = Instance_Find(100002);
  i->ChangeHspeed(4);
  i->friction = 1;
  DoAStep();
  EXPECT_EQ(i->x, 13);
  EXPECT_EQ(i->xprevious, 10);
  DoAStep();
  EXPECT_EQ(i->x, 15);
}

}  // namespace

namespace {

// A frame that finds nothing moving skips the motion stage until something is
// set moving again; every way a script sets motion must end that.
TEST_F(Motion, SettingMotionAfterAStillFrameMovesTheInstanceInTheNextFrame) {
  struct Case {
    int32_t id;
    const char* variable;
    double value;
    bool vertical;
  };
  const Case cases[] = {{100002, "hspeed", 2, false},
                        {100003, "vspeed", 2, true},
                        {100004, "speed", 3, false},
                        {100005, "gravity", 1, true}};
  Variable_BuiltIn_Free();
  Variable_BuiltIn_RegisterInstance();
  Room(0, {{0, 100002, 10, 10}, {0, 100003, 10, 10}, {0, 100004, 10, 10}, {0, 100005, 10, 10}});
  Order({0});
  StartGame();
  auto set = [](CInstance* i, const char* variable, double v) {
    const RValue value = MakeReal(v);
    return Variable_SetValue_Direct(i, Variable_BuiltIn_Find(variable), ARRAY_INDEX_NONE, &value);
  };
  for (const Case& c : cases) {
    // Everything still, and a frame that sees it so.
    for (const Case& other : cases) {
      for (const char* variable : {"gravity", "hspeed", "vspeed"})
        ASSERT_TRUE(set(Instance_Find(other.id), variable, 0));
    }
    DoAStep();
    ASSERT_FALSE(Instance_MotionPossible()) << c.variable << ": a frame with nothing moving lowers the flag";
    CInstance* i = Instance_Find(c.id);
    const float before = c.vertical ? i->y : i->x;
    ASSERT_TRUE(set(i, c.variable, c.value)) << c.variable;
    DoAStep();
    EXPECT_GT(c.vertical ? i->y : i->x, before) << c.variable;
  }
  Variable_BuiltIn_Free();
}

}  // namespace
