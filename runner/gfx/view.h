// Transforms of the device: the kept matrices, the viewport, the screen
// size, the 2D view of each room view and the culling rectangles.
#pragma once

#include <cstdint>

enum MatrixKind : int { kMatrixView = 0, kMatrixProjection = 1, kMatrixWorld = 2, kMatrixWorldView = 3, kMatrixWorldViewProjection = 4 };

// View, projection, world, world x view, world x view x projection, one
// after the other (handed to shaders as one array).
extern float KeptMatrices[5][16];
extern bool HalfPixelOffset;
extern int32_t ViewportX, ViewportY, ViewportWidth, ViewportHeight;
extern float ViewX, ViewY, ViewWidth, ViewHeight, ViewAngle;
extern int32_t ViewBoundsLeft, ViewBoundsTop, ViewBoundsRight, ViewBoundsBottom;
extern int32_t CullLeft, CullTop, CullRight, CullBottom;
extern bool CullRectDirty;
extern bool ProjectionIsOrtho;
extern float ProjectionNear, ProjectionFar;
extern int32_t ScreenWidth, ScreenHeight;
// 3D mode: views use a perspective or upright orthographic camera.
extern bool Mode3D;

void GR_3D_GetMatrix(int kind, float* out);
void GR_3D_SetMatrix(int kind, const float* m);
void GR_D3D_GetScreenSize(int32_t* width, int32_t* height);
void GR_D3D_SetScreenSize(int32_t width, int32_t height);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetView(float x, float y, float width, float height, float angle);
void GR_D3D_ComputeViewBounds(float x, float y, float width, float height, float angle);
void GR_D3D_MarkViewBoundsDirty();
void GR_D3D_UpdateViewBounds();
