// Surfaces as scripts see them: off-screen render-target pictures named by
// integer ids that are never reused, the switching of the drawing target
// to a surface and back (with the saved viewport and view), drawing a
// surface as a textured quad, reading it back and the surface built-ins.
#pragma once

#include <cstdint>

class TBitmap;

struct SurfaceRecord {
  int32_t id = -1;
  int32_t texture = -1;
  int32_t width = 0, height = 0;
};

inline constexpr int32_t kSurfaceStackWordLimit = 497;
inline constexpr int32_t kSurfaceStackEntryWords = 14;
// The surface table's buckets: a surface's bucket is its id & 127.
inline constexpr int32_t kSurfaceTableBuckets = 128;

int32_t Surface_Create(int32_t width, int32_t height, int32_t id = -1);
bool Surface_Exists(int32_t id);
SurfaceRecord* Surface_Get(int32_t id);
int32_t Surface_GetWidth(int32_t id);
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
SurfaceRecord* Surface_ReleaseTexture(int32_t id);
void Surface_Free(int32_t id, bool force);
bool Surface_Resize(int32_t id, int32_t width, int32_t height);
bool Surface_SetTargetExt(int32_t stage, int32_t id);
bool Surface_SetTarget(int32_t id);
// As Surface_SetTarget, but the device keeps drawing into the back buffer,
// which stands in for the surface (a surface of the back buffer's size whose
// picture nothing reads); Surface_ResetTarget ends it.
bool Surface_StandInForTarget(int32_t id);
bool Surface_ResetTarget();
void Surface_FreeAll();
// Forgets every surface and the id counter (a new game in the same process).
void Surface_ResetAll();
// The surface bound at a target stage, -1 for none.
int32_t Surface_CurrentTarget(int32_t stage);
int32_t Surface_StackWords();
// A new 32-bit bitmap of a rectangle of the surface (bytes blue, green,
// red, alpha); null without a device or surface.
TBitmap* Surface_CopyToBitmap(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);

void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha);
bool Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                      uint32_t colour, float alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xs, float ys, bool across, bool down, float left, float top,
                       float w, float h, uint32_t colour, float alpha);

// Adds the surface built-ins to the function table in their order of the
// Graphic group.
void Draw_RegisterSurfaceBuiltins();
