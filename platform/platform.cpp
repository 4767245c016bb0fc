#include "platform/platform.h"

#include <SDL2/SDL.h>

namespace platform {

bool ShowMessageBox(const char* caption, const char* text, MessageBoxKind kind) {
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (kind == MessageBoxKind::Warning) flags = SDL_MESSAGEBOX_WARNING;
  if (kind == MessageBoxKind::Error) flags = SDL_MESSAGEBOX_ERROR;
  return SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", nullptr) == 0;
}

}  // namespace platform
