/*
 * Keeps the device's view, projection and world matrices with their two products, and derives the
 * camera and the culling rectangle of a 2D view. GR_D3D_SetView turns a rectangle and an angle
 * into a view and a projection; both go through GR_3D_SetMatrix, which flushes the batch,
 * refreshes the products and informs the device and the shaders. All of this state lives in
 * g_GfxProcess.view. A viewport has to be set before its projection, because the half-pixel shift
 * is worked out from the viewport's size at that moment.
 */
#include "runner/gfx/view.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/gfx/device9.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/lights.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/shader.h"
#include "runner/gfx/window.h"

namespace pg = platform::gfx;


namespace {

constexpr float kViewDegToRad = 0.01745329238f;

// Sets the device viewport and remembers it (the caller has flushed).
void SetDeviceViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  g_GfxProcess.view.viewportX = x;
  g_GfxProcess.view.viewportY = y;
  g_GfxProcess.view.viewportWidth = w;
  g_GfxProcess.view.viewportHeight = h;
  pg::Viewport vp;
  vp.x = x;
  vp.y = y;
  vp.width = w;
  vp.height = h;
  g_GfxProcess.device->SetViewport(vp);
}

}  // namespace

// A kind outside 0 to 4 leaves out untouched. The projection handed back already includes any
// half-pixel shift.
void GR_3D_GetMatrix(int kind, float* out) {
  if (kind < 0 || kind > 4 || !out) return;
  std::memcpy(out, g_GfxProcess.view.keptMatrices[kind], sizeof g_GfxProcess.view.keptMatrices[kind]);
}

void GR_3D_SetMatrix(int kind, const float* m) {
  if (!g_GfxProcess.device || kind < 0 || kind > 2 || !m) return;
  // Queued geometry belongs to the old matrices, so it has to be drawn before they change.
  GraphicsFlush();
  float* kept = g_GfxProcess.view.keptMatrices[kind];
  std::memcpy(kept, m, 16 * sizeof(float));
  // Clip space is 2 units wide and high, so half a pixel is 1 / size: a 640 x 480 viewport moves x
  // by -0.0015625 and y by about +0.00208.
  if (kind == kMatrixProjection && g_GfxProcess.view.halfPixelOffset) {
    // Moves the picture half a pixel up and left so that integer room
    // coordinates fall on pixel edges. A viewport without width or height
    // (a port scaled below one pixel) shows nothing to shift, and a shift of
    // 1 / 0 would leave an infinite projection for every later product.
    if (g_GfxProcess.view.viewportWidth != 0)
      kept[12] = static_cast<float>(kept[12] - 1.0 / g_GfxProcess.view.viewportWidth);
    if (g_GfxProcess.view.viewportHeight != 0)
      kept[13] = static_cast<float>(kept[13] + 1.0 / g_GfxProcess.view.viewportHeight);
  }
  // Vectors are rows here, so the product runs world, view, projection. Both products are redone
  // whichever matrix changed, the second from the fresh first.
  GR_Matrix_Multiply(g_GfxProcess.view.keptMatrices[kMatrixWorldView], g_GfxProcess.view.keptMatrices[kMatrixWorld],
                     g_GfxProcess.view.keptMatrices[kMatrixView]);
  GR_Matrix_Multiply(g_GfxProcess.view.keptMatrices[kMatrixWorldViewProjection],
                     g_GfxProcess.view.keptMatrices[kMatrixWorldView],
                     g_GfxProcess.view.keptMatrices[kMatrixProjection]);
  g_GfxProcess.device->SetTransform(kind == kMatrixView         ? pg::TS_VIEW
                                    : kind == kMatrixProjection ? pg::TS_PROJECTION
                                                                : pg::TS_WORLD,
                                    kept);
  if (kind == kMatrixProjection) GR_3D_UpdateFogRange();
  if (kind == kMatrixView) GR_Lights_ViewChanged();
  Shader_SetCurrentMatrices(&g_GfxProcess.view.keptMatrices[0][0]);
}

void GR_D3D_GetScreenSize(int32_t* width, int32_t* height) {
  if (width) *width = g_GfxProcess.view.screenWidth;
  if (height) *height = g_GfxProcess.view.screenHeight;
}

void GR_D3D_SetScreenSize(int32_t width, int32_t height) {
  width = std::min(width, GR_Display_GetWidth());
  height = std::min(height, GR_Display_GetHeight());
  if (width == g_GfxProcess.view.screenWidth && height == g_GfxProcess.view.screenHeight) return;
  g_GfxProcess.view.screenWidth = width;
  g_GfxProcess.view.screenHeight = height;
  if (g_GfxProcess.device) {
    GraphicsFlush();
    SetDeviceViewport(0, 0, width, height);
  }
  GR_D3D_SetView(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

// Leaves the matrices alone: the shift in the kept projection still belongs to the former size
// until a projection is set again.
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!g_GfxProcess.device) return;
  GraphicsFlush();
  SetDeviceViewport(x, y, width, height);
}

// Works out the upright rectangle that covers the view. It does not mark the culling rectangle
// dirty: GR_D3D_UpdateViewBounds takes up new bounds only after GR_D3D_MarkViewBoundsDirty.
void GR_D3D_ComputeViewBounds(float x, float y, float w, float h, float angle) {
  double left, top, right, bottom;
  if (std::fabs(angle) < 0.001) {
    // The casts below cut towards zero, so the margin takes in partly covered pixels: x = 10.5 and
    // w = 100 give 9.501 and 111.499, kept as 9 and 111.
    const double margin = 0.999f;
    left = x - margin;
    top = y - margin;
    right = static_cast<double>(x) + w + margin;
    bottom = static_cast<double>(y) + h + margin;
  } else {
    // A turned view needs a box of another size about the same centre: 640 x 480 at 90 degrees
    // becomes about 480 x 640, so left is x + 80 and top is y - 80. The absolute values keep the
    // sides positive at any angle.
    const float r = angle * kViewDegToRad;
    const float s = static_cast<float>(std::fabs(std::sin(static_cast<double>(r))));
    const float c = static_cast<float>(std::fabs(std::cos(static_cast<double>(r))));
    const float W = static_cast<float>(static_cast<double>(c) * w + static_cast<double>(s) * h);
    const float H = static_cast<float>(static_cast<double>(s) * w + static_cast<double>(c) * h);
    left = x + (static_cast<double>(w) - W) / 2;
    right = x + (static_cast<double>(w) + W) / 2;
    top = y + (static_cast<double>(h) - H) / 2;
    bottom = y + (static_cast<double>(h) + H) / 2;
  }
  g_GfxProcess.view.viewBoundsLeft = static_cast<int32_t>(left);
  g_GfxProcess.view.viewBoundsTop = static_cast<int32_t>(top);
  g_GfxProcess.view.viewBoundsRight = static_cast<int32_t>(right);
  g_GfxProcess.view.viewBoundsBottom = static_cast<int32_t>(bottom);
}

void GR_D3D_SetView(float x, float y, float w, float h, float angle) {
  g_GfxProcess.view.viewX = x;
  g_GfxProcess.view.viewY = y;
  g_GfxProcess.view.viewWidth = w;
  g_GfxProcess.view.viewHeight = h;
  g_GfxProcess.view.viewAngle = angle;
  GR_D3D_ComputeViewBounds(x, y, w, h, angle);
  const float cx = static_cast<float>(x + w / 2.0);
  const float cy = static_cast<float>(y + h / 2.0);
  const float a = -angle * kViewDegToRad;
  const float up[3] = {static_cast<float>(std::sin(static_cast<double>(a))),
                       static_cast<float>(std::cos(static_cast<double>(a))), 0.0f};
  const float target[3] = {cx, cy, 0.0f};
  float view[16], projection[16];
  if (g_GfxProcess.view.mode3D && g_GfxProcess.settings.perspectiveOn) {
    // The eye stands w away from the plane z = 0, where a window of 1 by h / w at distance 1 spans
    // w by h, so room units keep their size there. w must not be 0.
    const float eye[3] = {cx, cy, -w};
    GR_Matrix_BuildLookAt(view, eye, target, up);
    GR_3D_SetMatrix(kMatrixView, view);
    g_GfxProcess.view.projectionNear = 1.0f;
    g_GfxProcess.view.projectionFar = 32000.0f;
    g_GfxProcess.view.projectionIsOrtho = false;
    GR_Matrix_BuildPerspective(projection, 1.0f, static_cast<float>(h / static_cast<double>(w)), 1.0f, 32000.0f);
    GR_3D_SetMatrix(kMatrixProjection, projection);
  } else {
    // With near 1 and far 32000, an eye at -16000 shows depths from -15999 to 16000.
    const float eye[3] = {cx, cy, -16000.0f};
    GR_Matrix_BuildLookAt(view, eye, target, up);
    GR_3D_SetMatrix(kMatrixView, view);
    g_GfxProcess.view.projectionNear = 1.0f;
    g_GfxProcess.view.projectionFar = 32000.0f;
    g_GfxProcess.view.projectionIsOrtho = true;
    // The negative height makes y grow downwards on the screen; in 3D mode it grows upwards.
    GR_Matrix_BuildOrtho(projection, w, g_GfxProcess.view.mode3D ? h : -h, 1.0f, 32000.0f);
    GR_3D_SetMatrix(kMatrixProjection, projection);
  }
}

void GR_D3D_MarkViewBoundsDirty() { g_GfxProcess.view.cullRectDirty = true; }

// Carries the view's bounds through the inverse of the world matrix, which gives a rectangle in
// the coordinates vertices have before the world transform. A world shift of 100 to the right
// turns 0 to 640 into -100 to 540.
void GR_D3D_UpdateViewBounds() {
  if (!g_GfxProcess.view.cullRectDirty) return;
  float m[16];
  std::memcpy(m, g_GfxProcess.view.keptMatrices[kMatrixWorld], sizeof m);
  GR_Matrix_Invert(m);
  const float corners[4][2] = {
      {static_cast<float>(g_GfxProcess.view.viewBoundsLeft), static_cast<float>(g_GfxProcess.view.viewBoundsTop)},
      {static_cast<float>(g_GfxProcess.view.viewBoundsRight), static_cast<float>(g_GfxProcess.view.viewBoundsTop)},
      {static_cast<float>(g_GfxProcess.view.viewBoundsRight), static_cast<float>(g_GfxProcess.view.viewBoundsBottom)},
      {static_cast<float>(g_GfxProcess.view.viewBoundsLeft), static_cast<float>(g_GfxProcess.view.viewBoundsBottom)}};
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (const auto& c : corners) {
    const double x = c[0], y = c[1];
    const int32_t X = static_cast<int32_t>(x * m[0] + y * m[4] + m[12]);
    const int32_t Y = static_cast<int32_t>(x * m[1] + y * m[5] + m[13]);
    minX = std::min(minX, X);
    minY = std::min(minY, Y);
    maxX = std::max(maxX, X);
    maxY = std::max(maxY, Y);
  }
  g_GfxProcess.view.cullLeft = minX;
  g_GfxProcess.view.cullTop = minY;
  g_GfxProcess.view.cullRight = maxX;
  g_GfxProcess.view.cullBottom = maxY;
  g_GfxProcess.view.cullRectDirty = false;
}
