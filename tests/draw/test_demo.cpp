// The demo package's level drawn through the whole chain: package records,
// page textures, the world's frame and the room drawing, on the recording
// device. The view follows the player; what is drawn, and in which order,
// follows from the room's numbers.
#include "demo_fixture.h"
#include "runner/draw/surface.h"
#include "runner/gfx/texture.h"
#include "runner/physics/physics_world.h"
#include "runner/world/world_lifetime.h"

namespace {

using drawtest::DemoDraw;
using namespace wt;

TEST_F(DemoDraw, LevelFrameFollowsThePlayer) {
  ASSERT_FALSE(pageIds.empty());
  for (int32_t id : pageIds) EXPECT_TRUE(GR_Texture_Exists(id));
  ASSERT_TRUE(Sprite_Exists(0));
  ASSERT_TRUE(Background_Exists(0));
  // Frames come from page entries that name a page texture.
  ASSERT_NE(Sprite_Data(0)->GetEntry(0), nullptr);
  EXPECT_TRUE(GR_Texture_Exists(Sprite_Data(0)->GetEntry(0)->texture));
  EXPECT_EQ(Sprite_Data(0)->cullRadius, 25);
  // The world reads sprite facts from the drawing module; two can be held at once.
  const SpriteFacts* player = Sprite_Facts(0);
  const SpriteFacts* wall = Sprite_Facts(1);
  ASSERT_TRUE(player && wall);
  EXPECT_EQ(player->xOrigin, 8);
  EXPECT_EQ(wall->xOrigin, 0);
  EXPECT_EQ(player->frameCount, 2);  // origin (8, 23): ceil(sqrt(8^2 + 23^2)) = ceil(24.35)

  drawtest::RecordQuads();
  StartGame();
  ASSERT_TRUE(Start_Frame());
  DoAStep();  // rm_start: hands over
  DoAStep();  // rm_level's first frame
  ASSERT_EQ(g_WorldGame.roomIndex, 1);
  drawtest::g_quads.clear();
  DoAStep();
  End_Frame(false);

  // The 320 x 240 view follows the player at (64, 400) with borders of 32:
  // x stays 0, y becomes 32 + 400 - 240 = 192.
  const RoomView& view = *g_WorldGame.room->views[0];
  EXPECT_EQ(view.xview, 0);
  EXPECT_EQ(view.yview, 192);
  // Port scale: the 640 x 480 surface over the one 640 x 480 port.
  EXPECT_EQ(g_DrawGame.room.portScaleX, 1.0f);

  // Back to front: the background, the two upper tiles (the lower row lies
  // below the view at y 448), the wall at depth 10 (alpha 0.5: the extended
  // draw), the player at depth -10 (untransformed: the simple draw); then
  // the application surface they were drawn into goes to the window.
  std::vector<std::string> members;
  for (const auto& q : drawtest::g_quads) members.push_back(q.member);
  EXPECT_EQ(members, (std::vector<std::string>{"tpeDrawTiled", "tpeDrawPart", "tpeDrawPart", "tpeDrawExt", "tpeDraw",
                                               "textureDrawExt"}));
  ASSERT_EQ(drawtest::g_quads.size(), 6u);
  EXPECT_EQ(drawtest::g_quads[5].texture, Surface_GetTexture(g_DrawGame.room.appSurface.id));
  EXPECT_EQ(drawtest::g_quads[1].args[4], 32.0f);  // tiles "^^" at x 32 and 48, y 432
  EXPECT_EQ(drawtest::g_quads[2].args[4], 48.0f);
  EXPECT_EQ(drawtest::g_quads[1].args[5], 432.0f);
  EXPECT_EQ(drawtest::g_quads[3].args[8], 128.0f / 255.0f);  // the wall's alpha (0.5 stored as a byte)
  EXPECT_EQ(drawtest::g_quads[4].args, (std::vector<float>{64 - 8, 400 - 23}));  // the player's top-left
}

TEST_F(DemoDraw, ParticlesDrawWithTheSpritesPageFrames) {
  ParticleSpriteFrame f;
  ASSERT_TRUE(Physics_ParticleSpriteFrame(0, 1, &f));  // the player's second frame, origin (8, 23)
  const TPageEntry* e = Sprite_Data(0)->GetEntry(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(f.texture, e->texture);
  EXPECT_EQ(f.xOrigin, 8);
  EXPECT_EQ(f.yOrigin, 23);
  EXPECT_EQ(f.x, e->x);
  EXPECT_EQ(f.y, e->y);
  EXPECT_EQ(f.width, e->width);
  EXPECT_EQ(f.targetWidth, e->targetWidth);
  const TextureSlot* page = GR_Texture_GetSlot(e->texture);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(f.texelWidth, 1.0f / page->width);
  EXPECT_EQ(f.texelHeight, 1.0f / page->height);
  // Only the sprite's own frames of existing sprites.
  for (auto [sprite, frame] : {std::pair{0, 2}, std::pair{0, -1}, std::pair{99, 0}, std::pair{-1, 0}}) {
    EXPECT_FALSE(Physics_ParticleSpriteFrame(sprite, frame, &f)) << sprite << "/" << frame;
  }
}

}  // namespace
