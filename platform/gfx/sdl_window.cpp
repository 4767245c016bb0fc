#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/window.h"
#include "platform/gfx/window_size_cache.h"
#include "platform/gfx/x11_window.h"
#include "platform/keys.h"

namespace platform::gfx {

struct Window {
  SDL_Window* sdl = nullptr;
  // Full screen without a window manager: the window itself covers its
  // display; where it was before, to go back to.
  bool coversDisplay = false;
  int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;
  WindowSizeCache size;
  // The client-size limits of the windowed window (0: none).
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

namespace {

uint32_t ModeBits(Uint32 format) {
  // A 24-bit desktop kept in 32-bit pixels counts as 32-bit colour.
  return SDL_BYTESPERPIXEL(format) == 4 ? 32 : SDL_BITSPERPIXEL(format);
}

DisplayMode ToMode(const SDL_DisplayMode& m) {
  return {m.w, m.h, ModeBits(m.format), static_cast<uint32_t>(m.refresh_rate), FMT_X8R8G8B8};
}

constexpr const char* kWindowDataName = "platform.window";

// The window's size: what the display server has, else what SDL last set;
// asked of the server only when the kept size is out of date.
void RealWindowSize(Window* window, int* width, int* height) {
  const auto now = WindowSizeCache::Clock::now();
  if (window->size.Get(now, width, height)) return;
  if (!X11WindowSize(window->sdl, width, height)) SDL_GetWindowSize(window->sdl, width, height);
  window->size.Store(*width, *height);
}

// Marks a request of our own that may change the window's size.
void OwnSizeRequest(Window* window) { window->size.OnOwnRequest(WindowSizeCache::Clock::now()); }

// Every window event from the server may come with a new size (a resize, a
// maximise, a move to another display, the window shown or hidden).
void OnServerWindowEvent(const SDL_WindowEvent& e) {
  SDL_Window* sdl = SDL_GetWindowFromID(e.windowID);
  auto* window = sdl ? static_cast<Window*>(SDL_GetWindowData(sdl, kWindowDataName)) : nullptr;
  if (window) window->size.OnServerEvent();
}

// The limits hold in a window; full screen takes the display's size whatever
// they are. SDL has no 0 for an open side: 1 and a size no display reaches
// stand in.
void ApplySizeLimits(Window* w, bool windowed) {
  constexpr int kOpen = 1 << 16;
  const int minW = windowed ? std::max(w->minWidth, 1) : 1, minH = windowed ? std::max(w->minHeight, 1) : 1;
  const int maxW = windowed && w->maxWidth > 0 ? std::max(w->maxWidth, minW) : kOpen;
  const int maxH = windowed && w->maxHeight > 0 ? std::max(w->maxHeight, minH) : kOpen;
  // The maximum is opened first: SDL refuses a minimum above the maximum it
  // holds, as it does a maximum below the minimum.
  SDL_SetWindowMaximumSize(w->sdl, kOpen, kOpen);
  SDL_SetWindowMinimumSize(w->sdl, minW, minH);
  SDL_SetWindowMaximumSize(w->sdl, maxW, maxH);
}

bool IsFullScreen(Window* w) { return w->coversDisplay || (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) != 0; }

// Desktop full screen is a request to the window manager; with none running
// (a bare X server) nothing would carry it out, so the window takes its
// display's place and size itself, without its border.
void CoverDisplay(Window* w) {
  if (w->coversDisplay) return;
  OwnSizeRequest(w);
  ApplySizeLimits(w, false);
  SDL_GetWindowPosition(w->sdl, &w->windowedX, &w->windowedY);
  SDL_GetWindowSize(w->sdl, &w->windowedWidth, &w->windowedHeight);
  SDL_Rect display;
  const int index = SDL_GetWindowDisplayIndex(w->sdl);
  if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) return;
  SDL_SetWindowBordered(w->sdl, SDL_FALSE);
  SDL_SetWindowPosition(w->sdl, display.x, display.y);
  SDL_SetWindowSize(w->sdl, display.w, display.h);
  SDL_RaiseWindow(w->sdl);
  w->coversDisplay = true;
}

void UncoverDisplay(Window* w) {
  if (!w->coversDisplay) return;
  OwnSizeRequest(w);
  w->coversDisplay = false;
  ApplySizeLimits(w, true);
  SDL_SetWindowSize(w->sdl, w->windowedWidth, w->windowedHeight);
  SDL_SetWindowPosition(w->sdl, w->windowedX, w->windowedY);
}

void SetFullScreen(Window* w, bool on) {
  if (on && !X11WindowManagerRuns(w->sdl)) {
    CoverDisplay(w);
    return;
  }
  UncoverDisplay(w);
  OwnSizeRequest(w);
  if (on) ApplySizeLimits(w, false);
  SDL_SetWindowFullscreen(w->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!on) ApplySizeLimits(w, true);
}

Uint32 StyleFlags(WindowStyle style, bool fullScreen) {
  Uint32 flags = 0;
  if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (style == WindowStyle::Borderless) flags |= SDL_WINDOW_BORDERLESS;
  if (style == WindowStyle::Sizeable) flags |= SDL_WINDOW_RESIZABLE;
  return flags;
}

class SdlContext final : public GLContext {
 public:
  explicit SdlContext(Window* window) : m_window(window) {}
  ~SdlContext() override {
    if (m_context) SDL_GL_DeleteContext(m_context);
  }
  bool Create(const char** error) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    m_context = SDL_GL_CreateContext(m_window->sdl);
    if (!m_context) *error = SDL_GetError();
    return m_context != nullptr;
  }
  bool MakeCurrent(Window* window) override {
    return SDL_GL_MakeCurrent((window ? window : m_window)->sdl, m_context) == 0;
  }
  void Swap(Window* window) override { SDL_GL_SwapWindow((window ? window : m_window)->sdl); }
  bool DrawableSize(Window* window, int* w, int* h) override {
    RealWindowSize(window ? window : m_window, w, h);
    return *w > 0 && *h > 0;
  }
  void* GetProc(const char* name) override { return SDL_GL_GetProcAddress(name); }
  bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }

 private:
  Window* m_window;
  SDL_GLContext m_context = nullptr;
};

}  // namespace

bool VideoAvailable(const char** error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // Keep the OpenGL library loaded while video runs, not only while a window
  // exists: the driver is then loaded once per process.
  SDL_GL_LoadLibrary(nullptr);
  return true;
}

bool GetDesktop(DesktopInfo* out) {
  SDL_DisplayMode m;
  if (!out || !VideoAvailable(nullptr) || SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  *out = {m.w, m.h, ModeBits(m.format), static_cast<uint32_t>(m.refresh_rate)};
  return true;
}

std::vector<DisplayMode> GetDisplayModes() {
  std::vector<DisplayMode> modes;
  if (!VideoAvailable(nullptr)) return modes;
  int n = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back(ToMode(m));
  }
  return modes;
}

Window* CreateMainWindow(const WindowDesc& desc, const char** error) {
  if (!VideoAvailable(error)) return nullptr;
  auto* w = new Window;
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | StyleFlags(desc.style, false);
  // The window's own framebuffer holds what the device's back buffer holds
  // (alpha, 24-bit depth, 8-bit stencil), so that the device may draw a frame
  // straight into it; a display without such a visual gets the default one.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  w->sdl = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, desc.width, desc.height, flags);
  if (!w->sdl) {
    SDL_GL_ResetAttributes();
    w->sdl = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, desc.width, desc.height, flags);
  }
  if (!w->sdl) {
    if (error) *error = SDL_GetError();
    delete w;
    return nullptr;
  }
  SDL_SetWindowData(w->sdl, kWindowDataName, w);
  if (!desc.className.empty()) X11SetWindowClass(w->sdl, desc.className.c_str());
  if (desc.fullScreen) SetFullScreen(w, true);
  return w;
}

void DestroyMainWindow(Window* window) {
  if (!window) return;
  SDL_DestroyWindow(window->sdl);
  delete window;
}

void SetWindowIcons(Window* window, const IconImage& big, const IconImage& small) {
  if (!window) return;
  const auto side = [](const IconImage& i) { return i.pixels && i.width == i.height ? i.width : 0; };
  if (X11SetWindowIcons(window->sdl, big.pixels, side(big), small.pixels, side(small))) return;
  // Elsewhere the system takes one image, which it scales as it needs.
  const IconImage& one = big.pixels ? big : small;
  if (!one.pixels) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(one.pixels), one.width, one.height,
                                                            32, one.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window->sdl, surface);
  SDL_FreeSurface(surface);
}

void ShowMainWindow(Window* window) {
  if (!window) return;
  OwnSizeRequest(window);
  SDL_ShowWindow(window->sdl);
}

void SetWindowTitle(Window* window, const char* utf8) {
  if (window) SDL_SetWindowTitle(window->sdl, utf8 ? utf8 : "");
}

bool GetClientSize(Window* window, int* width, int* height) {
  if (!window) return false;
  RealWindowSize(window, width, height);
  return true;
}

void SetClientSize(Window* window, int width, int height) {
  if (!window) return;
  OwnSizeRequest(window);
  SDL_SetWindowSize(window->sdl, width, height);
}

void SetWindowPosition(Window* window, int x, int y) {
  if (window) SDL_SetWindowPosition(window->sdl, x, y);
}

void SetClientSizeLimits(Window* window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  if (!window) return;
  window->minWidth = minWidth;
  window->minHeight = minHeight;
  window->maxWidth = maxWidth;
  window->maxHeight = maxHeight;
  // SDL resizes a window that lies outside new limits into them at once.
  ApplySizeLimits(window, !IsFullScreen(window));
}

void SetWindowStyle(Window* window, WindowStyle style, bool fullScreen) {
  if (!window) return;
  SetFullScreen(window, fullScreen);
  OwnSizeRequest(window);
  const bool bordered = style != WindowStyle::Borderless && !window->coversDisplay;
  SDL_SetWindowBordered(window->sdl, bordered ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(window->sdl, style == WindowStyle::Sizeable ? SDL_TRUE : SDL_FALSE);
}

void RaiseWindow(Window* window) {
  if (!window) return;
  SDL_ShowWindow(window->sdl);
  SDL_RaiseWindow(window->sdl);
}

bool GetGlobalMouse(int* x, int* y) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_GetGlobalMouseState(x, y);
  return true;
}

void WarpGlobalMouse(int x, int y) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}

int VirtualKeyFromScancode(int sc, int* side) {
  // One key table for the whole platform layer; modifier keys come back as
  // their left or right code, reported here as the generic key and its side.
  const int key = KeyCodeFromScancode(sc);
  if (side) *side = 0;
  if (key >= 160 && key <= 165) {
    if (side) *side = key;
    return 16 + (key - 160) / 2;
  }
  return key;
}

bool GetClientPosition(Window* window, int* x, int* y) {
  if (!window) return false;
  SDL_GetWindowPosition(window->sdl, x, y);
  return true;
}

bool HasKeyboardFocus(Window* window) {
  return window && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SetCursorShape(CursorShape shape) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (shape == CursorShape::None) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  static constexpr SDL_SystemCursor kSystem[] = {
      SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
      SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
      SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_WAIT,   SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
      SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_SIZEALL,
  };
  static SDL_Cursor* cursors[std::size(kSystem)] = {};
  const auto i = static_cast<size_t>(shape);
  if (i >= std::size(kSystem)) return;
  if (!cursors[i]) cursors[i] = SDL_CreateSystemCursor(kSystem[i]);
  if (cursors[i]) SDL_SetCursor(cursors[i]);
  SDL_ShowCursor(SDL_ENABLE);
}

std::vector<MonitorArea> GetMonitorWorkAreas() {
  std::vector<MonitorArea> areas;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return areas;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(i, &r) != 0) continue;
    areas.push_back({r.x, r.y, r.x + r.w, r.y + r.h});
  }
  return areas;
}

void CaptureMouse(bool on) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

namespace {

// The modifier keys held, as SDL's bits. A key event carries those held when
// it happened: one pump can queue a whole Alt+Enter, press and release, so the
// state at the time the event is read may already have Alt up.
uint32_t KeyModifiers(unsigned m) {
  return ((m & KMOD_SHIFT) ? kModShift : 0) | ((m & KMOD_ALT) ? kModAlt : 0) | ((m & KMOD_CTRL) ? kModControl : 0);
}

}  // namespace

bool PollWindowEvent(WindowEvent* out) {
  if (!out || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    *out = {};
    switch (e.type) {
      case SDL_QUIT: out->kind = WindowEventKind::Close; return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out->kind = e.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
        out->key = VirtualKeyFromScancode(e.key.keysym.scancode, &out->sideKey);
        out->repeat = e.key.repeat != 0;
        out->modifiers = KeyModifiers(e.key.keysym.mod);
        if (out->key) return true;
        continue;
      case SDL_TEXTINPUT:
        out->kind = WindowEventKind::Text;
        out->text = e.text.text;
        return true;
      case SDL_MOUSEMOTION:
        out->kind = WindowEventKind::MouseMove;
        out->x = e.motion.x;
        out->y = e.motion.y;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT     ? 1
                      : e.button.button == SDL_BUTTON_RIGHT  ? 2
                      : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                             : 0;
        if (!b) continue;
        out->kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEventKind::MouseDown : WindowEventKind::MouseUp;
        out->button = b;
        out->x = e.button.x;
        out->y = e.button.y;
        return true;
      }
      case SDL_MOUSEWHEEL: {
        const Uint32 buttons = SDL_GetMouseState(&out->x, &out->y);
        out->kind = WindowEventKind::Wheel;
        out->wheel = e.wheel.y > 0 ? 1 : e.wheel.y < 0 ? -1 : 0;
        out->modifiers = KeyModifiers(SDL_GetModState()) | ((buttons & SDL_BUTTON_LMASK) ? kModLeftButton : 0) |
                         ((buttons & SDL_BUTTON_RMASK) ? kModRightButton : 0) |
                         ((buttons & SDL_BUTTON_MMASK) ? kModMiddleButton : 0);
        return true;
      }
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED:
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED: out->kind = WindowEventKind::DeviceChange; return true;
      default: break;
    }
    if (e.type != SDL_WINDOWEVENT) continue;
    OnServerWindowEvent(e.window);
    switch (e.window.event) {
      case SDL_WINDOWEVENT_CLOSE: out->kind = WindowEventKind::Close; return true;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        out->kind = WindowEventKind::Resized;
        out->width = e.window.data1;
        out->height = e.window.data2;
        return true;
      case SDL_WINDOWEVENT_FOCUS_GAINED: out->kind = WindowEventKind::FocusGained; return true;
      case SDL_WINDOWEVENT_FOCUS_LOST: out->kind = WindowEventKind::FocusLost; return true;
      default: break;
    }
  }
  return false;
}

Interface* CreateWindowGLInterface(Window* window, const char** error) {
  if (!window) {
    if (error) *error = "no window";
    return nullptr;
  }
  auto ctx = std::make_unique<SdlContext>(window);
  if (!ctx->Create(error)) return nullptr;
  GLDisplayInfo display;
  DesktopInfo desk;
  if (GetDesktop(&desk)) display.desktop = {desk.width, desk.height, desk.bitsPerPixel, desk.refreshRate, FMT_X8R8G8B8};
  display.modes = GetDisplayModes();
  return CreateGLInterface(std::move(ctx), std::move(display), error);
}

}  // namespace platform::gfx
