// Surfaces: ids, target nesting, read-back and the surface built-ins.
#include <gtest/gtest.h>

#include <filesystem>

#include "runner/core/function_table.h"
#include "runner/core/graphics_interface.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/surface.h"
#include "runner/gfx/device.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "tests/draw/draw_fixture.h"
#include "tests/draw/saved_png.h"
#include "tests/support/temp_save_area.h"

namespace {

class SurfaceTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    Surface_ResetAll();
    g_DrawGame.room.appSurface = ApplicationSurfaceState{};
    Draw_RegisterSurfaceBuiltins();
  }
  void TearDown() override {
    while (Surface_StackWords() > 0) Surface_ResetTarget();
    Surface_ResetAll();
    Function_Free();
    RecordingTest::TearDown();
  }
  RValue Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue r = MakeUndefined();
    if (id >= 0) Function_Entry(id)->routine(&r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return r;
  }
};

TEST_F(SurfaceTest, IdsAreNeverReused) {
  EXPECT_EQ(Surface_Create(16, 16), 0);
  EXPECT_EQ(Surface_Create(16, 16), 1);
  Call("surface_free", {MakeReal(0)});
  EXPECT_FALSE(Surface_Exists(0));
  EXPECT_EQ(Surface_Create(16, 16), 2);
  EXPECT_EQ(Call("surface_get_width", {MakeReal(0)}).real, -1);
  EXPECT_EQ(Call("surface_get_height", {MakeReal(2)}).real, 16);
  // A texture that cannot be made leaves nothing behind.
  EXPECT_EQ(Surface_Create(0, 16), -1);
  EXPECT_FALSE(Surface_Exists(3));
  EXPECT_EQ(Surface_Create(8, 8), 4);
  // Nor does it keep a texture id in use: the next texture takes the same id.
  const int32_t texture = GR_Texture_Create(8, 8, false);
  GR_Texture_Free(texture);
  EXPECT_EQ(Surface_Create(9000, 8), -1);  // too wide for any texture
  EXPECT_EQ(GR_Texture_Create(8, 8, false), texture);
  GR_Texture_Free(texture);
}

TEST_F(SurfaceTest, ApplicationSurfaceIsKeptFromScripts) {
  g_DrawGame.room.appSurface.width = g_DrawGame.room.appSurface.height = -1;
  EXPECT_EQ(Surface_GetWidth(kNoApplicationSurface), -1);
  g_DrawGame.room.appSurface.id = Surface_Create(64, 32);
  g_DrawGame.room.appSurface.width = 64;  // room drawing keeps the cached size
  Call("surface_free", {MakeReal(g_DrawGame.room.appSurface.id)});
  EXPECT_TRUE(Surface_Exists(g_DrawGame.room.appSurface.id));
  EXPECT_EQ(Call("surface_resize", {MakeReal(g_DrawGame.room.appSurface.id), MakeReal(100), MakeReal(50)}).real, 1);
  EXPECT_TRUE(g_DrawGame.room.appSurface.pendingResize);
  EXPECT_EQ(Surface_GetWidth(g_DrawGame.room.appSurface.id), 64);  // applied at the next frame
}

TEST_F(SurfaceTest, ResizeChecksItsDimensions) {
  const int32_t id = Surface_Create(16, 16);
  struct Case {
    double w, h;
    bool valid;
  } cases[] = {{10, 0, false}, {8193, 10, false}, {10, 8193, false}, {-1, 10, false}, {32, 8, true}};
  for (const Case& c : cases) {
    drawtest::g_errors.clear();
    const RValue r = Call("surface_resize", {MakeReal(id), MakeReal(c.w), MakeReal(c.h)});
    EXPECT_EQ(drawtest::Errors().find("Invalid surface dimensions") == std::string::npos, c.valid) << c.w << "x" << c.h;
    // A resize that worked answers 1; a refused one gives no result.
    EXPECT_EQ(r.kind, c.valid ? KIND_REAL : KIND_UNDEFINED) << c.w << "x" << c.h;
    if (c.valid) {
      EXPECT_EQ(r.real, 1);
    }
  }
  EXPECT_EQ(Surface_GetWidth(id), 32);
  EXPECT_EQ(Surface_GetHeight(id), 8);
  // Width 0 passes the check; no texture can be that narrow, so the surface
  // is gone afterwards, and the failed resize gives no result.
  drawtest::g_errors.clear();
  EXPECT_EQ(Call("surface_resize", {MakeReal(id), MakeReal(0), MakeReal(10)}).kind, KIND_UNDEFINED);
  EXPECT_EQ(drawtest::Errors(), "");
  EXPECT_FALSE(Surface_Exists(id));
  drawtest::g_errors.clear();
  Call("surface_resize", {MakeReal(77), MakeReal(8), MakeReal(8)});
  EXPECT_NE(drawtest::Errors().find("Surface does not exist"), std::string::npos);
}

TEST_F(SurfaceTest, NestingStopsAtTheDeviceStackAndUnwinds) {
  GR_D3D_SetViewport(5, 6, 300, 200);
  GR_D3D_SetView(10.75f, 20, 300, 200, 0);
  const int32_t id = Surface_Create(32, 32);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Call("surface_set_target", {MakeReal(id)}).real, 1) << i;
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, 32);
  EXPECT_EQ(Surface_CurrentTarget(0), id);
  drawtest::g_errors.clear();
  EXPECT_EQ(Call("surface_set_target", {MakeReal(id)}).real, 0);
  EXPECT_NE(drawtest::Errors().find(
                "surface stack is full - ensure surface_reset_target() is called for each surface_set_target()."),
            std::string::npos);
  EXPECT_EQ(Surface_StackWords(), 8 * kSurfaceStackEntryWords);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Call("surface_reset_target", {}).real, 1) << i;
  EXPECT_EQ(Surface_CurrentTarget(0), -1);
  EXPECT_EQ(g_GfxProcess.view.viewportX, 5);
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, 300);
  EXPECT_EQ(g_GfxProcess.view.viewX, 10);  // saved as an integer
  EXPECT_EQ(Call("surface_reset_target", {}).real, 0);
}

// A display reset takes every surface, also the one being drawn into, and
// leaves no render target pushed; ids stay unused afterwards.
TEST_F(SurfaceTest, DisplayResetTakesEverySurfaceAndEveryTarget) {
  const GraphicsInterface saved = Graphics();
  GraphicsInterface graphics = saved;
  graphics.device = Draw_DeviceGraphics();  // the program's device hooks: a reset frees the surfaces
  Graphics_Install(graphics);
  const int32_t kept = Surface_Create(16, 16);
  const int32_t drawn = Surface_Create(32, 32);
  ASSERT_TRUE(Surface_SetTarget(drawn));
  ASSERT_GT(GR_Surface_TargetDepth(), 0);
  ASSERT_TRUE(GR_D3D_ResetAndRestore());
  EXPECT_FALSE(Surface_Exists(kept));
  EXPECT_FALSE(Surface_Exists(drawn));
  EXPECT_EQ(GR_Surface_TargetDepth(), 0);
  EXPECT_EQ(Surface_StackWords(), 0);
  EXPECT_EQ(Surface_CurrentTarget(0), -1);
  EXPECT_EQ(Surface_Create(8, 8), drawn + 1);
  Graphics_Install(saved);
}

TEST_F(SurfaceTest, ResetBringsBackTheCullingOfTheOuterTarget) {
  const int32_t id = Surface_Create(32, 32);
  g_GfxProcess.view.spriteCullingBypass = false;
  ASSERT_TRUE(Surface_SetTarget(id));
  GR_3D_SetProjectionOrtho(0, 0, 32, 32, 0);  // culling off while drawing into the surface
  EXPECT_TRUE(g_GfxProcess.view.spriteCullingBypass);
  ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_FALSE(g_GfxProcess.view.spriteCullingBypass);
  // And an outer target that had it off keeps it off.
  g_GfxProcess.view.spriteCullingBypass = true;
  ASSERT_TRUE(Surface_SetTarget(id));
  GR_3D_SetProjectionPerspective(0, 0, 32, 32, 0);
  EXPECT_FALSE(g_GfxProcess.view.spriteCullingBypass);
  ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_TRUE(g_GfxProcess.view.spriteCullingBypass);
  g_GfxProcess.view.spriteCullingBypass = false;
}

TEST_F(SurfaceTest, OtherStagesPushNothing) {
  const int32_t id = Surface_Create(32, 32);
  GR_D3D_SetViewport(0, 0, 300, 200);
  EXPECT_EQ(Call("surface_set_target_ext", {MakeReal(4), MakeReal(id)}).real, 0);
  EXPECT_EQ(Call("surface_set_target_ext", {MakeReal(1), MakeReal(id)}).real, 1);
  EXPECT_EQ(Surface_StackWords(), 0);
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, 300);
  EXPECT_EQ(Surface_CurrentTarget(1), id);
}

TEST_F(SurfaceTest, FreeingTheTargetResetsItFirst) {
  const int32_t a = Surface_Create(8, 8), b = Surface_Create(8, 8);
  ASSERT_TRUE(Surface_SetTarget(a));
  ASSERT_TRUE(Surface_SetTarget(b));
  Surface_Free(b, false);
  EXPECT_EQ(Surface_CurrentTarget(0), a);
  EXPECT_EQ(Surface_StackWords(), kSurfaceStackEntryWords);
}

TEST_F(SurfaceTest, PixelsReadBackInScriptOrder) {
  const int32_t id = Surface_Create(8, 8);
  ASSERT_TRUE(Surface_SetTarget(id));
  Draw_Clear(0xFF0000FFu);  // opaque red (engine order)
  ASSERT_TRUE(Surface_ResetTarget());
  EXPECT_EQ(Call("surface_getpixel_ext", {MakeReal(id), MakeReal(3), MakeReal(4)}).real, 4278190335.0);
  EXPECT_EQ(Call("surface_getpixel", {MakeReal(id), MakeReal(3), MakeReal(4)}).real, 255.0);
  drawtest::g_errors.clear();
  Call("surface_getpixel", {MakeReal(99), MakeReal(0), MakeReal(0)});
  EXPECT_NE(drawtest::Errors().find("Trying to use non-existing surface."), std::string::npos);
  // The part forms report it too, once, from the drawing routine.
  drawtest::g_errors.clear();
  Call("draw_surface_part",
       {MakeReal(99), MakeReal(0), MakeReal(0), MakeReal(1), MakeReal(1), MakeReal(0), MakeReal(0)});
  const std::string errors = drawtest::Errors();
  const size_t first = errors.find("Trying to use non-existing surface.");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(errors.find("Trying to use non-existing surface.", first + 1), std::string::npos);
}

TEST_F(SurfaceTest, CopiesAreClippedToBothSurfaces) {
  const int32_t dest = Surface_Create(8, 8), src = Surface_Create(4, 4);
  ASSERT_TRUE(Surface_SetTarget(src));
  Draw_Clear(0xFF00FF00u);  // green
  ASSERT_TRUE(Surface_ResetTarget());
  ASSERT_TRUE(Surface_SetTarget(dest));
  Draw_Clear(0xFFFF0000u);  // blue
  ASSERT_TRUE(Surface_ResetTarget());
  Call("surface_copy", {MakeReal(dest), MakeReal(6), MakeReal(6), MakeReal(src)});  // reaches past dest
  auto pixel = [&](int x, int y) {
    return static_cast<uint32_t>(Call("surface_getpixel_ext", {MakeReal(dest), MakeReal(x), MakeReal(y)}).real);
  };
  EXPECT_EQ(pixel(7, 7), 0xFF00FF00u);
  EXPECT_EQ(pixel(6, 6), 0xFF00FF00u);
  EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);  // blue, in script order
  drawtest::g_errors.clear();
  Call("surface_copy", {MakeReal(dest), MakeReal(0), MakeReal(0), MakeReal(42)});
  EXPECT_NE(drawtest::Errors().find("Trying to use non-existing surface."), std::string::npos);
}

TEST_F(SurfaceTest, FreeAllForgetsEverySurface) {
  const int32_t id = Surface_Create(8, 8);
  g_DrawGame.room.appSurface.id = Surface_Create(8, 8);
  Surface_FreeAll();
  EXPECT_FALSE(Surface_Exists(id));
  EXPECT_EQ(g_DrawGame.room.appSurface.id, kNoApplicationSurface);
  EXPECT_EQ(Surface_Create(8, 8), 2);
}

// Freeing every surface walks the table by bucket (id & 127), each bucket in
// creation order, so surface 128 is released before surface 1: with 128 set
// inside 1, each of them is still the target when its turn comes, and both
// resets leave the screen as the target and the stack empty.
TEST_F(SurfaceTest, FreeAllReleasesSurfacesBucketByBucket) {
  for (int32_t i = 0; i <= 128; ++i) ASSERT_EQ(Surface_Create(8, 8), i);
  ASSERT_TRUE(Surface_SetTarget(1));
  ASSERT_TRUE(Surface_SetTarget(128));
  Surface_FreeAll();
  EXPECT_EQ(Surface_CurrentTarget(0), -1);
  EXPECT_EQ(Surface_StackWords(), 0);
  EXPECT_FALSE(Surface_Exists(1));
  EXPECT_FALSE(Surface_Exists(128));
}

// A saved surface holds its pixels red first; a part reaching past the
// surface is saved at the size asked for.
TEST_F(SurfaceTest, SavesWholeSurfacesAndParts) {
  TempSaveArea area{"draw_surface_save"};
  RValue whole = MakeUndefined(), part = MakeUndefined();
  RValue_SetString(&whole, "whole.png");
  RValue_SetString(&part, "part.png");
  const int32_t id = Surface_Create(4, 4);
  ASSERT_TRUE(Surface_SetTarget(id));
  Draw_Clear(0xFF0000FFu);  // opaque red (engine order)
  ASSERT_TRUE(Surface_ResetTarget());
  Call("surface_save", {MakeReal(id), whole});
  Call("surface_save_part", {MakeReal(id), part, MakeReal(2), MakeReal(2), MakeReal(4), MakeReal(3)});
  RValue_Release(&whole);
  RValue_Release(&part);
  struct Case {
    const char* file;
    int32_t width, height;
  } cases[] = {{"whole.png", 4, 4}, {"part.png", 4, 3}};
  for (const Case& c : cases) drawtest::ExpectSavedRedPng(area.root / "save" / c.file, c.width, c.height);
}

}  // namespace
