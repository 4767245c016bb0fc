// What the runner shell needs from the graphics device and texture layer,
// installed by the program at start-up. Without them every operation reports
// that no graphics device is available (creation fails, frames do not start)
// rather than pretending to draw.
#pragma once

#include <cstdint>
#include <string>

struct GraphicsServiceTable {
  // Registers the textures compiled into the program (first step of init).
  void (*registerBuiltinTextures)();
  // Starts the device for the game window; false with a reason.
  bool (*init)(int width, int height, uint32_t headerFlags, std::string* error);
  // Begins a frame; false when there is no device.
  bool (*startFrame)();
  void (*endFrame)(bool present);
  void (*clear)(uint32_t argb);
  // Called before any modal dialog or message box (leaves exclusive full screen).
  void (*prepareForDialog)();
  bool (*getInterpolation)();
  void (*setInterpolation)(bool linear);
  // A texture from PNG bytes; returns a handle >= 0 and its size, or -1.
  int (*textureFromPng)(const uint8_t* data, size_t length, int* width, int* height);
  void (*freeTexture)(int handle);
  // Draws a textured quad (colour white, depth 1) in window pixels under an
  // orthographic projection of the window (width, height, depth 1..32000).
  void (*drawQuad)(int texture, float x0, float y0, float x1, float y1, int windowWidth, int windowHeight);
  bool (*applyPendingWindowSize)();
  bool (*resetAndRestore)();
  void (*freeTextures)();
  void (*shutdown)();
  // draw_highscore's text in the current font, colour and alignment, and its
  // width; without them the table draws nothing.
  void (*drawText)(float x, float y, const char* text) = nullptr;
  float (*textWidth)(const char* text) = nullptr;
};

const GraphicsServiceTable& GraphicsServices();
// Installs the graphics subsystem's routines (null restores the table that
// reports "not available").
void Graphics_InstallServices(const GraphicsServiceTable* table);
// The "not available" table, for tests and for filling partial tables.
const GraphicsServiceTable& Graphics_UnavailableServices();
