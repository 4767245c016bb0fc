// The world step, bodies, categories, contacts and collision events, driven
// through a fake instance layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "tests/physics/physics_fakes.h"

namespace {

class PhysicsWorldTest : public ::testing::Test {
 protected:
  void SetUp() override { host.MakeWorld(); }
  FakeHost host;
};

// Scale 0.1 and gravity 10 m/s^2 make 100 px/s^2; one 1/30 s step per frame.
// Semi-implicit Euler drops the box n(n+1)/18 px after n frames, so a box whose
// bottom starts 90 px above the ground first touches it in frame 40
// (39*40/18 = 86.7 < 90 <= 40*41/18 = 91.1).
TEST_F(PhysicsWorldTest, FallingBoxLandsOnStaticGroundAtTheExpectedFrame) {
  int32_t box = host.AddObject("box");
  int32_t ground = host.AddObject("ground");
  host.pairs = {{box, ground}};
  FakeInstance* b = host.AddInstance(box, 0, 0);
  FakeInstance* g = host.AddInstance(ground, 0, 150);
  ASSERT_EQ(BindBox(host, b, 10, 10, 1), 0);
  ASSERT_EQ(BindBox(host, g, 200, 50, 0), 0);
  EXPECT_EQ(b->physics->body->GetType(), b2_dynamicBody);
  EXPECT_EQ(g->physics->body->GetType(), b2_staticBody);

  int firstEventFrame = 0;
  for (int frame = 1; frame <= 150 && firstEventFrame == 0; ++frame) {
    host.Step();
    if (!host.events.empty()) firstEventFrame = frame;
    if (frame == 39) {
      EXPECT_NEAR(b->y, 39.0 * 40 / 18, 1e-3);
    }
  }
  EXPECT_EQ(firstEventFrame, 40);
  // Both sides get the event, each with the other's object as subtype.
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0].self, b->id);
  EXPECT_EQ(host.events[0].subtype, ground);
  EXPECT_EQ(host.events[1].self, g->id);
  EXPECT_EQ(host.events[1].subtype, box);
  EXPECT_EQ(host.events[0].points, 2);

  host.Step(120);
  // Resting: the box's bottom on the ground's top (y 100), within the
  // library's skin of 0.01 m per polygon (0.1 px each) and its slop.
  EXPECT_NEAR(b->y, 90.0, 0.3);
  EXPECT_NEAR(b->x, 0.0, 1e-3);
  EXPECT_NEAR(b->imageAngle, 0.0, 1e-3);
  EXPECT_EQ(g->y, 150);
}

TEST_F(PhysicsWorldTest, SubStepsFollowTheUpdateSpeedOverTheRoomSpeed) {
  // A box resting on the ground records one two-point manifold per step.
  struct Case {
    int32_t updateSpeed, roomSpeed, steps;
  } cases[] = {{30, 30, 1}, {60, 30, 2}, {100, 30, 4}, {30, 60, 1}};
  for (const Case& c : cases) {
    FakeHost h;
    h.MakeWorld(0.1f, c.updateSpeed);
    h.roomSpeed = c.roomSpeed;
    int32_t box = h.AddObject("box"), ground = h.AddObject("ground");
    h.pairs = {{box, ground}};
    FakeInstance* b = h.AddInstance(box, 0, 89.8);
    BindBox(h, b, 10, 10, 1);
    BindBox(h, h.AddInstance(ground, 0, 150), 200, 50, 0);
    h.Step(3);
    h.events.clear();
    h.Step();
    ASSERT_EQ(h.events.size(), 2u) << c.updateSpeed << "/" << c.roomSpeed;
    EXPECT_EQ(h.events[0].points, 2 * c.steps) << c.updateSpeed << "/" << c.roomSpeed;
  }
}

TEST_F(PhysicsWorldTest, NinthManifoldInAFrameIsDroppedWithAWarning) {
  host.world->updateSpeed = 270;  // nine steps per frame at room speed 30
  int32_t box = host.AddObject("box"), ground = host.AddObject("ground");
  host.pairs = {{box, ground}};
  BindBox(host, host.AddInstance(box, 0, 89.8), 10, 10, 1);
  BindBox(host, host.AddInstance(ground, 0, 150), 200, 50, 0);
  host.Step(2);
  host.debugLines.clear();
  host.events.clear();
  host.Step();
  ASSERT_EQ(host.debugLines.size(), 1u);
  EXPECT_EQ(host.debugLines[0], "WARNING: Too many manifolds in collision\n");
  ASSERT_EQ(host.events.size(), 2u);
  EXPECT_EQ(host.events[0].points, 16);
}

TEST_F(PhysicsWorldTest, RoomSpeedZeroAndPauseStopTheWorld) {
  int32_t box = host.AddObject("box");
  FakeInstance* b = host.AddInstance(box, 0, 0);
  b->path = 0;
  BindBox(host, b, 10, 10, 1);
  host.roomSpeed = 0;
  host.Step(5, true);
  EXPECT_EQ(b->y, 0);
  EXPECT_EQ(host.pathSteps, 0);

  host.roomSpeed = 30;
  host.world->paused = true;
  host.Step(1, true);
  // The path still moves the instance; the dynamic body is not stepped or
  // written back.
  EXPECT_EQ(host.pathSteps, 1);
  EXPECT_EQ(b->x, 4);
  EXPECT_EQ(b->physics->body->GetPosition().y, 0);
}

TEST_F(PhysicsWorldTest, PathMovesKinematicBodies) {
  host.world->SetGravity(0, 0);
  int32_t mover = host.AddObject("mover");
  FakeInstance* m = host.AddInstance(mover, 10, 20);
  m->path = 1;
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetBoxShape(1, 1);
  f->kinematic = true;
  host.world->BindFixture(f, m, 0, 0);
  PhysicsFixture_Delete(f->id);
  ASSERT_EQ(m->physics->body->GetType(), b2_kinematicBody);
  host.Step(1, true);
  EXPECT_FLOAT_EQ(m->physics->body->GetPosition().x, 1.4f);
  EXPECT_NEAR(m->x, 14, 1e-4);
}

TEST_F(PhysicsWorldTest, WriteBackRotatesTheBodyOffset) {
  host.world->SetGravity(0, 0);
  int32_t obj = host.AddObject("spinner");
  FakeInstance* s = host.AddInstance(obj, 100, 100);
  // Instance 10 px right of the body origin.
  BindBox(host, s, 5, 5, 1, 10, 0);
  EXPECT_FLOAT_EQ(s->physics->body->GetPosition().x, 9.0f);
  s->physics->SetRotation(90);  // body angle +pi/2
  host.Step();
  EXPECT_NEAR(s->x, 90.0, 1e-4);
  EXPECT_NEAR(s->y, 110.0, 1e-4);
  EXPECT_NEAR(s->imageAngle, -90.0, 1e-4);
}

TEST_F(PhysicsWorldTest, GravityWakesSleepingBodiesUnlessZero) {
  int32_t obj = host.AddObject("box");
  FakeInstance* b = host.AddInstance(obj, 0, 0);
  BindBox(host, b, 5, 5, 1);
  b->physics->body->SetAwake(false);
  host.world->SetGravity(0, 0);
  EXPECT_FALSE(b->physics->body->IsAwake());
  host.world->SetGravity(0, 5);
  EXPECT_TRUE(b->physics->body->IsAwake());
}

TEST_F(PhysicsWorldTest, BodyKindsFollowDensityKinematicFlagAndVelocity) {
  int32_t obj = host.AddObject("o");
  FakeInstance* a = host.AddInstance(obj, 0, 0);
  FakeInstance* s = host.AddInstance(obj, 50, 0);
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetCircleShape(1);
  f->kinematic = true;
  f->density = 2;
  host.world->BindFixture(f, a, 0, 0);
  EXPECT_EQ(a->physics->body->GetType(), b2_dynamicBody);
  // A second fixture takes index 1 and leaves the body alone.
  f->density = 0;
  EXPECT_EQ(host.world->BindFixture(f, a, 0, 0), 1);
  EXPECT_EQ(a->physics->body->GetType(), b2_dynamicBody);
  PhysicsFixture_Delete(f->id);

  BindBox(host, s, 5, 5, 0);
  s->physics->SetLinearVelocity(0, 0);
  EXPECT_EQ(s->physics->body->GetType(), b2_staticBody);
  s->physics->ApplyForce(0, 0, 100, 0);
  host.Step();
  EXPECT_EQ(s->x, 50);
  s->physics->SetLinearVelocity(1, 0);
  EXPECT_EQ(s->physics->body->GetType(), b2_kinematicBody);
  s->physics->SetLinearVelocity(0, 0);
  EXPECT_EQ(s->physics->body->GetType(), b2_kinematicBody);
}

TEST_F(PhysicsWorldTest, FixtureAccessorsAndRemoval) {
  int32_t obj = host.AddObject("o");
  FakeInstance* a = host.AddInstance(obj, 0, 0);
  BindBox(host, a, 5, 5, 1);
  CPhysicsObject* p = a->physics;
  p->SetFixtureFriction(0, 0.7f);
  EXPECT_FLOAT_EQ(p->GetFixtureFriction(0), 0.7f);
  p->SetFixtureDensity(0, 3);
  EXPECT_FLOAT_EQ(p->GetFixtureDensity(0), 3);
  EXPECT_FLOAT_EQ(p->body->GetMass(), 3.0f * 1.0f);  // 1 m x 1 m
  EXPECT_TRUE(p->RemoveFixture(0));
  EXPECT_FALSE(p->RemoveFixture(0));
  EXPECT_EQ(p->GetFixtureDensity(0), 0);
  // Indices are never reused on a body.
  EXPECT_EQ(BindBox(host, a, 5, 5, 1), 1);
}

// ---- categories and collision events ----

TEST_F(PhysicsWorldTest, CategoriesAreAssignedOnBindingAndMadeMutual) {
  int32_t a = host.AddObject("A"), b = host.AddObject("B"), c = host.AddObject("C");
  host.pairs = {{a, b}};
  BindBox(host, host.AddInstance(a, 0, 0), 5, 5, 1);
  EXPECT_EQ(host.world->Category(0).object, a);
  EXPECT_EQ(host.world->Category(0).mask, 0u);
  BindBox(host, host.AddInstance(b, 100, 0), 5, 5, 1);
  EXPECT_EQ(host.world->Category(1).object, b);
  EXPECT_EQ(host.world->Category(0).mask, 2u);
  EXPECT_EQ(host.world->Category(1).mask, 1u);
  // No collision event at all: no category, collides with nothing.
  FakeInstance* ci = host.AddInstance(c, 200, 0);
  BindBox(host, ci, 5, 5, 1);
  EXPECT_EQ(ci->physics->categorySlot, -1);
  EXPECT_EQ(host.world->Category(2).object, -1);
}

TEST_F(PhysicsWorldTest, ChildWithTheSamePairsSharesItsParentsCategory) {
  int32_t base = host.AddObject("enemy");
  int32_t child = host.AddObject("enemy_small", base);
  int32_t wall = host.AddObject("wall");
  host.pairs = {{base, wall}, {child, wall}};
  // The parent has one pair, the child one: the child uses the parent's slot.
  FakeInstance* ci = host.AddInstance(child, 0, 0);
  BindBox(host, ci, 5, 5, 1);
  EXPECT_EQ(host.world->Category(ci->physics->categorySlot).object, base);
}

// Twenty objects in ten pairs take twenty category slots, past the library's
// sixteen filter bits. Each dynamic box falls onto a static box: onto its
// partner it lands and raises events, onto any other object it passes
// through.
TEST_F(PhysicsWorldTest, CollisionEventsOnlyForPairedObjectsWithTwentyCategories) {
  std::vector<int32_t> objects;
  for (int i = 0; i < 20; ++i) objects.push_back(host.AddObject("obj" + std::to_string(i)));
  for (int k = 0; k < 10; ++k) host.pairs.push_back({objects[2 * k], objects[2 * k + 1]});
  std::vector<FakeInstance*> landing, passing;
  for (int k = 0; k < 10; ++k) {
    FakeInstance* faller = host.AddInstance(objects[2 * k], k * 100, 0);
    FakeInstance* floor = host.AddInstance(objects[2 * k + 1], k * 100, 50);
    BindBox(host, faller, 5, 5, 1);
    BindBox(host, floor, 20, 5, 0);
    landing.push_back(faller);
    // A second faller over an object it has no event with.
    FakeInstance* stranger = host.AddInstance(objects[2 * k], k * 100, 1000);
    FakeInstance* otherFloor = host.AddInstance(objects[(2 * k + 3) % 20], k * 100, 1050);
    BindBox(host, stranger, 5, 5, 1);
    BindBox(host, otherFloor, 20, 5, 0);
    passing.push_back(stranger);
  }
  std::set<int32_t> owners;
  for (int i = 0; i < 20; ++i) owners.insert(host.world->Category(i).object);
  EXPECT_EQ(owners, std::set<int32_t>(objects.begin(), objects.end()));
  host.Step(60);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(landing[k]->y, 40, 0.5) << "pair " << k;
    EXPECT_GT(passing[k]->y, 1100) << "pair " << k;
  }
  std::set<std::pair<int32_t, int32_t>> seen;
  for (const CollisionEventRecord& e : host.events) {
    const FakeInstance* self = static_cast<FakeInstance*>(host.FindInstance(e.self));
    const FakeInstance* other = static_cast<FakeInstance*>(host.FindInstance(e.other));
    EXPECT_EQ(self->object / 2, other->object / 2) << self->object << " met " << other->object;
    EXPECT_EQ(e.subtype, other->object);
    seen.insert({self->object, other->object});
  }
  EXPECT_EQ(seen.size(), 20u);  // both directions of all ten pairs
}

TEST_F(PhysicsWorldTest, PositiveGroupJoinsBodiesWithoutCategories) {
  int32_t o = host.AddObject("plain");
  FakeInstance* top = host.AddInstance(o, 0, 0);
  FakeInstance* bottom = host.AddInstance(o, 0, 50);
  for (auto [inst, density] : {std::pair{top, 1.0f}, std::pair{bottom, 0.0f}}) {
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(0.5f, 0.5f);
    f->density = density;
    f->filter.group = 3;
    host.world->BindFixture(f, inst, 0, 0);
    PhysicsFixture_Delete(f->id);
  }
  host.Step(60);
  EXPECT_NEAR(top->y, 40, 0.5);
  EXPECT_EQ(top->physics->categorySlot, -1);
}

TEST_F(PhysicsWorldTest, SensorRaisesOneEventPairWhenOverlapBegins) {
  int32_t ball = host.AddObject("ball"), zone = host.AddObject("zone");
  host.pairs = {{ball, zone}};
  host.world->SetGravity(0, 0);
  FakeInstance* b = host.AddInstance(ball, 0, 0);
  BindBox(host, b, 5, 5, 1);
  FakeInstance* z = host.AddInstance(zone, 0, 0);
  CPhysicsFixture* f = PhysicsFixture_Create();
  f->SetBoxShape(2, 2);
  f->sensor = true;
  host.world->BindFixture(f, z, 0, 0);
  PhysicsFixture_Delete(f->id);
  host.Step(10);
  EXPECT_EQ(host.events.size(), 2u);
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
  ASSERT_TRUE(r.Locate(2, &k, &j));
  EXPECT_EQ(std::make_pair(k, j), std::make_pair(1, 1));
  EXPECT_FALSE(r.Locate(3, &k, &j));
  EXPECT_FALSE(r.Locate(-1, &k, &j));
}

TEST_F(PhysicsWorldTest, CollisionPointsAreReadOnlyDuringTheEvent) {
  int32_t box = host.AddObject("box"), ground = host.AddObject("ground");
  host.pairs = {{box, ground}};
  FakeInstance* b = host.AddInstance(box, 0, 89.8);
  FakeInstance* g = host.AddInstance(ground, 0, 150);
  FakeInstance* bystander = host.AddInstance(box, 500, 0);
  BindBox(host, b, 10, 10, 1);
  BindBox(host, g, 200, 50, 0);
  std::vector<double> ys;
  double nx = 0, ny = 0;
  host.onCollision = [&](FakeInstance* self, FakeInstance*) {
    double x, y;
    for (int n = 0; host.world->GetCollisionPoint(self, n, &x, &y); ++n) ys.push_back(y);
    host.world->GetCollisionNormal(self, 0, &nx, &ny);
    EXPECT_EQ(host.world->GetCollisionPointCount(bystander), 0);
  };
  host.Step();
  ASSERT_EQ(ys.size(), 4u);  // two points, read from both sides
  for (double y : ys) EXPECT_NEAR(y, 100, 0.3);
  EXPECT_NEAR(std::hypot(nx, ny), 1.0, 1e-5);
  double x, y;
  EXPECT_FALSE(host.world->GetCollisionPoint(b, 0, &x, &y));
  EXPECT_EQ(host.world->GetCollisionPointCount(b), 0);
}

// Several records in one frame; the first event destroys the other
// instances: their fixtures leave the records and raise nothing.
TEST_F(PhysicsWorldTest, DestroyingABodyDuringDispatchForgetsItsFixtures) {
  int32_t box = host.AddObject("box"), ground = host.AddObject("ground");
  host.pairs = {{box, ground}};
  FakeInstance* g = host.AddInstance(ground, 0, 150);
  BindBox(host, g, 400, 50, 0);
  std::vector<FakeInstance*> boxes;
  for (int i = 0; i < 3; ++i) {
    FakeInstance* b = host.AddInstance(box, -200 + i * 100, 89.8);
    BindBox(host, b, 10, 10, 1);
    boxes.push_back(b);
  }
  host.Step();
  host.events.clear();
  bool done = false;
  host.onCollision = [&](FakeInstance* self, FakeInstance*) {
    if (done) return;
    done = true;
    for (FakeInstance* b : boxes) {
      if (b != self) Physics_DestroyObject(b);
    }
    Physics_DestroyObject(g);
  };
  host.Step();
  ASSERT_EQ(host.events.size(), 1u);
}

// Twelve boxes on one ground: twelve records, the stack grown from 10 to 20.
// Removing the ground's fixture in the first event silences the other
// eleven records, and its own second event.
TEST_F(PhysicsWorldTest, RemovedFixtureRaisesNoLaterEvents) {
  int32_t box = host.AddObject("box"), ground = host.AddObject("ground");
  host.pairs = {{box, ground}};
  FakeInstance* g = host.AddInstance(ground, 0, 150);
  BindBox(host, g, 1000, 50, 0);
  for (int i = 0; i < 12; ++i) BindBox(host, host.AddInstance(box, -600 + i * 100, 89.8), 10, 10, 1);
  host.Step();
  EXPECT_EQ(host.events.size(), 24u);
  EXPECT_EQ(host.world->Contacts().Capacity(), 20);
  host.events.clear();
  host.onCollision = [&](FakeInstance*, FakeInstance*) { g->physics->RemoveFixture(0); };
  host.Step();
  EXPECT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.world->Contacts().Count(), 0);
}

TEST_F(PhysicsWorldTest, TestOverlapPlacesTheCallerAtTheGivenTransform) {
  int32_t o = host.AddObject("o");
  FakeInstance* a = host.AddInstance(o, 0, 0);
  FakeInstance* b = host.AddInstance(o, 100, 0);
  BindBox(host, a, 5, 5, 0);
  BindBox(host, b, 5, 5, 0);
  EXPECT_FALSE(host.world->TestOverlap(a, b, a->physics->body->GetTransform()));
  EXPECT_TRUE(host.world->TestOverlap(a, b, b2Transform(b2Vec2(9.5f, 0), b2Rot(0))));
  EXPECT_FALSE(host.world->TestOverlap(a, b, b2Transform(b2Vec2(8.5f, 0), b2Rot(0))));
}

// ---- continuous collision ----

// A fast small circle against a 1 px ground: 20 px per step would carry it
// straight through without time of impact.
TEST_F(PhysicsWorldTest, BulletCircleDoesNotTunnelThroughAThinGround) {
  int32_t ball = host.AddObject("ball"), ground = host.AddObject("ground");
  host.pairs = {{ball, ground}};
  FakeInstance* b = host.AddInstance(ball, 0, 0);
  FakeInstance* g = host.AddInstance(ground, 0, 100);
  BindCircle(host, b, 3, 0.1f);
  BindBox(host, g, 100, 0.5f, 0);
  b->physics->body->SetBullet(true);
  b->physics->SetLinearVelocity(0, 600);  // 6000 px/s
  for (int i = 0; i < 30; ++i) {
    host.Step();
    ASSERT_LT(b->y, 100) << "frame " << i;
  }
  EXPECT_FALSE(host.events.empty());
}

// ---- determinism ----

void BuildPile(FakeHost& h) {
  h.MakeWorld();
  int32_t box = h.AddObject("box"), ground = h.AddObject("ground");
  h.pairs = {{box, ground}, {box, box}};
  BindBox(h, h.AddInstance(ground, 0, 300), 400, 20, 0);
  for (int i = 0; i < 30; ++i) {
    FakeInstance* b = h.AddInstance(box, (i % 6) * 23 - 60 + (i / 6) * 3, -i * 25);
    b->imageAngle = i * 7;
    if (i % 3 == 0) BindCircle(h, b, 8, 1);
    else BindBox(h, b, 9, 7, 1 + i % 4);
  }
}

TEST(PhysicsDeterminism, TwoWorldsWithTheSameInputsGiveBitIdenticalPositions) {
  FakeHost a;
  BuildPile(a);
  std::vector<std::pair<double, double>> first;
  a.Step(240);
  for (auto& i : a.instances) first.push_back({i->x, i->y});
  size_t eventsA = a.events.size();
  a.instances.clear();
  a.world.reset();

  FakeHost b;
  BuildPile(b);
  b.Step(240);
  ASSERT_EQ(b.instances.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(std::memcmp(&first[i].first, &b.instances[i]->x, sizeof(double)), 0) << i;
    EXPECT_EQ(std::memcmp(&first[i].second, &b.instances[i]->y, sizeof(double)), 0) << i;
  }
  EXPECT_EQ(b.events.size(), eventsA);
  EXPECT_GT(eventsA, 0u);
}

}  // namespace
