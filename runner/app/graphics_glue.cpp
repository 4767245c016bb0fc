#include "runner/app/graphics_glue.h"

#include <cstdint>
#include <map>
#include <vector>

#include "platform/devices.h"
#include "platform/platform.h"
#include "runner/app/screenshots.h"
#include "runner/draw/text.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/image_decode.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/view.h"
#include "runner/gfx/window.h"
#include "runner/shell/command_line.h"
#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/package/current_package.h"
#include "runner/package/package.h"
#include "runner/input/joystick.h"
#include "runner/shell/program.h"
#include "runner/shell/run_state.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/window.h"
#include "runner/world/commands.h"
#include "runner/world/instance_vars.h"

namespace {

bool Headless() { return g_Options.noConsoleEcho; }

// The command line's display switches, before the device is made: its vertex
// processing, the workarounds (which -vanillaGFX keeps the adapter check from
// turning on), the sync method and how vertices reach it. They only turn
// things on; options.ini, read later, leaves alone what the command line set.
void ApplyDisplaySwitches() {
  if (g_Options.softwareVertexProcessing) g_GfxProcess.softwareVertexProcessing = true;
  if (g_Options.vanillaGraphics) g_GfxProcess.skipVendorCheck = true;
  if (g_Options.manualClears) g_GfxProcess.manualClears = true;
  if (g_Options.batchFlushWorkaround) g_GfxProcess.intelWorkaround = true;
  if (g_Options.manualVsync) g_GfxGame.alternateSync = true;
  if (g_Options.vertexBufferMethodSet) g_GfxGame.vertexBufferMethod = g_Options.noVertexBuffers ? 2 : 1;
}

bool InitGraphics(int width, int height, uint32_t headerFlags, std::string* error) {
  ApplyDisplaySwitches();
  g_GfxProcess.backend = Headless() ? platform::gfx::Backend::Recording : platform::gfx::Backend::Window;
  if (!Headless() && !g_GfxWindow.main) {
    if (error) *error = "the game window does not exist";
    return false;
  }
  if (!GR_D3D_Init(g_GfxWindow.main, width, height, headerFlags)) {
    if (error) *error = "the graphics device could not be created";
    return false;
  }
  BuiltinVar_SetDisplayAA(static_cast<int32_t>(g_GfxProcess.supportedAALevels));
  return true;
}

// Shell colours are 0xAARRGGBB; the device takes red in the low byte.
void ClearArgb(uint32_t argb) {
  const uint32_t engine = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
  GR_D3D_Clear(engine, 1.0f, 0, platform::gfx::CLEAR_TARGET | platform::gfx::CLEAR_ZBUFFER);
}

void PrepareForDialog() { Graphics_PrepareForDialog(); }
bool StartFrame() { return Start_Frame(); }
void EndFrame(bool present) {
  Screenshots_EndOfFrame(present);
  End_Frame(present);
}
bool ApplyPendingWindowSize() {
  GR_Window_ApplyPendingSize();
  return true;
}
void Shutdown() {
  GR_D3D_Shutdown();
  GR_Window_Destroy(g_GfxWindow.main);
}

// ---- the start-up splash ----

// The image bytes of each texture made here: a texture made on demand decodes
// them at its first use, so they live as long as the texture does.
std::map<int, std::vector<uint8_t>> g_imageBytes;

void FreeImageTexture(int handle) {
  if (g_imageBytes.erase(handle) == 0) return;
  GR_Texture_Free(handle);
}

// A texture from a PNG file's bytes; -1 (and nothing kept) when the bytes
// are not a whole PNG image. The image is decoded once here so that a broken
// file is refused now rather than drawn as an empty texture later.
int ImageTexture(const uint8_t* data, size_t length, int* width, int* height) {
  if (!data || length == 0 || length > UINT32_MAX) return -1;
  int32_t w = 0, h = 0;
  const bool decodes = PNG_Decode(data, static_cast<uint32_t>(length), &w, &h, false) != nullptr;
  PNG_FreeDecoded();
  if (!decodes || w <= 0 || h <= 0) return -1;
  std::vector<uint8_t> bytes(data, data + length);
  const int handle = GR_Texture_CreateFromPage(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
  TextureSlot* slot = GR_Texture_GetSlot(handle);
  if (!slot) return -1;
  g_imageBytes[handle] = std::move(bytes);  // the vector's buffer does not move
  if (!slot->record || slot->width == 0 || slot->height == 0) {
    FreeImageTexture(handle);
    return -1;
  }
  if (width) *width = slot->width;
  if (height) *height = slot->height;
  return handle;
}

// One textured quad over the window: a view of the whole window under an
// orthographic projection, colour white, depth 1, the whole texture.
void DrawWindowQuad(int texture, float x0, float y0, float x1, float y1, int windowWidth, int windowHeight) {
  TextureSlot* slot = GR_Texture_GetSlot(texture);
  if (!slot || !slot->record || windowWidth <= 0 || windowHeight <= 0) return;
  GR_D3D_SetViewport(0, 0, windowWidth, windowHeight);
  GR_D3D_SetView(0, 0, static_cast<float>(windowWidth), static_cast<float>(windowHeight), 0);
  static constexpr uint8_t kTriangles[6] = {0, 1, 2, 2, 3, 0};  // TL, TR, BR, BR, BL, TL
  auto* v = static_cast<VertexColourTex*>(AllocBatchQuads(GR_TextureRecord_ForBatch(slot->record), 24, 1, kTriangles));
  v[0] = {x0, y0, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
  v[1] = {x1, y0, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f};
  v[2] = {x1, y1, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f};
  v[3] = {x0, y1, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f};
}

// draw_highscore writes with the current font, colour and alignment.
void DrawHighscoreText(float x, float y, const char* text) { Draw_TextExt(x, y, text, -1, -1); }
float HighscoreTextWidth(const char* text) { return static_cast<float>(Text_StringWidth(text, -1, -1)); }


void KeyDown(int key, uint32_t, bool repeat) { IO_OnKeyDown(key, repeat); }
void KeyUp(int key, uint32_t) { IO_OnKeyUp(key); }
void WheelUp(uint32_t, int32_t, int32_t) { IO_OnWheelUp(); }
void WheelDown(uint32_t, int32_t, int32_t) { IO_OnWheelDown(); }
void DeviceChange() {
  XInput_Detect();
  Joystick_CheckPresence();
}


// Alt+Enter switches full screen (applied by the next reset) when the running
// package's options allow it.
void ToggleFullScreen() {
  const package::Package* pkg = CurrentPackage();
  if (pkg && pkg->game().options.Switch(package::kOptAltEnterFullScreen)) Window_SetFullscreen(!Window_GetFullscreen());
}

}  // namespace

bool Runner_PumpWindowEvents() {
  bool quit = false;
  if (g_GfxWindow.main) {
    quit = !GR_Window_PumpEvents();
  } else {
    quit = platform::PumpEvents();
  }
  if (platform::TerminateRequested()) quit = true;
  for (const platform::SyntheticKey& k : platform::TakeSyntheticKeys()) {
    if (k.down) {
      IO_OnKeyDown(k.keyCode, false);
    } else {
      IO_OnKeyUp(k.keyCode);
    }
  }
  return quit;
}

GraphicsLife Runner_GraphicsLife() {
  // The program carries no block of built-in textures (the particle shapes
  // and the overlay's font are made from pixels drawn at start-up), so that
  // entry stays null and registers nothing.
  GraphicsLife t;
  t.init = InitGraphics;
  t.startFrame = StartFrame;
  t.endFrame = EndFrame;
  t.clear = ClearArgb;
  t.prepareForDialog = PrepareForDialog;
  t.textureFromPng = ImageTexture;
  t.freeTexture = FreeImageTexture;
  t.drawQuad = DrawWindowQuad;
  t.getInterpolation = GR_Texture_GetInterpolation;
  t.setInterpolation = GR_Texture_SetInterpolation;
  t.applyPendingWindowSize = ApplyPendingWindowSize;
  t.resetAndRestore = GR_D3D_ResetAndRestore;
  t.shutdown = Shutdown;
  t.drawText = DrawHighscoreText;
  t.textWidth = HighscoreTextWidth;
  return t;
}

GraphicsWindowInput Runner_WindowInput() {
  GraphicsWindowInput h;
  h.keyDown = KeyDown;
  h.keyUp = KeyUp;
  h.character = IO_OnChar;
  h.mouseMove = IO_OnMouseMove;
  h.mouseDown = IO_OnMouseButtonDown;
  h.mouseUp = IO_OnMouseButtonUp;
  h.wheelUp = WheelUp;
  h.wheelDown = WheelDown;
  h.rescanControllers = DeviceChange;
  h.gameEnd = Command_GameEnd;
  h.toggleFullScreen = ToggleFullScreen;
  return h;
}

void Runner_InstallGraphics(ProgramInterface& program) {
  program.pumpEvents = Runner_PumpWindowEvents;
  program.postQuit = platform::PostQuit;
}
