// What the device layer calls in the libraries above it (drawing's surfaces,
// draw alpha and debug overlay; the shell's profiler and message box) and the
// process services a test replaces. The program installs the table once
// (Gfx_InstallHooks); an entry left null does nothing (or takes the default
// named beside it). Tests set entries of g_GfxHooks directly.
#pragma once

#include <cstdint>

struct GfxHooks {
  // Frees every drawing surface (their textures go with the device).
  void (*surfaceFreeAll)() = nullptr;
  // The draw alpha (0 to 1) of the draw state; null: 1.
  float (*drawAlpha)() = nullptr;
  // Debug overlay and profiler.
  void (*overlayInit)() = nullptr;
  void (*overlayBeginFrame)() = nullptr;
  void (*overlayDraw)() = nullptr;
  void (*profilerPush)(const char* name) = nullptr;
  void (*profilerPop)() = nullptr;
  // A topmost message with the window caption (after preparing for a dialog);
  // null: GR_MessageBox.
  void (*showMessage)(const char* text) = nullptr;
  // Ends the process; null: std::exit.
  void (*exitProcess)(int code) = nullptr;
  // Microsecond clock; null: the monotonic clock.
  uint64_t (*timeMicros)() = nullptr;
  // Reports a shader's error as fatal naming the shader and its stage; null:
  // a fatal runtime error with the text alone.
  void (*shaderError)(const char* name, bool fragment, const char* text) = nullptr;
};

extern GfxHooks g_GfxHooks;
void Gfx_InstallHooks(const GfxHooks& hooks);
