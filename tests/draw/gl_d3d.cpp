// 3D drawing read back from the OpenGL device on a surfaceless context:
// depth testing between shapes and fixed-function lighting of their faces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runner/draw/model3d.h"
#include "runner/draw/prim3d.h"
#include "runner/draw/primitives.h"
#include "runner/gfx/lights.h"
#include "runner/gfx/render_target.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "tests/gfx/gfx_fixture.h"

namespace pg = platform::gfx;

namespace {

constexpr int kW = 40, kH = 30;

class D3DGl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    pg::Interface* iface = gfxtest::HeadlessGl(&skip);
    if (!iface) GTEST_SKIP() << skip;
    ASSERT_TRUE(harness.Start(iface, kW, kH));
    ASSERT_TRUE(Start_Frame());
    Draw_ResetState();
    GR_3D_SetMode(true);
    // Room pixels on screen pixels; the eye at z = -16000 looking down +z.
    GR_3D_SetProjectionOrtho(0, 0, kW, kH, 0);
    GR_3D_TransformSetIdentity();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  }
  void TearDown() override {
    if (!g_GfxProcess.device) return;
    GR_3D_SetLighting(false);
    GR_3D_SetMode(false);
    End_Frame(false);
    GR_Texture_FreeAll();
  }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[static_cast<size_t>(y) * kW + x]; }
  static void ExpectNear(uint32_t got, uint32_t want, int tolerance, const char* what) {
    for (int shift : {0, 8, 16, 24}) {
      const int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
      EXPECT_LE(std::abs(g - w), tolerance) << what << std::hex << ": got 0x" << got << ", want 0x" << want;
    }
  }
  gfxtest::DeviceHarness harness;
};

TEST_F(D3DGl, NearerShapeHidesTheOneDrawnAfterIt) {
  Draw_SetColour(0x0000FF);  // red, near the eye
  GR_3D_DrawBlock(5, 5, -20, 20, 20, -10, -1, 1, 1);
  Draw_SetColour(0x00FF00);  // green, behind it but drawn later
  GR_3D_DrawBlock(12, 12, 0, 30, 25, 10, -1, 1, 1);
  auto px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  EXPECT_EQ(At(px, 8, 8), 0xFFFF0000u);    // red alone
  EXPECT_EQ(At(px, 15, 15), 0xFFFF0000u);  // both: the nearer red wins
  EXPECT_EQ(At(px, 25, 22), 0xFF00FF00u);  // green alone
  EXPECT_EQ(At(px, 35, 5), 0xFF000000u);   // neither

  // Without the z-test the later green covers the overlap.
  GR_3D_SetHidden(false);
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  Draw_SetColour(0x0000FF);
  GR_3D_DrawBlock(5, 5, -20, 20, 20, -10, -1, 1, 1);
  Draw_SetColour(0x00FF00);
  GR_3D_DrawBlock(12, 12, 0, 30, 25, 10, -1, 1, 1);
  px = gfxtest::ReadBackArgb(kW, kH);
  EXPECT_EQ(At(px, 15, 15), 0xFF00FF00u);
}

TEST_F(D3DGl, DirectionalLightAndAmbientLightTheFacingSide) {
  Draw_SetColour(0xFFFFFF);
  GR_3D_SetLighting(true);
  Light_DefineAmbient(0x000000);
  // Light travelling away from the eye: full on the faces turned to the eye.
  ASSERT_TRUE(Light_DefineDirection(0, 0, 0, 1, 0x4080C0));
  ASSERT_TRUE(Light_Enable(0, true));
  GR_3D_DrawBlock(5, 5, -10, 15, 15, 0, -1, 1, 1);
  auto px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  ExpectNear(At(px, 10, 10), 0xFFC08040u, 1, "lit face");
  EXPECT_EQ(At(px, 30, 20), 0xFF000000u);

  // Light along the face: only the ambient remains.
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  Light_DefineAmbient(0x202020);
  ASSERT_TRUE(Light_DefineDirection(0, 1, 0, 0, 0xFFFFFF));
  GR_3D_DrawBlock(5, 5, -10, 15, 15, 0, -1, 1, 1);
  px = gfxtest::ReadBackArgb(kW, kH);
  ExpectNear(At(px, 10, 10), 0xFF202020u, 1, "ambient only");

  // A point light 100 in front of the face's centre with range 200: each
  // corner (2, 2 off the axis) gets 1 / (1 + 0.005 d) x N.L = 0.6663 of it.
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  Light_DefineAmbient(0x000000);
  ASSERT_TRUE(Light_Enable(0, false));
  ASSERT_TRUE(Light_DefinePoint(1, 10, 10, -110, 200, 0xFFFFFF));
  ASSERT_TRUE(Light_Enable(1, true));
  GR_3D_DrawBlock(8, 8, -10, 12, 12, 0, -1, 1, 1);
  px = gfxtest::ReadBackArgb(kW, kH);
  ExpectNear(At(px, 10, 10), 0xFFAAAAAAu, 1, "point light");
  // Beyond its range a point light gives nothing.
  GR_D3D_Clear(0xFF000000u, 1.0f, 0, 7);
  ASSERT_TRUE(Light_DefinePoint(1, 10, 10, -300, 200, 0xFFFFFF));
  GR_3D_DrawBlock(8, 8, -10, 12, 12, 0, -1, 1, 1);
  px = gfxtest::ReadBackArgb(kW, kH);
  EXPECT_EQ(At(px, 10, 10), 0xFF000000u);
}

TEST_F(D3DGl, ModelsDrawFromDeviceBuffersWhereTheyArePlaced) {
  const int32_t id = Model_Create();
  ModelCommand block;
  block.kind = MC_BLOCK;
  const float corners[8] = {0, 0, -10, 10, 10, 0, 1, 1};
  for (int i = 0; i < 8; ++i) block.SetF(i, corners[i]);
  Model_Add(id, block);
  Draw_SetColour(0x0000FF);
  Model_Draw(id, 20, 5, 0, -1);
  Draw_SetColour(0x00FF00);  // the same recording, recoloured
  Model_Draw(id, 2, 18, 0, -1);
  auto px = gfxtest::ReadBackArgb(kW, kH);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  EXPECT_EQ(At(px, 25, 10), 0xFFFF0000u);
  EXPECT_EQ(At(px, 7, 23), 0xFF00FF00u);
  EXPECT_EQ(At(px, 5, 10), 0xFF000000u);
  EXPECT_EQ(At(px, 35, 25), 0xFF000000u);
  Model_FreeAll();
}

}  // namespace
