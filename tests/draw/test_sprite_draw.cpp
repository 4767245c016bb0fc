// Sprite drawing: frame selection, culling, the built-ins' refusals and
// what reaches the textured-quad layer.
#include "draw_fixture.h"
#include "runner/draw/background.h"
#include "runner/draw/room_draw.h"
#include "runner/draw/sprite_draw.h"
#include "runner/draw/surface.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/view.h"
#include "runner/world/instance.h"
#include "runner/world/room.h"
#include "runner/world/world_lifetime.h"
#include "tests/shell/builtin_call.h"

namespace {

using drawtest::g_quads;

class DrawSprites : public drawtest::RecordingTest {
 protected:
  void SetUp() override {
    drawtest::RecordingTest::SetUp();
    drawtest::RecordQuads();
    if (Function_Count() == 0) Draw_RegisterSpriteBuiltins();
    pages.resize(3);
    // Three frames of 24 x 32 with the origin at (0, 0): culling radius 40.
    auto* s = new CSprite();
    s->name = "spr_test";
    s->width = 24, s->height = 32;
    s->frameCount = 3;
    s->entries = {pages.data(), &pages[1], &pages[2]};
    s->ComputeCullRadius();
    Sprite_Set(0, s);
    GR_D3D_SetView(0, 0, 640, 480, 0);
    GR_D3D_MarkViewBoundsDirty();
    g_GfxProcess.view.mode3D = false;
    g_GfxProcess.view.spriteCullingBypass = false;
  }
  void TearDown() override {
    while (Surface_StackWords() > 0) Surface_ResetTarget();
    Surface_ResetAll();
    Sprite_FreeAll();
    Background_FreeAll();
    drawtest::RecordingTest::TearDown();
  }
  int FrameOfLastQuad() const {
    if (g_quads.empty()) return -1;
    for (int i = 0; i < 3; ++i)
      if (g_quads.back().entry == &pages[i]) return i;
    return -2;
  }
  std::vector<TPageEntry> pages;
};

TEST_F(DrawSprites, FrameSelection) {
  const CSprite* s = Sprite_Data(0);
  ASSERT_EQ(s->cullRadius, 40);
  SpriteDraw(s, -4, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(FrameOfLastQuad(), 2);
  { CallResult c("draw_sprite", {N(0), N(7), N(100), N(100)}); }
  EXPECT_EQ(FrameOfLastQuad(), 1);
  EXPECT_EQ(g_quads.back().member, "tpeDraw");

  // A negative frame means the instance's own image: floored by the built-ins, truncated by Draw_SpriteExt.
  CInstance self(0, 0, 100001, -1, false);
  const struct {
    float imageIndex;
    int builtin, ext;
  } cases[] = {{2.7f, 2, 2}, {-0.5f, 2, 0}, {4.2f, 1, 1}};
  for (auto c : cases) {
    self.image_index = c.imageIndex;
    RValue args[4] = {N(0), N(-1), N(100), N(100)};
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("draw_sprite", &id));
    Function_Entry(id)->routine(nullptr, &self, &self, 4, args);
    EXPECT_EQ(FrameOfLastQuad(), c.builtin) << c.imageIndex;
    Draw_SpriteExt(&self, 0, -1, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(FrameOfLastQuad(), c.ext) << c.imageIndex;
  }
}

TEST_F(DrawSprites, CullingBoundary) {
  const CSprite* s = Sprite_Data(0);
  GR_D3D_UpdateViewBounds();
  ASSERT_EQ(g_GfxProcess.view.cullLeft, 0);
  const struct {
    float x, xscale;
    bool drawn;
  } cases[] = {{-40.0f, 1, true}, {-40.5f, 1, false}, {-40.5f, 2, true}, {680.0f, 1, true}, {681.0f, 1, false}};
  for (auto c : cases) {
    g_quads.clear();
    SpriteDraw(s, 0, c.x, 100, c.xscale, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(g_quads.size(), c.drawn ? 1u : 0u) << c.x << " x" << c.xscale;
  }
  g_quads.clear();
  SpriteDrawSimple(s, 0, -40.0f, 100);
  SpriteDrawSimple(s, 0, -40.5f, 100);
  EXPECT_EQ(g_quads.size(), 1u);
  // The bypass and 3D mode turn culling off for SpriteDraw.
  g_GfxProcess.view.spriteCullingBypass = true;
  SpriteDraw(s, 0, -1000, 100, 1, 1, 0, 0xFFFFFF, 1);
  g_GfxProcess.view.spriteCullingBypass = false;
  g_GfxProcess.view.mode3D = true;
  SpriteDraw(s, 0, -1000, 100, 1, 1, 0, 0xFFFFFF, 1);
  g_GfxProcess.view.mode3D = false;
  EXPECT_EQ(g_quads.size(), 3u);
  // With a surface as target the simple draw never culls; the extended one still does.
  g_quads.clear();
  const int32_t surface = Surface_Create(16, 16);
  ASSERT_TRUE(Surface_SetTarget(surface));
  { CallResult c("draw_sprite", {N(0), N(0), N(-1000), N(100)}); }
  { CallResult c("draw_sprite_ext", {N(0), N(0), N(-1000), N(100), N(1), N(1), N(0), N(0xFFFFFF), N(1)}); }
  EXPECT_EQ(g_quads.size(), 1u);
}

// The scaled radius of the extended draw is a float product: a radius past
// float precision is first taken as a float (16777217 as 16777216), so at
// scale 3 it reaches 50331648, not the 50331652 a wider product rounds to.
TEST_F(DrawSprites, ScaledCullRadiusIsAFloatProduct) {
  auto* big = new CSprite();
  big->name = "spr_big";
  big->frameCount = 1;
  big->entries = {pages.data()};
  big->cullRadius = 16777217;
  Sprite_Set(1, big);
  GR_D3D_UpdateViewBounds();
  ASSERT_EQ(g_GfxProcess.view.cullLeft, 0);
  const struct {
    float x;
    bool drawn;
  } cases[] = {{-50331648.0f, true}, {-50331652.0f, false}};
  for (auto c : cases) {
    g_quads.clear();
    SpriteDraw(big, 0, c.x, 100, 3, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(g_quads.size(), c.drawn ? 1u : 0u) << c.x;
  }
}

// The general form culls with one radius per axis, each scaled by its own
// scale, and not at all while a surface is the target.
TEST_F(DrawSprites, GeneralFormCullsEachAxisByItsOwnScale) {
  static int drawn = 0;
  drawn = 0;
  g_DrawProcess.quads.tpeDrawGeneral = [](TPageEntry*, float, float, float, float, float, float, float, float, float,
                                          int32_t, int32_t, int32_t, int32_t, float) {
    ++drawn;
    return true;
  };
  const CSprite* s = Sprite_Data(0);  // radius 40, the view from (0, 0) to (640, 480)
  const struct {
    float x, y, xscale, yscale;
    int drawn;
  } cases[] = {{-40, 100, 1, 1, 1},    {-40.5f, 100, 1, 1, 0},  {-40.5f, 100, 1, 3, 0}, {-40.5f, 100, 2, 1, 1},
               {100, -40.5f, 3, 1, 0}, {100, -40.5f, 1, -2, 1}, {100, 520.5f, 1, 1, 0}, {100, 520.5f, 1, 2, 1}};
  for (auto c : cases) {
    drawn = 0;
    Sprite_DrawGeneral(s, 0, 0, 0, 24, 32, c.x, c.y, c.xscale, c.yscale, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    EXPECT_EQ(drawn, c.drawn) << c.x << ", " << c.y << " scale " << c.xscale << " x " << c.yscale;
  }
  drawn = 0;
  const int32_t surface = Surface_Create(16, 16);
  ASSERT_TRUE(Surface_SetTarget(surface));
  Sprite_DrawGeneral(s, 0, 0, 0, 24, 32, -1000, 100, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
  EXPECT_EQ(drawn, 1);
}

TEST_F(DrawSprites, QuadArgumentsAndRefusals) {
  auto* s = Sprite_Data(0);
  s->xOrigin = 4, s->yOrigin = 6;
  SpriteDraw(s, 0, 50, 60, 2, 3, 90, 0x00FF00, 0.5f);
  ASSERT_EQ(g_quads.size(), 1u);
  const std::vector<float> ext{4, 6, 50, 60, 2, 3, 1.5707964f, float(0x00FF00), 0.5f};
  EXPECT_EQ(g_quads[0].args, ext);
  SpriteDrawSimple(s, 0, 50, 60);  // placed by its top-left corner
  EXPECT_EQ(g_quads[1].args, (std::vector<float>{46, 54}));

  g_quads.clear();
  { CallResult c("draw_sprite_stretched", {N(0), N(0), N(0), N(0), N(0), N(10)}); }
  EXPECT_TRUE(g_quads.empty());
  EXPECT_TRUE(drawtest::g_errors.empty());

  g_WorldGame.room = nullptr;
  { CallResult c("draw_sprite_tiled", {N(0), N(0), N(3), N(4)}); }
  ASSERT_EQ(g_quads.size(), 1u);
  EXPECT_EQ(g_quads[0].member, "tpeDrawTiled");
  EXPECT_EQ(g_quads[0].args[6], 1.0f);  // tile across
  EXPECT_EQ(g_quads[0].args[7], 1.0f);  // tile down
  // The area is the current room, from (0, 0) to its width and height.
  CRoom room;
  room.width = 300, room.height = 200;
  g_WorldGame.room = &room;
  { CallResult c("draw_sprite_tiled", {N(0), N(0), N(3), N(4)}); }
  { CallResult c("draw_sprite_tiled_ext", {N(0), N(0), N(3), N(4), N(2), N(2), N(0xFF), N(0.5)}); }
  g_WorldGame.room = nullptr;
  ASSERT_EQ(g_quads.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    const std::vector<float> area(g_quads[i].args.begin() + 6, g_quads[i].args.begin() + 12);
    EXPECT_EQ(area, (std::vector<float>{1, 1, 0, 0, 300, 200})) << i;
  }

  s->kind = kSpriteVector;
  { CallResult c("draw_sprite_part", {N(0), N(0), N(0), N(0), N(4), N(4), N(0), N(0)}); }
  EXPECT_NE(drawtest::Errors().find("draw_sprite_part: not supported for vector sprites"), std::string::npos);
  s->kind = kSpriteBitmap;
  { CallResult c("draw_sprite", {N(9), N(0), N(0), N(0)}); }
  EXPECT_NE(drawtest::Errors().find("Trying to draw non-existing sprite."), std::string::npos);
  { CallResult c("draw_background", {N(3), N(0), N(0)}); }
  EXPECT_NE(drawtest::Errors().find("Trying to draw non-existing background."), std::string::npos);

  // A frame without a page entry fails, says so on the debug console, and drawing goes on.
  s->entries[1] = nullptr;
  g_quads.clear();
  SpriteDraw(s, 1, 50, 60, 1, 1, 0, 0xFFFFFF, 1);
  SpriteDraw(s, 2, 50, 60, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(g_quads.size(), 1u);
  EXPECT_NE(harness.debug.text.find("Error attempting to draw sprite spr_test\n"), std::string::npos);
}

// The part, general and four-corner forms draw bitmaps only: each names
// itself and the kind it refuses, and draws nothing.
TEST_F(DrawSprites, BitmapOnlyFormsRefuseVectorAndSkeletonSprites) {
  const struct {
    const char* name;
    size_t argc;
  } forms[] = {
      {"draw_sprite_pos", 11}, {"draw_sprite_part", 8}, {"draw_sprite_part_ext", 12}, {"draw_sprite_general", 16}};
  const struct {
    SpriteKind kind;
    const char* refusal;
  } kinds[] = {{kSpriteVector, ": not supported for vector sprites"},
               {kSpriteSkeleton, ": not supported for skeleton based sprites"}};
  CSprite* s = Sprite_Data(0);
  for (const auto& k : kinds) {
    for (const auto& f : forms) {
      s->kind = k.kind;
      drawtest::g_errors.clear();
      g_quads.clear();
      std::vector<RValue> args(f.argc, N(1));
      args[0] = N(0);
      { CallResult c(f.name, args); }
      ASSERT_EQ(drawtest::g_errors.size(), 1u) << f.name;
      // The refusal is the whole line of the report.
      EXPECT_NE(drawtest::g_errors[0].find("\r\n" + std::string(f.name) + k.refusal + "\r\n"), std::string::npos)
          << drawtest::g_errors[0];
      EXPECT_TRUE(g_quads.empty()) << f.name;
    }
  }
  s->kind = kSpriteBitmap;
}

TEST_F(DrawSprites, DrawSelfMarksTheInstanceBeingDrawn) {
  static CInstance* seen = nullptr;
  g_DrawProcess.quads.tpeDrawExt = [](TPageEntry*, float, float, float, float, float, float, float, int32_t, float) {
    seen = g_DrawGame.room.drawnInstance;
    return true;
  };
  CInstance self(100, 100, 100002, -1, false);
  self.sprite_index = 0;
  self.image_index = 1.5f;
  Draw_Self(&self);
  EXPECT_EQ(seen, &self);
  EXPECT_EQ(g_DrawGame.room.drawnInstance, nullptr);
  EXPECT_TRUE(drawtest::g_errors.empty());
  self.sprite_index = 5;
  Draw_Self(&self);
  EXPECT_NE(drawtest::Errors().find("Trying to draw non-existing sprite."), std::string::npos);
  // The entry compiled code calls draws nothing for a missing sprite and says nothing.
  drawtest::g_errors.clear();
  seen = nullptr;
  Draw_SpriteExt(&self, 5, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_EQ(seen, nullptr);
  EXPECT_TRUE(drawtest::g_errors.empty());
}

TEST_F(DrawSprites, BackgroundsDrawFromTheirEntry) {
  package::Game game;
  game.texturePages.resize(1);
  game.texturePages[0].fullWidth = 64;
  game.texturePages[0].fullHeight = 48;
  game.texturePages[0].targetWidth = 60;
  package::Background with, without;
  with.texturePage = 0;
  game.backgrounds.emplace_back(with);
  game.backgrounds.emplace_back(without);
  Draw_LoadPageEntries(game);
  Background_LoadAll(game);
  const CBackground* b = Background_Data(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetWidth(), 64);  // the full size, not the trimmed one
  EXPECT_EQ(b->GetHeight(), 48);
  EXPECT_EQ(b->GetEntry(), Draw_PageEntries().data());
  EXPECT_EQ(Background_Data(1)->GetWidth(), 0);
  EXPECT_FALSE(Background_Data(1)->Draw(0, 0));
  EXPECT_FALSE(b->DrawStretched(0, 0, 0, 10, 0xFFFFFF, 1));
  EXPECT_TRUE(b->DrawStretched(0, 0, 128, 24, 0xFFFFFF, 1));
  ASSERT_EQ(g_quads.size(), 1u);
  EXPECT_EQ(g_quads[0].args[4], 2.0f);
  EXPECT_EQ(g_quads[0].args[5], 0.5f);
  Background_FreeAll();
}

// A frame whose draw could report a failure or mend its entry is not one
// whose draw only builds quads; nor is a sprite of another kind.
TEST_F(DrawSprites, OnlyAUsableBitmapFrameDrawsNoMoreThanQuads) {
  const int32_t texture = GR_Texture_Create(16, 16, false);
  ASSERT_GE(texture, 0);
  const auto t = static_cast<int16_t>(texture);
  std::vector<TPageEntry> pages = {
      {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, t},   // usable
      {0, 0, 16, 16, 0, 0, 0, 16, 16, 16, t},    // no stored width: the draw gives it one
      {0, 0, 16, 16, 0, 0, 16, 16, 16, 16, -1},  // no texture: the draw reports the failure
  };
  CSprite s;
  s.kind = kSpriteBitmap;
  s.frameCount = 3;
  s.entries = {pages.data(), &pages[1], &pages[2]};
  const struct {
    int32_t frame;
    bool onlyQuads;
  } cases[] = {{0, true}, {3, true}, {-3, true}, {1, false}, {2, false}};
  for (auto c : cases) EXPECT_EQ(Sprite_DrawOnlyBuildsQuads(&s, c.frame), c.onlyQuads) << c.frame;
  s.entries = {pages.data(), nullptr, &pages[2]};
  EXPECT_FALSE(Sprite_DrawOnlyBuildsQuads(&s, 1)) << "a missing entry is reported";
  s.kind = kSpriteVector;
  EXPECT_FALSE(Sprite_DrawOnlyBuildsQuads(&s, 0));
  s.kind = kSpriteBitmap;
  s.frameCount = 0;
  EXPECT_TRUE(Sprite_DrawOnlyBuildsQuads(&s, 0)) << "a sprite of no frames draws nothing";
  s.entries.clear();
  GR_Texture_Free(texture);
}

}  // namespace
