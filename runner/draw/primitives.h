// The draw colour and alpha, and the flat shapes of the drawing built-ins
// turned into vertices of the shared batch.
#pragma once

#include <cstdint>

#include "runner/gfx/settings.h"
#include "runner/gfx/transform3d.h"

// Alpha 0..1 to a byte: clamped, times 255, truncated.
uint32_t GR_Colour_AlphaToByte(float alpha);
// Keeps the low 24 bits of an ARGB colour and puts the alpha byte on top.
uint32_t GR_Colour_SetAlpha(uint32_t argb, uint32_t alphaByte);
// Per byte round(c2 x amount + c1 x (1 - amount)), halves to even, low 8 bits kept.
uint32_t GR_Colour_Merge(uint32_t c1, uint32_t c2, float amount);

uint32_t Draw_MakeColourBytes(uint8_t r, uint8_t g, uint8_t b);
void Draw_SetColour(uint32_t colour);
uint32_t Draw_SetAlpha(float alpha);
uint32_t Draw_GetColour();
float Draw_GetAlpha();
// The current colour as a vertex colour, and the current alpha byte.
uint32_t Draw_CurrentARGB();
int32_t Draw_CurrentAlphaByte();
// Opaque black, alpha 255 (game end and shutdown).
void Draw_ResetState();

void Draw_Clear(uint32_t colourWithAlpha);
void Draw_ClearAlpha(uint32_t colour, float alpha);

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline);
void Draw_SetCirclePrecision(int32_t n);
// The unit circle of the precision n (clamped to 4..64, a multiple of 4)
// into cosines and sines (n + 1 points each); returns the precision used.
int32_t Draw_UnitCircle(int32_t n, float* cosines, float* sines);
int32_t Draw_GetCirclePrecision();
void Draw_EllipseCore(float x1, float y1, float x2, float y2, uint32_t centreARGB, uint32_t edgeARGB, bool outline);
void Draw_Circle(float x, float y, float r, bool outline);
void Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void Draw_RoundRectCore(float x1, float y1, float x2, float y2, float rw, float rh, uint32_t centreARGB,
                        uint32_t edgeARGB, bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float rw, float rh, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rw, float rh, uint32_t c1, uint32_t c2,
                          bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// The user primitive. Begin returns false (and reports the fatal
// "Illegal texture supplied.") for a texture that is neither -1, a texture
// id nor a page-entry handle.
bool Draw_PrimitiveBegin(int32_t kind, int32_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Draw_PrimitiveEnd();
int32_t Draw_PrimitiveVertexCount();

// Circle tables for 24 segments (process start-up).
void Draw_Init();
