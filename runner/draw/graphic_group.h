// The Graphic group of built-ins: every name in its fixed registration
// order with its flag (the argument count is the routine's own), and the display, window, colour,
// blend and primitive built-ins that belong to no other drawing module.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/function_table.h"

struct GraphicGroupEntry {
  const char* name;
  bool flag;
};

// The group's names in registration order.
const std::vector<GraphicGroupEntry>& Graphic_GroupList();
// Adds the whole group to the function table in that order.
void InitGraphicFunctions();

// The drawing modules hand their routines over through this; outside
// InitGraphicFunctions it adds them to the function table directly.
void Draw_AddBuiltin(const char* name, BuiltinRoutine routine, int32_t argCount, bool flag);

// Pixel blocks of 32-bit pixels: blue and red exchanged; alpha set to 255.
void Bitmap_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height);
void Bitmap_SetOpaque(uint8_t* pixels, int32_t width, int32_t height);
int32_t Draw_MakeColourRGB(int32_t r, int32_t g, int32_t b);
