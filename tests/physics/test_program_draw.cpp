// Physics debug drawing in the program: a package built with the package
// builder holds one physics room with a static box and a static circle,
// whose object's Draw event calls physics_world_draw_debug. The program's
// own start-up and main loop run it with -headless, on the recording device,
// and the frame's draws hold the two shapes in the library's colour of a
// static body, where the bodies are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/recording.h"
#include "platform/platform.h"
#include "runner/app/modules.h"
#include "runner/app/package_loader.h"
#include "runner/core/code_link.h"
#include "runner/core/function_table.h"
#include "runner/core/memory.h"
#include "runner/gfx/device.h"
#include "runner/shell/command_line.h"
#include "runner/shell/program.h"
#include "runner/shell/run_state.h"
#include "runner/shell/startup.h"
#include "runner/shell/timing.h"
#include "runner/world/room.h"
#include "runner/world/world.h"
#include "runner/world/world_state.h"
#include "tests/physics/physics_drawing.h"
#include "tools/packer/package_writer.h"

namespace fs = std::filesystem;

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
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("physics_world_draw_debug", &id));
  RValue flags = MakeReal(1), result = MakeUndefined();
  Function_Entry(id)->routine(&result, self, self, 1, &flags);
}
// The device -headless brings up only counts its draws; this one keeps them
// (one frame at a time) so the test can read what the Draw event drew.
platform::gfx::Interface* KeepingRecorder() {
  platform::gfx::RecordingConfig config;
  config.adapters.push_back(platform::gfx::DefaultRecordingAdapter());
  config.keepOneFrame = true;
  return new platform::gfx::RecordingInterface(std::move(config), /*deleteOnRelease=*/true);
}

VarLink* g_vars[] = {nullptr};
FuncLink* g_funcs[] = {nullptr};
ScriptLink g_scripts[] = {{"ksc_Object_obj_box_Draw_0", nullptr, DrawEvent}};
CodeLinkDescriptor g_descriptor{nullptr, 0, 0, 0, 1, g_vars, g_funcs, g_scripts};

std::vector<uint8_t> g_pixels;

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
  package::Game game;
  game.header.gameName = "physics_draw";
  game.header.displayName = "physics_draw";
  game.header.windowWidth = 320;
  game.header.windowHeight = 240;
  game.header.roomOrder = {0};
  g_pixels.assign(16 + kSide * kSide * 4, 0xFF);
  std::memcpy(g_pixels.data(), "RAW ", 4);
  for (int k : {4, 8}) {
    const uint32_t side = kSide;
    std::memcpy(&g_pixels[static_cast<size_t>(k)], &side, 4);
  }
  std::memset(&g_pixels[12], 0, 4);
  game.textures = {package::Texture{0, g_pixels}};
  game.texturePages = {package::TexturePageEntry{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, 0}};
  package::Sprite sprite;
  sprite.name = "spr_shape";
  sprite.width = sprite.height = kSide;
  sprite.bboxRight = sprite.bboxBottom = kSide - 1;
  sprite.frames = {0};
  game.sprites = {sprite};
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

class PhysicsProgramDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("physics_draw_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    packer::WriteResult w = packer::WritePackage(PhysicsGame());
    ASSERT_TRUE(w.ok()) << w.error;
    const fs::path package = dir_ / "physics.win";
    std::ofstream(package, std::ios::binary)
        .write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
    Memory_StartUp();
    Runner_InstallModules();
    platform::UseHeadlessDisplay();
    Runner_SetCodeDescriptor(&g_descriptor);
    g_GfxProcess.platform = {};
    g_GfxProcess.platform.create = KeepingRecorder;
    CommandLine_Parse({"physics_draw", "-game", package.string(), "-headless"});
    Runner_Init();
    ASSERT_TRUE(Runner_Startup());
    ASSERT_TRUE(g_Run.running && g_World.room);
    Pacing_SetSleepEnabled(false);
  }
  void TearDown() override {
    if (const RunLoopTable* loop = Program().runLoop; loop && loop->endGame) loop->endGame();
    Runner_Shutdown();
    Runner_PostQuit();
    Runner_Teardown();
    if (const GameLoaderTable* loader = Program().loader; loader && loader->freeGameState) loader->freeGameState();
    g_Options.gamePath.clear();
    g_Options.hasGamePath = false;
    Paths_ResetRun();
    Pacing_SetSleepEnabled(true);
    Runner_SetCodeDescriptor(nullptr);
    g_GfxProcess.platform = {};
    fs::remove_all(dir_);
  }

  // The untextured vertices of one primitive type in the last frame.
  static std::vector<Corner> Untextured(uint32_t type) {
    auto* device = dynamic_cast<pg::RecordingDevice*>(g_GfxProcess.device);
    EXPECT_NE(device, nullptr);
    std::vector<pg::DrawRecord> draws;
    for (const pg::DrawRecord& d : device ? device->Draws() : std::vector<pg::DrawRecord>{}) {
      if (d.type == type && !d.textures[0]) draws.push_back(d);
    }
    return DrawnCorners(draws);
  }

  fs::path dir_;
};

TEST_F(PhysicsProgramDraw, DrawEventDrawsTheWorldsShapesWhereTheBodiesAre) {
  const RunLoopTable* loop = Program().runLoop;
  loop->tick();  // the room has started and holds both instances
  g_draws = 0;
  loop->tick();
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
  const std::set<std::pair<float, float>> corners = {
      {kBoxX - kHalf, kBoxY - kHalf}, {kBoxX + kHalf, kBoxY - kHalf},
      {kBoxX + kHalf, kBoxY + kHalf}, {kBoxX - kHalf, kBoxY + kHalf}};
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
