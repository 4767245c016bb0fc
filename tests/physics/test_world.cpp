// The world step, bodies, categories, contacts and collision events, on the
// world's own instances and objects.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "tests/physics/physics_room.h"

namespace {

class PhysicsWorldTest : public PhysicsRoom {
 protected:
  // Empties the room: no instances, a new world.
  void Restart(float scale, int32_t updateSpeed) {
    while (!instances.empty()) DestroyInstance(instances.back());
    events.clear();
    onCollision = nullptr;
    MakeWorld(scale, updateSpeed);
  }
  // Thirty boxes and circles falling onto a ground.
  void BuildPile(int32_t box, int32_t ground) {
    BindBox(AddInstance(ground, 0, 300), 400, 20, 0);
    for (int i = 0; i < 30; ++i) {
      const int row = i / 6;
      CInstance* b = AddInstance(box, (i % 6) * 23 - 60 + row * 3, -i * 25);
      b->image_angle = static_cast<float>(i * 7);
      if (i % 3 == 0) BindCircle(b, 8, 1);
      else BindBox(b, 9, 7, 1 + i % 4);
    }
  }
};

// Scale 0.1 and gravity 10 m/s^2 make 100 px/s^2; one 1/30 s step per frame.
// Semi-implicit Euler drops the box n(n+1)/18 px after n frames, so a box whose
// bottom starts 90 px above the ground first touches it in frame 40
// (39*40/18 = 86.7 < 90 <= 40*41/18 = 91.1).
TEST_F(PhysicsWorldTest, FallingBoxLandsOnStaticGroundAtTheExpectedFrame) {
  int32_t box = AddObject("box");
  int32_t ground = AddObject("ground");
  Collide(box, ground);
  CInstance* b = AddInstance(box, 0, 0);
  CInstance* g = AddInstance(ground, 0, 150);
  ASSERT_EQ(BindBox(b, 10, 10, 1), 0);
  ASSERT_EQ(BindBox(g, 200, 50, 0), 0);
  EXPECT_EQ(Phys(b)->body->GetType(), b2_dynamicBody);
  EXPECT_EQ(Phys(g)->body->GetType(), b2_staticBody);

  int firstEventFrame = 0;
  for (int frame = 1; frame <= 150 && firstEventFrame == 0; ++frame) {
    Step();
    if (!events.empty()) firstEventFrame = frame;
    if (frame == 39) {
      EXPECT_NEAR(b->y, 39.0 * 40 / 18, 1e-3);
    }
  }
  EXPECT_EQ(firstEventFrame, 40);
  // Both sides get the event, each with the other's object as subtype.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].self, b->id);
  EXPECT_EQ(events[0].subtype, ground);
  EXPECT_EQ(events[1].self, g->id);
  EXPECT_EQ(events[1].subtype, box);
  EXPECT_EQ(events[0].points, 2);

  Step(120);
  // Resting: the box's bottom on the ground's top (y 100), within the
  // library's skin of 0.01 m per polygon (0.1 px each) and its slop.
  EXPECT_NEAR(b->y, 90.0, 0.3);
  EXPECT_NEAR(b->x, 0.0, 1e-3);
  EXPECT_NEAR(b->image_angle, 0.0, 1e-3);
  EXPECT_EQ(g->y, 150);
}

// The overlap test's place: each coordinate narrowed to single precision and
// multiplied by the scale there, the angle narrowed and turned into radians
// with the single-precision pi; formed in double precision and rounded once
// these came out a step of the last bit away.
TEST_F(PhysicsWorldTest, OverlapTransformIsFormedInSinglePrecision) {
  struct Case {
    double x, y, degrees;
    float scale, wantX, wantY, wantRadians;
  } cases[] = {
      {7.7, 0.1, 0.3, 0.1f, 0.769999981f, 0.0100000007f,
       0.00523598818f},  // double: 0.770000041, 0.00999999978, 0.00523598772
      {7.7, 0.1, 1.3, 0.05f, 0.38499999f, 0.00500000035f, 0.0226892792f},  // 0.38500002, 0.00499999989, 0.022689281
  };
  for (const Case& c : cases) {
    const b2Transform t = MakeWorld(c.scale).OverlapTransform(c.x, c.y, c.degrees);
    EXPECT_EQ(t.p.x, c.wantX) << c.degrees;
    EXPECT_EQ(t.p.y, c.wantY) << c.degrees;
    const b2Rot want(c.wantRadians);
    EXPECT_EQ(t.q.s, want.s) << c.degrees;
    EXPECT_EQ(t.q.c, want.c) << c.degrees;
  }
}

TEST_F(PhysicsWorldTest, SubStepsFollowTheUpdateSpeedOverTheRoomSpeed) {
  // A box resting on the ground records one two-point manifold per step.
  struct Case {
    int32_t updateSpeed, roomSpeed, steps;
  } cases[] = {{30, 30, 1}, {60, 30, 2}, {100, 30, 4}, {30, 60, 1}};
  const int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, ground);
  for (const Case& c : cases) {
    Restart(0.1f, c.updateSpeed);
    SetRoomSpeed(c.roomSpeed);
    CInstance* b = AddInstance(box, 0, 89.8);
    BindBox(b, 10, 10, 1);
    BindBox(AddInstance(ground, 0, 150), 200, 50, 0);
    Step(3);
    events.clear();
    Step();
    ASSERT_EQ(events.size(), 2u) << c.updateSpeed << "/" << c.roomSpeed;
    EXPECT_EQ(events[0].points, 2 * c.steps) << c.updateSpeed << "/" << c.roomSpeed;
  }
}

TEST_F(PhysicsWorldTest, NinthManifoldInAFrameIsDroppedWithAWarning) {
  World()->updateSpeed = 270;  // nine steps per frame at room speed 30
  int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, ground);
  BindBox(AddInstance(box, 0, 89.8), 10, 10, 1);
  BindBox(AddInstance(ground, 0, 150), 200, 50, 0);
  Step(2);
  DebugOutput().clear();
  events.clear();
  Step();
  ASSERT_EQ(DebugOutput().size(), 1u);
  EXPECT_EQ(DebugOutput()[0], "WARNING: Too many manifolds in collision\n");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].points, 16);
}

TEST_F(PhysicsWorldTest, RoomSpeedZeroAndPauseStopTheWorld) {
  int32_t box = AddObject("box");
  CInstance* b = AddInstance(box, 0, 0);
  StartPath(b, 4);
  BindBox(b, 10, 10, 1);
  SetRoomSpeed(0);
  Step(5, true);
  EXPECT_EQ(b->y, 0);
  EXPECT_EQ(b->x, 0);  // no path step either

  SetRoomSpeed(30);
  World()->paused = true;
  Step(1, true);
  // The path still moves the instance; the dynamic body is not stepped or
  // written back.
  EXPECT_FLOAT_EQ(b->x, 4);
  EXPECT_EQ(Phys(b)->body->GetPosition().y, 0);
}

// A paused world raises no collision events: a box resting on the ground
// raises its pair every frame, none while the world is paused, and again
// once it runs.
TEST_F(PhysicsWorldTest, APausedWorldRaisesNoCollisionEvents) {
  const int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, ground);
  CInstance* b = AddInstance(box, 0, 89.8);
  BindBox(b, 10, 10, 1);
  BindBox(AddInstance(ground, 0, 150), 200, 50, 0);
  Step(3);
  events.clear();
  Step();
  ASSERT_EQ(events.size(), 2u);
  events.clear();
  World()->paused = true;
  const float y = b->y;
  Step(3);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(b->y, y);
  World()->paused = false;
  Step();
  EXPECT_EQ(events.size(), 2u);
}

// With no steps per second the library does not step, but the frame still
// stores previous positions, clears forces and writes bodies back.
TEST_F(PhysicsWorldTest, UpdateSpeedZeroStillWritesBodiesBack) {
  World()->updateSpeed = 0;
  int32_t box = AddObject("box");
  CInstance* b = AddInstance(box, 0, 0);
  BindBox(b, 10, 10, 1);
  b2Body* body = Phys(b)->body;
  body->SetTransform(b2Vec2(5, 2), 0);
  body->ApplyForceToCenter(b2Vec2(100, 0), true);
  Step();
  EXPECT_FLOAT_EQ(body->GetPosition().x, 5);  // not stepped: gravity did not act
  EXPECT_FLOAT_EQ(body->GetPosition().y, 2);
  EXPECT_NEAR(b->x, 50, 1e-4);  // written back
  EXPECT_NEAR(b->y, 20, 1e-4);
  EXPECT_FLOAT_EQ(Phys(b)->previousX, 5);
  EXPECT_FLOAT_EQ(Phys(b)->previousY, 2);
  EXPECT_EQ(body->GetLinearVelocity().x, 0);
  World()->updateSpeed = 30;
  Step();
  EXPECT_EQ(body->GetLinearVelocity().x, 0) << "the force was cleared, not applied in a later step";
}

TEST_F(PhysicsWorldTest, PathMovesKinematicBodies) {
  World()->SetGravity(0, 0);
  int32_t mover = AddObject("mover");
  CInstance* m = AddInstance(mover, 10, 20);
  StartPath(m, 4);
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetBoxShape(1, 1);
  f->kinematic = true;
  World()->BindFixture(f, m, 0, 0);
  PhysicsFixture_Delete(f->id);
  ASSERT_EQ(Phys(m)->body->GetType(), b2_kinematicBody);
  Step(1, true);
  EXPECT_FLOAT_EQ(Phys(m)->body->GetPosition().x, 1.4f);
  EXPECT_NEAR(m->x, 14, 1e-4);
}

// A dynamic body's instance takes its path step as an instance only; the
// write-back then puts it where its body is. A paused world still moves the
// instance along its path, and writes nothing back and stores no previous
// position.
TEST_F(PhysicsWorldTest, PathStepsADynamicBodysInstanceOnlyUntilTheWriteBack) {
  World()->SetGravity(0, 0);
  CInstance* m = AddInstance(AddObject("mover"), 10, 20);
  StartPath(m, 4);
  BindBox(m, 10, 10, 1);
  Phys(m)->body->SetTransform(b2Vec2(3, 2), 0);
  Step(1, true);
  EXPECT_FLOAT_EQ(Phys(m)->body->GetPosition().x, 3.0f);  // the path did not move the body
  EXPECT_NEAR(m->x, 30, 1e-4);
  EXPECT_NEAR(m->y, 20, 1e-4);
  EXPECT_FLOAT_EQ(Phys(m)->previousX, 3.0f);

  World()->paused = true;
  Phys(m)->body->SetTransform(b2Vec2(5, 2), 0);
  Step(1, true);
  EXPECT_NEAR(m->x, 18, 1e-4);  // the path's second step from its start at x 10
  EXPECT_FLOAT_EQ(Phys(m)->previousX, 3.0f);
}

// An instance destroyed earlier in the frame (or deactivated) waits in the
// active list for the removal pass: the path pass leaves it and its body
// where they are, as every other stage of the frame does.
TEST_F(PhysicsWorldTest, PathPassSkipsDestroyedAndDeactivatedInstances) {
  World()->SetGravity(0, 0);
  const int32_t mover = AddObject("mover");
  CInstance* destroyed = AddInstance(mover, 10, 20);
  CInstance* deactivated = AddInstance(mover, 10, 50);
  CInstance* live = AddInstance(mover, 10, 80);
  for (CInstance* i : {destroyed, deactivated, live}) {
    StartPath(i, 4);
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(1, 1);
    f->kinematic = true;
    World()->BindFixture(f, i, 0, 0);
    PhysicsFixture_Delete(f->id);
  }
  destroyed->MarkForRemoval();
  deactivated->deactivated = 1;
  Step(1, true);
  for (CInstance* i : {destroyed, deactivated}) {
    EXPECT_FLOAT_EQ(i->x, 10) << i->id;
    EXPECT_FLOAT_EQ(Phys(i)->body->GetPosition().x, 1.0f) << i->id;
  }
  EXPECT_FLOAT_EQ(live->x, 14);
  EXPECT_FLOAT_EQ(Phys(live)->body->GetPosition().x, 1.4f);
  deactivated->deactivated = 0;
}

TEST_F(PhysicsWorldTest, WriteBackRotatesTheBodyOffset) {
  World()->SetGravity(0, 0);
  int32_t obj = AddObject("spinner");
  CInstance* s = AddInstance(obj, 100, 100);
  // Instance 10 px right of the body origin.
  BindBox(s, 5, 5, 1, 10, 0);
  EXPECT_FLOAT_EQ(Phys(s)->body->GetPosition().x, 9.0f);
  Phys(s)->SetRotation(90);  // body angle +pi/2
  Step();
  EXPECT_NEAR(s->x, 90.0, 1e-4);
  EXPECT_NEAR(s->y, 110.0, 1e-4);
  EXPECT_NEAR(s->image_angle, -90.0, 1e-4);
}

// Two dynamic boxes resting on each other: one record per frame with one
// manifold, so one event on each box; once both sleep, none.
TEST_F(PhysicsWorldTest, RestingBoxesRaiseOneEventPairPerFrameUntilTheySleep) {
  const int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, box);
  Collide(box, ground);
  CInstance* lower = AddInstance(box, 0, 80);
  CInstance* upper = AddInstance(box, 0, 69.9);
  BindBox(AddInstance(ground, 0, 150), 200, 50, 0);
  BindBox(lower, 10, 10, 1);
  BindBox(upper, 10, 10, 1);
  const auto betweenBoxes = [&] {
    std::vector<CollisionEventRecord> out;
    for (const CollisionEventRecord& e : events) {
      const bool self = e.self == lower->id || e.self == upper->id;
      const bool other = e.other == lower->id || e.other == upper->id;
      if (self && other) out.push_back(e);
    }
    return out;
  };
  Step(20);
  ASSERT_TRUE(Phys(upper)->body->IsAwake());
  events.clear();
  Step();
  const auto pair = betweenBoxes();
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_NE(pair[0].self, pair[1].self);
  EXPECT_EQ(pair[0].points, 2);  // a single manifold of the two corners
  for (int frame = 0; frame < 300 && (Phys(upper)->body->IsAwake() || Phys(lower)->body->IsAwake()); ++frame) Step();
  ASSERT_FALSE(Phys(upper)->body->IsAwake());
  ASSERT_FALSE(Phys(lower)->body->IsAwake());
  events.clear();
  Step(3);
  EXPECT_TRUE(events.empty());
}

TEST_F(PhysicsWorldTest, GravityWakesSleepingBodiesUnlessZero) {
  int32_t obj = AddObject("box");
  CInstance* b = AddInstance(obj, 0, 0);
  BindBox(b, 5, 5, 1);
  Phys(b)->body->SetAwake(false);
  World()->SetGravity(0, 0);
  EXPECT_FALSE(Phys(b)->body->IsAwake());
  World()->SetGravity(0, 5);
  EXPECT_TRUE(Phys(b)->body->IsAwake());
}

TEST_F(PhysicsWorldTest, BodyKindsFollowDensityKinematicFlagAndVelocity) {
  int32_t obj = AddObject("o");
  CInstance* a = AddInstance(obj, 0, 0);
  CInstance* s = AddInstance(obj, 50, 0);
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetCircleShape(1);
  f->kinematic = true;
  f->density = 2;
  f->linearDamping = 0.25f;
  World()->BindFixture(f, a, 0, 0);
  EXPECT_EQ(Phys(a)->body->GetType(), b2_dynamicBody);
  // A second fixture takes index 1 and leaves the body alone: its kind,
  // damping, awake state and offset.
  f->density = 0;
  f->linearDamping = 3;
  f->angularDamping = 4;
  f->awake = false;
  EXPECT_EQ(World()->BindFixture(f, a, 7, 8), 1);
  EXPECT_EQ(Phys(a)->body->GetType(), b2_dynamicBody);
  EXPECT_FLOAT_EQ(Phys(a)->body->GetLinearDamping(), 0.25f);
  EXPECT_FLOAT_EQ(Phys(a)->body->GetAngularDamping(), 0.0f);
  EXPECT_TRUE(Phys(a)->body->IsAwake());
  EXPECT_EQ(Phys(a)->offsetX, 0);
  EXPECT_EQ(Phys(a)->offsetY, 0);
  PhysicsFixture_Delete(f->id);

  BindBox(s, 5, 5, 0);
  Phys(s)->SetLinearVelocity(0, 0);
  EXPECT_EQ(Phys(s)->body->GetType(), b2_staticBody);
  // A force on a static or kinematic body moves nothing, and is no error.
  Errors().clear();
  CallBuiltin("physics_apply_force", {50, 0, 100, 0}, s);
  Step();
  EXPECT_EQ(s->x, 50);
  Phys(s)->SetLinearVelocity(1, 0);
  EXPECT_EQ(Phys(s)->body->GetType(), b2_kinematicBody);
  Phys(s)->SetLinearVelocity(0, 0);
  EXPECT_EQ(Phys(s)->body->GetType(), b2_kinematicBody);
  CallBuiltin("physics_apply_force", {50, 0, 100, 0}, s);
  Step();
  EXPECT_EQ(s->x, 50);
  EXPECT_TRUE(Errors().empty()) << LastError();
}

TEST_F(PhysicsWorldTest, FixtureAccessorsAndRemoval) {
  int32_t obj = AddObject("o");
  CInstance* a = AddInstance(obj, 0, 0);
  BindBox(a, 5, 5, 1);
  CPhysicsObject* p = Phys(a);
  p->SetFixtureFriction(0, 0.7f);
  EXPECT_FLOAT_EQ(p->GetFixtureFriction(0), 0.7f);
  p->SetFixtureDensity(0, 3);
  EXPECT_FLOAT_EQ(p->GetFixtureDensity(0), 3);
  EXPECT_FLOAT_EQ(p->body->GetMass(), 3.0f * 1.0f);  // 1 m x 1 m
  EXPECT_TRUE(p->RemoveFixture(0));
  EXPECT_FALSE(p->RemoveFixture(0));
  EXPECT_EQ(p->GetFixtureDensity(0), 0);
  // Indices are never reused on a body.
  EXPECT_EQ(BindBox(a, 5, 5, 1), 1);
}

// ---- categories and collision events ----

TEST_F(PhysicsWorldTest, CategoriesAreAssignedOnBindingAndMadeMutual) {
  int32_t a = AddObject("A"), b = AddObject("B"), c = AddObject("C");
  Collide(a, b);
  BindBox(AddInstance(a, 0, 0), 5, 5, 1);
  EXPECT_EQ(World()->Category(0).object, a);
  EXPECT_EQ(World()->Category(0).mask, 0u);
  BindBox(AddInstance(b, 100, 0), 5, 5, 1);
  EXPECT_EQ(World()->Category(1).object, b);
  EXPECT_EQ(World()->Category(0).mask, 2u);
  EXPECT_EQ(World()->Category(1).mask, 1u);
  // No collision event at all: no category, collides with nothing.
  CInstance* ci = AddInstance(c, 200, 0);
  BindBox(ci, 5, 5, 1);
  EXPECT_EQ(Phys(ci)->categorySlot, -1);
  EXPECT_EQ(World()->Category(2).object, -1);
}

TEST_F(PhysicsWorldTest, ChildWithTheSamePairsSharesItsParentsCategory) {
  int32_t base = AddObject("enemy");
  int32_t child = AddObject("enemy_small", base);
  int32_t wall = AddObject("wall");
  Collide(base, wall);  // the child inherits the event: a pair of its own
  // The parent has one pair, the child one: the child uses the parent's slot.
  CInstance* ci = AddInstance(child, 0, 0);
  BindBox(ci, 5, 5, 1);
  EXPECT_EQ(World()->Category(Phys(ci)->categorySlot).object, base);
}

// A world has 32 categories: the 33rd object that needs one is told so, and
// its fixtures touch nothing.
TEST_F(PhysicsWorldTest, The33rdObjectNeedingACategoryGetsNone) {
  for (int i = 0; i < 33; ++i) {
    const int32_t o = AddObject("obj" + std::to_string(i));
    Collide(o, o);
    CInstance* inst = AddInstance(o, i * 30, 0);
    Errors().clear();
    BindBox(inst, 5, 5, 1);
    if (i < 32) {
      EXPECT_EQ(Phys(inst)->categorySlot, i);
      EXPECT_TRUE(Errors().empty()) << i;
    } else {
      EXPECT_EQ(Phys(inst)->categorySlot, -1);
      ASSERT_EQ(Errors().size(), 1u);
      EXPECT_EQ(Errors()[0].text,
                "Unable to assign a collision category for object obj32.\nConsider using parenting to reduce "
                "collision overheads where possible.");
      EXPECT_FALSE(Errors()[0].fatal);
    }
  }
}

// Twenty objects in ten pairs take twenty category slots, past the library's
// sixteen filter bits. Each dynamic box falls onto a static box: onto its
// partner it lands and raises events, onto any other object it passes
// through.
TEST_F(PhysicsWorldTest, CollisionEventsOnlyForPairedObjectsWithTwentyCategories) {
  std::vector<int32_t> objects;
  for (int i = 0; i < 20; ++i) objects.push_back(AddObject("obj" + std::to_string(i)));
  for (int k = 0; k < 10; ++k) Collide(objects[2 * k], objects[2 * k + 1]);
  std::vector<CInstance*> landing, passing;
  for (int k = 0; k < 10; ++k) {
    CInstance* faller = AddInstance(objects[2 * k], k * 100, 0);
    CInstance* floor = AddInstance(objects[2 * k + 1], k * 100, 50);
    BindBox(faller, 5, 5, 1);
    BindBox(floor, 20, 5, 0);
    landing.push_back(faller);
    // A second faller over an object it has no event with.
    CInstance* stranger = AddInstance(objects[2 * k], k * 100, 1000);
    CInstance* otherFloor = AddInstance(objects[(2 * k + 3) % 20], k * 100, 1050);
    BindBox(stranger, 5, 5, 1);
    BindBox(otherFloor, 20, 5, 0);
    passing.push_back(stranger);
  }
  std::set<int32_t> owners;
  for (int i = 0; i < 20; ++i) owners.insert(World()->Category(i).object);
  EXPECT_EQ(owners, std::set<int32_t>(objects.begin(), objects.end()));
  Step(60);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(landing[k]->y, 40, 0.5) << "pair " << k;
    EXPECT_GT(passing[k]->y, 1100) << "pair " << k;
  }
  std::set<std::pair<int32_t, int32_t>> seen;
  for (const CollisionEventRecord& e : events) {
    const CInstance* self = static_cast<CInstance*>(Instance_Find(e.self));
    const CInstance* other = static_cast<CInstance*>(Instance_Find(e.other));
    EXPECT_EQ(self->object_index / 2, other->object_index / 2) << self->object_index << " met " << other->object_index;
    EXPECT_EQ(e.subtype, other->object_index);
    seen.insert({self->object_index, other->object_index});
  }
  EXPECT_EQ(seen.size(), 20u);  // both directions of all ten pairs
}

TEST_F(PhysicsWorldTest, PositiveGroupJoinsBodiesWithoutCategories) {
  int32_t o = AddObject("plain");
  CInstance* top = AddInstance(o, 0, 0);
  CInstance* bottom = AddInstance(o, 0, 50);
  for (auto [inst, density] : {std::pair{top, 1.0f}, std::pair{bottom, 0.0f}}) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(0.5f, 0.5f);
    f->density = density;
    f->filter.group = 3;
    World()->BindFixture(f, inst, 0, 0);
    PhysicsFixture_Delete(f->id);
  }
  Step(60);
  EXPECT_NEAR(top->y, 40, 0.5);
  EXPECT_EQ(Phys(top)->categorySlot, -1);
}

// A rectangle fixture from (left, top) to (right, bottom), in metres on the
// body, its corners running clockwise on screen.
void BindRect(CInstance* instance, float left, float top, float right, float bottom, float density) {
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetPolygonShape();
  f->AddPoint(left, top);
  f->AddPoint(right, top);
  f->AddPoint(right, bottom);
  f->AddPoint(left, bottom);
  f->density = density;
  Physics_CurrentWorld()->BindFixture(f, instance, 0, 0);
  PhysicsFixture_Delete(f->id);
}

// Each touching pair of fixtures is a record of its own: two feet of one
// body standing on two blocks of another give two event pairs a frame.
TEST_F(PhysicsWorldTest, EachTouchingFixturePairRaisesItsOwnEventPair) {
  const int32_t walker = AddObject("walker"), blocks = AddObject("blocks");
  Collide(walker, blocks);
  CInstance* w = AddInstance(walker, 0, 80);
  CInstance* g = AddInstance(blocks, 0, 100);
  BindRect(w, -4, -0.5f, -2, 0.5f, 1);
  BindRect(w, 2, -0.5f, 4, 0.5f, 1);
  BindRect(g, -5, -0.5f, -1, 0.5f, 0);
  BindRect(g, 1, -0.5f, 5, 0.5f, 0);
  for (int frame = 0; frame < 100 && events.empty(); ++frame) Step();
  ASSERT_FALSE(events.empty());
  Step(5);
  events.clear();
  Step();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].self, w->id);
  EXPECT_EQ(events[1].self, g->id);
  EXPECT_EQ(events[2].self, w->id);
  EXPECT_EQ(events[3].self, g->id);
}

TEST_F(PhysicsWorldTest, SensorRaisesOneEventPairWhenOverlapBegins) {
  int32_t ball = AddObject("ball"), zone = AddObject("zone");
  Collide(ball, zone);
  World()->SetGravity(0, 0);
  CInstance* b = AddInstance(ball, 0, 0);
  BindBox(b, 5, 5, 1);
  CInstance* z = AddInstance(zone, 0, 0);
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetBoxShape(2, 2);
  f->sensor = true;
  World()->BindFixture(f, z, 0, 0);
  PhysicsFixture_Delete(f->id);
  Step(10);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(PhysicsWorldTest, CollisionPointsIndexAcrossManifolds) {
  PhysicsContactRecord r;
  b2Manifold m1{}, m2{};
  m1.pointCount = 1;
  m2.pointCount = 2;
  b2WorldManifold w{};
  r.AddManifold(m1, w);
  r.AddManifold(m2, w);
  EXPECT_EQ(r.PointCount(), 3);
  int32_t k, j;
  ASSERT_TRUE(r.Locate(0, &k, &j));
  EXPECT_EQ(std::make_pair(k, j), std::make_pair(0, 0));
  ASSERT_TRUE(r.Locate(1, &k, &j));
  EXPECT_EQ(std::make_pair(k, j), std::make_pair(1, 0));
  ASSERT_TRUE(r.Locate(2, &k, &j));
  EXPECT_EQ(std::make_pair(k, j), std::make_pair(1, 1));
  EXPECT_FALSE(r.Locate(3, &k, &j));
  EXPECT_FALSE(r.Locate(-1, &k, &j));
}

TEST_F(PhysicsWorldTest, CollisionPointsAreReadOnlyDuringTheEvent) {
  int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, ground);
  CInstance* b = AddInstance(box, 0, 89.8);
  CInstance* g = AddInstance(ground, 0, 150);
  CInstance* bystander = AddInstance(box, 500, 0);
  BindBox(b, 10, 10, 1);
  BindBox(g, 200, 50, 0);
  std::vector<double> ys;
  double nx = 0, ny = 0;
  onCollision = [&](CInstance* self, CInstance*) {
    double x, y;
    for (int n = 0; World()->GetCollisionPoint(self, n, &x, &y); ++n) ys.push_back(y);
    World()->GetCollisionNormal(self, 0, &nx, &ny);
    EXPECT_EQ(World()->GetCollisionPointCount(bystander), 0);
  };
  Step();
  ASSERT_EQ(ys.size(), 4u);  // two points, read from both sides
  for (double y : ys) EXPECT_NEAR(y, 100, 0.3);
  EXPECT_NEAR(std::hypot(nx, ny), 1.0, 1e-5);
  double x, y;
  EXPECT_FALSE(World()->GetCollisionPoint(b, 0, &x, &y));
  EXPECT_EQ(World()->GetCollisionPointCount(b), 0);
}

// Several records in one frame; the first event destroys the other
// instances' bodies: their fixtures leave the records, whose later records
// raise nothing, while the running record still gives its second half.
TEST_F(PhysicsWorldTest, DestroyingABodyDuringDispatchForgetsItsFixtures) {
  int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, ground);
  CInstance* g = AddInstance(ground, 0, 150);
  BindBox(g, 400, 50, 0);
  std::vector<CInstance*> boxes;
  for (int i = 0; i < 3; ++i) {
    CInstance* b = AddInstance(box, -200 + i * 100, 89.8);
    BindBox(b, 10, 10, 1);
    boxes.push_back(b);
  }
  Step();
  events.clear();
  bool done = false;
  onCollision = [&](CInstance* self, CInstance*) {
    if (done) return;
    done = true;
    for (CInstance* b : boxes) {
      if (b != self) Physics_DestroyObject(b);
    }
    Physics_DestroyObject(g);
  };
  Step();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].self, events[0].other) << "the partner's half of the same record";
  EXPECT_EQ(events[1].other, events[0].self);
  EXPECT_EQ(events[1].points, 0) << "the record no longer names the partner's fixture";
}

// The second half of a record is raised with the first instance's object as
// it stands after the first half: an instance that changed its object in its
// own Collision event is met as the new object.
TEST_F(PhysicsWorldTest, SecondEventOfARecordSeesTheFirstInstancesObjectAfterItsEvent) {
  const int32_t box = AddObject("box"), ground = AddObject("ground"), changed = AddObject("changed");
  Collide(box, ground);
  Collide(changed, box);
  Collide(changed, ground);
  CInstance* b = AddInstance(box, 0, 89.8);
  CInstance* g = AddInstance(ground, 0, 150);
  BindBox(b, 10, 10, 1);
  BindBox(g, 200, 50, 0);
  bool first = true;
  onCollision = [&](CInstance* self, CInstance*) {
    if (!first) return;
    first = false;
    self->ChangeObject(changed);
  };
  Step();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].self, events[0].other);
  EXPECT_EQ(events[1].subtype, changed) << "the first instance's object after its event";
}

// Twelve boxes on one ground: twelve records, the stack grown from 10 to 20.
// Removing the ground's fixture in the first event silences the other
// eleven records; the first record still runs both of its events.
TEST_F(PhysicsWorldTest, RemovedFixtureRaisesNoLaterEvents) {
  int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, ground);
  CInstance* g = AddInstance(ground, 0, 150);
  BindBox(g, 1000, 50, 0);
  for (int i = 0; i < 12; ++i) BindBox(AddInstance(box, -600 + i * 100, 89.8), 10, 10, 1);
  Step();
  EXPECT_EQ(events.size(), 24u);
  EXPECT_EQ(World()->Contacts().Capacity(), 20);
  events.clear();
  onCollision = [&](CInstance*, CInstance*) { Phys(g)->RemoveFixture(0); };
  Step();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].self, events[1].other);
  EXPECT_EQ(events[0].other, events[1].self);
  EXPECT_EQ(World()->Contacts().Count(), 0);
}

TEST_F(PhysicsWorldTest, TestOverlapPlacesTheCallerAtTheGivenTransform) {
  int32_t o = AddObject("o");
  CInstance* a = AddInstance(o, 0, 0);
  CInstance* b = AddInstance(o, 100, 0);
  BindBox(a, 5, 5, 0);
  BindBox(b, 5, 5, 0);
  EXPECT_FALSE(World()->TestOverlap(a, b, Phys(a)->body->GetTransform()));
  EXPECT_TRUE(World()->TestOverlap(a, b, b2Transform(b2Vec2(9.5f, 0), b2Rot(0))));
  EXPECT_FALSE(World()->TestOverlap(a, b, b2Transform(b2Vec2(8.5f, 0), b2Rot(0))));
}

// ---- continuous collision ----

// A fast small circle against a 1 px ground: 20 px per step would carry it
// straight through without time of impact.
TEST_F(PhysicsWorldTest, BulletCircleDoesNotTunnelThroughAThinGround) {
  int32_t ball = AddObject("ball"), ground = AddObject("ground");
  Collide(ball, ground);
  CInstance* b = AddInstance(ball, 0, 0);
  CInstance* g = AddInstance(ground, 0, 100);
  BindCircle(b, 3, 0.1f);
  BindBox(g, 100, 0.5f, 0);
  Phys(b)->body->SetBullet(true);
  Phys(b)->SetLinearVelocity(0, 600);  // 6000 px/s
  for (int i = 0; i < 30; ++i) {
    Step();
    ASSERT_LT(b->y, 100) << "frame " << i;
  }
  EXPECT_FALSE(events.empty());
}

// ---- determinism ----

TEST_F(PhysicsWorldTest, TwoWorldsWithTheSameInputsGiveBitIdenticalPositions) {
  const int32_t box = AddObject("box"), ground = AddObject("ground");
  Collide(box, ground);
  Collide(box, box);
  BuildPile(box, ground);
  std::vector<std::pair<float, float>> first;
  Step(240);
  for (CInstance* i : instances) first.emplace_back(i->x, i->y);
  const size_t eventsA = events.size();

  Restart(0.1f, 30);
  BuildPile(box, ground);
  Step(240);
  ASSERT_EQ(instances.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(first[i].first), std::bit_cast<uint32_t>(instances[i]->x)) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(first[i].second), std::bit_cast<uint32_t>(instances[i]->y)) << i;
  }
  EXPECT_EQ(events.size(), eventsA);
  EXPECT_GT(eventsA, 0u);
}

}  // namespace
