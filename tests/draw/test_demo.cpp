// The demo package's level drawn through the whole chain: package records,
// page textures, the world's frame and the room drawing, on the recording
// device. The view follows the player; what is drawn, and in which order,
// follows from the room's numbers.
#include "draw_fixture.h"
#include "runner/draw/background.h"
#include "runner/draw/room_draw.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "tests/world/world_fixture.h"

using namespace wt;

namespace {

void NoCode(CInstance*, CInstance*) {}
template <int N>
void Boot(CInstance*, CInstance*) {
  if (Room_CurrentIndex == 0) New_Room = 1;  // rm_start hands over to the level
}
RValue* ScriptLog(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// In the order of the demo's scripts.txt.
ScriptLink g_demoScripts[] = {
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
CodeLinkDescriptor g_demo{nullptr, 0, 0, 0, 10, g_noVars, g_noFuncs, g_demoScripts};

class DemoDraw : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    std::vector<std::string> errors;
    ASSERT_TRUE(Code_BindLinks(&g_demo, &errors)) << (errors.empty() ? "" : errors[0]);
    package::LoadResult r = package::LoadPackageFile(VELMORANT_DEMO_PACKAGE);
    ASSERT_TRUE(r.ok()) << r.error.chunk << ": " << r.error.fault;
    pkg = std::move(r.package);

    CreateTexturesOnDemand = false;
    GR_Textures_InstallHooks();
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    device = iface.LastDevice();
    // The page textures, and the entries patched to name them.
    std::vector<int32_t> ids;
    for (const auto& t : pkg->game().textures) {
      pages.emplace_back(t ? std::vector<uint8_t>(t->image.begin(), t->image.end()) : std::vector<uint8_t>{});
      ids.push_back(pages.back().empty() ? -1
                                         : GR_Texture_CreateFromPage(pages.back().data(),
                                                                     static_cast<uint32_t>(pages.back().size()), 0, 0));
    }
    pkg->PatchTexturePages(ids);
    pageIds = ids;

    ASSERT_TRUE(World_LoadGame(pkg->game()));
    Draw_Install();
    Draw_LoadGame(pkg->game());
    drawtest::RecordQuads();
  }
  void TearDown() override {
    g_TextureQuads = TextureQuads_Default();
    Draw_InstallServices(nullptr);
    Sprite_FreeAll();
    Background_FreeAll();
    World_Free();
    GR_Surface_DropTargets();
    GR_Texture_FreeAll();
    WorldTest::TearDown();
  }
  static int Index(const char* member) {
    for (size_t i = 0; i < drawtest::g_quads.size(); ++i)
      if (drawtest::g_quads[i].member == member) return static_cast<int>(i);
    return -1;
  }

  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
  platform::gfx::RecordingDevice* device = nullptr;
  std::optional<package::Package> pkg;
  std::vector<std::vector<uint8_t>> pages;
  std::vector<int32_t> pageIds;
};

TEST_F(DemoDraw, LevelFrameFollowsThePlayer) {
  ASSERT_TRUE(Sprite_Exists(0));
  ASSERT_TRUE(Background_Exists(0));
  // Frames come from page entries that name a page texture.
  ASSERT_NE(Sprite_Data(0)->GetEntry(0), nullptr);
  EXPECT_TRUE(GR_Texture_Exists(Sprite_Data(0)->GetEntry(0)->texture));
  EXPECT_EQ(Sprite_Data(0)->cullRadius, 25);  // origin (8, 23): ceil(sqrt(8^2 + 23^2)) = ceil(24.35)

  StartGame();
  ASSERT_TRUE(Start_Frame());
  DoAStep();  // rm_start: hands over
  DoAStep();  // rm_level's first frame
  ASSERT_EQ(Room_CurrentIndex, 1);
  drawtest::g_quads.clear();
  DoAStep();
  End_Frame(false);

  // The 320 x 240 view follows the player at (64, 400) with borders of 32:
  // x stays 0, y becomes 32 + 400 - 240 = 192.
  const RoomView& view = *Run_Room->views[0];
  EXPECT_EQ(view.xview, 0);
  EXPECT_EQ(view.yview, 192);
  // Port scale: the 640 x 480 surface over the one 640 x 480 port.
  EXPECT_EQ(PortScaleX, 1.0f);

  // Back to front: the background, the two upper tiles (the lower row lies
  // below the view at y 448), the wall at depth 10 (alpha 0.5: the extended
  // draw), the player at depth -10 (untransformed: the simple draw).
  std::vector<std::string> members;
  for (const auto& q : drawtest::g_quads) members.push_back(q.member);
  EXPECT_EQ(members, (std::vector<std::string>{"tpeDrawTiled", "tpeDrawPart", "tpeDrawPart", "tpeDrawExt", "tpeDraw"}));
  ASSERT_EQ(drawtest::g_quads.size(), 5u);
  EXPECT_EQ(drawtest::g_quads[1].args[4], 32.0f);  // tiles "^^" at x 32 and 48, y 432
  EXPECT_EQ(drawtest::g_quads[2].args[4], 48.0f);
  EXPECT_EQ(drawtest::g_quads[1].args[5], 432.0f);
  EXPECT_EQ(drawtest::g_quads[3].args[8], 128.0f / 255.0f);  // the wall's alpha (0.5 stored as a byte)
  EXPECT_EQ(drawtest::g_quads[4].args, (std::vector<float>{64 - 8, 400 - 23}));  // the player's top-left
}

}  // namespace
