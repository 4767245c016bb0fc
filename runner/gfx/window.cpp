/*
 * Creates the main window, reports the display's figures and turns window events into input, focus
 * and resize state. GR_Window_Create settles size and style but leaves the window unshown until
 * GR_Window_ShowPending. GR_Window_PumpEvents polls the platform and passes each event to
 * GR_Window_HandleEvent, which feeds the IO_ functions or calls a hook from Graphics().window when
 * one is set. The handler does not resize anything itself: it stores a pending size and starts
 * displayResetCountdown, and GR_Window_ApplyPendingSize applies that size when called. A headless
 * run has no window and takes its display figures from virtualDisplay.
 */
#include "runner/gfx/window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runner/core/console.h"
#include "runner/core/graphics_interface.h"
#include "runner/gfx/device.h"
#include "runner/gfx/gfx_lifetime.h"
#include "runner/gfx/view.h"
#include "runner/input/io.h"

namespace pg = platform::gfx;


namespace {

pg::WindowStyle PlatformStyle() {
  if (g_GfxProcess.windowState.windowedStyle == kStylePopup) return pg::WindowStyle::Borderless;
  return g_GfxProcess.windowState.windowedStyle == kStyleOverlappedWindow ? pg::WindowStyle::Sizeable
                                                                          : pg::WindowStyle::Fixed;
}

// A headless run never asks the platform, and each display getter then falls back on
// virtualDisplay, as it does when the platform's call fails.
bool Desktop(pg::DesktopInfo* out) { return !g_Console.settings.headless && pg::GetDesktop(out); }

// The program's icon at `side` x `side` pixels: an amber ring around a blue
// disc on a clear ground, their edges smoothed by 4 x 4 samples a pixel.
std::vector<uint32_t> ProgramIcon(int32_t side) {
  std::vector<uint32_t> icon(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  // At 32 pixels the ring lies from 11.52 to 15.36 pixels off the centre and the disc reaches
  // 8.64. They never overlap, so a sample counts once at most and covered stays within 16.
  const double centre = side / 2.0, outer = side * 0.48, inner = side * 0.36, disc = side * 0.27;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      int ring = 0, core = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double d = std::hypot(x + (sx + 0.5) / 4 - centre, y + (sy + 0.5) / 4 - centre);
          ring += d >= inner && d <= outer;
          core += d <= disc;
        }
      const int covered = ring + core;
      if (!covered) continue;
      const uint32_t rgb = ring >= core ? 0xE8B04Au : 0x2E5C8Au;
      // The share of samples hit becomes the alpha in the top byte: 16 of 16 gives 255, 8 gives
      // 127. The colour is not scaled by it.
      icon[static_cast<size_t>(y) * side + x] = static_cast<uint32_t>(covered * 255 / 16) << 24 | rgb;
    }
  return icon;
}

}  // namespace

int32_t GR_Display_GetWidth() {
  pg::DesktopInfo d;
  return Desktop(&d) ? d.width : g_GfxProcess.windowState.virtualDisplay.width;
}

int32_t GR_Display_GetHeight() {
  pg::DesktopInfo d;
  return Desktop(&d) ? d.height : g_GfxProcess.windowState.virtualDisplay.height;
}

int32_t GR_Display_GetFrequency() {
  pg::DesktopInfo d;
  return Desktop(&d) ? static_cast<int32_t>(d.refreshRate) : g_GfxProcess.windowState.virtualDisplay.frequency;
}

int32_t GR_Display_GetColourDepth() {
  pg::DesktopInfo d;
  return Desktop(&d) ? static_cast<int32_t>(d.bitsPerPixel) : g_GfxProcess.windowState.virtualDisplay.bitsPerPixel;
}

// Refuses every display mode, so the three setters below return false too; their zeros stand for
// the values not asked for.
bool GR_Display_SetAll(int32_t, int32_t, int32_t, int32_t) { return false; }
bool GR_Display_TestAll(int32_t, int32_t, int32_t, int32_t) { return false; }
bool GR_Display_SetSize(int32_t width, int32_t height) { return GR_Display_SetAll(width, height, 0, 0); }
bool GR_Display_SetFrequency(int32_t frequency) { return GR_Display_SetAll(0, 0, frequency, 0); }
bool GR_Display_SetColourDepth(int32_t bits) { return GR_Display_SetAll(0, 0, 0, bits); }

void GR_Display_SetAALevel(int32_t level) {
  // Other levels, 1 included, turn multisampling off. Direct3D 9 accepts multisampling only with
  // the discard swap effect, so the two are set as a pair.
  if (level == 2 || level == 4 || level == 8 || level == 16) {
    g_GfxProcess.multiSampleType = static_cast<uint32_t>(level);
    g_GfxProcess.resetSwapEffect = platform::gfx::SWAPEFFECT_DISCARD;
  } else {
    g_GfxProcess.multiSampleType = 0;
    g_GfxProcess.resetSwapEffect = platform::gfx::SWAPEFFECT_COPY;
  }
}

void GR_Display_SetVSync(bool on) { g_GfxGame.vsync = on; }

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
  if (g_GfxProcess.windowState.appActive == 1) pg::WarpGlobalMouse(x, y);
}

void GR_Window_BringToFront() { pg::RaiseWindow(g_GfxProcess.windowState.main); }

void Display_RequestReset() { g_GfxGame.displayResetCountdown = 1; }

void Display_RequestResize() {
  // A reset due at 1 is not put off, and a count above 10 is left to run. Otherwise the wait
  // starts anew: 4 goes back to 10.
  if (g_GfxGame.displayResetCountdown == 1 || g_GfxGame.displayResetCountdown > 10) return;
  g_GfxGame.displayResetCountdown = 10;
}

void GR_Window_BoundSize(const char* what, int32_t* width, int32_t* height) {
  if (*width <= kMaxWindowSide && *height <= kMaxWindowSide) return;
  const int32_t asked[2] = {*width, *height};
  *width = std::min(*width, kMaxWindowSide);
  *height = std::min(*height, kMaxWindowSide);
  g_Console.output->Output(
      "The %s of %d x %d asked for is larger than the device's %d x %d limit: bounded to %d x %d\n", what, asked[0],
      asked[1], kMaxWindowSide, kMaxWindowSide, *width, *height);
}

void GR_Window_Create(int32_t width, int32_t height, uint32_t flags, bool headless) {
  GR_Window_BoundSize("window", &width, &height);
  g_GfxProcess.windowBorderless = (flags & 0x4000) != 0;
  const int32_t displayWidth = GR_Display_GetWidth(), displayHeight = GR_Display_GetHeight();
  // A framed window leaves room for its caption and frame, so that its client area can fit in the
  // display's height.
  const int32_t room = g_GfxProcess.windowBorderless ? 0 : kCaptionHeight + 2 * kSizeFrameHeight;
  const int32_t w = std::min(width, displayWidth);
  const int32_t h = std::min(height, displayHeight - room);
  g_GfxProcess.clientWidth = w;
  g_GfxProcess.clientHeight = h;
  g_GfxProcess.windowState.main = nullptr;
  g_GfxProcess.windowState.fullScreenStyle = kStylePopup;
  g_GfxProcess.windowState.windowedStyle = g_GfxProcess.windowBorderless ? kStylePopup
                                           : (flags & 0x40)              ? kStyleOverlappedWindow
                                                                         : kStyleFixedCaption;
  // The size kept here is the one asked for, not the one cut to the display: with both under
  // kMaxWindowSide, 2560 wide on a 1920 display gives a client of 1920 and a windowedWidth of
  // 2560.
  g_GfxGame.windowedWidth = width;
  g_GfxGame.windowedHeight = height;
  g_GfxProcess.windowNotShown = true;
  g_GfxProcess.windowClosed = false;
  g_Console.debug->Output("AdjustWindowRectEx\n");
  // The icons are drawn here rather than loaded, so there is none to miss.
  GfxWindowState& state = g_GfxProcess.windowState;
  state.bigIcon = ProgramIcon(kIconSide);
  state.smallIcon = ProgramIcon(kSmallIconSide);
  g_Console.debug->Output("RegisterClassEx\n");
  g_Console.debug->Output("CreateWindowEx\n");
  // A headless run ends here with the size, style and icons set and main still null, which also
  // keeps GR_Window_PumpEvents from polling.
  if (headless) return;
  pg::WindowDesc desc;
  desc.title = g_GfxProcess.windowCaption;
  desc.className = kWindowClassName;
  desc.width = w;
  desc.height = h;
  // The frame round the client area is the window manager's, of a size not
  // known here: the client area is what is centred on the display.
  desc.x = (displayWidth - w) / 2;
  desc.y = (displayHeight - h) / 2;
  desc.style = PlatformStyle();
  desc.fullScreen = (flags & 1) != 0;
  const char* error = nullptr;
  g_GfxProcess.windowState.main = pg::CreateMainWindow(desc, &error);
  if (!g_GfxProcess.windowState.main) {
    g_Console.output->Output("Failed to create mainwindow\n");
    if (error) g_Console.debug->Output("%s\n", error);
    return;
  }
  pg::SetWindowIcons(state.main, {kIconSide, kIconSide, state.bigIcon.data()},
                     {kSmallIconSide, kSmallIconSide, state.smallIcon.data()});
  IO_SetCursorSource([](int32_t* x, int32_t* y) { return pg::GetGlobalMouse(x, y); });
}

void GR_Window_Destroy(pg::Window* window) {
  pg::DestroyMainWindow(window);
  if (window == g_GfxProcess.windowState.main) g_GfxProcess.windowState.main = nullptr;
}

bool GR_Window_ShowPending() {
  if (!g_GfxProcess.windowNotShown) return false;
  // A framed window is shown and its events handled ten times over, a borderless one once. The
  // events of each pass can already change the focus and size state.
  const int passes = g_GfxProcess.windowBorderless ? 1 : 10;
  for (int i = 0; i < passes; ++i) {
    pg::ShowMainWindow(g_GfxProcess.windowState.main);
    GR_Window_PumpEvents();
  }
  g_GfxProcess.windowNotShown = false;
  return true;
}

void GR_Window_ApplyPendingSize() {
  // -1 means that no size is waiting. The pending values are not cleared here, so a second call
  // applies them again.
  if (g_GfxGame.fullScreen || g_GfxGame.pendingWidth == -1 || g_GfxGame.pendingHeight == -1) return;
  // Resizing the client keeps the window's top-left corner in place.
  pg::SetClientSize(g_GfxProcess.windowState.main, g_GfxGame.pendingWidth, g_GfxGame.pendingHeight);
  GR_D3D_SetScreenSize(g_GfxGame.pendingWidth, g_GfxGame.pendingHeight);
}

bool Graphics_PrepareForDialog() {
  const bool shown = GR_Window_ShowPending();
  if (!g_GfxGame.fullScreen) return shown;
  // The scene has to be closed before the device is reset and opened again afterwards; whether one
  // was open is noted first, because End_Frame may change the depth. fullScreen is cleared before
  // the reset so that the reset finds the windowed state.
  const bool sceneOpen = g_GfxProcess.sceneDepth > 0;
  g_GfxGame.fullScreen = false;
  if (sceneOpen) End_Frame(false);
  const bool reset = GR_D3D_Reset();
  if (sceneOpen) return Start_Frame();
  return reset;
}

namespace {

// UTF-8 text to UTF-16 units, one character call each.
void SendText(const std::string& text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    uint32_t c = *p;
    // The lead byte tells how many bytes follow: 0 to 3, or -1 for a byte that cannot start a
    // character.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || end - p <= extra) break;  // malformed or cut short: the rest is dropped
    // Keeps the lead byte's own bits, 5, 4 or 3 of them. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    if (extra) c &= 0x3Fu >> extra;
    for (int i = 1; i <= extra; ++i) c = (c << 6) | (p[i] & 0x3F);
    p += extra + 1;
    // Beyond 16 bits a character goes out as a surrogate pair: 0x1F600 leaves 0xF600, sent as
    // 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      IO_OnChar(static_cast<uint16_t>(0xD800 + (c >> 10)));
      IO_OnChar(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      IO_OnChar(static_cast<uint16_t>(c));
    }
  }
}

void KeyDown(const pg::WindowEvent& e) {
  const GraphicsWindowInput& h = Graphics().window;
  if (e.key == 115 && (e.modifiers & pg::kModAlt) && g_ErrorState.childGame && h.gameEnd) h.gameEnd();  // Alt+F4
  // Held down, Alt+Enter switches once: its repeats would switch back and
  // forth at the key-repeat rate.
  if (e.key == 13 && (e.modifiers & pg::kModAlt) && !e.repeat && h.toggleFullScreen) h.toggleFullScreen();
  IO_OnKeyDown(e.key, e.repeat);
  if (e.sideKey) IO_OnKeyDown(e.sideKey, e.repeat);
  // Keys that type a control character; with Alt held a key types nothing
  // (it is a menu or system key: Alt+Enter switches full screen).
  if ((e.key == 8 || e.key == 9 || e.key == 13 || e.key == 27) && !(e.modifiers & pg::kModAlt))
    IO_OnChar(static_cast<uint16_t>(e.key));
}

void KeyUp(const pg::WindowEvent& e) {
  IO_OnKeyUp(e.key);
  // Mirrors KeyDown: a second code reported down has to be reported up as well, or it would stay
  // held.
  if (e.sideKey) IO_OnKeyUp(e.sideKey);
}

}  // namespace

void GR_Window_HandleEvent(const pg::WindowEvent& e) {
  const GraphicsWindowInput& h = Graphics().window;
  switch (e.kind) {
    case pg::WindowEventKind::Resized:
      if (g_GfxGame.fullScreen) {
        // The window manager has (un)covered the desktop: the device follows
        // the size the full-screen window really has.
        if (e.width > 0 && e.height > 0 &&
            (e.width != g_GfxProcess.deviceWidth || e.height != g_GfxProcess.deviceHeight) &&
            g_GfxGame.displayResetCountdown == 0)
          g_GfxGame.displayResetCountdown = 1;
        break;
      }
      // A window with no client area is minimised: that changes nothing. A
      // window brought back from it reports its size again.
      if (e.width <= 0 || e.height <= 0) break;
      // Every size change counts as the end of a drag.
      g_GfxGame.userResized = true;
      // Each further size event overwrites the pending size and puts the count back to 10, so the
      // last size of a drag is the one that stays.
      g_GfxGame.pendingWidth = e.width;
      g_GfxGame.pendingHeight = e.height;
      g_GfxGame.displayResetCountdown = 10;
      break;
    case pg::WindowEventKind::FocusGained: g_GfxProcess.windowState.appActive = 1; break;
    case pg::WindowEventKind::FocusLost:
      g_GfxProcess.windowState.appActive = 0;
      // Losing the focus pauses the next step: os_is_paused lets the game
      // release held controls, then the services' pause event follows.
      IO_OnPause();
      if (h.pauseEvent) h.pauseEvent();
      break;
    case pg::WindowEventKind::Close: g_GfxProcess.windowClosed = true; break;
    case pg::WindowEventKind::KeyDown: KeyDown(e); break;
    case pg::WindowEventKind::KeyUp: KeyUp(e); break;
    case pg::WindowEventKind::Text: SendText(e.text); break;
    case pg::WindowEventKind::MouseMove: IO_OnMouseMove(e.x, e.y); break;
    case pg::WindowEventKind::MouseDown:
      // Counts the buttons held: left down, right down, left up leaves 1, and the mouse stays
      // captured until the right one is up too.
      if (++g_GfxProcess.windowState.mouseCaptureCount == 1) pg::CaptureMouse(true);
      IO_OnMouseButtonDown(e.button, e.x, e.y);
      break;
    case pg::WindowEventKind::MouseUp:
      if (--g_GfxProcess.windowState.mouseCaptureCount <= 0) {
        // A release without a counted press would make the count negative, and the next press
        // would then not reach 1.
        g_GfxProcess.windowState.mouseCaptureCount = 0;
        pg::CaptureMouse(false);
      }
      IO_OnMouseButtonUp(e.button, e.x, e.y);
      break;
    case pg::WindowEventKind::Wheel:
      if (e.wheel > 0) IO_OnWheelUp();
      if (e.wheel < 0) IO_OnWheelDown();
      break;
    case pg::WindowEventKind::DeviceChange:
      if (h.rescanControllers) h.rescanControllers();
      break;
    case pg::WindowEventKind::None: break;
  }
}

bool GR_Window_PumpEvents() {
  pg::WindowEvent e;
  // main is tested on each pass, since handling an event may end with the window destroyed.
  while (g_GfxProcess.windowState.main && pg::PollWindowEvent(&e)) {
    GR_Window_HandleEvent(e);
    // A quit ends the pump: the game is ending, and what was queued after
    // the quit stays in the queue instead of reaching its input.
    if (e.kind == pg::WindowEventKind::Close) break;
  }
  return !g_GfxProcess.windowClosed;
}

void GR_Window_SetCaption(const char* utf8) {
  // Kept as well as sent to the window, because GR_Window_Create takes its title from here; null
  // counts as an empty caption.
  g_GfxProcess.windowCaption = utf8 ? utf8 : "";
  pg::SetWindowTitle(g_GfxProcess.windowState.main, g_GfxProcess.windowCaption.c_str());
}

// The pointer leads into the kept string, so it must not be used after the next
// GR_Window_SetCaption.
const char* GR_Window_GetCaption() { return g_GfxProcess.windowCaption.c_str(); }

bool GR_Window_GetClientSize(int* width, int* height) {
  return pg::GetClientSize(g_GfxProcess.windowState.main, width, height);
}
void GR_Window_SetClientSize(int32_t width, int32_t height) {
  pg::SetClientSize(g_GfxProcess.windowState.main, width, height);
}
void GR_Window_SetPosition(int32_t x, int32_t y) { pg::SetWindowPosition(g_GfxProcess.windowState.main, x, y); }
void GR_Window_SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) {
  pg::SetClientSizeLimits(g_GfxProcess.windowState.main, minWidth, minHeight, maxWidth, maxHeight);
}
void GR_Window_ApplyStyle(bool fullScreen) {
  // The windowed style is passed along even when full screen is asked for.
  pg::SetWindowStyle(g_GfxProcess.windowState.main, PlatformStyle(), fullScreen);
}
