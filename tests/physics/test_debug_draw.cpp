// Debug drawing on the recording device: the primitives the world and body
// drawing send, their positions from the bodies and their colours.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "runner/physics/physics_debug_draw.h"
#include "tests/physics/physics_drawing.h"

namespace {

// Lines and outlines are drawn one pixel right of and below their points.
constexpr float kLineOffset = 1;

class PhysicsDebugDrawTest : public PhysicsDrawingTest {};

TEST_F(PhysicsDebugDrawTest, LibraryColoursBecomeColourNumbers) {
  EXPECT_EQ(PhysicsDraw_Colour(b2Color(0.5f, 0, 0)), 128u);
  EXPECT_EQ(PhysicsDraw_Colour(b2Color(1, 0, 0)), 0u);  // 256 masked to 8 bits
  EXPECT_EQ(PhysicsDraw_Colour(b2Color(0, 0.5f, 0.25f)), 128u * 256 + 64u * 65536);
}

TEST_F(PhysicsDebugDrawTest, WorldDrawingFollowsTheScriptFlags) {
  int32_t o = AddObject("o");
  CInstance* a = AddInstance(o, 100, 100);
  CInstance* b = AddInstance(o, 140, 100);
  BindBox(a, 10, 10, 1);
  BindBox(b, 10, 10, 1);
  RevoluteJointParams p;
  p.anchor = b2Vec2(12, 10);
  World()->CreateRevoluteJoint(Phys(a), Phys(b), p);

  World()->DrawDebug(16 | 32);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(World()->DebugRender()->GetFlags(), 0u);

  World()->DrawDebug(1);
  // Two solid boxes: two filled triangles each, in the library's colour of
  // an awake dynamic body, on the boxes' corners; no joint lines.
  std::vector<pg::DrawRecord> drawn = Drawn();
  const std::vector<Corner> triangles = Corners(drawn, pg::PT_TRIANGLELIST);
  ASSERT_EQ(triangles.size(), 12u);
  std::set<std::pair<float, float>> corners;
  for (const Corner& c : triangles) {
    corners.insert({c.x, c.y});
    EXPECT_EQ(c.colour, LibraryArgb(b2Color(0.9f, 0.7f, 0.7f)));
  }
  const std::set<std::pair<float, float>> boxes = {{90, 90},  {110, 90}, {110, 110}, {90, 110},
                                                   {130, 90}, {150, 90}, {150, 110}, {130, 110}};
  EXPECT_EQ(corners, boxes);
  EXPECT_TRUE(OfType(drawn, pg::PT_LINELIST).empty());

  World()->DrawDebug(3);
  drawn = Drawn();
  EXPECT_EQ(Corners(drawn, pg::PT_TRIANGLELIST).size(), 12u);
  EXPECT_FALSE(OfType(drawn, pg::PT_LINELIST).empty());  // the joint
  EXPECT_EQ(World()->DebugRender()->GetFlags(), 0u);

  World()->DrawDebug(4);  // centres of mass as transforms: two axes each
  const std::vector<Corner> lines = Corners(Drawn(), pg::PT_LINELIST);
  ASSERT_EQ(lines.size(), 8u);
  // The bodies are listed newest first: b's x axis, b's y axis, then a's,
  // 0.4 m (4 px) long, the x axis red and the y axis blue.
  EXPECT_FLOAT_EQ(lines[4].x, 100 + kLineOffset);
  EXPECT_FLOAT_EQ(lines[5].x, 104 + kLineOffset);
  EXPECT_FLOAT_EQ(lines[5].y, 100 + kLineOffset);
  EXPECT_FLOAT_EQ(lines[7].y, 104 + kLineOffset);
  EXPECT_EQ(lines[4].colour, 0xFFFF0000u);
  EXPECT_EQ(lines[6].colour, 0xFF0000FFu);
  // The draw colour stays the last one the drawing set.
  EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(PhysicsDebugDrawTest, InstanceDrawingCirclesAroundTheBodyPosition) {
  int32_t o = AddObject("o");
  CInstance* a = AddInstance(o, 100, 100);
  CInstance* b = AddInstance(o, 140, 100);
  CPhysicsFixture f(1);
  f.SetCircleShape(0.5f);
  f.density = 1;
  World()->BindFixture(&f, a, 20, 0);  // body 20 px left of the instance
  BindBox(b, 10, 10, 1);
  RevoluteJointParams p;
  p.anchor = b2Vec2(12, 10);
  World()->CreateRevoluteJoint(Phys(a), Phys(b), p);
  // In the draw colour and alpha of the moment.
  Draw_SetColour(0x00FF00);
  Draw_SetAlpha(0.5f);
  PhysicsObject_DrawDebug(Phys(a), 10);
  const std::vector<pg::DrawRecord> drawn = Drawn();
  // The circle: one outline around the body at (80, 100), radius 5 px.
  ASSERT_EQ(OfType(drawn, pg::PT_LINESTRIP).size(), 1u);
  float left = 1e9f, right = -1e9f;
  for (const Corner& c : Corners(drawn, pg::PT_LINESTRIP)) {
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    EXPECT_EQ(c.colour, 0x7F00FF00u);
  }
  EXPECT_FLOAT_EQ(left, 75 + kLineOffset);
  EXPECT_FLOAT_EQ(right, 85 + kLineOffset);
  // The revolute joint: a cross of +-2 px at its anchor (120, 100).
  const std::vector<Corner> cross = Corners(drawn, pg::PT_LINELIST);
  ASSERT_EQ(cross.size(), 4u);
  EXPECT_FLOAT_EQ(cross[0].x, 118 + kLineOffset);
  EXPECT_FLOAT_EQ(cross[0].y, 98 + kLineOffset);
  EXPECT_FLOAT_EQ(cross[1].y, 102 + kLineOffset);
  EXPECT_EQ(cross[0].colour, 0x7F00FF00u);
}

// The joint lines of an instance's body: distance from anchor to anchor,
// prismatic from the anchor to the body, pulley from the body's own anchor to
// its ground anchor and then between the ground anchors.
TEST_F(PhysicsDebugDrawTest, InstanceDrawingJointLines) {
  int32_t o = AddObject("o");
  CInstance* a = AddInstance(o, 100, 100);
  CInstance* b = AddInstance(o, 140, 100);
  CPhysicsFixture f(1);
  f.SetCircleShape(0.5f);
  f.density = 1;
  World()->BindFixture(&f, a, 0, 0);
  World()->BindFixture(&f, b, 0, 0);
  auto lines = [&](CInstance* who) {
    PhysicsObject_DrawDebug(Phys(who), 10);
    std::vector<std::pair<float, float>> points;
    for (const Corner& c : Corners(Drawn(), pg::PT_LINELIST)) points.emplace_back(c.x - kLineOffset, c.y - kLineOffset);
    return points;
  };
  using Points = std::vector<std::pair<float, float>>;

  const int32_t distance = World()->CreateDistanceJoint(Phys(a), Phys(b), b2Vec2(10, 11), b2Vec2(14, 12), false);
  EXPECT_EQ(lines(a), (Points{{100, 110}, {140, 120}}));
  World()->DeleteJoint(distance);

  PrismaticJointParams prismatic;
  prismatic.anchor = b2Vec2(12, 11);
  prismatic.axis = b2Vec2(1, 0);
  const int32_t slider = World()->CreatePrismaticJoint(Phys(a), Phys(b), prismatic);
  EXPECT_EQ(lines(a), (Points{{120, 110}, {100, 100}}));
  World()->DeleteJoint(slider);

  PulleyJointParams pulley;
  pulley.ground1 = b2Vec2(10, 5);
  pulley.ground2 = b2Vec2(14, 4);
  World()->CreatePulleyJoint(Phys(a), Phys(b), pulley);
  EXPECT_EQ(lines(a), (Points{{100, 100}, {100, 50}, {100, 50}, {140, 40}}));
  EXPECT_EQ(lines(b), (Points{{140, 100}, {140, 40}, {100, 50}, {140, 40}}));
}

// The renderer scales the library's centre and radius each to pixels and
// builds the box from those: at a scale of 0.1 a circle of 0.9 m about
// 2.6 m (26 and 9 px) has the box 17.0000019 to 35 (scaling the box's edges
// instead gives 17 to 35.0000038). Both circles are drawn as that ellipse.
TEST_F(PhysicsDebugDrawTest, CirclesScaleTheCentreAndRadiusBeforeTheBox) {
  const float scale = World()->scale;
  const b2Vec2 centre(26 * scale, 26 * scale);
  const float radius = 9 * scale;
  const float inv = 1.0f / World()->scale;
  const float lo = centre.x * inv - radius * inv, hi = centre.x * inv + radius * inv;
  ASSERT_NE(lo, (centre.x - radius) * inv) << "a case where the two orders differ";
  const b2Color colour(0.5f, 0.25f, 0);
  for (const bool outline : {true, false}) {
    SCOPED_TRACE(outline ? "DrawCircle" : "DrawSolidCircle");
    if (outline) World()->DebugRender()->DrawCircle(centre, radius, colour);
    else World()->DebugRender()->DrawSolidCircle(centre, radius, b2Vec2(1, 0), colour);
    const std::vector<pg::DrawRecord> drawn = Drawn();
    Draw_SetColour(PhysicsDraw_Colour(colour));
    Draw_Ellipse(lo, lo, hi, hi, outline);
    const std::vector<pg::DrawRecord> expected = Drawn();
    const uint32_t type = outline ? pg::PT_LINESTRIP : pg::PT_TRIANGLELIST;
    const std::vector<Corner> got = Corners(drawn, type), want = Corners(expected, type);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_FALSE(want.empty());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].x, want[i].x) << i;
      EXPECT_EQ(got[i].y, want[i].y) << i;
    }
  }
}


using PhysicsRoomWorld = PhysicsRoom;

TEST_F(PhysicsRoomWorld, BuiltFromTheRoomSettings) {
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
