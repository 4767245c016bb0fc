// Free 3D geometry: primitives listed vertex by vertex between a begin and an
// end, and the shapes (block, cylinder, cone, ellipsoid, wall, floor) made of
// such primitives. Vertices carry position, normal, colour and texture
// coordinates (the 36-byte layout). Each finished primitive goes to the
// vertex batch, or to the active model recorder while one is set.
#pragma once

#include <cstdint>

#include "runner/gfx/batch.h"

inline constexpr int32_t kPrim3DBufferSize = 1001;

// Receives the primitives made while a model is being recorded. `fromDraw`
// marks, per vertex, those that took the draw colour.
class PrimitiveSink {
 public:
  virtual ~PrimitiveSink() = default;
  virtual void AddPrimitive(int32_t type, const VertexNormalColourTex* vertices, const bool* fromDraw, int32_t n) = 0;
};
// The active recorder; null sends primitives to the vertex batch.
void GR_3D_SetRecorder(PrimitiveSink* sink);
// True once a vertex took the draw colour since the last call (which clears it).
bool GR_3D_TakeDrawColourUsed();

void GR_3D_PrimitiveBegin(int32_t type, int32_t texture);
void GR_3D_PrimitiveEnd();
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha);

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                     float vrepeat);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                        float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                    float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                         float vrepeat, int32_t steps);
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                    float vrepeat);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hrepeat,
                     float vrepeat);

// The primitive being built (tests and the model recorder's replay).
int32_t GR_3D_PrimitiveType();
int32_t GR_3D_PrimitiveVertexCount();
