#include "runner/app/graphics_glue.h"

#include "platform/devices.h"
#include "platform/platform.h"
#include "runner/draw/text.h"
#include "runner/gfx/device.h"
#include "runner/gfx/settings.h"
#include "runner/gfx/texture.h"
#include "runner/gfx/window.h"
#include "runner/shell/command_line.h"
#include "runner/input/gamepad.h"
#include "runner/input/io.h"
#include "runner/shell/interaction_group.h"
#include "runner/shell/program.h"
#include "runner/shell/run_state.h"
#include "runner/shell/services/graphics.h"

namespace {

bool Headless() { return g_Options.noConsoleEcho; }

bool InitGraphics(int width, int height, uint32_t headerFlags, std::string* error) {
  g_GfxProcess.backend = Headless() ? platform::gfx::Backend::Recording : platform::gfx::Backend::Window;
  if (!Headless() && !MainWindow) {
    if (error) *error = "the game window does not exist";
    return false;
  }
  if (!GR_D3D_Init(MainWindow, width, height, headerFlags)) {
    if (error) *error = "the graphics device could not be created";
    return false;
  }
  return true;
}

// Shell colours are 0xAARRGGBB; the device takes red in the low byte.
void ClearArgb(uint32_t argb) {
  const uint32_t engine = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
  GR_D3D_Clear(engine, 1.0f, 0, platform::gfx::CLEAR_TARGET | platform::gfx::CLEAR_ZBUFFER);
}

void PrepareForDialog() { Graphics_PrepareForDialog(); }
bool StartFrame() { return Start_Frame(); }
void EndFrame(bool present) { End_Frame(present); }
bool ApplyPendingWindowSize() {
  GR_Window_ApplyPendingSize();
  return true;
}
void Shutdown() {
  GR_D3D_Shutdown();
  GR_Window_Destroy(MainWindow);
}

// draw_highscore writes with the current font, colour and alignment.
void DrawHighscoreText(float x, float y, const char* text) { Draw_TextExt(x, y, text, -1, -1); }
float HighscoreTextWidth(const char* text) { return static_cast<float>(Text_StringWidth(text, -1, -1)); }

GraphicsServiceTable MakeTable() {
  // The splash screen's texture and quad and the built-in textures are not
  // joined to the texture layer: those entries keep the "not available"
  // answers, so a splash.png in the game folder is skipped.
  GraphicsServiceTable t = Graphics_UnavailableServices();
  t.init = InitGraphics;
  t.startFrame = StartFrame;
  t.endFrame = EndFrame;
  t.clear = ClearArgb;
  t.prepareForDialog = PrepareForDialog;
  t.getInterpolation = GR_Texture_GetInterpolation;
  t.setInterpolation = GR_Texture_SetInterpolation;
  t.applyPendingWindowSize = ApplyPendingWindowSize;
  t.resetAndRestore = GR_D3D_ResetAndRestore;
  t.shutdown = Shutdown;
  t.drawText = DrawHighscoreText;
  t.textWidth = HighscoreTextWidth;
  return t;
}

void KeyDown(int key, uint32_t, bool repeat) { IO_OnKeyDown(key, repeat); }
void KeyUp(int key, uint32_t) { IO_OnKeyUp(key); }
void WheelUp(uint32_t, int32_t, int32_t) { IO_OnWheelUp(); }
void WheelDown(uint32_t, int32_t, int32_t) { IO_OnWheelDown(); }
void DeviceChange() {
  XInput_Detect();
  Joystick_CheckPresence();
}

}  // namespace

bool Runner_PumpWindowEvents() {
  bool quit = false;
  if (MainWindow) {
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

void Runner_InstallGraphics(ProgramInterface& program) {
  static const GraphicsServiceTable table = MakeTable();
  Graphics_InstallServices(&table);
  WindowInputHooks& h = g_WindowInputHooks;
  h.keyDown = KeyDown;
  h.keyUp = KeyUp;
  h.character = IO_OnChar;
  h.mouseMove = IO_OnMouseMove;
  h.mouseDown = IO_OnMouseButtonDown;
  h.mouseUp = IO_OnMouseButtonUp;
  h.wheelUp = WheelUp;
  h.wheelDown = WheelDown;
  h.rescanControllers = DeviceChange;
  h.pauseEvent = IO_OnPause;
  program.pumpEvents = Runner_PumpWindowEvents;
  program.postQuit = platform::PostQuit;
}
