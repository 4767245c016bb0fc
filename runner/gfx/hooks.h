// Services the device layer calls in neighbouring modules (surfaces, the
// render-target stack, shaders, the texture table, the debug overlay, the
// profiler, user vertex formats and buffers, message boxes). Each module
// installs its entry when it starts; an entry left null does nothing, which
// is the correct behaviour while that module holds nothing (no surfaces, no
// targets pushed, no shader current).
#pragma once

#include <cstdint>

namespace platform::gfx {
class Texture;
}

struct GfxHooks {
  // Surfaces and the render-target stack.
  void (*surfaceFreeAll)() = nullptr;
  void (*popAllTargets)() = nullptr;
  void (*popTarget)() = nullptr;
  int (*targetStackDepth)() = nullptr;
  void (*dropTargetStack)() = nullptr;  // depth becomes 0, nothing restored
  // Texture table, white texture and the stage binding of a texture record.
  void (*textureTableReset)() = nullptr;
  int32_t (*createWhiteTexture)() = nullptr;  // returns a texture id or -1
  void (*freeTexture)(int32_t id) = nullptr;
  // Binds a batch texture to a stage; null: SetTexture on the device.
  void (*bindStage)(uint32_t stage, platform::gfx::Texture* texture) = nullptr;
  // Shaders: the current shader's matrix array (five matrices), and which
  // shader is current (to save and restore around drawn clears).
  void (*shaderSetMatrices)(const float* five) = nullptr;
  int32_t (*shaderCurrent)() = nullptr;
  void (*shaderMakeCurrent)(int32_t shader) = nullptr;
  // User vertex formats (bit 0x1000000) and user vertex buffers.
  uint32_t (*userFormatVertexSize)(uint32_t format) = nullptr;
  void (*setUserFormat)(uint32_t format) = nullptr;
  void (*releaseUserVertexBuffers)() = nullptr;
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
};

extern GfxHooks g_GfxHooks;
