// The main window and the display layer behind the display_* built-ins.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/window.h"

// Window styles as the window code reasons about them.
inline constexpr uint32_t kStylePopup = 0x80000000u;
inline constexpr uint32_t kStyleOverlappedWindow = 0x00CF0000u;
inline constexpr uint32_t kStyleFixedCaption = 0x00CA0000u;
inline constexpr const char* kWindowClassName = "VXKilnworksVX";
// Caption and sizing-frame heights kept free below the client area.
inline constexpr int32_t kCaptionHeight = 23;
inline constexpr int32_t kSizeFrameHeight = 4;
// The sides of the big and the small window icon.
inline constexpr int32_t kIconSide = 32;
inline constexpr int32_t kSmallIconSide = 16;

// The display used when there is no display server (headless runs, tests).
struct VirtualDisplay {
  int32_t width = 1920, height = 1080, bitsPerPixel = 32, frequency = 60;
};

// The game window and what goes with it (g_GfxProcess.windowState), kept for
// the life of the process (the window outlives each game).
struct GfxWindowState {
  platform::gfx::Window* main = nullptr;
  uint32_t windowedStyle = kStyleFixedCaption;
  uint32_t fullScreenStyle = kStylePopup;
  // 1 while this process has focus (per process: two copies on one machine
  // do not share it).
  uint8_t appActive = 1;
  VirtualDisplay virtualDisplay;
  int32_t mouseCaptureCount = 0;
  // The program's icons (0xAARRGGBB, rows top first), made with the window.
  std::vector<uint32_t> bigIcon, smallIcon;
};

// The largest side of the window, its back buffer and the application
// surface: the device's texture limit.
inline constexpr int32_t kMaxWindowSide = 8192;
// Bounds both sides at kMaxWindowSide; a size larger than that is logged with
// `what` (the window, the application surface) and what it was bounded to.
void GR_Window_BoundSize(const char* what, int32_t* width, int32_t* height);

// The display-reset countdown the main loop serves: 0 idle, 1 reset the
// graphics device at the next tick, 2..10 apply a pending window size each
// tick while counting down. A reset asked for wins over a resize.
void Display_RequestReset();
void Display_RequestResize();

// flags: the game header's start-up flags (bit 0 full screen, bit 6 sizeable,
// bit 14 borderless). headless: no window is made, only the sizes are set.
void GR_Window_Create(int32_t width, int32_t height, uint32_t flags, bool headless = false);
void GR_Window_Destroy(platform::gfx::Window* window);
void GR_Window_BringToFront();
bool GR_Window_ShowPending();
void GR_Window_ApplyPendingSize();
bool Graphics_PrepareForDialog();
// Serves the window's events: size changes arm the reset countdown, focus
// changes set g_GfxProcess.windowState.appActive, keys, text and the mouse go to the input
// module, and the controller rescan, the pause event, game end and the
// full-screen switch go up through the graphics table's window part
// (Graphics().window). Returns false once the window was closed.
bool GR_Window_PumpEvents();
void GR_Window_HandleEvent(const platform::gfx::WindowEvent& event);

void GR_Window_SetCaption(const char* utf8);
const char* GR_Window_GetCaption();
bool GR_Window_GetClientSize(int* width, int* height);
void GR_Window_SetClientSize(int32_t width, int32_t height);
void GR_Window_SetPosition(int32_t x, int32_t y);
// The client-size limits of the window (0: none on that side).
void GR_Window_SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight);
// Windowed or full-screen style for the next reset.
void GR_Window_ApplyStyle(bool fullScreen);

int32_t GR_Display_GetWidth();
int32_t GR_Display_GetHeight();
int32_t GR_Display_GetFrequency();
int32_t GR_Display_GetColourDepth();
// Changing the desktop's mode is refused here: these report false and
// change nothing (callers reset the device all the same).
bool GR_Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bits);
bool GR_Display_TestAll(int32_t width, int32_t height, int32_t frequency, int32_t bits);
bool GR_Display_SetSize(int32_t width, int32_t height);
bool GR_Display_SetFrequency(int32_t frequency);
bool GR_Display_SetColourDepth(int32_t bits);
int32_t GR_Display_MouseGetX();
int32_t GR_Display_MouseGetY();
// Moves the pointer only while this process has focus.
void GR_Display_MouseSet(int32_t x, int32_t y);
void GR_Display_SetAALevel(int32_t level);
void GR_Display_SetVSync(bool on);
