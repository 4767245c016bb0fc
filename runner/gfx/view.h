// Transforms of the device: the kept matrices, the viewport, the screen
// size, the 2D view of each room view and the culling rectangles.
#pragma once

#include <cstdint>

enum MatrixKind : int {
  kMatrixView = 0,
  kMatrixProjection = 1,
  kMatrixWorld = 2,
  kMatrixWorldView = 3,
  kMatrixWorldViewProjection = 4
};

// The device's transform state (g_GfxProcess.view), kept for the life of the
// process (the device and its window outlive each game): the kept matrices, the viewport, the 2D
// view being drawn, its bounds and culling rectangle, the projection, the back
// buffer's size, whether 3D mode is on and the depth 2D drawing goes at.
struct GfxViewState {
  // View, projection, world, world x view, world x view x projection, one
  // after the other (handed to shaders as one array).
  float keptMatrices[5][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  bool halfPixelOffset = true;
  int32_t viewportX = -1, viewportY = -1, viewportWidth = -1, viewportHeight = -1;
  float viewX = -1, viewY = -1, viewWidth = -1, viewHeight = -1, viewAngle = -1;
  int32_t viewBoundsLeft = 0, viewBoundsTop = 0, viewBoundsRight = 0, viewBoundsBottom = 0;
  int32_t cullLeft = 0, cullTop = 0, cullRight = 0, cullBottom = 0;
  bool cullRectDirty = true;
  bool projectionIsOrtho = true;
  float projectionNear = 1.0f, projectionFar = 32000.0f;
  int32_t screenWidth = 640, screenHeight = 480;
  // 3D mode: views use a perspective or upright orthographic camera.
  bool mode3D = false;
  // The z of every 2D vertex (0 outside 3D mode).
  float drawDepth = 0.0f;
  // Set by the orthographic projection setter: sprites outside the view are drawn anyway.
  bool spriteCullingBypass = false;
};

void GR_3D_GetMatrix(int kind, float* out);
void GR_3D_SetMatrix(int kind, const float* m);
void GR_D3D_GetScreenSize(int32_t* width, int32_t* height);
void GR_D3D_SetScreenSize(int32_t width, int32_t height);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetView(float x, float y, float width, float height, float angle);
void GR_D3D_ComputeViewBounds(float x, float y, float width, float height, float angle);
void GR_D3D_MarkViewBoundsDirty();
void GR_D3D_UpdateViewBounds();
