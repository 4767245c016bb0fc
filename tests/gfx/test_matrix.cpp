// Matrix and view arithmetic with the numbers the drawing code relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx_fixture.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/window.h"

namespace {

void Transform(const float* m, float x, float y, float z, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}

TEST(GfxMatrix, ProductAppliesLeftOperandFirst) {
  float translate[16], scale[16], out[16], p[3];
  GR_Matrix_Identity(translate);
  translate[12] = 10;
  GR_Matrix_Identity(scale);
  scale[0] = scale[5] = scale[10] = 2;
  GR_Matrix_Multiply(out, translate, scale);
  Transform(out, 1, 0, 0, p);
  EXPECT_FLOAT_EQ(p[0], 22.0f);

  float a[16], id[16];
  for (int i = 0; i < 16; ++i) a[i] = 0.1f * i - 0.7f;
  GR_Matrix_Identity(id);
  GR_Matrix_Multiply(out, a, id);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], a[i]) << i;  // exactly

  // An element is summed in double precision and rounded once: two half
  // steps of single precision at 1 add up to a whole step, where rounding
  // after each addition would lose both.
  float row[16] = {1, 1, 1, 0}, column[16] = {};
  column[0] = 1;
  column[4] = column[8] = 0x1p-24f;
  GR_Matrix_Multiply(out, row, column);
  EXPECT_EQ(out[0], 1 + 0x1p-23f);
}

TEST(GfxMatrix, RotationsAndTheAxisBuilderTurnOppositeWays) {
  float z[16], p[3];
  GR_Matrix_BuildRotationZ(z, 90);
  Transform(z, 1, 0, 0, p);
  EXPECT_NEAR(p[0], 0.0f, 1e-6);
  EXPECT_NEAR(p[1], -1.0f, 1e-6);

  float axis[3] = {0, 0, 2}, a[16];
  GR_Matrix_BuildRotationAxis(a, axis, -90);
  EXPECT_FLOAT_EQ(axis[2], 1.0f);  // normalised in place
  EXPECT_EQ(axis[0], 0.0f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], z[i], 1e-6) << i;
}

// Single precision where the builders round: the degree factor is pi / 180
// as a float and the radians are rounded before the cosine (cos 100 degrees
// in exact radians would be -0x1.63a1a8p-3); a vector's squared length, its
// length and the reciprocal are each rounded before the components are
// scaled (dividing by the exact length would give -0x1.769b36p-1 for x).
TEST(GfxMatrix, AnglesAndLengthsAreRoundedToSinglePrecisionOnTheWay) {
  float m[16];
  GR_Matrix_BuildRotationZ(m, 100);
  EXPECT_EQ(m[0], -0x1.63a1aap-3f);
  EXPECT_EQ(m[4], 0x1.f838b8p-1f);
  float v[3] = {-10.5f, -4.375f, -8.75f};
  GR_Vec3_Normalize(v);
  EXPECT_EQ(v[0], -0x1.769b38p-1f);
  EXPECT_EQ(v[1], -0x1.382c04p-2f);
  EXPECT_EQ(v[2], -0x1.382c04p-1f);
}

TEST(GfxMatrix, OrthoLookAtAndPerspectiveElements) {
  float o[16];
  GR_Matrix_BuildOrtho(o, 640, -480, 1, 32000);
  EXPECT_FLOAT_EQ(o[0], 0.003125f);
  EXPECT_FLOAT_EQ(o[5], -1.0f / 240.0f);
  EXPECT_FLOAT_EQ(o[10], static_cast<float>(1.0 / 31999.0));
  EXPECT_FLOAT_EQ(o[14], static_cast<float>(-1.0 / 31999.0));
  EXPECT_EQ(o[15], 1.0f);

  const float eye[3] = {0, 0, -10}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  float l[16];
  GR_Matrix_BuildLookAt(l, eye, target, up);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(l[i], i == 14 ? 10.0f : (i % 5 == 0 ? 1.0f : 0.0f)) << i;

  float p[16];
  GR_Matrix_BuildPerspective(p, 1.0f, 0.75f, 1.0f, 32000.0f);
  EXPECT_FLOAT_EQ(p[0], 2.0f);
  EXPECT_FLOAT_EQ(p[5], 2.0f / 0.75f);
  EXPECT_EQ(p[11], 1.0f);
  EXPECT_EQ(p[15], 0.0f);
  EXPECT_FLOAT_EQ(p[14], static_cast<float>(-32000.0 / 31999.0));
}

// The x and y builders turn the way the z builder does (a quarter turn about
// x takes +y to -z, about y takes +x to +z); the field-of-view builder rounds
// the tangent of the half angle before taking its reciprocal (the exact
// reciprocal would give 0x1.8fff26p+7 for a field of view of 0.01).
TEST(GfxMatrix, RotationsAboutXAndYAndTheFieldOfViewProjection) {
  struct Turn {
    void (*build)(float*, float);
    float in[3], out[3];
  } turns[] = {
      {GR_Matrix_BuildRotationX, {0, 1, 0}, {0, 0, -1}},
      {GR_Matrix_BuildRotationX, {0, 0, 1}, {0, 1, 0}},
      {GR_Matrix_BuildRotationY, {1, 0, 0}, {0, 0, 1}},
      {GR_Matrix_BuildRotationY, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Turn& t : turns) {
    float m[16], p[3];
    t.build(m, 90);
    Transform(m, t.in[0], t.in[1], t.in[2], p);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], t.out[c], 1e-6) << t.in[0] << t.in[1] << t.in[2] << " " << c;
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[15], 1.0f);
  }

  float p[16];
  GR_Matrix_BuildPerspectiveFov(p, 0.01f, 1.5f, 1.0f, 101.0f);
  EXPECT_EQ(p[5], 0x1.8fff28p+7f);
  EXPECT_EQ(p[0], 0x1.0aaa1ap+7f);
  EXPECT_FLOAT_EQ(p[10], 1.01f);
  EXPECT_FLOAT_EQ(p[14], -1.01f);
  EXPECT_EQ(p[11], 1.0f);
  EXPECT_EQ(p[15], 0.0f);
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) EXPECT_EQ(p[i], 0.0f) << i;
}

TEST(GfxMatrix, InverseByCofactorsAndSingularMatrixUnchanged) {
  float m[16], inv[16], out[16];
  GR_Matrix_BuildRotationZ(m, 30);
  m[12] = 5;
  m[13] = -3;
  m[0] *= 2;
  std::copy(m, m + 16, inv);
  ASSERT_TRUE(GR_Matrix_Invert(inv));
  GR_Matrix_Multiply(out, m, inv);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(out[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6) << i;

  float zero[16] = {};
  EXPECT_FALSE(GR_Matrix_Invert(zero));
  for (float v : zero) EXPECT_EQ(v, 0.0f);
}

TEST(GfxMatrix, FModKeepsTheSignOfTheDividend) {
  EXPECT_EQ(FMod(-7, 3), -1.0f);
  EXPECT_EQ(FMod(7, -3), 1.0f);
}

struct BoundsCase {
  float x, y, w, h, angle;
  int32_t left, top, right, bottom;
};

TEST(GfxView, BoundsOfTurnedAndUnturnedViews) {
  const BoundsCase cases[] = {
      {10, 20, 100, 50, 0, 9, 19, 110, 70},
      {10, 20, 100, 50, 90, 34, -5, 85, 95},  // single-precision cos 90 is not 0
      {10, 20, 100, 50, 0.0005f, 9, 19, 110, 70},
  };
  for (const auto& c : cases) {
    GR_D3D_ComputeViewBounds(c.x, c.y, c.w, c.h, c.angle);
    EXPECT_EQ(g_GfxProcess.view.viewBoundsLeft, c.left) << c.angle;
    EXPECT_EQ(g_GfxProcess.view.viewBoundsTop, c.top) << c.angle;
    EXPECT_EQ(g_GfxProcess.view.viewBoundsRight, c.right) << c.angle;
    EXPECT_EQ(g_GfxProcess.view.viewBoundsBottom, c.bottom) << c.angle;
  }
}

TEST(GfxView, WithoutADeviceTheMatricesAndViewportStay) {
  float m[16];
  GR_Matrix_Identity(m);
  m[12] = 7;
  GR_3D_SetMatrix(kMatrixWorld, m);
  GR_D3D_SetViewport(1, 2, 3, 4);
  float kept[16];
  GR_3D_GetMatrix(kMatrixWorld, kept);
  EXPECT_EQ(kept[12], 0.0f);
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, -1);
}

class GfxViewDevice : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.Start(&iface, 800, 600)); }
  platform::gfx::RecordingInterface iface{gfxtest::OneAdapter()};
  gfxtest::DeviceHarness harness;
};

TEST_F(GfxViewDevice, ProjectionCarriesTheHalfPixelShift) {
  ASSERT_EQ(g_GfxProcess.view.viewportWidth, 800);
  float ortho[16];
  GR_Matrix_BuildOrtho(ortho, 800, -600, 1, 32000);
  GR_3D_SetMatrix(kMatrixProjection, ortho);
  float kept[16];
  GR_3D_GetMatrix(kMatrixProjection, kept);
  EXPECT_FLOAT_EQ(kept[12], -0.00125f);
  EXPECT_FLOAT_EQ(kept[13], static_cast<float>(1.0 / 600));
  // The device holds the shifted matrix.
  EXPECT_EQ(iface.LastDevice()->Transform(platform::gfx::TS_PROJECTION)[12], kept[12]);
}

TEST_F(GfxViewDevice, UnturnedViewMapsTheRoomOntoTheViewport) {
  GR_D3D_SetViewport(0, 0, 640, 480);
  GR_D3D_SetView(0, 0, 640, 480, 0);
  float wvp[16], p[3];
  GR_3D_GetMatrix(kMatrixWorldViewProjection, wvp);
  Transform(wvp, 0, 0, 0, p);  // clip space, w = 1 for the orthographic camera
  EXPECT_NEAR(p[0], -1.0 - 1.0 / 640, 1e-5);
  EXPECT_NEAR(p[1], 1.0 + 1.0 / 480, 1e-5);
  Transform(wvp, 640, 480, 0, p);
  EXPECT_NEAR(p[0], 1.0 - 1.0 / 640, 1e-5);
  EXPECT_NEAR(p[1], -1.0 + 1.0 / 480, 1e-5);
  EXPECT_TRUE(g_GfxProcess.view.projectionIsOrtho);
  // Depth 0 lies between the planes of the orthographic camera.
  EXPECT_GT(p[2], 0.0f);
  EXPECT_LT(p[2], 1.0f);
}

TEST_F(GfxViewDevice, AViewportWithoutWidthLeavesTheProjectionUnshifted) {
  GR_D3D_SetViewport(0, 0, 0, 0);
  float ortho[16], kept[16];
  GR_Matrix_BuildOrtho(ortho, 800, -600, 1, 32000);
  GR_3D_SetMatrix(kMatrixProjection, ortho);
  GR_3D_GetMatrix(kMatrixProjection, kept);
  EXPECT_EQ(kept[12], ortho[12]);
  EXPECT_EQ(kept[13], ortho[13]);
}

TEST_F(GfxViewDevice, ANearlyUnturnedViewStillRollsTheCamera) {
  float view[16];
  GR_D3D_SetView(10, 20, 100, 50, 0);
  GR_3D_GetMatrix(kMatrixView, view);
  EXPECT_EQ(view[1], 0.0f);
  GR_D3D_SetView(10, 20, 100, 50, 0.0005f);
  GR_3D_GetMatrix(kMatrixView, view);
  EXPECT_NE(view[1], 0.0f);
  EXPECT_EQ(g_GfxProcess.view.viewBoundsLeft, 9);  // but its bounds are those of angle 0
}

TEST_F(GfxViewDevice, PerspectiveCameraInThreeDMode) {
  g_GfxProcess.view.mode3D = true;
  g_GfxProcess.settings.perspectiveOn = true;
  GR_D3D_SetViewport(0, 0, 100, 50);
  GR_D3D_SetView(0, 0, 100, 50, 0);
  float view[16], projection[16];
  GR_3D_GetMatrix(kMatrixView, view);
  GR_3D_GetMatrix(kMatrixProjection, projection);
  EXPECT_FALSE(g_GfxProcess.view.projectionIsOrtho);
  EXPECT_EQ(view[14], 100.0f);  // the eye stands the view's width in front
  EXPECT_FLOAT_EQ(projection[0], 2.0f);
  EXPECT_FLOAT_EQ(projection[5], 4.0f);
  EXPECT_EQ(projection[11], 1.0f);
  EXPECT_FLOAT_EQ(projection[14], static_cast<float>(-32000.0 / 31999.0));
  // Room point (0, 0) at depth 0 lands on a corner of the screen, y growing
  // upward; the half-pixel shift is divided by the eye's distance, 100.
  float wvp[16], p[4];
  GR_3D_GetMatrix(kMatrixWorldViewProjection, wvp);
  for (int c = 0; c < 4; ++c) p[c] = wvp[12 + c];
  EXPECT_FLOAT_EQ(p[3], 100.0f);
  EXPECT_NEAR(p[0] / p[3], -1.0 - 0.01 / 100, 1e-6);
  EXPECT_NEAR(p[1] / p[3], -1.0 + 0.02 / 100, 1e-6);
  g_GfxProcess.view.mode3D = false;
}

TEST_F(GfxViewDevice, ScreenSizeIsHeldToTheDisplay) {
  GR_D3D_SetScreenSize(100000, 100000);
  EXPECT_EQ(g_GfxProcess.view.screenWidth, GR_Display_GetWidth());
  EXPECT_EQ(g_GfxProcess.view.screenHeight, GR_Display_GetHeight());
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, GR_Display_GetWidth());
}

TEST_F(GfxViewDevice, SameScreenSizeChangesNothing) {
  GR_D3D_SetView(5, 5, 10, 10, 0);
  GR_D3D_SetScreenSize(g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight);
  EXPECT_EQ(g_GfxProcess.view.viewX, 5.0f);
  GR_D3D_SetScreenSize(320, 200);
  EXPECT_EQ(g_GfxProcess.view.viewX, 0.0f);
  EXPECT_EQ(g_GfxProcess.view.viewWidth, 320.0f);
  EXPECT_EQ(g_GfxProcess.view.viewportWidth, 320);
}

TEST_F(GfxViewDevice, CullingRectangleFollowsTheInverseWorld) {
  GR_D3D_SetView(0, 0, 100, 50, 0);  // bounds -0.999 .. 100.999 truncate to 0..100
  float world[16];
  GR_Matrix_Identity(world);
  world[0] = world[5] = 2;  // everything drawn twice as large
  world[12] = 10;
  GR_3D_SetMatrix(kMatrixWorld, world);
  GR_D3D_MarkViewBoundsDirty();
  GR_D3D_UpdateViewBounds();
  EXPECT_EQ(g_GfxProcess.view.cullLeft, -5);
  EXPECT_EQ(g_GfxProcess.view.cullRight, 45);
  EXPECT_EQ(g_GfxProcess.view.cullTop, 0);
  EXPECT_EQ(g_GfxProcess.view.cullBottom, 25);

  float zero[16] = {};
  GR_3D_SetMatrix(kMatrixWorld, zero);
  GR_D3D_MarkViewBoundsDirty();
  GR_D3D_UpdateViewBounds();
  EXPECT_EQ(g_GfxProcess.view.cullLeft, 0);
  EXPECT_EQ(g_GfxProcess.view.cullRight, 0);
  EXPECT_EQ(g_GfxProcess.view.cullTop, 0);
  EXPECT_EQ(g_GfxProcess.view.cullBottom, 0);
}

}  // namespace
