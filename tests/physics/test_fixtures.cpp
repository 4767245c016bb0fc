// Fixture definitions: ids, shapes and points, polygon validation, bodies
// from object settings, and shapes the library could not take.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/physics/physics_room.h"

namespace {

using PhysicsFixtureShapes = PhysicsRoom;
using PhysicsObjectBodies = PhysicsRoom;

TEST(PhysicsFixtureTable, IdsCountUpAndAreNeverReused) {
  CPhysicsFixture* a = PhysicsFixture_Create();
  CPhysicsFixture* b = PhysicsFixture_Create();
  const int32_t first = a->id;
  EXPECT_EQ(b->id, first + 1);
  EXPECT_TRUE(PhysicsFixture_Delete(first));
  EXPECT_EQ(PhysicsFixture_Find(first), nullptr);
  EXPECT_FALSE(PhysicsFixture_Delete(first));
  EXPECT_EQ(PhysicsFixture_Create()->id, b->id + 1);
  EXPECT_EQ(PhysicsFixture_Find(b->id), b);
}

// Run in a process of its own, the first definition takes id 1; ids never
// handed out, and ids whose storage was given back, name nothing.
TEST(PhysicsFixtureTable, IdsStartAtOneAndSurviveManyCreatesAndDeletes) {
  const int32_t first = PhysicsFixture_Create()->id;
  EXPECT_GE(first, 1);
  CPhysicsFixture* kept = PhysicsFixture_Create();
  // A body's definition is made and deleted again: enough of them to free
  // whole runs of ids around the definition still alive.
  int32_t last = kept->id;
  for (int i = 0; i < 1000; ++i) {
    last = PhysicsFixture_Create()->id;
    ASSERT_TRUE(PhysicsFixture_Delete(last));
  }
  EXPECT_EQ(last, kept->id + 1000);
  EXPECT_EQ(PhysicsFixture_Find(kept->id), kept);
  EXPECT_EQ(PhysicsFixture_Create()->id, last + 1);
  for (int32_t id : {0, -1, last, kept->id + 500, last + 2, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(PhysicsFixture_Find(id), nullptr) << id;
    EXPECT_FALSE(PhysicsFixture_Delete(id)) << id;
  }
}

TEST_F(PhysicsFixtureShapes, PolygonPointsMustRunClockwiseOnScreen) {
  CPhysicsFixture f(7);
  f.SetPolygonShape();
  EXPECT_EQ(f.PointCapacity(), 8);
  // y grows downward: (0,0) -> (1,0) -> (0,1) turns the way a clock does.
  EXPECT_TRUE(f.AddPoint(0, 0));
  EXPECT_TRUE(f.AddPoint(1, 0));
  EXPECT_TRUE(f.AddPoint(0, 1));
  EXPECT_TRUE(Errors().empty());

  CPhysicsFixture g(8);
  g.SetPolygonShape();
  g.AddPoint(0, 0);
  g.AddPoint(0, 1);
  EXPECT_FALSE(g.AddPoint(1, 0));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].text, "ERROR: The polygon shape for fixture 8 is concave or ordered anti-clockwise");
  EXPECT_EQ(g.PointCount(), 3);  // the point stays
}

TEST_F(PhysicsFixtureShapes, NinthPolygonPointIsRefused) {
  CPhysicsFixture f(1);
  f.SetPolygonShape();
  for (int i = 0; i < 8; ++i) {
    double a = i * 2 * 3.14159265 / 8;  // clockwise on screen (y down)
    EXPECT_TRUE(f.AddPoint(float(std::cos(a)), float(std::sin(a)))) << i;
  }
  EXPECT_FALSE(f.AddPoint(0, 0));
  EXPECT_EQ(f.PointCount(), 8);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PhysicsFixtureShapes, ChainCapacityGrowsByHalf) {
  CPhysicsFixture f(1);
  f.SetChainShape(false);
  std::vector<int32_t> capacities;
  for (int i = 0; i < 19; ++i) {
    f.AddPoint(float(i), 0);
    capacities.push_back(f.PointCapacity());
  }
  EXPECT_EQ(capacities[7], 8);
  EXPECT_EQ(capacities[8], 12);
  EXPECT_EQ(capacities[12], 18);
  EXPECT_EQ(capacities[18], 27);
}

TEST_F(PhysicsFixtureShapes, OtherShapesTakeNoPointsAndShapeChangesDropThem) {
  CPhysicsFixture f(1);
  EXPECT_FALSE(f.AddPoint(0, 0));
  ASSERT_TRUE(f.SetEdgeShape(0, 0, 1, 0));
  EXPECT_EQ(f.PointCount(), 2);
  EXPECT_FALSE(f.AddPoint(0, 1));
  ASSERT_TRUE(f.SetCircleShape(2));
  EXPECT_EQ(f.PointCount(), 0);
  EXPECT_FALSE(f.AddPoint(0, 0));
}

// Every one of these would trip an assertion in the library and end the
// process; each is refused with a message instead, and nothing is bound.
TEST_F(PhysicsFixtureShapes, ShapesTheLibraryCannotTakeAreRefused) {
  int32_t obj = AddObject("obj_crate");
  CInstance* inst = AddInstance(obj, 0, 0);
  const float nan = std::nanf(""), inf = INFINITY;

  CPhysicsFixture f(1);
  EXPECT_FALSE(f.SetCircleShape(nan));
  EXPECT_FALSE(f.SetCircleShape(-1));
  EXPECT_FALSE(f.SetBoxShape(0, 1));
  EXPECT_FALSE(f.SetBoxShape(1, inf));
  EXPECT_FALSE(f.SetBoxShape(-1, 1));
  EXPECT_FALSE(f.SetEdgeShape(0, 0, 0, 0));
  EXPECT_FALSE(f.SetEdgeShape(0, nan, 1, 0));
  EXPECT_EQ(f.ShapeKind(), FixtureShapeKind::kNone);
  f.SetPolygonShape();
  EXPECT_FALSE(f.AddPoint(nan, 0));
  EXPECT_EQ(f.PointCount(), 0);

  struct Case {
    const char* name;
    std::function<void(CPhysicsFixture&)> build;
    const char* text;
    bool fatal;
  } cases[] = {
      {"empty polygon", [](CPhysicsFixture& d) { d.SetPolygonShape(); },
       "Too few vertices in polygon shape fixture for obj_crate", true},
      {"two points",
       [](CPhysicsFixture& d) {
         d.SetPolygonShape();
         d.AddPoint(0, 0);
         d.AddPoint(1, 0);
       },
       "Too few vertices in polygon shape fixture for obj_crate", true},
      {"points on a line",
       [](CPhysicsFixture& d) {
         d.SetPolygonShape();
         d.AddPoint(0, 0);
         d.AddPoint(1, 0);
         d.AddPoint(2, 0);
       },
       "The polygon shape fixture for obj_crate has points on one line or on top of each other", false},
      {"welded points",
       [](CPhysicsFixture& d) {
         d.SetPolygonShape();
         d.AddPoint(0, 0);
         d.AddPoint(0.001f, 0);
         d.AddPoint(0, 0.001f);
       },
       "The polygon shape fixture for obj_crate has points on one line or on top of each other", false},
      {"chain of one point",
       [](CPhysicsFixture& d) {
         d.SetChainShape(false);
         d.AddPoint(0, 0);
       },
       "The chain shape fixture for obj_crate needs at least 2 points, none closer to the next than the "
       "collision margin",
       false},
      {"loop of two points",
       [](CPhysicsFixture& d) {
         d.SetChainShape(true);
         d.AddPoint(0, 0);
         d.AddPoint(1, 0);
       },
       "The chain shape fixture for obj_crate needs at least 3 points, none closer to the next than the "
       "collision margin",
       false},
      {"chain with a repeated point",
       [](CPhysicsFixture& d) {
         d.SetChainShape(false);
         d.AddPoint(0, 0);
         d.AddPoint(1, 0);
         d.AddPoint(1, 0);
       },
       "The chain shape fixture for obj_crate needs at least 2 points, none closer to the next than the "
       "collision margin",
       false},
      {"negative density",
       [](CPhysicsFixture& d) {
         d.SetCircleShape(1);
         d.density = -1;
       },
       "Cannot bind fixture 99 to obj_crate: density and damping must be finite and not negative, friction and "
       "restitution finite",
       false},
      {"nan friction",
       [](CPhysicsFixture& d) {
         d.SetCircleShape(1);
         d.friction = std::nanf("");
       },
       "Cannot bind fixture 99 to obj_crate: density and damping must be finite and not negative, friction and "
       "restitution finite",
       false},
  };
  for (const Case& c : cases) {
    Errors().clear();
    CPhysicsFixture d(99);
    c.build(d);
    Errors().clear();
    EXPECT_EQ(World()->BindFixture(&d, inst, 0, 0), -1) << c.name;
    ASSERT_EQ(Errors().size(), 1u) << c.name;
    EXPECT_EQ(Errors()[0].text, c.text) << c.name;
    EXPECT_EQ(Errors()[0].fatal, c.fatal) << c.name;
    EXPECT_EQ(Phys(inst), nullptr) << c.name;
  }
  // A body at a position that is not a number.
  inst->x = nan;
  CPhysicsFixture d(100);
  d.SetCircleShape(1);
  Errors().clear();
  EXPECT_EQ(World()->BindFixture(&d, inst, 0, 0), -1);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].text,
            "Cannot create a physics body for obj_crate: its position or angle is not a finite number");

  // Usable shapes of every kind bind and step.
  inst->x = 0;
  CPhysicsFixture chain(101);
  chain.SetChainShape(true);
  for (auto [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}}) chain.AddPoint(x, y);
  EXPECT_EQ(World()->BindFixture(&chain, inst, 0, 0), 0);
  CPhysicsFixture edge(102);
  edge.SetEdgeShape(0, 2, 3, 2);
  EXPECT_EQ(World()->BindFixture(&edge, inst, 0, 0), 1);
  Step(3);
}

// A definition with no shape ends the game with its text shown as it
// stands, not as an error of the running event.
TEST_F(PhysicsObjectBodies, BindingNoShapeEndsTheGame) {
  CInstance* inst = AddInstance(AddObject("obj_crate"), 0, 0);
  CPhysicsFixture none(98);
  ShownText().clear();
  EXPECT_EQ(World()->BindFixture(&none, inst, 0, 0), -1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ShownText(), "No fixture shape data present for obj_crate\n");
  EXPECT_TRUE(Error_Aborting());
  EXPECT_EQ(g_Run.newRoom, kNewRoomQuit);
  EXPECT_EQ(Phys(inst), nullptr);
  Error_ClearAborting();
  g_Run.newRoom = kNewRoomNone;
}

TEST_F(PhysicsObjectBodies, NonFiniteMovesAndMassesAreIgnored) {
  CInstance* inst = AddInstance(AddObject("o"), 10, 10);
  BindBox(inst, 5, 5, 1);
  CPhysicsObject* p = Phys(inst);
  const float nan = std::nanf("");
  p->SetPosition(nan, 0);
  p->SetRotation(INFINITY);
  p->SetLinearVelocity(nan, 0);
  p->ApplyForce(0, 0, nan, 0);
  EXPECT_FALSE(p->SetMassProperties(1, 0, 0, nan));
  // Inertia about the centre would be below zero.
  EXPECT_FALSE(p->SetMassProperties(1, 2, 0, 1));
  EXPECT_TRUE(p->SetMassProperties(2, 0, 0, 1));
  EXPECT_FLOAT_EQ(p->body->GetMass(), 2);
  p->SetFixtureDensity(0, -1);
  EXPECT_EQ(Errors().size(), 1u);
  Step(2);
  EXPECT_TRUE(std::isfinite(inst->x) && std::isfinite(inst->y));
}

// The bodies an instance gets when it is placed in a room with a world, and
// again when its body is made anew.
TEST_F(PhysicsObjectBodies, BodiesFromObjectSettings) {
  int32_t poly = AddObject("obj_poly");
  package::ObjectPhysics& s = PhysicsSettings(poly);
  s.shape = 2;
  s.density = 1;
  s.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};  // clockwise on screen
  CInstance* normal = AddInstance(poly, 0, 0);
  ASSERT_NE(Phys(normal), nullptr);
  // A mirrored instance adds its points in reverse order and still passes.
  CInstance* mirrored = AddInstance(poly, 50, 0);
  mirrored->image_xscale = -1;
  Physics_InstanceRecreateBody(mirrored);
  ASSERT_NE(Phys(mirrored), nullptr);
  EXPECT_TRUE(Errors().empty());
  EXPECT_NEAR(Phys(mirrored)->body->GetMass(), 1.0, 1e-5);

  int32_t ball = AddObject("obj_ball");
  package::ObjectPhysics& c = PhysicsSettings(ball);
  c.shape = 0;
  c.points = {{8, 8}, {8, 0}};  // centre, then radius
  c.kinematic = true;
  c.density = 0;
  CInstance* b = AddInstance(ball, 100, 100);
  EXPECT_TRUE(Errors().empty());
  b->image_xscale = 2;
  ShownText().clear();
  Physics_InstanceRecreateBody(b);
  // Shown as it stands, not as an error of the running event.
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ShownText(),
            "Image scale for physics object using circle collision should not vary across axes: obj_ball\n");
  ASSERT_NE(Phys(b), nullptr);
  EXPECT_EQ(Phys(b)->body->GetType(), b2_kinematicBody);
  EXPECT_FLOAT_EQ(Phys(b)->body->GetFixtureList()->GetShape()->m_radius, 0.8f);
  EXPECT_FLOAT_EQ(Phys(b)->offsetX, -8);

  // Too few circle points: the message, nothing read past the list, and the
  // body still made (centre from the one point, radius 0; no points: at the
  // origin).
  for (const auto& [points, offset] : {std::pair{std::vector<std::array<float, 2>>{{8, 8}}, -8.0f},
                                       std::pair{std::vector<std::array<float, 2>>{}, 0.0f}}) {
    c.points = points;
    ShownText().clear();
    CInstance* broken = AddInstance(ball, 0, 0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(ShownText(), "Corrupt shape data for obj_ball\n");
    EXPECT_FALSE(Error_Aborting());
    ASSERT_NE(Phys(broken), nullptr);
    EXPECT_FLOAT_EQ(Phys(broken)->body->GetFixtureList()->GetShape()->m_radius, 0.0f);
    EXPECT_FLOAT_EQ(Phys(broken)->offsetX, offset);
  }

  // Both scales negative (a mirrored sprite): the radius keeps its size.
  c.points = {{8, 8}, {8, 0}};
  Errors().clear();
  CInstance* mirroredBall = AddInstance(ball, 0, 0);
  mirroredBall->image_xscale = mirroredBall->image_yscale = -1;
  Physics_InstanceRecreateBody(mirroredBall);
  EXPECT_TRUE(Errors().empty());
  ASSERT_NE(Phys(mirroredBall), nullptr);
  EXPECT_FLOAT_EQ(Phys(mirroredBall)->body->GetFixtureList()->GetShape()->m_radius, 0.8f);

  // No sprite: no body.
  CInstance* unseen = AddInstance(poly, 0, 0);
  unseen->sprite_index = -1;
  Physics_InstanceRecreateBody(unseen);
  EXPECT_EQ(Phys(unseen), nullptr);
  // No world: no body.
  DropWorld();
  EXPECT_EQ(Phys(normal), nullptr);
  EXPECT_EQ(Phys(AddInstance(poly, 0, 0)), nullptr);
}

}  // namespace
