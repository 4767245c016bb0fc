// What an X server tells of a window: its real size, and whether a window
// manager runs (see x11_window.cpp); and the class and icons a window is
// given there.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace platform::gfx {

// The window's size as the X server has it; false when the window is not an
// X11 window or the server cannot tell.
bool X11WindowSize(SDL_Window* window, int* width, int* height);

// Whether a window manager runs on the window's X server (one that follows
// the desktop's window-manager protocol says so on the root window). True
// when the window is no X11 window: the request is then left to the system.
bool X11WindowManagerRuns(SDL_Window* window);

// Gives the window its class (both the instance name and the class name of
// WM_CLASS), which the window manager groups windows by. Nothing for a
// window that is not an X11 window.
void X11SetWindowClass(SDL_Window* window, const char* name);

// Gives the window its icons, each `count` x `count` pixels 0xAARRGGBB
// (null: left out), as one list of sizes the window manager chooses from;
// false when the window is not an X11 window.
bool X11SetWindowIcons(SDL_Window* window, const uint32_t* big, int bigSide, const uint32_t* small, int smallSide);

}  // namespace platform::gfx
