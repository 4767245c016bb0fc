/*
 * Fills the function table in the member order of TextureQuadTable, which positional
 * initialisation depends on, and initialises the global g_TextureQuads from it.
 */
#include "runner/draw/texture_quads.h"

TextureQuadTable TextureQuads_Default() {
  return TextureQuadTable{GR_Texture_Draw,    GR_Texture_DrawExt,     GR_Texture_DrawPart, GR_Texture_DrawGeneral,
                          GR_Texture_DrawTiled, GR_TPE_Draw,          GR_TPE_DrawPos,      GR_TPE_DrawExt,
                          GR_TPE_DrawPart,    GR_TPE_DrawGeneral,     GR_TPE_DrawTiled};
}

TextureQuadTable g_TextureQuads = TextureQuads_Default();
