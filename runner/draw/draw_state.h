// What room drawing and surfaces share: the textured-quad members sprites,
// backgrounds and surfaces draw through, the visible area and the GUI
// layer's transform (the state itself is g_DrawGame and g_DrawProcess,
// draw_lifetime.h). Both room_draw and surface reach it from here, so
// neither includes the other's header for it.
#pragma once

#include <cstdint>

#include "runner/draw/draw_lifetime.h"

// Draws through a member of the textured-quad table; false when the member
// is empty (a recorder may fill only some) or refuses.
template <auto Member, class... A>
bool Draw_Quad(A... a) {
  const auto draw = g_DrawProcess.quads.*Member;
  return draw && draw(a...);
}

// The area of the room being drawn, for the device's culling of what lies
// outside it.
void Draw_StoreVisibleArea(int32_t left, int32_t top, int32_t right, int32_t bottom);

// The GUI layer's transform from the shared state: its view and inverse
// matrices, scale and offset; the view matrix and visible area put on the
// device; and the whole window's orthographic projection under it.
void GUI_BuildMatrices(float* view, float* inverse, float* sx, float* sy, float* ox, float* oy);
void GUI_UpdateTransform();
void GUI_SetProjection();
