// The debugger's surface list (the texture table's size, then the
// application surface and the live surfaces) and its pixel reads, on a
// recording device.
#include <thread>

#include "runner/draw/draw_lifetime.h"
#include "runner/draw/surface.h"
#include "runner/gfx/readback.h"
#include "runner/gfx/texture.h"
#include "runner/vm/debugger.h"
#include "runner/vm/debugger_wire.h"
#include "runner/vm/vm_lifetime.h"
#include "tests/draw/draw_fixture.h"
#include "tests/vm/debugger_test_support.h"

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

// Pixel reads: a surface item names the surface and its texture, a texture
// item (any kind but 0) its texture and surface -1, each followed by its
// size and its pixels; an item that cannot be read is -1 alone, and the next
// item follows at once. Off the thread that owns the device nothing is read.
TEST_F(DebuggerSurfaces, PixelReadsOfSurfacesAndTextures) {
  const int32_t surface = Surface_Create(3, 2);
  ASSERT_TRUE(Surface_Exists(surface));
  const int32_t texture = Surface_GetTexture(surface);
  std::vector<uint32_t> pixels(6);
  for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u + i * 0x010203u;
  GR_Surface_WritePixels(reinterpret_cast<const uint8_t*>(pixels.data()), GR_Texture_GetRecord(texture), 0, 0, 3, 2);
  const std::thread::id savedThread = g_VMProcess.graphicsThread;
  g_VMProcess.graphicsThread = std::this_thread::get_id();

  dbgtest::Req req(18);
  req.S32(4).U32(static_cast<uint32_t>(surface)).U32(0).U32(surface + 50).U32(0);
  req.U32(static_cast<uint32_t>(texture)).U32(7).U32(static_cast<uint32_t>(-3)).U32(1);
  DebugReader r = dbgtest::ReplyReader(dbgtest::Process(req), 18);
  ASSERT_EQ(r.U32(), 4u);
  const auto record = [&](int32_t textureId, int32_t surfaceId) {
    EXPECT_EQ(r.S32(), textureId);
    EXPECT_EQ(r.S32(), surfaceId);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 2u);
    ASSERT_EQ(r.U32(), 24u);
    ASSERT_GE(r.Remaining(), 24u);
    EXPECT_EQ(std::memcmp(r.Here(), pixels.data(), 24), 0);
    r.Skip(24);
  };
  record(texture, surface);
  EXPECT_EQ(r.S32(), -1);  // no such surface
  record(texture, -1);
  EXPECT_EQ(r.S32(), -1);  // no such texture
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.Failed());

  g_VMProcess.graphicsThread = std::thread::id();
  DebugReader off = dbgtest::ReplyReader(dbgtest::Process(dbgtest::Req(18).S32(1).U32(surface).U32(0)), 18);
  ASSERT_EQ(off.U32(), 1u);
  EXPECT_EQ(off.S32(), -1);
  EXPECT_EQ(off.Remaining(), 0u);
  g_VMProcess.graphicsThread = savedThread;
  Surface_Free(surface, true);
}

}  // namespace
