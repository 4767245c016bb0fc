/*
 * Asks the X server what it holds for the program's window and copies the answers into standard
 * containers. Each query first goes through MainWindow, which takes the display and window handle
 * from SDL, so it fails when SDL runs on another video driver. Buffers that Xlib allocates are
 * released with XFree once their contents are copied.
 */
#include "tests/shell/x11_window_class.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testx11 {

namespace {

bool MainWindow(SDL_SysWMinfo* info) {
  SDL_Window* sdl = nullptr;
  // SDL numbers windows from 1 and does not reuse an id, so a window created after others were
  // destroyed has a higher one; the lowest live id up to 15 is taken.
  for (Uint32 id = 1; !sdl && id < 16; ++id) sdl = SDL_GetWindowFromID(id);
  // SDL_GetWindowWMInfo reads the version from the struct and fails unless the caller has filled
  // it in.
  SDL_VERSION(&info->version);
  return sdl && SDL_GetWindowWMInfo(sdl, info) && info->subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool MainWindowIcons(std::vector<Icon>* icons) {
  SDL_SysWMinfo info;
  if (!MainWindow(&info)) return false;
  Display* display = info.info.x11.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  // A missing property still returns Success, with type None, hence the checks on type and format.
  if (XGetWindowProperty(display, info.info.x11.window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) != Success ||
      !data || type != XA_CARDINAL || format != 32) {
    if (data) XFree(data);
    return false;
  }
  // Xlib hands over format 32 data as C longs, 8 bytes each on 64-bit Linux, whatever the name
  // suggests.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  icons->clear();
  // Each icon is width, height, then its pixels: a 16 x 16 one takes 258 values.
  for (unsigned long i = 0; i + 2 <= count;) {
    Icon icon;
    icon.width = static_cast<int>(values[i]);
    icon.height = static_cast<int>(values[i + 1]);
    const unsigned long n = static_cast<unsigned long>(icon.width) * static_cast<unsigned long>(icon.height);
    i += 2;
    // An icon cut short is dropped; those before it stay.
    if (n > count - i) break;
    for (unsigned long k = 0; k < n; ++k) icon.pixels.push_back(static_cast<uint32_t>(values[i + k]));
    i += n;
    icons->push_back(std::move(icon));
  }
  XFree(data);
  return !icons->empty();
}

bool MainWindowClass(std::string* name, std::string* kind) {
  SDL_SysWMinfo info;
  if (!MainWindow(&info)) return false;
  XClassHint hint{};
  if (!XGetClassHint(info.info.x11.display, info.info.x11.window, &hint)) return false;
  *name = hint.res_name ? hint.res_name : "";
  *kind = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return true;
}

bool MainWindowTitle(std::string* title) {
  SDL_SysWMinfo info;
  if (!MainWindow(&info)) return false;
  Display* display = info.info.x11.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  if (XGetWindowProperty(display, info.info.x11.window, property, 0, 1 << 16, False, utf8, &type, &format, &count,
                         &after, &data) != Success ||
      !data || type != utf8 || format != 8) {
    if (data) XFree(data);
    return false;
  }
  // With format 8, count is in bytes.
  title->assign(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return true;
}

}  // namespace testx11
