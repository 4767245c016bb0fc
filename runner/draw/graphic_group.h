// The Graphic group of built-ins: the display, window, colour, blend and
// primitive built-ins that belong to no other drawing module, and the
// group's registration, which adds them with the lists of the text, sprite,
// tile, surface and skeleton modules in the group's fixed order.
#pragma once

#include <cstdint>

// Adds the whole group to the function table in its order.
void InitGraphicFunctions();

// Pixel blocks of 32-bit pixels: blue and red exchanged; alpha set to 255.
void Bitmap_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height);
void Bitmap_SetOpaque(uint8_t* pixels, int32_t width, int32_t height);
int32_t Draw_MakeColourRGB(int32_t r, int32_t g, int32_t b);
