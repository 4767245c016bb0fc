// The main window: an SDL2 window with an OpenGL-capable surface, the
// display it sits on, and its events translated into a small neutral form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device9.h"

namespace platform::gfx {

enum class WindowStyle { Borderless, Sizeable, Fixed };

struct WindowDesc {
  std::string title;
  std::string className;  // the class the system groups the window by (none: its own)
  int x = 0, y = 0;       // client top-left on the desktop
  int width = 640, height = 480;
  WindowStyle style = WindowStyle::Fixed;
  bool fullScreen = false;
};

struct DesktopInfo {
  int width = 0, height = 0;
  uint32_t bitsPerPixel = 0;  // 32 for a display with 4 bytes per pixel, even when its depth is 24
  uint32_t refreshRate = 0;
};

// Starts the video subsystem when needed; false when there is no display.
bool VideoAvailable(const char** error);
bool GetDesktop(DesktopInfo* out);
std::vector<DisplayMode> GetDisplayModes();

Window* CreateMainWindow(const WindowDesc& desc, const char** error);
void DestroyMainWindow(Window* window);
void ShowMainWindow(Window* window);
void SetWindowTitle(Window* window, const char* utf8);
bool GetClientSize(Window* window, int* width, int* height);
void SetClientSize(Window* window, int width, int height);
void SetWindowPosition(Window* window, int x, int y);
// The smallest and largest client sizes the window may take, by the user's
// dragging or by a request; 0 leaves that side without a limit.
void SetClientSizeLimits(Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight);
void SetWindowStyle(Window* window, WindowStyle style, bool fullScreen);

// A window icon: width x height pixels 0xAARRGGBB, rows top first.
struct IconImage {
  int width = 0, height = 0;
  const uint32_t* pixels = nullptr;
};
// Gives the window its big icon (title bar, task switcher) and its small one;
// an image without pixels is left out.
void SetWindowIcons(Window* window, const IconImage& big, const IconImage& small);
void RaiseWindow(Window* window);
// The client area's top-left corner on the desktop; false when unknown.
bool GetClientPosition(Window* window, int* x, int* y);
bool HasKeyboardFocus(Window* window);

// The system cursors, in the order of the runner's cursor table.
enum class CursorShape {
  Arrow,
  None,
  Cross,
  IBeam,
  SizeNESW,
  SizeNS,
  SizeNWSE,
  SizeWE,
  UpArrow,
  Wait,
  Hand,
  No,
  AppStarting,
  Help,
  SizeAll
};
void SetCursorShape(CursorShape shape);

// Work areas of the displays (left, top, right, bottom), in desktop pixels.
struct MonitorArea {
  int left = 0, top = 0, right = 0, bottom = 0;
};
std::vector<MonitorArea> GetMonitorWorkAreas();

// The pointer on the desktop; false when it cannot be read.
bool GetGlobalMouse(int* x, int* y);
void WarpGlobalMouse(int x, int y);

enum class WindowEventKind {
  None,
  Close,
  Resized,
  FocusGained,
  FocusLost,
  KeyDown,
  KeyUp,
  Text,
  MouseMove,
  MouseDown,
  MouseUp,
  Wheel,
  DeviceChange,
};

// Modifier bits of key and wheel events.
inline constexpr uint32_t kModShift = 1, kModAlt = 2, kModControl = 4, kModLeftButton = 8, kModRightButton = 16,
                          kModMiddleButton = 32;

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::None;
  int width = 0, height = 0;  // Resized: the new client size
  int key = 0;                // KeyDown/KeyUp: virtual-key code (generic for modifiers)
  int sideKey = 0;            // the left or right variant of a modifier key, else 0
  bool repeat = false;        // KeyDown: the key was already down
  uint32_t modifiers = 0;
  int x = 0, y = 0;  // mouse position in client pixels
  int button = 0;    // 1 left, 2 right, 3 middle
  int wheel = 0;     // +1 up, -1 down
  std::string text;  // Text: UTF-8
};

// Virtual-key code of a physical key (USB usage numbering, as SDL scancodes);
// 0 for keys without one. `side` receives the left/right variant of
// modifier keys (160-165), else 0.
int VirtualKeyFromScancode(int scancode, int* side);
// Captures the mouse to the window (while buttons are held) or releases it.
void CaptureMouse(bool on);

// Takes the next window event; false when none is waiting.
bool PollWindowEvent(WindowEvent* out);

// An interface drawing into `window` with its own OpenGL context.
Interface* CreateWindowGLInterface(Window* window, const char** error);
// An interface on a surfaceless EGL context (no display needed).
Interface* CreateHeadlessGLInterface(const char** error);

}  // namespace platform::gfx
