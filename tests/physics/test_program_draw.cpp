// Physics debug drawing in the program: a package built with the package
// builder holds one physics room with a static box and a static circle,
// whose object's Draw event calls physics_world_draw_debug. The program's
// own start-up and main loop run it with -headless, on the recording device,
// and the frame's draws hold the two shapes in the library's colour of a
// static body, where the bodies are.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/physics/physics_drawing.h"
#include "tests/support/program_test.h"

namespace {

constexpr int32_t kSide = 16;
// The box's half size and the circle's radius, in pixels.
constexpr float kHalf = 10, kRadius = 8;
constexpr int32_t kBoxX = 100, kBoxY = 120, kBallX = 200, kBallY = 60;

// The Draw event of both objects: the whole world's shapes, once per frame
// (the box's instance draws, the ball's does not).
int g_draws = 0;
void DrawEvent(CInstance* self, CInstance*) {
  ++g_draws;
  if (self->object_index != 0) return;
  CallBuiltin("physics_world_draw_debug", {1}, self);
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_box_Draw_0", nullptr, DrawEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

package::Object PhysicsObject(const char* name, int32_t shape, std::vector<std::array<float, 2>> points) {
  package::Object o;
  o.name = name;
  o.sprite = 0;
  o.events[package::kEvDraw] = {package::Event{0, 0}};
  o.physics.enabled = true;
  o.physics.shape = shape;
  o.physics.density = 0;  // static: the bodies stay where they are placed
  o.physics.points = std::move(points);
  return o;
}

package::Game PhysicsGame() {
  package::Game game = programrun::NamedGame("physics_draw");
  game.header.windowWidth = 320;
  game.header.windowHeight = 240;
  programrun::AddSquareSprite(game, "spr_shape", kSide);
  game.objects = {
      PhysicsObject("obj_box", 1, {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}}),
      // A circle: its centre, then a point of its radius.
      PhysicsObject("obj_ball", 0, {{0, 0}, {kRadius, 0}}),
  };
  package::Room room;
  room.name = "rm_physics";
  room.width = 320;
  room.height = 240;
  room.physics = true;
  room.instances = {package::InstanceDef{kBoxX, kBoxY, 0, kFirstInstanceId + 1},
                    package::InstanceDef{kBallX, kBallY, 1, kFirstInstanceId + 2}};
  game.rooms = {room};
  return game;
}

class PhysicsProgramDraw : public ProgramTest {
 protected:
  void SetUp() override { StartProgram(PhysicsGame(), &g_descriptor); }

  // The untextured vertices of one primitive type in the last frame.
  static std::vector<Corner> Untextured(uint32_t type) {
    pg::RecordingDevice* device = programrun::Recording();
    EXPECT_NE(device, nullptr);
    std::vector<pg::DrawRecord> draws;
    for (const pg::DrawRecord& d : device ? device->Draws() : std::vector<pg::DrawRecord>{}) {
      if (d.type == type && !d.textures[0]) draws.push_back(d);
    }
    return DrawnCorners(draws);
  }
};

TEST_F(PhysicsProgramDraw, DrawEventDrawsTheWorldsShapesWhereTheBodiesAre) {
  programrun::Tick();  // the room has started and holds both instances
  g_draws = 0;
  programrun::Tick();
  ASSERT_EQ(g_draws, 2) << "each instance's Draw event, once";
  ASSERT_TRUE(g_Run.running);

  const std::vector<Corner> triangles = Untextured(platform::gfx::PT_TRIANGLELIST);
  // The box: a solid polygon, two triangles of a fan over its corners. The
  // circle: a filled ellipse of one triangle per step of the circle
  // precision (24).
  ASSERT_EQ(triangles.size(), 6u + 3u * 24u);
  const uint32_t staticBody = LibraryArgb(b2Color(0.5f, 0.9f, 0.5f));
  std::set<std::pair<float, float>> box;
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (size_t k = 0; k < triangles.size(); ++k) {
    const Corner& c = triangles[k];
    EXPECT_EQ(c.colour, staticBody) << k;
    if (std::abs(c.x - kBoxX) <= kHalf + 0.01f && std::abs(c.y - kBoxY) <= kHalf + 0.01f) {
      box.insert({c.x, c.y});
      continue;
    }
    left = std::min(left, c.x);
    right = std::max(right, c.x);
    top = std::min(top, c.y);
    bottom = std::max(bottom, c.y);
  }
  const std::set<std::pair<float, float>> corners = {{kBoxX - kHalf, kBoxY - kHalf},
                                                     {kBoxX + kHalf, kBoxY - kHalf},
                                                     {kBoxX + kHalf, kBoxY + kHalf},
                                                     {kBoxX - kHalf, kBoxY + kHalf}};
  EXPECT_EQ(box, corners);
  // The circle spans its radius round the ball (the drawing goes through
  // metres and back); ellipses are drawn one pixel right of and below their
  // box.
  constexpr float kEllipseOffset = 1;
  EXPECT_NEAR(left, kBallX - kRadius + kEllipseOffset, 1e-3);
  EXPECT_NEAR(right, kBallX + kRadius + kEllipseOffset, 1e-3);
  EXPECT_NEAR(top, kBallY - kRadius + kEllipseOffset, 1e-3);
  EXPECT_NEAR(bottom, kBallY + kRadius + kEllipseOffset, 1e-3);
  // Shapes only: no joint, centre of mass or box lines.
  EXPECT_TRUE(Untextured(platform::gfx::PT_LINELIST).empty());
}

}  // namespace
