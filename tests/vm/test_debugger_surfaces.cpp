// The debugger's surface list: the texture table's size, then the
// application surface and the live surfaces, on a recording device.
#include "runner/draw/draw_lifetime.h"
#include "runner/draw/surface.h"
#include "runner/gfx/texture.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"
#include "tests/draw/draw_fixture.h"

namespace {

class DebuggerSurfaces : public drawtest::RecordingTest {};

TEST_F(DebuggerSurfaces, TheListNamesTheTextureCountTheApplicationSurfaceAndEveryLiveSurface) {
  const int32_t first = Surface_Create(32, 16);
  const int32_t freed = Surface_Create(8, 8);
  const int32_t last = Surface_Create(16, 16);
  ASSERT_TRUE(Surface_Exists(first) && Surface_Exists(freed) && Surface_Exists(last));
  Surface_Free(freed, true);

  DebugWriter w;
  Debug_WriteSurfaceList(w, true);
  const std::vector<uint8_t> bytes = w.Bytes();
  DebugReader r(bytes.data(), bytes.size());
  const int32_t textures = r.S32();
  EXPECT_EQ(textures, GR_Texture_Count());
  ASSERT_GT(textures, 0);
  EXPECT_EQ(r.S32(), g_DrawGame.room.appSurface.id);
  ASSERT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.S32(), first);
  EXPECT_EQ(r.S32(), last);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.Remaining(), 0u);

  DebugWriter notAsked;
  Debug_WriteSurfaceList(notAsked, false);
  EXPECT_EQ(notAsked.Bytes(), std::vector<uint8_t>(4, 0));
  Surface_Free(first, true);
  Surface_Free(last, true);
}

}  // namespace
