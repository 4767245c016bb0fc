// What the program asks of an X server for its window: the size the window
// really has (SDL keeps the size it last asked for: a full-screen request
// that no window manager carries out, none running or one without the
// full-screen protocol, leaves the window as it was while SDL reports the
// desktop's size), and the class and icons it is given.
#include "platform/gfx/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

#include <string>
#include <vector>

namespace platform::gfx {

bool X11WindowSize(SDL_Window* window, int* width, int* height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
  if (attributes.width <= 0 || attributes.height <= 0) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
#else
  (void)window, (void)width, (void)height;
  return false;
#endif
}

bool X11WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1 && data && *reinterpret_cast<::Window*>(data) != None;
  if (data) XFree(data);
  return found;
#else
  (void)window;
  return true;
#endif
}

void X11SetWindowClass(SDL_Window* window, const char* name) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !name || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XClassHint* hint = XAllocClassHint();
  if (!hint) return;
  std::string instance = name, kind = name;  // the hint's fields are not const
  hint->res_name = instance.data();
  hint->res_class = kind.data();
  XSetClassHint(info.info.x11.display, info.info.x11.window, hint);
  XFree(hint);
  XFlush(info.info.x11.display);
#else
  (void)window, (void)name;
#endif
}

bool X11SetWindowIcons(SDL_Window* window, const uint32_t* big, int bigSide, const uint32_t* small, int smallSide) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  // The property is a list of (width, height, pixels...) entries, each value
  // a CARDINAL, which Xlib passes as a long.
  std::vector<unsigned long> values;
  for (auto [pixels, side] : {std::pair{big, bigSide}, std::pair{small, smallSide}}) {
    if (!pixels || side <= 0) continue;
    values.push_back(static_cast<unsigned long>(side));
    values.push_back(static_cast<unsigned long>(side));
    values.insert(values.end(), pixels, pixels + static_cast<size_t>(side) * static_cast<size_t>(side));
  }
  if (values.empty()) return true;
  Display* display = info.info.x11.display;
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  XChangeProperty(display, info.info.x11.window, icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  XFlush(display);
  return true;
#else
  (void)window, (void)big, (void)bigSide, (void)small, (void)smallSide;
  return false;
#endif
}

}  // namespace platform::gfx
