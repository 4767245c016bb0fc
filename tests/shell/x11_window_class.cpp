#include "tests/shell/x11_window_class.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testx11 {

bool MainWindowClass(std::string* name, std::string* kind) {
  SDL_Window* sdl = nullptr;
  for (Uint32 id = 1; !sdl && id < 16; ++id) sdl = SDL_GetWindowFromID(id);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XClassHint hint{};
  if (!XGetClassHint(info.info.x11.display, info.info.x11.window, &hint)) return false;
  *name = hint.res_name ? hint.res_name : "";
  *kind = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return true;
}

}  // namespace testx11
