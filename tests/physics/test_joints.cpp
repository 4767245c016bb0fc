// Joints: creation of each kind, value codes, limits, springs read back as
// given, ids, and deletion with bodies and gear joints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/physics/physics_room.h"

namespace {

constexpr double kDeg = 3.1415927410125732 / 180.0;

class PhysicsJointTest : public PhysicsRoom {
 protected:
  void SetUp() override {
    PhysicsRoom::SetUp();
    obj = AddObject("part");
  }
  CInstance* Body(double x, double y, float density = 1) {
    CInstance* i = AddInstance(obj, x, y);
    BindBox(i, 5, 5, density);
    return i;
  }
  b2Vec2 M(double x, double y) const { return b2Vec2(float(x * 0.1), float(y * 0.1)); }

  int32_t obj = 0;
};

// A ragdoll-like chain of eleven boxes joined by ten limited revolute joints
// falls and tumbles onto the ground. The impact may push a joint a few
// degrees past a limit for a moment (the solver is iterative); at rest every
// joint is within the library's angular slop of its range.
TEST_F(PhysicsJointTest, TenLimitedRevoluteJointsStayWithinTheirLimits) {
  int32_t ground = AddObject("ground");
  Collide(obj, ground);
  BindBox(AddInstance(ground, 0, 400), 500, 20, 0);
  std::vector<CInstance*> parts;
  for (int i = 0; i < 11; ++i) parts.push_back(Body(i * 10, 0));
  Phys(parts[0])->SetAngularVelocity(720);
  std::vector<int32_t> joints;
  for (int i = 0; i < 10; ++i) {
    RevoluteJointParams p;
    p.anchor = M(i * 10 + 5, 0);
    p.lower = float(-30 * kDeg);
    p.upper = float(20 * kDeg);
    p.limit = true;
    joints.push_back(World()->CreateRevoluteJoint(Phys(parts[i]), Phys(parts[i + 1]), p));
    ASSERT_GT(joints.back(), 0);
  }
  double lowest = 0, highest = 0;
  for (int frame = 0; frame < 240; ++frame) {
    Step();
    for (int32_t id : joints) {
      double angle = PhysicsJoint_Find(id)->GetValue(8);
      lowest = std::min(lowest, angle);
      highest = std::max(highest, angle);
      const double tolerance = frame < 180 ? 10 * kDeg : 2 * b2_angularSlop;
      ASSERT_GE(angle, -30 * kDeg - tolerance) << "frame " << frame;
      ASSERT_LE(angle, 20 * kDeg + tolerance) << "frame " << frame;
    }
  }
  // The chain really bent against both limits.
  EXPECT_LT(lowest, -25 * kDeg);
  EXPECT_GT(highest, 15 * kDeg);
}

TEST_F(PhysicsJointTest, RevoluteLimitCodesReadDegreesAndKeepTheOtherLimit) {
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(20, 0);
  RevoluteJointParams p;
  p.anchor = M(10, 0);
  p.lower = float(-45 * kDeg);
  p.upper = float(45 * kDeg);
  p.limit = true;
  CPhysicsJoint* j = PhysicsJoint_Find(World()->CreateRevoluteJoint(Phys(a), Phys(b), p));
  ASSERT_NE(j, nullptr);
  EXPECT_NEAR(j->GetValue(19), -45, 1e-4);
  EXPECT_NEAR(j->GetValue(20), 45, 1e-4);
  EXPECT_EQ(j->GetValue(21), 1);
  j->SetValue(19, -30);
  EXPECT_NEAR(j->GetValue(19), -30, 1e-4);
  EXPECT_NEAR(j->GetValue(20), 45, 1e-4);
  EXPECT_NEAR(j->GetValue(0), 10, 1e-4);
  EXPECT_EQ(j->GetValue(15), 0);  // not a code of this kind
  EXPECT_EQ(j->GetValue(25), 0);
  // A lower limit above the upper one would stop the library: refused.
  j->SetValue(19, 60);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NEAR(j->GetValue(19), -30, 1e-4);
  j->SetValue(21, 0.5);
  EXPECT_EQ(j->GetValue(21), 0);
  // The value is taken in single precision: just above 0.5 is 0.5, off.
  j->SetValue(21, 1);
  j->SetValue(21, 0.5000000001);
  EXPECT_EQ(j->GetValue(21), 0);
  // The joint angle reads in radians while its limits read in degrees.
  Phys(b)->body->SetTransform(Phys(b)->body->GetPosition(), 0.5f);
  EXPECT_NEAR(j->GetValue(8), 0.5, 1e-5);
  EXPECT_NEAR(j->GetValue(20), 45, 1e-4);
}

TEST_F(PhysicsJointTest, DistanceLengthAndSpringsReadBackAsGiven) {
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(50, 0);
  CPhysicsJoint* j = PhysicsJoint_Find(World()->CreateDistanceJoint(Phys(a), Phys(b), M(0, 0), M(50, 0), false));
  ASSERT_NE(j, nullptr);
  EXPECT_NEAR(j->GetValue(15), 50, 1e-4);
  j->SetValue(15, 100);
  EXPECT_NEAR(static_cast<b2DistanceJoint*>(j->joint)->GetLength(), 10.0f, 1e-5);
  EXPECT_NEAR(j->GetValue(15), 100, 1e-4);
  // A rigid joint really holds the new length.
  World()->SetGravity(0, 0);
  Step(60);
  EXPECT_NEAR(b2Distance(Phys(a)->body->GetPosition(), Phys(b)->body->GetPosition()), 10.0, 0.05);
  j->SetValue(18, 4);
  j->SetValue(17, 0.5);
  EXPECT_FLOAT_EQ(float(j->GetValue(18)), 4);
  EXPECT_FLOAT_EQ(float(j->GetValue(17)), 0.5f);
  float stiffness, damping;
  b2LinearStiffness(stiffness, damping, 4, 0.5f, Phys(a)->body, Phys(b)->body);
  EXPECT_FLOAT_EQ(static_cast<b2DistanceJoint*>(j->joint)->GetStiffness(), stiffness);
  EXPECT_FLOAT_EQ(static_cast<b2DistanceJoint*>(j->joint)->GetDamping(), damping);
}

// Switching a motor or setting its speed wakes the joint's bodies only when
// they sleep: a body at rest that is told so every frame still falls asleep
// once it has rested long enough, as any body does.
TEST_F(PhysicsJointTest, MotorChangesWakeOnlySleepingBodies) {
  const struct {
    const char* what;
    void (*touch)(CPhysicsJoint*);
  } cases[] = {
      {"enable motor", [](CPhysicsJoint* j) { j->EnableMotor(false); }},
      {"motor speed", [](CPhysicsJoint* j) { j->SetValue(7, 0); }},
  };
  World()->SetGravity(0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* a = Body(0, 0, 0);
    CInstance* b = Body(20, 0);
    RevoluteJointParams p;
    p.anchor = M(10, 0);
    CPhysicsJoint* j = PhysicsJoint_Find(World()->CreateRevoluteJoint(Phys(a), Phys(b), p));
    ASSERT_NE(j, nullptr);
    bool slept = false;
    for (int frame = 0; frame < 90 && !slept; ++frame) {
      c.touch(j);
      Step();
      slept = !Phys(b)->body->IsAwake();
    }
    EXPECT_TRUE(slept);
    // A sleeping body is woken.
    c.touch(j);
    EXPECT_TRUE(Phys(b)->body->IsAwake());
  }
}

TEST_F(PhysicsJointTest, RopeKeepsBodiesWithinItsLengthAndReportsItself) {
  CInstance* anchor = Body(0, 0, 0);
  CInstance* weight = Body(30, 0);
  CPhysicsJoint* j = PhysicsJoint_Find(
      World()->CreateRopeJoint(Phys(anchor), Phys(weight), M(0, 0), M(30, 0), 8.0f, false));
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->kind, kJointRope);
  EXPECT_EQ(j->joint->GetType(), e_distanceJoint);
  EXPECT_NEAR(j->GetValue(22), 80, 1e-4);
  EXPECT_EQ(j->GetValue(15), 0);
  // Slack at first (30 px < 80 px), then taut: never longer than 80 px.
  double longest = 0;
  for (int i = 0; i < 120; ++i) {
    Step();
    longest = std::max(longest,
                       double(b2Distance(Phys(anchor)->body->GetPosition(), Phys(weight)->body->GetWorldCenter())));
  }
  EXPECT_GT(longest, 7.9);
  EXPECT_LT(longest, 8.05);
  j->SetValue(22, 50);
  EXPECT_NEAR(j->GetValue(22), 50, 1e-4);
}

TEST_F(PhysicsJointTest, WeldAndWheelSpringsAndFrictionValues) {
  CInstance* a = Body(0, 0);
  CInstance* b = Body(20, 0);
  CPhysicsJoint* weld = PhysicsJoint_Find(
      World()->CreateWeldJoint(Phys(a), Phys(b), M(10, 0), float(-30 * kDeg), 2, 0.25f, false));
  ASSERT_NE(weld, nullptr);
  EXPECT_FLOAT_EQ(float(weld->GetValue(18)), 2);
  EXPECT_FLOAT_EQ(float(weld->GetValue(17)), 0.25f);
  EXPECT_NEAR(weld->GetValue(8), -30 * kDeg, 1e-6);
  WheelJointParams w;
  w.anchor = M(10, 0);
  w.axis = b2Vec2(0, 1);
  w.frequency = 3;
  w.dampingRatio = 0.7f;
  CPhysicsJoint* wheel = PhysicsJoint_Find(World()->CreateWheelJoint(Phys(a), Phys(b), w));
  ASSERT_NE(wheel, nullptr);
  EXPECT_FLOAT_EQ(float(wheel->GetValue(18)), 3);
  EXPECT_FLOAT_EQ(float(wheel->GetValue(17)), 0.7f);
  EXPECT_GT(static_cast<b2WheelJoint*>(wheel->joint)->GetStiffness(), 0);
  CPhysicsJoint* friction = PhysicsJoint_Find(World()->CreateFrictionJoint(Phys(a), Phys(b), M(10, 0), 5, 6, false));
  ASSERT_NE(friction, nullptr);
  EXPECT_EQ(friction->GetValue(24), 5);
  EXPECT_EQ(friction->GetValue(23), 6);
  friction->SetValue(23, -1);  // the library refuses negative torques
  EXPECT_EQ(friction->GetValue(23), 6);
  EXPECT_EQ(Errors().size(), 1u);
}

// A value beyond single precision (infinite once narrowed) is refused only
// where it would reach the library joint: codes that change nothing take it
// silently, and the limit switch only compares it (infinity is above 0.5).
TEST_F(PhysicsJointTest, AnInfiniteValueIsRefusedOnlyWhereItWouldReachTheJoint) {
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(20, 0);
  CPhysicsJoint* distance = PhysicsJoint_Find(World()->CreateDistanceJoint(Phys(a), Phys(b), M(0, 0), M(20, 0), false));
  RevoluteJointParams p;
  p.anchor = M(10, 0);
  CPhysicsJoint* revolute = PhysicsJoint_Find(World()->CreateRevoluteJoint(Phys(a), Phys(b), p));
  ASSERT_NE(distance, nullptr);
  ASSERT_NE(revolute, nullptr);
  constexpr double kHuge = 1e300;
  struct Case {
    CPhysicsJoint* joint;
    int32_t code;
    size_t messages;
  } cases[] = {
      {distance, 8, 0},  {distance, 16, 0}, {distance, 22, 0}, {distance, 7, 0}, {revolute, 11, 0},
      {revolute, 15, 0}, {revolute, 13, 0}, {distance, 15, 1}, {revolute, 7, 1}, {revolute, 20, 1},
  };
  for (const Case& c : cases) {
    Errors().clear();
    c.joint->SetValue(c.code, kHuge);
    EXPECT_EQ(Errors().size(), c.messages) << "kind " << c.joint->kind << " code " << c.code;
  }
  EXPECT_NEAR(distance->GetValue(15), 20, 1e-4);
  Errors().clear();
  revolute->SetValue(21, kHuge);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(revolute->GetValue(21), 1);
  revolute->SetValue(21, -kHuge);
  EXPECT_EQ(revolute->GetValue(21), 0);
}

TEST_F(PhysicsJointTest, IdsAreNeverReused) {
  CInstance* a = Body(0, 0);
  CInstance* b = Body(20, 0);
  int32_t first = World()->CreateDistanceJoint(Phys(a), Phys(b), M(0, 0), M(20, 0), false);
  ASSERT_TRUE(World()->DeleteJoint(first));
  EXPECT_FALSE(World()->DeleteJoint(first));
  int32_t second = World()->CreateDistanceJoint(Phys(a), Phys(b), M(0, 0), M(20, 0), false);
  EXPECT_EQ(second, first + 1);
}

// Run in a process of its own, the first joint takes id 1; no other id
// names a joint, and ids keep counting past runs of deleted joints.
TEST_F(PhysicsJointTest, IdsStartAtOneAndOnlyLiveIdsNameAJoint) {
  CInstance* a = Body(0, 0);
  CInstance* b = Body(20, 0);
  const int32_t first = World()->CreateDistanceJoint(Phys(a), Phys(b), M(0, 0), M(20, 0), false);
  EXPECT_GE(first, 1);
  int32_t last = first;
  for (int i = 0; i < 600; ++i) {
    last = World()->CreateDistanceJoint(Phys(a), Phys(b), M(0, 0), M(20, 0), false);
    ASSERT_TRUE(World()->DeleteJoint(last));
  }
  EXPECT_EQ(last, first + 600);
  ASSERT_NE(PhysicsJoint_Find(first), nullptr);
  EXPECT_EQ(PhysicsJoint_Find(first)->id, first);
  for (int32_t id : {0, -1, first + 300, last, last + 1, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(PhysicsJoint_Find(id), nullptr) << id;
    EXPECT_FALSE(World()->DeleteJoint(id)) << id;
  }
}

TEST_F(PhysicsJointTest, GearJointsNeedRevoluteOrPrismaticJointsAndGoFirst) {
  CInstance* ground = Body(0, 0, 0);
  CInstance* wheel1 = Body(50, 0);
  CInstance* wheel2 = Body(100, 0);
  RevoluteJointParams r1, r2;
  r1.anchor = M(50, 0);
  r2.anchor = M(100, 0);
  CPhysicsJoint* j1 = PhysicsJoint_Find(World()->CreateRevoluteJoint(Phys(ground), Phys(wheel1), r1));
  CPhysicsJoint* j2 = PhysicsJoint_Find(World()->CreateRevoluteJoint(Phys(ground), Phys(wheel2), r2));
  CPhysicsJoint* d = PhysicsJoint_Find(
      World()->CreateDistanceJoint(Phys(wheel1), Phys(wheel2), M(50, 0), M(100, 0), false));
  ASSERT_TRUE(j1 && j2 && d);
  EXPECT_EQ(World()->CreateGearJoint(Phys(wheel1), Phys(wheel2), j1, d, 1), -1);
  int32_t gear = World()->CreateGearJoint(Phys(wheel1), Phys(wheel2), j1, j2, 2);
  ASSERT_GT(gear, 0);
  Phys(wheel1)->SetAngularVelocity(90);
  World()->SetGravity(0, 0);
  Step(10);
  // Deleting the ground body deletes both revolute joints, and the gear
  // joint built on them before them.
  int32_t id1 = j1->id, id2 = j2->id;
  DestroyInstance(ground);
  EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
  EXPECT_EQ(PhysicsJoint_Find(id1), nullptr);
  EXPECT_EQ(PhysicsJoint_Find(id2), nullptr);
  EXPECT_NE(PhysicsJoint_Find(d->id), nullptr);
  Step(10);
}

TEST_F(PhysicsJointTest, DeletingACoupledJointDeletesItsGearFirst) {
  CInstance* ground = Body(0, 0, 0);
  CInstance* w1 = Body(50, 0);
  CInstance* w2 = Body(100, 0);
  PrismaticJointParams p;
  p.anchor = M(50, 0);
  p.axis = b2Vec2(1, 0);
  RevoluteJointParams r;
  r.anchor = M(100, 0);
  CPhysicsJoint* j1 = PhysicsJoint_Find(World()->CreatePrismaticJoint(Phys(ground), Phys(w1), p));
  CPhysicsJoint* j2 = PhysicsJoint_Find(World()->CreateRevoluteJoint(Phys(ground), Phys(w2), r));
  int32_t gear = World()->CreateGearJoint(Phys(w1), Phys(w2), j1, j2, 1);
  ASSERT_GT(gear, 0);
  ASSERT_TRUE(World()->DeleteJoint(j2->id));
  EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
  Step(5);
}

TEST_F(PhysicsJointTest, DestroyingTheWorldDropsItsJointRecords) {
  CInstance* a = Body(0, 0);
  CInstance* b = Body(20, 0);
  int32_t id = World()->CreateDistanceJoint(Phys(a), Phys(b), M(0, 0), M(20, 0), false);
  DropWorld();
  EXPECT_EQ(PhysicsJoint_Find(id), nullptr);
  EXPECT_EQ(Phys(a), nullptr);
}

// Values the library would stop the process on are refused with a message.
TEST_F(PhysicsJointTest, InvalidJointsAreRefusedWithoutStoppingTheProcess) {
  CInstance* a = Body(0, 0);
  CInstance* b = Body(20, 0);
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    std::function<int32_t()> create;
    const char* text;
  } cases[] = {
      {"same body", [&] { return World()->CreateDistanceJoint(Phys(a), Phys(a), M(0, 0), M(1, 0), false); },
       "A joint needs two different bodies"},
      {"nan anchor", [&] { return World()->CreateDistanceJoint(Phys(a), Phys(b), b2Vec2(nan, 0), M(1, 0), false); },
       "The joint anchors must be finite numbers"},
      {"translation limits crossed",
       [&] {
         PrismaticJointParams p;
         p.axis = b2Vec2(1, 0);
         p.lower = 1;
         p.upper = -1;
         return World()->CreatePrismaticJoint(Phys(a), Phys(b), p);
       },
       "The lower translation limit of a joint must not be above the upper one"},
      {"zero axis",
       [&] {
         PrismaticJointParams p;
         p.axis = b2Vec2(0, 0);
         return World()->CreatePrismaticJoint(Phys(a), Phys(b), p);
       },
       "The joint axis must not be zero"},
      {"pulley ratio 0",
       [&] {
         PulleyJointParams p;
         p.ground1 = M(0, -50);
         p.ground2 = M(20, -50);
         p.ratio = 0;
         return World()->CreatePulleyJoint(Phys(a), Phys(b), p);
       },
       "The ratio of a pulley joint must be above 0"},
      {"negative friction force", [&] { return World()->CreateFrictionJoint(Phys(a), Phys(b), M(0, 0), -1, 0, false); },
       "The joint values must be finite numbers, the maximum force and torque 0 or more"},
  };
  for (const Case& c : cases) {
    Errors().clear();
    EXPECT_EQ(c.create(), -1) << c.name;
    ASSERT_EQ(Errors().size(), 1u) << c.name;
    EXPECT_EQ(Errors()[0].text, c.text) << c.name;
    EXPECT_FALSE(Errors()[0].fatal) << c.name;
  }
  EXPECT_EQ(World()->World()->GetJointCount(), 0);
  Step(2);
}

// A persistent room's joint read or deleted while another room runs: its
// values come in its own world's pixels, and it goes from its own world.
TEST_F(PhysicsJointTest, AJointOfAnotherRoomsWorldKeepsItsUnitsAndGoesFromItsWorld) {
  CInstance* a = Body(0, 0, 0);
  CInstance* b = Body(20, 0);
  const double j = CallBuiltin("physics_joint_distance_create", {-1, -2, 0, 0, 20, 0, 0}, a, b);
  ASSERT_GT(j, 0);
  CPhysicsWorld* first = World();
  CRoom other;
  SetHasRoom(false);
  g_WorldGame.room = &other;
  Physics_SetCurrentWorld(std::make_unique<CPhysicsWorld>(0.5f, 60));
  EXPECT_NEAR(CallBuiltin("physics_joint_get_value", {j, 2}), 20, 1e-4);
  EXPECT_NEAR(CallBuiltin("physics_joint_get_value", {j, 15}), 20, 1e-4);
  CallBuiltin("physics_joint_delete", {j});
  EXPECT_EQ(first->World()->GetJointCount(), 0);
  EXPECT_EQ(World()->World()->GetJointCount(), 0);
  EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(j)), nullptr);
  EXPECT_TRUE(Errors().empty()) << LastError();
  Physics_RoomEnded(&other);
  SetHasRoom(true);
  Step(2);
}

// An instance whose body lives in a persistent room's world, destroyed while
// a room without a world runs: its joints and its body go from their own
// world, so no body is left there naming an instance that is gone.
TEST_F(PhysicsJointTest, ABodyDestroyedWhileAnotherRoomRunsGoesFromItsOwnWorld) {
  CInstance* a = Body(0, 0);
  CInstance* b = Body(20, 0);
  const double j = CallBuiltin("physics_joint_distance_create", {-1, -2, 0, 0, 20, 0, 0}, a, b);
  ASSERT_GT(j, 0);
  CPhysicsWorld* first = World();
  ASSERT_EQ(first->World()->GetBodyCount(), 2);
  CRoom other;
  g_WorldGame.room = &other;
  ASSERT_EQ(World(), nullptr);
  Physics_DestroyObject(a);
  EXPECT_EQ(Phys(a), nullptr);
  EXPECT_EQ(first->World()->GetBodyCount(), 1);
  EXPECT_EQ(first->World()->GetJointCount(), 0);
  EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(j)), nullptr);
  SetHasRoom(true);
  // The world steps on without the body; the other instance keeps its own.
  Step(2);
  ASSERT_NE(Phys(b), nullptr);
  EXPECT_NEAR(b->x, 20, 1e-3);
}

}  // namespace
