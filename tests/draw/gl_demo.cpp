// The demo level drawn by OpenGL on a surfaceless context and read back: the
// player's frame appears on screen texel for texel, scaled by the view's 2x
// port, where the followed view puts it.
#include <cmath>

#include "demo_fixture.h"
#include "runner/core/memory.h"
#include "runner/gfx/readback.h"
#include "runner/world/world_lifetime.h"

namespace {

using drawtest::DemoDraw;

class GlDemo : public DemoDraw {
 public:
  platform::gfx::Interface* Interface() override {
    const char* error = nullptr;
    return platform::gfx::CreateInterface(platform::gfx::Backend::Headless, nullptr, &error);
  }
};

// Returns a w x h block of the record's pixels, row after row. A null record or a failed read
// gives an empty vector, so callers check the size before indexing. The block read back belongs to
// this function, which frees it once copied.
std::vector<uint32_t> Read(TextureRecord* r, int x, int y, int w, int h) {
  std::vector<uint32_t> out;
  uint8_t* block = r ? GR_Surface_ReadPixels(r, x, y, w, h) : nullptr;
  if (!block) return out;
  out.resize(static_cast<size_t>(w) * h);
  std::memcpy(out.data(), block, out.size() * 4);
  KW_FREE(block);
  return out;
}

TEST_F(GlDemo, PlayerFrameOnScreen) {
  // Point sampling keeps each texel one flat colour when doubled; interpolation would mix
  // neighbours and break the exact comparison.
  GR_Texture_SetInterpolation(false);
  StartGame();
  ASSERT_TRUE(Start_Frame());
  for (int i = 0; i < 3; ++i) DoAStep();
  ASSERT_EQ(g_WorldGame.roomIndex, 1);
  GraphicsFlush();

  int32_t w = 640, h = 480;
  uint8_t* block = GR_D3D_ReadRegion(0, 0, &w, &h, 640, 480);
  ASSERT_NE(block, nullptr);
  // The read takes w and h by pointer, so the buffer is sized from their values after the call,
  // and w is the row stride below.
  std::vector<uint32_t> screen(static_cast<size_t>(w) * h);
  std::memcpy(screen.data(), block, screen.size() * 4);
  KW_FREE(block);
  End_Frame(false);

  CInstance* player = nullptr;
  // With several matches the last one in the list is kept.
  for (CInstance* i = g_WorldGame.room->active.head; i; i = i->next)
    if (i->sprite_index == 0) player = i;
  ASSERT_NE(player, nullptr);
  const CSprite* s = Sprite_Data(0);
  // image_index can be fractional: 1.75 shows frame 1.
  TPageEntry* e = s->GetEntry(static_cast<int32_t>(std::floor(player->image_index)));
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->width, e->targetWidth) << "the demo's frames are packed unscaled";
  const std::vector<uint32_t> texels = Read(GR_Texture_GetRecord(e->texture), e->x, e->y, e->width, e->height);
  ASSERT_EQ(texels.size(), static_cast<size_t>(e->width) * e->height);

  const RoomView& view = *g_WorldGame.room->views[0];
  const double scale = 640.0 / view.wview;  // 2: the 320-wide view fills the 640-wide port
  int compared = 0;
  for (int v = 0; v < e->height; ++v) {
    for (int u = 0; u < e->width; ++u) {
      const uint32_t texel = texels[static_cast<size_t>(v) * e->width + u];
      // Only fully opaque texels must reach the screen unchanged.
      if (texel >> 24 != 0xFF) continue;  // blended with what lies below
      // targetX and targetY give back the margin trimmed off the packed frame. With player x 100,
      // origin 16, targetX 2 and u 3, roomX is 89; with the view at 0 and scale 2 the texel fills
      // columns 178 and 179.
      const double roomX = player->x - s->xOrigin + e->targetX + u, roomY = player->y - s->yOrigin + e->targetY + v;
      const int sx = static_cast<int>((roomX - view.xview) * scale),
                sy = static_cast<int>((roomY - view.yview) * scale);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          ASSERT_EQ(screen[static_cast<size_t>(sy + dy) * w + sx + dx], texel) << "texel " << u << "," << v;
        }
      ++compared;
    }
  }
  // Skipped texels count for nothing, so a wholly transparent frame cannot pass unnoticed.
  EXPECT_GT(compared, 20);
}

}  // namespace
