// The drawing state room drawing and surfaces share: the application
// surface, the view being drawn, the GUI layer's size and transform, and the
// textured-quad members sprites, backgrounds and surfaces draw through. Both
// room_draw and surface read it from here, so neither includes the other's
// header for it.
#pragma once

#include <cstdint>

#include "runner/draw/texture_quads.h"

class CInstance;

inline constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEAD);

struct ApplicationSurfaceState {
  int32_t id = kNoApplicationSurface;
  int32_t width = -1, height = -1;
  bool enabled = true;
  bool inUse = true;
  bool drawEnabled = true;
  int32_t restoreWidth = -1, restoreHeight = -1;
  bool pendingResize = false;
  int32_t pendingWidth = -1, pendingHeight = -1;
};
// The room drawing's state of the running game; Draw_RoomStateReset starts
// it afresh when a game is loaded.
struct DrawGameState {
  ApplicationSurfaceState appSurface;
  float portScaleX = 1.0f, portScaleY = 1.0f;
  int32_t viewCurrent = 0;
  bool drawingGUI = false;
  int32_t cursorSprite = -1;
  // The instance whose own sprite is being drawn (room drawing, draw_self);
  // null at all other times.
  CInstance* drawnInstance = nullptr;
};
extern DrawGameState g_DrawGame;

// The drawing state kept for the life of the process: the GUI layer's size,
// scale and offset as display_set_gui_* left them, the window size last
// recorded for the application surface, the vector sprites' edge
// smoothing as draw_enable_swf_aa and draw_set_swf_aa_level left it, and
// the textured-quad members sprites, backgrounds and surfaces draw through.
struct DrawProcessState {
  int32_t guiWidth = -1, guiHeight = -1;
  bool guiMaximise = false;
  float guiScaleX = 1.0f, guiScaleY = 1.0f;
  float guiOffsetX = 2147483648.0f, guiOffsetY = 2147483648.0f;
  float guiInverseMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t windowRecordedWidth = -1, windowRecordedHeight = -1;
  bool vectorAntiAlias = false;
  float vectorAntiAliasLevel = 0.5f;
  TextureQuadTable quads = TextureQuads_Default();
};
extern DrawProcessState g_DrawProcess;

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
