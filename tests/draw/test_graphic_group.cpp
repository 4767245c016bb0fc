// The Graphic group: the colour and setting built-ins that are its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runner/core/function_table.h"
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/graphic_group.h"
#include "runner/draw/primitives.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/world/path.h"
#include "tests/draw/draw_fixture.h"
#include "tests/draw/saved_png.h"
#include "tests/support/temp_save_area.h"

namespace {

class GraphicGroupTest : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    Function_Free();
    InitGraphicFunctions();
  }
  void TearDown() override {
    Function_Free();
    RecordingTest::TearDown();
  }
  double Call(const char* name, std::vector<RValue> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    RValue r = MakeUndefined();
    if (id >= 0) Function_Entry(id)->routine(&r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return r.real;
  }
};

TEST_F(GraphicGroupTest, SpellingsShareOneRoutine) {
  const char* pairs[][2] = {{"draw_set_colour", "draw_set_color"},
                            {"make_colour", "make_color_rgb"},
                            {"merge_colour", "merge_color"},
                            {"draw_text_ext_transformed_colour", "draw_text_ext_transformed_color"},
                            {"draw_vertex_texture_colour", "draw_vertex_texture_color"}};
  for (auto& p : pairs) {
    int32_t a = -1, b = -1;
    ASSERT_TRUE(Function_Find(p[0], &a));
    ASSERT_TRUE(Function_Find(p[1], &b));
    EXPECT_EQ(Function_Entry(a)->routine, Function_Entry(b)->routine) << p[0];
  }
}

// Every British and US pair, the four make_colour names and the two
// skeleton_animation_get names run one routine each.
TEST_F(GraphicGroupTest, EveryPairOfSpellingsSharesItsRoutine) {
  auto routine = [](const std::string& name) {
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name.c_str(), &id)) << name;
    return id >= 0 ? Function_Entry(id)->routine : nullptr;
  };
  int pairs = 0;
  for (int32_t i = 0; i < Function_Count(); ++i) {
    const std::string name = Function_Entry(i)->name;
    const size_t at = name.find("colour");
    if (at == std::string::npos) continue;
    const std::string us = name.substr(0, at) + "color" + name.substr(at + 6);
    EXPECT_EQ(routine(name), routine(us)) << name;
    ++pairs;
  }
  EXPECT_EQ(pairs, 30);
  for (const char* name : {"make_color", "make_colour", "make_color_rgb"})
    EXPECT_EQ(routine(name), routine("make_colour_rgb")) << name;
  EXPECT_EQ(routine("skeleton_animation_get"), routine("skeleton_animation_get_ext"));
}

// display_reset is registered with one argument and takes the vertical-sync
// flag its calls also give; only the low byte of the level counts, and a
// level other than 2, 4, 8 or 16 turns multisampling off. The reset itself
// waits for the next tick.
TEST_F(GraphicGroupTest, DisplayResetSetsTheNextResetsSettings) {
  auto R = [](double v) { return MakeReal(v); };
  int32_t id = -1;
  ASSERT_TRUE(Function_Find("display_reset", &id));
  const RFunction& entry = *Function_Entry(id);
  EXPECT_EQ(entry.argCount, 1);
  EXPECT_FALSE(Function_ArgCountFits(entry, 0));
  EXPECT_TRUE(Function_ArgCountFits(entry, 1));
  EXPECT_TRUE(Function_ArgCountFits(entry, 2));
  const bool vsync = g_GfxGame.vsync;
  const int32_t countdown = g_GfxGame.displayResetCountdown;
  const struct {
    double level, vsync;
    uint32_t samples;
  } cases[] = {{4, 1, 4}, {0x108, 0, 8}, {3, 1, 0}, {16, 0, 16}};
  for (const auto& c : cases) {
    g_GfxGame.displayResetCountdown = 0;
    Call("display_reset", {R(c.level), R(c.vsync)});
    EXPECT_EQ(g_GfxProcess.multiSampleType, c.samples) << c.level;
    EXPECT_EQ(g_GfxGame.vsync, c.vsync > 0.5) << c.level;
    EXPECT_EQ(g_GfxGame.displayResetCountdown, 1) << c.level;
  }
  g_GfxGame.vsync = true;
  Call("display_reset", {R(2)});
  EXPECT_EQ(g_GfxProcess.multiSampleType, 2u);
  EXPECT_TRUE(g_GfxGame.vsync) << "a call without the flag keeps it";
  g_GfxGame.vsync = vsync;
  g_GfxGame.displayResetCountdown = countdown;
  GR_Display_SetAALevel(0);
}

// screen_save_part cuts its rectangle to the window's client area first: a
// negative x shortens the width by as much, a height past the bottom is cut.
TEST_F(GraphicGroupTest, ScreenSavePartClipsToTheClientArea) {
  TempSaveArea area{"draw_screen_save"};
  RValue whole = MakeUndefined(), part = MakeUndefined(), none = MakeUndefined();
  RValue_SetString(&whole, "whole.png");
  RValue_SetString(&part, "part.png");
  RValue_SetString(&none, "none.png");
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);  // opaque red
  Call("screen_save", {whole});
  Call("screen_save_part", {part, MakeReal(-10), MakeReal(5), MakeReal(50), MakeReal(1000)});
  Call("screen_save_part", {none, MakeReal(-60), MakeReal(0), MakeReal(50), MakeReal(10)});
  RValue_Release(&whole);
  RValue_Release(&part);
  RValue_Release(&none);
  const struct {
    const char* file;
    int32_t width, height;
  } cases[] = {{"whole.png", 640, 480}, {"part.png", 40, 475}};
  for (const auto& c : cases) drawtest::ExpectSavedRedPng(area.root / "save" / c.file, c.width, c.height);
  EXPECT_FALSE(std::filesystem::exists(area.root / "save" / "none.png")) << "nothing is left of the rectangle";
}

TEST_F(GraphicGroupTest, ColourArithmetic) {
  auto R = [](double v) { return MakeReal(v); };
  EXPECT_EQ(Call("make_colour_rgb", {R(255), R(0), R(0)}), 255);
  EXPECT_EQ(Call("make_colour_rgb", {R(256), R(0), R(0)}), 256);
  EXPECT_EQ(Call("colour_get_red", {R(-1)}), -1);
  EXPECT_EQ(Call("colour_get_green", {R(65280)}), 255);
  EXPECT_EQ(Call("colour_get_blue", {R(0x123456)}), 0x12);
  EXPECT_EQ(Call("make_colour_hsv", {R(256), R(255), R(255)}), Call("make_colour_hsv", {R(0), R(255), R(255)}));
  EXPECT_EQ(Call("make_colour_hsv", {R(0), R(255), R(255)}), 255);
  EXPECT_EQ(Call("merge_colour", {R(0), R(0xFFFFFF), R(0.5)}), 128 + 128 * 256 + 128 * 65536);
}

TEST_F(GraphicGroupTest, SettingsKeepTheirRules) {
  auto R = [](double v) { return MakeReal(v); };
  const int32_t method = g_GfxGame.vertexBufferMethod;
  EXPECT_EQ(Call("display_set_windows_vertex_buffer_method", {R(5)}), 0);
  EXPECT_EQ(Call("display_get_windows_vertex_buffer_method", {}), method);
  EXPECT_EQ(Call("window_get_sizeable", {}), 0);
  Call("window_set_visible", {R(0)});
  EXPECT_EQ(Call("window_get_visible", {}), 1);
  Call("draw_set_swf_aa_level", {R(3)});
  EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 1);
  Call("draw_set_swf_aa_level", {R(-2)});
  EXPECT_EQ(Call("draw_get_swf_aa_level", {}), 0);
  Call("draw_set_colour", {R(0x1234567)});
  EXPECT_EQ(Call("draw_get_colour", {}), 0x234567);
}

// A new process draws vector sprites without fringes, and the fringes that
// draw_enable_swf_aa turns on are a whole pixel wide until the level is set.
TEST(VectorAntiAliasSettings, StartOffAtFullWidth) {
  const auto fresh = std::make_unique<DrawProcess>();
  EXPECT_FALSE(fresh->vectorAntiAlias);
  EXPECT_EQ(fresh->vectorAntiAliasLevel, 1.0f);
}

TEST_F(GraphicGroupTest, OutlineFlagsReadTheirOwnWay) {
  auto R = [](double v) { return MakeReal(v); };
  // draw_triangle tests its flag as a real above 0, draw_rectangle as a bool.
  Call("draw_triangle", {R(0), R(0), R(10), R(0), R(0), R(10), R(0.3)});
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, static_cast<uint32_t>(platform::gfx::PT_LINESTRIP));
  Call("draw_rectangle", {R(0), R(0), R(10), R(10), R(0.3)});
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].type, static_cast<uint32_t>(platform::gfx::PT_TRIANGLELIST));
}

// The texture of a user primitive comes as the texture built-ins hand it out:
// a pointer value holding a page-entry handle, or a plain number.
TEST_F(GraphicGroupTest, PrimitiveTakesATextureHandleValue) {
  auto R = [](double v) { return MakeReal(v); };
  const int32_t page = GR_Texture_Create(64, 64, false);
  TPageEntry e{};
  e.targetWidth = 32, e.targetHeight = 32, e.texture = static_cast<int16_t>(page);
  const int32_t handle = GR_TPE_Register(&e);
  Call("draw_primitive_begin_texture", {R(1), MakePtr(reinterpret_cast<void*>(static_cast<intptr_t>(handle)))});
  Call("draw_vertex_texture", {R(0), R(0), R(1), R(1)});
  Call("draw_primitive_end", {});
  auto d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FLOAT_EQ(drawtest::Vertices<VertexColourTex>(d[0])[0].u, 0.5f);  // 32 of the page's 64
  Call("draw_primitive_begin_texture", {R(1), R(page)});
  Call("draw_vertex_texture", {R(0), R(0), R(1), R(1)});
  Call("draw_primitive_end", {});
  d = Drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_FLOAT_EQ(drawtest::Vertices<VertexColourTex>(d[0])[0].u, 1.0f);
  GR_TPE_Unregister(handle);
  GR_Texture_Free(page);
}

// draw_getpixel_ext gives the pixel as alpha, blue, green, red from the top
// byte down, draw_getpixel the colour alone: a pixel cleared to opaque red
// reads back as c_red.
TEST_F(GraphicGroupTest, ScreenPixelsReadBackAsEngineColours) {
  auto R = [](double v) { return MakeReal(v); };
  GR_D3D_Clear(0xFF0000FFu, 1.0f, 0, 1);  // opaque red
  EXPECT_EQ(Call("draw_getpixel_ext", {R(3), R(4)}), double{0xFF0000FFu});
  EXPECT_EQ(Call("draw_getpixel", {R(3), R(4)}), 255);
  GR_D3D_Clear(0x80FF0000u, 1.0f, 0, 1);  // blue, alpha 0x80
  EXPECT_EQ(Call("draw_getpixel_ext", {R(3), R(4)}), double{0x80FF0000u});
  EXPECT_EQ(Call("draw_getpixel", {R(3), R(4)}), 0xFF0000);
}

TEST_F(GraphicGroupTest, MissingPathIsReported) {
  drawtest::g_errors.clear();
  Call("draw_path", {MakeReal(12345), MakeReal(0), MakeReal(0), MakeReal(1)});
  EXPECT_NE(drawtest::Errors().find("Trying to drawn non-existing path."), std::string::npos);
  EXPECT_TRUE(Drawn().empty());
}

// A path is drawn as one line strip through its course at every 4 pixels of
// its length, the count rounded with halves to even: a 6-pixel path takes 3
// points, a 1-pixel path none. Relative, the strip starts at the given point.
TEST_F(GraphicGroupTest, PathIsALineStripThroughItsCourse) {
  const int32_t id = Path_Add();
  CPath* path = Path_Find(id);
  ASSERT_NE(path, nullptr);
  path->SetClosed(false);
  path->AddPoint(10, 20, 100);
  path->AddPoint(16, 20, 100);
  const struct {
    double absolute, x, y;
    float firstX, y0;
  } cases[] = {{0, 100, 50, 100, 50}, {1, 100, 50, 10, 20}};
  for (const auto& c : cases) {
    Call("draw_path", {MakeReal(id), MakeReal(c.x), MakeReal(c.y), MakeReal(c.absolute)});
    const auto d = Drawn();
    ASSERT_EQ(d.size(), 1u) << "absolute " << c.absolute;
    EXPECT_EQ(d[0].type, static_cast<uint32_t>(platform::gfx::PT_LINESTRIP));
    const auto v = drawtest::Vertices<VertexColourTex>(d[0]);
    ASSERT_EQ(v.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(v[k].x, c.firstX + 3 * k) << k;
      EXPECT_FLOAT_EQ(v[k].y, c.y0) << k;
    }
  }
  path->ChangePoint(1, 11, 20, 100);
  Call("draw_path", {MakeReal(id), MakeReal(0), MakeReal(0), MakeReal(1)});
  EXPECT_TRUE(Drawn().empty());

  // 2000 segments are more than one primitive holds: the strips that carry
  // them meet, and the course is drawn to its end.
  path->ChangePoint(0, 0, 0, 100);
  path->ChangePoint(1, 8000, 0, 100);
  Call("draw_path", {MakeReal(id), MakeReal(0), MakeReal(0), MakeReal(1)});
  const auto d = Drawn();
  ASSERT_FALSE(d.empty());
  uint32_t vertices = 0;
  for (const auto& draw : d) {
    EXPECT_EQ(draw.type, static_cast<uint32_t>(platform::gfx::PT_LINESTRIP));
    vertices += draw.vertexCount;
  }
  EXPECT_EQ(vertices, 2002u) << "two strips of 1001 points sharing the one where they meet";
  EXPECT_FLOAT_EQ(drawtest::Vertices<VertexColourTex>(d.front()).front().x, 0);
  EXPECT_FLOAT_EQ(drawtest::Vertices<VertexColourTex>(d.back()).back().x, 8000);
  Path_Delete(id);
}

TEST(PixelBlocks, SwapAndOpaque) {
  uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Bitmap_SwapRedBlue(px, 2, 1);
  EXPECT_EQ(std::vector<uint8_t>(px, px + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
  Bitmap_SetOpaque(px, 2, 1);
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(px[7], 255);
  Bitmap_SetOpaque(px, 0, 1);  // nothing for an empty block
}

}  // namespace
