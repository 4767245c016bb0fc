/*
 * Places the GUI layer in the window and passes its transform to the device. GUI_SetProjection
 * sets viewport and projection, then runs GUI_UpdateTransform, which has GUI_BuildMatrices fill
 * both matrices, sets the view matrix, gives the inverse to input and stores the visible bounds.
 * Window size and GUI settings are read from the shared state at each call, so a change to them
 * shows after the next one.
 */
#include "runner/draw/draw_state.h"

#include <cmath>

#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/matrix.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/transform3d.h"
#include "runner/gfx/view.h"
#include "runner/input/io.h"

// The bounds are written before they are marked dirty, so the device is told of a complete set.
void Draw_StoreVisibleArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  g_GfxProcess.view.viewBoundsLeft = left;
  g_GfxProcess.view.viewBoundsTop = top;
  g_GfxProcess.view.viewBoundsRight = right;
  g_GfxProcess.view.viewBoundsBottom = bottom;
  GR_D3D_MarkViewBoundsDirty();
}

namespace {
// The part of the window the application surface is shown in, in whole
// pixels as the window module gives it (Window_GetScaledArea): the offset
// and the far edge each truncated.
void ScaledArea(double* left, double* top, double* right, double* bottom) {
  const double W = g_GfxProcess.view.screenWidth, H = g_GfxProcess.view.screenHeight;
  *left = 0, *top = 0, *right = W, *bottom = H;
  const double gw = g_DrawGame.room.appSurface.width, gh = g_DrawGame.room.appSurface.height;
  // A surface without a size counts as filling the window, which also keeps the divisions below
  // from dividing by zero.
  if (!g_GfxGame.keepAspectRatio || gw <= 0 || gh <= 0) return;
  const double r = gw / gh;
  const double q = W / r;
  // A window taller than the surface's shape gets bars above and below: 640 x 480 in 1000 x 1000
  // gives q = 750, top 125 and bottom 875.
  if (H > q) {
    const double hh = (gh / gw) * W;
    *top = std::trunc((H - hh) * 0.5);
    *bottom = std::trunc(*top + hh);
  } else if (q > H) {
    const double ww = H * r;
    *left = std::trunc((W - ww) * 0.5);
    *right = std::trunc(*left + ww);
  }
}
}  // namespace

void GUI_BuildMatrices(float* view, float* inverse, float* sx, float* sy, float* ox, float* oy) {
  GR_Matrix_Identity(view);
  GR_Matrix_Identity(inverse);
  const double gw = g_DrawProcess.guiWidth == -1 ? g_GfxProcess.view.screenWidth : g_DrawProcess.guiWidth,
               gh = g_DrawProcess.guiHeight == -1 ? g_GfxProcess.view.screenHeight : g_DrawProcess.guiHeight;
  double left, top, right, bottom;
  ScaledArea(&left, &top, &right, &bottom);
  float tx, ty;
  if (!g_DrawProcess.guiMaximise) {
    *sx = g_DrawProcess.guiWidth == -1 ? 1.0f : static_cast<float>((right - left) / gw);
    *sy = g_DrawProcess.guiHeight == -1 ? 1.0f : static_cast<float>((bottom - top) / gh);
    // Only the area's size matters here, because the origin is the window's centre: a height of
    // 750 in 1000 gives ty = -375, which is window row 500 - 375 = 125.
    tx = static_cast<float>(-std::floor((right - left) * 0.5));
    ty = static_cast<float>(-std::floor((bottom - top) * 0.5));
  } else {
    tx = static_cast<float>(-std::floor(g_GfxProcess.view.screenWidth * 0.5));
    ty = static_cast<float>(-std::floor(g_GfxProcess.view.screenHeight * 0.5));
    // An offset holding this value is left out, and the GUI stays centred on that axis.
    if (g_DrawProcess.guiOffsetX != 2147483648.0f)
      tx = static_cast<float>(tx + static_cast<double>(g_DrawProcess.guiOffsetX));
    if (g_DrawProcess.guiOffsetY != 2147483648.0f)
      ty = static_cast<float>(ty + static_cast<double>(g_DrawProcess.guiOffsetY));
    *sx = g_DrawProcess.guiScaleX;
    *sy = g_DrawProcess.guiScaleY;
  }
  *ox = tx;
  *oy = ty;
  view[0] = *sx;
  view[5] = *sy;
  view[12] = tx;
  view[13] = ty;
  // Puts z = 0 at depth 1, the near plane given in GUI_SetProjection.
  view[14] = 1.0f;
  inverse[0] = static_cast<float>(1.0 / *sx);
  inverse[5] = static_cast<float>(1.0 / *sy);
  // Takes window pixels counted from the top left, so half the window is removed as well; this is
  // not the plain inverse of view.
  inverse[12] = static_cast<float>(-(g_GfxProcess.view.screenWidth * 0.5 + tx) / *sx);
  inverse[13] = static_cast<float>(-(g_GfxProcess.view.screenHeight * 0.5 + ty) / *sy);
  inverse[14] = -1.0f;
}

void GUI_UpdateTransform() {
  float view[16], sx, sy, tx, ty;
  GUI_BuildMatrices(view, g_DrawProcess.guiInverseMatrix, &sx, &sy, &tx, &ty);
  GR_3D_SetMatrix(kMatrixView, view);
  // Touches of the virtual buttons are taken into GUI pixels through it.
  IO_SetWindowToGuiMatrix(g_DrawProcess.guiInverseMatrix);
  const double W = g_GfxProcess.view.screenWidth, H = g_GfxProcess.view.screenHeight;
  int32_t* b = g_DrawProcess.guiBounds;
  // The window's edges in GUI units, rounded outwards so that partly visible pixels count. With ty
  // = -375, sy = 1.5625 and H = 1000 the rows run from -80 to 560.
  b[0] = static_cast<int32_t>(std::floor((-W / 2 - tx) / sx));
  b[1] = static_cast<int32_t>(std::floor((-H / 2 - ty) / sy));
  b[2] = static_cast<int32_t>(std::ceil((W / 2 - tx) / sx));
  b[3] = static_cast<int32_t>(std::ceil((H / 2 - ty) / sy));
  Draw_StoreVisibleArea(b[0], b[1], b[2], b[3]);
}

void GUI_SetProjection() {
  GR_D3D_SetViewport(0, 0, g_GfxProcess.view.screenWidth, g_GfxProcess.view.screenHeight);
  float projection[16];
  // The negated height makes y grow downwards.
  GR_Matrix_BuildOrtho(projection, static_cast<float>(g_GfxProcess.view.screenWidth),
                       static_cast<float>(-g_GfxProcess.view.screenHeight), 1.0f, 32000.0f);
  GR_3D_SetMatrix(kMatrixProjection, projection);
  GUI_UpdateTransform();
}
