// Message boxes drawn by the display library. On X the library forks the
// process to draw one, and the child of a fork keeps only the forking thread:
// a lock another thread held at that moment (the allocator's, the sound
// library's, the display library's own) stays taken in the child for ever,
// and the box never comes. A program whose entry called
// RunMessageBoxProcess has its boxes drawn by a fresh copy of itself instead,
// started by a spawn, which inherits no lock; any other program draws them
// itself.
#pragma once

#include <SDL2/SDL.h>

namespace platform {

// True when the box was shown, with the id of the button chosen in `chosen`
// (-1 when it was closed without a choice).
bool ShowSdlMessageBox(const SDL_MessageBoxData& box, int& chosen);

}  // namespace platform
