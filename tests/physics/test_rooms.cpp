// Physics over the world's own instances, objects and rooms: the calls the
// world's frame, rooms and instances make.
#include "runner/physics/physics_rooms.h"

#include "runner/physics/physics_install.h"
#include "runner/physics/physics_vars.h"
#include "runner/physics/physics_world.h"
#include "runner/shell/services/physics.h"
#include "runner/world/commands.h"
#include "runner/world/game.h"
#include "runner/world/world_lifetime.h"
#include "tests/world/world_fixture.h"

using namespace wt;

namespace {

constexpr int kBall = 0, kGround = 1, kGhost = 2;
constexpr int Ball = 100001, Ground = 100002, Ghost = 100003;

class PhysicsOnWorld : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    SpriteFacts facts;
    facts.frameCount = 1;
    facts.width = facts.height = 20;
    Draw_SetSpriteFacts(0, facts);
  }
  void TearDown() override {
    if (g_WorldGame.room) Physics_RoomEnded(g_WorldGame.room);
    for (CInstance* i = g_WorldGame.room ? g_WorldGame.room->active.head : nullptr; i; i = i->next)
      Physics_InstanceDestroyed(i);
    Draw_ClearResourceFacts();
    WorldTest::TearDown();
  }
  CObject* PhysicsObj(int index, const char* name, float density) {
    CObject* o = Obj(index, name);
    o->spriteIndex = 0;
    o->physics.enabled = true;
    o->physics.shape = 1;
    o->physics.density = density;
    o->physics.linearDamping = 0;  // free fall, for exact frame counts
    o->physics.points = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    return o;
  }
};

TEST_F(PhysicsOnWorld, ABallFallsOntoTheGroundAndRaisesItsCollisionEvent) {
  PhysicsObj(kBall, "obj_ball", 1);
  PhysicsObj(kGround, "obj_ground", 0)->physics.points = {{-100, -10}, {100, -10}, {100, 10}, {-100, 10}};
  PhysicsObj(kGhost, "obj_ghost", 1);
  On(kBall, kEventCollision, kGround);
  Room(0, {{kBall, Ball, 0, 0}, {kGround, Ground, 0, 100}, {kGhost, Ghost, 300, 0}});
  CRoom* room = Room_Data(0);
  room->physics = true;
  room->gravityY = 10;
  room->pixelsToMetres = 0.1f;
  room->speed = 30;
  Order({0});
  Object_Lists_Build();
  StartGame();
  ASSERT_NE(g_WorldGame.room, nullptr);
  // What the room's start does once the world is wired in.
  Physics_RoomStarted(g_WorldGame.room);
  ASSERT_NE(Physics_RoomWorld(g_WorldGame.room), nullptr);
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next) Physics_InstanceCreateBody(i);

  CInstance* ball = Instance_Find(Ball);
  CInstance* ghost = Instance_Find(Ghost);
  double dynamic = 0;
  ASSERT_TRUE(PhysicsVar_Get(ball, PhysicsVar::kDynamic, 0, &dynamic));
  EXPECT_EQ(dynamic, 1);
  Log().clear();
  int firstCollision = 0;
  for (int frame = 1; frame <= 120; ++frame) {
    ASSERT_TRUE(Physics_MotionStage(false));
    if (!firstCollision) {
      for (const Entry& e : Log()) {
        if (e.type == kEventCollision) firstCollision = frame;
      }
    }
  }
  // Bottom 10 px below the centre, 80 px above the ground's top: frame 38
  // (37*38/18 = 78.1 < 80 <= 38*39/18 = 82.3).
  EXPECT_EQ(firstCollision, 38);
  EXPECT_NEAR(ball->y, 80, 0.3);
  // The ghost has no collision event, so it has no category and falls on.
  EXPECT_NEAR(ghost->y, 120.0 * 121 / 18, 0.01);
  for (const Entry& e : Log()) {
    EXPECT_EQ(e.type, kEventCollision);
    EXPECT_EQ(e.self, Ball);
    EXPECT_EQ(e.subtype, kGround);
  }
  // Destroying an instance takes its body out of the world.
  const int bodies = Physics_RoomWorld(g_WorldGame.room)->World()->GetBodyCount();
  Physics_InstanceDestroyed(ball);
  EXPECT_EQ(Physics_RoomWorld(g_WorldGame.room)->World()->GetBodyCount(), bodies - 1);
  EXPECT_TRUE(Physics_MotionStage(false));
}

// Through the physics services the program installs: the instances placed in
// a physics room have their bodies when their Create events run, with no call
// of the test's own.
TEST_F(PhysicsOnWorld, InstancesPlacedInAPhysicsRoomHaveTheirBodiesFromTheStart) {
  PhysicsObj(kBall, "obj_ball", 1);
  PhysicsObj(kGround, "obj_ground", 0);
  Obj(kGhost, "obj_plain");
  double dynamicAtCreate = -1;
  On(kBall, kEventCreate, 0,
     [&](CInstance* self, CInstance*) { PhysicsVar_Get(self, PhysicsVar::kDynamic, 0, &dynamicAtCreate); });
  Room(0, {{kBall, Ball, 0, 0}, {kGround, Ground, 0, 100}, {kGhost, Ghost, 300, 0}});
  CRoom* room = Room_Data(0);
  room->physics = true;
  room->gravityY = 10;
  room->pixelsToMetres = 0.1f;
  Order({0});
  Object_Lists_Build();
  Physics_InstallServices(Physics_ServiceTable());
  StartGame();
  ASSERT_NE(Physics_RoomWorld(g_WorldGame.room), nullptr);
  EXPECT_EQ(dynamicAtCreate, 1);
  EXPECT_EQ(Physics_RoomWorld(g_WorldGame.room)->World()->GetBodyCount(), 2);  // the plain object has none
  EXPECT_EQ(Instance_Find(Ghost)->physicsObject, nullptr);
  Physics_InstallServices(PhysicsInterface{});
}

// instance_change into an object that uses physics gives the instance that
// object's body; into one that does not, it takes the old body away.
TEST_F(PhysicsOnWorld, ChangingTheObjectMakesOrDropsTheBody) {
  PhysicsObj(kBall, "obj_ball", 1);
  Obj(kGhost, "obj_plain")->spriteIndex = 0;
  Room(0, {{kBall, Ball, 0, 0}, {kGhost, Ghost, 300, 0}});
  CRoom* room = Room_Data(0);
  room->physics = true;
  room->gravityY = 10;
  room->pixelsToMetres = 0.1f;
  Order({0});
  Physics_InstallServices(Physics_ServiceTable());
  StartGame();
  const b2World* world = Physics_RoomWorld(g_WorldGame.room)->World();
  CInstance* plain = Instance_Find(Ghost);
  ASSERT_EQ(plain->physicsObject, nullptr);
  ASSERT_EQ(world->GetBodyCount(), 1);

  Command_InstanceChange(plain, kBall, false);
  EXPECT_NE(plain->physicsObject, nullptr);
  EXPECT_EQ(world->GetBodyCount(), 2);
  double dynamic = 0;
  EXPECT_TRUE(PhysicsVar_Get(plain, PhysicsVar::kDynamic, 0, &dynamic));
  EXPECT_EQ(dynamic, 1);

  Command_InstanceChange(plain, kGhost, false);
  EXPECT_EQ(plain->physicsObject, nullptr);
  EXPECT_EQ(world->GetBodyCount(), 1) << "only the ball's own body is left";
  Physics_InstallServices(PhysicsInterface{});
}

// The body's own facts are read from the body, also while the current room
// has no physics world; the phy_* variables then read and write the body's
// own state but nothing in room units, which needs the room's scale.
TEST_F(PhysicsOnWorld, BodyFactsAreTheBodysOwnInAnyRoom) {
  PhysicsObj(kBall, "obj_ball", 1);
  Room(0, {{kBall, Ball, 0, 0}});
  CRoom* room = Room_Data(0);
  room->physics = true;
  room->pixelsToMetres = 0.1f;
  Order({0});
  Object_Lists_Build();
  StartGame();
  Physics_RoomStarted(g_WorldGame.room);
  CInstance* ball = Instance_Find(Ball);
  Physics_InstanceCreateBody(ball);
  ASSERT_NE(Physics_ObjectOf(ball), nullptr);
  b2Body* body = Physics_ObjectOf(ball)->body;
  body->SetTransform(body->GetPosition(), 0.75f);
  body->SetAngularVelocity(-1.5f);
  body->SetBullet(true);

  CRoom* const current = g_WorldGame.room;
  for (bool inWorld : {true, false}) {
    SCOPED_TRACE(inWorld ? "in its world's room" : "in a room without a world");
    g_WorldGame.room = inWorld ? current : nullptr;
    double mass = 0;
    EXPECT_TRUE(PhysicsVar_Get(ball, PhysicsVar::kMass, 0, &mass));
    EXPECT_FLOAT_EQ(mass, 4);
    double bullet = 0;
    EXPECT_TRUE(PhysicsVar_Get(ball, PhysicsVar::kBullet, 0, &bullet));
    EXPECT_EQ(bullet, 1);
    double x = -1;
    EXPECT_EQ(PhysicsVar_Get(ball, PhysicsVar::kPositionX, 0, &x), inWorld);
    EXPECT_EQ(x, inWorld ? 0 : -1);
    double points = -1;
    EXPECT_EQ(PhysicsVar_Get(ball, PhysicsVar::kCollisionPoints, 0, &points), inWorld);
    PhysicsBodyFacts facts;
    ASSERT_TRUE(PhysicsBody_Facts(ball, &facts));
    EXPECT_TRUE(facts.active);
    EXPECT_FALSE(facts.fixedRotation);
    EXPECT_TRUE(facts.bullet);
    EXPECT_TRUE(facts.dynamic);
    EXPECT_FALSE(facts.kinematic);
    EXPECT_TRUE(facts.awake);
    EXPECT_FLOAT_EQ(facts.angle, 0.75);
    EXPECT_FLOAT_EQ(facts.angularVelocity, -1.5);
    // A 2 m square of density 1, centred on its origin.
    EXPECT_FLOAT_EQ(facts.mass, 4);
    EXPECT_FLOAT_EQ(facts.inertia, 4 * (4 + 4) / 12.0);
  }
  // Without the room's world: the body's flags change, its position does not.
  g_WorldGame.room = nullptr;
  EXPECT_TRUE(PhysicsVar_Set(ball, PhysicsVar::kActive, 0));
  EXPECT_FALSE(body->IsEnabled());
  EXPECT_FALSE(PhysicsVar_Set(ball, PhysicsVar::kPositionX, 50));
  EXPECT_EQ(body->GetPosition().x, 0);
  g_WorldGame.room = current;
  PhysicsBodyFacts none;
  EXPECT_FALSE(PhysicsBody_Facts(nullptr, &none));
  // The program reaches them through its service table.
  EXPECT_EQ(Physics_ServiceTable().bodyFacts, &PhysicsBody_Facts);
}

TEST_F(PhysicsOnWorld, RoomsWithoutPhysicsHaveNoWorld) {
  Obj(kBall, "obj_ball");
  Room(0, {{kBall, Ball, 0, 0}});
  Order({0});
  StartGame();
  Physics_RoomStarted(g_WorldGame.room);
  EXPECT_EQ(Physics_RoomWorld(g_WorldGame.room), nullptr);
  EXPECT_FALSE(Physics_MotionStage(false));
  Physics_InstanceCreateBody(Instance_Find(Ball));
  EXPECT_EQ(Instance_Find(Ball)->physicsObject, nullptr);
}

}  // namespace
