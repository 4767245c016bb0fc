// The one graphics device of the process: creation with its fallbacks,
// frames, presentation, reset, clears and read-back of the current target.
#pragma once

#include <cstdint>

#include "platform/gfx/device9.h"
#include "runner/gfx/gfx_lifetime.h"

bool GR_D3D_Init(platform::gfx::Window* window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_CreateDevice(platform::gfx::Window* window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_EnumerateAdapters();
void GR_D3D_CheckAdapterVendor();
// Null when the first adapter lists no mode.
const DisplayModeRecord* GR_D3D_ChooseDisplayMode(int32_t width, int32_t height);
bool Start_Frame();
bool End_Frame(bool present);
bool GR_D3D_BeginScene();
bool GR_D3D_EndScene();
bool GR_D3D_Present();
bool GR_D3D_Reset();
bool GR_D3D_ResetAndRestore();
bool GR_D3D_ShadersSupported();
void GR_D3D_Shutdown();
// The end of a run, once the device is gone: what the game left (shaders,
// vertex buffers and formats, page-entry handles, lights, the transform
// stack) goes and the game's settings and state (g_GfxGame, gfx_lifetime.h)
// start afresh.
void Gfx_ResetGame();
void GR_D3D_Release();
void GR_MessageBox(const char* text);

// Clears the current target's viewport (colour is an engine colour with
// alpha: red in bits 0-7, alpha in 24-31).
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
// The pixel at (x, y) of the current target as an engine colour with alpha; 0 when unreadable.
uint32_t GR_D3D_GetPixel(int32_t x, int32_t y);
// Reads (x, y, width, height) of the current target clamped to an area of
// areaWidth x areaHeight and to the target; the rectangle shrinks to what
// lies inside. Returns a memory-manager block of B, G, R, A rows (top first)
// or null. (GR_Surface_ReadRegion with the arguments in this order.)
uint8_t* GR_D3D_ReadRegion(int32_t x, int32_t y, int32_t* width, int32_t* height, int32_t areaWidth,
                           int32_t areaHeight);
