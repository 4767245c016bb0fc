// 3D mode, the drawing depth, world transforms and the transform stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx_fixture.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"

namespace pg = platform::gfx;

namespace {

class Transform3D : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.Start(&iface, 640, 480));
    ASSERT_TRUE(Start_Frame());
    GR_3D_TransformStackClear();
    GR_3D_TransformSetIdentity();
  }
  void TearDown() override {
    GR_3D_SetMode(false);
    GR_3D_TransformStackClear();
    End_Frame(false);
  }
  static void World(float* m) { GR_3D_GetMatrix(kMatrixWorld, m); }

  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
};

TEST_F(Transform3D, ModeSwitchAndDepth) {
  GR_3D_SetDepth(50);
  EXPECT_EQ(g_GfxProcess.view.drawDepth, 0.0f);  // 2D: always 0
  EXPECT_TRUE(GR_3D_SetMode(true));
  EXPECT_TRUE(g_GfxProcess.view.mode3D);
  EXPECT_TRUE(g_GfxProcess.settings.hiddenSurfaceRemoval);
  EXPECT_TRUE(g_GfxProcess.settings.perspectiveOn);
  for (auto [in, out] : {std::pair{20000.0f, 16000.0f}, {-20000.0f, -16000.0f}, {123.5f, 123.5f}}) {
    GR_3D_SetDepth(in);
    EXPECT_EQ(g_GfxProcess.view.drawDepth, out);
  }
  GR_3D_SetHidden(false);
  // Switching to the mode already on touches nothing.
  EXPECT_TRUE(GR_3D_SetMode(true));
  EXPECT_FALSE(g_GfxProcess.settings.hiddenSurfaceRemoval);
  GR_3D_SetMode(false);
  GR_3D_SetMode(true);
  EXPECT_TRUE(g_GfxProcess.settings.hiddenSurfaceRemoval);  // a real switch resets it to the mode

  // A mode switch flushes what was queued; a no-op switch does not.
  auto* v = static_cast<VertexColour*>(AllocBatchVertices(pg::PT_TRIANGLELIST, nullptr, 16, 3));
  for (int i = 0; i < 3; ++i) v[i] = {0, 0, 0, 0};
  const size_t before = iface.LastDevice()->Draws().size();
  GR_3D_SetMode(true);
  EXPECT_EQ(iface.LastDevice()->Draws().size(), before);
  GR_3D_SetMode(false);
  EXPECT_EQ(iface.LastDevice()->Draws().size(), before + 1);
}

TEST_F(Transform3D, SetAndAddOrder) {
  GR_3D_TransformSetRotationZ(90);
  GR_3D_TransformAddTranslation(10, 0, 0);
  float x = 1, y = 0, z = 0;
  GR_3D_TransformVertex(&x, &y, &z);
  // Rotated first (1, 0) -> (0, -1), then moved 10 along x.
  EXPECT_NEAR(x, 10.0f, 1e-5);
  EXPECT_NEAR(y, -1.0f, 1e-5);
  EXPECT_NEAR(z, 0.0f, 1e-6);

  float axis[16], single[16];
  GR_3D_TransformSetRotationAxis(0, 0, 1, 33);
  World(axis);
  GR_3D_TransformSetRotationZ(33);
  World(single);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(axis[i], single[i], 1e-6) << i;
  GR_3D_TransformSetRotationAxis(0, 0, 0, 33);  // a zero axis gives no NaNs
  World(axis);
  for (float f : axis) EXPECT_FALSE(std::isnan(f));

  // The vertex transform uses the world matrix alone.
  GR_3D_SetProjectionOrtho(0, 0, 100, 100, 30);
  GR_3D_TransformSetIdentity();
  x = 1, y = 2, z = 3;
  GR_3D_TransformVertex(&x, &y, &z);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 3);
  EXPECT_TRUE(g_GfxProcess.view.spriteCullingBypass);
  GR_3D_SetProjectionPerspective(0, 0, 100, 100, 0);
  EXPECT_FALSE(g_GfxProcess.view.spriteCullingBypass);
}

// The room-plane cameras: the rectangle given fills the target. The
// orthographic one puts its top-left corner at the target's top-left (room y
// grows downwards); the perspective one keeps the y axis of its up vector.
TEST_F(Transform3D, RoomCamerasMapTheRectangleOntoTheTarget) {
  // Measured without the half-pixel shift of the projection.
  const bool halfPixel = g_GfxProcess.view.halfPixelOffset;
  g_GfxProcess.view.halfPixelOffset = false;
  const auto clip = [](float x, float y, float* out) {
    float view[16], projection[16], vp[16];
    GR_3D_GetMatrix(kMatrixView, view);
    GR_3D_GetMatrix(kMatrixProjection, projection);
    GR_Matrix_Multiply(vp, view, projection);
    const double w = x * vp[3] + y * vp[7] + vp[15];
    out[0] = static_cast<float>((x * vp[0] + y * vp[4] + vp[12]) / w);
    out[1] = static_cast<float>((x * vp[1] + y * vp[5] + vp[13]) / w);
  };
  const struct {
    void (*set)(float, float, float, float, float);
    bool ortho;
    float topY;  // clip y of the rectangle's top edge
  } cameras[] = {{GR_3D_SetProjectionOrtho, true, 1.0f}, {GR_3D_SetProjectionPerspective, false, -1.0f}};
  for (const auto& c : cameras) {
    c.set(0, 0, 640, 480, 0);
    EXPECT_EQ(g_GfxProcess.view.projectionIsOrtho, c.ortho);
    EXPECT_EQ(g_GfxProcess.view.projectionNear, 1.0f);
    EXPECT_EQ(g_GfxProcess.view.projectionFar, 32000.0f);
    float p[2];
    clip(0, 0, p);
    EXPECT_NEAR(p[0], -1.0f, 1e-5) << c.ortho;
    EXPECT_NEAR(p[1], c.topY, 1e-5) << c.ortho;
    clip(640, 480, p);
    EXPECT_NEAR(p[0], 1.0f, 1e-5) << c.ortho;
    EXPECT_NEAR(p[1], -c.topY, 1e-5) << c.ortho;
  }
  g_GfxProcess.view.halfPixelOffset = halfPixel;
}

// A script's room camera is the camera the view transform builds for the
// same rectangle, to the bit: the orthographic one that of 2D mode, the
// perspective one that of 3D mode with the perspective camera on.
TEST_F(Transform3D, RoomCamerasMatchTheViewTransform) {
  const auto matrices = [](float* view, float* projection) {
    GR_3D_GetMatrix(kMatrixView, view);
    GR_3D_GetMatrix(kMatrixProjection, projection);
  };
  for (const float angle : {0.0f, 17.0f, 33.3f, 45.0f, 90.0f, -123.4f, 271.7f}) {
    for (const bool perspective : {false, true}) {
      SCOPED_TRACE(::testing::Message() << angle << (perspective ? " perspective" : " ortho"));
      GR_3D_SetMode(perspective);
      GR_D3D_SetView(12.5f, -7.25f, 640, 480, angle);
      float view[16], projection[16];
      matrices(view, projection);
      GR_3D_SetMode(false);
      GR_D3D_SetView(0, 0, 100, 100, 0);
      (perspective ? GR_3D_SetProjectionPerspective : GR_3D_SetProjectionOrtho)(12.5f, -7.25f, 640, 480, angle);
      float scriptView[16], scriptProjection[16];
      matrices(scriptView, scriptProjection);
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(scriptView[i], view[i]) << i;
        EXPECT_EQ(scriptProjection[i], projection[i]) << i;
      }
    }
  }
}

// d3d_set_projection moves the camera alone. The field-of-view camera keeps
// its near and far as the fog range and clears the orthographic flag before
// its projection is set, so the fog range that setting sends again is in
// distances, not normalised to the orthographic camera's depth range.
TEST_F(Transform3D, CameraSettersAndTheFogRange) {
  const bool halfPixel = g_GfxProcess.view.halfPixelOffset;
  g_GfxProcess.view.halfPixelOffset = false;
  GR_3D_SetProjectionOrtho(0, 0, 640, 480, 0);
  GR_3D_SetFog(true, 0, 100, 1000);
  float before[16], view[16], projection[16];
  GR_3D_GetMatrix(kMatrixProjection, before);

  GR_3D_SetProjection(0, 0, -10, 0, 0, 0, 0, 1, 0);
  GR_3D_GetMatrix(kMatrixView, view);
  GR_3D_GetMatrix(kMatrixProjection, projection);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(view[i], i == 14 ? 10.0f : i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(projection[i], before[i]) << i;
  }
  EXPECT_TRUE(g_GfxProcess.view.spriteCullingBypass);
  EXPECT_TRUE(g_GfxProcess.view.projectionIsOrtho);

  GR_3D_SetProjectionExt(0, 0, -10, 0, 0, 0, 0, 1, 0, 90, 2, 10, 500);
  EXPECT_FALSE(g_GfxProcess.view.spriteCullingBypass);
  EXPECT_FALSE(g_GfxProcess.view.projectionIsOrtho);
  EXPECT_EQ(g_GfxProcess.view.projectionNear, 10.0f);
  EXPECT_EQ(g_GfxProcess.view.projectionFar, 500.0f);
  GR_3D_GetMatrix(kMatrixProjection, projection);
  EXPECT_NEAR(projection[0], 0.5f, 1e-6);
  EXPECT_NEAR(projection[5], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(projection[10], 500.0f / 490.0f);
  EXPECT_EQ(projection[11], 1.0f);
  EXPECT_FLOAT_EQ(projection[14], -5000.0f / 490.0f);
  EXPECT_EQ(projection[15], 0.0f);
  GraphicsFlush();
  float start = 0, end = 0;
  const uint32_t startBits = iface.LastDevice()->RenderState(pg::RS_FOGSTART),
                 endBits = iface.LastDevice()->RenderState(pg::RS_FOGEND);
  std::memcpy(&start, &startBits, 4);
  std::memcpy(&end, &endBits, 4);
  EXPECT_EQ(start, 100.0f);
  EXPECT_EQ(end, 1000.0f);
  GR_3D_SetFog(false, 0, 0, 0);
  g_GfxProcess.view.halfPixelOffset = halfPixel;
}

TEST_F(Transform3D, StackHoldsFiftyOneMatrices) {
  GR_3D_TransformSetTranslation(7, 0, 0);
  EXPECT_TRUE(GR_3D_TransformStackEmpty());
  EXPECT_FALSE(GR_3D_TransformStackPop());
  EXPECT_FALSE(GR_3D_TransformStackTop());
  EXPECT_FALSE(GR_3D_TransformStackDiscard());
  float m[16];
  World(m);
  EXPECT_EQ(m[12], 7);
  for (int i = 0; i < kTransformStackSize; ++i) EXPECT_TRUE(GR_3D_TransformStackPush()) << i;
  EXPECT_FALSE(GR_3D_TransformStackPush());

  GR_3D_TransformStackClear();
  ASSERT_TRUE(GR_3D_TransformStackPush());
  GR_3D_TransformSetScaling(2, 2, 2);
  ASSERT_TRUE(GR_3D_TransformStackTop());
  ASSERT_TRUE(GR_3D_TransformStackTop());
  World(m);
  EXPECT_EQ(m[12], 7);
  EXPECT_FALSE(GR_3D_TransformStackEmpty());
  GR_3D_TransformSetScaling(3, 3, 3);
  ASSERT_TRUE(GR_3D_TransformStackDiscard());
  World(m);
  EXPECT_EQ(m[0], 3);  // discard leaves the world matrix alone
  EXPECT_TRUE(GR_3D_TransformStackEmpty());
}

}  // namespace
