// The physics built-ins as compiled scripts call them: argument
// conventions, results and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "runner/core/function_table.h"
#include "runner/data/buffer.h"
#include "runner/physics/physics_builtins.h"
#include "runner/physics/physics_lifetime.h"
#include "runner/physics/physics_vars.h"
#include "runner/world/game_save.h"
#include "tests/physics/physics_room.h"

namespace {

using PhysicsBuiltinsTest = PhysicsRoom;

double Call(const char* name, std::vector<double> numbers, CInstance* self = nullptr, CInstance* other = nullptr) {
  return CallBuiltin(name, std::move(numbers), self, other);
}

TEST_F(PhysicsBuiltinsTest, MessagesWithoutRoomOrWorld) {
  DropWorld();
  SetHasRoom(false);
  struct Case {
    const char* name;
    std::vector<double> args;
    const char* text;
  } noRoom[] = {
      {"physics_world_create", {0.1}, "No room is available to create a physics world for"},
      {"physics_world_gravity", {0, 10}, "No room is available to create a physics world for"},
      {"physics_world_update_speed", {60}, "No room is available to create a physics world for"},
      {"physics_pause_enable",
       {1},
       "physics_pause_enable() The current room does not have a physics world representation"},
      {"physics_world_update_iterations", {5}, "No room is available to create a physics world for"},
      {"physics_world_draw_debug", {1}, "The current room does not have a physics world representation"},
      {"physics_draw_debug", {}, "The current room does not have a physics world representation"},
      {"physics_joint_delete", {1}, "The current room does not have a physics world representation"},
  };
  for (const Case& c : noRoom) {
    Errors().clear();
    Call(c.name, c.args);
    EXPECT_EQ(LastError(), c.text) << c.name;
    EXPECT_EQ(Errors().size(), 1u) << c.name;
  }
  SetHasRoom(true);
  const int32_t fixture = static_cast<int32_t>(Call("physics_fixture_create", {}));
  Case noWorld[] = {
      {"physics_world_gravity", {0, 10}, "The current room does not have a physics world representation"},
      {"physics_world_update_iterations", {5}, "The current room does not have a physics world representation"},
      {"physics_world_update_speed", {60}, "The current room does not have a physics world representation"},
      {"physics_fixture_set_box_shape",
       {double(fixture), 5, 5},
       "The current room does not have a physics world representation"},
      {"physics_fixture_set_edge_shape",
       {double(fixture), 0, 0, 5, 5},
       "The current room does not have a physics world representation"},
      {"physics_fixture_bind_ext",
       {double(fixture), -1, 0, 0},
       "Cannot bind a fixture if no physics world exists for the current room"},
      {"physics_fixture_set_circle_shape",
       {double(fixture), 5},
       "The current room does not have a physics world representation"},
      {"physics_fixture_add_point",
       {double(fixture), 1, 1},
       "The current room does not have a physics world representation"},
      {"physics_fixture_bind",
       {double(fixture), -1},
       "Cannot bind a fixture if no physics world exists for the current room"},
      {"physics_remove_fixture", {-1, 0}, "Cannot bind a fixture if no physics world exists for the current room"},
      {"physics_joint_delete", {1}, "The current room does not have a physics world representation"},
      {"physics_fixture_set_density", {double(fixture) + 1000, 1}, "The physics fixture does not exist"},
      {"physics_joint_get_value", {99999, 0}, "A joint does not exist"},
      {"physics_joint_enable_motor", {99999, 1}, "A joint does not exist"},
  };
  for (const Case& c : noWorld) {
    Errors().clear();
    Call(c.name, c.args);
    EXPECT_EQ(LastError(), c.text) << c.name;
  }
  EXPECT_EQ(Call("physics_fixture_bind", {double(fixture), -1}), -1);
  EXPECT_EQ(Call("physics_joint_get_value", {99999, 0}), 0);
}

// An id that names no fixture definition or joint: the kind's message once,
// the built-in's result for a missing object, and nothing else done (a
// world exists, so no world message follows).
TEST_F(PhysicsBuiltinsTest, MissingFixturesAndJoints) {
  CInstance* a = AddInstance(AddObject("part"), 0, 0);
  CInstance* b = AddInstance(AddObject("part"), 20, 0);
  BindBox(a, 5, 5, 0);
  BindBox(b, 5, 5, 1);
  const double fixture = Call("physics_fixture_create", {});
  const double joint = Call("physics_joint_distance_create", {-1, -2, 0, 0, 20, 0, 0}, a, b);
  ASSERT_GT(joint, 0);
  constexpr const char* kNoFixture = "The physics fixture does not exist";
  constexpr const char* kNoJoint = "A joint does not exist";
  struct Case {
    const char* name;
    std::vector<double> args;
    const char* text;
    double result;  // NaN: undefined
  } cases[] = {
      {"physics_fixture_set_kinematic", {fixture + 1}, kNoFixture, NAN},
      {"physics_fixture_set_friction", {fixture + 1, 0.5}, kNoFixture, NAN},
      {"physics_fixture_set_box_shape", {fixture + 1, 5, 5}, kNoFixture, NAN},
      {"physics_fixture_set_polygon_shape", {-1}, kNoFixture, NAN},
      {"physics_fixture_add_point", {0, 1, 1}, kNoFixture, NAN},
      {"physics_fixture_bind", {fixture + 1, -1}, kNoFixture, -1},
      {"physics_fixture_bind_ext", {fixture + 1, -1, 0, 0}, kNoFixture, -1},
      {"physics_joint_get_value", {joint + 1, 0}, kNoJoint, 0},
      {"physics_joint_set_value", {joint + 1, 15, 10}, kNoJoint, NAN},
      {"physics_joint_enable_motor", {0, 1}, kNoJoint, NAN},
      // Both coupled joints missing: one message.
      {"physics_joint_gear_create", {-1, -2, joint + 1, joint + 2, 1}, kNoJoint, -1},
      {"physics_joint_gear_create", {-1, -2, joint, joint + 2, 1}, kNoJoint, -1},
  };
  for (const Case& c : cases) {
    Errors().clear();
    const double r = Call(c.name, c.args, a, b);
    ASSERT_EQ(Errors().size(), 1u) << c.name;
    EXPECT_EQ(LastError(), c.text) << c.name;
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(r)) << c.name;
    } else {
      EXPECT_EQ(r, c.result) << c.name;
    }
  }
  EXPECT_EQ(Phys(a)->NextFixtureIndex(), 1);
  // Deleting a missing definition is quiet.
  Errors().clear();
  Call("physics_fixture_delete", {fixture + 1});
  EXPECT_TRUE(Errors().empty());
  // Deleting gives no result: the result is left as the caller set it.
  const double made = Call("physics_fixture_create", {});
  ASSERT_NE(PhysicsFixture_Find(static_cast<int32_t>(made)), nullptr);
  EXPECT_TRUE(std::isnan(Call("physics_fixture_delete", {made})));
  EXPECT_EQ(PhysicsFixture_Find(static_cast<int32_t>(made)), nullptr);
}

TEST_F(PhysicsBuiltinsTest, InstanceWithoutBody) {
  DropWorld();
  CInstance* self = AddInstance(AddObject("o"), 0, 0);
  Errors().clear();
  // No world was ever made: torque reports only the instance message.
  Call("physics_apply_torque", {5}, self);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(LastError(), "The instance does not have an associated physics representation");
  MakeWorld();
  Errors().clear();
  EXPECT_EQ(Call("physics_get_density", {0}, self), -1);
  EXPECT_EQ(Call("physics_set_density", {0, 2}, self), 0);
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(LastError(), "The instance does not have an associated physics representation");
  EXPECT_EQ(Call("physics_test_overlap", {0, 0, 0, -1}, self), 0);
  EXPECT_EQ(LastError(), "The instance does not have an associated physics representation");
  double mass = 123;
  EXPECT_FALSE(PhysicsVar_Get(self, PhysicsVar::kMass, 0, &mass));
  EXPECT_EQ(mass, 123);
  // The collision variables too are the body's: none without one.
  double points = 7;
  EXPECT_FALSE(PhysicsVar_Get(self, PhysicsVar::kCollisionPoints, 0, &points));
  EXPECT_EQ(points, 7);
}

TEST_F(PhysicsBuiltinsTest, BindingAndBodyBuiltins) {
  DropWorld();
  Call("physics_world_create", {0.1});
  ASSERT_NE(World(), nullptr);
  // A second create keeps the world and takes the new scale and room speed.
  CPhysicsWorld* first = World();
  SetRoomSpeed(60);
  Call("physics_world_create", {0.2});
  EXPECT_EQ(World(), first);
  EXPECT_FLOAT_EQ(World()->scale, 0.2f);
  EXPECT_EQ(World()->updateSpeed, 60);
  Call("physics_world_create", {0.1});
  SetRoomSpeed(30);
  World()->updateSpeed = 30;
  Errors().clear();
  Call("physics_world_create", {-1});
  EXPECT_EQ(LastError(), "The physics world scale must be a finite number above 0");
  EXPECT_FLOAT_EQ(World()->scale, 0.1f);
  Call("physics_world_gravity", {0, 0});
  int32_t o = AddObject("o");
  CInstance* a = AddInstance(o, 100, 100);
  CInstance* b = AddInstance(o, 200, 100);
  const double f = Call("physics_fixture_create", {});
  Call("physics_fixture_set_box_shape", {f, 10, 10});
  Call("physics_fixture_set_density", {f, 1});
  Call("physics_fixture_set_sensor", {f, 0.5});
  EXPECT_EQ(Call("physics_fixture_bind", {f, -1}, a), 0);
  EXPECT_FALSE(Phys(a)->body->GetFixtureList()->IsSensor());
  // An object index binds every instance of it; the result is the index on
  // the last one (b's first fixture).
  EXPECT_EQ(Call("physics_fixture_bind", {f, double(o)}, a), 0);
  EXPECT_EQ(Phys(a)->NextFixtureIndex(), 2);
  EXPECT_EQ(Call("physics_fixture_bind", {f, 123456}, a), -1);
  EXPECT_EQ(LastError(), "  is not valid.");
  EXPECT_EQ(Phys(b)->NextFixtureIndex(), 1);
  // -3 binds every active instance; the result is the index on the last one
  // bound (b's second fixture).
  EXPECT_EQ(Call("physics_fixture_bind", {f, -3}, a), 1);
  EXPECT_EQ(Phys(a)->NextFixtureIndex(), 3);
  EXPECT_EQ(Phys(b)->NextFixtureIndex(), 2);
  EXPECT_EQ(Call("physics_get_density", {0}, a), 1);
  EXPECT_EQ(Call("physics_get_density", {7}, a), 0);

  // Overlap: a placed at b's position overlaps b.
  EXPECT_EQ(Call("physics_test_overlap", {200, 100, 0, double(b->id)}, a), 1);
  EXPECT_EQ(Call("physics_test_overlap", {100, 300, 0, double(b->id)}, a), 0);
  EXPECT_EQ(Call("physics_test_overlap", {100, 300, 0, 654321}, a), 0);
  EXPECT_EQ(LastError(), "physics_test_overlap:   is not valid.");
  // A place that is not a number overlaps nothing, but the target is still
  // looked up and reported.
  Errors().clear();
  EXPECT_EQ(Call("physics_test_overlap", {NAN, 300, 0, 654321}, a), 0);
  EXPECT_EQ(LastError(), "physics_test_overlap:   is not valid.");
  EXPECT_EQ(Call("physics_test_overlap", {200, NAN, 0, double(b->id)}, a), 0);

  EXPECT_EQ(Call("physics_remove_fixture", {-1, 1}, a), 1);
  EXPECT_EQ(Call("physics_remove_fixture", {-1, 1}, a), 0);

  // phy_rotation 90 turns the body to +pi/2; the write-back gives -90.
  ASSERT_TRUE(PhysicsVar_Set(a, PhysicsVar::kRotation, 90));
  EXPECT_FLOAT_EQ(Phys(a)->body->GetAngle(), 3.1415927f / 2);
  Step();
  EXPECT_NEAR(a->image_angle, -90, 1e-4);
  double v;
  ASSERT_TRUE(PhysicsVar_Get(a, PhysicsVar::kRotation, 0, &v));
  EXPECT_NEAR(v, 90, 1e-4);

  // phy_speed_x is pixels per frame: metres per second / scale / room speed.
  ASSERT_TRUE(PhysicsVar_Set(a, PhysicsVar::kSpeedX, 3));
  EXPECT_FLOAT_EQ(Phys(a)->body->GetLinearVelocity().x, 9.0f);
  ASSERT_TRUE(PhysicsVar_Get(a, PhysicsVar::kLinearVelocityX, 0, &v));
  EXPECT_NEAR(v, 90, 1e-4);
  ASSERT_TRUE(PhysicsVar_Get(a, PhysicsVar::kSpeedX, 0, &v));
  EXPECT_EQ(v, 9.0f / static_cast<double>(0.1f) / 30);
  ASSERT_TRUE(PhysicsVar_Get(a, PhysicsVar::kSpeed, 0, &v));
  EXPECT_NEAR(v, 3, 1e-5);
  EXPECT_FALSE(PhysicsVar_Set(a, PhysicsVar::kPositionX, NAN));
  EXPECT_FALSE(PhysicsVar_Set(a, PhysicsVar::kLinearDamping, -1));
  EXPECT_FALSE(PhysicsVar_Set(a, PhysicsVar::kMass, 5));
  EXPECT_EQ(PhysicsVar_FromName("phy_col_normal_y"), PhysicsVar::kColNormalY);
  EXPECT_EQ(PhysicsVar_FromName("phy_nothing"), PhysicsVar::kCount);
  // The previous position is the body's before the last step.
  const double yBefore = Phys(a)->body->GetPosition().y / 0.1;
  ASSERT_TRUE(PhysicsVar_Set(a, PhysicsVar::kLinearVelocityY, 30));
  Step();
  ASSERT_TRUE(PhysicsVar_Get(a, PhysicsVar::kPositionYPrevious, 0, &v));
  EXPECT_NEAR(v, yBefore, 1e-3);
  ASSERT_TRUE(PhysicsVar_Get(a, PhysicsVar::kPositionY, 0, &v));
  EXPECT_NEAR(v, yBefore + 1, 1e-3);  // 30 px/s for 1/30 s
  ASSERT_TRUE(PhysicsVar_Set(a, PhysicsVar::kBullet, 0.6));
  EXPECT_TRUE(Phys(a)->body->IsBullet());

  // Forces push dynamic bodies.
  Call("physics_apply_impulse", {100, 100, 1, 0}, b);
  Step();
  EXPECT_GT(b->x, 200);
}

// Creating the world again keeps its bodies where they are in metres and its
// gravity; the new scale shows at the next write-back.
TEST_F(PhysicsBuiltinsTest, CreatingTheWorldAgainKeepsBodiesAndGravity) {
  Call("physics_world_gravity", {0, 0});
  CInstance* a = AddInstance(AddObject("o"), 100, 40);
  BindBox(a, 5, 5, 1);
  World()->updateSpeed = 90;
  SetRoomSpeed(45);
  Call("physics_world_create", {0.2});
  EXPECT_FLOAT_EQ(World()->scale, 0.2f);
  EXPECT_EQ(World()->updateSpeed, 45);  // the room speed
  EXPECT_EQ(World()->World()->GetGravity(), b2Vec2(0, 0));
  EXPECT_EQ(Phys(a)->body->GetPosition(), b2Vec2(10, 4));
  Step();
  EXPECT_NEAR(a->x, 50, 1e-4);
  EXPECT_NEAR(a->y, 20, 1e-4);
}

// The world settings: speeds and iterations rounded, the pause switch above
// 0.5, gravity as given; a gravity the library cannot step is refused.
TEST_F(PhysicsBuiltinsTest, WorldSettingsBuiltins) {
  Call("physics_world_update_speed", {59.6});
  EXPECT_EQ(World()->updateSpeed, 60);
  Call("physics_world_update_speed", {30.4});
  EXPECT_EQ(World()->updateSpeed, 30);
  Call("physics_world_update_iterations", {7.6});
  EXPECT_EQ(World()->iterations, 8);
  Call("physics_pause_enable", {0.5});
  EXPECT_FALSE(World()->paused);
  Call("physics_pause_enable", {0.51});
  EXPECT_TRUE(World()->paused);
  Call("physics_pause_enable", {0});
  EXPECT_FALSE(World()->paused);
  Call("physics_world_gravity", {1.5, -2.25});
  EXPECT_EQ(World()->World()->GetGravity(), b2Vec2(1.5f, -2.25f));
  Errors().clear();
  Call("physics_world_gravity", {std::nan(""), 0});
  Call("physics_world_gravity", {0, INFINITY});
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(LastError(), "The gravity must be finite numbers");
  EXPECT_FALSE(Errors().back().fatal);
  EXPECT_EQ(World()->World()->GetGravity(), b2Vec2(1.5f, -2.25f));
}

// phy_speed is worked out in single precision step by step: velocity over
// the scale, over the room speed, squared, summed, its square root. Worked in
// double and narrowed once, this velocity gives 0.333333433 instead.
TEST_F(PhysicsBuiltinsTest, PhySpeedNarrowsEveryStep) {
  Call("physics_world_gravity", {0, 0});
  CInstance* a = AddInstance(AddObject("o"), 100, 40);
  BindBox(a, 5, 5, 1);
  const float vx = std::nextafter(std::nextafter(std::nextafter(1.0f, 2.0f), 2.0f), 2.0f);
  Phys(a)->body->SetLinearVelocity(b2Vec2(vx, 0));
  const float perFrame = vx / 0.1f / 30.0f;
  double v = 0;
  ASSERT_TRUE(PhysicsVar_Get(a, PhysicsVar::kSpeed, 0, &v));
  EXPECT_EQ(v, std::sqrt(perFrame * perFrame));
  EXPECT_EQ(static_cast<float>(v), 0.333333462f);
}

// phy_rotation and phy_angular_velocity take their value in degrees as a
// single; the radians are worked out from that single in double precision.
// Worked from the double, 0.01 degrees gives 0.000174532935 radians.
TEST_F(PhysicsBuiltinsTest, RotationAndSpinAreSingleDegrees) {
  Call("physics_world_gravity", {0, 0});
  CInstance* a = AddInstance(AddObject("o"), 100, 40);
  BindBox(a, 5, 5, 1);
  const float radians = static_cast<float>(static_cast<double>(0.01f) * 3.1415927410125732 / 180.0);
  ASSERT_NE(radians, static_cast<float>(0.01 * 3.1415927410125732 / 180.0));
  ASSERT_TRUE(PhysicsVar_Set(a, PhysicsVar::kRotation, 0.01));
  EXPECT_EQ(Phys(a)->body->GetAngle(), radians);
  ASSERT_TRUE(PhysicsVar_Set(a, PhysicsVar::kAngularVelocity, 0.01));
  EXPECT_EQ(Phys(a)->body->GetAngularVelocity(), radians);
}

TEST_F(PhysicsBuiltinsTest, JointBuiltins) {
  int32_t o = AddObject("part");
  CInstance* a = AddInstance(o, 0, 0);
  CInstance* b = AddInstance(o, 20, 0);
  CInstance* bare = AddInstance(AddObject("bare"), 50, 0);
  BindBox(a, 5, 5, 0);
  BindBox(b, 5, 5, 1);

  EXPECT_EQ(Call("physics_joint_distance_create", {42424242, -1, 0, 0, 0, 0, 0}, a), -1);
  EXPECT_EQ(LastError(), "Unable to find instance: 42424242");
  EXPECT_EQ(Call("physics_joint_rope_create", {-1, double(bare->id), 0, 0, 0, 0, 10, 0}, a), -1);
  EXPECT_EQ(LastError(),
            "physics_rope_distance_create: An instance does not have an associated physics representation");
  EXPECT_EQ(Call("physics_joint_weld_create", {-1, double(bare->id), 0, 0, 0, 0, 0, 0}, a), -1);
  EXPECT_EQ(LastError(), "physics_joint_pulley_create: An instance does not have an associated physics representation");

  // -2 is the other instance; limits are given in degrees.
  const double j = Call("physics_joint_revolute_create", {-1, -2, 10, 0, -45, 45, 1, 0, 0, 1, 0}, a, b);
  ASSERT_GT(j, 0);
  EXPECT_NEAR(Call("physics_joint_get_value", {j, 19}), -45, 1e-4);
  EXPECT_NEAR(Call("physics_joint_get_value", {j, 20}), 45, 1e-4);
  EXPECT_NEAR(Call("physics_joint_get_value", {j, 0}), 10, 1e-4);
  auto* revolute = static_cast<b2RevoluteJoint*>(PhysicsJoint_Find(int32_t(j))->joint);
  EXPECT_TRUE(revolute->IsMotorEnabled());
  Call("physics_joint_enable_motor", {j, 0.5});  // 0.5 rounds to 0: off
  EXPECT_FALSE(revolute->IsMotorEnabled());
  Call("physics_joint_enable_motor", {j, 0.6});
  EXPECT_TRUE(revolute->IsMotorEnabled());
  Call("physics_joint_set_value", {j, 19, -30});
  EXPECT_NEAR(Call("physics_joint_get_value", {j, 19}), -30, 1e-4);

  // An object index names the oldest instance of the object.
  const double d = Call("physics_joint_distance_create", {double(o), -2, 0, 0, 20, 0, 0}, nullptr, b);
  ASSERT_GT(d, 0);
  Call("physics_joint_set_value", {d, 15, 100});
  EXPECT_NEAR(Call("physics_joint_get_value", {d, 15}), 100, 1e-4);
  EXPECT_EQ(Call("physics_joint_gear_create", {-1, -2, j, d, 1}, a, b), -1);
  EXPECT_EQ(Call("physics_joint_gear_create", {-1, -2, j, 987654, 1}, a, b), -1);
  EXPECT_EQ(LastError(), "A joint does not exist");

  // Destroying an instance deletes its joints.
  DestroyInstance(b);
  Errors().clear();
  Call("physics_joint_get_value", {j, 0});
  EXPECT_EQ(LastError(), "A joint does not exist");
}

// Every create built-in names its own kind in the message for an instance
// without a body, except the last four, which share the pulley's.
TEST_F(PhysicsBuiltinsTest, EachJointKindReportsAnInstanceWithoutABody) {
  CInstance* a = AddInstance(AddObject("part"), 0, 0);
  CInstance* bare = AddInstance(AddObject("bare"), 50, 0);
  BindBox(a, 5, 5, 1);
  const int32_t idsBefore = g_PhysicsGame.joints.Count();
  constexpr const char* kTail = ": An instance does not have an associated physics representation";
  const struct {
    const char* name;
    int arguments;
    const char* kind;  // the routine the message names
  } kinds[] = {
      {"physics_joint_distance_create", 7, "physics_joint_distance_create"},
      {"physics_joint_rope_create", 8, "physics_rope_distance_create"},
      {"physics_joint_revolute_create", 11, "physics_joint_revolute_create"},
      {"physics_joint_prismatic_create", 13, "physics_joint_prismatic_create"},
      {"physics_joint_pulley_create", 12, "physics_joint_pulley_create"},
      {"physics_joint_wheel_create", 12, "physics_joint_pulley_create"},
      {"physics_joint_weld_create", 8, "physics_joint_pulley_create"},
      {"physics_joint_friction_create", 7, "physics_joint_pulley_create"},
      {"physics_joint_gear_create", 5, "physics_joint_gear_create"},
  };
  for (const auto& k : kinds) {
    for (bool bodyFirst : {true, false}) {
      std::vector<double> args(static_cast<size_t>(k.arguments), 1.0);
      args[0] = bodyFirst ? -1 : double(bare->id);
      args[1] = bodyFirst ? double(bare->id) : -1;
      Errors().clear();
      EXPECT_EQ(Call(k.name, args, a), -1) << k.name;
      ASSERT_EQ(Errors().size(), 1u) << k.name;
      EXPECT_EQ(LastError(), std::string(k.kind) + kTail) << k.name;
    }
  }
  EXPECT_EQ(g_PhysicsGame.joints.Count(), idsBefore);  // no joint was made
}

// Anchors are read in single precision and multiplied by the single-precision
// scale, as every other joint number is: 0.1 px at scale 0.1 is the float
// product 0.1f * 0.1f, not the double product rounded afterwards.
TEST_F(PhysicsBuiltinsTest, JointAnchorsAreSinglePrecisionProducts) {
  int32_t o = AddObject("part");
  CInstance* a = AddInstance(o, 0, 0);
  CInstance* b = AddInstance(o, 20, 0);
  BindBox(a, 5, 5, 0);
  BindBox(b, 5, 5, 1);
  const float expected = static_cast<float>(0.1) * 0.1f;
  ASSERT_NE(expected, static_cast<float>(0.1 * static_cast<double>(0.1f)));
  const double distance = Call("physics_joint_distance_create", {-1, -2, 0.1, 0, 20, 0, 0}, a, b);
  const double revolute = Call("physics_joint_revolute_create", {-1, -2, 0.1, 0, 0, 0, 0, 0, 0, 0, 0}, a, b);
  const double weld = Call("physics_joint_weld_create", {-1, -2, 0.1, 0, 0, 0, 0, 0}, a, b);
  for (double id : {distance, revolute, weld}) {
    ASSERT_GT(id, 0);
    // Body A sits at the origin unrotated: its world anchor is the anchor given.
    EXPECT_EQ(PhysicsJoint_Find(static_cast<int32_t>(id))->joint->GetAnchorA().x, expected) << id;
  }
}

// The points of the apply built-ins and the centre of physics_mass_properties
// are read as floats and scaled in float, as the joint anchors are: 7.7 px at
// scale 0.1 is 0.769999981 m, where a double product rounded once gives
// 0.770000041.
TEST_F(PhysicsBuiltinsTest, ApplyPointsAndMassCentreAreSinglePrecisionProducts) {
  const float want = static_cast<float>(7.7) * 0.1f;
  const float wide = static_cast<float>(7.7 * static_cast<double>(0.1f));
  ASSERT_NE(want, wide);
  CInstance* a = AddInstance(AddObject("o"), 0, 0);
  BindBox(a, 5, 5, 1);
  b2Body* body = Phys(a)->body;
  // The box's centre is the body origin at (0, 0): an upward impulse of 1 at
  // (x, 0) turns the body by x / inertia.
  const float inverseInertia = 1.0f / body->GetInertia();
  Call("physics_apply_impulse", {7.7, 0, 0, 1}, a);
  EXPECT_EQ(body->GetAngularVelocity(), inverseInertia * want);
  ASSERT_NE(inverseInertia * want, inverseInertia * wide);
  body->SetAngularVelocity(0);
  Call("physics_apply_local_impulse", {7.7, 0, 0, 1}, a);
  EXPECT_EQ(body->GetAngularVelocity(), inverseInertia * want);

  Call("physics_mass_properties", {2, 7.7, 0.1, 50}, a);
  EXPECT_EQ(body->GetLocalCenter(), b2Vec2(want, static_cast<float>(0.1) * 0.1f));
  EXPECT_TRUE(Errors().empty());
}

// The shape built-ins read their lengths as floats and scale them in float
// too: a radius, half size, edge end or polygon point of 7.7 px at scale 0.1
// is 0.769999981 m, not the double product rounded once (0.770000041).
TEST_F(PhysicsBuiltinsTest, FixtureShapeLengthsAreSinglePrecisionProducts) {
  const float want = static_cast<float>(7.7) * 0.1f;
  ASSERT_NE(want, static_cast<float>(7.7 * static_cast<double>(0.1f)));
  const double f = Call("physics_fixture_create", {});
  CPhysicsFixture* fixture = PhysicsFixture_Find(static_cast<int32_t>(f));
  ASSERT_NE(fixture, nullptr);

  Call("physics_fixture_set_circle_shape", {f, 7.7});
  std::unique_ptr<b2Shape> shape = fixture->BuildShape("o");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->m_radius, want);

  Call("physics_fixture_set_box_shape", {f, 7.7, 7.7});
  shape = fixture->BuildShape("o");
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(static_cast<b2PolygonShape*>(shape.get())->m_vertices[2], b2Vec2(want, want));

  Call("physics_fixture_set_edge_shape", {f, 0, 0, 7.7, 7.7});
  ASSERT_EQ(fixture->PointCount(), 2);
  EXPECT_EQ(fixture->Points()[1], b2Vec2(want, want));

  Call("physics_fixture_set_polygon_shape", {f});
  Call("physics_fixture_add_point", {f, 7.7, 7.7});
  ASSERT_EQ(fixture->PointCount(), 1);
  EXPECT_EQ(fixture->Points()[0], b2Vec2(want, want));
  EXPECT_TRUE(Errors().empty());
}

// A world that physics_world_create gives a room whose settings have no
// physics makes saving the game the same fatal error as a physics room's.
TEST_F(PhysicsBuiltinsTest, SavingARoomWithAScriptMadeWorldIsTheFatalError) {
  ASSERT_FALSE(g_WorldGame.room->physics);
  const int32_t buffer = Buffer_Create(256, 1, 1);
  auto save = [&] {
    Error_ClearAborting();
    Buffer_Lookup(buffer)->Seek(BUFFER_SEEK_START, 0);
    return GameSave_ToBuffer(buffer);
  };
  const char* kText = "ERROR: game_save unavailable for rooms using physics";

  DropWorld();
  EXPECT_TRUE(save());
  EXPECT_FALSE(Error_Aborting()) << "no world";

  Call("physics_world_create", {0.1});
  ASSERT_NE(World(), nullptr);
  EXPECT_TRUE(save()) << "the record is still written";
  EXPECT_TRUE(Error_Aborting());
  EXPECT_NE(Error_LastText().find(kText), std::string::npos) << Error_LastText();
  Error_ClearAborting();
  g_Run.newRoom = kNewRoomNone;
  Buffer_Delete(buffer);
}

}  // namespace
