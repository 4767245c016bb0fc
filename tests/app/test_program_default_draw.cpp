// The default drawing of an instance without a Draw event, through the whole
// program run with -headless on a package the package builder writes: one
// room with a plain instance (a 16x16 white sprite, no Draw event) and, in
// some games, an instance whose Draw event draws its sprite itself. On the
// counting device of -headless, which keeps nothing of a draw that anything
// reads, the plain instance's sprite is not drawn at all while the Draw event
// still runs and draws; on a device whose draws can be seen (records a test
// reads, pixels an OpenGL surface gives back) it is drawn as always.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/window.h"
#include "tests/support/program_test.h"

namespace {

constexpr int32_t kPlainX = 40, kPlainY = 40, kDrawnX = 120, kDrawnY = 40, kSide = 16;
constexpr double kWhite = 0xFFFFFF;

int g_drawEvents = 0;
void DrawEvent(CInstance* self, CInstance*) {
  ++g_drawEvents;
  CallBuiltin("draw_self", {}, self);
}
ScriptLink g_scripts[] = {{"ksc_Object_obj_drawn_Draw_0", nullptr, DrawEvent}};
CodeLinkDescriptor g_descriptor = programrun::EventsOnly(g_scripts);

// obj_plain (no Draw event) and obj_drawn (a Draw event), both with the
// sprite; the room holds the instances asked for.
package::Game Game(bool plain, bool drawn) {
  package::Game game = programrun::NamedGame("default_draw");
  game.header.windowWidth = 320;
  game.header.windowHeight = 240;
  programrun::AddSquareSprite(game, "spr_square", kSide);
  package::Object plainObject;
  plainObject.name = "obj_plain";
  plainObject.sprite = 0;
  package::Object drawnObject;
  drawnObject.name = "obj_drawn";
  drawnObject.sprite = 0;
  drawnObject.events[package::kEvDraw] = {package::Event{0, 0}};
  game.objects = {plainObject, drawnObject};
  package::Room room;
  room.name = "rm_default_draw";
  room.width = 320;
  room.height = 240;
  if (plain) room.instances.push_back(package::InstanceDef{kPlainX, kPlainY, 0, kFirstInstanceId + 1});
  if (drawn) room.instances.push_back(package::InstanceDef{kDrawnX, kDrawnY, 1, kFirstInstanceId + 2});
  game.rooms = {room};
  return game;
}

// Makes the run's device; null: the counting device -headless brings up itself.
using MakeDevice = platform::gfx::Interface* (*)();
constexpr MakeDevice kCountingDevice = nullptr;
platform::gfx::Interface* SurfacelessGL() { return platform::gfx::CreateHeadlessGLInterface(nullptr); }

class ProgramDefaultDraw : public ::testing::Test {
 protected:
  // Runs the game for a few frames on the device; false when it did not start.
  bool Run(const package::Game& game, MakeDevice device) {
    const std::string package = (folder_.root / "game.win").string();
    const std::string written = programrun::WritePackageFile(game, package);
    EXPECT_TRUE(written.empty()) << written;
    g_drawEvents = 0;
    started_ = programrun::Start(game.header.gameName, package, &g_descriptor, device);
    if (!started_) return false;
    for (int frame = 0; frame < 3; ++frame) programrun::Tick();
    return g_Run.running;
  }
  void Stop() {
    if (started_) programrun::Stop();
    started_ = false;
  }
  void TearDown() override { Stop(); }

  // The vertices the last presented frame sent to the recording device.
  uint64_t FrameVertices() {
    const platform::gfx::RecordingDevice* device = programrun::Recording();
    EXPECT_NE(device, nullptr);
    return device ? device->LastFrameStats().vertices : 0;
  }
  // The vertices of the game's frame, the run ended after it.
  uint64_t VerticesOf(bool plain, bool drawn, MakeDevice device) {
    EXPECT_TRUE(Run(Game(plain, drawn), device));
    const uint64_t vertices = FrameVertices();
    if (drawn) {
      EXPECT_GT(g_drawEvents, 0) << "the Draw event runs on every device";
    }
    Stop();
    return vertices;
  }

  programrun::RunFolder folder_{"program_default_draw"};
  bool started_ = false;
};

TEST_F(ProgramDefaultDraw, TheCountingDeviceIsAskedOnlyForWhatDrawEventsDraw) {
  const uint64_t empty = VerticesOf(false, false, kCountingDevice);
  EXPECT_EQ(VerticesOf(true, false, kCountingDevice), empty) << "the plain instance's sprite is left undrawn";
  const uint64_t drawn = VerticesOf(false, true, kCountingDevice);
  EXPECT_EQ(drawn, empty + 4) << "draw_self in the Draw event sends its quad";
  EXPECT_EQ(VerticesOf(true, true, kCountingDevice), drawn);
}

TEST_F(ProgramDefaultDraw, ADeviceWhoseRecordsAreReadGetsTheDefaultDraw) {
  const uint64_t empty = VerticesOf(false, false, programrun::KeepingRecorder);
  EXPECT_EQ(VerticesOf(true, false, programrun::KeepingRecorder), empty + 4);
  ASSERT_TRUE(Run(Game(true, true), programrun::KeepingRecorder));
  // Both quads, the default one at the plain instance.
  const std::vector<Corner> corners = DrawnCorners(programrun::Recording()->Draws());
  bool plainDrawn = false;
  for (const Corner& c : corners) plainDrawn |= std::fabs(c.x - kPlainX) < 1 && std::fabs(c.y - kPlainY) < 1;
  EXPECT_TRUE(plainDrawn);
}

TEST_F(ProgramDefaultDraw, ASurfaceReadBackShowsTheDefaultDraw) {
  if (platform::gfx::Interface* probe = SurfacelessGL()) {
    probe->Release();
  } else {
    GTEST_SKIP() << "no OpenGL device on a surfaceless EGL context here";
  }
  ASSERT_TRUE(Run(Game(true, false), SurfacelessGL));
  CInstance* plain = Instance_Find(kFirstInstanceId + 1);
  ASSERT_NE(plain, nullptr);
  const double surface = ReadBuiltin("application_surface", plain);
  ASSERT_GE(surface, 0);
  const auto pixel = [&](int32_t x, int32_t y) {
    return CallBuiltin("surface_getpixel", {surface, static_cast<double>(x), static_cast<double>(y)}, plain);
  };
  EXPECT_EQ(pixel(kPlainX + kSide / 2, kPlainY + kSide / 2), kWhite) << "the plain instance's sprite";
  EXPECT_NE(pixel(kDrawnX + kSide / 2, kDrawnY + kSide / 2), kWhite) << "no instance there";
}

}  // namespace
