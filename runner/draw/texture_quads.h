// What drawing needs from the texture layer: the texture table (ids and
// their device textures) and the textured-quad members for whole textures
// and texture-page entries. The texture module installs the table when it
// starts; until then every member is absent, texture ids do not exist and a
// textured draw reports failure (and draws nothing). Angles are radians,
// colours engine colours, alpha 0..1.
#pragma once

#include <cstdint>

#include "runner/draw/sprite.h"

namespace platform::gfx {
class Texture;
}

struct TextureQuadTable {
  // ---- texture table ----
  bool (*exists)(int32_t id) = nullptr;
  platform::gfx::Texture* (*deviceTexture)(int32_t id) = nullptr;
  // Width and height of the texture behind an id (the page of an entry).
  bool (*size)(int32_t id, float* width, float* height) = nullptr;
  // ---- whole textures ----
  bool (*textureDraw)(int32_t id, float x, float y) = nullptr;
  bool (*textureDrawExt)(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                         uint32_t colour, float alpha) = nullptr;
  bool (*textureDrawPart)(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                          float angle, uint32_t colour, float alpha) = nullptr;
  bool (*textureDrawGeneral)(int32_t id, float left, float top, float w, float h, float x, float y, float xs,
                             float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             float alpha) = nullptr;
  bool (*textureDrawTiled)(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool across,
                           bool down, float left, float top, float w, float h, uint32_t colour, float alpha) = nullptr;
  // ---- texture-page entries ----
  bool (*tpeDraw)(const TPageEntry* e, float x, float y) = nullptr;
  bool (*tpeDrawPos)(const TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                     float y4, uint32_t colour, float alpha) = nullptr;
  bool (*tpeDrawExt)(const TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     uint32_t colour, float alpha) = nullptr;
  bool (*tpeDrawPart)(const TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs,
                      float ys, float angle, uint32_t colour, float alpha) = nullptr;
  bool (*tpeDrawGeneral)(const TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs,
                         float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                         float alpha) = nullptr;
  bool (*tpeDrawTiled)(const TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, bool across,
                       bool down, float left, float top, float w, float h, uint32_t colour, float alpha) = nullptr;
};

extern TextureQuadTable g_TextureQuads;

inline bool GR_Texture_Exists(int32_t id) { return id >= 0 && g_TextureQuads.exists && g_TextureQuads.exists(id); }

// Texture handles handed to scripts for texture-page entries: numbers above
// 16384 that no texture id can take, issued per entry and checked on the way
// back, so an arbitrary number never turns into an entry.
int32_t TPE_Handle(const TPageEntry* entry);
const TPageEntry* TPE_FromHandle(int32_t handle);
void TPE_ForgetHandles();
