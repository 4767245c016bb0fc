// The demo package (tests/fixtures/demo, built by the packer) loaded with
// its page textures on a device, through the world and the drawing module.
#pragma once

#include "draw_fixture.h"
#include "runner/core/graphics_interface.h"
#include "runner/world/draw_services.h"
#include "runner/world/world_lifetime.h"
#include "runner/draw/background.h"
#include "runner/draw/room_draw.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "tests/world/world_fixture.h"

namespace drawtest {

using namespace wt;


// Stands in for events whose code the tests do not need, so their links still have a function to
// call.
inline void NoCode(CInstance*, CInstance*) {}
template <int N>
inline void Boot(CInstance*, CInstance*) {
  // The room check limits the request to room 0: run again in a later room, this leaves newRoom
  // alone.
  if (g_WorldGame.roomIndex == 0) g_Run.newRoom = 1;  // rm_start hands over to the level
}
inline RValue* ScriptLog(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// In the order of the demo's scripts.txt.
inline ScriptLink g_demoScripts[] = {
    {"ksc_Script_scr_log", ScriptLog, nullptr},
    {"ksc_Object_obj_boot_Create_0", nullptr, NoCode},
    {"ksc_Object_obj_boot_Other_4", nullptr, Boot<0>},
    {"ksc_Object_obj_player_Create_0", nullptr, NoCode},
    {"ksc_Object_obj_player_Step_0", nullptr, NoCode},
    {"ksc_Object_obj_player_Collision_obj_solid", nullptr, NoCode},
    {"ksc_Object_timeline_tl_intro_0", nullptr, NoCode},
    {"ksc_Object_timeline_tl_intro_30", nullptr, NoCode},
    {"ksc_Object_room_rm_start_Create", nullptr, NoCode},
    {"ksc_Object_instance_rm_level_player", nullptr, NoCode},
};
// The 10 is the number of rows in g_demoScripts and must change with them.
inline CodeLinkDescriptor g_demo{nullptr, 0, 0, 0, 10, g_noVars, g_noFuncs, g_demoScripts};

// Adds a loaded package and a started device to WorldTest. SetUp can stop part way, and TearDown
// still runs then, so it has to cope with a partial start.
class DemoDraw : public WorldTest {
 public:
  // The device interface: the recording one unless a test picks another; null skips.
  virtual platform::gfx::Interface* Interface() { return &iface; }

 protected:
  void SetUp() override {
    WorldTest::SetUp();
    std::vector<std::string> errors;
    ASSERT_TRUE(Code_BindLinks(&g_demo, &errors)) << (errors.empty() ? "" : errors[0]);
    package::LoadResult r = package::LoadPackageFile(VELMORANT_DEMO_PACKAGE);
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    // From here on pkg is set, which TearDown takes as the sign that there is more than the base
    // fixture to undo, even after a skip.
    pkg = std::move(r.package);

    g_GfxGame.createTexturesOnDemand = false;
    platform::gfx::Interface* chosen = Interface();
    if (!chosen) GTEST_SKIP() << "no device";
    ASSERT_TRUE(harness.Start(chosen, 640, 480));
    // Taken from iface, not from chosen, so a test that overrides Interface() should not rely on
    // it.
    device = iface.LastDevice();
    ASSERT_TRUE(World_LoadGame(pkg->game()));
    // Starts from the saved table so that only world and device differ from it.
    GraphicsInterface graphics = savedGraphics;
    graphics.world = Draw_WorldGraphics();
    graphics.device = Draw_DeviceGraphics();
    Graphics_Install(graphics);
    Draw_PrepareGame(*pkg, &pageIds);
  }
  void TearDown() override {
    if (!pkg) return WorldTest::TearDown();
    // A test may have called RecordQuads(); without this its recorders would stay in place for the
    // next test.
    g_DrawProcess.quads = TextureQuads_Default();
    Graphics_Install(savedGraphics);
    Sprite_FreeAll();
    Background_FreeAll();
    World_Free();
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
    WorldTest::TearDown();
  }
  // Position in g_quads of the first call recorded under this name, or -1. After tpeDraw,
  // tpeDrawExt, tpeDraw, asking for "tpeDraw" gives 0 and "tpeDrawExt" gives 1.
  static int Index(const char* member) {
    for (size_t i = 0; i < drawtest::g_quads.size(); ++i)
      if (drawtest::g_quads[i].member == member) return static_cast<int>(i);
    return -1;
  }

  // Declared before harness, so it is destroyed after it.
  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
  std::optional<package::Package> pkg;
  std::vector<int32_t> pageIds;
  // Copied while the fixture is constructed, before SetUp installs its own table.
  const GraphicsInterface savedGraphics = Graphics();
};


}  // namespace drawtest
