// The size a window really has on an X server (see x11_size.cpp).
#pragma once

struct SDL_Window;

namespace platform::gfx {

// The window's size as the X server has it; false when the window is not an
// X11 window or the server cannot tell.
bool X11WindowSize(SDL_Window* window, int* width, int* height);

}  // namespace platform::gfx
