#include "runner/gfx/window.h"

#include <algorithm>
#include <string>

#include "runner/core/console.h"
#include "runner/gfx/device.h"
#include "runner/gfx/view.h"

namespace pg = platform::gfx;

pg::Window* MainWindow = nullptr;
uint32_t WindowedStyle = kStyleFixedCaption;
uint32_t FullScreenStyle = kStylePopup;
uint8_t AppActive = 1;
VirtualDisplay g_VirtualDisplay;

namespace {

bool g_notShown = true;
bool g_borderless = false;
bool g_closed = false;
std::string g_caption;

pg::WindowStyle PlatformStyle() {
  if (WindowedStyle == kStylePopup) return pg::WindowStyle::Borderless;
  return WindowedStyle == kStyleOverlappedWindow ? pg::WindowStyle::Sizeable : pg::WindowStyle::Fixed;
}

bool Desktop(pg::DesktopInfo* out) { return !g_ConsoleSettings.headless && pg::GetDesktop(out); }

}  // namespace

int32_t GR_Display_GetWidth() {
  pg::DesktopInfo d;
  return Desktop(&d) ? d.width : g_VirtualDisplay.width;
}

int32_t GR_Display_GetHeight() {
  pg::DesktopInfo d;
  return Desktop(&d) ? d.height : g_VirtualDisplay.height;
}

int32_t GR_Display_GetFrequency() {
  pg::DesktopInfo d;
  return Desktop(&d) ? static_cast<int32_t>(d.refreshRate) : g_VirtualDisplay.frequency;
}

int32_t GR_Display_GetColourDepth() {
  pg::DesktopInfo d;
  return Desktop(&d) ? static_cast<int32_t>(d.bitsPerPixel) : g_VirtualDisplay.bitsPerPixel;
}

bool GR_Display_SetAll(int32_t, int32_t, int32_t, int32_t) { return false; }
bool GR_Display_TestAll(int32_t, int32_t, int32_t, int32_t) { return false; }
bool GR_Display_SetSize(int32_t width, int32_t height) { return GR_Display_SetAll(width, height, 0, 0); }
bool GR_Display_SetFrequency(int32_t frequency) { return GR_Display_SetAll(0, 0, frequency, 0); }
bool GR_Display_SetColourDepth(int32_t bits) { return GR_Display_SetAll(0, 0, 0, bits); }

void GR_Display_SetAALevel(int32_t level) {
  if (level == 2 || level == 4 || level == 8 || level == 16) {
    MultiSampleType = static_cast<uint32_t>(level);
    ResetSwapEffect = platform::gfx::SWAPEFFECT_DISCARD;
  } else {
    MultiSampleType = 0;
    ResetSwapEffect = platform::gfx::SWAPEFFECT_COPY;
  }
}

void GR_Display_SetVSync(bool on) { VSyncOn = on; }

int32_t GR_Display_MouseGetX() {
  int x = 0, y = 0;
  pg::GetGlobalMouse(&x, &y);
  return x;
}

int32_t GR_Display_MouseGetY() {
  int x = 0, y = 0;
  pg::GetGlobalMouse(&x, &y);
  return y;
}

void GR_Display_MouseSet(int32_t x, int32_t y) {
  if (AppActive == 1) pg::WarpGlobalMouse(x, y);
}

void GR_Window_BringToFront() { pg::RaiseWindow(MainWindow); }

void GR_Window_Create(int32_t width, int32_t height, uint32_t flags, bool headless) {
  g_borderless = (flags & 0x4000) != 0;
  const int32_t displayWidth = GR_Display_GetWidth(), displayHeight = GR_Display_GetHeight();
  const int32_t room = g_borderless ? 0 : kCaptionHeight + 2 * kSizeFrameHeight;
  const int32_t w = std::min(width, displayWidth);
  const int32_t h = std::min(height, displayHeight - room);
  ClientWidth = w;
  ClientHeight = h;
  MainWindow = nullptr;
  FullScreenStyle = kStylePopup;
  WindowedStyle = g_borderless ? kStylePopup : (flags & 0x40) ? kStyleOverlappedWindow : kStyleFixedCaption;
  WindowedWidth = width;
  WindowedHeight = height;
  g_notShown = true;
  g_closed = false;
  DebugConsole->Output("AdjustWindowRectEx\n");
  DebugConsole->Output("RegisterClassEx\n");
  DebugConsole->Output("CreateWindowEx\n");
  if (headless) return;
  pg::WindowDesc desc;
  desc.title = g_caption;
  desc.width = w;
  desc.height = h;
  desc.x = (displayWidth - w) / 2;
  desc.y = (displayHeight - h) / 2;
  desc.style = PlatformStyle();
  desc.fullScreen = (flags & 1) != 0;
  const char* error = nullptr;
  MainWindow = pg::CreateMainWindow(desc, &error);
  if (!MainWindow) {
    OutputConsole->Output("Failed to create mainwindow\n");
    if (error) DebugConsole->Output("%s\n", error);
  }
}

void GR_Window_Destroy(pg::Window* window) {
  pg::DestroyMainWindow(window);
  if (window == MainWindow) MainWindow = nullptr;
}

bool GR_Window_ShowPending() {
  if (!g_notShown) return false;
  const int passes = g_borderless ? 1 : 10;
  for (int i = 0; i < passes; ++i) {
    pg::ShowMainWindow(MainWindow);
    GR_Window_PumpEvents();
  }
  g_notShown = false;
  return true;
}

void GR_Window_ApplyPendingSize() {
  if (FullScreen || PendingWindowWidth == -1 || PendingWindowHeight == -1) return;
  // Resizing the client keeps the window's top-left corner in place.
  pg::SetClientSize(MainWindow, PendingWindowWidth, PendingWindowHeight);
  GR_D3D_SetScreenSize(PendingWindowWidth, PendingWindowHeight);
}

bool Graphics_PrepareForDialog() {
  const bool shown = GR_Window_ShowPending();
  if (!FullScreen) return shown;
  const bool sceneOpen = SceneDepth > 0;
  FullScreen = false;
  if (sceneOpen) End_Frame(false);
  const bool reset = GR_D3D_Reset();
  if (sceneOpen) return Start_Frame();
  return reset;
}

void GR_Window_HandleEvent(const pg::WindowEvent& e) {
  switch (e.kind) {
    case pg::WindowEventKind::Resized:
      // Every size change counts as the end of a drag.
      if (FullScreen) break;
      UserResized = true;
      PendingWindowWidth = std::max(e.width, 1);
      PendingWindowHeight = std::max(e.height, 1);
      DisplayResetCountdown = 10;
      break;
    case pg::WindowEventKind::FocusGained: AppActive = 1; break;
    case pg::WindowEventKind::FocusLost: AppActive = 0; break;
    case pg::WindowEventKind::Close: g_closed = true; break;
    case pg::WindowEventKind::None: break;
  }
}

bool GR_Window_PumpEvents() {
  pg::WindowEvent e;
  while (MainWindow && pg::PollWindowEvent(&e)) GR_Window_HandleEvent(e);
  return !g_closed;
}

void GR_Window_SetCaption(const char* utf8) {
  g_caption = utf8 ? utf8 : "";
  pg::SetWindowTitle(MainWindow, g_caption.c_str());
}

const char* GR_Window_GetCaption() { return g_caption.c_str(); }

bool GR_Window_GetClientSize(int* width, int* height) { return pg::GetClientSize(MainWindow, width, height); }
void GR_Window_SetClientSize(int32_t width, int32_t height) { pg::SetClientSize(MainWindow, width, height); }
void GR_Window_SetPosition(int32_t x, int32_t y) { pg::SetWindowPosition(MainWindow, x, y); }
void GR_Window_ApplyStyle(bool fullScreen) { pg::SetWindowStyle(MainWindow, PlatformStyle(), fullScreen); }
