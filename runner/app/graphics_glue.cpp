#include "runner/app/graphics_glue.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/platform.h"
#include "runner/app/app_lifetime.h"
#include "runner/app/screenshots.h"
#include "runner/core/console.h"
#include "runner/draw/background.h"
#include "runner/draw/font.h"
#include "runner/draw/overlay.h"
#include "runner/draw/sprite.h"
#include "runner/draw/text.h"
#include "runner/files/paths.h"
#include "runner/gfx/batch.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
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
#include "runner/shell/run_state.h"
#include "runner/core/graphics_interface.h"
#include "runner/shell/window.h"
#include "runner/world/commands.h"
#include "runner/world/instance_vars.h"

namespace {

bool Headless() { return g_Options.noConsoleEcho; }

// The command line's display switches, before the device is made: its vertex
// processing, the workarounds (which -vanillaGFX keeps the adapter check from
// turning on), the sync method, how vertices reach it and whether texture
// pages are stored compressed. They only turn things on; options.ini, read
// with the header, left alone what the command line set.
void ApplyDisplaySwitches() {
  if (g_Options.softwareVertexProcessing) g_GfxProcess.softwareVertexProcessing = true;
  if (g_Options.vanillaGraphics) g_GfxProcess.skipVendorCheck = true;
  if (g_Options.manualClears) g_GfxProcess.manualClears = true;
  if (g_Options.batchFlushWorkaround) g_GfxProcess.intelWorkaround = true;
  if (g_Options.manualVsync) g_GfxGame.alternateSync = true;
  if (g_Options.vertexBufferMethodSet) g_GfxGame.vertexBufferMethod = g_Options.noVertexBuffers ? 2 : 1;
  if (g_Options.compressTextures) g_GfxGame.compressTextures = true;
}

}  // namespace

DisplayModeRequest Runner_DisplayModeRequest(const package::Options& options) {
  DisplayModeRequest r;
  if (!options.Switch(package::kOptChangeDisplayMode)) return r;
  r.asked = true;
  static constexpr int32_t kBits[] = {16, 32};  // codes 1, 2
  static constexpr int32_t kSizes[][2] = {{320, 240},  {640, 480},   {800, 600},
                                          {1024, 768}, {1280, 1024}, {1600, 1200}};  // codes 1-6
  static constexpr int32_t kHertz[] = {60, 70, 85, 100, 120};                        // codes 1-5
  if (options.colourDepth >= 1 && options.colourDepth <= std::size(kBits)) r.bits = kBits[options.colourDepth - 1];
  if (options.resolution >= 1 && options.resolution <= std::size(kSizes)) {
    r.width = kSizes[options.resolution - 1][0];
    r.height = kSizes[options.resolution - 1][1];
  }
  if (options.frequency >= 1 && options.frequency <= std::size(kHertz)) r.frequency = kHertz[options.frequency - 1];
  return r;
}

bool Runner_InitGraphics(int width, int height, uint32_t headerFlags, std::string* error) {
  ApplyDisplaySwitches();
  // The package may ask for a display mode of its own before the device is
  // made; the platform layer refuses to change the desktop's mode, and the
  // game goes on in the mode it found, as it does when a mode is refused.
  if (const package::Package* pkg = CurrentPackage()) {
    const DisplayModeRequest mode = Runner_DisplayModeRequest(pkg->game().options);
    if (mode.asked) GR_Display_SetAll(mode.width, mode.height, mode.frequency, mode.bits);
  }
  g_GfxProcess.backend = Headless() ? platform::gfx::Backend::Recording : platform::gfx::Backend::Window;
  if (!Headless() && !g_GfxProcess.windowState.main) {
    if (error) *error = "the game window does not exist";
    return false;
  }
  g_Console.debug->Output("GR_D3D_Init()\n");
  if (!GR_D3D_Init(g_GfxProcess.windowState.main, width, height, headerFlags)) {
    if (error) *error = "the graphics device could not be created";
    return false;
  }
  // Resources that already exist get their textures on the new device. At
  // the first start the lists are still empty: the package's sprites,
  // backgrounds and fonts are made with their textures when the game is
  // prepared.
  g_Console.debug->Output("Background_InitTextures()\n");
  Background_InitTextures();
  g_Console.debug->Output("Sprite_InitTextures()\n");
  Sprite_InitTextures();
  g_Console.debug->Output("Font_InitTextures()\n");
  Font_InitTextures();
  BuiltinVar_SetDisplayAA(static_cast<int32_t>(g_GfxProcess.supportedAALevels));
  return true;
}

namespace {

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

// ---- the start-up splash ----

}  // namespace

void Runner_ShutdownGraphics() {
  GR_D3D_Shutdown();
  GR_Window_Destroy(g_GfxProcess.windowState.main);
}

void Splash_FreeImageTexture(int handle) {
  if (g_AppProcess.imageBytes.erase(handle) == 0) return;
  GR_Texture_Free(handle);
}

// A texture from a PNG file's bytes; -1 (and nothing kept) when the bytes
// are not a whole PNG image. The image is decoded once here so that a broken
// file is refused now rather than drawn as an empty texture later.
int Splash_ImageTexture(const uint8_t* data, size_t length, int* width, int* height) {
  if (!data || length == 0 || length > UINT32_MAX) return -1;
  int32_t w = 0, h = 0;
  const bool decodes = PNG_Decode(data, static_cast<uint32_t>(length), &w, &h, false) != nullptr;
  PNG_FreeDecoded();
  if (!decodes || w <= 0 || h <= 0) return -1;
  std::vector<uint8_t> bytes(data, data + length);
  const int handle = GR_Texture_CreateFromPage(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
  TextureSlot* slot = GR_Texture_GetSlot(handle);
  if (!slot) return -1;
  g_AppProcess.imageBytes[handle] = std::move(bytes);  // the vector's buffer does not move
  if (!slot->record || slot->width == 0 || slot->height == 0) {
    Splash_FreeImageTexture(handle);
    return -1;
  }
  if (width) *width = slot->width;
  if (height) *height = slot->height;
  return handle;
}

// One textured quad over the window: a view of the whole window under an
// orthographic projection, colour white, depth 1, the whole texture.
void Splash_DrawWindowQuad(int texture, float x0, float y0, float x1, float y1, int windowWidth, int windowHeight) {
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

SplashQuad Splash_Quad(int w, int h, int iw, int ih) {
  SplashQuad q{0, 0, static_cast<float>(w), static_cast<float>(h)};
  if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) return q;
  double a = static_cast<double>(w) / h;
  double b = static_cast<double>(iw) / ih;
  if (a > b) {
    double f = 1.0 - b / a;
    q.x0 = static_cast<float>(w * f / 2);
    q.x1 = static_cast<float>(w * (1.0 - f / 2));
  } else if (b > a) {
    double f = 1.0 - a / b;
    q.y0 = static_cast<float>(h * f / 2);
    q.y1 = static_cast<float>(h * (1.0 - f / 2));
  }
  return q;
}

void Runner_ShowSplash(int windowWidth, int windowHeight) {
  std::vector<uint8_t> bytes;
  if (!LoadSave_ReadWholeFile(GetGameDirectory() + "splash.png", bytes)) return;
  int iw = 0, ih = 0;
  int texture = Splash_ImageTexture(bytes.data(), bytes.size(), &iw, &ih);
  if (texture < 0 || iw <= 0 || ih <= 0) return;
  bool interpolation = GR_Texture_GetInterpolation();
  GR_Texture_SetInterpolation(true);
  for (int frame = 0; frame < 5; ++frame) {
    if (Start_Frame()) {
      ClearArgb(0xFF000000u);
      SplashQuad q = Splash_Quad(windowWidth, windowHeight, iw, ih);
      Splash_DrawWindowQuad(texture, q.x0, q.y0, q.x1, q.y1, windowWidth, windowHeight);
      End_Frame(true);
    }
    ProcessMessages();
  }
  GR_Texture_SetInterpolation(interpolation);
  Splash_FreeImageTexture(texture);
}

namespace {

// draw_highscore writes with the current font, colour and alignment.
void DrawHighscoreText(float x, float y, const char* text) {
  OverlayTimedSection timed(kOverlayTextColour, "Text");
  Draw_TextExt(x, y, text, -1, -1);
}
float HighscoreTextWidth(const char* text) { return static_cast<float>(Text_StringWidth(text, -1, -1)); }


void DeviceChange() {
  Joystick_CheckPresence();
  XInput_Detect();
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
  if (g_GfxProcess.windowState.main) {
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
  GraphicsLife t;
  t.startFrame = StartFrame;
  t.endFrame = EndFrame;
  t.drawStart = Screenshots_BeforeDraw;
  t.prepareForDialog = PrepareForDialog;
  t.applyPendingWindowSize = ApplyPendingWindowSize;
  t.resetAndRestore = GR_D3D_ResetAndRestore;
  t.drawText = DrawHighscoreText;
  t.textWidth = HighscoreTextWidth;
  return t;
}

GraphicsWindowInput Runner_WindowInput() {
  GraphicsWindowInput h;
  h.rescanControllers = DeviceChange;
  h.gameEnd = Command_GameEnd;
  h.toggleFullScreen = ToggleFullScreen;
  return h;
}
