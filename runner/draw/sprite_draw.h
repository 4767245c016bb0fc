// Drawing sprite frames: the two workhorses used for every instance, the
// stretched, part, general, four-corner and tiled forms, and the sprite and
// background draw built-ins.
#pragma once

#include <cstdint>

#include "runner/core/value.h"
#include "runner/draw/sprite.h"

class CInstance;

void SpriteDraw(const CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha);
void SpriteDrawSimple(const CSprite* sprite, int32_t frame, float x, float y);
// Whether SpriteDraw and SpriteDrawSimple of the frame do no more than put
// textured quads into the batch, if anything: a bitmap sprite whose frame is
// out of range (nothing is drawn) or has a usable page entry or texture (no
// failure is reported, no entry is mended).
bool Sprite_DrawOnlyBuildsQuads(const CSprite* sprite, int32_t frame);
void Sprite_DrawStretched(const CSprite* sprite, int32_t frame, float x, float y, float w, float h, uint32_t colour,
                          float alpha);
void Sprite_DrawPart(const CSprite* sprite, int32_t frame, float left, float top, float w, float h, float x, float y,
                     float xscale, float yscale, uint32_t colour, float alpha);
void Sprite_DrawGeneral(const CSprite* sprite, int32_t frame, float left, float top, float w, float h, float x, float y,
                        float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha);
void Sprite_DrawPos(const CSprite* sprite, int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3,
                    float x4, float y4, uint32_t colour, float alpha);
void Sprite_DrawTiled(const CSprite* sprite, int32_t frame, float x, float y, float xscale, float yscale, bool across,
                      bool down, float left, float top, float right, float bottom, uint32_t colour, float alpha);

// The entry compiled code calls: a negative frame takes the instance's
// image_index truncated toward zero.
void Draw_SpriteExt(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
void Draw_Self(CInstance* instance);
// Reads sprite (argument 0) and frame (argument 1, negative: floor of the
// caller's image_index); false with "Trying to draw non-existing sprite."
// when there is no such sprite.
bool Sprite_ReadDrawArgs(CInstance* self, RValue* args, int32_t* sprite, int32_t* frame);

// Adds draw_self and the sprite and background draw built-ins to the function
// table in their order of the Graphic group.
void Draw_RegisterSpriteBuiltins();
