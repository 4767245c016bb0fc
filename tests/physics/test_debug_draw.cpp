// Debug drawing through a recording draw target.
#include <gtest/gtest.h>

#include <string>

#include "runner/physics/physics_debug_draw.h"
#include "tests/physics/physics_fakes.h"

namespace {

class RecordingTarget final : public PhysicsDrawTarget {
 public:
  void SetColour(uint32_t c) override { colour = c; }
  uint32_t Colour() const override { return colour; }
  void Line(double x1, double y1, double x2, double y2) override { lines.push_back({x1, y1, x2, y2}); }
  void FilledTriangle(double, double, double, double, double, double) override { ++triangles; }
  void Ellipse(double x1, double y1, double x2, double y2, bool outline) override {
    ellipses.push_back({x1, y1, x2, y2});
    outlines.push_back(outline);
  }
  void TexturedTriangles(int32_t texture, const ParticleVertex* v, int32_t count) override {
    lastTexture = texture;
    vertices.assign(v, v + count);
  }
  int32_t lastTexture = -1;
  std::vector<ParticleVertex> vertices;
  struct Box {
    double x1, y1, x2, y2;
  };
  uint32_t colour = 0;
  std::vector<Box> lines, ellipses;
  std::vector<bool> outlines;
  int triangles = 0;
};

class PhysicsDebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.MakeWorld();
    Physics_SetDrawTarget(&target);
  }
  void TearDown() override { Physics_SetDrawTarget(nullptr); }
  FakeHost host;
  RecordingTarget target;
};

TEST_F(PhysicsDebugDrawTest, LibraryColoursBecomeColourNumbers) {
  EXPECT_EQ(PhysicsDraw_Colour(b2Color(0.5f, 0, 0)), 128u);
  EXPECT_EQ(PhysicsDraw_Colour(b2Color(1, 0, 0)), 0u);  // 256 masked to 8 bits
  EXPECT_EQ(PhysicsDraw_Colour(b2Color(0, 0.5f, 0.25f)), 128u * 256 + 64u * 65536);
}

TEST_F(PhysicsDebugDrawTest, WorldDrawingFollowsTheScriptFlags) {
  int32_t o = host.AddObject("o");
  FakeInstance* a = host.AddInstance(o, 100, 100);
  FakeInstance* b = host.AddInstance(o, 140, 100);
  BindBox(host, a, 10, 10, 1);
  BindBox(host, b, 10, 10, 1);
  RevoluteJointParams p;
  p.anchor = b2Vec2(12, 10);
  host.world->CreateRevoluteJoint(a->physics, b->physics, p);

  host.world->DrawDebug(16 | 32);
  EXPECT_TRUE(target.lines.empty() && target.ellipses.empty() && target.triangles == 0);
  EXPECT_EQ(host.world->DebugRender()->GetFlags(), 0u);

  host.world->DrawDebug(1);
  // Two solid boxes: two filled triangles each; no joint lines.
  EXPECT_EQ(target.triangles, 4);
  EXPECT_TRUE(target.lines.empty());
  host.world->DrawDebug(3);
  EXPECT_EQ(target.triangles, 8);
  EXPECT_FALSE(target.lines.empty());  // the joint
  EXPECT_EQ(host.world->DebugRender()->GetFlags(), 0u);

  target.lines.clear();
  host.world->DrawDebug(4);  // centres of mass as transforms: two axes each
  ASSERT_EQ(target.lines.size(), 4u);
  // The bodies are listed newest first: b's x axis, b's y axis, then a's.
  EXPECT_NEAR(target.lines[2].x1, 100, 1e-3);
  EXPECT_NEAR(target.lines[2].x2, 104, 1e-3);  // 0.4 m along x
  EXPECT_NEAR(target.lines[3].y2, 104, 1e-3);  // 0.4 m along y
  EXPECT_EQ(target.colour, 0xFF0000u);
}

TEST_F(PhysicsDebugDrawTest, InstanceDrawingCirclesAroundTheBodyPosition) {
  int32_t o = host.AddObject("o");
  FakeInstance* a = host.AddInstance(o, 100, 100);
  FakeInstance* b = host.AddInstance(o, 140, 100);
  CPhysicsFixture f(1);
  f.SetCircleShape(0.5f);
  f.density = 1;
  host.world->BindFixture(&f, a, 20, 0);  // body 20 px left of the instance
  BindBox(host, b, 10, 10, 1);
  RevoluteJointParams p;
  p.anchor = b2Vec2(12, 10);
  host.world->CreateRevoluteJoint(a->physics, b->physics, p);
  PhysicsObject_DrawDebug(a->physics, 10);
  ASSERT_EQ(target.ellipses.size(), 1u);
  EXPECT_NEAR(target.ellipses[0].x1, 75, 1e-3);
  EXPECT_NEAR(target.ellipses[0].x2, 85, 1e-3);
  EXPECT_TRUE(target.outlines[0]);
  // The revolute joint: a cross of +-2 px at its anchor.
  ASSERT_EQ(target.lines.size(), 2u);
  EXPECT_NEAR(target.lines[0].x1, 118, 1e-3);
  EXPECT_NEAR(target.lines[0].y2, 102, 1e-3);
}

TEST(PhysicsRoomWorld, BuiltFromTheRoomSettings) {
  FakeHost host;
  EXPECT_EQ(PhysicsWorld_ForRoom({false, 0, 10, 0.1f}, 30), nullptr);
  auto world = PhysicsWorld_ForRoom({true, 0, 160, 0.1f}, 30);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->World()->GetGravity().y, 160);
  EXPECT_EQ(world->updateSpeed, 30);
  EXPECT_EQ(world->iterations, 10);
  CPhysicsWorld copy(*world);
  EXPECT_EQ(copy.World()->GetGravity().y, 160);
  EXPECT_FLOAT_EQ(copy.scale, 0.1f);
  EXPECT_EQ(PhysicsWorld_ForRoom({true, 0, 10, 0}, 30), nullptr);
}

}  // namespace
