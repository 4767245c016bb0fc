// The textured-quad members drawing goes through, as one table held in the
// draw state (g_DrawProcess.quads, draw_state.h): it starts out holding the
// texture layer's members, and tests put recorders in their place to see
// what sprites, backgrounds, surfaces and tiles ask for. Angles are radians,
// colours engine colours, alpha 0..1.
#pragma once

#include <cstdint>

#include "runner/gfx/tpage.h"

struct TextureQuadTable {
  bool (*textureDraw)(int32_t id, float x, float y);
  bool (*textureDrawExt)(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                         int32_t colour, float alpha);
  bool (*textureDrawPart)(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                          float angle, int32_t colour, float alpha);
  bool (*textureDrawGeneral)(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                             float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
  bool (*textureDrawTiled)(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool across, bool down,
                           float left, float top, float w, float h, int32_t colour, float alpha);
  bool (*tpeDraw)(TPageEntry* e, float x, float y);
  bool (*tpeDrawPos)(TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                     int32_t colour, float alpha);
  bool (*tpeDrawExt)(TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, float angle,
                     int32_t colour, float alpha);
  bool (*tpeDrawPart)(TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs, float ys,
                      float angle, int32_t colour, float alpha);
  bool (*tpeDrawGeneral)(TPageEntry* e, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
  bool (*tpeDrawTiled)(TPageEntry* e, float xo, float yo, float x, float y, float xs, float ys, bool across, bool down,
                       float left, float top, float w, float h, int32_t colour, float alpha);
};

// The texture layer's own members.
inline TextureQuadTable TextureQuads_Default() {
  return TextureQuadTable{GR_Texture_Draw,      GR_Texture_DrawExt, GR_Texture_DrawPart, GR_Texture_DrawGeneral,
                          GR_Texture_DrawTiled, GR_TPE_Draw,        GR_TPE_DrawPos,      GR_TPE_DrawExt,
                          GR_TPE_DrawPart,      GR_TPE_DrawGeneral, GR_TPE_DrawTiled};
}

// Whether the table holds the texture layer's own members, every one of them
// (no recorder in their place).
inline bool TextureQuads_AreDefault(const TextureQuadTable& t) {
  const TextureQuadTable d = TextureQuads_Default();
  return t.textureDraw == d.textureDraw && t.textureDrawExt == d.textureDrawExt &&
         t.textureDrawPart == d.textureDrawPart && t.textureDrawGeneral == d.textureDrawGeneral &&
         t.textureDrawTiled == d.textureDrawTiled && t.tpeDraw == d.tpeDraw && t.tpeDrawPos == d.tpeDrawPos &&
         t.tpeDrawExt == d.tpeDrawExt && t.tpeDrawPart == d.tpeDrawPart && t.tpeDrawGeneral == d.tpeDrawGeneral &&
         t.tpeDrawTiled == d.tpeDrawTiled;
}
